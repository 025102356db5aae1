#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "document_mutator.h"

// Input classes whose faults are mended elsewhere. Each is on, so the test checks
// everything; turning one off leaves that class out until its mend is in.
namespace fuzz_gate {
// Documents nested 100,000 deep (JSON parsing, reply decoding, the update manifest).
inline constexpr bool kDeepNesting = true;
// NaN and infinite numbers in a pull page reaching the merge.
inline constexpr bool kNonFiniteInPullMerge = true;
// Date texts whose year lies outside 0001..9999 ("+275760-09-13").
inline constexpr bool kFarYears = true;
}  // namespace fuzz_gate

// One seed document and what decodes it.
struct FuzzTarget {
  QString name;
  QByteArray seed;
  // Decodes one document; may throw the program's own errors.
  std::function<void(const QByteArray& document)> decode;
  // Input classes this target leaves out (see fuzz_gate).
  bool skipsNonFinite = false;
};

// Feeds every target `rounds` mutated documents of each mutation kind (and its seed
// once) and reports any exception that is not one of the program's own errors as a
// test failure. A sanitizer report ends the process with the input that caused it.
// Gives the number of documents decoded.
int fuzzTargets(const QList<FuzzTarget>& targets, int rounds, std::uint64_t seed);

// True when a document holds an input class that is switched off (see fuzz_gate).
// `mutation` is empty for a seed document.
bool isGatedOff(const QByteArray& document, std::optional<Mutation> mutation, const FuzzTarget& target);
