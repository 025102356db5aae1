/*
 * Checks two text helpers with tables of input and expected result: one maps a language code to a
 * known one, the other tells whether a text holds a usable phone number.
 */
#include <gtest/gtest.h>

#include "core/support/text_routines.h"

namespace {

TEST(TextRoutinesTest, LanguageCodesNormaliseToTheFourKnownOnes) {
  // Case and outer whitespace are ignored, but "hin" and "h i" must not pass as "hi"; whatever is
  // unknown becomes "en".
  const std::vector<std::pair<QString, QString>> cases = {
      {"hi", "hi"}, {"HI ", "hi"}, {" Mr", "mr"}, {"\tgu\n", "gu"}, {"en", "en"},  {"EN", "en"},
      {"", "en"},   {"   ", "en"}, {"fr", "en"},  {"hin", "en"},    {"h i", "en"},
  };
  for (const auto& [code, expected] : cases)
    EXPECT_EQ(normalizeLanguageCode(code), expected) << code.toStdString();
}

TEST(TextRoutinesTest, MarketingPhoneNeedsTenDigitsAmongAnyOtherCharacters) {
  // Ten is a minimum: "+91 98765-43210" has twelve digits and passes.
  const std::vector<std::pair<QString, bool>> cases = {
      {"9876543210", true},
      {"+91 98765-43210", true},
      {"(987) 654 3210", true},
      {"987654321", false},
      {"98765 4321x", false},
      {"", false},
      {"phone: none", false},
      // Only the ASCII digits count: Devanagari digits are not dialable by the cloud.
      {QStringLiteral("\u0969\u096A\u096B\u096C\u096D\u096E\u096F\u0966\u0967\u0968"), false},
  };
  for (const auto& [phone, expected] : cases)
    EXPECT_EQ(marketingHasPhone(phone), expected) << phone.toStdString();
}

}  // namespace
