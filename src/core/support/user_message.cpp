#include "core/support/user_message.h"

#include <optional>

#include "core/cloud/cloud_auth_records.h"
#include "core/cloud/cloud_transport.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/security/secure_storage.h"
#include "core/values/state_error.h"

namespace {

// The message when the error explains itself; nothing when it is unexpected.
std::optional<QString> ownMessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const StateError& e) {
    return e.message();
  } catch (const CloudTransportError& e) {
    return e.message();
  } catch (const CloudDeviceRecoveryRequired& e) {
    return e.toString();
  } catch (const SecureStorageLockedError&) {
    return SecureStorageLockedError::userMessage();
  } catch (...) {
    return std::nullopt;
  }
}

QString rawTextOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

}  // namespace

QString unexpectedErrorMessage() { return QStringLiteral("Something went wrong. Please try again."); }

QString userMessageOf(const std::exception_ptr& error) {
  if (!error) return unexpectedErrorMessage();
  return ownMessageOf(error).value_or(unexpectedErrorMessage());
}

QString userMessageOf(const std::exception_ptr& error, const CrashLogService& crashLog,
                      const QString& source) {
  if (!error) return unexpectedErrorMessage();
  if (std::optional<QString> own = ownMessageOf(error)) return *own;
  try {
    crashLog.record(rawTextOf(error), source, QString());
  } catch (...) {
  }
  return unexpectedErrorMessage();
}
