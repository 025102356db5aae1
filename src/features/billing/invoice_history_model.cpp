/*
 * Narrows the loaded invoices by search text, date range and status, then cuts one page out of
 * what remains. The setters just store a choice and return to page 1; filtered() and page() work
 * everything out anew on each call from the stored choices and the time passed in. Nothing derived
 * is cached, so a range such as "today" moves on with the clock. The requested page is stored
 * unchecked and brought into range when page() reads it.
 */
#include "features/billing/invoice_history_model.h"

#include <algorithm>

namespace {

DateTime midnight(const QDate& day) { return DateTime::local(day.year(), day.month(), day.day()); }

// Converts to local time before taking the calendar fields: 20:00 UTC is already the next day in a
// zone five hours ahead.
QDate localDay(const DateTime& moment) {
  const DateTime local = moment.toLocal();
  return QDate(local.year(), local.month(), local.day());
}

// The comparison is exact and case-sensitive. An invoice with a status other than these three
// words shows up under "all" alone.
bool passesStatus(InvoiceStatusFilter filter, const QString& status) {
  switch (filter) {
    case InvoiceStatusFilter::all: return true;
    case InvoiceStatusFilter::paid: return status == QLatin1String("paid");
    case InvoiceStatusFilter::pending: return status == QLatin1String("pending");
    case InvoiceStatusFilter::partial: return status == QLatin1String("partial");
  }
  return true;
}

}  // namespace

// Names match in lower case only, so "Today" falls through to the month.
InvoiceDateFilter invoiceDateFilterFromName(const QString& name) {
  if (name == QLatin1String("today")) return InvoiceDateFilter::today;
  if (name == QLatin1String("week")) return InvoiceDateFilter::week;
  if (name == QLatin1String("custom")) return InvoiceDateFilter::custom;
  if (name == QLatin1String("all")) return InvoiceDateFilter::all;
  return InvoiceDateFilter::month;
}

// Compares points on the time line, so the zone a moment is expressed in does not matter. With the
// open upper end, an invoice made at 00:00 on 1 May counts for May and not for April.
bool InvoiceDateRange::contains(const DateTime& moment) const {
  const qint64 at = moment.microsecondsSinceEpoch();
  if (from && at < from->microsecondsSinceEpoch()) return false;
  if (to && at >= to->microsecondsSinceEpoch()) return false;
  return true;
}

InvoiceDateRange invoiceDateRange(InvoiceDateFilter filter, const DateTime& now,
                                  std::optional<QDate> customFrom, std::optional<QDate> customTo) {
  const QDate today = localDay(now);
  switch (filter) {
    case InvoiceDateFilter::today: return {midnight(today), midnight(today.addDays(1))};
    // Today and the six days before it, not a calendar week: on 10 May the range runs from 4 May
    // up to, but not including, 11 May.
    case InvoiceDateFilter::week: return {midnight(today.addDays(-6)), midnight(today.addDays(1))};
    case InvoiceDateFilter::month: {
      const QDate first(today.year(), today.month(), 1);
      // Stepping from the first of the month avoids short months and carries over the year: 1
      // December leads to 1 January.
      return {midnight(first), midnight(first.addMonths(1))};
    }
    case InvoiceDateFilter::custom: {
      InvoiceDateRange range;
      if (customFrom) range.from = midnight(*customFrom);
      // The end is the midnight after the chosen day, so that day counts in full: 3 to 5 May
      // becomes 3 May up to 6 May, exclusive. A day not chosen leaves its side open.
      if (customTo) range.to = midnight(customTo->addDays(1));
      return range;
    }
    case InvoiceDateFilter::all: break;
  }
  return {};
}

QString invoiceDateLabel(const DateTime& value) {
  const DateTime local = value.toLocal();
  return QStringLiteral("%1/%2/%3")
      .arg(local.day(), 2, 10, QLatin1Char('0'))
      .arg(local.month(), 2, 10, QLatin1Char('0'))
      .arg(local.year(), 4, 10, QLatin1Char('0'));
}

QString inputDateLabel(const QDate& day) {
  return QStringLiteral("%1-%2-%3")
      .arg(day.year(), 4, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Kept as typed, since query() hands it back to the search field; trimming and lower-casing happen
// in filtered().
void InvoiceHistoryModel::setQuery(const QString& query) {
  query_ = query;
  page_ = 1;
}

void InvoiceHistoryModel::setDateFilter(InvoiceDateFilter filter) {
  dateFilter_ = filter;
  page_ = 1;
}

void InvoiceHistoryModel::setStatusFilter(InvoiceStatusFilter filter) {
  statusFilter_ = filter;
  page_ = 1;
}

void InvoiceHistoryModel::pickCustomFrom(const QDate& day) {
  customFrom_ = day;
  // With the to day on 5 May, choosing 10 May as from day makes both 10 May. Together with
  // pickCustomTo() this keeps the range from running backwards.
  if (customTo_ && *customTo_ < day) customTo_ = day;
  page_ = 1;
}

void InvoiceHistoryModel::pickCustomTo(const QDate& day) {
  customTo_ = day;
  if (customFrom_ && *customFrom_ > day) customFrom_ = day;
  page_ = 1;
}

// The date filter itself stays as it is; under "custom" both ends are then open and every date
// passes.
void InvoiceHistoryModel::clearCustomDays() {
  customFrom_.reset();
  customTo_.reset();
  page_ = 1;
}

QList<InvoiceHistoryEntry> InvoiceHistoryModel::filtered(const DateTime& now) const {
  const QString query = query_.trimmed().toLower();
  const InvoiceDateRange range = invoiceDateRange(dateFilter_, now, customFrom_, customTo_);
  QList<InvoiceHistoryEntry> kept;
  for (const InvoiceHistoryEntry& entry : entries_) {
    // A hit in either the number or the customer name is enough. A query of blanks is empty after
    // trimming and filters nothing.
    if (!query.isEmpty() && !entry.invoiceNumber.toLower().contains(query) &&
        !entry.customerName.toLower().contains(query))
      continue;
    if (!range.contains(entry.createdAt)) continue;
    if (!passesStatus(statusFilter_, entry.paymentStatus)) continue;
    kept.append(entry);
  }
  return kept;
}

InvoiceHistoryPage InvoiceHistoryModel::page(const DateTime& now) const {
  const QList<InvoiceHistoryEntry> matching = filtered(now);
  InvoiceHistoryPage result;
  result.matching = static_cast<int>(matching.size());
  // Rounds up: 120 matches give (120 + 49) / 50 = 3 pages, 100 give 2. An empty result still
  // counts as one page, which keeps the bounds of the clamp below in order.
  result.pageCount = result.matching == 0 ? 1 : (result.matching + kPageSize - 1) / kPageSize;
  // The requested page can lie past the end once fewer invoices match. The stored number is left
  // alone, so callers step from shownPage.
  result.shownPage = std::clamp(page_, 1, result.pageCount);
  result.capacity = result.matching == 0 ? kPageSize : std::min(kPageSize, result.matching);
  // Page 3 of 120 matches starts at index 100 and gets the 20 rows left, as mid() stops at the end
  // of the list.
  result.rows = matching.mid((result.shownPage - 1) * kPageSize, kPageSize);
  // Adds up the rows of this page, not all matches.
  for (const InvoiceHistoryEntry& row : result.rows) result.pageTotal += row.totalAmount;
  return result;
}

// Opens on the day already set for the chosen end, else on the other end's day so the two start
// close together, else on today.
QDate InvoiceHistoryModel::pickerStart(bool fromEnd, const QDate& today) const {
  if (fromEnd) return customFrom_.value_or(customTo_.value_or(today));
  return customTo_.value_or(customFrom_.value_or(today));
}
