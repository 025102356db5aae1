/*
 * Checks how rupee totals are put into words, by comparing whole sentences. amountInWords rounds
 * to whole rupees and ends with "rupees only", while numberToWords gives the bare number words.
 * The cases climb from zero through each grouping step to totals too large for an integer.
 */
#include <gtest/gtest.h>

#include "core/billing/amount_in_words.h"

namespace {

struct WordsCase {
  double amount;
  const char* words;
};

// Rounding (paise never spoken, halves away from zero), Indian grouping into thousand,
// lakh and crore, empty remainders that must leave no stray space, and crores counted
// beyond ninety-nine.
TEST(AmountInWords, SpeaksTotalsInIndianNumbering) {
  // Digits are grouped from the right as three, two, two and the rest: 123456789 is 12 crore, 34
  // lakh, 56 thousand and 789. With .50 added it rounds to 123456790, hence Seven Hundred Ninety.
  const WordsCase cases[] = {
      {0, "Zero rupees only"},
      {0.4, "Zero rupees only"},
      {0.5, "One rupees only"},
      {1, "One rupees only"},
      {15, "Fifteen rupees only"},
      {19, "Nineteen rupees only"},
      {20, "Twenty rupees only"},
      {21, "Twenty One rupees only"},
      {100, "One Hundred rupees only"},
      {105, "One Hundred Five rupees only"},
      {345.49, "Three Hundred Forty Five rupees only"},
      {345.5, "Three Hundred Forty Six rupees only"},
      {1000, "One Thousand rupees only"},
      {1001, "One Thousand One rupees only"},
      {100000, "One Lakh rupees only"},
      {100005, "One Lakh Five rupees only"},
      {101000, "One Lakh One Thousand rupees only"},
      {9999999, "Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine rupees only"},
      {10000000, "One Crore rupees only"},
      {123456789, "Twelve Crore Thirty Four Lakh Fifty Six Thousand Seven Hundred Eighty Nine rupees only"},
      {123456789.50, "Twelve Crore Thirty Four Lakh Fifty Six Thousand Seven Hundred Ninety rupees only"},
      {1000000000, "One Hundred Crore rupees only"},
      {10000000000, "One Thousand Crore rupees only"},
  };
  for (const WordsCase& c : cases) {
    const QString words = amountInWords(c.amount);
    EXPECT_EQ(words.toStdString(), c.words) << "amount " << c.amount;
    EXPECT_FALSE(words.contains(QStringLiteral("  "))) << "amount " << c.amount;
  }
}

TEST(AmountInWords, NumbersWithoutRupees) {
  // Zero gives an empty text here, whereas amountInWords(0) says "Zero".
  EXPECT_EQ(numberToWords(0), QString());
  EXPECT_EQ(numberToWords(90), QStringLiteral("Ninety"));
  EXPECT_EQ(numberToWords(200000), QStringLiteral("Two Lakh"));
  EXPECT_EQ(numberToWords(10010), QStringLiteral("Ten Thousand Ten"));
}

// Totals no counter makes must still give a sentence, never undefined arithmetic.
TEST(AmountInWords, OutOfRangeTotalsStayReadable) {
  // NaN and infinity have no integer value, and 1e30 is past 64 bits, where converting a double to
  // an integer is undefined. All three read as zero.
  EXPECT_EQ(amountInWords(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("Zero rupees only"));
  EXPECT_EQ(amountInWords(std::numeric_limits<double>::infinity()), QStringLiteral("Zero rupees only"));
  EXPECT_EQ(amountInWords(1e30), QStringLiteral("Zero rupees only"));
}

}  // namespace
