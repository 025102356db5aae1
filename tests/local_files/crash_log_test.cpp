/*
 * Checks the crash log service against the real file in a temporary data folder. Records go in
 * through record() or, for damaged content, as raw bytes through appendRaw(); they come back
 * through recent(), newest first. The service reads the fixture's clock, so the expected times are
 * exact.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/diagnostics/crash_log_service.h"
#include "support/temp_data_dir.h"

namespace {

class CrashLog : public ::testing::Test {
 protected:
  QString logPath() const { return data.filePath(QStringLiteral("logs/storvella-pos-crash.jsonl")); }

  // Opening for append creates the file but not its folder, so a service call has to come first.
  // The file closes on return, which makes the bytes visible to the next read.
  void appendRaw(const QByteArray& bytes) const {
    QFile file(logPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
  }

  QByteArray fileBytes() const {
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QStringList errorsOf(const QList<CrashLogRecord>& records) const {
    QStringList errors;
    for (const CrashLogRecord& record : records) errors.append(record.error);
    return errors;
  }

  // Declared first so that the folder exists before the service is built and is removed only after
  // the service is gone.
  TempDataDir data;
  FixedClock clock{DateTime::utc(2025, 3, 1, 9, 15, 2, 123000)};
  CrashLogService service{clock};
};

TEST_F(CrashLog, NewInstallCreatesTheFolderAndReadsNothing) {
  EXPECT_TRUE(service.recent().isEmpty());
  EXPECT_TRUE(QDir(data.filePath(QStringLiteral("logs"))).exists());
  EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(CrashLog, RecordWritesOneLineInKeyOrderWithAUtcTime) {
  clock.set(DateTime::local(2025, 3, 1, 14, 45, 2, 123456));  // Asia/Kolkata, UTC+5:30
  const CrashLogRecord written =
      service.record(QStringLiteral("Bad state: \"x\""), QStringLiteral("zone"), QStringLiteral("#0 main"));
  // 14:45 at UTC+5:30 is 09:15 UTC, and the microseconds survive. The whole line is compared
  // because key order and the closing newline are part of the format.
  EXPECT_EQ(
      fileBytes(),
      R"({"source":"zone","error":"Bad state: \"x\"","stackTrace":"#0 main","createdAt":"2025-03-01T09:15:02.123456Z"})"
      "\n");
  EXPECT_TRUE(written.createdAt.isUtc());
  EXPECT_EQ(service.recent(), QList<CrashLogRecord>{written});
}

TEST_F(CrashLog, RecentGivesTheNewestFiveNewestFirst) {
  for (int i = 1; i <= 8; ++i)
    service.record(QStringLiteral("e%1").arg(i), QStringLiteral("zone"), QString());
  EXPECT_EQ(errorsOf(service.recent()), QStringList({"e8", "e7", "e6", "e5", "e4"}));
}

TEST_F(CrashLog, UnreadableLinesAreSkippedWithoutCounting) {
  service.record(QStringLiteral("e1"), QStringLiteral("zone"), QString());
  service.record(QStringLiteral("e2"), QStringLiteral("zone"), QString());
  // A number, an empty line, a list and a line in the middle of garbage: none counts.
  appendRaw("42\n\n[1,2]\r\nnot json at all\r");
  service.record(QStringLiteral("e3"), QStringLiteral("zone"), QString());
  // Had the damaged lines counted towards the limit of five, e3 and the four entries before it
  // would have used it up, and e1 and e2 would be missing.
  EXPECT_EQ(errorsOf(service.recent()), QStringList({"e3", "e2", "e1"}));
}

TEST_F(CrashLog, TornLastLineIsSkippedAndDoesNotSwallowTheNextRecord) {
  service.record(QStringLiteral("e1"), QStringLiteral("zone"), QString());
  appendRaw(R"({"source":"zone","error":"half wri)");  // the process died mid-write
  EXPECT_EQ(errorsOf(service.recent()), QStringList({"e1"}));

  // The file does not end in a newline now, so record() has to write one first. Otherwise e2 would
  // be glued to the torn text and both would be unreadable.
  service.record(QStringLiteral("e2"), QStringLiteral("zone"), QString());
  EXPECT_EQ(errorsOf(service.recent()), QStringList({"e2", "e1"}));
  EXPECT_TRUE(
      fileBytes().endsWith("half wri\n{\"source\":\"zone\",\"error\":\"e2\""
                           ",\"stackTrace\":\"\",\"createdAt\":\"2025-03-01T09:15:02.123Z\"}\n"));
}

TEST_F(CrashLog, LenientRecordReading) {
  service.recent();  // creates the folder
  appendRaw(R"({"error":7,"stackTrace":null,"createdAt":"not a date"})"
            "\n"
            R"({"source":"framework","error":"boom","stackTrace":"s","createdAt":"2025-01-02T03:04:05.000Z"})"
            "\n");
  const QList<CrashLogRecord> records = service.recent();
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[0].source, QStringLiteral("framework"));
  EXPECT_EQ(records[0].createdAt, DateTime::utc(2025, 1, 2, 3, 4, 5));
  // Values of the wrong kind fall back instead of dropping the record: the missing source becomes
  // app, the number 7 and the null become empty texts, and the bad date becomes the epoch. It was
  // written first, so it comes last.
  EXPECT_EQ(records[1], (CrashLogRecord{QStringLiteral("app"), QString(), QString(), DateTime::epoch()}));
  EXPECT_FALSE(records[1].createdAt.isUtc());
}

}  // namespace
