/*
 * Tracks the loading of a report and prepares its figures for display. A load goes from
 * beginLoad() to either loadFinished() or loadFailed(), which together keep the phase, the report
 * and the failure text consistent. The free functions below hold no state: each derives formatted
 * text, colours or bar lengths from the report it is given, so the widgets need no arithmetic on
 * amounts.
 */
#include "features/reports/reports_state.h"

#include <algorithm>
#include <cmath>

#include "core/support/format_routines.h"

ReportsState::ReportsState(const DateTime& now) : custom_(CustomDates::initial(now)) {}

void ReportsState::pickCustomStart(const DateTime& day) {
  // Picking a date also selects the custom preset, so the caller need not switch it first.
  preset_ = RangePreset::custom;
  custom_.pickStart(day);
}

void ReportsState::pickCustomEnd(const DateTime& day) {
  preset_ = RangePreset::custom;
  custom_.pickEnd(day);
}

void ReportsState::beginLoad() {
  // The previous report is kept during a load; only loadFailed() drops it.
  phase_ = Phase::loading;
  failure_.clear();
}

void ReportsState::loadFinished(DashboardReport report) {
  report_ = std::move(report);
  phase_ = Phase::ready;
  failure_.clear();
}

void ReportsState::loadFailed(const QString& message) {
  // Removes the old figures, so they cannot be taken for the result of the failed load.
  report_.reset();
  phase_ = Phase::failed;
  failure_ = message;
}

namespace {

// Zero counts as positive and is green.
QRgb signColor(double value) { return value >= 0 ? ReportColors::green : ReportColors::red; }

}  // namespace

QList<ReportMetric> businessOverview(const DashboardReport& report) {
  // Without invoices the average is 0 instead of a division by zero. Sales of 1500 over 4 invoices
  // give 375.
  const double average = report.invoiceCount == 0 ? 0 : report.totalSales / double(report.invoiceCount);
  const double net = report.totalSales - report.costOfGoods - report.expenses;
  return {{QStringLiteral("REVENUE"), money(report.totalSales)},
          {QStringLiteral("INVOICE COUNT"), QString::number(report.invoiceCount)},
          {QStringLiteral("AVERAGE INVOICE"), money(average)},
          {QStringLiteral("NET PROFIT"), money(net), signColor(net)}};
}

QList<ReportMetric> creditSummary(const DashboardReport& report) {
  return {{QStringLiteral("CREDIT GIVEN"), money(report.creditSales)},
          {QStringLiteral("COLLECTED"), money(report.collected)},
          {QStringLiteral("OUTSTANDING"), money(report.totalOutstanding)}};
}

QList<ProfitLossLine> profitLoss(const DashboardReport& report) {
  const double gross = report.totalSales - report.costOfGoods;
  // The signs in front of revenue, costs and expenses are plain text showing how each line enters
  // the sum; the amounts themselves are not negated.
  return {
      {QStringLiteral("Revenue"), QStringLiteral("+") + money(report.totalSales)},
      {QStringLiteral("Cost of Goods"), QStringLiteral("-") + money(report.costOfGoods)},
      {.divider = true},
      {QStringLiteral("Gross Profit"), money(gross)},
      {QStringLiteral("Total Expenses"), QStringLiteral("-") + money(report.expenses)},
      {.divider = true},
      {QStringLiteral("Net Profit"), money(report.netProfit()), signColor(gross - report.expenses)},
      {QStringLiteral("Profit Margin"),
       QString::number(report.profitMarginPercent(), 'f', 1) + QStringLiteral("%")},
  };
}

QList<ReportMetric> inventoryTiles(const DashboardReport& report) {
  const auto alerts = report.inventoryAlerts.size();
  return {{QStringLiteral("PRODUCTS"), QString::number(report.productCount), ReportColors::blue},
          {QStringLiteral("LOW STOCK"), QString::number(report.lowStockCount), ReportColors::amber},
          {QStringLiteral("ALERTS"), QString::number(alerts),
           alerts > 0 ? ReportColors::red : ReportColors::green}};
}

AlertLook alertLook(InventoryAlertSeverity severity) {
  switch (severity) {
    case InventoryAlertSeverity::danger:
      return {QStringLiteral("error_outline"), ReportColors::red, 0xFFFEF2F2};
    case InventoryAlertSeverity::warning:
      return {QStringLiteral("warning_amber"), ReportColors::amber, 0xFFFFFBEB};
    // Info shares the return below the switch, which also gives any unlisted value a defined look.
    case InventoryAlertSeverity::info: break;
  }
  return {QStringLiteral("info_outline"), ReportColors::blue, 0xFFEFF6FF};
}

QList<DailyBar> dailyBars(const DashboardReport& report) {
  constexpr qsizetype kShown = 8;
  const QList<DailySalesRow>& days = report.dailySales;
  // Takes the last entries of the list: of 10 days, mid(2) leaves the final 8. A shorter list is
  // used whole.
  const QList<DailySalesRow> shown = days.size() > kShown ? days.mid(days.size() - kShown) : days;
  double largest = 0;
  // Only the shown days count, so a higher total further back does not shrink the bars.
  for (const DailySalesRow& day : shown) largest = std::max(largest, day.total);
  QList<DailyBar> bars;
  for (const DailySalesRow& day : shown) {
    // The best day fills its bar: totals of 200, 50 and -20 give 1, 0.25 and 0. If no total is
    // above zero, `largest` stays 0 and the check avoids dividing by it.
    const double fraction = largest == 0 ? 0 : std::clamp(day.total / largest, 0.0, 1.0);
    bars.append({day.dayLabel, fraction, money(day.total)});
  }
  return bars;
}
