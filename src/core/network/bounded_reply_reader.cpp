/*
 * Collects a network reply's body from its signals until it finishes or breaks a limit. outcome_
 * starts as complete and leaves that value at most once, in stop(); after that the length check
 * and drain() do nothing. The owner calls finish() after the reply ends, then takeBody().
 */
#include "core/network/bounded_reply_reader.h"

#include <QNetworkReply>

BoundedReplyReader::BoundedReplyReader(QNetworkReply& reply, qint64 maxBytes,
                                       std::chrono::milliseconds deadline)
    : reply_(reply), maxBytes_(maxBytes) {
  QObject::connect(&reply_, &QNetworkReply::metaDataChanged, &scope_, [this] { checkAnnouncedLength(); });
  QObject::connect(&reply_, &QNetworkReply::readyRead, &scope_, [this] { drain(); });
  deadline_.setSingleShot(true);
  QObject::connect(&deadline_, &QTimer::timeout, &scope_, [this] { stop(Outcome::pastDeadline); });
  deadline_.start(deadline);
}

BoundedReplyReader::Outcome BoundedReplyReader::finish() {
  deadline_.stop();
  // Repeats both steps for a header or last bytes that no signal handled.
  checkAnnouncedLength();
  drain();
  if (outcome_ != Outcome::complete) body_.clear();
  return outcome_;
}

void BoundedReplyReader::checkAnnouncedLength() {
  if (outcome_ != Outcome::complete) return;
  const QVariant length = reply_.header(QNetworkRequest::ContentLengthHeader);
  // A missing length passes; drain() still counts the real bytes.
  if (length.isValid() && length.toLongLong() > maxBytes_) stop(Outcome::tooLarge);
}

void BoundedReplyReader::drain() {
  if (outcome_ != Outcome::complete) return;
  const qint64 available = reply_.bytesAvailable();
  if (available <= 0) return;
  // With a cap of 100 and 90 read, 10 more bytes fit, while 11 stop the reading before they are
  // copied.
  if (body_.size() + available > maxBytes_) return stop(Outcome::tooLarge);
  body_.append(reply_.read(available));
}

void BoundedReplyReader::stop(Outcome why) {
  outcome_ = why;
  deadline_.stop();
  // Aborting finishes the reply, which may resume and end the awaiting coroutine;
  // from the event loop that cannot happen while this object is still in a call.
  QMetaObject::invokeMethod(&reply_, &QNetworkReply::abort, Qt::QueuedConnection);
}
