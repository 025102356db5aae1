/*
 * Turns a sign-in failure, held as an exception or as text, into one sentence for the user. An
 * exception first becomes text in authErrorTextOf, then cleanAuthError strips the state-error
 * prefix, and friendlyAuthError matches the lower-cased rest against kRules. For example, "Bad
 * state: Invalid OTP" is cleaned to "Invalid OTP", matches "invalid otp" and gives kOtpIncorrect.
 */
#include "core/cloud/auth_error_text.h"

#include <QRegularExpression>

#include <array>

#include "core/support/user_message.h"
#include "core/values/state_error.h"

namespace {

const QString kOtpIncorrect = QStringLiteral("OTP incorrect. Please try again.");
const QString kOtpExpired = QStringLiteral("OTP expired. Request a new OTP.");
const QString kNoAccount = QStringLiteral("No account found for this mobile number.");
const QString kNoConnection = QStringLiteral("Unable to connect. Check internet and try again.");
const QString kTooMany = QStringLiteral("Too many attempts. Please wait and try again.");
const QString kWrongCredentials = QStringLiteral("Email or password is incorrect.");

// The words in `contains` must be lower case, because they are compared with lower-cased text.
// `message` is a reference, so it must name a string that outlives the table, as the constants
// above do.
struct WordingRule {
  const char* contains;
  const QString& message;
};

// Tested in this order: the first match wins ("expired or not found" before "not found").
const std::array<WordingRule, 17> kRules{{
    {"invalid otp", kOtpIncorrect},
    {"incorrect otp", kOtpIncorrect},
    {"wrong otp", kOtpIncorrect},
    {"otp expired", kOtpExpired},
    {"expired or not found", kOtpExpired},
    {"not found", kNoAccount},
    {"not verified for login", kNoAccount},
    {"account is not linked", kNoAccount},
    {"network", kNoConnection},
    {"socket", kNoConnection},
    {"failed host lookup", kNoConnection},
    {"clientexception", kNoConnection},
    {"unable to connect", kNoConnection},
    {"too many", kTooMany},
    {"rate limit", kTooMany},
    {"incorrect email", kWrongCredentials},
    {"invalid credentials", kWrongCredentials},
}};

}  // namespace

QString authErrorTextOf(const std::exception_ptr& error) {
  // Rethrowing a null pointer is undefined, so it ends here as an empty text, which
  // friendlyAuthError turns into its general sentence.
  if (!error) return QString();
  try {
    std::rethrow_exception(error);
  } catch (const StateError& e) {
    return e.toString();
  } catch (...) {
    return userMessageOf(error);
  }
}

QString cleanAuthError(const QString& errorText) {
  // Compiled once and reused; the ^ anchor keeps the same words later in the message.
  static const QRegularExpression prefix(QStringLiteral("^(Bad state|StateError):\\s*"));
  QString text = errorText;
  text.remove(prefix);
  return text.trimmed();
}

QString cleanAuthError(const std::exception_ptr& error) { return cleanAuthError(authErrorTextOf(error)); }

QString friendlyAuthError(const QString& errorText) {
  const QString cleaned = cleanAuthError(errorText);
  const QString lower = cleaned.toLower();
  for (const WordingRule& rule : kRules) {
    if (lower.contains(QLatin1String(rule.contains))) return rule.message;
  }
  // Tested after the table, so a WhatsApp send failure that mentions "too many" gets the waiting
  // message. Both words must occur, in either order.
  if (lower.contains(QLatin1String("whatsapp")) && lower.contains(QLatin1String("send"))) {
    return QStringLiteral("Unable to send OTP right now. Please try again.");
  }
  // Returns the cleaned text rather than `lower`, so an unmatched message keeps its capitals.
  return cleaned.isEmpty() ? QStringLiteral("Something went wrong. Please try again.") : cleaned;
}

QString friendlyAuthError(const std::exception_ptr& error) {
  return friendlyAuthError(authErrorTextOf(error));
}
