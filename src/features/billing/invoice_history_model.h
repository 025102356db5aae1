#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

#include "core/offline/invoice_preview.h"
#include "core/values/date_time.h"

enum class InvoiceDateFilter { today, week, month, custom, all };
enum class InvoiceStatusFilter { all, paid, pending, partial };

// The shell names the history's date filter by word; anything else opens on the month.
InvoiceDateFilter invoiceDateFilterFromName(const QString& name);

// [from, to) in local time; an absent end does not bound.
struct InvoiceDateRange {
  std::optional<DateTime> from;
  std::optional<DateTime> to;

  bool contains(const DateTime& moment) const;
};

// Built from calendar days, never by adding hours, so a day is a day on either side of
// a clock change.
InvoiceDateRange invoiceDateRange(InvoiceDateFilter filter, const DateTime& now,
                                  std::optional<QDate> customFrom = {}, std::optional<QDate> customTo = {});

// DD/MM/YYYY, the billing screens' date.
QString invoiceDateLabel(const DateTime& value);
// YYYY-MM-DD, the custom range buttons' date.
QString inputDateLabel(const QDate& day);

// One page of the filtered list.
struct InvoiceHistoryPage {
  QList<InvoiceHistoryEntry> rows;
  int shownPage = 1;
  int pageCount = 1;
  int matching = 0;  // filtered invoices over all pages
  int capacity = 0;  // the header's "/N": the page size, or fewer when fewer match
  double pageTotal = 0;
};

// The history's filters and paging over the loaded list, without widgets. Every
// change of a filter, a custom day or the query goes back to page 1.
class InvoiceHistoryModel {
 public:
  static constexpr int kPageSize = 50;

  explicit InvoiceHistoryModel(InvoiceDateFilter dateFilter = InvoiceDateFilter::month)
      : dateFilter_(dateFilter) {}

  void setEntries(QList<InvoiceHistoryEntry> entries) { entries_ = std::move(entries); }
  const QList<InvoiceHistoryEntry>& entries() const { return entries_; }

  void setQuery(const QString& query);
  void setDateFilter(InvoiceDateFilter filter);
  void setStatusFilter(InvoiceStatusFilter filter);
  // A later from day carries the to day along, an earlier to day the from day.
  void pickCustomFrom(const QDate& day);
  void pickCustomTo(const QDate& day);
  void clearCustomDays();
  void setPage(int page) { page_ = page; }

  QString query() const { return query_; }
  InvoiceDateFilter dateFilter() const { return dateFilter_; }
  InvoiceStatusFilter statusFilter() const { return statusFilter_; }
  std::optional<QDate> customFrom() const { return customFrom_; }
  std::optional<QDate> customTo() const { return customTo_; }
  int requestedPage() const { return page_; }

  QList<InvoiceHistoryEntry> filtered(const DateTime& now) const;
  InvoiceHistoryPage page(const DateTime& now) const;

  // The day the picker opens on, and the days it offers (1 January five years back up
  // to 1 January next year).
  QDate pickerStart(bool fromEnd, const QDate& today) const;
  static QDate pickerFirstDay(const QDate& today) { return QDate(today.year() - 5, 1, 1); }
  static QDate pickerLastDay(const QDate& today) { return QDate(today.year() + 1, 1, 1); }

 private:
  QList<InvoiceHistoryEntry> entries_;
  QString query_;
  InvoiceDateFilter dateFilter_;
  InvoiceStatusFilter statusFilter_ = InvoiceStatusFilter::all;
  std::optional<QDate> customFrom_;
  std::optional<QDate> customTo_;
  int page_ = 1;
};
