/*
 * Checks the figures and texts of the reports screen, and the state behind it, without opening a
 * window. The figure functions take a DashboardReport and return labelled values, colours and bar
 * fractions. One test loads that report from the stored shop, while others fill it by hand to
 * reach empty, loss-making and uneven cases. The last test takes ReportsState through several
 * periods and through a failed and then a finished load.
 */
#include <gtest/gtest.h>

#include "features/reports/reports_state.h"
#include "reports_screen/report_shop.h"

namespace {

// Joins label and value so that one comparison covers texts, order and count, and a failure prints
// the whole list. Colours are not included and need their own checks.
QStringList valuesOf(const QList<ReportMetric>& metrics) {
  QStringList values;
  for (const ReportMetric& metric : metrics) values << metric.label + "=" + metric.value;
  return values;
}

TEST(ReportFigures, HandComputedShop) {
  WorkspaceWorld world;
  storeReportShop(world);
  ReportsState state(world.offline.clock.now());
  // A new state starts on This month, so the shop's clock gives 1 April to 1 May.
  const DateRange range = state.selectedRange(world.offline.clock.now());
  const DashboardReport report = world.offline.repository.loadDashboardReport(range.start, range.end);

  const QList<ReportMetric> overview = businessOverview(report);
  // Amounts are shown in whole rupees: a net of -1050.5 becomes -1051, with the minus after the
  // currency sign. The average is 360 / 3 = 120.
  EXPECT_EQ(valuesOf(overview),
            (QStringList{"REVENUE=₹360", "INVOICE COUNT=3", "AVERAGE INVOICE=₹120", "NET PROFIT=₹-1051"}));
  EXPECT_EQ(overview.last().color, ReportColors::red);
  EXPECT_EQ(valuesOf(creditSummary(report)),
            (QStringList{"CREDIT GIVEN=₹200", "COLLECTED=₹185", "OUTSTANDING=₹350"}));

  const QList<ProfitLossLine> lines = profitLoss(report);
  QStringList shown;
  // Dividers become a marker, so their positions are compared too.
  for (const ProfitLossLine& line : lines)
    shown << (line.divider ? QStringLiteral("--") : line.label + "=" + line.value);
  // Gross profit is 360 - 160 = 200. The margin is worked from the unrounded net: -1050.5 / 360 is
  // -291.8%, while the rounded -1051 would give -291.9%.
  EXPECT_EQ(shown,
            (QStringList{"Revenue=+₹360", "Cost of Goods=-₹160", "--", "Gross Profit=₹200",
                         "Total Expenses=-₹1251", "--", "Net Profit=₹-1051", "Profit Margin=-291.8%"}));
  // Dividers count as entries, which makes index 6 the net profit and index 7 the margin; the
  // tests below rely on these positions as well.
  EXPECT_EQ(lines[6].color, ReportColors::red);

  ASSERT_EQ(report.topItems.size(), 3);
  EXPECT_EQ(report.topItems[0], (TopItemRow{"Bread", 6, 190}));
  EXPECT_EQ(report.topItems[1], (TopItemRow{"Apple", 4, 120}));
  EXPECT_EQ(report.topItems[2], (TopItemRow{"Repair", 1, 50}));

  const QList<ReportMetric> tiles = inventoryTiles(report);
  // The shop has two products, and one of them, Apple, is under its minimum stock.
  EXPECT_EQ(tiles[0].value, QStringLiteral("2"));
  EXPECT_EQ(tiles[1].value, QStringLiteral("1"));
  // With no alerts the tile shows 0 in green, so the red expected below needs a list that is not
  // empty.
  ASSERT_FALSE(report.inventoryAlerts.isEmpty());
  EXPECT_EQ(tiles[2].value, QString::number(report.inventoryAlerts.size()));
  EXPECT_EQ(tiles[2].color, ReportColors::red);

  // Bars are scaled to the largest day, 200 on 10 April: 100 / 200 = 0.5 and 60 / 200 = 0.3. Days
  // without a sale get no bar.
  EXPECT_EQ(dailyBars(report),
            (QList<DailyBar>{
                {"02-04-2025", 0.5, "₹100"}, {"10-04-2025", 1.0, "₹200"}, {"15-04-2025", 0.3, "₹60"}}));
}

TEST(ReportFigures, EmptyRangeShowsZerosAndAGreenMargin) {
  // With no invoices and no revenue, the average and the margin would both divide by zero; they
  // must show as zero instead.
  const DashboardReport empty;
  EXPECT_EQ(valuesOf(businessOverview(empty)),
            (QStringList{"REVENUE=₹0", "INVOICE COUNT=0", "AVERAGE INVOICE=₹0", "NET PROFIT=₹0"}));
  EXPECT_EQ(businessOverview(empty).last().color, ReportColors::green);
  const QList<ProfitLossLine> lines = profitLoss(empty);
  EXPECT_EQ(lines[6].color, ReportColors::green);
  EXPECT_EQ(lines[7].value, QStringLiteral("0.0%"));
  const QList<ReportMetric> tiles = inventoryTiles(empty);
  EXPECT_EQ(tiles[2].value, QStringLiteral("0"));
  EXPECT_EQ(tiles[2].color, ReportColors::green);
  EXPECT_TRUE(dailyBars(empty).isEmpty());
}

TEST(ReportFigures, ProfitColoursAndMargin) {
  struct Case {
    double sales, cost, expenses;
    QString net;
    QRgb color;
    QString margin;
  };
  // The third case nets 1000 - 900 - 200.5 = -100.5, shown as -101, and its margin of -10.05% is
  // shown as -10.1%.
  const std::vector<Case> cases = {
      {1000, 600, 400, "₹0", ReportColors::green, "0.0%"},  // exactly even is green
      {1000, 600, 100, "₹300", ReportColors::green, "30.0%"},
      {1000, 900, 200.5, "₹-101", ReportColors::red, "-10.1%"},  // a loss: the sign after the rupee
      {3, 0, 0, "₹3", ReportColors::green, "100.0%"},
  };
  for (const Case& c : cases) {
    DashboardReport report;
    report.totalSales = c.sales;
    report.costOfGoods = c.cost;
    report.expenses = c.expenses;
    const QList<ProfitLossLine> lines = profitLoss(report);
    EXPECT_EQ(lines[6].value, c.net) << c.sales << " " << c.cost << " " << c.expenses;
    EXPECT_EQ(lines[6].color, c.color);
    // The overview and the profit and loss list show the same net profit, so their colours must
    // agree.
    EXPECT_EQ(businessOverview(report).last().color, c.color);
    EXPECT_EQ(lines[7].value, c.margin);
  }
}

TEST(ReportFigures, DailyBarsShowTheLastEightRelativeToTheLargest) {
  DashboardReport report;
  // Day n sells n x 10, so the last eight of the fourteen days run from 70 on the 7th to 140 on
  // the 14th. The day is padded to two digits, as in 07-04-2025.
  for (int day = 1; day <= 14; ++day)
    report.dailySales.append(
        {QStringLiteral("%1-04-2025").arg(day, 2, 10, QLatin1Char('0')), double(day * 10)});
  QList<DailyBar> bars = dailyBars(report);
  ASSERT_EQ(bars.size(), 8);
  EXPECT_EQ(bars.first().dayLabel, QStringLiteral("07-04-2025"));
  EXPECT_EQ(bars.last().dayLabel, QStringLiteral("14-04-2025"));
  EXPECT_DOUBLE_EQ(bars.first().fraction, 70.0 / 140.0);
  EXPECT_DOUBLE_EQ(bars.last().fraction, 1.0);

  // With all totals zero there is no largest amount to divide by. 0 / 0 would give NaN, which does
  // not equal 0 and would fail here.
  for (DailySalesRow& day : report.dailySales) day.total = 0;
  for (const DailyBar& bar : dailyBars(report)) EXPECT_EQ(bar.fraction, 0);
  // A refund-heavy day never draws a negative bar.
  report.dailySales = {{"01-04-2025", -50}, {"02-04-2025", 100}};
  EXPECT_EQ(dailyBars(report).first().fraction, 0);
}

TEST(ReportFigures, QuantitiesAlertsAndColumns) {
  // Whole quantities drop the decimals, while others show two.
  EXPECT_EQ(quantityText(2), QStringLiteral("2"));
  EXPECT_EQ(quantityText(1.5), QStringLiteral("1.50"));
  EXPECT_EQ(alertLook(InventoryAlertSeverity::danger).color, ReportColors::red);
  EXPECT_EQ(alertLook(InventoryAlertSeverity::warning).background, 0xFFFFFBEBu);
  EXPECT_EQ(alertLook(InventoryAlertSeverity::info).color, ReportColors::blue);
  EXPECT_FALSE(ReportsState::twoColumns(1039));
  // 1040 itself already gives two columns; the layout test of ReportCards checks the same limit on
  // real widgets.
  EXPECT_TRUE(ReportsState::twoColumns(1040));
}

TEST(ReportsState, PeriodAndLoad) {
  const DateTime now = DateTime::local(2025, 4, 20, 10);  // a Sunday
  ReportsState state(now);
  EXPECT_EQ(state.selectedRange(now), (DateRange{DateTime::local(2025, 4, 1), DateTime::local(2025, 5, 1)}));
  state.setPreset(RangePreset::thisWeek);
  EXPECT_EQ(state.selectedRange(now),
            (DateRange{DateTime::local(2025, 4, 14), DateTime::local(2025, 4, 21)}));
  // The custom dates begin as 1 to 20 April. A start on the 25th lies past that end, so the end
  // follows and the range covers that one day. Picking a date also switches the preset to custom.
  state.pickCustomStart(DateTime::local(2025, 4, 25));
  EXPECT_EQ(state.preset(), RangePreset::custom);
  EXPECT_EQ(state.selectedRange(now),
            (DateRange{DateTime::local(2025, 4, 25), DateTime::local(2025, 4, 26)}));

  state.loadFailed("Offline database is not initialized.");
  EXPECT_EQ(state.phase(), ReportsState::Phase::failed);
  EXPECT_FALSE(state.report().has_value());
  // A new try after the failure: once it finishes, the earlier message must be gone.
  state.beginLoad();
  state.loadFinished(DashboardReport{});
  EXPECT_EQ(state.phase(), ReportsState::Phase::ready);
  EXPECT_TRUE(state.failure().isEmpty());
}

}  // namespace
