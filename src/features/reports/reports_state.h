#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

#include "core/reports/report_ranges.h"
#include "core/reports/report_records.h"
#include "core/support/format_routines.h"

// The colours that carry meaning on the dashboard.
namespace ReportColors {
inline constexpr QRgb green = 0xFF16A34A;
inline constexpr QRgb red = 0xFFDC2626;
inline constexpr QRgb blue = 0xFF2563EB;
inline constexpr QRgb amber = 0xFFD97706;
inline constexpr QRgb dark = 0xFF111827;
}  // namespace ReportColors

// The reports dashboard without its widgets: the period and the state of its load.
class ReportsState {
 public:
  // From this width the cards stand in two columns.
  static constexpr int kTwoColumnWidth = 1040;
  static bool twoColumns(int availableWidth) { return availableWidth >= kTwoColumnWidth; }

  explicit ReportsState(const DateTime& now);

  RangePreset preset() const { return preset_; }
  const CustomDates& customDates() const { return custom_; }
  DateRange selectedRange(const DateTime& now) const { return reportRange(preset_, now, custom_); }
  void setPreset(RangePreset preset) { preset_ = preset; }
  void pickCustomStart(const DateTime& day);
  void pickCustomEnd(const DateTime& day);

  bool periodPanelOpen() const { return periodPanelOpen_; }
  void togglePeriodPanel() { periodPanelOpen_ = !periodPanelOpen_; }

  enum class Phase { loading, failed, ready };
  Phase phase() const { return phase_; }
  const QString& failure() const { return failure_; }
  const std::optional<DashboardReport>& report() const { return report_; }
  void beginLoad();
  void loadFinished(DashboardReport report);
  void loadFailed(const QString& message);

 private:
  RangePreset preset_ = RangePreset::thisMonth;
  CustomDates custom_;
  bool periodPanelOpen_ = false;
  Phase phase_ = Phase::loading;
  QString failure_;
  std::optional<DashboardReport> report_;
};

// One figure of a metric section: its label, its value and a colour when it has one.
struct ReportMetric {
  QString label;
  QString value;
  QRgb color = ReportColors::dark;
  friend bool operator==(const ReportMetric&, const ReportMetric&) = default;
};
// "REVENUE", "INVOICE COUNT", "AVERAGE INVOICE", "NET PROFIT" (green from 0, red below).
QList<ReportMetric> businessOverview(const DashboardReport& report);
// "CREDIT GIVEN", "COLLECTED", "OUTSTANDING".
QList<ReportMetric> creditSummary(const DashboardReport& report);

// A line of the profit and loss statement; a divider has no label.
struct ProfitLossLine {
  QString label;
  QString value;
  QRgb color = ReportColors::dark;
  bool divider = false;
  friend bool operator==(const ProfitLossLine&, const ProfitLossLine&) = default;
};
QList<ProfitLossLine> profitLoss(const DashboardReport& report);

// "PRODUCTS", "LOW STOCK", "ALERTS" with their colours.
QList<ReportMetric> inventoryTiles(const DashboardReport& report);

struct AlertLook {
  QString icon;
  QRgb color;
  QRgb background;
};
AlertLook alertLook(InventoryAlertSeverity severity);

// A day of the daily sales card: the bar's fill from 0 to 1, relative to the largest
// total among the days shown.
struct DailyBar {
  QString dayLabel;
  double fraction = 0;
  QString amount;
  friend bool operator==(const DailyBar&, const DailyBar&) = default;
};
// The last 8 days of the report, in the order received.
QList<DailyBar> dailyBars(const DashboardReport& report);
