/*
 * Spells a rupee amount for print. amountInWords() rounds and drops the sign, then numberToWords()
 * splits the number at crore, lakh, thousand and hundred, calling itself on the parts until only
 * table lookups remain. joined() sets the scale word between the parts.
 */
#include "core/billing/amount_in_words.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr std::array<const char*, 20> kUnits{"",        "One",     "Two",       "Three",    "Four",
                                             "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                             "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                             "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
constexpr std::array<const char*, 10> kTens{"",      "",      "Twenty",  "Thirty", "Forty",
                                            "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// An empty rest leaves a trailing space, which trimmed() removes: 500 gives "Five Hundred".
QString joined(const QString& head, const char* scale, const QString& rest) {
  return (head + QLatin1Char(' ') + QLatin1String(scale) + QLatin1Char(' ') + rest).trimmed();
}

}  // namespace

// The branches must stay in rising order, as each relies on the limits above it. 1234567 is 12
// lakh and 34567, so it reads "Twelve Lakh Thirty Four Thousand Five Hundred Sixty Seven".
QString numberToWords(qint64 number) {
  if (number <= 0) return {};
  if (number < 20) return QLatin1String(kUnits[number]);
  if (number < 100)
    return (QLatin1String(kTens[number / 10]) + QLatin1Char(' ') + QLatin1String(kUnits[number % 10]))
        .trimmed();
  if (number < 1000)
    return joined(QLatin1String(kUnits[number / 100]), "Hundred", numberToWords(number % 100));
  if (number < 100000) return joined(numberToWords(number / 1000), "Thousand", numberToWords(number % 1000));
  if (number < 10000000)
    return joined(numberToWords(number / 100000), "Lakh", numberToWords(number % 100000));
  return joined(numberToWords(number / 10000000), "Crore", numberToWords(number % 10000000));
}

QString amountInWords(double amount) {
  // std::round rounds halves away from zero; a total beyond what a whole number holds
  // (or not a number) is not a total any counter makes, so it reads as nothing.
  const double rounded = std::fabs(std::round(amount));
  // As a double the largest qint64 becomes 2^63, one more than fits, so only >= keeps the cast
  // below in range.
  if (!std::isfinite(rounded) || rounded >= static_cast<double>(std::numeric_limits<qint64>::max()) ||
      rounded == 0)
    return QStringLiteral("Zero rupees only");
  return numberToWords(static_cast<qint64>(rounded)) + QStringLiteral(" rupees only");
}
