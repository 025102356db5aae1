#pragma once

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/kit/pos_theme.h"

// Every kit test runs under the application theme, as the program does.
class KitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
      installPosTheme(*application);
  }

  // Shows the widget off screen at a size so layouts run and events reach it.
  template <typename W>
  static W* shown(W* widget, int width = -1, int height = -1) {
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    if (width > 0) widget->resize(width, height > 0 ? height : widget->sizeHint().height());
    widget->show();
    QApplication::processEvents();
    return widget;
  }
};
