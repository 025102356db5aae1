/*
 * Holds the customers screen's data and derives from it what is drawn. A load runs from beginLoad
 * to finishLoad or failLoad, and only a finished load replaces the rows. Search, sort, filter and
 * page are stored as set; filteredCustomers applies the first three to a copy on each call, and
 * pagedCustomers cuts one page out of that result. The summary figures and the reminders read the
 * loaded rows directly, so searching or filtering does not change them.
 */
#include "features/customers/customers_workspace_state.h"

#include <algorithm>

#include "app/kit/pos_theme.h"
#include "core/support/format_routines.h"
#include "core/support/text_routines.h"

namespace {

// The summary strip's own colours (red, dark, amber).
const QColor outstandingRed(0xDC, 0x26, 0x26);
const QColor overdueAmber(0xD9, 0x77, 0x06);

// The query must already be lower-case, since only the field is folded here. A customer without
// the field does not match.
bool contains(const std::optional<QString>& field, const QString& query) {
  return field && field->toLower().contains(query);
}

// An empty query keeps the row. Otherwise one field holding the query is enough, so "98" can match
// through the phone or the GST number.
bool matches(const CustomerCreditRow& row, const QString& query) {
  if (query.isEmpty()) return true;
  return row.name.toLower().contains(query) || row.phone.toLower().contains(query) ||
         contains(row.city, query) || contains(row.email, query) || contains(row.gstNumber, query);
}

double outstandingSum(const QList<CustomerCreditRow>& rows) {
  double sum = 0;
  for (const CustomerCreditRow& row : rows) sum += row.outstandingBalance;
  return sum;
}

qsizetype countWhere(const QList<CustomerCreditRow>& rows, bool (*test)(const CustomerCreditRow&)) {
  return std::count_if(rows.cbegin(), rows.cend(), test);
}

bool owes(const CustomerCreditRow& row) { return row.outstandingBalance > 0; }
bool overThirtyDays(const CustomerCreditRow& row) { return row.daysOutstanding > 30; }

}  // namespace

QString CustomersWorkspaceState::recordLabel() const {
  return businessTemplate_ == BusinessTemplate::service ? QStringLiteral("Client")
                                                        : QStringLiteral("Customer");
}

void CustomersWorkspaceState::beginLoad() {
  loading_ = true;
  loadFailed_ = false;
  error_.clear();
}

// Leaves page_ as it is: when the new list is shorter, pagedCustomers clamps the number. The error
// and the failure flag are cleared by beginLoad, which has to run first.
void CustomersWorkspaceState::finishLoad(QList<CustomerCreditRow> rows) {
  rows_ = std::move(rows);
  loading_ = false;
}

void CustomersWorkspaceState::failLoad(const QString& message) {
  error_ = message;
  loading_ = false;
  loadFailed_ = true;
}

void CustomersWorkspaceState::setSearch(const QString& text) {
  search_ = text;
  page_ = 1;
}

void CustomersWorkspaceState::setSort(CustomerSort sort) {
  sort_ = sort;
  page_ = 1;
}

void CustomersWorkspaceState::setFilter(CreditFilter filter) {
  filter_ = filter;
  page_ = 1;
}

QList<CustomerCreditRow> CustomersWorkspaceState::filteredCustomers() const {
  // Trimmed and folded once for all rows, as matches() expects; a search of spaces alone becomes
  // empty and drops nothing.
  const QString query = search_.trimmed().toLower();
  // The limit is exclusive: with sevenDays a debt of 7 days is dropped and one of 8 is kept. -1
  // means no limit, and the days are tested in credit mode only.
  const qint64 minimumDays = filter_ == CreditFilter::sevenDays    ? 7
                             : filter_ == CreditFilter::thirtyDays ? 30
                                                                   : -1;
  QList<CustomerCreditRow> kept;
  for (const CustomerCreditRow& row : rows_) {
    if (isCreditMode()) {
      if (row.outstandingBalance <= 0) continue;
      if (minimumDays >= 0 && row.daysOutstanding <= minimumDays) continue;
    }
    if (matches(row, query)) kept.append(row);
  }
  // Stable, so equal keys keep the loaded order (by name, then id).
  switch (sort_) {
    case CustomerSort::recent:
      std::stable_sort(kept.begin(), kept.end(), [](const CustomerCreditRow& a, const CustomerCreditRow& b) {
        // A customer without a last purchase counts as the epoch, so anyone with a later date
        // comes first.
        return a.lastPurchase.value_or(DateTime::epoch()) > b.lastPurchase.value_or(DateTime::epoch());
      });
      break;
    case CustomerSort::mostSpent:
      std::stable_sort(kept.begin(), kept.end(), [](const CustomerCreditRow& a, const CustomerCreditRow& b) {
        return a.totalPurchases > b.totalPurchases;
      });
      break;
    case CustomerSort::outstanding:
      std::stable_sort(kept.begin(), kept.end(), [](const CustomerCreditRow& a, const CustomerCreditRow& b) {
        return a.outstandingBalance > b.outstandingBalance;
      });
      break;
  }
  return kept;
}

CustomersWorkspaceState::Page CustomersWorkspaceState::pagedCustomers() const {
  const QList<CustomerCreditRow> filtered = filteredCustomers();
  Page page;
  page.filteredCount = filtered.size();
  // Rounds up in whole numbers: 40 rows give 39 / 20 + 1 = 2 pages, 41 give 40 / 20 + 1 = 3. An
  // empty list still has one page, which keeps the range of the clamp below valid.
  page.count = filtered.isEmpty() ? 1 : static_cast<int>((filtered.size() - 1) / pageSize + 1);
  page.number = std::clamp(page_, 1, page.count);
  const qsizetype first = qsizetype{page.number - 1} * pageSize;
  // After the clamp this fails only for an empty list. On a last page that is not full, mid()
  // returns just the rows that are left.
  if (first < filtered.size()) page.rows = filtered.mid(first, pageSize);
  return page;
}

QString CustomersWorkspaceState::Page::summary() const {
  return QStringLiteral("%1 records - Page %2 of %3").arg(filteredCount).arg(number).arg(count);
}

QList<CustomerSummaryMetric> CustomersWorkspaceState::summaryMetrics() const {
  const QColor dark = PosColors::color(PosColors::text);
  const QString total = money(outstandingSum(rows_));
  const QString owing = QString::number(countWhere(rows_, owes));
  if (isCreditMode()) {
    return {{QStringLiteral("Total Outstanding"), total, outstandingRed},
            {QStringLiteral("Customers with Credit"), owing, dark},
            {QStringLiteral("30+ Days Overdue"), QString::number(countWhere(rows_, overThirtyDays)),
             overdueAmber}};
  }
  return {{QStringLiteral("Total Customers"), QString::number(rows_.size()), dark},
          {QStringLiteral("With Outstanding"), owing, outstandingRed},
          {QStringLiteral("Total Outstanding"), total, outstandingRed}};
}

QList<CustomerCreditRow> CustomersWorkspaceState::longOverdue() const {
  QList<CustomerCreditRow> rows;
  for (const CustomerCreditRow& row : rows_) {
    if (overThirtyDays(row)) rows.append(row);
  }
  return rows;
}

QString CustomersWorkspaceState::allRemindersText() const {
  QStringList texts;
  for (const CustomerCreditRow& row : longOverdue()) texts.append(customerReminderText(row));
  return texts.join(QStringLiteral("\n\n---\n\n"));
}

QString customerReminderText(const CustomerCreditRow& row) {
  // Joined by concatenation rather than arg(), so a name containing "%1" comes out unchanged.
  return QStringLiteral("Hello ") + row.name + QStringLiteral(", your Storvella outstanding is ") +
         money(row.outstandingBalance) + QStringLiteral(". Please clear the payment at your convenience.");
}

QString customerDateLabel(const std::optional<DateTime>& value) {
  return value ? dateLabel(*value) : QStringLiteral("-");
}
