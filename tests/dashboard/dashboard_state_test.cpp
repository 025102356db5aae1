/*
 * Checks the rules behind the dashboard by plain calls, without widgets or a database. Figures are
 * filled in by hand and the present time is passed as an argument, so results do not depend on the
 * machine's clock. Tables of cases sit right beside the boundaries, and the failing case is named
 * in the message. The last test walks one state object through a failed load and a good one.
 */
#include <gtest/gtest.h>

#include "features/dashboard/dashboard_state.h"

namespace {

// Local time in 2025, the same year throughout, so cases need only name month and day.
DateTime at(int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return DateTime::local(2025, month, day, hour, minute, second);
}

// Low stock and the amount owed are read from the month's part, the invoice count from today's;
// other figures keep their defaults.
DashboardFigures figures(qint64 lowStock, double owed, qint64 todayCount = 0) {
  DashboardFigures f;
  f.month.lowStockCount = lowStock;
  f.month.totalOutstanding = owed;
  f.today.invoiceCount = todayCount;
  return f;
}

// Columns and layout are separate answers: 759 is not desktop, yet still reports two columns.
TEST(DashboardStateTest, LayoutFollowsTheWidthItIsGiven) {
  struct Case {
    int width;
    bool desktop;
    int columns;
  } cases[] = {{759, false, 2}, {760, true, 2}, {979, true, 2}, {980, true, 4}, {1400, true, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(DashboardState::desktopLayout(c.width), c.desktop) << c.width;
    EXPECT_EQ(DashboardState::metricColumns(c.width), c.columns) << c.width;
  }
  // Four columns have three gaps of 16, so 980 gives (980 - 48) / 4 = 233; two columns have one
  // gap, so 800 gives 392.
  EXPECT_EQ(DashboardState::metricCardWidth(980), (980 - 3 * 16) / 4);
  EXPECT_EQ(DashboardState::metricCardWidth(800), (800 - 16) / 2);
}

TEST(DashboardStateTest, MonthAndTodayRangesAreLocalAndEndExclusive) {
  // A December date makes the end roll over into January of the next year.
  const DateRange month = dashboardMonthRange(at(12, 31, 23, 59));
  EXPECT_EQ(month.start, at(12, 1));
  EXPECT_EQ(month.end, DateTime::local(2026, 1, 1));
  const DateRange today = dashboardTodayRange(at(4, 16, 15));
  EXPECT_EQ(today.start, at(4, 16));
  EXPECT_EQ(today.end, at(4, 17));
}

// Ages are cut down, never rounded up: 59 seconds is still "Just now" and 59 minutes 59 seconds is
// "59m ago". From seven full days on, the date is shown instead.
TEST(DashboardStateTest, RelativeActivityTimes) {
  const DateTime now = at(4, 16, 15, 0);
  struct Case {
    DateTime time;
    const char* text;
  } cases[] = {
      {at(4, 16, 16, 0), "Just now"},      // in the future
      {at(4, 16, 14, 59, 1), "Just now"},  // 59 s
      {at(4, 16, 14, 59, 0), "1m ago"},   {at(4, 16, 14, 0, 1), "59m ago"},  {at(4, 16, 14, 0, 0), "1h ago"},
      {at(4, 15, 15, 0, 1), "23h ago"},   {at(4, 15, 15, 0, 0), "1d ago"},   {at(4, 9, 15, 0, 1), "6d ago"},
      {at(4, 9, 15, 0, 0), "9 Apr 2025"}, {at(4, 6, 9, 0, 0), "6 Apr 2025"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(relativeActivityTime(c.time, now), QString::fromUtf8(c.text)) << c.text;
  // The calendar day decides, not the age: 23:59 on the 15th is only about 15 hours back and still
  // not today.
  EXPECT_TRUE(isToday(at(4, 16, 0, 0), now));
  EXPECT_FALSE(isToday(at(4, 15, 23, 59), now));
}

TEST(DashboardStateTest, AlertsAndActivityCountsAreSingularOrPlural) {
  struct Case {
    qint64 lowStock;
    double owed;
    QStringList messages;
  } cases[] = {
      {0, 0, {}},
      {1, 0, {"Low stock: 1 item need attention"}},
      {3, 250, {"Low stock: 3 items need attention", QString::fromUtf8("Credit overdue: ₹250 pending")}},
      {0, 250, {QString::fromUtf8("Credit overdue: ₹250 pending")}},
  };
  for (const Case& c : cases) {
    QStringList messages;
    for (const DashboardAlert& alert : dashboardAlerts(figures(c.lowStock, c.owed)))
      messages << alert.message;
    EXPECT_EQ(messages, c.messages) << c.lowStock;
  }
  // With both alerts present, stock comes before credit, and the home relies on that order for its
  // alert numbers.
  const QList<DashboardAlert> both = dashboardAlerts(figures(1, 5));
  EXPECT_EQ(both[0].tone, DashboardAlert::Tone::warning);
  EXPECT_EQ(both[0].target, QStringLiteral("catalog"));
  EXPECT_EQ(both[1].tone, DashboardAlert::Tone::danger);
  EXPECT_EQ(both[1].target, QStringLiteral("credit"));

  const QList<ActivityRow> one = activityRows(figures(1, 0), at(4, 16));
  // With no invoices and nothing owed, the rows are the empty-invoice row, the stock row and the
  // month row, so index 1 is stock.
  ASSERT_EQ(one.size(), 3);
  EXPECT_EQ(one[1].subtitle, QStringLiteral("1 item"));
  EXPECT_EQ(activityRows(figures(3, 0), at(4, 16))[1].subtitle, QStringLiteral("3 items"));
}

TEST(DashboardStateTest, AnEmptyBusinessShowsZerosTheEmptyRowAndNoAlerts) {
  const DashboardFigures empty;
  const QList<DashboardMetric> metrics = dashboardMetrics(empty);
  ASSERT_EQ(metrics.size(), 4);
  EXPECT_EQ(metrics[1].value, QStringLiteral("0"));
  // The fourth metric stays green at zero.
  EXPECT_EQ(metrics[3].valueColor, DashboardColors::green);
  EXPECT_TRUE(dashboardAlerts(empty).isEmpty());
  // Having no activity does not mean having no rows: two are still built below.
  EXPECT_FALSE(empty.hasActivity());
  const QList<ActivityRow> rows = activityRows(empty, at(4, 16));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].title, QStringLiteral("No recent invoices"));
  EXPECT_EQ(rows[0].subtitle, QStringLiteral("0 invoices today"));
  EXPECT_EQ(rows[0].action, QStringLiteral("historyToday"));
  EXPECT_EQ(rows[1].title, QStringLiteral("Monthly business"));
}

TEST(DashboardStateTest, RecentRowsAreTheNewestFourWithWalkInAndWholeRupees) {
  // Invoices are added oldest first, from 8:00 to 13:00, so the rows must come out the other way
  // round. The last one has a customer name of blanks only, which has to read as a walk-in.
  DashboardFigures f;
  const DateTime now = at(4, 16, 15);
  for (int i = 0; i < 6; ++i)
    f.recentInvoices.append({QStringLiteral("INV-%1").arg(i), i == 5 ? QStringLiteral("  ") : "Anil",
                             10.5 + i, at(4, 16, 8 + i)});
  const QList<ActivityRow> rows = activityRows(f, now);
  ASSERT_EQ(rows.size(), 5);  // four invoices and the month row
  EXPECT_EQ(rows[0].title, QStringLiteral("INV-5"));
  EXPECT_EQ(rows[0].subtitle, QString::fromUtf8("Walk-in customer • 2h ago"));
  EXPECT_EQ(rows[0].trailing, QString::fromUtf8("₹16"));  // 15.5 rounds away from zero
  EXPECT_EQ(rows[3].title, QStringLiteral("INV-2"));
  EXPECT_EQ(rows[3].subtitle, QString::fromUtf8("Anil • 5h ago"));
}

TEST(DashboardStateTest, PhasesOfTheLoad) {
  DashboardState state;
  // A new state counts as loading before any load has been started.
  EXPECT_EQ(state.phase(), DashboardState::Phase::loading);
  state.loadFailed(QStringLiteral("Bad state: Offline database is not initialized."));
  EXPECT_EQ(state.phase(), DashboardState::Phase::failed);
  EXPECT_EQ(state.failure(), QStringLiteral("Bad state: Offline database is not initialized."));
  state.beginLoad();
  EXPECT_EQ(state.phase(), DashboardState::Phase::loading);
  state.loadFinished({});
  EXPECT_EQ(state.phase(), DashboardState::Phase::ready);
  // A finished load must leave no text behind from the earlier failure.
  EXPECT_TRUE(state.failure().isEmpty());
}

}  // namespace
