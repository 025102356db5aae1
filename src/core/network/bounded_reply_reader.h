#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>

class QNetworkReply;

// Reads a reply's body while it arrives, within a byte cap and an overall deadline:
// a server can neither fill the memory with an endless body nor hold the caller for
// minutes by dripping one byte at a time. Past either limit the reply is aborted at
// once, without waiting for the rest.
class BoundedReplyReader {
 public:
  enum class Outcome { complete, tooLarge, pastDeadline };

  // Attach right after the request is sent; the deadline counts from here.
  BoundedReplyReader(QNetworkReply& reply, qint64 maxBytes, std::chrono::milliseconds deadline);
  BoundedReplyReader(const BoundedReplyReader&) = delete;
  BoundedReplyReader& operator=(const BoundedReplyReader&) = delete;

  // Once the reply has finished: reads what is left and says how the reading ended.
  Outcome finish();
  // The body read; complete only when finish() said so.
  QByteArray takeBody() { return std::move(body_); }

 private:
  void checkAnnouncedLength();
  void drain();
  void stop(Outcome why);

  QNetworkReply& reply_;
  qint64 maxBytes_;
  QByteArray body_;
  Outcome outcome_ = Outcome::complete;
  QTimer deadline_;
  QObject scope_;  // ends the connections before the members they use go away
};
