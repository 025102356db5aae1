#pragma once

#include <QList>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The screens `make screens` draws to PNG files. Each entry builds its screen, filled
// with sample data, for a language; `translate` is the lookup bound to that language.
using ScreenTranslate = std::function<QString(const QString& text)>;
using ScreenFactory = std::function<QWidget*(const QString& languageCode, const ScreenTranslate& translate)>;

struct ScreenEntry {
  QString name;  // part of the file name: letters, digits and dashes
  ScreenFactory build;
};

// Every screen that can be drawn, in a fixed order. A new screen adds its entry here.
QList<ScreenEntry> screenRegistry();

// A dialog drawn inside `window` (a dialog is a window of its own otherwise), centred
// over the screen behind it, as it shows on screen; returns the window.
QWidget* dialogInside(QWidget* window, QDialog* dialog);
