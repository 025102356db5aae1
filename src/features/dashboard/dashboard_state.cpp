/*
 * Turns the loaded reports into the texts, colours and action keys the home screen draws, without
 * touching a widget. DashboardState carries a load from beginLoad() to either loadFinished() or
 * loadFailed(), and its phase tells which of the stored values counts. The free functions keep no
 * state: they work from the figures and the `now` they are handed, so the same input gives the
 * same cards, alerts and rows.
 */
#include "features/dashboard/dashboard_state.h"

#include <algorithm>
#include <cmath>

#include "core/support/format_routines.h"

DateRange dashboardMonthRange(const DateTime& now) { return reportRange(RangePreset::thisMonth, now, {}); }

DateRange dashboardTodayRange(const DateTime& now) { return reportRange(RangePreset::today, now, {}); }

// The gaps lie only between cards, so 4 columns have 3 of them: a grid of 1000 gives (1000 - 48) /
// 4 = 238, and one of 800 gives (800 - 16) / 2 = 392. The division rounds down so a row never
// exceeds the grid, and a grid narrower than its gaps gives 0 instead of a negative width.
int DashboardState::metricCardWidth(int gridWidth) {
  const int columns = metricColumns(gridWidth);
  return std::max(0, (gridWidth - (columns - 1) * kCardGap) / columns);
}

// Figures of an earlier load stay in place here and in loadFailed(), so a filled figures() doesn't
// mean the latest load succeeded; phase() does.
void DashboardState::beginLoad() {
  phase_ = Phase::loading;
  failure_.clear();
}

void DashboardState::loadFinished(DashboardFigures figures) {
  figures_ = std::move(figures);
  failure_.clear();
  phase_ = Phase::ready;
}

void DashboardState::loadFailed(const QString& message) {
  failure_ = message;
  phase_ = Phase::failed;
}

QList<DashboardMetric> dashboardMetrics(const DashboardFigures& figures) {
  // Read once for both the text and its colour. A profit of exactly 0 counts as green; only a loss
  // is red.
  const double profit = figures.monthProfit();
  return {
      {QStringLiteral("todayRevenue"), QStringLiteral("TODAY'S REVENUE"), money(figures.todaySales()),
       DashboardColors::nearBlack, QStringLiteral("currency_rupee"), DashboardColors::green},
      {QStringLiteral("invoicesToday"), QStringLiteral("INVOICES TODAY"),
       QString::number(figures.todayInvoiceCount()), DashboardColors::nearBlack,
       QStringLiteral("receipt_long"), DashboardColors::blue},
      {QStringLiteral("monthRevenue"), QStringLiteral("MONTH REVENUE"), money(figures.monthSales()),
       DashboardColors::nearBlack, QStringLiteral("bar_chart"), DashboardColors::indigo},
      {QStringLiteral("netProfit"), QStringLiteral("NET PROFIT"), money(profit),
       profit >= 0 ? DashboardColors::green : DashboardColors::red, QStringLiteral("account_balance_wallet"),
       DashboardColors::purple},
  };
}

// Only exactly 1 is singular, so 0 gives "0 items". The plural is a bare "s", which limits `noun`
// to words that form it that way.
QString countWithNoun(qint64 count, const QString& noun) {
  return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

QList<DashboardAlert> dashboardAlerts(const DashboardFigures& figures) {
  QList<DashboardAlert> alerts;
  if (figures.lowStockCount() > 0) {
    alerts.append(
        {QStringLiteral("Low stock: ") + countWithNoun(figures.lowStockCount(), QStringLiteral("item")) +
             QStringLiteral(" need attention"),
         QStringLiteral("View inventory"), DashboardAlert::Tone::warning, QStringLiteral("catalog")});
  }
  if (figures.totalOutstanding() > 0) {
    alerts.append(
        {QStringLiteral("Credit overdue: ") + money(figures.totalOutstanding()) + QStringLiteral(" pending"),
         QStringLiteral("Open credit ledger"), DashboardAlert::Tone::danger, QStringLiteral("credit")});
  }
  return alerts;
}

bool isToday(const DateTime& time, const DateTime& now) {
  // Both times go to local before their parts are compared, because the calendar day depends on
  // the zone: at UTC+5:30, 20:00 UTC on the 3rd is already 01:30 on the 4th.
  const DateTime local = time.toLocal();
  const DateTime today = now.toLocal();
  return local.year() == today.year() && local.month() == today.month() && local.day() == today.day();
}

QString relativeActivityTime(const DateTime& time, const DateTime& now) {
  // Whole units cut toward zero, so a time in the future reads as now.
  const qint64 micros = now.microsecondsSinceEpoch() - time.microsecondsSinceEpoch();
  const qint64 minutes = micros / (60LL * 1000000LL);
  if (minutes < 1) return QStringLiteral("Just now");
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  const qint64 hours = minutes / 60;
  if (hours < 24) return QString::number(hours) + QStringLiteral("h ago");
  // Days are full 24-hour spans, not calendar days: 47 hours reads "1d ago", and 23:00 seen at
  // 01:00 the next night reads "2h ago".
  const qint64 days = hours / 24;
  if (days >= 7) return formatDate(time).value_or(QString());
  return QString::number(days) + QStringLiteral("d ago");
}

QList<ActivityRow> activityRows(const DashboardFigures& figures, const DateTime& now) {
  QList<ActivityRow> rows;
  QList<ReportInvoiceRow> recent = figures.recentInvoices;
  // Sorts a copy, as the figures are const. Invoices with the same time keep the order they came
  // in.
  std::stable_sort(recent.begin(), recent.end(), [](const ReportInvoiceRow& a, const ReportInvoiceRow& b) {
    return a.date.microsecondsSinceEpoch() > b.date.microsecondsSinceEpoch();
  });
  // Cut after the sort, so the four kept are the newest.
  if (recent.size() > 4) recent.resize(4);
  for (const ReportInvoiceRow& invoice : recent) {
    // The trimmed name only decides whether there is one; a name of spaces becomes the walk-in
    // text.
    const QString name = invoice.customerName.trimmed();
    rows.append({QStringLiteral("invoice"), QStringLiteral("receipt_long"), DashboardColors::green,
                 invoice.invoiceNumber,
                 (name.isEmpty() ? QStringLiteral("Walk-in customer") : invoice.customerName) +
                     QStringLiteral(" \u2022 ") + relativeActivityTime(invoice.date, now),
                 QStringLiteral("\u20B9") + QString::number(static_cast<qint64>(std::llround(invoice.total))),
                 DashboardColors::green, QStringLiteral("historyAll")});
  }
  // Stands in for the invoices, with the count and sales of today's report rather than of the
  // empty list.
  if (recent.isEmpty()) {
    rows.append(
        {QStringLiteral("noInvoices"), QStringLiteral("receipt_long"), DashboardColors::green,
         QStringLiteral("No recent invoices"),
         countWithNoun(figures.todayInvoiceCount(), QStringLiteral("invoice")) + QStringLiteral(" today"),
         money(figures.todaySales()), DashboardColors::green, QStringLiteral("historyToday")});
  }
  if (figures.lowStockCount() > 0) {
    rows.append({QStringLiteral("lowStock"), QStringLiteral("warning"), DashboardColors::red,
                 QStringLiteral("Low stock needs attention"),
                 countWithNoun(figures.lowStockCount(), QStringLiteral("item")), QStringLiteral("Review"),
                 DashboardColors::red, QStringLiteral("catalog")});
  }
  if (figures.totalOutstanding() > 0) {
    rows.append({QStringLiteral("credit"), QStringLiteral("credit_card"), DashboardColors::red,
                 QStringLiteral("Credit overdue"), QStringLiteral("Pending balance"),
                 money(figures.totalOutstanding()), DashboardColors::red, QStringLiteral("credit")});
  }
  // Added without a condition, so the list ends with this row and is never empty.
  rows.append({QStringLiteral("monthly"), QStringLiteral("bar_chart"), DashboardColors::indigo,
               QStringLiteral("Monthly business"), QStringLiteral("This month"), money(figures.monthSales()),
               DashboardColors::indigo, QStringLiteral("reports")});
  return rows;
}
