/*
 * Drives the dashboard home widget by clicks, resizes and scrolling, and reads the outcome from
 * child widgets looked up by object name. The tests store their data in the fixture's world before
 * the home is opened, because opening also waits for the load to end; the failure test stores it
 * afterwards and has to retry. Openers handed to the home write into the fixture's counter and
 * list, while module changes are read from the world, so a click can be judged by what it
 * recorded. Resizing one open home checks that both layouts show the same loaded figures.
 */
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/kit/elided_label.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "dashboard/dashboard_shop.h"
#include "features/dashboard/dashboard_home.h"

namespace {

// GoogleTest builds a new fixture for each test, so the counter and lists start empty. A home is a
// local of the test body and is therefore destroyed before the world it was built on.
class DashboardHomeTest : public ::testing::Test {
 protected:
  // Returns once the load has ended, well or badly. The openers capture the fixture, so the home
  // must not outlive it.
  std::unique_ptr<DashboardHome> open(int width = 1280) {
    auto home = std::make_unique<DashboardHome>(world.context());
    home->setOpeners([this] { ++newBills; }, [this](const QString& filter) { histories << filter; });
    home->resize(width, 900);
    home->show();
    waitForLoad(*home);
    return home;
  }
  // Runs the event loop until the phase leaves loading, for at most five seconds. A failed load
  // ends the wait too, so tests that care assert the phase themselves.
  static void waitForLoad(const DashboardHome& home) {
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return home.state().phase() != DashboardState::Phase::loading; }, 5000));
    QTest::qWait(0);  // the old page goes
  }
  // The name may belong to either label class, so both are tried. A missing label records a
  // failure and gives an empty string, which lets the test carry on without a null pointer.
  static QString text(QWidget* root, const QString& name) {
    if (auto* label = root->findChild<ElidedLabel*>(name)) return label->text();
    if (auto* label = root->findChild<QLabel*>(name)) return label->text();
    ADD_FAILURE() << name.toStdString();
    return {};
  }
  // The assertion leaves only this helper, not the calling test. The zero wait after the click
  // lets queued work run before the caller looks at the result.
  static void tap(QWidget* root, const QString& name) {
    auto* widget = root->findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name.toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QTest::qWait(0);
  }

  WorkspaceWorld world;
  int newBills = 0;
  QStringList histories;
};

// Twelve invoices of 10 make 120 today; the 100 from earlier in April brings the month to 220, and
// 30 of expenses leave 190. March's 500 sale and 1000 expense must stay out.
TEST_F(DashboardHomeTest, CountsEveryInvoiceOfTodayAndOnlyThisMonthsFigures) {
  storeDashboardShop(world);
  auto home = open(1280);
  ASSERT_EQ(home->state().phase(), DashboardState::Phase::ready);
  ASSERT_NE(home->findChild<QWidget*>("dashboardDesktop"), nullptr);
  EXPECT_EQ(text(home.get(), "metricValue_invoicesToday"), QStringLiteral("12"));
  EXPECT_EQ(text(home.get(), "metricValue_todayRevenue"), QString::fromUtf8("₹120"));
  EXPECT_EQ(text(home.get(), "metricValue_monthRevenue"), QString::fromUtf8("₹220"));
  EXPECT_EQ(text(home.get(), "metricValue_netProfit"), QString::fromUtf8("₹190"));
  // Both alerts hold a child called alertMessage, so the search starts from the alert and not from
  // the home.
  EXPECT_EQ(home->findChild<QWidget*>("dashboardAlert_0")->findChild<ElidedLabel*>("alertMessage")->text(),
            QStringLiteral("Low stock: 1 item need attention"));
  EXPECT_EQ(home->findChild<QWidget*>("dashboardAlert_1")->findChild<ElidedLabel*>("alertMessage")->text(),
            QString::fromUtf8("Credit overdue: ₹300 pending"));

  // 700 is below the 760 break point, so the same home now has to show its mobile layout.
  home->resize(700, 900);
  QTest::qWait(0);
  ASSERT_NE(home->findChild<QWidget*>("dashboardMobile"), nullptr);
  EXPECT_EQ(text(home.get(), "todayBills"), QStringLiteral("12 bills"));
  EXPECT_EQ(text(home.get(), "mobileMetricValue_expense"), QString::fromUtf8("₹30"));
  EXPECT_EQ(text(home.get(), "mobileMetricValue_profit"), QString::fromUtf8("₹190"));
  // The number in the name is the row's position: invoices take 0 to 3, two more rows follow, and
  // the month row is 6.
  auto* monthly = home->findChild<QWidget*>("activity_monthly_6");
  ASSERT_NE(monthly, nullptr);
  EXPECT_EQ(monthly->findChild<QLabel*>("activityTrailing")->text(), QString::fromUtf8("₹220"));
  // The newest invoice, made at 11:30.
  auto* newest = home->findChild<QWidget*>("activity_invoice_0");
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->findChild<ElidedLabel*>("activityTitle")->text(), QStringLiteral("INV-today-11"));
  // From 11:30 to the shop's clock at 15:00 is three and a half hours, cut down to whole hours.
  EXPECT_EQ(newest->findChild<ElidedLabel*>("activitySubtitle")->text(), QString::fromUtf8("Anil • 3h ago"));
}

// Tries the last width before each break point and the first one after it, then returns to 759 to
// prove that the change also works downwards.
TEST_F(DashboardHomeTest, TheLayoutChangesAtItsOwnWidths) {
  storeDashboardShop(world);
  auto home = open(759);
  struct Case {
    int width;
    const char* layout;
    // Zero marks the mobile layout, where the cards are not counted.
    int cardsInFirstRow;
  } cases[] = {{759, "dashboardMobile", 0},
               {760, "dashboardDesktop", 2},
               {979, "dashboardDesktop", 2},
               {980, "dashboardDesktop", 4},
               {759, "dashboardMobile", 0}};
  for (const Case& c : cases) {
    home->resize(c.width, 900);
    QTest::qWait(0);
    ASSERT_NE(home->findChild<QWidget*>(c.layout), nullptr) << c.width;
    if (c.cardsInFirstRow == 0) continue;
    // Cards in one row share their top edge, so counting those level with the first card gives the
    // number of columns.
    const int top = home->findChild<QWidget*>("metric_todayRevenue")->y();
    int inRow = 0;
    for (const char* key : {"todayRevenue", "invoicesToday", "monthRevenue", "netProfit"})
      if (home->findChild<QWidget*>(QStringLiteral("metric_") + key)->y() == top) ++inRow;
    EXPECT_EQ(inRow, c.cardsInFirstRow) << c.width;
  }
}

TEST_F(DashboardHomeTest, RoadsToOtherModules) {
  storeDashboardShop(world);
  auto home = open(1280);
  tap(home.get(), "dashboardShortcut_newBill");
  tap(home.get(), "dashboardShortcut_catalog");
  tap(home.get(), "dashboardShortcut_expenses");
  tap(home.get(), "dashboardShortcut_reports");
  // Starting from the second alert picks its own button, which leads to credit; the first alert
  // has a button of the same name.
  tap(home->findChild<QWidget*>("dashboardAlert_1"), "alertAction");
  EXPECT_EQ(newBills, 1);
  EXPECT_EQ(world.openedModules, (QStringList{"catalog", "expenses", "reports", "credit"}));

  home->resize(600, 900);
  QTest::qWait(0);
  tap(home.get(), "todayButton");
  tap(home.get(), "activityViewAll");
  tap(home.get(), "mobileMetric_expense");
  tap(home.get(), "dashboardNewBill");
  // The expense card leads to reports, not to expenses. The bill count of 2 includes the click
  // made earlier in the desktop layout.
  EXPECT_EQ(histories, (QStringList{"today", "all"}));
  EXPECT_EQ(world.openedModules.last(), QStringLiteral("reports"));
  EXPECT_EQ(newBills, 2);
}

TEST_F(DashboardHomeTest, AFailedLoadShowsWhyAndRetries) {
  // No business stored yet: the report refuses.
  auto home = open(1280);
  ASSERT_EQ(home->state().phase(), DashboardState::Phase::failed);
  EXPECT_EQ(home->findChild<QWidget*>("dashboardLoading"), nullptr);
  EXPECT_FALSE(text(home.get(), "dashboardFailure").isEmpty());

  // Zero low-stock products and nothing owed, so the reloaded page must come up without alerts.
  storeDashboardShop(world, 0, 0);
  // The wait below only means something if the retry has left the failed phase by the time the tap
  // returns, since failed also counts as done.
  tap(home.get(), "dashboardRetry");
  waitForLoad(*home);
  ASSERT_EQ(home->state().phase(), DashboardState::Phase::ready);
  EXPECT_EQ(text(home.get(), "metricValue_invoicesToday"), QStringLiteral("12"));
  EXPECT_EQ(home->findChild<QWidget*>("dashboardAlert_0"), nullptr);
}

// A business without sales still gets a first activity row, which takes the place of the invoices
// and reports zero.
TEST_F(DashboardHomeTest, AnEmptyBusinessOnTheMobileHome) {
  world.initializeBusiness();
  auto home = open(400);
  ASSERT_NE(home->findChild<QWidget*>("dashboardMobile"), nullptr);
  EXPECT_EQ(text(home.get(), "todayBills"), QStringLiteral("0 bills"));
  auto* empty = home->findChild<QWidget*>("activity_noInvoices_0");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->findChild<ElidedLabel*>("activitySubtitle")->text(), QStringLiteral("0 invoices today"));
  EXPECT_NE(home->findChild<QWidget*>("activityHint"), nullptr);
  EXPECT_EQ(text(home.get(), "dashboardGreeting"), QStringLiteral("Hello, ") + world.profile.ownerName);
}

TEST_F(DashboardHomeTest, OnTheFirstOfTheMonthRecentActivityStillListsTheNewestInvoices) {
  storeDashboardShop(world);
  // Must follow the storing of the shop, which sets the clock itself to 16 April.
  world.offline.clock.set(dashDay(5, 1, 9));
  auto home = open(400);
  ASSERT_NE(home->findChild<QWidget*>("dashboardMobile"), nullptr);
  EXPECT_EQ(home->findChild<QWidget*>("activity_noInvoices_0"), nullptr);
  auto* newest = home->findChild<QWidget*>("activity_invoice_0");
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->findChild<ElidedLabel*>("activityTitle")->text(), QStringLiteral("INV-today-11"));
  // Four invoices are listed, newest first: 11, 10, 9 and 8.
  EXPECT_EQ(home->findChild<QWidget*>("activity_invoice_3")->findChild<ElidedLabel*>("activityTitle")->text(),
            QStringLiteral("INV-today-8"));
  // The month's own figures stay the month's: May has no sales yet.
  EXPECT_EQ(text(home.get(), "todayBills"), QStringLiteral("0 bills"));
  EXPECT_EQ(home->findChild<QWidget*>("activity_monthly_6")->findChild<QLabel*>("activityTrailing")->text(),
            QString::fromUtf8("₹0"));
}

// Each height gets a new home; the tallest window covers the case where little or nothing is left
// to scroll.
TEST_F(DashboardHomeTest, ScrolledToTheEndTheLastRowClearsTheFloatingNewBill) {
  storeDashboardShop(world);
  for (const int height : {640, 800, 1400}) {
    auto home = open(400);
    home->resize(400, height);
    QTest::qWait(0);
    auto* scroll = home->findChild<QScrollArea*>("dashboardScroll");
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(0);
    auto* fab = home->findChild<QWidget*>("dashboardNewBill");
    ASSERT_NE(fab, nullptr);
    QWidget* last = home->findChild<QWidget*>("activity_monthly_6");
    ASSERT_NE(last, nullptr);
    // The row lies inside the scrolled page, so its bottom edge is mapped to the home before it is
    // compared with the button.
    const int lastBottom = last->mapTo(home.get(), QPoint(0, last->height())).y();
    EXPECT_LE(lastBottom, fab->y()) << height;
    EXPECT_GE(home->height() - lastBottom, 96) << height;
  }
}

}  // namespace
