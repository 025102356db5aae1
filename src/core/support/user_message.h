#pragma once

#include <QString>

#include <exception>

class CrashLogService;

// The one sentence a screen shows for a failed step. A refused rule shows its own
// message and a cloud or network failure its own text. The common failures of the
// machine are named in plain words with what became of the change: a full disk ("The
// disk is full. " + `change` + " was not saved; free some space and try again."), the
// business file locked by another program, or damaged. Anything else shows its own
// description, so a cashier can tell a full disk from a bug and report the rest.
QString userMessageOf(const std::exception_ptr& error, const QString& change = QStringLiteral("The change"));

// The same, and an error that is not one of ours to explain is recorded with its raw
// text in the crash log (a log that cannot be written is ignored: showing the message
// matters more).
QString userMessageOf(const std::exception_ptr& error, const CrashLogService& crashLog, const QString& source,
                      const QString& change = QStringLiteral("The change"));

// The plain sentence for an unexpected failure.
QString unexpectedErrorMessage();
