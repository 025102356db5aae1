#include <QFont>
#include <QFontDatabase>
#include <QMap>
#include <QRawFont>
#include <QStringList>

#include <gtest/gtest.h>

#include "core/i18n/translations.h"

namespace {

// The family the theme draws a character with: Inter for Latin letters, digits and
// punctuation, and its fallbacks for the two Indian scripts.
QString familyFor(char32_t character) {
  if (character >= 0x0900 && character <= 0x097F) return QStringLiteral("Noto Sans Devanagari");
  if (character >= 0x0A80 && character <= 0x0AFF) return QStringLiteral("Noto Sans Gujarati");
  return QStringLiteral("Inter");
}

QFontDatabase::WritingSystem writingSystemOf(const QString& family) {
  if (family.contains(QStringLiteral("Devanagari"))) return QFontDatabase::Devanagari;
  if (family.contains(QStringLiteral("Gujarati"))) return QFontDatabase::Gujarati;
  return QFontDatabase::Latin;
}

QRawFont rawFont(const QString& family) {
  QFont font(family);
  font.setStyleStrategy(QFont::NoFontMerging);
  return QRawFont::fromFont(font, writingSystemOf(family));
}

// Every character of every translation has a real glyph in the font the theme picks
// for it, so no Hindi, Marathi or Gujarati text is drawn as boxes.
TEST(FontCoverage, EveryTranslatedCharacterHasAGlyphInItsFont) {
  QMap<QString, QRawFont> fonts;
  for (const QString& family : {QStringLiteral("Inter"), QStringLiteral("Noto Sans Devanagari"),
                                QStringLiteral("Noto Sans Gujarati")}) {
    ASSERT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString() << " is not installed";
    const QRawFont raw = rawFont(family);
    ASSERT_TRUE(raw.isValid()) << family.toStdString();
    ASSERT_EQ(raw.familyName(), family) << "another font stands in for " << family.toStdString();
    fonts.insert(family, raw);
  }

  QStringList missing;
  int checked = 0;
  for (const char* code : {"hi", "mr", "gu"}) {
    const auto& table = translationTable(QString::fromLatin1(code));
    for (const QString& value : table) {
      for (const char32_t character : value.toUcs4()) {
        const QString family = familyFor(character);
        ++checked;
        if (fonts.value(family).supportsCharacter(character)) continue;
        const QString line = QStringLiteral("U+%1 '%2' (%3) in \"%4\"")
                                 .arg(quint32(character), 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromUcs4(&character, 1), family, value);
        if (!missing.contains(line)) missing << line;
      }
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_TRUE(missing.isEmpty()) << "characters without a glyph:\n"
                                 << missing.join(QLatin1Char('\n')).toStdString();
}

// The check itself must be able to fail: a Gujarati letter is not in the Devanagari
// font, and a Devanagari one is not in Inter.
TEST(FontCoverage, TheCheckTellsAMissingGlyph) {
  EXPECT_FALSE(rawFont(QStringLiteral("Noto Sans Devanagari")).supportsCharacter(char32_t(0x0A95)));
  EXPECT_FALSE(rawFont(QStringLiteral("Inter")).supportsCharacter(char32_t(0x0915)));
  EXPECT_TRUE(rawFont(QStringLiteral("Noto Sans Gujarati")).supportsCharacter(char32_t(0x0A95)));
}

}  // namespace
