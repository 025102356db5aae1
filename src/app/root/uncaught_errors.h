#pragma once

#include <QString>

#include <QCoroTask>

#include <exception>

class CrashLogService;

// Where uncaught errors end: one line each in the crash log, written at once (nothing
// is awaited) and never thrown on, so recording cannot stop the application.
namespace uncaught_errors {

// The source of errors that escaped a detached task of the application.
inline const QString detachedSource = QStringLiteral("zone");
// The source of errors that escaped an event handler, caught by the framework's hook.
inline const QString eventSource = QStringLiteral("qt-event");

void record(const CrashLogService& crashLog, const std::exception_ptr& error, const QString& source);

// Runs `task` without waiting for it; whatever it throws is recorded as detached.
void runDetached(QCoro::Task<> task, const CrashLogService& crashLog);

}  // namespace uncaught_errors

namespace uncaught_errors {
// What the host hands over from its event hook: texts, not an exception.
void recordText(const CrashLogService& crashLog, const QString& error, const QString& source);
}  // namespace uncaught_errors
