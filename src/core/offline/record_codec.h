#pragma once

#include <QList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/offline/sync_payload.h"
#include "core/values/enum_names.h"
#include "core/values/json.h"

// One description per record drives both its JSON writer and its lenient reader:
// a list of (key, writer, reader) entries in the record's key order.
namespace codec {

// The JSON form of one field's value.
inline Json write(const QString& value) { return json::fromText(value); }
inline Json write(const std::optional<QString>& value) { return json::fromOptionalText(value); }
inline Json write(double value) { return Json(value); }
inline Json write(qint64 value) { return Json(value); }
inline Json write(int value) { return Json(value); }
inline Json write(bool value) { return Json(value); }
inline Json write(const DateTime& value) { return json::fromDate(value); }
inline Json write(const std::optional<DateTime>& value) { return json::fromOptionalDate(value); }
inline Json write(const Json& value) { return value; }
inline Json write(const SyncPayload& value) { return value.json(); }
inline Json write(const StringMap& value) { return json::fromStringMap(value); }
template <class E, class = decltype(EnumNames<E>::names)>
Json write(E value) {
  return json::fromText(enumName(value));
}
template <class E, class = decltype(EnumNames<E>::names)>
Json write(const std::optional<E>& value) {
  return value ? write(*value) : Json(nullptr);
}
template <class E, class = decltype(EnumNames<E>::names)>
Json write(const QList<E>& values) {
  Json array = Json::array();
  for (const E value : values) array.push_back(write(value));
  return array;
}

template <class R>
class RecordCodec {
 public:
  struct Entry {
    const char* key;
    std::function<Json(const R&)> write;
    // Reads the field from the whole object (most readers look only at `key`).
    std::function<void(R&, const Json& object)> read;
  };

  RecordCodec(std::initializer_list<Entry> entries) : entries_(entries) {}

  Json toJson(const R& record) const {
    Json object = Json::object();
    for (const Entry& entry : entries_) object[entry.key] = entry.write(record);
    return object;
  }

  // Never fails: every field has a reader and a default.
  R fromJson(const Json& object) const {
    R record{};
    for (const Entry& entry : entries_) entry.read(record, object);
    return record;
  }

 private:
  std::vector<Entry> entries_;
};

// A field read by a reader of its own value (the value under its key, null when missing).
template <class R, class T, class Reader>
typename RecordCodec<R>::Entry field(const char* key, T R::*member, Reader reader) {
  return {key, [member](const R& record) { return write(record.*member); },
          [key, member, reader](R& record, const Json& object) {
            record.*member = static_cast<T>(reader(json::field(object, key)));
          }};
}

// Common readers, as callables over one JSON value.
inline auto text(QString fallback = QString()) {
  return [fallback](const Json& value) { return json::readText(value, fallback); };
}
inline auto nullableString() {
  return [](const Json& value) { return json::readNullableString(value); };
}
inline auto integer() {
  return [](const Json& value) { return json::readInt(value); };
}
inline auto real(double fallback = 0.0) {
  return [fallback](const Json& value) { return json::readDouble(value, fallback); };
}
inline auto boolean() {
  return [](const Json& value) { return json::readBool(value); };
}
inline auto date() {
  return [](const Json& value) { return json::readDate(value); };
}
inline auto nullableDate() {
  return [](const Json& value) { return json::readNullableDate(value); };
}
inline auto map() {
  return [](const Json& value) { return json::readMap(value); };
}
inline auto stringMap() {
  return [](const Json& value) { return json::readStringMap(value); };
}

}  // namespace codec
