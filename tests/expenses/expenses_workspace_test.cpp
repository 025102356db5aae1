/*
 * Drives the real expenses screen as a user would, on an offline database. A test usually prepares
 * the business, stores expenses through the repository and opens the screen, which loads at once;
 * it then presses buttons found by object name and reads the outcome from the table model, the
 * labels, the snack bar and the stored rows. Loads, dialogs and messages arrive through the event
 * loop, so the tests wait for them with a time limit. The clock is set to a fixed time, which
 * settles default dates, ranges and the calendar's last day.
 */
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "app/i18n/language_scope.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "features/expenses/expense_form_dialog.h"
#include "features/expenses/expenses_table_model.h"
#include "features/expenses/expenses_workspace.h"
#include "support/workspace_world.h"

namespace {

const DateTime kNow = DateTime::local(2025, 4, 16, 15, 30);

// GoogleTest builds a new fixture for each test, so each starts with its own world. The screen is
// a local of the test body and is therefore destroyed before world, whose context it was given.
class ExpensesWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override { world.offline.clock.set(kNow); }

  // The default width is above the 900 pixels from which rows are a table. The widget has to be
  // shown for the isVisible checks, since a child of a hidden window does not count as visible. On
  // return the load has ended, in success or in failure.
  std::unique_ptr<ExpensesWorkspace> open(int width = 1280, int height = 800) {
    auto workspace = std::make_unique<ExpensesWorkspace>(world.context());
    workspace->resize(width, height);
    workspace->show();
    waitForLoad(*workspace);
    return workspace;
  }

  // Ends as soon as the phase is not loading, so a failed load passes too, and a call made before
  // a load has begun returns at once. Waiting runs the event loop, which lets the result come in.
  static void waitForLoad(const ExpensesWorkspace& workspace) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return workspace.state().phase() != LoadPhase::loading; }, 5000));
  }

  QString addExpense(const QString& category, double amount, LocalPaymentMethod method, const DateTime& date,
                     const QString& vendor = {}) {
    world.offline.repository.addExpense({category, amount, method, date, vendor, QString()});
    // Ids are made from the clock: the next expense gets a new one.
    world.offline.clock.advanceMicroseconds(1000);
    // This is the id of the report's first row, so it is the new expense's only if that one sorts
    // first. The test that uses the id stores a single expense.
    return world.offline.repository.loadDashboardReport().expenseRows.first().expenseId;
  }

  QList<ExpenseRow> storedRows() { return world.offline.repository.loadDashboardReport().expenseRows; }

  qint64 pending() { return drift_sync_queue::pendingCount(world.offline.database); }

  // Returns nothing because the ASSERT macros need a void function. They leave only this helper:
  // the test goes on after a button was not found, with the failure recorded.
  static void click(QWidget* parent, const QString& name) {
    auto* button = parent->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    // A widget added to a shown layout shows at the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 1000)) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // The dialog on show; one that closed may still wait for its deletion.
  template <class D>
  static D* shown(QWidget* workspace, const QString& name = {}) {
    D* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // Searched anew at each poll, as the dialog may be created while the wait runs. If none
          // turns up the result is null, so callers check it before use.
          for (D* dialog : workspace->findChildren<D*>(name))
            if (dialog->isVisible()) found = dialog;
          return found != nullptr;
        },
        2000));
    return found;
  }
  static ExpenseFormDialog* openDialog(QWidget* workspace) { return shown<ExpenseFormDialog>(workspace); }

  static QString snackOf(QWidget* workspace) {
    SnackBarHost* host = SnackBarHost::find(workspace);
    return host != nullptr ? host->lastMessage() : QString();
  }

  static QLineEdit* lineOf(QWidget* dialog, const QString& name) {
    return dialog->findChild<SVInput*>(name)->lineEdit();
  }

  WorkspaceWorld world;
};

TEST_F(ExpensesWorkspaceTest, AddingSavesReloadsAndConfirmsWithThePendingCount) {
  world.initializeBusiness();
  auto workspace = open();
  EXPECT_EQ(workspace->tableModel()->rowCount(), 0);
  EXPECT_TRUE(workspace->findChild<QLabel*>("noExpenseFound")->isVisible());
  EXPECT_EQ(workspace->findChild<QLabel*>("expensesHeaderPill")->text(),
            QStringLiteral("0 records - Total ₹0"));

  click(workspace.get(), "addExpense");
  ExpenseFormDialog* dialog = openDialog(workspace.get());
  ASSERT_NE(dialog, nullptr);
  // Letters are not taken by the amount field.
  QTest::keyClicks(lineOf(dialog, "expenseAmount"), "1a2.5");
  EXPECT_EQ(lineOf(dialog, "expenseAmount")->text(), QStringLiteral("12.5"));
  QTest::keyClicks(lineOf(dialog, "expenseVendor"), "Milk man");
  click(dialog, "expenseMethod-upi");
  click(dialog, "expenseSave");

  ASSERT_TRUE(QTest::qWaitFor([&] { return !snackOf(workspace.get()).isEmpty(); }, 5000));
  EXPECT_EQ(snackOf(workspace.get()), QStringLiteral("Expense saved. Pending sync: %1").arg(pending()));
  EXPECT_EQ(world.dataChangedCalls, 1);
  // The message does not tell that the reload has ended, so that is waited for on its own before
  // the model is read.
  waitForLoad(*workspace);
  ASSERT_EQ(workspace->tableModel()->rowCount(), 1);
  const ExpenseRow saved = workspace->tableModel()->rows().first();
  EXPECT_EQ(saved.amount, 12.5);
  EXPECT_EQ(saved.category, QStringLiteral("rent"));
  EXPECT_EQ(saved.paymentMethod, LocalPaymentMethod::upi);
  EXPECT_EQ(saved.vendorName, QStringLiteral("Milk man"));
  EXPECT_EQ(saved.date, kNow);
  // Rounding is for display: the header turns 12.5 into ₹13, while the row above still holds 12.5.
  EXPECT_EQ(workspace->findChild<QLabel*>("expensesHeaderPill")->text(),
            QStringLiteral("1 records - Total ₹13"));
}

TEST_F(ExpensesWorkspaceTest, AnEmptyAmountKeepsTheDialogOpen) {
  world.initializeBusiness();
  auto workspace = open();
  click(workspace.get(), "addExpense");
  ExpenseFormDialog* dialog = openDialog(workspace.get());
  ASSERT_NE(dialog, nullptr);
  click(dialog, "expenseSave");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->findChild<QLabel*>("expenseError")->text(), QStringLiteral("Enter expense amount."));
  click(dialog, "expenseCancel");
  // One turn of the event loop, so that anything the closing dialog might have queued has run
  // before the check that nothing was stored.
  QTest::qWait(0);
  EXPECT_TRUE(storedRows().isEmpty());
  EXPECT_EQ(world.dataChangedCalls, 0);
}

TEST_F(ExpensesWorkspaceTest, EditingUnchangedKeepsTheStoredAmount) {
  world.initializeBusiness();
  addExpense("electricity", 99.5, LocalPaymentMethod::card, DateTime::local(2025, 4, 10), "Power board");
  auto workspace = open();
  click(workspace.get(), "editExpense-0");
  ExpenseFormDialog* dialog = openDialog(workspace.get());
  ASSERT_NE(dialog, nullptr);
  // A rounded text here would be saved as 100 without the user touching the field.
  EXPECT_EQ(lineOf(dialog, "expenseAmount")->text(), QStringLiteral("99.5"));
  EXPECT_EQ(lineOf(dialog, "expenseVendor")->text(), QStringLiteral("Power board"));
  EXPECT_TRUE(dialog->findChild<QPushButton*>("expenseMethod-card")->isChecked());
  click(dialog, "expenseSave");

  ASSERT_TRUE(QTest::qWaitFor([&] { return !snackOf(workspace.get()).isEmpty(); }, 5000));
  EXPECT_EQ(snackOf(workspace.get()), QStringLiteral("Expense saved. Pending sync: %1").arg(pending()));
  const QList<ExpenseRow> rows = storedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().amount, 99.5);
  // The clock stands at 16 April or just after, so a form that took the current time when editing
  // would show up here.
  EXPECT_EQ(rows.first().date, DateTime::local(2025, 4, 10));
  EXPECT_EQ(rows.first().paymentMethod, LocalPaymentMethod::card);
}

TEST_F(ExpensesWorkspaceTest, EditOfAnExpenseThatWentAwayShowsTheRefusal) {
  world.initializeBusiness();
  const QString id = addExpense("rent", 500, LocalPaymentMethod::cash, DateTime::local(2025, 4, 10));
  auto workspace = open();
  click(workspace.get(), "editExpense-0");
  ExpenseFormDialog* dialog = openDialog(workspace.get());
  ASSERT_NE(dialog, nullptr);
  // Deletes behind the screen, whose list and open dialog still hold the row. The save then comes
  // back with a message instead of creating the expense anew, and a refused save must not report
  // changed data.
  world.offline.repository.deleteExpense(id);
  click(dialog, "expenseSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snackOf(workspace.get()).isEmpty(); }, 5000));
  EXPECT_EQ(snackOf(workspace.get()), QStringLiteral("Expense not found."));
  EXPECT_EQ(world.dataChangedCalls, 0);
}

TEST_F(ExpensesWorkspaceTest, DeleteAsksFirst) {
  world.initializeBusiness();
  addExpense("rent", 99.5, LocalPaymentMethod::cash, DateTime::local(2025, 4, 10), "Landlord");
  auto workspace = open();

  // Looked up again each time because both clicks open a dialog of their own; the cancelled one
  // may still exist, hidden, and must not be taken for the new one.
  const auto confirmation = [&] { return shown<QDialog>(workspace.get(), "deleteExpenseDialog"); };
  click(workspace.get(), "deleteExpense-0");
  QDialog* dialog = confirmation();
  ASSERT_NE(dialog, nullptr);
  // The question uses the label Rent and whole rupees, so the stored 99.5 reads as ₹100.
  EXPECT_EQ(dialog->findChild<QLabel*>("deleteExpenseQuestion")->text(),
            QStringLiteral("Delete Rent expense of ₹100?"));
  click(dialog, "deleteExpenseCancel");
  QTest::qWait(0);
  EXPECT_EQ(storedRows().size(), 1);
  EXPECT_TRUE(snackOf(workspace.get()).isEmpty());

  click(workspace.get(), "deleteExpense-0");
  dialog = confirmation();
  ASSERT_NE(dialog, nullptr);
  click(dialog, "deleteExpenseConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snackOf(workspace.get()).isEmpty(); }, 5000));
  EXPECT_EQ(snackOf(workspace.get()), QStringLiteral("Expense deleted. Pending sync: %1").arg(pending()));
  EXPECT_TRUE(storedRows().isEmpty());
  EXPECT_EQ(world.dataChangedCalls, 1);
  waitForLoad(*workspace);
  EXPECT_EQ(workspace->tableModel()->rowCount(), 0);
}

// A failed load shows why and can be tried again without reopening the module.
TEST_F(ExpensesWorkspaceTest, FailedLoadOffersARetry) {
  // The business was not set up before opening, and that is what makes the load fail.
  auto workspace = open();
  ASSERT_EQ(workspace->state().phase(), LoadPhase::failed);
  EXPECT_TRUE(workspace->findChild<QWidget*>("expensesFailed")->isVisible());
  EXPECT_EQ(workspace->state().failure(), QStringLiteral("Offline database is not initialized."));

  world.initializeBusiness();
  addExpense("rent", 700, LocalPaymentMethod::cash, DateTime::local(2025, 4, 10));
  click(workspace.get(), "retryLoad");
  // This works only if the click has already put the phase back to loading or finished the load;
  // if it still read failed, the wait would end at once and the next check would fail.
  waitForLoad(*workspace);
  EXPECT_EQ(workspace->state().phase(), LoadPhase::ready);
  EXPECT_EQ(workspace->tableModel()->rowCount(), 1);
}

TEST_F(ExpensesWorkspaceTest, RangePanelReloadsForThePreset) {
  world.initializeBusiness();
  // One expense for each side of the borders, told apart by amount: 100 is today, 200 earlier this
  // month, 300 last month, 400 tomorrow.
  addExpense("rent", 100, LocalPaymentMethod::cash, DateTime::local(2025, 4, 16, 9));
  addExpense("salary", 200, LocalPaymentMethod::upi, DateTime::local(2025, 4, 3, 9));
  addExpense("other", 300, LocalPaymentMethod::cash, DateTime::local(2025, 3, 20, 9));
  // Tomorrow belongs to neither "Today" nor this screen's "This month".
  addExpense("other", 400, LocalPaymentMethod::cash, DateTime::local(2025, 4, 17, 9));
  auto workspace = open();
  EXPECT_EQ(workspace->state().phase(), LoadPhase::ready) << workspace->state().failure().toStdString();
  EXPECT_EQ(workspace->state().loadedRows().size(), 2);
  EXPECT_EQ(workspace->tableModel()->rowCount(), 2);
  EXPECT_FALSE(workspace->findChild<QWidget*>("rangePanel")->isVisible());

  click(workspace.get(), "rangeToggle");
  EXPECT_TRUE(workspace->findChild<QWidget*>("rangePanel")->isVisible());
  EXPECT_EQ(workspace->findChild<SVButton*>("customStart")->content().shownLabel,
            QStringLiteral("From 01-04-2025"));
  click(workspace.get(), "rangePreset-0");  // Today
  waitForLoad(*workspace);
  EXPECT_EQ(workspace->state().preset(), RangePreset::today);
  ASSERT_EQ(workspace->tableModel()->rowCount(), 1);
  EXPECT_EQ(workspace->tableModel()->rows().first().amount, 100);
  // The panel stays open through the reload.
  EXPECT_TRUE(workspace->findChild<QWidget*>("rangePanel")->isVisible());
  click(workspace.get(), "rangePreset-3");  // Last month
  waitForLoad(*workspace);
  ASSERT_EQ(workspace->tableModel()->rowCount(), 1);
  EXPECT_EQ(workspace->tableModel()->rows().first().amount, 300);
}

TEST_F(ExpensesWorkspaceTest, SearchAndCategoryWorkOnTheLoadedRows) {
  world.initializeBusiness();
  addExpense("rent", 100, LocalPaymentMethod::cash, DateTime::local(2025, 4, 14), "Landlord");
  addExpense("salary", 200, LocalPaymentMethod::upi, DateTime::local(2025, 4, 3));
  auto workspace = open();
  // UPI is found through the payment method. No wait follows the typing, so the model has to be
  // filtered by the time the last key has been handled.
  QTest::keyClicks(workspace->findChild<SVInput*>("expenseSearch")->lineEdit(), "UPI");
  ASSERT_EQ(workspace->tableModel()->rowCount(), 1);
  EXPECT_EQ(workspace->tableModel()->rows().first().category, QStringLiteral("salary"));
  EXPECT_EQ(workspace->findChild<QLabel*>("expenseRecords")->text(), QStringLiteral("1 records"));
  // findChildren counts hidden widgets too, so the pill of the category filtered out must be gone,
  // not merely hidden.
  EXPECT_EQ(workspace->findChildren<QWidget*>("categoryTotalPill").size(), 1);
}

TEST_F(ExpensesWorkspaceTest, RowsAreATableFrom900PixelsAndAListBelow) {
  world.initializeBusiness();
  addExpense("rent", 100, LocalPaymentMethod::cash, DateTime::local(2025, 4, 14));
  auto workspace = open(899, 800);
  EXPECT_FALSE(workspace->findChild<QTableView*>("expenseTable")->isVisible());
  ASSERT_EQ(workspace->findChildren<QWidget*>("expenseListRow").size(), 1);
  // No vendor: the line leaves it out.
  EXPECT_EQ(workspace->findChild<QLabel*>("expenseListDetails")->text(), QStringLiteral("14-04-2025 - Cash"));
  workspace->resize(900, 800);
  QTest::qWait(0);
  EXPECT_TRUE(workspace->findChild<QTableView*>("expenseTable")->isVisible());
  // The table has a cell to fill, so a missing vendor is a dash there, unlike in the list.
  const QModelIndex vendor = workspace->tableModel()->index(0, ExpensesTableModel::vendor);
  EXPECT_EQ(vendor.data().toString(), QStringLiteral("-"));
  EXPECT_EQ(workspace->tableModel()->index(0, ExpensesTableModel::amount).data().toString(),
            QStringLiteral("₹100"));
}

}  // namespace

namespace {

// The calendar offers 1 January 2020 to tomorrow; a picked start after the end moves
// the end, and the range becomes custom.
TEST_F(ExpensesWorkspaceTest, CustomDatesComeFromThePicker) {
  world.initializeBusiness();
  addExpense("rent", 100, LocalPaymentMethod::cash, DateTime::local(2025, 4, 16, 9));
  addExpense("salary", 200, LocalPaymentMethod::upi, DateTime::local(2025, 4, 17, 9));
  addExpense("other", 300, LocalPaymentMethod::cash, DateTime::local(2025, 4, 10, 9));
  auto workspace = open();
  click(workspace.get(), "rangeToggle");
  click(workspace.get(), "customStart");
  auto* picker = shown<QDialog>(workspace->window(), "datePicker");
  ASSERT_NE(picker, nullptr);
  auto* calendar = picker->findChild<QCalendarWidget*>("datePickerCalendar");
  EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
  EXPECT_EQ(calendar->maximumDate(), QDate(2025, 4, 17));
  EXPECT_EQ(calendar->selectedDate(), QDate(2025, 4, 1));
  calendar->setSelectedDate(QDate(2025, 4, 17));
  click(picker, "datePickerOk");
  // The picker answers at the next turn of the event loop, then the screen loads.
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->state().preset() == RangePreset::custom; }, 2000));
  // The wait for the preset has to come first: until the picker answers, the phase is still ready
  // and this call would return at once.
  waitForLoad(*workspace);
  EXPECT_EQ(workspace->state().customDates(),
            (CustomDates{DateTime::local(2025, 4, 17), DateTime::local(2025, 4, 17)}));
  // The range is now the single day of 17 April, so the expenses of the 10th and the 16th fall
  // out.
  ASSERT_EQ(workspace->tableModel()->rowCount(), 1);
  EXPECT_EQ(workspace->tableModel()->rows().first().amount, 200);

  // A dismissed picker changes nothing.
  click(workspace.get(), "customEnd");
  picker = shown<QDialog>(workspace->window(), "datePicker");
  ASSERT_NE(picker, nullptr);
  click(picker, "datePickerCancel");
  QTest::qWait(0);
  EXPECT_EQ(workspace->state().customDates().end, DateTime::local(2025, 4, 17));
}

}  // namespace

namespace {

// A change of language re-labels the open screen and keeps what was chosen.
TEST_F(ExpensesWorkspaceTest, LanguageChangeRelabelsAndKeepsTheChoices) {
  world.initializeBusiness();
  addExpense("rent", 100, LocalPaymentMethod::cash, DateTime::local(2025, 4, 14));
  // root owns the scope and the screen and deletes them as its children at the end of the body, so
  // the plain pointers below need no delete.
  QWidget root;
  auto* scope = new AppLanguageScope(&root, "en");
  auto* workspace = new ExpensesWorkspace(world.context(), &root);
  root.resize(1280, 800);
  root.show();
  waitForLoad(*workspace);
  QTest::keyClicks(workspace->findChild<SVInput*>("expenseSearch")->lineEdit(), "cash");
  scope->setLanguageCode("hi");
  QTest::qWait(0);
  EXPECT_EQ(workspace->findChild<SVButton*>("addExpense")->content().shownLabel, QStringLiteral("खर्च जोड़ें"));
  EXPECT_EQ(workspace->findChild<SVInput*>("expenseSearch")->text(), QStringLiteral("cash"));
  EXPECT_EQ(workspace->tableModel()->rowCount(), 1);
}

}  // namespace

namespace {

// Two ranges chosen before the first answer was shown: only the second one's rows appear.
TEST_F(ExpensesWorkspaceTest, ASupersededLoadIsNeverShown) {
  world.initializeBusiness();
  addExpense("rent", 100, LocalPaymentMethod::cash, DateTime::local(2025, 4, 16, 9));
  addExpense("other", 300, LocalPaymentMethod::cash, DateTime::local(2025, 3, 20, 9));
  auto workspace = open();
  click(workspace.get(), "rangeToggle");
  // The buttons are fetched beforehand and pressed with QAbstractButton::click, which does not
  // need them to be visible. The click helper would wait for visibility, and by then the first
  // load could have ended.
  auto* today = workspace->findChild<QAbstractButton*>("rangePreset-0");
  auto* lastMonth = workspace->findChild<QAbstractButton*>("rangePreset-3");
  ASSERT_TRUE(QTest::qWaitFor([&] { return today->isVisible(); }, 1000));
  // Created after the opening load, so that model reset is not counted. Each load that reaches the
  // model adds one, so a count of 1 means the first range's rows were dropped.
  QSignalSpy shown(workspace->tableModel(), &QAbstractItemModel::modelReset);
  today->click();
  lastMonth->click();  // the panel is hidden while loading; the button is still there
  waitForLoad(*workspace);
  // Time for a late answer to the first request to come in; if it were shown, it would be a second
  // reset.
  QTest::qWait(10);
  EXPECT_EQ(workspace->state().preset(), RangePreset::lastMonth);
  EXPECT_EQ(shown.count(), 1);
  ASSERT_EQ(workspace->tableModel()->rowCount(), 1);
  EXPECT_EQ(workspace->tableModel()->rows().first().amount, 300);
}

}  // namespace
