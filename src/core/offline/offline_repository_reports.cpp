// The reports dashboard of the facade: passed unchanged to the reports repository.

#include "core/offline/offline_repository.h"

// Either bound may be absent, and it is passed on that way; no default date is filled in here.
DashboardReport OfflineRepository::loadDashboardReport(std::optional<DateTime> startDate,
                                                       std::optional<DateTime> endDate) {
  return reportsRepository_.loadDashboardReport(startDate, endDate);
}

// Takes the same optional bounds as loadDashboardReport, but answers with a task that the caller
// awaits.
QCoro::Task<DashboardReport> OfflineRepository::loadDashboardReportApart(std::optional<DateTime> startDate,
                                                                         std::optional<DateTime> endDate) {
  return reportsRepository_.loadDashboardReportApart(startDate, endDate);
}

QList<ReportInvoiceRow> OfflineRepository::loadNewestReportInvoices(qsizetype limit) {
  return reportsRepository_.loadNewestInvoices(limit);
}
