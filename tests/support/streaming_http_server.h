#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

// An HTTP server on 127.0.0.1 that answers every request with a fixed head and then a
// body of `bodyBytes` filler bytes, written in chunks: as fast as the client takes
// them, or one chunk per `interval` (a server that drips). It counts what it wrote,
// so a test can tell that a client hung up long before the end. It runs on the test's
// event loop.
class StreamingHttpServer {
 public:
  struct Plan {
    QByteArray head;  // status line and headers, up to and including the blank line
    qint64 bodyBytes = 0;
    qint64 chunkBytes = 64 * 1024;
    std::chrono::milliseconds interval{0};
  };

  explicit StreamingHttpServer(Plan plan) : plan_(std::move(plan)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
      }
    });
  }

  quint16 port() const { return server_.serverPort(); }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
  }
  // Body bytes handed to the connection so far, over all requests.
  qint64 bodyBytesWritten() const { return written_; }
  int requestCount() const { return requests_; }

  // A head for a 200 reply; a length of -1 sends no Content-Length (the body then
  // ends when the connection closes).
  static QByteArray okHead(const QByteArray& contentType, qint64 contentLength = -1) {
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nConnection: close\r\n";
    if (contentLength >= 0) head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    return head + "\r\n";
  }

 private:
  struct Stream {
    qint64 left = 0;
    QTimer timer;
  };

  void answer(QTcpSocket* socket) {
    socket->readAll();
    if (socket->property("answered").toBool()) return;  // the rest of a request body
    socket->setProperty("answered", true);
    ++requests_;
    socket->write(plan_.head);
    auto stream = std::make_shared<Stream>();
    stream->left = plan_.bodyBytes;
    QPointer<QTcpSocket> guarded(socket);
    auto writeChunk = [this, guarded, stream] {
      if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) return stream->timer.stop();
      if (stream->left <= 0) {
        stream->timer.stop();
        guarded->disconnectFromHost();
        return;
      }
      const qint64 size = std::min(stream->left, plan_.chunkBytes);
      guarded->write(QByteArray(size, 'x'));
      stream->left -= size;
      written_ += size;
    };
    if (plan_.interval.count() > 0) {
      QObject::connect(&stream->timer, &QTimer::timeout, socket, writeChunk);
      stream->timer.start(plan_.interval);
      // The stream lives as long as the connection does.
      QObject::connect(socket, &QObject::destroyed, [stream] { stream->timer.stop(); });
    } else {
      // The next chunk once the last one has left, so nothing piles up in memory.
      QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, writeChunk] {
        if (socket->bytesToWrite() == 0) writeChunk();
      });
    }
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    writeChunk();
  }

  Plan plan_;
  QTcpServer server_;
  qint64 written_ = 0;
  int requests_ = 0;
};
