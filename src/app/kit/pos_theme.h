#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;

// The colours of the one light theme. Screens use these names, never hex values.
namespace PosColors {
inline constexpr QRgb primary = 0xFF2563EB;           // primary, focused borders, selected items
inline constexpr QRgb primaryContainer = 0xFFDBEAFE;  // light selection, progress track
inline constexpr QRgb paleSelection = 0xFFEFF6FF;     // pale selection and info background
inline constexpr QRgb secondary = 0xFF10B981;         // success
inline constexpr QRgb error = 0xFFEF4444;             // errors, danger, badges
inline constexpr QRgb text = 0xFF111827;              // main text
inline constexpr QRgb heading = 0xFF0F172A;           // headings on light backgrounds
inline constexpr QRgb mutedText = 0xFF6B7280;         // secondary text, labels, hints
inline constexpr QRgb icon = 0xFF64748B;              // icons and unselected items
inline constexpr QRgb border = 0xFFE5E7EB;            // borders and dividers
inline constexpr QRgb outlinedBorder = 0xFFCBD5E1;    // outlined button border
inline constexpr QRgb pageBackground = 0xFFF8FAFC;
inline constexpr QRgb bottomNavigationSelected = 0xFF6366F1;
inline constexpr QRgb surface = 0xFFFFFFFF;
inline constexpr QRgb cardShadow = 0x0A000000;
inline constexpr QRgb bottomNavigationShadow = 0x0F000000;

inline QColor color(QRgb argb) { return QColor::fromRgba(argb); }
}  // namespace PosColors

// The theme's text styles (sizes in logical pixels, weights as in the type scale).
enum class PosTextStyle {
  headlineMedium,
  headlineSmall,
  titleLarge,
  titleMedium,
  titleSmall,
  bodyLarge,
  bodyMedium,
  bodySmall,
  labelLarge,
  labelMedium,
  labelSmall,
};

struct PosTextMetrics {
  int pixelSize;
  QFont::Weight weight;
  double lineHeight;  // a multiple of the size
  double letterSpacing;
};

PosTextMetrics posTextMetrics(PosTextStyle style);

// The families every text is drawn with, in order: Inter, then the Indian scripts; in
// a window of an Indian language its script's face comes first.
QStringList posFontFamilies();

// Orders the families for the window's language ("en", "hi", "mr" or "gu") and sets the
// application font to match; the language scope calls it.
void usePosFontsForLanguage(const QString& languageCode);

// A font of the theme's families in the given size and weight.
QFont posFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont posFont(PosTextStyle style);

// One line's height of a text style, as the style's line height asks.
int posLineHeight(PosTextStyle style);

struct PosTheme {
  QPalette palette;
  QString styleSheet;  // the one application stylesheet
  QFont font;
};

// Built anew whenever the root is rebuilt; nothing is cached.
PosTheme buildPosTheme();

// Makes sure the theme's fonts and the icon font are known to Qt: fontconfig has
// them from the Debian packages; a family it lacks is loaded from the package's file.
// Returns the families still missing (each also named in a warning).
QStringList ensurePosFonts();

// Loads the fonts and sets the theme's palette, stylesheet and font on the application.
void installPosTheme(QApplication& application);
