#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

#include "app/toolkit/await_dialog.h"
#include "app/toolkit/bottom_sheet.h"
#include "app/toolkit/snack_bar_host.h"

namespace {

TEST(BottomSheet, GeometryFollowsTheFractionAndTheWindowWidth) {
  struct Case {
    QSize window;
    double fraction;
    QRect expected;
  };
  const Case cases[] = {
      {{400, 800}, 0.85, {0, 120, 400, 680}},     // narrow: the whole width
      {{640, 800}, 0.5, {0, 400, 640, 400}},      // exactly the widest a sheet grows
      {{1280, 720}, 0.85, {320, 108, 640, 612}},  // wide: centred at its widest
      {{1281, 720}, 1.0, {320, 0, 640, 720}},     // an odd spare pixel stays on the right
      {{800, 600}, 1.7, {80, 0, 640, 600}},       // a fraction above 1 is the whole height
      {{800, 600}, -0.2, {80, 600, 640, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BottomSheet::geometryIn(c.window, c.fraction), c.expected)
        << c.window.width() << "x" << c.window.height() << " " << c.fraction;
  }
}

struct ShownWindow {
  QWidget window;
  QLabel* content = new QLabel(QStringLiteral("Dashboard"), &window);

  explicit ShownWindow(QSize size) {
    window.resize(size);
    window.show();
  }
};

TEST(BottomSheet, LiesOverTheWindowAndFollowsItsResize) {
  ShownWindow w({1280, 720});
  BottomSheet sheet(w.content, 0.85);
  sheet.open();
  EXPECT_FALSE(sheet.isWindow()) << "laid over the window, not a window of its own";
  EXPECT_EQ(sheet.parentWidget(), &w.window);
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.geometry(), QRect(320, 108, 640, 612));
  auto* scrim = w.window.findChild<QWidget*>(QStringLiteral("bottomSheetScrim"));
  ASSERT_NE(scrim, nullptr);
  EXPECT_TRUE(scrim->isVisible());
  EXPECT_EQ(scrim->geometry(), w.window.rect());

  w.window.resize(420, 900);
  QCoreApplication::processEvents();
  EXPECT_EQ(sheet.geometry(), QRect(0, 135, 420, 765));
  EXPECT_EQ(scrim->geometry(), QRect(0, 0, 420, 900));

  sheet.setHeightFraction(0.5);
  EXPECT_EQ(sheet.geometry(), QRect(0, 450, 420, 450));
}

TEST(BottomSheet, EscapeOrAClickOutsideClosesItAsRejected) {
  struct Case {
    const char* name;
    std::function<void(QWidget& window, BottomSheet& sheet)> close;
  };
  const Case cases[] = {
      {"Escape", [](QWidget&, BottomSheet& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }},
      {"click above the sheet",
       [](QWidget& window, BottomSheet&) {
         auto* scrim = window.findChild<QWidget*>(QStringLiteral("bottomSheetScrim"));
         QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(200, 40));
       }},
  };
  for (const Case& c : cases) {
    ShownWindow w({800, 600});
    BottomSheet sheet(w.content, 0.5);
    std::optional<int> result;
    auto asking = [&]() -> QCoro::Task<> {
      QCoro::Task<int> answering = awaitDialog(&sheet);
      result = co_await answering;
    };
    QCoro::Task<> running = asking();
    ASSERT_TRUE(sheet.isVisible()) << c.name;
    c.close(w.window, sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000)) << c.name;
    EXPECT_EQ(result, QDialog::Rejected) << c.name;
    EXPECT_FALSE(sheet.isVisible()) << c.name;
    EXPECT_FALSE(w.window.findChild<QWidget*>(QStringLiteral("bottomSheetScrim"))->isVisible()) << c.name;
  }
}

// Escape pressed as a keyboard sends it: to the window's focused widget, wherever the
// focus sits when the sheet shows (a field behind it that took the focus back, a field
// inside it). Only the sheet on top closes; a field of the window stays as it was.
TEST(BottomSheet, EscapeFromTheWindowsFocusedWidgetClosesTheTopSheetOnly) {
  ShownWindow w({800, 600});
  QApplication::setActiveWindow(&w.window);
  auto* behind = new QLineEdit(&w.window);
  behind->setText(QStringLiteral("8901"));
  behind->show();
  BottomSheet lower(w.content, 0.8);
  auto* inside = new QLineEdit(&lower);
  lower.open();
  BottomSheet upper(w.content, 0.5);
  upper.open();
  ASSERT_TRUE(lower.isVisible() && upper.isVisible());

  behind->setFocus();  // a screen behind took the focus back
  ASSERT_TRUE(behind->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(upper.isVisible());
  EXPECT_TRUE(lower.isVisible());
  EXPECT_EQ(upper.result(), QDialog::Rejected);
  EXPECT_EQ(behind->text(), QStringLiteral("8901"));

  inside->setFocus();
  ASSERT_TRUE(inside->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(lower.isVisible());

  // With no sheet open, Escape is the window's own again.
  behind->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(lower.isVisible());
  EXPECT_FALSE(upper.isVisible());
}

TEST(BottomSheet, ASnackFromInsideTheSheetShowsAboveIt) {
  ShownWindow w({800, 600});
  auto* sheet = new BottomSheet(w.content);
  auto* button = new QLabel(QStringLiteral("Inside"), sheet);
  sheet->open();
  showSnack(button, QStringLiteral("Saved"));
  SnackBarHost* host = SnackBarHost::find(&w.window);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->lastMessage(), QStringLiteral("Saved"));
  // The last of the window's children is drawn on top.
  EXPECT_EQ(w.window.children().last(), host);
  // For a person to look at: the dimmed window, the sheet's round top corners, the snack.
  QDir().mkpath(QStringLiteral(QT_TESTCASE_BUILDDIR "/screens"));
  w.window.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/screens/toolkit_bottom_sheet.png"));
  delete sheet;
  EXPECT_EQ(w.window.findChild<QWidget*>(QStringLiteral("bottomSheetScrim")), nullptr)
      << "the dim layer goes too";
}

}  // namespace
