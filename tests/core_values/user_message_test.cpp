/*
 * Checks the text userMessageOf shows a user for an error, and which errors also reach the crash
 * log. Errors are wrapped as exception pointers and passed in alone, with the name of what was
 * being saved, or with a CrashLogService and a source. An error with a description of its own
 * keeps it, known storage failures get plain words, and one that says nothing gets the general
 * message.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include <stdexcept>

#include "core/cloud/cloud_auth_records.h"
#include "core/cloud/cloud_transport.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/storage/app_data_directory.h"
#include "core/storage/whole_file_writer.h"
#include "core/support/user_message.h"
#include "core/values/state_error.h"
#include "support/temp_data_dir.h"

namespace {

// E is deduced at the call, so the pointer holds the concrete class; a parameter of type
// std::exception would cut off the derived part, and handlers could not tell the kinds apart.
template <class E>
std::exception_ptr errorOf(E error) {
  return std::make_exception_ptr(std::move(error));
}

TEST(UserMessage, OwnErrorsShowTheirTextSystemFailuresPlainWordsAndTheRestTheirDescription) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    QString shown;
  };
  const QString plain = unexpectedErrorMessage();
  // "The change" stands in when the caller names nothing; the last check passes "The sale" and
  // gets that in its place.
  const QString diskFull =
      QStringLiteral("The disk is full. The change was not saved; free some space and try again.");
  const QString locked = QStringLiteral("The business file is locked by another program.");
  const QString damaged = QStringLiteral("The business file is damaged; restore a backup.");
  // The number given to SQLite::Exception is SQLite's result code. Codes 5 and 6 share one message
  // and 11 and 26 another; 13 reads the same as a file write on a full disk, while 19 keeps its
  // own description.
  const Case cases[] = {
      {"rule", errorOf(StateError(QStringLiteral("Enter payment amount."))),
       QStringLiteral("Enter payment amount.")},
      {"transport", errorOf(CloudTransportError(QStringLiteral("Connection refused"))),
       QStringLiteral("Connection refused")},
      {"device recovery",
       errorOf(CloudDeviceRecoveryRequired(QStringLiteral("r1"), QStringLiteral("98xxxxxx10"))),
       QStringLiteral("Device Verification Required")},
      {"database full", errorOf(SQLite::Exception("database or disk is full", 13)), diskFull},
      {"database busy", errorOf(SQLite::Exception("database is locked", 5)), locked},
      {"table locked", errorOf(SQLite::Exception("database table is locked", 6)), locked},
      {"database damaged", errorOf(SQLite::Exception("database disk image is malformed", 11)), damaged},
      {"not a database", errorOf(SQLite::Exception("file is not a database", 26)), damaged},
      {"file on a full disk", errorOf(FileWriteError("/data/x.pdf", kDiskFullReason, true)), diskFull},
      {"file past a limit", errorOf(FileWriteError("/data/x.pdf", QStringLiteral("File too large."), false)),
       QStringLiteral("Cannot write /data/x.pdf: File too large.")},
      {"sql", errorOf(SQLite::Exception("UNIQUE constraint failed: pos_stock_ledger.local_id", 19)),
       QStringLiteral("UNIQUE constraint failed: pos_stock_ledger.local_id")},
      {"file", errorOf(FileSystemError("Cannot create directory /mnt/shop")),
       QStringLiteral("Cannot create directory /mnt/shop")},
      {"other std", errorOf(std::out_of_range("vector::_M_range_check")),
       QStringLiteral("vector::_M_range_check")},
      {"empty description", errorOf(std::runtime_error("")), plain},
      {"not a std::exception", std::make_exception_ptr(42), plain},
      {"no error", std::exception_ptr(), plain},
  };
  // The last two cases have no what() to read. std::rethrow_exception must not be given a null
  // pointer, so the null case has to be settled before any rethrow.
  for (const Case& c : cases) EXPECT_EQ(userMessageOf(c.error), c.shown) << c.name;
  // Pins the wording, since the cases above compare with the same function and would agree with it
  // whatever it returned.
  EXPECT_EQ(plain, QStringLiteral("Something went wrong. Please try again."));
  // The step names what a full disk kept from being saved.
  EXPECT_EQ(
      userMessageOf(errorOf(SQLite::Exception("database or disk is full", 13)), QStringLiteral("The sale")),
      QStringLiteral("The disk is full. The sale was not saved; free some space and try again."));
}

TEST(UserMessage, RawDetailGoesToTheCrashLogOnlyForUnexpectedErrors) {
  TempDataDir data;
  FixedClock clock{DateTime::utc(2025, 3, 1, 9, 0, 0)};
  CrashLogService crashLog(clock);

  EXPECT_EQ(userMessageOf(errorOf(StateError(QStringLiteral("Low stock for Rice."))), crashLog,
                          QStringLiteral("billing")),
            QStringLiteral("Low stock for Rice."));
  // Checked before the next call, so the single record found later must come from the database
  // error.
  EXPECT_TRUE(crashLog.recent().isEmpty());

  EXPECT_EQ(
      userMessageOf(errorOf(SQLite::Exception("database is locked", 5)), crashLog, QStringLiteral("billing")),
      QStringLiteral("The business file is locked by another program."));
  const QList<CrashLogRecord> logged = crashLog.recent();
  ASSERT_EQ(logged.size(), 1);
  // The log keeps SQLite's own words, which the user's message leaves out.
  EXPECT_EQ(logged.first().error, QStringLiteral("database is locked"));
  EXPECT_EQ(logged.first().source, QStringLiteral("billing"));
}

}  // namespace
