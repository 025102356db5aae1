#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include "core/business/business_template.h"
#include "core/customers/customer_records.h"

// Which list the customers screen shows: every customer with spend and balance, or only
// those who owe, with their ageing.
enum class CustomersWorkspaceMode { customers, creditLedger };

enum class CustomerSort { recent, mostSpent, outstanding };
enum class CreditFilter { all, sevenDays, thirtyDays };

struct CustomerSummaryMetric {
  QString label;
  QString value;
  QColor color;

  friend bool operator==(const CustomerSummaryMetric&, const CustomerSummaryMetric&) = default;
};

// The customers screen without its widgets: the loaded rows, the search, sort, filter
// and page, and every text the screen builds from them. Search, filter, sort and paging
// run in memory over the loaded rows, so a keystroke costs no query.
class CustomersWorkspaceState {
 public:
  static constexpr int pageSize = 20;

  explicit CustomersWorkspaceState(CustomersWorkspaceMode mode,
                                   BusinessTemplate businessTemplate = BusinessTemplate::customOther)
      : mode_(mode), businessTemplate_(businessTemplate) {}

  CustomersWorkspaceMode mode() const { return mode_; }
  bool isCreditMode() const { return mode_ == CustomersWorkspaceMode::creditLedger; }
  // "Client" for a service business, else "Customer".
  QString recordLabel() const;

  // Loading: the flag is set and the error cleared when a load starts; a failure keeps
  // the previous rows.
  void beginLoad();
  void finishLoad(QList<CustomerCreditRow> rows);
  void failLoad(const QString& message);
  void setError(const QString& message) { error_ = message; }
  bool isLoading() const { return loading_; }
  // The last read failed (not a create or payment): the screen offers to read again.
  bool loadFailed() const { return loadFailed_; }
  const QString& error() const { return error_; }
  const QList<CustomerCreditRow>& rows() const { return rows_; }

  // Each of these starts again at page 1.
  void setSearch(const QString& text);
  void setSort(CustomerSort sort);
  void setFilter(CreditFilter filter);
  const QString& search() const { return search_; }
  CustomerSort sort() const { return sort_; }
  CreditFilter filter() const { return filter_; }

  // The stored page number is kept as set; it is clamped where it is used.
  void previousPage() { --page_; }
  void nextPage() { ++page_; }
  int storedPage() const { return page_; }

  QList<CustomerCreditRow> filteredCustomers() const;
  // One pass of filtering for the three paging facts.
  struct Page {
    QList<CustomerCreditRow> rows;
    qsizetype filteredCount = 0;
    int number = 1;  // the shown page, clamped
    int count = 1;
    QString summary() const;  // "41 records - Page 3 of 3"
    bool hasPrevious() const { return number > 1; }
    bool hasNext() const { return number < count; }
  };
  Page pagedCustomers() const;

  QList<CustomerSummaryMetric> summaryMetrics() const;
  // Loaded rows more than 30 days overdue ("Send reminders" shows only when there are).
  QList<CustomerCreditRow> longOverdue() const;
  // The reminders of every long-overdue row, joined with a separator; empty for none.
  QString allRemindersText() const;

 private:
  CustomersWorkspaceMode mode_;
  BusinessTemplate businessTemplate_;
  QList<CustomerCreditRow> rows_;
  bool loading_ = true;
  bool loadFailed_ = false;
  QString error_;
  QString search_;
  CustomerSort sort_ = CustomerSort::recent;
  CreditFilter filter_ = CreditFilter::all;
  int page_ = 1;
};

// "Hello <name>, your Storvella outstanding is ₹<n>. Please clear the payment at your
// convenience." (never translated: it is pasted into a message).
QString customerReminderText(const CustomerCreditRow& row);
// DD-MM-YYYY, or "-" without a date.
QString customerDateLabel(const std::optional<DateTime>& value);
