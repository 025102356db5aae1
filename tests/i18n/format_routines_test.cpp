/*
 * Checks the text that the app derives from numbers, dates, shop names and addresses: money and
 * date labels, initials, the cloud base address and the support chat link. Each table pairs an
 * input with the exact text expected, so a change in rounding, trimming or escaping shows up as
 * one failing row. The address tests set environment variables through ScopedEnv objects that must
 * stay alive while the routine under test runs.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/support/format_routines.h"
#include "core/support/storvella_support_config.h"
#include "core/support/text_routines.h"
#include "support/scoped_env.h"

namespace {

TEST(FormatRoutines, MoneyRoundsHalvesAwayFromZeroWithoutGrouping) {
  const std::vector<std::pair<double, QString>> cases = {
      {0.0, "₹0"},
      {123.4, "₹123"},
      {2.5, "₹3"},
      {-2.5, "₹-3"},
      {99.5, "₹100"},
      {99.49, "₹99"},
      {0.5, "₹1"},
      {-250.0, "₹-250"},
      {-0.4, "₹-0"},
      {-0.0, "₹0"},
      {-0.5, "₹-1"},
      {1234567.0, "₹1234567"},
      {98765432.6, "₹98765433"},
      {1e20, "₹100000000000000000000"},
      {0.49999999999999994, "₹0"},
      {std::numeric_limits<double>::quiet_NaN(), "₹NaN"},
      {-std::numeric_limits<double>::infinity(), "₹-Infinity"},
  };
  for (const auto& [amount, expected] : cases) EXPECT_EQ(money(amount), expected) << amount;
}

// The short label pads day and month to two digits, the long one does not: 5 March 2024 is
// "05-03-2024" and "5 Mar 2024".
TEST(FormatRoutines, DatesUseTheDatesOwnFields) {
  struct Case {
    DateTime value;
    QString shortDate;
    QString longDate;
  };
  const Case cases[] = {
      {DateTime::local(2025, 1, 1), "01-01-2025", "1 Jan 2025"},
      {DateTime::local(2024, 3, 5, 23, 59, 59), "05-03-2024", "5 Mar 2024"},
      {DateTime::local(2024, 12, 31, 12), "31-12-2024", "31 Dec 2024"},
      // 20:00 UTC is already the next day in the shop, but a UTC value keeps its day.
      {DateTime::utc(2024, 6, 9, 20), "09-06-2024", "9 Jun 2024"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dateLabel(c.value), c.shortDate);
    EXPECT_EQ(formatDate(c.value), c.longDate);
  }
  EXPECT_EQ(formatDate(std::nullopt), std::nullopt);
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(formatDate(DateTime::local(2024, month, 15)),
              QStringLiteral("15 %1 2024").arg(months[month - 1]));
  }
}

// Words are split at any run of blanks, tabs or line breaks, and only the first two count. A vowel
// sign is not part of the initial: "राम" gives "र".
TEST(FormatRoutines, InitialsOfTheFirstTwoWordsOrSV) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"green tea shop", "GT"},
      {"  sharma  ", "S"},
      {"Ravi\t\n kumar", "RK"},
      {"a b c d", "AB"},
      {"", "SV"},
      {" \t\n", "SV"},
      {"राम किराना", "रक"},
      // A letter outside the basic plane is kept whole.
      {QStringLiteral("\U0001D400bc de"), QStringLiteral("\U0001D400D")},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(initials(name), expected) << name.toStdString();
}

// Blanks go first, then trailing slashes, and only then is the rest tested for being empty: " // "
// becomes "//", then nothing, so the environment's address is used. A path such as "/api" stays.
TEST(FormatRoutines, CloudBaseUrlTrimsTheSessionAddressOrFallsBackToTheDefault) {
  ScopedEnv cloud("STORVELLA_CLOUD_URL", QByteArray("http://127.0.0.1:8787"));
  const auto session = [](const QString& address) {
    LocalCloudSession value;
    value.baseUrl = address;
    return std::optional<LocalCloudSession>(value);
  };
  const std::vector<std::pair<std::optional<LocalCloudSession>, QString>> cases = {
      {session("  http://127.0.0.1:9000///  "), "http://127.0.0.1:9000"},
      {session("http://127.0.0.1:9000/api/"), "http://127.0.0.1:9000/api"},
      {session("http://127.0.0.1:9000"), "http://127.0.0.1:9000"},
      {session("   "), "http://127.0.0.1:8787"},
      {session(""), "http://127.0.0.1:8787"},
      {session(" // "), "http://127.0.0.1:8787"},
      {std::nullopt, "http://127.0.0.1:8787"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(cloudBaseUrl(value), expected);
}

// The escaping is that of JavaScript's encodeURIComponent: a space becomes %20 and not a plus
// sign, while ' ( ) ! ~ * _ - stay as they are. Other characters go out as UTF-8 bytes, so "₹"
// becomes %E2%82%B9.
TEST(StorvellaSupportConfig, WhatsAppUrlEncodesTheMessageAsAUriComponent) {
  ScopedEnv base("STORVELLA_CHAT_BASE_URL", QByteArray("http://127.0.0.1:9/chat/"));
  ScopedEnv phone("STORVELLA_SUPPORT_PHONE", QByteArray(" +91 98765-43210 "));
  EXPECT_EQ(StorvellaSupportConfig::supportPhoneDigits(), "919876543210");
  const std::vector<std::pair<QString, QString>> cases = {
      {"Hi, I need help with Storvella.", "Hi%2C%20I%20need%20help%20with%20Storvella."},
      {"a&b=c#d+e?f/g", "a%26b%3Dc%23d%2Be%3Ff%2Fg"},
      {"it's (ok)! ~*_-", "it's%20(ok)!%20~*_-"},
      {"मदद ₹", "%E0%A4%AE%E0%A4%A6%E0%A4%A6%20%E2%82%B9"},
      {"", ""},
  };
  for (const auto& [message, encoded] : cases) {
    EXPECT_EQ(StorvellaSupportConfig::whatsAppUrl(message),
              QStringLiteral("http://127.0.0.1:9/chat/919876543210?text=") + encoded)
        << message.toStdString();
  }
}

// A blank base address counts as unset, like the absent phone number. The default host ends in
// .invalid, a reserved name that never resolves, so an unconfigured build reaches nobody.
TEST(StorvellaSupportConfig, BuiltInDefaultsSendNothingAnywhere) {
  ScopedEnv base("STORVELLA_CHAT_BASE_URL", QByteArray("   "));
  ScopedEnv phone("STORVELLA_SUPPORT_PHONE", std::nullopt);
  const QString url = StorvellaSupportConfig::whatsAppUrl(QStringLiteral("Hi"));
  EXPECT_TRUE(url.contains(QStringLiteral(".invalid/"))) << url.toStdString();
  EXPECT_TRUE(url.endsWith(StorvellaSupportConfig::supportPhoneDigits() + QStringLiteral("?text=Hi")));
  EXPECT_FALSE(StorvellaSupportConfig::supportPhoneDigits().isEmpty());
}

}  // namespace
