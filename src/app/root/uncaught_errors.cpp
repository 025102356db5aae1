#include "app/root/uncaught_errors.h"

#include "core/diagnostics/crash_log_service.h"
#include "core/values/state_error.h"

namespace uncaught_errors {
namespace {

QString textOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const StateError& stateError) {
    return stateError.toString();
  } catch (const std::exception& exception) {
    return QString::fromUtf8(exception.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

QCoro::Task<> drive(QCoro::Task<> task, CrashLogService crashLog) {
  try {
    co_await task;
  } catch (...) {
    record(crashLog, std::current_exception(), detachedSource);
  }
}

}  // namespace

void record(const CrashLogService& crashLog, const std::exception_ptr& error, const QString& source) {
  try {
    crashLog.record(textOf(error), source, QString());
  } catch (...) {
    // A log that cannot be written is not a reason to stop the counter.
  }
}

void runDetached(QCoro::Task<> task, const CrashLogService& crashLog) {
  QCoro::Task<> running = drive(std::move(task), crashLog);
}

}  // namespace uncaught_errors

namespace uncaught_errors {

void recordText(const CrashLogService& crashLog, const QString& error, const QString& source) {
  try {
    crashLog.record(error, source, QString());
  } catch (...) {
    // As above: recording never stops the application.
  }
}

}  // namespace uncaught_errors
