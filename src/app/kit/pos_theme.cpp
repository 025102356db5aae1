/*
 * Builds the look of the whole application from the PosColors constants: a palette, a stylesheet
 * and a default font. installPosTheme() first makes the font families known, then builds the theme
 * and sets its three parts on the application. Text styles are numbers from posTextMetrics(),
 * which posFont() and posLineHeight() turn into fonts and heights. The only state kept between
 * calls is the leading script face: usePosFontsForLanguage() writes it and posFontFamilies() reads
 * it, so fonts made earlier keep their old order of families.
 */
#include "app/kit/pos_theme.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QtDebug>

#include <array>
#include <cmath>

namespace {

// Writes a colour for the stylesheet, with alpha as a whole number from 0 to 255. 0xFFEFF6FF
// becomes "#eff6ff", while the translucent 0x0A000000 becomes "rgba(0, 0, 0, 10)".
QString hex(QRgb argb) {
  const QColor c = PosColors::color(argb);
  if (c.alpha() == 255) return c.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Where the Debian packages put the families, for a fontconfig that does not list them.
struct FontFiles {
  const char* family;
  // Families with fewer than four files fill the rest with nullptr, which ensurePosFonts() skips.
  std::array<const char*, 4> files;
};

// The family names must match those in posFontFamilies() and MaterialIcon::kFamily, since fonts
// are asked for by these names.
constexpr std::array<FontFiles, 4> kFontFiles{{
    {"Inter",
     {"/usr/share/fonts/opentype/inter/Inter-Regular.otf", "/usr/share/fonts/opentype/inter/Inter-Medium.otf",
      "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf",
      "/usr/share/fonts/opentype/inter/Inter-Bold.otf"}},
    {"Noto Sans Devanagari",
     {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf", nullptr, nullptr}},
    {"Noto Sans Gujarati",
     {"/usr/share/fonts/truetype/noto/NotoSansGujarati-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansGujarati-Bold.ttf", nullptr, nullptr}},
    {"Material Icons",
     {"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf", nullptr, nullptr,
      nullptr}},
}};

// Asks the font database afresh on each call, so a second call sees families that
// addApplicationFont() has added since the first.
bool hasFamily(const QString& family) {
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// Setting a role without a group writes it for active, inactive and disabled alike. The disabled
// text colours therefore have to come after the general ones, or they would be overwritten.
QPalette buildPalette() {
  using namespace PosColors;
  QPalette palette;
  palette.setColor(QPalette::Window, color(pageBackground));
  palette.setColor(QPalette::WindowText, color(text));
  palette.setColor(QPalette::Base, color(surface));
  palette.setColor(QPalette::AlternateBase, color(paleSelection));
  palette.setColor(QPalette::Text, color(text));
  palette.setColor(QPalette::Button, color(surface));
  palette.setColor(QPalette::ButtonText, color(text));
  palette.setColor(QPalette::BrightText, color(surface));
  palette.setColor(QPalette::Highlight, color(primary));
  palette.setColor(QPalette::HighlightedText, color(surface));
  palette.setColor(QPalette::PlaceholderText, color(mutedText));
  palette.setColor(QPalette::ToolTipBase, color(text));
  palette.setColor(QPalette::ToolTipText, color(surface));
  palette.setColor(QPalette::Link, color(primary));
  palette.setColor(QPalette::Light, color(surface));
  palette.setColor(QPalette::Midlight, color(pageBackground));
  palette.setColor(QPalette::Mid, color(border));
  palette.setColor(QPalette::Dark, color(outlinedBorder));
  palette.setColor(QPalette::Shadow, color(icon));
  // Disabled content is the main text at 38 %, as the light scheme draws it.
  QColor disabledText = color(text);
  disabledText.setAlphaF(0.38);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabledText);
  }
  return palette;
}

// The one application stylesheet. The kit's painted parts (rings, badges, dots,
// shadows, the field outlines) are drawn by the components from the same colours.
QString buildStyleSheet() {
  using namespace PosColors;
  QString css;
  // Appends one block to css. Order matters: of two matching rules with equal specificity, the
  // later one wins.
  const auto rule = [&css](const QString& selector, const QString& body) {
    css += selector + QStringLiteral(" {\n") + body + QStringLiteral("}\n");
  };
  // These two repeat PosColors::text by hand: 0x111827 is 17, 24, 39, and the alphas are 0.12 *
  // 255 = 30.6, rounded to 31, and 0.38 * 255 = 96.9, rounded to 97. A new text colour must be
  // entered here too.
  const QString disabledFill = QStringLiteral("rgba(17, 24, 39, 31)");  // main text at 12 %
  const QString disabledText = QStringLiteral("rgba(17, 24, 39, 97)");  // main text at 38 %

  rule(QStringLiteral("QMainWindow, QDialog"), QStringLiteral("background: %1;\n").arg(hex(pageBackground)));
  rule(QStringLiteral("QToolTip"),
       QStringLiteral("background: %1; color: %2; border: none; border-radius: 4px; padding: 4px 8px;\n")
           .arg(hex(text), hex(surface)));

  // Buttons: filled (primary), text (ghost) and the two outlined variants.
  rule(QStringLiteral("SVButton"),
       QStringLiteral("border-radius: 8px; font-size: 14px; font-weight: 500;\n"));
  // The variant values in these selectors are the strings of SVButton::variantName(). The minimum
  // heights, 40 for primary and ghost and 44 for the outlined variants, are the ones
  // SVButton::minimumHeight() gives; change both together.
  rule(QStringLiteral("SVButton[variant=\"primary\"]"),
       QStringLiteral("background: %1; color: %2; border: none; min-height: 40px;\n")
           .arg(hex(primary), hex(surface)));
  rule(QStringLiteral("SVButton[variant=\"primary\"]:hover"), QStringLiteral("background: #1D4ED8;\n"));
  // A pressed button under the mouse matches :hover as well. Both rules weigh the same, so this
  // one must stay below the hover rule to show.
  rule(QStringLiteral("SVButton[variant=\"primary\"]:pressed"), QStringLiteral("background: #1E40AF;\n"));
  rule(QStringLiteral("SVButton[variant=\"primary\"]:disabled"),
       QStringLiteral("background: %1; color: %2;\n").arg(disabledFill, disabledText));
  rule(QStringLiteral("SVButton[variant=\"ghost\"]"),
       QStringLiteral("background: transparent; color: %1; border: none; min-height: 40px;\n")
           .arg(hex(primary)));
  rule(QStringLiteral("SVButton[variant=\"ghost\"]:hover"),
       QStringLiteral("background: %1;\n").arg(hex(paleSelection)));
  rule(QStringLiteral("SVButton[variant=\"ghost\"]:pressed"),
       QStringLiteral("background: %1;\n").arg(hex(primaryContainer)));
  rule(QStringLiteral("SVButton[variant=\"ghost\"]:disabled"),
       QStringLiteral("color: %1;\n").arg(disabledText));
  rule(QStringLiteral("SVButton[variant=\"secondary\"]"),
       QStringLiteral("background: %1; color: %2; border: 1px solid %3; min-height: 44px;\n")
           .arg(hex(surface), hex(text), hex(outlinedBorder)));
  // %2 stands twice, so the text and the border take the same error colour.
  rule(QStringLiteral("SVButton[variant=\"danger\"]"),
       QStringLiteral("background: %1; color: %2; border: 1px solid %2; min-height: 44px;\n")
           .arg(hex(surface), hex(error)));
  rule(QStringLiteral("SVButton[variant=\"secondary\"]:hover"),
       QStringLiteral("background: %1;\n").arg(hex(pageBackground)));
  rule(QStringLiteral("SVButton[variant=\"danger\"]:hover"), QStringLiteral("background: #FEF2F2;\n"));
  rule(QStringLiteral("SVButton[variant=\"secondary\"]:disabled, SVButton[variant=\"danger\"]:disabled"),
       QStringLiteral("color: %1; border-color: %2;\n").arg(disabledText, hex(border)));

  // A radius of 22 turns a box of 44 by 44 into a full circle; another size would need another
  // radius.
  rule(QStringLiteral("SVIconButton"),
       QStringLiteral("background: %1; border: 1px solid %2; border-radius: 22px; padding: 0;\n")
           .arg(hex(surface), hex(border)));
  rule(QStringLiteral("SVIconButton:hover"), QStringLiteral("background: %1;\n").arg(hex(pageBackground)));
  rule(QStringLiteral("SVIconButton:pressed"), QStringLiteral("background: %1;\n").arg(hex(border)));

  // Fields outside the kit look like the kit's; inside it the frame draws the outline.
  rule(QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit"),
       QStringLiteral(
           "background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 6px 14px; "
           "font-size: 15px; selection-background-color: %4;\n")
           .arg(hex(surface), hex(text), hex(border), hex(primaryContainer)));
  // Focus changes only the border's colour. Its width stays 1 px, so the text inside does not
  // move.
  rule(QStringLiteral(
           "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus, "
           "QDoubleSpinBox:focus, QDateEdit:focus"),
       QStringLiteral("border-color: %1;\n").arg(hex(primary)));
  // Two type names in the selector outweigh the single one of the general field rule, so its
  // border and padding are dropped inside the frame. The :focus rule weighs more still, but sets
  // just a colour, which has no border to show on.
  rule(QStringLiteral("SVInputFrame QLineEdit, SVInputFrame QPlainTextEdit, SVInputFrame QComboBox"),
       QStringLiteral("background: transparent; border: none; padding: 0; margin: 0;\n"));
  // The frame draws the select's arrow as its suffix icon.
  rule(QStringLiteral("SVInputFrame QComboBox::drop-down"), QStringLiteral("border: none; width: 0;\n"));
  rule(QStringLiteral("QComboBox QAbstractItemView"),
       QStringLiteral("background: %1; border: 1px solid %2; selection-background-color: %3; "
                      "selection-color: %4; outline: none;\n")
           .arg(hex(surface), hex(border), hex(paleSelection), hex(text)));
  rule(QStringLiteral("QMenu"), QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px;\n")
                                    .arg(hex(surface), hex(border)));
  rule(QStringLiteral("QMenu::item:selected"), QStringLiteral("background: %1;\n").arg(hex(paleSelection)));

  // Bars and cards: the top bar and form texts; the cards paint their own box.
  rule(QStringLiteral("SVTopBar"),
       QStringLiteral("background: %1; border: none; border-bottom: 1px solid %2;\n")
           .arg(hex(surface), hex(border)));
  // Labels opt in through the textRole property. Qt evaluates such selectors when it polishes a
  // widget, so a role changed afterwards needs an unpolish and a polish to show.
  rule(QStringLiteral("QLabel[textRole=\"muted\"]"), QStringLiteral("color: %1;\n").arg(hex(mutedText)));
  rule(QStringLiteral("QLabel[textRole=\"heading\"]"), QStringLiteral("color: %1;\n").arg(hex(heading)));

  rule(QStringLiteral("QScrollArea"), QStringLiteral("background: transparent; border: none;\n"));
  rule(QStringLiteral("QScrollBar:vertical"),
       QStringLiteral("background: transparent; width: 10px; margin: 0;\n"));
  // The bar is 10 px wide and the margin takes 1 px on both sides, which leaves a handle of 8 px.
  // The radius of 4 is half of that and rounds its ends fully.
  rule(QStringLiteral("QScrollBar::handle:vertical"),
       QStringLiteral("background: %1; border-radius: 4px; min-height: 32px; margin: 1px;\n")
           .arg(hex(outlinedBorder)));
  rule(QStringLiteral("QScrollBar:horizontal"),
       QStringLiteral("background: transparent; height: 10px; margin: 0;\n"));
  rule(QStringLiteral("QScrollBar::handle:horizontal"),
       QStringLiteral("background: %1; border-radius: 4px; min-width: 32px; margin: 1px;\n")
           .arg(hex(outlinedBorder)));
  // Takes away the arrow buttons and the painted track beside the handle, so that just the handle
  // is seen.
  rule(QStringLiteral(
           "QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page"),
       QStringLiteral("background: none; border: none; width: 0; height: 0;\n"));
  return css;
}

}  // namespace

// Maps a style to its size, weight, line height and letter spacing. The three largest styles share
// one entry, so they look the same.
PosTextMetrics posTextMetrics(PosTextStyle style) {
  switch (style) {
    case PosTextStyle::headlineMedium:
    case PosTextStyle::headlineSmall:
    case PosTextStyle::titleLarge: return {20, QFont::Medium, 1.3, 0};
    case PosTextStyle::titleMedium: return {18, QFont::Medium, 1.34, 0};
    case PosTextStyle::titleSmall: return {16, QFont::Medium, 1.4, 0};
    case PosTextStyle::bodyLarge: return {15, QFont::Normal, 1.4, 0};
    case PosTextStyle::bodyMedium: return {14, QFont::Normal, 1.5, 0};
    case PosTextStyle::bodySmall: return {13, QFont::Normal, 1.4, 0};
    case PosTextStyle::labelLarge: return {14, QFont::Medium, 1.4, 0};
    case PosTextStyle::labelMedium: return {13, QFont::Normal, 1.4, 0};
    case PosTextStyle::labelSmall: return {13, QFont::Medium, 1.3, 0.2};
  }
  // Reached only by a value outside the enum; it then gets the numbers of bodyMedium.
  return {14, QFont::Normal, 1.5, 0};
}

namespace {

// The Indian script's face the families start with in a Hindi, Marathi or Gujarati
// window; empty in English.
QString& leadingScriptFace() {
  // One value for the whole process, made on first use and empty until a language sets it. It is
  // returned by reference so that the setter can assign through it.
  static QString face;
  return face;
}

}  // namespace

QStringList posFontFamilies() {
  QStringList families{QStringLiteral("Inter"),
                       QStringLiteral("Noto Sans Devanagari"),
                       QStringLiteral("Noto Sans Gujarati"),
                       QStringLiteral("Roboto"),
                       QStringLiteral("Segoe UI"),
                       QStringLiteral("sans-serif")};
  // The face must be one of the names above, because move() needs a valid index. For Gujarati,
  // index 2 goes to 0, and Inter and Devanagari follow in their old order.
  if (const QString& face = leadingScriptFace(); !face.isEmpty()) families.move(families.indexOf(face), 0);
  return families;
}

// Any code other than the three tested, "en" among them, leaves the face empty and so brings back
// the order with Inter first.
void usePosFontsForLanguage(const QString& languageCode) {
  // Qt tries the first family for every run of text and, for a script whose shaping
  // the face lacks, warns and looks further each time a font is resolved anew. With
  // the script's own face first, its texts find it at once; Latin letters, which that
  // face lacks, still come from Inter.
  QString face;
  if (languageCode == QLatin1String("hi") || languageCode == QLatin1String("mr"))
    face = QStringLiteral("Noto Sans Devanagari");
  else if (languageCode == QLatin1String("gu"))
    face = QStringLiteral("Noto Sans Gujarati");
  // Hindi and Marathi share a face, so switching between them ends here and spares the widgets a
  // font change. The first call with "en" ends here too, as the face starts empty.
  if (face == leadingScriptFace()) return;
  // Store the face before asking for the font: posFont() reads it through posFontFamilies().
  leadingScriptFace() = face;
  // QApplication::setFont() belongs to a GUI application. Without one the order is still stored,
  // and fonts made later follow it.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    QApplication::setFont(posFont(PosTextStyle::bodyMedium));
}

// The size is in pixels and not in points, so it does not depend on the screen's DPI. The style
// hint guides Qt's choice when none of the families is found.
QFont posFont(int pixelSize, QFont::Weight weight) {
  QFont font;
  font.setFamilies(posFontFamilies());
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

QFont posFont(PosTextStyle style) {
  const PosTextMetrics metrics = posTextMetrics(style);
  QFont font = posFont(metrics.pixelSize, metrics.weight);
  // Of the styles, just labelSmall has a spacing, 0.2 px. The line height is not part of a QFont,
  // so a caller that needs it asks posLineHeight().
  if (metrics.letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, metrics.letterSpacing);
  return font;
}

int posLineHeight(PosTextStyle style) {
  const PosTextMetrics metrics = posTextMetrics(style);
  return static_cast<int>(std::ceil(metrics.pixelSize * metrics.lineHeight));
}

// The font follows the language set last, whereas the palette and the stylesheet come from
// constants alone.
PosTheme buildPosTheme() {
  return PosTheme{buildPalette(), buildStyleSheet(), posFont(PosTextStyle::bodyMedium)};
}

// Goes through the families one by one: look it up, load its files if it is unknown, then look it
// up again. A missing family ends in the result and in the log, but does not stop the start.
QStringList ensurePosFonts() {
  QStringList missing;
  for (const FontFiles& entry : kFontFiles) {
    const QString family = QString::fromLatin1(entry.family);
    // A family the system already offers is not loaded a second time from its files.
    if (hasFamily(family)) continue;
    for (const char* file : entry.files) {
      // The outcome of loading is judged by the second hasFamily() below, so a file that exists
      // but cannot be read as a font still leaves the family in the missing list.
      if (file != nullptr && QFile::exists(QString::fromLatin1(file))) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
      }
    }
    if (hasFamily(family)) continue;
    missing.append(family);
    // The message brings its own quotation marks; without noquote() Qt would wrap the string in
    // quotes and escape them.
    qWarning().noquote() << QStringLiteral(
                                "Storvella: the font \"%1\" is missing; texts fall back to another font "
                                "(install the Debian font packages of scripts/install-deps)")
                                .arg(family);
  }
  return missing;
}

// Needs a live QApplication, since the font database works only with one. Fonts come first, so
// that the theme's families can be found when the font is set and widgets are styled.
void installPosTheme(QApplication& application) {
  ensurePosFonts();
  const PosTheme theme = buildPosTheme();
  QApplication::setPalette(theme.palette);
  QApplication::setFont(theme.font);
  application.setStyleSheet(theme.styleSheet);
}
