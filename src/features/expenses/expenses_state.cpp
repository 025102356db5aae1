/*
 * Keeps the loaded expense rows and the user's choices apart from the view made of them: each
 * filter, total, page and text is worked out from the rows at the moment it is asked for. The
 * totals, the page count, the page's rows and the texts all start from filteredRows(), so they
 * agree with each other without a cache to keep fresh. A load goes through beginLoad() and then
 * loadFinished() or loadFailed(). Changing a choice sets the stored page back to 1, and
 * shownPage() caps that number at the last page.
 */
#include "features/expenses/expenses_state.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "core/support/format_routines.h"

const QStringList& expenseCategories() {
  static const QStringList categories{QStringLiteral("rent"),        QStringLiteral("salary"),
                                      QStringLiteral("electricity"), QStringLiteral("transport"),
                                      QStringLiteral("packaging"),   QStringLiteral("maintenance"),
                                      QStringLiteral("other")};
  return categories;
}

QString expenseLabel(const QString& category) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("rent"), QStringLiteral("Rent")},
      {QStringLiteral("salary"), QStringLiteral("Salary")},
      {QStringLiteral("electricity"), QStringLiteral("Electricity")},
      {QStringLiteral("transport"), QStringLiteral("Transport")},
      {QStringLiteral("packaging"), QStringLiteral("Packaging")},
      {QStringLiteral("maintenance"), QStringLiteral("Maintenance")},
      {QStringLiteral("other"), QStringLiteral("Other")},
  };
  // The key doubles as the fallback, so an unlisted "fuel" comes back as "fuel", not as an empty
  // text.
  return labels.value(category, category);
}

QString expenseMethodLabel(LocalPaymentMethod method) {
  switch (method) {
    case LocalPaymentMethod::cash: return QStringLiteral("Cash");
    case LocalPaymentMethod::upi: return QStringLiteral("UPI");
    case LocalPaymentMethod::card: return QStringLiteral("Card");
    // Credit leaves the switch for the return below it, which also gives a value outside the enum
    // a text.
    case LocalPaymentMethod::credit: break;
  }
  return QStringLiteral("Credit");
}

QString expenseSortName(ExpenseSortMode mode) {
  switch (mode) {
    case ExpenseSortMode::newest: return QStringLiteral("Newest");
    case ExpenseSortMode::highest: return QStringLiteral("Highest amount");
    case ExpenseSortMode::category: break;
  }
  return QStringLiteral("Category");
}

namespace {

// The search matches the category key (not its label), the vendor, the description and
// the method's label.
bool matchesQuery(const ExpenseRow& row, const QString& query) {
  // The query must already be trimmed and in lower case, because the text it is looked up in is
  // lowered.
  if (query.isEmpty()) return true;
  // One joined text lets a query span neighbouring fields: category "transport" with vendor
  // "Metro" gives "transport metro ...", which "transport metro" finds.
  const QString haystack =
      QStringList{row.category, row.vendorName.value_or(QString()), row.description.value_or(QString()),
                  expenseMethodLabel(row.paymentMethod)}
          .join(QLatin1Char(' '))
          .toLower();
  return haystack.contains(query);
}

}  // namespace

ExpensesState::ExpensesState(const DateTime& now) : custom_(CustomDates::initial(now)) {}

void ExpensesState::setPreset(RangePreset preset) {
  preset_ = preset;
  page_ = 1;
}

void ExpensesState::pickCustomStart(const DateTime& day) {
  // Without the switch to custom, selectedRange() would go on using the former preset and the
  // picked day would have no effect.
  preset_ = RangePreset::custom;
  custom_.pickStart(day);
  page_ = 1;
}

void ExpensesState::pickCustomEnd(const DateTime& day) {
  preset_ = RangePreset::custom;
  custom_.pickEnd(day);
  page_ = 1;
}

void ExpensesState::beginLoad() {
  // The old rows stay in place while loading; loadFinished() is what replaces them.
  phase_ = LoadPhase::loading;
  failure_.clear();
}

void ExpensesState::loadFinished(QList<ExpenseRow> rows) {
  // The stored page is kept across a reload; if fewer rows arrive, shownPage() caps it.
  rows_ = std::move(rows);
  phase_ = LoadPhase::ready;
  failure_.clear();
}

void ExpensesState::loadFailed(const QString& message) {
  phase_ = LoadPhase::failed;
  failure_ = message;
}

void ExpensesState::setSearchText(const QString& text) {
  search_ = text;
  page_ = 1;
}

void ExpensesState::setCategoryFilter(const QString& category) {
  category_ = category;
  page_ = 1;
}

void ExpensesState::setSortMode(ExpenseSortMode mode) {
  sort_ = mode;
  page_ = 1;
}

QList<ExpenseRow> ExpensesState::filteredRows() const {
  const QString query = search_.trimmed().toLower();
  QList<ExpenseRow> rows;
  for (const ExpenseRow& row : rows_) {
    if (category_ != kAllCategories && row.category != category_) continue;
    if (matchesQuery(row, query)) rows.append(row);
  }
  // The sorts are stable, so rows with equal keys keep their loaded order: newest first inside one
  // category or amount.
  switch (sort_) {
    case ExpenseSortMode::newest:
      std::stable_sort(rows.begin(), rows.end(),
                       [](const auto& a, const auto& b) { return a.date > b.date; });
      break;
    case ExpenseSortMode::highest:
      std::stable_sort(rows.begin(), rows.end(),
                       [](const auto& a, const auto& b) { return a.amount > b.amount; });
      break;
    case ExpenseSortMode::category:
      // Plain character codes, not the locale's collation.
      std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        // Capitals come before small letters here, so an unlisted key "fuel" sorts after
        // "Transport".
        return QString::compare(expenseLabel(a.category), expenseLabel(b.category), Qt::CaseSensitive) < 0;
      });
      break;
  }
  return rows;
}

QList<ExpenseCategoryTotal> ExpensesState::categoryTotals() const {
  QList<ExpenseCategoryTotal> totals;
  // Maps a category to its place in totals. Rows of rent 500, transport 80 and rent 200 give
  // places 0 and 1, then rent 700 (2) and transport 80 (1).
  QHash<QString, qsizetype> indexOf;
  for (const ExpenseRow& row : filteredRows()) {
    auto found = indexOf.constFind(row.category);
    if (found == indexOf.cend()) {
      // The size before the append is the index the new entry gets, so these two lines must keep
      // their order.
      found = indexOf.insert(row.category, totals.size());
      totals.append({row.category, 0, 0});
    }
    // The reference is taken after the append, which may move the list's storage.
    ExpenseCategoryTotal& total = totals[*found];
    total.total += row.amount;
    ++total.count;
  }
  std::stable_sort(totals.begin(), totals.end(),
                   [](const auto& a, const auto& b) { return a.total > b.total; });
  return totals;
}

int ExpensesState::pageCount() const {
  const auto n = filteredRows().size();
  // Rounds up: 40 rows give 59 / 20 = 2 pages and 41 give 60 / 20 = 3. No rows still count as one
  // page.
  return std::max<int>(1, int((n + kPageSize - 1) / kPageSize));
}

int ExpensesState::shownPage() const { return std::min(page_, pageCount()); }

QList<ExpenseRow> ExpensesState::pageRows() const {
  const QList<ExpenseRow> rows = filteredRows();
  // A stored number below 1 is shown as the first page.
  const qsizetype from = qsizetype(std::max(shownPage(), 1) - 1) * kPageSize;
  if (from >= rows.size()) return {};
  // With 45 rows, page 3 starts at row 40 and takes the 5 that are left.
  return rows.mid(from, std::min<qsizetype>(kPageSize, rows.size() - from));
}

QString ExpensesState::headerText() const {
  const QList<ExpenseRow> rows = filteredRows();
  double total = 0;
  for (const ExpenseRow& row : rows) total += row.amount;
  return QString::number(rows.size()) + QStringLiteral(" records - Total ") + money(total);
}

QString ExpensesState::recordsText() const {
  return QString::number(filteredRows().size()) + QStringLiteral(" records");
}

QString ExpensesState::pageText() const {
  return QStringLiteral("Page ") + QString::number(shownPage()) + QStringLiteral(" of ") +
         QString::number(pageCount());
}
