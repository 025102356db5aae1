/*
 * Checks that the theme's palette, fonts and stylesheet are usable and that icon names turn into
 * glyphs of the icon font. The stylesheet test catches Qt's own warnings through a temporary
 * message handler, and the font tests ask Qt which font it really picked, because a missing family
 * is otherwise replaced silently.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "kit_fixture.h"

namespace {

class ThemeTest : public KitTest {};

// Global because a Qt message handler is a plain function pointer and cannot capture a local list.
QStringList stylesheetWarnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg && message.contains(QStringLiteral("style"), Qt::CaseInsensitive)) {
    stylesheetWarnings.append(message);
  }
}

TEST_F(ThemeTest, PaletteAndFontFollowTheLightTheme) {
  const PosTheme theme = buildPosTheme();
  EXPECT_EQ(theme.palette.color(QPalette::Window), PosColors::color(PosColors::pageBackground));
  EXPECT_EQ(theme.palette.color(QPalette::Text), PosColors::color(PosColors::text));
  EXPECT_EQ(theme.palette.color(QPalette::Highlight), PosColors::color(PosColors::primary));
  // Order matters here: Qt tries the families from first to last for each character. Further
  // families may follow these three.
  EXPECT_EQ(theme.font.families().mid(0, 3),
            (QStringList{QStringLiteral("Inter"), QStringLiteral("Noto Sans Devanagari"),
                         QStringLiteral("Noto Sans Gujarati")}));
  EXPECT_EQ(theme.font.pixelSize(), 14);
}

TEST_F(ThemeTest, StylesheetParsesWithoutWarnings) {
  stylesheetWarnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
  QWidget probe;
  probe.setStyleSheet(buildPosTheme().styleSheet);
  // The probe is never shown, so polishing is forced here to have the stylesheet applied while the
  // handler is still installed.
  probe.ensurePolished();
  // Restored before the check, so that later messages reach the usual handler again instead of
  // being swallowed.
  qInstallMessageHandler(previous);
  EXPECT_TRUE(stylesheetWarnings.isEmpty()) << stylesheetWarnings.join('\n').toStdString();
}

TEST_F(ThemeTest, FontsOfTheThemeAndTheIconsAreAvailable) {
  EXPECT_TRUE(ensurePosFonts().isEmpty());
  // Hindi and Gujarati texts need glyphs from the fallbacks, the icons their ligatures.
  const struct {
    const char* family;
    char32_t sample;
  } cases[] = {{"Inter", U'₹'}, {"Noto Sans Devanagari", U'न'}, {"Noto Sans Gujarati", U'ન'}};
  for (const auto& c : cases) {
    QFont font(QString::fromLatin1(c.family));
    // QFontInfo names the font actually matched, so a substitute would show up under a different
    // family.
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(c.family));
    EXPECT_TRUE(QRawFont::fromFont(font).supportsCharacter(c.sample)) << c.family;
  }
}

TEST_F(ThemeTest, IconNamesBecomeSingleGlyphsOfTheIconFont) {
  // The icon font turns a name into one glyph through its ligatures; a name drawn as
  // letters would mean the font or its ligatures are missing.
  for (const QString& name :
       {QStringLiteral("home"), QStringLiteral("chevron_left"), QStringLiteral("inventory_2")}) {
    QTextLayout layout(MaterialIcon::glyph(name), MaterialIcon::font(20));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_EQ(runs.size(), 1) << name.toStdString();
    EXPECT_EQ(runs.first().glyphIndexes().size(), 1) << name.toStdString();
    // A fallback font could also yield a single glyph, so the family is checked too.
    EXPECT_EQ(runs.first().rawFont().familyName(), MaterialIcon::kFamily);
  }
  EXPECT_EQ(MaterialIcon::glyph(char32_t{0xE88A}), QString(QChar(0xE88A)));
}

}  // namespace
