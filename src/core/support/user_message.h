#pragma once

#include <QString>

#include <exception>

class CrashLogService;

// The one sentence a screen shows for a failed step. A refused rule shows its own
// message and a cloud or network failure its own text; anything else (a database or
// file error, a bug) is one plain sentence, because its raw text means nothing to a
// cashier and may hold details that do not belong on the counter's screen.
QString userMessageOf(const std::exception_ptr& error);

// The same, and an error that is not one of ours to explain is recorded with its raw
// text in the crash log (a log that cannot be written is ignored: showing the message
// matters more).
QString userMessageOf(const std::exception_ptr& error, const CrashLogService& crashLog,
                      const QString& source);

// The plain sentence for an unexpected failure.
QString unexpectedErrorMessage();
