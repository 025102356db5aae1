#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

#include "core/values/date_time.h"
#include "core/values/shared_texts.h"
#include "core/values/string_map.h"

// Every JSON form that is stored or sent keeps its key order and tells integers
// from reals, so it is an ordered_json.
using Json = nlohmann::ordered_json;

namespace json {

inline Json fromText(const QString& text) { return Json(text.toStdString()); }
inline QString toText(const std::string& text) { return QString::fromStdString(text); }
inline Json fromOptionalText(const std::optional<QString>& text) {
  return text ? fromText(*text) : Json(nullptr);
}
inline Json fromDate(const DateTime& value) { return fromText(value.toIso8601()); }
inline Json fromOptionalDate(const std::optional<DateTime>& value) {
  return value ? fromDate(*value) : Json(nullptr);
}
Json fromStringMap(const StringMap& map);

// Compact JSON text (no spaces), as stored and sent.
QString dump(const Json& value);

// Every JSON text the program reads, stored or received, goes through the parsers
// below. They refuse nesting deeper than this: copying, comparing and writing a value
// recurse once per level, so a hostile reply or manifest nested a million levels deep
// would otherwise overflow the stack. Nothing the program writes comes near it.
constexpr int kMaxDepth = 64;

enum class ParseFailure { none, notJson, tooDeep };

// Parses UTF-8 JSON text; a failure gives no value and, when asked, says why.
std::optional<Json> parseUtf8(std::string_view text, ParseFailure* failure = nullptr);
// The same for text already decoded.
std::optional<Json> parse(const QString& text);
// Parses UTF-8 JSON text or throws a Json::exception (nlohmann's parse error, or
// NestingTooDeep), for readers whose callers already handle nlohmann's errors.
Json parseOrThrow(std::string_view text);

class NestingTooDeep : public Json::exception {
 public:
  NestingTooDeep();
};

// True when `text`, read as JSON, opens more than `limit` arrays and objects inside
// one another. Brackets inside strings do not count.
bool nestsDeeperThan(std::string_view text, int limit);

// The value under `key`, or JSON null when the key is missing or `object` is not
// an object: missing keys reach the readers like any other value.
const Json& field(const Json& object, const char* key);

// The text form of a value, as the lenient number readers parse it: a string's own
// text, a number's decimal text (a real keeps its fraction: 2.0 is "2.0"), true or
// false, and "null" for null.
QString textForm(const Json& value);

// The lenient readers. None of them fails: a value of the wrong kind gives the default.
QString readText(const Json& value, const QString& fallback = QString());
std::optional<QString> readNullableString(const Json& value);
// An integer unchanged; anything else by its text form as a whole decimal number, else 0.
qint64 readInt(const Json& value);
// A number, or the text form of anything else, as a real; none when it names no number.
// NaN, the infinities and values beyond a double's range come back as NaN or an infinity,
// so a reader can tell them from a missing value and refuse them.
std::optional<double> readReal(const Json& value);
// Any finite number as a real; anything else by its text form as a decimal real, else
// `fallback`. Never NaN or an infinity: those, and values out of range, give `fallback`.
double readDouble(const Json& value, double fallback = 0.0);
// True for true, or for a value whose text form lower-cased is "true".
bool readBool(const Json& value);
// An ISO-8601 text, else the Unix epoch as a local date-time.
DateTime readDate(const Json& value);
std::optional<DateTime> readNullableDate(const Json& value);
// An object gives a copy of it; anything else an empty object.
Json readMap(const Json& value);
// An object's entries whose key and value are both texts, in their order.
StringMap readStringMap(const Json& value);
// readStringMap of UTF-8 JSON text, or nothing when the text is not JSON. A flat object
// of plain text values (the common stored form) is read without building a JSON value,
// its keys and values shared through `shared` when given.
std::optional<StringMap> readStringMapUtf8(std::string_view text, SharedTexts* shared = nullptr);

}  // namespace json
