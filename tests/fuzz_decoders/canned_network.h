#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstring>

// One HTTP answer handed back without a socket.
struct CannedAnswer {
  int status = 200;
  QByteArray contentType = "application/json; charset=utf-8";
  QByteArray body;
  QByteArray setCookie = "sid=s1; Path=/; HttpOnly";
};

// A finished reply carrying a canned answer: the code under test reads it as it reads
// a server's reply, through the real request path, with nothing on the network.
class CannedReply final : public QNetworkReply {
 public:
  CannedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
              const CannedAnswer& answer, QObject* parent)
      : QNetworkReply(parent), body_(answer.body) {
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, answer.status);
    if (!answer.contentType.isEmpty()) setRawHeader("Content-Type", answer.contentType);
    if (!answer.setCookie.isEmpty()) setRawHeader("Set-Cookie", answer.setCookie);
    setRawHeader("Content-Length", QByteArray::number(body_.size()));
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    setFinished(true);
  }

  void abort() override {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return body_.size() - offset_ + QNetworkReply::bytesAvailable(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 count = std::min<qint64>(maxSize, body_.size() - offset_);
    if (count <= 0) return offset_ >= body_.size() ? -1 : 0;
    std::memcpy(data, body_.constData() + offset_, size_t(count));
    offset_ += count;
    return count;
  }

 private:
  QByteArray body_;
  qint64 offset_ = 0;
};

// Answers every request with `answer`.
class CannedNetwork final : public QNetworkAccessManager {
 public:
  CannedAnswer answer;

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice*) override {
    return new CannedReply(operation, request, answer, this);
  }
};
