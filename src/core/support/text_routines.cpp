/*
 * Reduces language codes, phone texts and dates to the plain forms other code relies on.
 */
#include "core/support/text_routines.h"

#include <algorithm>

QString normalizeLanguageCode(const QString& code) {
  // " HI " becomes "hi" and matches; a regional code such as "hi-IN" matches nothing and gives
  // "en".
  const QString normalized = code.trimmed().toLower();
  for (const char* known : {"hi", "mr", "gu"}) {
    if (normalized == QLatin1StringView(known)) return normalized;
  }
  return QStringLiteral("en");
}

bool marketingHasPhone(const QString& phone) {
  // Counts digits without checking their layout: "98765-4321" has nine and fails.
  const auto digits = std::count_if(phone.cbegin(), phone.cend(),
                                    [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
  return digits >= 10;
}

QString dateLabel(const DateTime& value) {
  return QStringLiteral("%1-%2-%3")
      .arg(value.day(), 2, 10, QLatin1Char('0'))
      .arg(value.month(), 2, 10, QLatin1Char('0'))
      .arg(value.year());
}
