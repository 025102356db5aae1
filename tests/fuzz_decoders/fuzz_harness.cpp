#include "fuzz_harness.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sanitizer/common_interface_defs.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <typeinfo>

#include "core/cloud/cloud_auth_records.h"
#include "core/cloud/cloud_transport.h"
#include "core/values/state_error.h"

namespace {

// What is being decoded right now, for the sanitizer's last words.
QByteArray currentInput;

void printCurrentInput() {
  std::fprintf(stderr, "\n=== fuzz input that ended the run: %s\n", currentInput.constData());
}

}  // namespace

// UndefinedBehaviorSanitizer calls this on every report, before it ends the run.
extern "C" void __ubsan_on_report() { printCurrentInput(); }

namespace {

struct DeathCallback {
  DeathCallback() { __sanitizer_set_death_callback(printCurrentInput); }
};

bool holdsFarYear(const QByteArray& document) {
  // A six-digit year with its sign (the only form that reaches past 9999) at the start
  // of a text, where the date reader looks for it.
  static const QRegularExpression farYear(QStringLiteral(R"((^|")[+-]\d{6}-?\d\d-?\d\d)"));
  return farYear.match(QString::fromLatin1(document)).hasMatch();
}

}  // namespace

bool isGatedOff(const QByteArray& document, std::optional<Mutation> mutation, const FuzzTarget& target) {
  if (!fuzz_gate::kDeepNesting && mutation == Mutation::deepNesting) return true;
  if (!fuzz_gate::kNonFiniteInPullMerge && target.skipsNonFinite && mutation == Mutation::nonFiniteText)
    return true;
  if (!fuzz_gate::kFarYears && holdsFarYear(document)) return true;
  return false;
}

int fuzzTargets(const QList<FuzzTarget>& targets, int rounds, std::uint64_t seed) {
  static DeathCallback deathCallback;
  DocumentMutator mutator(seed);
  int decoded = 0;
  for (const FuzzTarget& target : targets) {
    // The seed itself first, then each kind's mutations; a seed has no mutation kind.
    QList<std::pair<std::optional<Mutation>, QByteArray>> documents{{std::nullopt, target.seed}};
    for (const Mutation mutation : kAllMutations) {
      for (int round = 0; round < rounds; ++round) {
        documents.append({mutation, mutator.mutate(target.seed, mutation)});
      }
    }
    for (int i = 0; i < documents.size(); ++i) {
      const auto& [mutation, document] = documents[i];
      if (isGatedOff(document, mutation, target)) continue;
      const QByteArray label = target.name.toUtf8() + " #" + QByteArray::number(i) + " (" +
                               (mutation ? mutationName(*mutation) : "seed") + ")";
      currentInput = label + ": " + preview(document);
      try {
        target.decode(document);
      } catch (const StateError&) {
      } catch (const CloudTransportError&) {
      } catch (const CloudDeviceRecoveryRequired&) {
      } catch (const std::exception& error) {
        ADD_FAILURE() << label.constData() << " threw " << typeid(error).name() << ": " << error.what()
                      << "\n  input: " << preview(document).constData();
      } catch (...) {
        ADD_FAILURE() << label.constData()
                      << " threw a non-standard exception\n  input: " << preview(document).constData();
      }
      ++decoded;
    }
  }
  currentInput.clear();
  std::fprintf(stderr, "fuzzed %d documents\n", decoded);
  return decoded;
}
