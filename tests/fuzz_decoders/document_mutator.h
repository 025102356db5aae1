#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// The ways a document is spoiled. Byte-level kinds work on any text; the value kinds
// replace one value of a JSON document (a text that is not JSON gets a byte-level
// stand-in), so the damage reaches the decoders instead of stopping at the parser.
enum class Mutation {
  flipBytes,
  truncate,
  duplicateSpan,
  deepNesting,    // 100,000 unclosed or closed brackets
  hugeNumber,     // numbers past every integer and real range
  nonFiniteText,  // "NaN", "inf", "-Infinity" where a number belongs
  wrongType,      // a value of another JSON type under a known key
  longString,     // a text of a few hundred thousand bytes
  invalidUtf8,    // bytes that are no UTF-8 sequence
};

inline constexpr Mutation kAllMutations[] = {
    Mutation::flipBytes,   Mutation::truncate,   Mutation::duplicateSpan,
    Mutation::deepNesting, Mutation::hugeNumber, Mutation::nonFiniteText,
    Mutation::wrongType,   Mutation::longString, Mutation::invalidUtf8,
};

const char* mutationName(Mutation mutation);

// A deterministic source of spoiled documents: the same seed gives the same documents
// on every run and machine, so a failure names an input that can be made again.
class DocumentMutator {
 public:
  explicit DocumentMutator(std::uint64_t seed) : state_(seed) {}

  QByteArray mutate(const QByteArray& document, Mutation mutation);

  std::uint64_t next();
  // 0 .. bound-1; 0 when bound is 0.
  qsizetype below(qsizetype bound);

 private:
  QByteArray flipBytes(QByteArray document);
  QByteArray truncate(const QByteArray& document);
  QByteArray duplicateSpan(QByteArray document);
  QByteArray deepNesting(const QByteArray& document);
  QByteArray invalidUtf8(QByteArray document);
  // Puts `token` (raw JSON text) in place of one value of the document.
  QByteArray replaceValue(const QByteArray& document, const QList<QByteArray>& tokens);

  std::uint64_t state_;
};

// A short printable form of a document for failure messages: the first bytes, escaped.
QByteArray preview(const QByteArray& document);
