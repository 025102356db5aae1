#pragma once

#include <QString>

#include "core/values/date_time.h"

// Small text routines shared by the data core and the screens.

// The stored language code: "hi", "mr" or "gu" when the trimmed, lower-cased text is
// one of them, otherwise "en" (also for an empty or unknown code).
QString normalizeLanguageCode(const QString& code);

// Whether a phone text can receive a WhatsApp message: at least ten decimal digits
// once every other character is dropped ("+91 98765-43210" counts).
bool marketingHasPhone(const QString& phone);

// The calendar day of a date-time in its own zone as DD-MM-YYYY: day and month padded
// to two digits, the year in full (the 5th of March 2025 gives "05-03-2025").
QString dateLabel(const DateTime& value);
