// What the window shows once the "Added to bill" toast has gone: the pixels the platform
// keeps for the window match a fresh drawing of it, so no ghost of the toast or of its
// shadow stays over the screen until something else happens to repaint there.

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "features/billing/add_item_toast.h"
#include "support/manual_scheduler.h"

namespace {

QImage onScreen(QWidget& window) {
  return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage freshlyDrawn(QWidget& window) { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }

void flushPaints() {
  for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
}

TEST(AddItemToast, LeavesNoGhostBehindWhenItGoes) {
  ManualScheduler scheduler;
  QWidget window;
  window.setStyleSheet(QStringLiteral("background: #F8FAFC;"));
  window.resize(600, 240);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  AddItemToaster toaster(&window, scheduler);

  toaster.show(QStringLiteral("Rice"), 2);
  flushPaints();
  const QImage withToast = onScreen(window);

  // A second toast replaces the first at once, then its time runs out.
  toaster.show(QStringLiteral("Dal"), 1);
  flushPaints();
  scheduler.advance(AddItemToaster::kDuration);
  flushPaints();
  ASSERT_EQ(toaster.current(), nullptr);
  const QImage shown = onScreen(window);
  EXPECT_NE(shown, withToast);  // the grab does see the toast come and go
  EXPECT_EQ(shown, freshlyDrawn(window));
}

}  // namespace
