/*
 * Drives the reports screen as a user would, finding widgets by object name, clicking them and
 * reading the figures from labels. The fixture opens a ReportsWorkspace on a test world and waits
 * for its load to end; what the world holds by then decides between figures, empty lists and the
 * failure page. After a click that starts a load, waitForLoad() must come before reading, since
 * the load may end only after the click returns. One test lays out ReportCards alone, without a
 * world.
 */
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/i18n/language_scope.h"
#include "features/reports/report_cards.h"
#include "features/reports/reports_workspace.h"
#include "reports_screen/report_shop.h"

namespace {

class ReportsWorkspaceTest : public ::testing::Test {
 protected:
  // Store the shop or initialize the business first if the load is to succeed. The workspace works
  // on the fixture's world, which outlives it because the locals of a test are destroyed before
  // its fixture.
  std::unique_ptr<ReportsWorkspace> open(int width = 1280) {
    auto workspace = std::make_unique<ReportsWorkspace>(world.context());
    workspace->resize(width, 900);
    workspace->show();
    waitForLoad(*workspace);
    return workspace;
  }
  // Returns quickly if the phase is not loading, so the step before it must already have started
  // the load; otherwise the old figures would be read. A load of more than five seconds is
  // recorded as a failure, but the test goes on.
  static void waitForLoad(const ReportsWorkspace& workspace) {
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return workspace.state().phase() != ReportsState::Phase::loading; }, 5000));
    // Until this turn of the event loop, a search by object name could still find widgets of the
    // page being replaced.
    QTest::qWait(0);  // the old page goes
  }
  // Values are told apart by their metricLabel property, not by visible text, and the English key
  // still finds them after the switch to Hindi below. An empty result means that no such metric
  // was found.
  static QString metric(QWidget* workspace, const QString& label) {
    for (QLabel* value : workspace->findChildren<QLabel*>("metricValue"))
      if (value->property("metricLabel").toString() == label) return value->text();
    return {};
  }
  static void click(QWidget* parent, const QString& name) {
    auto* button = parent->findChild<QAbstractButton*>(name);
    // A failed ASSERT leaves only this function, not the calling test. It keeps the click from
    // reaching a null button.
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  WorkspaceWorld world;
};

TEST_F(ReportsWorkspaceTest, ShowsTheMonthsFiguresAndReloadsForAPreset) {
  storeReportShop(world);
  auto workspace = open();
  ASSERT_EQ(workspace->state().phase(), ReportsState::Phase::ready);
  EXPECT_EQ(metric(workspace.get(), "REVENUE"), QStringLiteral("₹360"));
  EXPECT_EQ(metric(workspace.get(), "COLLECTED"), QStringLiteral("₹185"));
  EXPECT_EQ(workspace->findChildren<QWidget*>("topProductRow").size(), 3);
  // One bar for each April day with a sale: the 2nd, the 10th and the 15th.
  EXPECT_EQ(workspace->findChildren<DailySalesBar*>().size(), 3);
  EXPECT_EQ(workspace->findChild<QPushButton*>("periodToggle")->text(), QStringLiteral("This month"));
  EXPECT_EQ(workspace->findChild<QWidget*>("periodPanel"), nullptr);

  click(workspace.get(), "periodToggle");
  QTest::qWait(0);
  ASSERT_NE(workspace->findChild<QWidget*>("periodPanel"), nullptr);
  click(workspace.get(), "reportPreset-3");  // Last month
  waitForLoad(*workspace);
  EXPECT_EQ(workspace->state().preset(), RangePreset::lastMonth);
  // Last month is March, which holds just inv-0.
  EXPECT_EQ(metric(workspace.get(), "REVENUE"), QStringLiteral("₹500"));
  EXPECT_EQ(metric(workspace.get(), "INVOICE COUNT"), QStringLiteral("1"));
  // The panel is as it was, now with Custom's date buttons only for Custom.
  EXPECT_NE(workspace->findChild<QWidget*>("periodPanel"), nullptr);
  EXPECT_EQ(workspace->findChild<QWidget*>("reportCustomStart"), nullptr);
  click(workspace.get(), "reportPreset-4");
  waitForLoad(*workspace);
  EXPECT_NE(workspace->findChild<QWidget*>("reportCustomStart"), nullptr);
}

TEST_F(ReportsWorkspaceTest, EmptyListsSayThereIsNothing) {
  // A business without a sale: the load succeeds, so the screen shows zeros and notes instead of
  // the failure page.
  world.initializeBusiness();
  auto workspace = open();
  ASSERT_EQ(workspace->state().phase(), ReportsState::Phase::ready);
  EXPECT_EQ(metric(workspace.get(), "AVERAGE INVOICE"), QStringLiteral("₹0"));
  EXPECT_NE(workspace->findChild<QLabel*>("noTopProducts"), nullptr);
  EXPECT_NE(workspace->findChild<QLabel*>("noDailySales"), nullptr);
}

// A failed load shows why and can be tried again without reopening the module.
TEST_F(ReportsWorkspaceTest, FailedLoadOffersARetry) {
  // Nothing has been stored in the world yet, which makes this load fail.
  auto workspace = open();
  ASSERT_EQ(workspace->state().phase(), ReportsState::Phase::failed);
  EXPECT_EQ(workspace->findChild<QLabel*>("reportsNotReady")->text(),
            QStringLiteral("Reports are not ready yet."));
  EXPECT_EQ(workspace->findChild<QLabel*>("reportsFailure")->text(),
            QStringLiteral("Offline database is not initialized."));
  EXPECT_EQ(workspace->findChild<QWidget*>("periodBar"), nullptr);

  // The same workspace stays open, so the retry has to read the world anew to find the shop stored
  // just now.
  storeReportShop(world);
  click(workspace.get(), "retryLoad");
  waitForLoad(*workspace);
  EXPECT_EQ(workspace->state().phase(), ReportsState::Phase::ready);
  EXPECT_EQ(metric(workspace.get(), "REVENUE"), QStringLiteral("₹360"));
}

TEST(ReportCardsLayout, TwoColumnsFrom1040Pixels) {
  DashboardReport report;
  report.dailySales = {{"01-04-2025", 50}, {"02-04-2025", 100}};
  ReportCards cards(report, nullptr);
  cards.resize(1039, 800);
  cards.show();
  QTest::qWait(0);
  EXPECT_FALSE(cards.inTwoColumns());
  // These pointers are fetched once and used again after the resize, so a change of layout must
  // move the existing cards and not build new ones.
  const auto* top = cards.findChild<QWidget*>("topProductsCard");
  const auto* daily = cards.findChild<QWidget*>("dailySalesCard");
  const auto* profit = cards.findChild<QWidget*>("profitLossCard");
  // One column: profit and loss comes between top products and daily sales.
  EXPECT_LT(top->y(), profit->y());
  EXPECT_LT(profit->y(), daily->y());

  cards.resize(1040, 800);
  QTest::qWait(0);
  EXPECT_TRUE(cards.inTwoColumns());
  EXPECT_EQ(top->y(), profit->y());  // side by side, top-aligned
  EXPECT_LT(top->x(), profit->x());
  EXPECT_LT(top->y(), daily->y());
  QList<double> fractions;
  // The amounts 50 and 100, scaled to the larger, give 0.5 and 1.0 in the order of the days.
  for (const DailySalesBar* bar : cards.findChildren<DailySalesBar*>()) fractions << bar->fraction();
  EXPECT_EQ(fractions, (QList<double>{0.5, 1.0}));
}

}  // namespace

namespace {

TEST_F(ReportsWorkspaceTest, CustomEndBeforeTheStartMovesTheStart) {
  storeReportShop(world);
  auto workspace = open();
  click(workspace.get(), "periodToggle");
  QTest::qWait(0);
  // Custom begins as 1 to 16 April, so the end picked below lies before the start.
  click(workspace.get(), "reportPreset-4");
  waitForLoad(*workspace);
  click(workspace.get(), "reportCustomEnd");
  QDialog* picker = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The dialog may appear only after the click has returned, so the search is repeated for
        // up to two seconds. Hidden dialogs of the same name are passed over.
        for (QDialog* dialog : workspace->findChildren<QDialog*>("datePicker"))
          if (dialog->isVisible()) picker = dialog;
        return picker != nullptr;
      },
      2000));
  auto* calendar = picker->findChild<QCalendarWidget*>("datePickerCalendar");
  // Tomorrow, seen from the shop's clock on 16 April, is the last day offered.
  EXPECT_EQ(calendar->maximumDate(), QDate(2025, 4, 17));
  calendar->setSelectedDate(QDate(2025, 3, 20));
  click(picker, "datePickerOk");
  // The start follows the end, so the range runs from 20 to 21 March, midnight to midnight, and
  // holds inv-0 at 10:00.
  const CustomDates picked{DateTime::local(2025, 3, 20), DateTime::local(2025, 3, 20)};
  // The picker answers at the next turn of the event loop, then the screen loads.
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->state().customDates() == picked; }, 2000));
  // This works only after the wait for the new dates: before the picker answers, the phase is
  // still that of the earlier, finished load.
  waitForLoad(*workspace);
  // The March sale of 500 is that day's only one.
  EXPECT_EQ(metric(workspace.get(), "REVENUE"), QStringLiteral("₹500"));
}

}  // namespace

namespace {

TEST_F(ReportsWorkspaceTest, LanguageChangeRelabelsThePeriod) {
  storeReportShop(world);
  // As Qt parent, root owns the scope and the workspace and deletes both when the test body ends,
  // while the world is still alive.
  QWidget root;
  auto* scope = new AppLanguageScope(&root, "en");
  auto* workspace = new ReportsWorkspace(world.context(), &root);
  root.resize(1280, 900);
  root.show();
  waitForLoad(*workspace);
  scope->setLanguageCode("hi");
  QTest::qWait(0);
  EXPECT_EQ(workspace->findChild<QPushButton*>("periodToggle")->text(), QStringLiteral("इस महीने"));
  EXPECT_EQ(metric(workspace, "REVENUE"), QStringLiteral("₹360"));
}

}  // namespace
