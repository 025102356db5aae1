#pragma once

#include "core/offline/drift/drift_expense_write_repository.h"
#include "core/offline/drift/drift_reports_read_repository.h"
#include "core/offline/offline_store.h"

// The dashboard report and expenses. Every operation starts from the stored state (its
// device profile goes into the queue rows); nothing is written back to the legacy store.
class ReportsRepository {
 public:
  ReportsRepository(OfflineStore& store, DriftReportsReadRepository& reportsRead,
                    DriftExpenseWriteRepository& expenseWrite)
      : store_(store), reportsRead_(reportsRead), expenseWrite_(expenseWrite) {}

  // The range is start inclusive, end exclusive; an absent bound is open.
  DashboardReport loadDashboardReport(std::optional<DateTime> startDate, std::optional<DateTime> endDate) {
    return reportsRead_.loadDashboardReport(requireProfiles(store_), startDate, endDate);
  }
  // The same, without holding the UI thread for a report that must build its figures.
  QCoro::Task<DashboardReport> loadDashboardReportApart(std::optional<DateTime> startDate,
                                                        std::optional<DateTime> endDate) {
    QCoro::Task<DashboardReport> report =
        reportsRead_.loadDashboardReportApart(requireProfiles(store_), startDate, endDate);
    co_return co_await report;
  }

  QList<ReportInvoiceRow> loadNewestInvoices(qsizetype limit) {
    requireProfiles(store_);
    return reportsRead_.loadNewestInvoices(limit);
  }

  AddExpenseResult addExpense(const AddExpenseInput& input) {
    return expenseWrite_.addExpense(input, requireProfiles(store_));
  }
  ExpenseMutationResult updateExpense(const UpdateExpenseInput& input) {
    return expenseWrite_.updateExpense(input, requireProfiles(store_));
  }
  ExpenseMutationResult deleteExpense(const QString& expenseId) {
    return expenseWrite_.deleteExpense(expenseId, requireProfiles(store_));
  }

 private:
  OfflineStore& store_;
  DriftReportsReadRepository& reportsRead_;
  DriftExpenseWriteRepository& expenseWrite_;
};
