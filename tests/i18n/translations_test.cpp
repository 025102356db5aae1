/*
 * Checks the translation tables against lists kept as test data, and then the lookup built on
 * them. The tables are compared by size as well as by key, so a surplus row fails just like an
 * absent one. translateStorvella normalises the language code but takes the text exactly as given,
 * and hands that text back when the chosen table has no such key.
 */
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "core/i18n/translations.h"
#include "support/temp_data_dir.h"

namespace {

// Blank lines are dropped, so a line break at the end of the file does not add an empty key to the
// counts below.
QStringList dataLines(const QString& relativePath) {
  return QString::fromUtf8(readTestData(relativePath)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One character from the Devanagari block is enough, so text that mixes the script with Latin
// brand words passes.
bool hasDevanagari(const QString& text) {
  return std::any_of(text.cbegin(), text.cend(),
                     [](QChar c) { return c.unicode() >= 0x0900 && c.unicode() <= 0x097F; });
}

TEST(TranslationTables, HindiHoldsExactlyTheListedKeysEachWithATranslation) {
  const QStringList keys = dataLines(QStringLiteral("i18n/hindi_keys.txt"));
  // Fixes the length of the list itself: without this an empty or shortened data file would be
  // compared with the table as if it were complete.
  ASSERT_EQ(keys.size(), 412);
  const auto& table = translationTable(QStringLiteral("hi"));
  // Equal sizes together with every listed key being present leave no room for an unlisted key in
  // the table.
  EXPECT_EQ(table.size(), keys.size());
  QStringList missing;
  QStringList blank;
  for (const QString& key : keys) {
    if (!table.contains(key)) {
      // The faults are collected and reported together, so one run names every key that needs
      // work.
      missing << key;
    } else if (table.value(key).trimmed().isEmpty() || table.value(key) != table.value(key).trimmed()) {
      blank << key;
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(blank.isEmpty()) << blank.join(QStringLiteral(" | ")).toStdString();
}

// Wordings fixed by hand, among them two spellings of one label, "Add Stock" and "Add stock", that
// are separate keys with the same Hindi text.
TEST(TranslationTables, HindiRowsThatAreGivenAsTheyStand) {
  const std::vector<std::pair<QString, QString>> rows = {
      {"Dashboard", "डैशबोर्ड"},
      {"Credit", "उधार"},
      {"Credit Ledger", "उधार खाता"},
      {"Help & Support", "मदद"},
      {"Paid", "पेमेंट हो गया"},
      {"Save", "सेव"},
      {"Add Stock", "स्टॉक जोड़ें"},
      {"Add stock", "स्टॉक जोड़ें"},
      {"App language", "ऐप भाषा"},
      {"App Language", "ऐप भाषा"},
      {"TAX INVOICE", "टैक्स इनवॉइस"},
      {"Storvella setup", "Storvella सेटअप"},
      {"Start using Storvella", "Storvella शुरू करें"},
      {"About Storvella", "Storvella के बारे में"},
      {"What Storvella helps you do", "Storvella क्या मदद करता है"},
  };
  for (const auto& [english, hindi] : rows)
    EXPECT_EQ(translateStorvella(english, QStringLiteral("hi")), hindi) << english.toStdString();
}

// Every Hindi value is Devanagari text with brand and product words left in Latin
// letters; a key that is nothing but such words is its own translation.
TEST(TranslationTables, HindiKeepsBrandWordsInLatinAndTranslatesTheRest) {
  // The word boundaries keep short words such as AI or POS from matching inside a longer word.
  static const QRegularExpression brand(
      QStringLiteral("\\b(Storvella|WhatsApp|UPI|GST|SKU|HSN|AI|FAQ|POS)\\b"));
  const auto& table = translationTable(QStringLiteral("hi"));
  QStringList faults;
  for (auto it = table.cbegin(); it != table.cend(); ++it) {
    // Each brand word in the key must appear unchanged in the value: "About Storvella" must keep
    // "Storvella".
    auto words = brand.globalMatch(it.key());
    while (words.hasNext()) {
      const QString word = words.next().captured(1);
      if (!it.value().contains(word)) faults << it.key() + QStringLiteral(" lost ") + word;
    }
    // remove() changes its string, so it works on a copy of the key. "About Storvella" leaves
    // "About" and needs Devanagari in its value, while a key made up of brand words alone leaves
    // nothing and is let through.
    const bool onlyBrandWords = QString(it.key()).remove(brand).trimmed().isEmpty();
    if (!onlyBrandWords && !hasDevanagari(it.value()))
      faults << it.key() + QStringLiteral(" is not translated");
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
}

// Each row holds the English key, the Marathi text and the Gujarati text, separated by tabs. The
// fixed sizes catch a row that is in a table but not in the file.
TEST(TranslationTables, MarathiAndGujaratiHoldTheGivenRowsAndNothingElse) {
  const QStringList rows = dataLines(QStringLiteral("i18n/marathi_gujarati.tsv"));
  ASSERT_EQ(rows.size(), 36);
  EXPECT_EQ(translationTable(QStringLiteral("mr")).size(), 36);
  EXPECT_EQ(translationTable(QStringLiteral("gu")).size(), 36);
  for (const QString& row : rows) {
    const QStringList cells = row.split(QLatin1Char('\t'));
    // Has to stop the test here, since the lines below index the second and third cells.
    ASSERT_EQ(cells.size(), 3) << row.toStdString();
    EXPECT_EQ(translateStorvella(cells[0], QStringLiteral("mr")), cells[1]) << cells[0].toStdString();
    EXPECT_EQ(translateStorvella(cells[0], QStringLiteral("gu")), cells[2]) << cells[0].toStdString();
  }
  // English needs no rows: a key that is not found comes back as it was given, and that is already
  // the English text.
  EXPECT_TRUE(translationTable(QStringLiteral("en")).isEmpty());
}

// The code is trimmed and lower-cased before the table is chosen, but the text is not touched: "
// HI " selects Hindi, while "Dashboard " with its trailing blank finds no row and returns with the
// blank still there.
TEST(TranslateStorvella, LooksUpTheWholeTextExactlyInTheNormalisedLanguage) {
  struct Case {
    QString text;
    QString code;
    QString expected;
  };
  const QString dashboardHi = QStringLiteral("डैशबोर्ड");
  const Case cases[] = {
      // Any case and surrounding blanks select Hindi.
      {"Dashboard", "hi", dashboardHi},
      {"Dashboard", " HI ", dashboardHi},
      {"Dashboard", "Hi", dashboardHi},
      {"Dashboard", "\thI\n", dashboardHi},
      // A region, a language's name, another code or nothing selects English.
      {"Dashboard", "hi-IN", "Dashboard"},
      {"Dashboard", "hindi", "Dashboard"},
      {"Dashboard", "fr", "Dashboard"},
      {"Dashboard", "", "Dashboard"},
      {"Dashboard", "en", "Dashboard"},
      {"Dashboard", "mr", "डॅशबोर्ड"},
      {"Dashboard", "GU", "ડેશબોર્ડ"},
      // Only Hindi has the lower-case spelling.
      {"Add Stock", "mr", "स्टॉक जोडा"},
      {"Add stock", "mr", "Add stock"},
      {"Add stock", "gu", "Add stock"},
      {"Search customer", "hi", "ग्राहक खोजें"},
      // No trimming and no case folding of the text.
      {"Dashboard ", "hi", "Dashboard "},
      {"Dashboard ", "mr", "Dashboard "},
      {"Dashboard ", "gu", "Dashboard "},
      {" Dashboard", "hi", " Dashboard"},
      {"dashboard", "hi", "dashboard"},
      {"DASHBOARD", "gu", "DASHBOARD"},
      // A built text is not in any table.
      {"Template: Grocery", "hi", "Template: Grocery"},
      {"Template: Grocery", "mr", "Template: Grocery"},
      {"Template: Grocery", "gu", "Template: Grocery"},
      {"12 rows shown", "hi", "12 rows shown"},
      {"", "hi", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translateStorvella(c.text, c.code), c.expected)
        << '"' << c.text.toStdString() << "\" in \"" << c.code.toStdString() << '"';
  }
}

// The returned text shares the table's (or the caller's) data instead of copying it.
TEST(TranslateStorvella, ReturnsSharedTextWithoutCopying) {
  const QString hi = QStringLiteral("hi");
  const QString found = translateStorvella(QStringLiteral("Stock"), hi);
  // Equal data pointers mean that both strings share one buffer. The table keeps that buffer alive
  // after the temporary from value() is gone.
  EXPECT_EQ(found.constData(), translationTable(hi).value(QStringLiteral("Stock")).constData());
  const QString unknown = QStringLiteral("Not a key");
  // A text without a row comes back sharing the caller's own buffer.
  EXPECT_EQ(translateStorvella(unknown, hi).constData(), unknown.constData());
}

}  // namespace
