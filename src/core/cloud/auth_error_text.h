#pragma once

#include <QString>

#include <exception>

// How the sign-in screens word a failure.

// The text form of an error: a state error reads "Bad state: " and its message, a cloud
// or network failure its own text, the device-recovery signal "Device Verification
// Required"; anything else is the plain sentence for an unexpected failure, so a raw
// database or file error never reaches the screen.
QString authErrorTextOf(const std::exception_ptr& error);

// The text without a leading "Bad state:" or "StateError:" and the blanks after it,
// trimmed.
QString cleanAuthError(const QString& errorText);
QString cleanAuthError(const std::exception_ptr& error);

// The message a sign-in screen shows: the first wording rule whose words occur in the
// cleaned, lower-cased text, else the cleaned text itself, else "Something went wrong.
// Please try again.".
QString friendlyAuthError(const QString& errorText);
QString friendlyAuthError(const std::exception_ptr& error);
