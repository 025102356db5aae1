// The translation lookup runs for nearly every visible text each time a screen is
// built or re-labelled, so it must stay one hash probe.

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "core/i18n/translations.h"

namespace {

const QStringList& sampleTexts() {
  static const QStringList texts = {
      QStringLiteral("Dashboard"),         QStringLiteral("Add stock"),
      QStringLiteral("No invoice found."), QStringLiteral("Restore latest"),
      QStringLiteral("Template: Grocery"), QStringLiteral("12 rows shown"),
  };
  return texts;
}

void translate(benchmark::State& state, const QString& code) {
  const QStringList& texts = sampleTexts();
  qsizetype index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(translateStorvella(texts.at(index), code));
    index = (index + 1) % texts.size();
  }
}

void BM_TranslateHindi(benchmark::State& state) { translate(state, QStringLiteral("hi")); }
void BM_TranslateGujarati(benchmark::State& state) { translate(state, QStringLiteral("gu")); }
void BM_TranslateEnglish(benchmark::State& state) { translate(state, QStringLiteral("en")); }
// A code that needs normalising on every call, as a stored " HI " would.
void BM_TranslateUnnormalisedCode(benchmark::State& state) { translate(state, QStringLiteral(" HI ")); }

BENCHMARK(BM_TranslateHindi);
BENCHMARK(BM_TranslateGujarati);
BENCHMARK(BM_TranslateEnglish);
BENCHMARK(BM_TranslateUnnormalisedCode);

}  // namespace
