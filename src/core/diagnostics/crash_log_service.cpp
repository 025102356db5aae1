/*
 * Appends uncaught errors to a log of one JSON object per line and reads the newest back. A line
 * is the unit on both sides: record() dumps one object per line and recent() parses line by line
 * from the end, so a damaged line costs only itself. Both reach the file through logFilePath(),
 * which sees to the folder first.
 */
#include "core/diagnostics/crash_log_service.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/storage/app_data_directory.h"

namespace {

const QString kLogFolder = QStringLiteral("logs");
const QString kLogFile = QStringLiteral("storvella-pos-crash.jsonl");

QString logDirectory() {
  const QString path = QDir(AppDataDirectory::storvellaDirectory()).filePath(kLogFolder);
  AppDataDirectory::ensureDirectory(path);
  return path;
}

// True when the file has content that does not end with a line feed: a write that was
// cut short. The next record then starts on a line of its own.
bool endsInTornLine(QFile& file) {
  if (file.size() == 0) return false;
  if (!file.seek(file.size() - 1)) return false;
  // Starts as a line feed, so a failed read counts as a finished line.
  char last = '\n';
  file.getChar(&last);
  return last != '\n';
}

}  // namespace

Json CrashLogRecord::toJson() const {
  Json object = Json::object();
  object["source"] = json::fromText(source);
  object["error"] = json::fromText(error);
  object["stackTrace"] = json::fromText(stackTrace);
  object["createdAt"] = json::fromDate(createdAt);
  return object;
}

CrashLogRecord CrashLogRecord::fromJson(const Json& object) {
  return CrashLogRecord{json::readText(json::field(object, "source"), QStringLiteral("app")),
                        json::readText(json::field(object, "error")),
                        json::readText(json::field(object, "stackTrace")),
                        json::readDate(json::field(object, "createdAt"))};
}

QString CrashLogService::logFilePath() { return QDir(logDirectory()).filePath(kLogFile); }

CrashLogRecord CrashLogService::record(const QString& error, const QString& source,
                                       const QString& stackTrace) const {
  const CrashLogRecord record{source, error, stackTrace, clock_.now().toUtc()};
  QFile file(logFilePath());
  // ReadWrite keeps the existing content and lets endsInTornLine() read the last byte.
  if (!file.open(QIODevice::ReadWrite)) {
    throw FileSystemError("Cannot open the crash log " + file.fileName().toStdString());
  }
  // Errors may quote customer names or amounts: this user only, whatever the umask.
  AppDataDirectory::restrictToOwner(file.fileName());
  // dump() without an indent gives a single line and escapes line feeds inside texts, so a stack
  // trace of many lines stays one record.
  QByteArray line = QByteArray::fromStdString(record.toJson().dump()) + '\n';
  if (endsInTornLine(file)) line.prepend('\n');
  // The torn-line test moves the position, so the write first goes back to the end. A short write
  // counts as a failure.
  if (!file.seek(file.size()) || file.write(line) != line.size() || !file.flush()) {
    throw FileSystemError("Cannot write the crash log " + file.fileName().toStdString());
  }
  return record;
}

QList<CrashLogRecord> CrashLogService::recent() const {
  QFile file(logFilePath());
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileSystemError("Cannot read the crash log " + file.fileName().toStdString());
  }
  // The pair comes first in the pattern, so a CR LF ending splits once, not twice.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(lineEnd);
  QList<CrashLogRecord> records;
  for (auto line = lines.crbegin(); line != lines.crend() && records.size() < kRecentLimit; ++line) {
    const std::optional<Json> value = json::parse(*line);
    if (value && value->is_object()) records.append(CrashLogRecord::fromJson(*value));
  }
  return records;
}
