#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/offline/local_enums.h"
#include "core/reports/report_ranges.h"
#include "core/reports/report_records.h"

// The expense categories in their order: "rent", "salary", ... "other".
const QStringList& expenseCategories();
// "Rent", "Salary", ...; any other key is shown as it is.
QString expenseLabel(const QString& category);
// "Cash", "UPI", "Card", "Credit".
QString expenseMethodLabel(LocalPaymentMethod method);

enum class ExpenseSortMode { newest, highest, category };
inline constexpr ExpenseSortMode kExpenseSortModes[] = {ExpenseSortMode::newest, ExpenseSortMode::highest,
                                                        ExpenseSortMode::category};
// "Newest", "Highest amount", "Category".
QString expenseSortName(ExpenseSortMode mode);

// Where a screen's load stands. A failed load keeps its message so the screen can show
// it beside a way to try again.
enum class LoadPhase { loading, failed, ready };

// The expenses screen without its widgets: the range, the search, category and sort
// choices and the page over the rows of the last load (at most the report's 200, newest
// first). Searching, sorting, totals and paging work on those rows and never reload.
class ExpensesState {
 public:
  static constexpr int kPageSize = 20;
  static inline const QString kAllCategories = QStringLiteral("all");

  // The custom dates start as the 1st of this month and today.
  explicit ExpensesState(const DateTime& now);

  RangePreset preset() const { return preset_; }
  const CustomDates& customDates() const { return custom_; }
  // The range to load for the preset, by the clock at the moment of the call.
  DateRange selectedRange(const DateTime& now) const { return expenseRange(preset_, now, custom_); }
  // Each of these returns to page 1; the screen then loads again.
  void setPreset(RangePreset preset);
  void pickCustomStart(const DateTime& day);
  void pickCustomEnd(const DateTime& day);

  bool rangePanelOpen() const { return rangePanelOpen_; }
  void toggleRangePanel() { rangePanelOpen_ = !rangePanelOpen_; }

  LoadPhase phase() const { return phase_; }
  const QString& failure() const { return failure_; }
  void beginLoad();
  void loadFinished(QList<ExpenseRow> rows);
  void loadFailed(const QString& message);
  const QList<ExpenseRow>& loadedRows() const { return rows_; }

  // These return to page 1 and work on the loaded rows.
  const QString& searchText() const { return search_; }
  void setSearchText(const QString& text);
  const QString& categoryFilter() const { return category_; }
  void setCategoryFilter(const QString& category);
  ExpenseSortMode sortMode() const { return sort_; }
  void setSortMode(ExpenseSortMode mode);
  // The search field's cursor moved: as any change of the field, back to page 1.
  void searchCursorMoved() { page_ = 1; }

  // The rows that pass the category and the search, in the chosen order.
  QList<ExpenseRow> filteredRows() const;
  // Over every filtered row: one total per category, largest first.
  QList<ExpenseCategoryTotal> categoryTotals() const;

  int storedPage() const { return page_; }
  int pageCount() const;
  // The stored page, or the last page when the list has shrunk below it.
  int shownPage() const;
  QList<ExpenseRow> pageRows() const;
  bool canGoPrevious() const { return shownPage() > 1; }
  bool canGoNext() const { return shownPage() < pageCount(); }
  // They move the stored number, so after a shrink the first step back may show the same page.
  void previousPage() { --page_; }
  void nextPage() { ++page_; }

  // n + " records - Total " + the rupee total, over every filtered row.
  QString headerText() const;
  QString recordsText() const;
  QString pageText() const;

 private:
  RangePreset preset_ = RangePreset::thisMonth;
  CustomDates custom_;
  bool rangePanelOpen_ = false;
  LoadPhase phase_ = LoadPhase::loading;
  QString failure_;
  QList<ExpenseRow> rows_;
  QString search_;
  QString category_ = kAllCategories;
  ExpenseSortMode sort_ = ExpenseSortMode::newest;
  int page_ = 1;
};
