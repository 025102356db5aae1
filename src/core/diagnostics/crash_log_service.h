#pragma once

#include <QList>
#include <QString>

#include "core/values/clock.h"
#include "core/values/date_time.h"
#include "core/values/json.h"

// One uncaught error as the crash log keeps it.
struct CrashLogRecord {
  QString source;
  QString error;
  QString stackTrace;
  DateTime createdAt;

  // "source", "error", "stackTrace", "createdAt" in this order.
  Json toJson() const;
  // Lenient: a source that is not text is "app", other texts default to empty, and a
  // missing or unreadable time is the epoch.
  static CrashLogRecord fromJson(const Json& object);

  friend bool operator==(const CrashLogRecord&, const CrashLogRecord&) = default;
};

// The local record of uncaught errors: one JSON object per line in
// logs/storvella-pos-crash.jsonl of the data directory. Nothing leaves the machine.
class CrashLogService {
 public:
  static constexpr int kRecentLimit = 5;

  explicit CrashLogService(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

  // Appends one line in one write and flushes it. Throws FileSystemError when the
  // folder or the file cannot be written.
  CrashLogRecord record(const QString& error, const QString& source, const QString& stackTrace) const;

  // The newest records first, at most kRecentLimit. A line that is not a JSON object
  // (a torn last line after a crash, an empty line) is skipped and does not count.
  QList<CrashLogRecord> recent() const;

  static QString logFilePath();

 private:
  const Clock& clock_;
};
