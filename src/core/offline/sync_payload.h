#pragma once

#include <QByteArray>

#include <atomic>
#include <iosfwd>
#include <string>

#include "core/values/json.h"

// The JSON object a sync-queue change carries. A payload read from the database keeps its
// stored text and parses it the first time someone looks inside: a whole-state load holds
// hundreds of thousands of them, and most are only written out again (backup, export).
// Readers see exactly what parsing at load gave: the object, an empty object for a text
// that holds another JSON value, and nlohmann's error for a text that is not JSON.
//
// Copies are cheap (the text is shared); the first read of one object from several
// threads at once is safe, and every copy parses on its own first read.
class SyncPayload {
 public:
  SyncPayload() = default;   // an empty object
  SyncPayload(Json object);  // NOLINT: rules build payloads as JSON values
  // A payload as stored: UTF-8 JSON text, parsed when first read.
  static SyncPayload fromStoredText(QByteArray utf8);

  SyncPayload(const SyncPayload& other);
  SyncPayload(SyncPayload&& other) noexcept;
  SyncPayload& operator=(const SyncPayload& other);
  SyncPayload& operator=(SyncPayload&& other) noexcept;
  ~SyncPayload();

  const Json& json() const;
  operator const Json&() const { return json(); }  // NOLINT: reads as the JSON value it is

  const Json& operator[](const char* key) const { return json()[key]; }
  bool contains(const char* key) const { return json().contains(key); }
  auto items() const { return json().items(); }
  std::string dump() const { return json().dump(); }
  // True while the stored text has not been parsed (for tests of the load).
  bool isUnparsedText() const;

  friend bool operator==(const SyncPayload& a, const SyncPayload& b);
  friend bool operator==(const SyncPayload& a, const Json& b) { return a.json() == b; }
  friend std::ostream& operator<<(std::ostream& out, const SyncPayload& payload);

 private:
  // Null for a payload made from a JSON value.
  QByteArray text_;
  // The parsed object, owned; made on first read when the payload holds text.
  mutable std::atomic<Json*> parsed_{nullptr};
};
