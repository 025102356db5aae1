#include "core/network/http_reply_status.h"

#include <QNetworkReply>

std::optional<int> httpStatusOf(const QNetworkReply& reply) {
  const int error = reply.error();
  // Qt numbers transport and proxy failures below 200 and protocol failures in the
  // 300s; the 200s and 400s only mirror an HTTP status the server did send.
  const bool transportFailed = (error > 0 && error < 200) || (error >= 300 && error < 400);
  if (transportFailed) return std::nullopt;
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::nullopt;
  return status.toInt();
}
