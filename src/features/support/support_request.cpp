/*
 * Runs one help request as a coroutine and turns each way it can end into a SupportOutcome.
 */
#include "features/support/support_request.h"

#include <exception>

#include "core/cloud/http_cloud_sync_client.h"
#include "core/security/pos_session_manager.h"
#include "core/support/user_message.h"

// The client, the sessions and the crash log are used across the awaits and must outlive the task;
// the other arguments are held by value.
QCoro::Task<SupportOutcome> sendSupportRequest(CloudSyncGateway* client, PosSessionManager& sessions,
                                               const CrashLogService& crashLog,
                                               std::optional<LocalCloudSession> stored, QString path,
                                               Json body) {
  // Decided before secure storage is read, so an unconnected counter causes no lookup there.
  if (client == nullptr || !stored || !stored->isConnected) co_return SupportOutcome::offline;
  std::exception_ptr error;
  try {
    // Inside the try block, so a failure to read secure storage also ends as `failed`.
    const LocalCloudSession session = co_await sessions.restoreSecureSession(*stored);
    if (!session.isConnected || session.authCookie.isEmpty()) co_return SupportOutcome::offline;
    co_await client->postSupportRequest(path, std::move(body), session);
    co_return SupportOutcome::sent;
  } catch (...) {
    error = std::current_exception();
  }
  (void)userMessageOf(error, crashLog, QStringLiteral("HelpSupportPage"));
  co_return SupportOutcome::failed;
}
