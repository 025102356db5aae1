#pragma once

#include <QString>

// Small text routines shared by the data core and the screens.

// The stored language code: "hi", "mr" or "gu" when the trimmed, lower-cased text is
// one of them, otherwise "en" (also for an empty or unknown code).
QString normalizeLanguageCode(const QString& code);

// Whether a phone text can receive a WhatsApp message: at least ten decimal digits
// once every other character is dropped ("+91 98765-43210" counts).
bool marketingHasPhone(const QString& phone);
