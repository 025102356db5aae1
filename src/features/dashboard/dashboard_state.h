#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

#include "core/reports/report_ranges.h"
#include "core/reports/report_records.h"
#include "core/values/date_time.h"

// The colours that carry meaning on the home screen.
namespace DashboardColors {
inline constexpr QRgb nearBlack = 0xFF111827;
inline constexpr QRgb green = 0xFF16A34A;
inline constexpr QRgb red = 0xFFDC2626;
inline constexpr QRgb blue = 0xFF2563EB;
inline constexpr QRgb indigo = 0xFF4F46E5;
inline constexpr QRgb purple = 0xFF7C3AED;
inline constexpr QRgb amber = 0xFFD97706;
inline constexpr QRgb grey = 0xFF64748B;
}  // namespace DashboardColors

// What one visit of the home screen loads: the current month's report (its "month"
// figures), today's (the day's count and sales) and the newest invoices whatever their
// month, so the recent activity on the 1st still shows yesterday's sales. Both reports
// are real counts of their ranges, so a busy day reads more than the 8 rows a report lists.
struct DashboardFigures {
  DashboardReport month;
  DashboardReport today;
  QList<ReportInvoiceRow> recentInvoices;  // at most 8, newest first

  double todaySales() const { return today.totalSales; }
  qint64 todayInvoiceCount() const { return today.invoiceCount; }
  double monthSales() const { return month.totalSales; }
  double monthProfit() const { return month.netProfit(); }
  double monthExpenses() const { return month.expenses; }
  qint64 lowStockCount() const { return month.lowStockCount; }
  double totalOutstanding() const { return month.totalOutstanding; }
  // Today's count, low stock or credit to collect: the home has something to show.
  bool hasActivity() const {
    return todayInvoiceCount() > 0 || lowStockCount() > 0 || totalOutstanding() > 0;
  }
};

// The two ranges of a visit: the 1st of this month 00:00 to the 1st of the next, and
// today 00:00 to tomorrow 00:00, all local.
DateRange dashboardMonthRange(const DateTime& now);
DateRange dashboardTodayRange(const DateTime& now);

// The home screen without its widgets: the state of its one load per visit.
class DashboardState {
 public:
  // From this width the desktop layout; below it the mobile home.
  static constexpr int kDesktopWidth = 760;
  // From this width the metric grid has four columns, below it two.
  static constexpr int kFourColumnWidth = 980;
  static constexpr int kCardGap = 16;
  static bool desktopLayout(int width) { return width >= kDesktopWidth; }
  static int metricColumns(int gridWidth) { return gridWidth >= kFourColumnWidth ? 4 : 2; }
  static int metricCardWidth(int gridWidth);

  enum class Phase { loading, failed, ready };
  Phase phase() const { return phase_; }
  const QString& failure() const { return failure_; }
  const std::optional<DashboardFigures>& figures() const { return figures_; }
  void beginLoad();
  void loadFinished(DashboardFigures figures);
  void loadFailed(const QString& message);

 private:
  Phase phase_ = Phase::loading;
  QString failure_;
  std::optional<DashboardFigures> figures_;
};

// A metric card of the desktop grid.
struct DashboardMetric {
  QString key;
  QString label;
  QString value;
  QRgb valueColor = DashboardColors::nearBlack;
  QString icon;
  QRgb iconColor = DashboardColors::green;
  friend bool operator==(const DashboardMetric&, const DashboardMetric&) = default;
};
// "TODAY'S REVENUE", "INVOICES TODAY", "MONTH REVENUE", "NET PROFIT".
QList<DashboardMetric> dashboardMetrics(const DashboardFigures& figures);

// An alert of the desktop layout; `target` is the module its action opens.
struct DashboardAlert {
  enum class Tone { warning, danger };
  QString message;
  QString actionLabel;
  Tone tone = Tone::warning;
  QString target;
  friend bool operator==(const DashboardAlert&, const DashboardAlert&) = default;
};
// Low stock first, then credit; none when both are 0.
QList<DashboardAlert> dashboardAlerts(const DashboardFigures& figures);

// "1 item", "3 items", and the same for invoices.
QString countWithNoun(qint64 count, const QString& noun);

// A row of the mobile home's recent activity. `action` names what a tap opens:
// "historyAll", "historyToday", "catalog", "credit" or "reports".
struct ActivityRow {
  QString key;
  QString icon;
  QRgb iconColor = DashboardColors::green;
  QString title;
  QString subtitle;
  QString trailing;
  QRgb trailingColor = DashboardColors::green;
  QString action;
  friend bool operator==(const ActivityRow&, const ActivityRow&) = default;
};
QList<ActivityRow> activityRows(const DashboardFigures& figures, const DateTime& now);

// "Just now", "5m ago", "3h ago", "2d ago", or the date from 7 days on.
QString relativeActivityTime(const DateTime& time, const DateTime& now);
// Same local year, month and day as now.
bool isToday(const DateTime& time, const DateTime& now);
