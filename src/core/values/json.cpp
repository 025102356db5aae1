#include "core/values/json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace json {

Json fromStringMap(const StringMap& map) {
  Json object = Json::object();
  // The keys are distinct already: appended without the ordered object's key search.
  auto& entries = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
  entries.reserve(static_cast<std::size_t>(map.size()));
  for (const auto& [key, value] : map) entries.emplace_back(key.toStdString(), value.toStdString());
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

namespace {

// Builds the parsed value the way nlohmann's own parser does (a repeated key keeps its
// first place and takes the last value), but finds a repeated key through a hash of the
// object's keys once the object is large: the ordered object looks keys up one by one,
// which made a document of tens of thousands of keys take quadratic time to read.
class LinearBuilder {
 public:
  explicit LinearBuilder(bool throwErrors) : throwErrors_(throwErrors) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return put(Json(value)); }
  bool string(Json::string_t& value) { return put(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& key) {
    key_ = std::move(key);
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    failed_ = true;
    if (throwErrors_) throw error;
    return false;
  }

  bool failed() const { return failed_; }
  Json take() { return std::move(root_); }

 private:
  // Objects up to this many keys are searched in place, as the ordered object does.
  static constexpr std::size_t kIndexFrom = 32;

  // An object's entries as the plain list they are.
  using Entries = Json::object_t::Container;

  struct Open {
    Json* value;
    std::unordered_map<std::string, std::size_t> keys;  // filled once the object is large
  };

  bool open(Json container) {
    Json* placed = place(std::move(container));
    stack_.push_back({placed, {}});
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }
  bool put(Json value) {
    place(std::move(value));
    return true;
  }

  Json* place(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Open& parent = stack_.back();
    if (parent.value->is_array()) {
      auto& array = parent.value->get_ref<Json::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    Entries& object = parent.value->get_ref<Json::object_t&>();
    if (const std::optional<std::size_t> at = indexOf(parent, object)) {
      object[*at].second = std::move(value);
      return &object[*at].second;
    }
    if (!parent.keys.empty()) parent.keys.emplace(key_, object.size());
    object.emplace_back(std::move(key_), std::move(value));
    return &object.back().second;
  }

  std::optional<std::size_t> indexOf(Open& parent, const Entries& object) {
    if (object.size() < kIndexFrom) {
      for (std::size_t i = 0; i < object.size(); ++i) {
        if (object[i].first == key_) return i;
      }
      return std::nullopt;
    }
    if (parent.keys.empty()) {
      for (std::size_t i = 0; i < object.size(); ++i) parent.keys.emplace(object[i].first, i);
    }
    const auto found = parent.keys.find(key_);
    if (found == parent.keys.end()) return std::nullopt;
    return found->second;
  }

  bool throwErrors_;
  bool failed_ = false;
  Json root_;
  std::string key_;
  std::vector<Open> stack_;
};

// The parsed value, or nothing (or nlohmann's error when `throwErrors`) for text that is not JSON.
std::optional<Json> parseLinear(std::string_view text, bool throwErrors) {
  LinearBuilder builder(throwErrors);
  const bool parsed = Json::sax_parse(text, &builder);
  if (!parsed || builder.failed()) return std::nullopt;
  return builder.take();
}

}  // namespace

NestingTooDeep::NestingTooDeep()
    : Json::exception(901, "[json.exception.nesting_too_deep] JSON is nested too deeply") {}

std::optional<Json> parseUtf8(std::string_view text, ParseFailure* failure) {
  auto fail = [&](ParseFailure why) -> std::optional<Json> {
    if (failure) *failure = why;
    return std::nullopt;
  };
  if (nestsDeeperThan(text, kMaxDepth)) return fail(ParseFailure::tooDeep);
  std::optional<Json> value = parseLinear(text, /*throwErrors=*/false);
  if (!value) return fail(ParseFailure::notJson);
  if (failure) *failure = ParseFailure::none;
  return value;
}

std::optional<Json> parse(const QString& text) { return parseUtf8(text.toStdString()); }

Json parseOrThrow(std::string_view text) {
  if (nestsDeeperThan(text, kMaxDepth)) throw NestingTooDeep();
  return *parseLinear(text, /*throwErrors=*/true);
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
  if (!value.is_object()) return {};
  QList<StringMap::Entry> entries;
  for (const auto& [key, entry] : value.items()) {
    if (entry.is_string()) entries.append({toText(key), toText(entry.get_ref<const std::string&>())});
  }
  return StringMap::fromEntries(std::move(entries));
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
  QList<StringMap::Entry> entries;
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
      entries.append({std::move(*key), std::move(*value)});
      if (take(',')) continue;
      if (!take('}')) return std::nullopt;
      break;
    }
  }
  skipSpace();
  if (at != text.size()) return std::nullopt;
  return StringMap::fromEntries(std::move(entries));
}

}  // namespace

std::optional<StringMap> readStringMapUtf8(std::string_view text, SharedTexts* shared) {
  if (std::optional<StringMap> flat = readFlatTextObject(text, shared)) return flat;
  const std::optional<Json> parsed = parseUtf8(text);
  if (!parsed) return std::nullopt;
  return readStringMap(*parsed);
}

}  // namespace json
