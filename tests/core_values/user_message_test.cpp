#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include <stdexcept>

#include "core/cloud/cloud_auth_records.h"
#include "core/cloud/cloud_transport.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/storage/app_data_directory.h"
#include "core/support/user_message.h"
#include "core/values/state_error.h"
#include "support/temp_data_dir.h"

namespace {

template <class E>
std::exception_ptr errorOf(E error) {
  return std::make_exception_ptr(std::move(error));
}

TEST(UserMessage, OwnErrorsShowTheirTextAndEverythingElseOnePlainSentence) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    QString shown;
  };
  const QString plain = unexpectedErrorMessage();
  const Case cases[] = {
      {"rule", errorOf(StateError(QStringLiteral("Enter payment amount."))),
       QStringLiteral("Enter payment amount.")},
      {"transport", errorOf(CloudTransportError(QStringLiteral("Connection refused"))),
       QStringLiteral("Connection refused")},
      {"device recovery",
       errorOf(CloudDeviceRecoveryRequired(QStringLiteral("r1"), QStringLiteral("98xxxxxx10"))),
       QStringLiteral("Device Verification Required")},
      {"sql", errorOf(SQLite::Exception("UNIQUE constraint failed: pos_stock_ledger.local_id", 19)), plain},
      {"file", errorOf(FileSystemError("cannot open /home/x/.local/share/secret")), plain},
      {"other std", errorOf(std::out_of_range("vector::_M_range_check")), plain},
      {"not a std::exception", std::make_exception_ptr(42), plain},
      {"no error", std::exception_ptr(), plain},
  };
  for (const Case& c : cases) EXPECT_EQ(userMessageOf(c.error), c.shown) << c.name;
  EXPECT_EQ(plain, QStringLiteral("Something went wrong. Please try again."));
}

TEST(UserMessage, RawDetailGoesToTheCrashLogOnlyForUnexpectedErrors) {
  TempDataDir data;
  FixedClock clock{DateTime::utc(2025, 3, 1, 9, 0, 0)};
  CrashLogService crashLog(clock);

  EXPECT_EQ(userMessageOf(errorOf(StateError(QStringLiteral("Low stock for Rice."))), crashLog,
                          QStringLiteral("billing")),
            QStringLiteral("Low stock for Rice."));
  EXPECT_TRUE(crashLog.recent().isEmpty());

  EXPECT_EQ(
      userMessageOf(errorOf(SQLite::Exception("database is locked", 5)), crashLog, QStringLiteral("billing")),
      unexpectedErrorMessage());
  const QList<CrashLogRecord> logged = crashLog.recent();
  ASSERT_EQ(logged.size(), 1);
  EXPECT_EQ(logged.first().error, QStringLiteral("database is locked"));
  EXPECT_EQ(logged.first().source, QStringLiteral("billing"));
}

}  // namespace
