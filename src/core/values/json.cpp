#include "core/values/json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace json {

Json fromStringMap(const StringMap& map) {
  Json object = Json::object();
  for (const auto& [key, value] : map) object[key.toStdString()] = value.toStdString();
  return object;
}

QString dump(const Json& value) { return QString::fromStdString(value.dump()); }

bool nestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character never ends the string
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}': --depth; break;
      default: break;
    }
  }
  return false;
}

NestingTooDeep::NestingTooDeep()
    : Json::exception(901, "[json.exception.nesting_too_deep] JSON is nested too deeply") {}

std::optional<Json> parseUtf8(std::string_view text, ParseFailure* failure) {
  auto fail = [&](ParseFailure why) -> std::optional<Json> {
    if (failure) *failure = why;
    return std::nullopt;
  };
  if (nestsDeeperThan(text, kMaxDepth)) return fail(ParseFailure::tooDeep);
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail(ParseFailure::notJson);
  if (failure) *failure = ParseFailure::none;
  return value;
}

std::optional<Json> parse(const QString& text) { return parseUtf8(text.toStdString()); }

Json parseOrThrow(std::string_view text) {
  if (nestsDeeperThan(text, kMaxDepth)) throw NestingTooDeep();
  return Json::parse(text);
}

const Json& field(const Json& object, const char* key) {
  static const Json null;
  if (!object.is_object()) return null;
  const auto it = object.find(key);
  return it == object.end() ? null : *it;
}

QString textForm(const Json& value) {
  if (value.is_string()) return toText(value.get_ref<const std::string&>());
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // A whole real keeps a fraction in its text form, so it never reads as an integer.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e21) {
      return QString::number(number, 'f', 1);
    }
    return QString::number(number, 'g', 17);
  }
  return toText(value.dump());
}

QString readText(const Json& value, const QString& fallback) {
  return value.is_string() ? toText(value.get_ref<const std::string&>()) : fallback;
}

std::optional<QString> readNullableString(const Json& value) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
  return toText(value.get_ref<const std::string&>());
}

qint64 readInt(const Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      return number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? 0 : qint64(number);
    }
    return value.get<qint64>();
  }
  const std::string text = textForm(value).trimmed().toStdString();
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  qint64 result = 0;
  const auto [stop, error] = std::from_chars(begin, end, result, 10);
  if (error != std::errc() || stop != end || begin == end) return 0;
  return result;
}

std::optional<double> readReal(const Json& value) {
  if (value.is_number()) return value.get<double>();
  const QString text = textForm(value).trimmed();
  bool ok = false;
  const double result = text.toDouble(&ok);
  // An overflow fails but yields the infinity of its sign.
  if (ok || std::isinf(result)) return result;
  // The spelling JavaScript gives an infinity.
  QStringView digits(text);
  const bool negative = digits.startsWith(u'-');
  if (negative || digits.startsWith(u'+')) digits = digits.mid(1);
  if (digits.compare(u"infinity", Qt::CaseInsensitive) == 0) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  return std::nullopt;
}

double readDouble(const Json& value, double fallback) {
  const std::optional<double> result = readReal(value);
  return result && std::isfinite(*result) ? *result : fallback;
}

bool readBool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  return textForm(value).toLower() == QLatin1String("true");
}

std::optional<DateTime> readNullableDate(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return DateTime::parseIso8601(toText(value.get_ref<const std::string&>()));
}

DateTime readDate(const Json& value) { return readNullableDate(value).value_or(DateTime::epoch()); }

Json readMap(const Json& value) { return value.is_object() ? value : Json::object(); }

StringMap readStringMap(const Json& value) {
  StringMap map;
  if (!value.is_object()) return map;
  for (const auto& [key, entry] : value.items()) {
    if (entry.is_string()) map.insert(toText(key), toText(entry.get_ref<const std::string&>()));
  }
  return map;
}

namespace {

// Reads {"key":"text",...} with JSON's whitespace, strings free of escapes and control
// characters and in valid UTF-8; anything else (escapes, other values, nesting, a byte
// order mark) gives nothing and is left to the full parser. A repeated key keeps its
// first place and takes the last text, as the full parser's object does.
std::optional<StringMap> readFlatTextObject(std::string_view text, SharedTexts* shared) {
  std::size_t at = 0;
  const auto skipSpace = [&] {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
      ++at;
  };
  const auto take = [&](char expected) {
    skipSpace();
    if (at >= text.size() || text[at] != expected) return false;
    ++at;
    return true;
  };
  const auto readString = [&]() -> std::optional<QString> {
    if (!take('"')) return std::nullopt;
    const std::size_t start = at;
    while (at < text.size() && text[at] != '"') {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (byte == '\\' || byte < 0x20) return std::nullopt;
      ++at;
    }
    if (at >= text.size()) return std::nullopt;
    const std::string_view bytes = text.substr(start, at - start);
    QString decoded = shared != nullptr
                          ? (*shared)(bytes)
                          : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    ++at;
    // Invalid UTF-8 decodes to replacement characters; a real one is left to the parser too.
    if (decoded.contains(QChar::ReplacementCharacter)) return std::nullopt;
    return decoded;
  };
  StringMap map;
  if (!take('{')) return std::nullopt;
  skipSpace();
  if (at < text.size() && text[at] == '}') {
    ++at;
  } else {
    while (true) {
      std::optional<QString> key = readString();
      if (!key || !take(':')) return std::nullopt;
      std::optional<QString> value = readString();
      if (!value) return std::nullopt;
      map.insert(*key, *value);
      if (take(',')) continue;
      if (!take('}')) return std::nullopt;
      break;
    }
  }
  skipSpace();
  if (at != text.size()) return std::nullopt;
  return map;
}

}  // namespace

std::optional<StringMap> readStringMapUtf8(std::string_view text, SharedTexts* shared) {
  if (std::optional<StringMap> flat = readFlatTextObject(text, shared)) return flat;
  const std::optional<Json> parsed = parseUtf8(text);
  if (!parsed) return std::nullopt;
  return readStringMap(*parsed);
}

}  // namespace json
