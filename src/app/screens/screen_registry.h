#pragma once

#include <QList>
#include <QString>

#include <functional>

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
