// Help requests. Unlike the other session calls they read nothing from the reply: a
// 2xx is enough, and every other answer is the same failure for the page, which then
// falls back to the clipboard.
#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/values/state_error.h"

QCoro::Task<void> HttpCloudSyncClient::postSupportRequest(QString path, Json body,
                                                          LocalCloudSession session) {
  cloud::requireConnected(session);
  // The cookie travels with it, so the transport's rules for secrets apply: no plain
  // http except to this machine, no redirects, the call's time limits.
  cloud::Request request{"POST", cloud::uri(session.baseUrl, path), std::move(body), session.authCookie,
                         true};
  QCoro::Task<CloudHttpReply> sending = cloud::send(http(), std::move(request));
  const CloudHttpReply reply = co_await sending;
  if (!cloud::isSuccess(reply.status)) throw StateError(kSupportRequestFailed);
}
