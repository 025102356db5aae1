#pragma once

#include <QByteArray>

#include <atomic>
#include <iosfwd>
#include <memory>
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

  // Stored texts held in little memory, for reads that hold very many of them: the first
  // texts as they are, the later ones compressed with a dictionary learnt from the first
  // (queue payloads of one business share most of their keys and values). Such a payload
  // reads exactly as fromStoredText's would; the text is restored on its first read.
  // One packer serves one thread.
  class Packer {
   public:
    Packer();
    ~Packer();
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;
    SyncPayload pack(const char* utf8, qsizetype size);

   private:
    struct State;
    std::unique_ptr<State> state_;
  };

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
  // True while the text is held compressed by a packer (for tests of the packer).
  bool isPacked() const;

  friend bool operator==(const SyncPayload& a, const SyncPayload& b);
  friend bool operator==(const SyncPayload& a, const Json& b) { return a.json() == b; }
  friend std::ostream& operator<<(std::ostream& out, const SyncPayload& payload);

 private:
  struct Dictionary;
  struct Block;
  struct Text;
  static SyncPayload fromStoredBytes(const char* utf8, qsizetype size);

  // A whole read holds one payload per queue row, so the handle is two words: the stored
  // text (null for a payload made from a JSON value), which knows its block and whether
  // it is compressed, and the parsed object.
  const Text* text_ = nullptr;
  // The parsed object, owned; made on first read when the payload holds text.
  mutable std::atomic<Json*> parsed_{nullptr};
};
