/*
 * Checks the state behind the expenses screen and the add/edit form as plain objects, creating no
 * widget and opening no database. Rows made here go into ExpensesState through loadFinished;
 * search, category, sort and paging calls then change what the filtered rows, totals, pages and
 * texts give back. ExpenseFormState starts from a row or empty, and the alternative that submit
 * returns tells whether there is an expense to add, one to update, or nothing to save. The current
 * time is passed in as kNow, so expected ranges and default dates hold on whatever day the tests
 * run.
 */
#include <gtest/gtest.h>

#include "features/expenses/expense_form_state.h"
#include "features/expenses/expenses_state.h"

namespace {

const DateTime kNow = DateTime::local(2025, 4, 16, 15, 30);

// The method comes before vendor and description so that those two can be left out; the braces
// below put the values back in the order of the struct.
ExpenseRow row(const QString& id, const QString& category, double amount, LocalPaymentMethod method, int day,
               std::optional<QString> vendor = std::nullopt,
               std::optional<QString> description = std::nullopt) {
  return {id, category, amount, vendor, description, method, DateTime::local(2025, 4, day, 10)};
}

// As the report delivers them: newest first.
QList<ExpenseRow> sampleRows() {
  // The word rent occurs three times, twice as a key and once inside the description of e3. The
  // amounts add up to 7170.5, which the header text has to round.
  return {row("e5", "salary", 800, LocalPaymentMethod::upi, 15, "Ravi", "April wages"),
          row("e4", "rent", 5000, LocalPaymentMethod::card, 12, "Landlord"),
          row("e3", "other", 120, LocalPaymentMethod::cash, 10, std::nullopt, "Tea for the Rent meeting"),
          row("e2", "electricity", 950.5, LocalPaymentMethod::upi, 6),
          row("e1", "rent", 300, LocalPaymentMethod::cash, 2, "Godown owner")};
}

QStringList idsOf(const QList<ExpenseRow>& rows) {
  QStringList ids;
  for (const ExpenseRow& r : rows) ids << r.expenseId;
  return ids;
}

ExpensesState loaded(QList<ExpenseRow> rows) {
  ExpensesState state(kNow);
  state.loadFinished(std::move(rows));
  return state;
}

TEST(ExpensesState, SearchMatchesKeyVendorDescriptionAndMethodInAnyCase) {
  struct Case {
    QString query;
    QStringList ids;
  };
  const std::vector<Case> cases = {
      {"", {"e5", "e4", "e3", "e2", "e1"}},
      {"upi", {"e5", "e2"}},
      {"  Rent ", {"e4", "e3", "e1"}},  // the key of two, and a description
      {"landlord", {"e4"}},
      {"wages", {"e5"}},
      {"card", {"e4"}},
      {"Electricity", {"e2"}},
      {"nothing like this", {}},
  };
  // One state serves every case, so each query has to replace the one before it and search the
  // loaded rows again, not the rows left by the last query.
  ExpensesState state = loaded(sampleRows());
  for (const Case& c : cases) {
    state.setSearchText(c.query);
    EXPECT_EQ(idsOf(state.filteredRows()), c.ids) << c.query.toStdString();
  }
  // A label is not searched where it differs from the key.
  state.loadFinished({row("x", "Packing", 10, LocalPaymentMethod::cash, 1)});
  state.setSearchText("packing");
  EXPECT_EQ(state.filteredRows().size(), 1);
}

TEST(ExpensesState, CategoryFilterSortsAndTotals) {
  ExpensesState state = loaded(sampleRows());
  state.setSortMode(ExpenseSortMode::highest);
  EXPECT_EQ(idsOf(state.filteredRows()), (QStringList{"e4", "e2", "e5", "e1", "e3"}));
  state.setSortMode(ExpenseSortMode::category);
  // Electricity, Other, Rent, Rent, Salary; equal labels keep the delivered order.
  EXPECT_EQ(idsOf(state.filteredRows()), (QStringList{"e2", "e3", "e4", "e1", "e5"}));

  // Largest sum first, whatever the sort mode of the rows: by category, electricity would lead.
  // Rent is 5000 + 300 = 5300 from 2 rows.
  EXPECT_EQ(state.categoryTotals(),
            (QList<ExpenseCategoryTotal>{
                {"rent", 5300, 2}, {"electricity", 950.5, 1}, {"salary", 800, 1}, {"other", 120, 1}}));
  // 5000 + 950.5 + 800 + 300 + 120 = 7170.5, shown in whole rupees as 7171.
  EXPECT_EQ(state.headerText(), QStringLiteral("5 records - Total ₹7171"));

  state.setCategoryFilter("rent");
  state.setSortMode(ExpenseSortMode::newest);
  EXPECT_EQ(idsOf(state.filteredRows()), (QStringList{"e4", "e1"}));
  EXPECT_EQ(state.categoryTotals(), (QList<ExpenseCategoryTotal>{{"rent", 5300, 2}}));
  EXPECT_EQ(state.recordsText(), QStringLiteral("2 records"));

  // The category filter is still rent, so both conditions apply. With no row left there is still
  // one page, so the text reads 1 of 1 and neither direction is open.
  state.setSearchText("zzz");
  EXPECT_TRUE(state.categoryTotals().isEmpty());
  EXPECT_EQ(state.headerText(), QStringLiteral("0 records - Total ₹0"));
  EXPECT_EQ(state.pageText(), QStringLiteral("Page 1 of 1"));
  EXPECT_FALSE(state.canGoPrevious());
  EXPECT_FALSE(state.canGoNext());
  EXPECT_TRUE(state.pageRows().isEmpty());
}

// Newest first, like the report: for n = 41 the list starts with e41 at 15:30 and each next row is
// a minute older, ending with e1 at 14:50. The amount equals the number in the id.
QList<ExpenseRow> manyRows(int n) {
  QList<ExpenseRow> rows;
  for (int i = n; i >= 1; --i)
    rows.append({QStringLiteral("e%1").arg(i), "other", double(i), std::nullopt, std::nullopt,
                 LocalPaymentMethod::cash, kNow.addSeconds(-qint64(n - i) * 60)});
  return rows;
}

TEST(ExpensesState, PagesOfTwentyFollowTheStoredNumber) {
  ExpensesState state = loaded(manyRows(41));
  // 41 rows make pages of 20, 20 and 1, so the oldest row, e1, stands alone on page 3.
  EXPECT_EQ(state.pageCount(), 3);
  state.nextPage();
  state.nextPage();
  EXPECT_EQ(state.pageText(), QStringLiteral("Page 3 of 3"));
  EXPECT_EQ(idsOf(state.pageRows()), (QStringList{"e1"}));
  EXPECT_FALSE(state.canGoNext());

  // The list shrinks to 40 rows: the last page is shown, and the first step back only
  // lowers the stored number.
  state.loadFinished(manyRows(40));
  // The reload does not cut down the stored number; the page shown is the smaller of it and the
  // page count. Going back takes 3 to 2, which shows page 2 again, and then 2 to 1.
  EXPECT_EQ(state.storedPage(), 3);
  EXPECT_EQ(state.pageText(), QStringLiteral("Page 2 of 2"));
  state.previousPage();
  EXPECT_EQ(state.pageText(), QStringLiteral("Page 2 of 2"));
  state.previousPage();
  EXPECT_EQ(state.pageText(), QStringLiteral("Page 1 of 2"));
  EXPECT_EQ(state.pageRows().size(), 20);
  EXPECT_EQ(state.pageRows().first().expenseId, QStringLiteral("e40"));
}

TEST(ExpensesState, EveryChoiceButAReloadReturnsToPageOne) {
  // The search for e and the category other both match all 41 rows, so page 2 would still exist
  // after them: the return to page 1 comes from the choice itself, not from a shorter list. A
  // cursor move counts as a choice even though the text stays the same.
  const std::vector<std::pair<const char*, std::function<void(ExpensesState&)>>> changes = {
      {"search", [](ExpensesState& s) { s.setSearchText("e"); }},
      {"cursor", [](ExpensesState& s) { s.searchCursorMoved(); }},
      {"category", [](ExpensesState& s) { s.setCategoryFilter("other"); }},
      {"sort", [](ExpensesState& s) { s.setSortMode(ExpenseSortMode::highest); }},
      {"preset", [](ExpensesState& s) { s.setPreset(RangePreset::today); }},
      {"custom start", [](ExpensesState& s) { s.pickCustomStart(DateTime::local(2025, 4, 3)); }},
      {"custom end", [](ExpensesState& s) { s.pickCustomEnd(DateTime::local(2025, 4, 3)); }},
  };
  for (const auto& [name, change] : changes) {
    ExpensesState state = loaded(manyRows(41));
    state.nextPage();
    change(state);
    EXPECT_EQ(state.storedPage(), 1) << name;
  }
  ExpensesState state = loaded(manyRows(41));
  state.nextPage();
  state.beginLoad();
  state.loadFinished(manyRows(41));
  EXPECT_EQ(state.storedPage(), 2);
}

TEST(ExpensesState, PickedDatesMakeTheRangeCustom) {
  ExpensesState state(kNow);
  EXPECT_EQ(state.preset(), RangePreset::thisMonth);
  // The range ends at the start of tomorrow, not at the end of April, so expenses dated later this
  // month stay out.
  EXPECT_EQ(state.selectedRange(kNow),
            (DateRange{DateTime::local(2025, 4, 1), DateTime::local(2025, 4, 17)}));
  // Only the end is picked, yet the start moves too: 20 March lies before the stored start, so
  // both become that day and the range covers just it, up to midnight of 21 March.
  state.pickCustomEnd(DateTime::local(2025, 3, 20));
  EXPECT_EQ(state.preset(), RangePreset::custom);
  EXPECT_EQ(state.selectedRange(kNow),
            (DateRange{DateTime::local(2025, 3, 20), DateTime::local(2025, 3, 21)}));
  // Choosing "Custom" without picking uses the stored dates.
  state.setPreset(RangePreset::today);
  state.setPreset(RangePreset::custom);
  EXPECT_EQ(state.selectedRange(kNow),
            (DateRange{DateTime::local(2025, 3, 20), DateTime::local(2025, 3, 21)}));
}

TEST(ExpensesState, FailedLoadKeepsItsMessageUntilTheNextLoad) {
  ExpensesState state(kNow);
  EXPECT_EQ(state.phase(), LoadPhase::loading);
  state.loadFailed("Offline database is not initialized.");
  EXPECT_EQ(state.phase(), LoadPhase::failed);
  EXPECT_EQ(state.failure(), QStringLiteral("Offline database is not initialized."));
  state.beginLoad();
  EXPECT_EQ(state.phase(), LoadPhase::loading);
  EXPECT_TRUE(state.failure().isEmpty());
}

TEST(ExpenseLabels, KeysMethodsAndSorts) {
  QStringList labels;
  for (const QString& key : expenseCategories()) labels << expenseLabel(key);
  EXPECT_EQ(labels,
            (QStringList{"Rent", "Salary", "Electricity", "Transport", "Packaging", "Maintenance", "Other"}));
  // A key outside the fixed list serves as its own label.
  EXPECT_EQ(expenseLabel("Stationery"), QStringLiteral("Stationery"));
  EXPECT_EQ(expenseMethodLabel(LocalPaymentMethod::upi), QStringLiteral("UPI"));
  EXPECT_EQ(expenseMethodLabel(LocalPaymentMethod::credit), QStringLiteral("Credit"));
  EXPECT_EQ(expenseSortName(ExpenseSortMode::highest), QStringLiteral("Highest amount"));
}

// The stored amount is shown and kept as it is: 99.5 is not turned into 100.
TEST(ExpenseForm, EditingShowsAndKeepsTheStoredAmount) {
  // The comparison below has no tolerance, so whatever text the form shows for 0.1 or 0.001,
  // submit has to give back the very same double.
  for (const double amount : {99.5, 0.1, 1234.75, 12.0, 1e-3}) {
    ExpenseFormState form(row("e1", "rent", amount, LocalPaymentMethod::cash, 2), kNow);
    const auto submission = form.submit();
    const auto* update = std::get_if<UpdateExpenseInput>(&submission);
    ASSERT_NE(update, nullptr) << amount;
    EXPECT_EQ(update->amount, amount);
  }
  EXPECT_EQ(expenseAmountText(99.5), QStringLiteral("99.5"));
  EXPECT_EQ(expenseAmountText(12), QStringLiteral("12"));
  EXPECT_EQ(expenseAmountText(0.1), QStringLiteral("0.1"));
}

TEST(ExpenseForm, AmountMustBeAPositiveNumber) {
  const std::vector<std::pair<QString, double>> valid = {{"12.5", 12.5}, {" 7 ", 7}, {"0.25", 0.25}};
  for (const auto& [text, amount] : valid) {
    ExpenseFormState form(std::nullopt, kNow);
    form.amountText = text;
    const auto submission = form.submit();
    const auto* add = std::get_if<AddExpenseInput>(&submission);
    ASSERT_NE(add, nullptr) << text.toStdString();
    EXPECT_EQ(add->amount, amount);
  }
  // Zero counts as missing, and text that is no number gives the same message. The list holds C
  // strings; each becomes a QString as the loop takes it.
  for (const QString text : {"", ".", "0", "0.0", "1.2.3", "  "}) {
    ExpenseFormState form(std::nullopt, kNow);
    form.amountText = text;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(form.submit())) << text.toStdString();
    EXPECT_EQ(form.error(), QStringLiteral("Enter expense amount."));
  }
}

TEST(ExpenseForm, StartsFromTheRowOrFromNow) {
  ExpenseFormState fresh(std::nullopt, kNow);
  EXPECT_EQ(fresh.title(), QStringLiteral("Add expense"));
  fresh.amountText = "50";
  fresh.vendorText = "  ";
  const auto added = std::get<AddExpenseInput>(fresh.submit());
  EXPECT_EQ(added.category, QStringLiteral("rent"));
  EXPECT_EQ(added.paymentMethod, LocalPaymentMethod::cash);
  EXPECT_EQ(added.expenseDate, kNow);
  EXPECT_EQ(added.vendorName, QStringLiteral("  "));  // the facade trims it

  // A row on credit opens with no chip chosen and keeps its method until one is.
  ExpenseFormState credit(row("e9", "transport", 40, LocalPaymentMethod::credit, 3, "Auto", "Delivery"),
                          kNow);
  EXPECT_EQ(credit.title(), QStringLiteral("Edit expense"));
  for (const auto chip : {LocalPaymentMethod::cash, LocalPaymentMethod::upi, LocalPaymentMethod::card})
    EXPECT_FALSE(credit.isChipSelected(chip));
  const auto update = std::get<UpdateExpenseInput>(credit.submit());
  EXPECT_EQ(update.expenseId, QStringLiteral("e9"));
  EXPECT_EQ(update.paymentMethod, LocalPaymentMethod::credit);
  EXPECT_EQ(update.vendorName, QStringLiteral("Auto"));
  EXPECT_EQ(update.description, QStringLiteral("Delivery"));
  // An edit keeps the row's own date, 3 April 10:00, and does not move it to kNow.
  EXPECT_EQ(update.expenseDate, DateTime::local(2025, 4, 3, 10));
}

}  // namespace
