#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/offline/local_enums.h"
#include "core/values/json.h"
#include "core/values/state_error.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

TEST(JsonReaders, IntegersParseOnlyWholeDecimalNumbers) {
  struct Case {
    const char* json;
    qint64 expected;
  };
  const Case cases[] = {{"12", 12},  {"-3", -3},     {"\"12\"", 12},  {"\"-3\"", -3},
                        {"2.0", 0},  {"\"2.5\"", 0}, {"\"abc\"", 0},  {"null", 0},
                        {"true", 0}, {"[1]", 0},     {"\"0x10\"", 0}, {"\"\"", 0}};
  for (const Case& c : cases) EXPECT_EQ(json::readInt(parse(c.json)), c.expected) << c.json;
}

TEST(JsonReaders, RealsTakeNumbersAndNumericTextElseTheFallback) {
  EXPECT_DOUBLE_EQ(json::readDouble(parse("7")), 7.0);
  EXPECT_DOUBLE_EQ(json::readDouble(parse("12.5")), 12.5);
  EXPECT_DOUBLE_EQ(json::readDouble(parse("\"12.5\"")), 12.5);
  EXPECT_DOUBLE_EQ(json::readDouble(parse("\"abc\""), 4.0), 4.0);
  EXPECT_DOUBLE_EQ(json::readDouble(parse("null"), 3.0), 3.0);
  EXPECT_DOUBLE_EQ(json::readDouble(parse("true")), 0.0);
  // Text that reads as a number but not a finite one would spoil the row it lands in.
  for (const char* text :
       {"\"nan\"", "\"NaN\"", "\"inf\"", "\"-inf\"", "\"Infinity\"", "\"1e999\"", "\"-1e400\""}) {
    EXPECT_DOUBLE_EQ(json::readDouble(parse(text), 2.0), 2.0) << text;
  }
  EXPECT_DOUBLE_EQ(json::readDouble(Json(std::numeric_limits<double>::quiet_NaN()), 5.0), 5.0);
  EXPECT_DOUBLE_EQ(json::readDouble(parse("\"1e300\"")), 1e300);
}

// A stored real must be finite: SQLite stores NaN as NULL, which a NOT NULL column refuses.
TEST(JsonReaders, RealsNeverComeOutNonFinite) {
  const Json nan = std::numeric_limits<double>::quiet_NaN();
  const Json infinity = std::numeric_limits<double>::infinity();
  for (const Json& value :
       {parse("\"NaN\""), parse("\"nan\""), parse("\"inf\""), parse("\" -inf \""), parse("\"Infinity\""),
        parse("\"-infinity\""), parse("\"1e999\""), parse("\"-1e999\""), nan, infinity}) {
    SCOPED_TRACE(value.dump());
    EXPECT_DOUBLE_EQ(json::readDouble(value, 2.5), 2.5);
    // The raw reader still tells them from a missing or non-numeric value.
    const std::optional<double> raw = json::readReal(value);
    ASSERT_TRUE(raw.has_value());
    EXPECT_FALSE(std::isfinite(*raw));
  }
  EXPECT_EQ(json::readReal(parse("\"abc\"")), std::nullopt);
  EXPECT_EQ(json::readReal(parse("null")), std::nullopt);
  EXPECT_EQ(json::readReal(parse("\" 1e3 \"")), 1000.0);
  EXPECT_DOUBLE_EQ(json::readDouble(parse("\"1e-999\""), 2.5), 2.5);  // underflow is no number either
}

TEST(JsonReaders, BooleansAreTrueOnlyForTrueInAnyCase) {
  EXPECT_TRUE(json::readBool(parse("true")));
  EXPECT_TRUE(json::readBool(parse("\"TRUE\"")));
  EXPECT_TRUE(json::readBool(parse("\"tRuE\"")));
  EXPECT_FALSE(json::readBool(parse("1")));
  EXPECT_FALSE(json::readBool(parse("\"yes\"")));
  EXPECT_FALSE(json::readBool(parse("null")));
  EXPECT_FALSE(json::readBool(parse("false")));
}

TEST(JsonReaders, TextsDatesAndMaps) {
  EXPECT_EQ(json::readNullableString(parse("\"\"")), std::nullopt);
  EXPECT_EQ(json::readNullableString(parse("\" \"")), QStringLiteral(" "));
  EXPECT_EQ(json::readNullableString(parse("5")), std::nullopt);
  EXPECT_EQ(json::readText(parse("5"), QStringLiteral("x")), QStringLiteral("x"));
  EXPECT_EQ(json::readDate(parse("1714558830")), DateTime::epoch());
  EXPECT_EQ(json::readDate(parse("\"not a date\"")), DateTime::epoch());
  EXPECT_EQ(json::readNullableDate(parse("\"2024-05-01\"")), DateTime::local(2024, 5, 1));
  EXPECT_EQ(json::readNullableDate(parse("\"soon\"")), std::nullopt);
  EXPECT_EQ(json::readMap(parse("[1,2]")), Json::object());
  const StringMap fields = json::readStringMap(parse(R"({"b":"2","n":3,"o":{},"a":"1"})"));
  EXPECT_EQ(fields.keys(), (QList<QString>{QStringLiteral("b"), QStringLiteral("a")}));
  EXPECT_TRUE(json::readStringMap(parse("\"x\"")).isEmpty());
}

TEST(JsonReaders, EnumNamesAreExactWithFallbacks) {
  EXPECT_EQ(json::readPaymentMethod(parse("\"upi\"")), LocalPaymentMethod::upi);
  EXPECT_EQ(json::readPaymentMethod(parse("\"UPI\"")), LocalPaymentMethod::cash);
  EXPECT_EQ(json::readSyncStatus(parse("\"failed\"")), LocalSyncStatus::failed);
  EXPECT_EQ(json::readSyncStatus(parse("3")), LocalSyncStatus::pending);
  const QList<LocalPaymentMethod> all = allPaymentMethods();
  EXPECT_EQ(json::readPaymentMethods(parse("null")), all);
  EXPECT_EQ(json::readPaymentMethods(parse("\"cash\"")), all);
  EXPECT_EQ(json::readPaymentMethods(parse("[]")), all);
  EXPECT_EQ(json::readPaymentMethods(parse(R"(["upi","upi","cheque"])")),
            (QList<LocalPaymentMethod>{LocalPaymentMethod::upi, LocalPaymentMethod::cash}));
  EXPECT_EQ(enumDescribe(LocalSyncStatus::pending), QStringLiteral("LocalSyncStatus.pending"));
}

// Text maps read straight from UTF-8 text must be what the full parser and readStringMap
// give, for the flat objects read without it and for everything handed on to it.
TEST(JsonReaders, TextMapsFromUtf8TextMatchTheFullParser) {
  const std::string texts[] = {
      R"({})",
      " { } \n",
      R"({"brand":"Kisan","packSize":"5g"})",
      "{ \"brand\" :\t\"Kisan\" ,\r\n \"packSize\": \"5g\" }",
      R"({"":""})",
      R"({"a":"x","b":"y","a":"z"})",  // a repeated key keeps its first place
      R"({"a":"x","a":1})",            // ... and loses its text to a number
      R"({"a":1,"b":"x","c":null,"d":true})",
      R"({"a":{"b":"c"},"d":["e"]})",
      R"({"q":"say \"hi\"","u":"\u00e9\ud83d\ude00"})",
      "{\"brand\":\"\xe0\xa4\x9f\xe0\xa4\xbe\xe0\xa4\x9f\xe0\xa4\xbe\",\"emoji\":\"\xf0\x9f\x98\x80\"}",
      "{\"bad\":\"\xff\"}",  // invalid UTF-8
      "{\"overlong\":\"\xc0\xaf\"}",
      "{\"surrogate\":\"\xed\xa0\x80\"}",
      "{\"real\":\"\xef\xbf\xbd\"}",  // a real replacement character
      "{\"tab\":\"a\tb\"}",           // a raw control character
      "\xef\xbb\xbf{\"a\":\"b\"}",    // byte order mark
      R"({"a":"b",})",
      R"({"a":"b"} x)",
      R"({"a" "b"})",
      R"({"a":"b")",
      R"({"a":"b)",
      R"(["a","b"])",
      "null",
      "",
      "not json",
  };
  SharedTexts shared;  // one for all the texts, as a whole list shares it
  for (const std::string& text : texts) {
    const std::optional<Json> parsed = json::parseUtf8(text);
    const std::optional<StringMap> expected =
        parsed ? std::optional<StringMap>(json::readStringMap(*parsed)) : std::nullopt;
    EXPECT_EQ(json::readStringMapUtf8(text), expected) << text;
    EXPECT_EQ(json::readStringMapUtf8(text, &shared), expected) << text;
  }
  EXPECT_EQ(json::readStringMapUtf8(R"({"a":"x","b":"y","a":"z"})"), (StringMap{{"a", "z"}, {"b", "y"}}));
}

std::string nested(int levels, const std::string& open = "[", const std::string& close = "]") {
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(JsonParse, NestingBeyondTheLimitIsRefusedBeforeParsing) {
  using json::ParseFailure;
  struct Case {
    std::string text;
    ParseFailure expected;
  };
  const int limit = json::kMaxDepth;
  const Case cases[] = {
      {nested(limit), ParseFailure::none},
      {nested(limit + 1), ParseFailure::tooDeep},
      {nested(limit + 1, "{\"a\":", "}"), ParseFailure::tooDeep},
      {"{\"a\":" + nested(limit - 1) + "}", ParseFailure::none},
      {nested(1000000), ParseFailure::tooDeep},
      {std::string(100000, '['), ParseFailure::tooDeep},  // never closed: refused all the same
      // Brackets inside texts, also after escaped quotes and backslashes, are not nesting.
      {"[\"" + std::string(1000, '[') + "\"]", ParseFailure::none},
      {R"(["\"[[[[", "\\", "{{{{"])", ParseFailure::none},
      {"{not json", ParseFailure::notJson},
      {"", ParseFailure::notJson},
  };
  for (const Case& c : cases) {
    ParseFailure failure = ParseFailure::none;
    const std::optional<Json> value = json::parseUtf8(c.text, &failure);
    const std::string shown = c.text.substr(0, 40);
    EXPECT_EQ(failure, c.expected) << shown;
    EXPECT_EQ(value.has_value(), c.expected == ParseFailure::none) << shown;
    EXPECT_EQ(json::parse(QString::fromStdString(c.text)).has_value(), value.has_value()) << shown;
    if (c.expected == ParseFailure::tooDeep) {
      EXPECT_THROW(json::parseOrThrow(c.text), json::NestingTooDeep) << shown;
    } else if (c.expected == ParseFailure::notJson) {
      EXPECT_THROW(json::parseOrThrow(c.text), Json::parse_error) << shown;
    } else {
      EXPECT_EQ(json::parseOrThrow(c.text), *value) << shown;
    }
  }
  // Readers that only handle nlohmann's errors catch the nesting failure too.
  EXPECT_THROW(json::parseOrThrow(nested(limit + 1)), Json::exception);
}

// A flat object of `keys` keys "k0", "k1", ... with their index as value, after which
// every `repeatEvery`-th key comes again with the text "again" (0: none repeats).
std::string manyKeys(int keys, int repeatEvery) {
  std::string text = "{";
  for (int i = 0; i < keys; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  for (int i = 0; repeatEvery > 0 && i < keys; i += repeatEvery)
    text += "\"k" + std::to_string(i) + "\":\"again\",";
  if (text.size() == 1) return "{}";
  text.back() = '}';
  return text;
}

// Objects of very many keys, repeated keys among them, read as nlohmann's own parser
// reads them: each key at its first place, with its last value.
TEST(JsonParse, ObjectsOfVeryManyKeysReadAsTheLibraryReadsThem) {
  // Small enough for the library's own parser to be the reference; large enough to pass
  // the size from which the reader indexes an object's keys.
  const std::string small[] = {
      manyKeys(0, 0),
      manyKeys(31, 5),
      manyKeys(33, 2),
      manyKeys(500, 3),
      "[" + manyKeys(200, 7) + "," + manyKeys(40, 1) + "]",
      R"({"a":{"x":1,"x":2},"b":[{"y":1},{"y":2,"y":3}],"a":{"z":true}})",
      "{\"outer\":" + manyKeys(100, 9) + ",\"k1\":null,\"outer\":" + manyKeys(60, 4) + "}",
  };
  for (const std::string& text : small) {
    const Json expected = Json::parse(text);
    EXPECT_EQ(json::parseUtf8(text), expected) << text.substr(0, 60);
    EXPECT_EQ(json::parseOrThrow(text), expected) << text.substr(0, 60);
    ASSERT_EQ(json::parseUtf8(text)->dump(), expected.dump()) << "the same key order";
  }

  constexpr int keys = 60000;
  const std::optional<Json> large = json::parseUtf8(manyKeys(keys, 7));
  ASSERT_TRUE(large && large->is_object());
  ASSERT_EQ(large->size(), std::size_t(keys));
  int index = 0;
  for (const auto& [key, value] : large->items()) {
    ASSERT_EQ(key, "k" + std::to_string(index));
    ASSERT_EQ(value, index % 7 == 0 ? Json("again") : Json(index)) << key;
    ++index;
  }

  // Failures stay the library's own.
  EXPECT_EQ(json::parseUtf8("[1e999]"), std::nullopt);
  EXPECT_THROW(json::parseOrThrow("[1e999]"), Json::out_of_range);
  EXPECT_THROW(json::parseOrThrow(manyKeys(100, 0) + ","), Json::parse_error);
}

// Text maps of very many keys, read from a parsed object, from the flat text reader and
// written back: first places, last texts, order kept.
TEST(JsonReaders, TextMapsOfVeryManyKeysKeepFirstPlacesAndLastTexts) {
  constexpr int keys = 60000;
  std::string text = "{";
  for (int i = 0; i < keys; ++i) text += "\"f" + std::to_string(i) + "\":\"v" + std::to_string(i) + "\",";
  for (int i = 0; i < keys; i += 5) text += "\"f" + std::to_string(i) + "\":\"again\",";
  text.back() = '}';

  const std::optional<StringMap> flat = json::readStringMapUtf8(text);
  ASSERT_TRUE(flat);
  const StringMap parsed = json::readStringMap(*json::parseUtf8(text));
  EXPECT_EQ(*flat, parsed);
  ASSERT_EQ(parsed.size(), keys);
  int index = 0;
  for (const auto& [key, value] : parsed) {
    ASSERT_EQ(key, QStringLiteral("f%1").arg(index));
    ASSERT_EQ(value, index % 5 == 0 ? QStringLiteral("again") : QStringLiteral("v%1").arg(index));
    ++index;
  }
  const Json written = json::fromStringMap(parsed);
  ASSERT_EQ(written.size(), std::size_t(keys));
  EXPECT_EQ(json::readStringMap(written), parsed);
  EXPECT_EQ(written.begin().key(), "f0");
  EXPECT_EQ(StringMap::fromEntries({{"a", "1"}, {"b", "2"}, {"a", "3"}}),
            (StringMap{{"a", "3"}, {"b", "2"}}));
}

TEST(StateError, TextFormCarriesThePrefix) {
  const StateError error(QStringLiteral("Cloud sync is not connected."));
  EXPECT_EQ(error.message(), QStringLiteral("Cloud sync is not connected."));
  EXPECT_EQ(error.toString(), QStringLiteral("Bad state: Cloud sync is not connected."));
  EXPECT_STREQ(error.what(), "Bad state: Cloud sync is not connected.");
}

}  // namespace
