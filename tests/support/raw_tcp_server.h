#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP server on 127.0.0.1 that answers every connection with fixed bytes and then
// hangs up, or, with no bytes, accepts and stays silent. It runs on the test's event
// loop, for replies a well-behaved HTTP server never sends.
class RawTcpServer {
 public:
  explicit RawTcpServer(QByteArray answer = {}) : answer_(std::move(answer)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (answer_.isEmpty()) continue;  // silent: keep the connection open
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          socket->readAll();
          socket->write(answer_);
          socket->disconnectFromHost();
        });
      }
    });
  }

  quint16 port() const { return server_.serverPort(); }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
  }

  // A port on this machine where nothing listens.
  static quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
  }

 private:
  QByteArray answer_;
  QTcpServer server_;
};
