/*
 * Pins the number and wording rules behind the sign-in gate as tables of input and expected text,
 * with no window or server involved. Typed mobile numbers go through the normaliser; failures go
 * through cleanAuthError or friendlyAuthError, which turn an exception or plain text into the
 * sentence to show. The wording depends on phrases inside the message, so the order of the rules
 * decides the result. The last test ties those rules to the texts made for Qt network errors,
 * since a change on either side can break the pair.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include <QNetworkReply>

#include "core/cloud/auth_error_text.h"
#include "core/cloud/cloud_auth_records.h"
#include "core/cloud/cloud_transport.h"
#include "core/values/state_error.h"
#include "features/gate/cloud_account_gate_state.h"

namespace {

// Spaces and hyphens are dropped, then a +91, or a 91 in front of ten more digits, is taken off,
// and ten digits must remain. So "919876543210" gives 9876543210, while the eleven digits of
// "91987654321" fit neither length and are refused. Brackets and dots are not dropped, so they
// make the input invalid.
TEST(GateRules, IndianMobileNumbersNormaliseToTheBareTenDigits) {
  struct Case {
    const char* typed;
    // nullopt stands for a refused number; empty input is refused too instead of giving an empty
    // string.
    std::optional<QString> normalized;
  };
  const QString number = QStringLiteral("9876543210");
  const Case cases[] = {
      {"9876543210", number},
      {"  98765 43210 ", number},
      {"98-765-432-10", number},
      {"+91 98765 43210", number},
      {"+91-9876543210", number},
      {"919876543210", number},
      {"6000000000", QStringLiteral("6000000000")},
      {"91987654321", std::nullopt},  // eleven digits starting with 91
      {"5876543210", std::nullopt},   // first digit 5
      {"09876543210", std::nullopt},  // a leading 0
      {"(987)6543210", std::nullopt},
      {"98765.43210", std::nullopt},
      {"+9198765432100", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CloudAccountGateState::normalizeIndianMobileNumber(QString::fromLatin1(c.typed)), c.normalized)
        << c.typed;
  }
  // Masking is given the normalised ten digits, not the typed text, and leaves the last four
  // readable.
  EXPECT_EQ(CloudAccountGateState::formatMaskedMobile(number), QStringLiteral("+91 ******3210"));
  EXPECT_EQ(CloudAccountGateState::resendLabel(0), QStringLiteral("WhatsApp"));
  EXPECT_EQ(CloudAccountGateState::resendLabel(27), QStringLiteral("WhatsApp in 27s"));
}

// Built from a StateError by its own type, so code that rethrows the pointer can still catch it as
// one; nothing is thrown here.
std::exception_ptr stateError(const char* message) {
  return std::make_exception_ptr(StateError(QString::fromUtf8(message)));
}

// One message can fit several rules and the earlier one wins: "Network error: OTP expired" asks
// for a new OTP instead of blaming the connection. Text that fits no rule is shown as it is, like
// "WhatsApp disabled", and blank text gets the general sentence. The connection sentence maps to
// itself, so wording it twice does no harm.
TEST(GateRules, FailuresAreWordedByTheFirstMatchingRule) {
  struct Case {
    // An exception_ptr lets one table hold unrelated exception types, which matters because the
    // SQLite one is given a sentence about disk space while the std::runtime_error keeps its
    // description.
    std::exception_ptr error;
    const char* shown;
  };
  const Case cases[] = {
      {stateError("Invalid OTP"), "OTP incorrect. Please try again."},
      {stateError("Incorrect OTP entered"), "OTP incorrect. Please try again."},
      {stateError("wrong otp"), "OTP incorrect. Please try again."},
      {stateError("OTP expired"), "OTP expired. Request a new OTP."},
      // "expired or not found" comes before "not found".
      {stateError("OTP expired or not found"), "OTP expired. Request a new OTP."},
      {stateError("Network error: OTP expired"), "OTP expired. Request a new OTP."},
      {stateError("User not found"), "No account found for this mobile number."},
      {stateError("Mobile not verified for login"), "No account found for this mobile number."},
      {stateError("This account is not linked"), "No account found for this mobile number."},
      {stateError("Network is unreachable"), "Unable to connect. Check internet and try again."},
      {stateError("SocketException: reset"), "Unable to connect. Check internet and try again."},
      {stateError("Failed host lookup: 'x'"), "Unable to connect. Check internet and try again."},
      {stateError("ClientException"), "Unable to connect. Check internet and try again."},
      {stateError("Unable to connect. Check internet and try again."),
       "Unable to connect. Check internet and try again."},
      {stateError("Too many requests"), "Too many attempts. Please wait and try again."},
      {stateError("Rate limit reached"), "Too many attempts. Please wait and try again."},
      {stateError("Incorrect email or password"), "Email or password is incorrect."},
      {stateError("Invalid credentials"), "Email or password is incorrect."},
      {stateError("WhatsApp send failed"), "Unable to send OTP right now. Please try again."},
      {stateError("WhatsApp disabled"), "WhatsApp disabled"},
      {stateError("   "), "Something went wrong. Please try again."},
      {stateError("Account was created, but the secure login session was not returned. Please sign in once."),
       "Account was created, but the secure login session was not returned. Please sign in once."},
      {std::make_exception_ptr(CloudTransportError(QStringLiteral("Network error: the cloud refused the "
                                                                  "connection."))),
       "Unable to connect. Check internet and try again."},
      // Not one of ours: its own description, so a person can tell one failure from another.
      {std::make_exception_ptr(std::runtime_error("disk I/O error at /home/x")), "disk I/O error at /home/x"},
      {std::make_exception_ptr(SQLite::Exception("database or disk is full", 13)),
       "The disk is full. The change was not saved; free some space and try again."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(friendlyAuthError(c.error), QString::fromUtf8(c.shown)) << c.shown;
  }
}

// The prefix counts only at the very start and in this exact case, and the text left after it is
// trimmed.
TEST(GateRules, CleaningRemovesOneLeadingErrorKindOnly) {
  struct Case {
    const char* text;
    const char* cleaned;
  };
  const Case cases[] = {
      {"Bad state: Enter cloud URL, email, and password.", "Enter cloud URL, email, and password."},
      {"StateError:   spaced  ", "spaced"},
      {"Bad state:Bad state: twice", "Bad state: twice"},
      {"Note: Bad state: inside", "Note: Bad state: inside"},
      {"bad state: lower case", "bad state: lower case"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cleanAuthError(QString::fromUtf8(c.text)), QString::fromUtf8(c.cleaned)) << c.text;
  }
  // The overload for exceptions must end at the same bare sentence as the first row of the table.
  EXPECT_EQ(cleanAuthError(stateError("Enter cloud URL, email, and password.")),
            QStringLiteral("Enter cloud URL, email, and password."));
}

// Every failure below HTTP reads as a network failure on the sign-in screens, never as
// "No account found" (Qt's own text for an unknown host says "not found").
TEST(GateRules, NetworkFailuresReadAsNoConnection) {
  // Shows the trap: an unknown host worded with "not found" is taken for a missing account, so
  // such text must not reach this function for a network failure.
  EXPECT_EQ(friendlyAuthError(QStringLiteral("Host cloud.example not found")),
            QStringLiteral("No account found for this mobile number."));
  const QNetworkReply::NetworkError errors[] = {
      QNetworkReply::HostNotFoundError,
      QNetworkReply::ConnectionRefusedError,
      QNetworkReply::RemoteHostClosedError,
      QNetworkReply::SslHandshakeFailedError,
      QNetworkReply::TemporaryNetworkFailureError,
      QNetworkReply::NetworkSessionFailedError,
      QNetworkReply::ProxyNotFoundError,
      QNetworkReply::UnknownNetworkError,
  };
  for (QNetworkReply::NetworkError error : errors) {
    // Follows the path of a real failure: error code to text, text into a CloudTransportError, and
    // that into the shown sentence. A new text for one of these codes must still fit the
    // connection rule.
    const auto thrown = std::make_exception_ptr(CloudTransportError(cloud::networkFailureText(error)));
    EXPECT_EQ(friendlyAuthError(thrown), QStringLiteral("Unable to connect. Check internet and try again."))
        << cloud::networkFailureText(error).toStdString();
  }
}

}  // namespace
