/*
 * Drives the customers screen with simulated key presses and mouse clicks, then checks what it
 * shows, what it copies to the clipboard and what ends up in the local database. A test usually
 * writes its rows straight into the tables first and then calls open(), which builds the screen
 * and waits for its first load. Widgets, dialogs and sheets are all looked up below one shared
 * window, by object name or by type. Work that may end after a click has returned is awaited with
 * a time limit before its results are read.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

#include "app/i18n/language_scope.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_pagination_bar.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "features/customers/customer_credit_model.h"
#include "features/customers/customer_detail_sheet.h"
#include "features/customers/customer_dialogs.h"
#include "features/customers/customers_workspace.h"
#include "support/workspace_world.h"

namespace {

// The workspace in a shown window of its own, on a temporary database.
class CustomersWorkspaceTest : public ::testing::Test {
 protected:
  // Declared before window because members are destroyed in reverse order: the window and the
  // screen under it go first, while the database and context they use still exist.
  WorkspaceWorld world;
  QWidget window;
  // Owned by window as its parent, and null until open() has run.
  CustomersWorkspace* screen = nullptr;
  // Read once, after world is built; the ages of credit entries are counted back from it.
  const DateTime now = world.offline.clock.now();

  void SetUp() override { world.initializeBusiness(); }

  // Call this after the rows and profile a test needs are in place. The language scope goes on the
  // window before the screen exists, so a lookup that starts from the screen can find it. A failed
  // wait ends only this function, and the test body still carries on.
  void open(CustomersWorkspaceMode mode, QSize size = {1280, 720}) {
    new AppLanguageScope(&window, world.languageCode);
    window.resize(size);
    screen = new CustomersWorkspace(world.context(), &window, mode);
    screen->resize(size);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().isLoading(); }, 2000));
  }

  // Goes around the repository, so no sync row is queued and the first real save reports a pending
  // count of 1. The balance is stored as given, not summed from the ledger; a test that needs both
  // must keep them in step.
  void addCustomer(const QString& id, const QString& name, const QString& phone, double balance) {
    world.offline.database.posCustomers().insert(drift_mapping::valueSet(
        LocalCustomer{.localId = id, .name = name, .phone = phone, .outstandingBalance = balance}));
  }
  // The extra 60 seconds put the entry just past a full day, so that an age counted in whole days
  // comes out as daysAgo: 40 gives 3,456,060 seconds, which is 40 days and a minute.
  void addCredit(const QString& id, const QString& customer, double amount, int daysAgo) {
    world.offline.database.posCreditLedger().insert(drift_mapping::valueSet(
        LocalCreditLedgerEntry{id, customer, "invoice", amount, std::nullopt, std::nullopt,
                               LocalSyncStatus::pending, now.addSeconds(-qint64{daysAgo} * 86400 - 60)}));
  }

  // Returns null when nothing matches, which tests also use to show that a widget was not built.
  // Hidden widgets are found too, so visibility needs its own check.
  template <class T>
  T* find(const QString& name) const {
    return window.findChild<T*>(name);
  }
  // Looks by type alone, so it cannot tell a new dialog from one of the same type that is still
  // closing.
  template <class D>
  D* dialog() const {
    return window.findChild<D*>();
  }
  // Sends key presses instead of setting the text, so the input's own filtering applies. A
  // single-line field is emptied first, which lets a test type into it repeatedly; an empty text
  // then simply leaves it blank.
  void type(QWidget* dialog, const QString& field, const QString& text) {
    auto* input = dialog->findChild<SVInput*>(field);
    ASSERT_NE(input, nullptr) << field.toStdString();
    QWidget* editor = input->editor();
    editor->setFocus();
    if (auto* line = input->lineEdit()) line->clear();
    QTest::keyClicks(editor, text);
  }
  // The first shown button of that name (a page that was replaced may still be
  // waiting for its deletion).
  void click(QWidget* parent, const QString& name) {
    QAbstractButton* button = nullptr;
    for (QAbstractButton* candidate : parent->findChildren<QAbstractButton*>(name)) {
      if (candidate->isVisible()) {
        button = candidate;
        break;
      }
    }
    ASSERT_NE(button, nullptr) << name.toStdString();
    // A disabled button would ignore the click, so the test stops here with the button's name
    // rather than at a later, less telling check.
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Empty both without a host and without a message, so a test can wait for the first message
  // without checking for the host.
  QString snack() const {
    SnackBarHost* host = SnackBarHost::find(&window);
    return host != nullptr ? host->lastMessage() : QString();
  }
};

TEST_F(CustomersWorkspaceTest, CreatingACustomerChecksTheFormSavesReloadsAndConfirms) {
  open(CustomersWorkspaceMode::customers);
  EXPECT_NE(find<QWidget>("customersEmpty"), nullptr);
  EXPECT_EQ(find<QLabel>("emptyTitle")->text(), "No Customer records found.");

  click(&window, "addCustomerButton");
  auto* form = dialog<CreateCustomerDialog>();
  ASSERT_NE(form, nullptr);
  type(form, "customerName", "Asha Traders");
  // Letters cannot be typed into the phone, nor an eleventh digit.
  type(form, "customerPhone", "5a12345678901");
  // Without the letter, twelve digits remain, 512345678901, and the last two do not fit.
  EXPECT_EQ(form->findChild<SVInput*>("customerPhone")->text(), "5123456789");
  click(form, "dialogSave");
  // A refused save keeps the dialog and its other fields: the name is not typed again, yet the
  // saved row has it.
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->errorLabel()->text(), "Please enter a valid 10-digit phone number.");

  type(form, "customerPhone", "9876543210");
  type(form, "customerCity", "Pune");
  type(form, "customerGst", "27abcde1234f1z5");
  type(form, "customerOpeningBalance", "250");
  click(form, "dialogSave");
  // The row checks below do not wait again, so the list must already be reloaded when the message
  // appears.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snack().isEmpty(); }, 2000));
  EXPECT_EQ(snack(), "Customer saved offline. Pending sync: 1");
  EXPECT_EQ(world.dataChangedCalls, 1);

  ASSERT_EQ(screen->state().rows().size(), 1);
  const CustomerCreditRow& row = screen->state().rows()[0];
  EXPECT_EQ(row.name, "Asha Traders");
  EXPECT_EQ(row.gstNumber, "27ABCDE1234F1Z5");  // the data core keeps it in capitals
  EXPECT_EQ(row.outstandingBalance, 250);
  auto* table = find<QTableView>("customersTable");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->model()->rowCount(), 1);
  EXPECT_EQ(screen->model()->cellText(row, 2), "Pune");
  EXPECT_EQ(find<SVPaginationBar>("customersPager")->summaryLabel()->text(), "1 records - Page 1 of 1");

  // Cancelling writes nothing and says nothing.
  SnackBarHost::find(&window)->hideMessage();
  click(&window, "addCustomerButton");
  form = dialog<CreateCustomerDialog>();
  type(form, "customerName", "Bina");
  click(form, "dialogCancel");
  // Gives any save still queued a chance to run, so the unchanged counts below mean something.
  QCoreApplication::processEvents();
  EXPECT_EQ(world.dataChangedCalls, 1);
  EXPECT_EQ(screen->state().rows().size(), 1);
}

// The form itself accepts this phone; the clash comes up only when the customer is saved. The
// message therefore belongs to the screen, and the wait is on its error instead of the snack bar.
TEST_F(CustomersWorkspaceTest, AFacadeRefusalAfterTheDialogLandsInTheErrorLine) {
  addCustomer("cust-1", "Anil", "9876543210", 0);
  open(CustomersWorkspaceMode::customers);
  click(&window, "addCustomerButton");
  auto* form = dialog<CreateCustomerDialog>();
  type(form, "customerName", "Anil again");
  type(form, "customerPhone", "9876543210");
  click(form, "dialogSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().error().isEmpty(); }, 2000));
  EXPECT_EQ(find<QLabel>("customersError")->text(), "A customer with this phone already exists.");
  EXPECT_EQ(snack(), "");
  EXPECT_EQ(world.dataChangedCalls, 0);
}

TEST_F(CustomersWorkspaceTest, CollectingAPaymentChecksTheBalanceAndRecordsTheChosenMethod) {
  addCustomer("cust-1", "Ravi", "9876543210", 500);
  addCredit("credit-1", "cust-1", 500, 40);
  open(CustomersWorkspaceMode::creditLedger);
  EXPECT_EQ(find<QLabel>("summaryValue0")->text(), "₹500");
  EXPECT_EQ(screen->model()->cellText(screen->state().rows()[0], 3), "40 days");

  click(&window, "collectPayment");
  auto* form = dialog<RecordPaymentDialog>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->findChild<QLabel*>("paymentOutstanding")->text(), "Outstanding ₹500");
  // Empty, zero and a lone point all count as no amount, which is a different message from the one
  // for exceeding the balance.
  for (const QString& amount : {QString(), QStringLiteral("0"), QStringLiteral(".")}) {
    type(form, "paymentAmount", amount);
    click(form, "dialogSave");
    EXPECT_EQ(form->errorLabel()->text(), "Enter payment amount.") << amount.toStdString();
  }
  // Half a rupee over 500 is already too much: the limit is not rounded to whole rupees.
  type(form, "paymentAmount", "500.5");
  click(form, "dialogSave");
  EXPECT_EQ(form->errorLabel()->text(), "Payment cannot exceed outstanding.");

  type(form, "paymentAmount", "200");
  type(form, "paymentNotes", "part");
  click(form, "methodBank");
  click(form, "methodBank");  // choosing the chosen chip keeps it
  // The bank chip stands for the stored method card, which the ledger entry below must carry as
  // well.
  EXPECT_EQ(form->selectedMethod(), LocalPaymentMethod::card);
  click(form, "dialogSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snack().isEmpty(); }, 2000));
  EXPECT_EQ(snack(), "Payment saved. Balance ₹300. Pending sync: 1");
  EXPECT_EQ(world.dataChangedCalls, 1);
  EXPECT_EQ(screen->state().rows()[0].outstandingBalance, 300);
  const auto ledger = world.offline.repository.loadCustomerCreditLedger("cust-1");
  ASSERT_EQ(ledger.size(), 2);
  // Entries come newest first, so the payment stands before the credit from 40 days ago. It is
  // stored as a negative amount, matching the balance: 500 - 200 = 300.
  EXPECT_EQ(ledger[0].amount, -200);
  EXPECT_EQ(ledger[0].paymentMethod, LocalPaymentMethod::card);
  EXPECT_EQ(ledger[0].notes, "part");
}

TEST_F(CustomersWorkspaceTest, RemindersGoToTheClipboardForRowsMoreThanThirtyDaysOverdue) {
  addCustomer("cust-1", "Ravi", "9876543210", 1250);
  addCredit("credit-1", "cust-1", 1250, 45);
  addCustomer("cust-2", "Sita", "9876543211", 80);
  // Exactly 30 days is not more than 30, so Sita stays out of the bulk reminder while Ravi, at 45,
  // is in it.
  addCredit("credit-2", "cust-2", 80, 30);
  open(CustomersWorkspaceMode::creditLedger);
  auto* send = find<QWidget>("sendRemindersButton");
  ASSERT_NE(send, nullptr);
  EXPECT_TRUE(send->isVisible());
  // A search that hides Ravi does not change what is sent.
  type(screen, "customerSearch", "sita");
  click(&window, "sendRemindersButton");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "Hello Ravi, your Storvella outstanding is ₹1250. Please clear the payment at your convenience.");
  EXPECT_EQ(snack(), "Reminders copied for 1 customers.");

  click(&window, "copyReminder");  // Sita's row, the only one shown
  // Copying a single row's reminder has no such age limit, and it replaces the bulk text on the
  // clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "Hello Sita, your Storvella outstanding is ₹80. Please clear the payment at your convenience.");
  EXPECT_EQ(snack(), "Reminder copied for Sita.");
}

TEST_F(CustomersWorkspaceTest, NoReminderButtonWithoutLongOverdueCredit) {
  addCustomer("cust-2", "Sita", "9876543211", 80);
  addCredit("credit-2", "cust-2", 80, 30);
  open(CustomersWorkspaceMode::creditLedger);
  // This button exists but is hidden, whereas the add button is not built at all in this mode,
  // hence the null check below.
  EXPECT_FALSE(find<QWidget>("sendRemindersButton")->isVisible());
  EXPECT_EQ(find<QWidget>("addCustomerButton"), nullptr);
}

TEST_F(CustomersWorkspaceTest, DetailSheetShowsBothListsAndItsCollectOpensThePaymentDialog) {
  addCustomer("cust-1", "Ravi", "9876543210", 500);
  addCredit("credit-1", "cust-1", 500, 3);
  addCustomer("cust-2", "Zero", "9876543212", 0);
  open(CustomersWorkspaceMode::customers);
  // Rows are sorted by name, so Ravi is at 0 and Zero at 1.
  screen->showCustomerDetail(screen->state().rows()[1]);  // Zero: nothing at all
  auto* sheet = dialog<CustomerDetailSheet>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->findChild<QLabel*>("detailNoInvoices")->text(), "No invoice found.");
  EXPECT_EQ(sheet->findChild<QLabel*>("detailNoMovements")->text(), "No credit movement found.");
  // With nothing owed there is nothing to collect.
  EXPECT_FALSE(sheet->findChild<QAbstractButton*>("detailCollect")->isEnabled());
  click(sheet, "detailClose");
  // Lets the first sheet finish closing before the next one opens, as both have the type that
  // dialog() looks for.
  QCoreApplication::processEvents();

  screen->showCustomerDetail(screen->state().rows()[0]);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog<CustomerDetailSheet>() != nullptr; }, 1000));
  sheet = dialog<CustomerDetailSheet>();
  EXPECT_EQ(sheet->findChild<QLabel*>("detailLabelPhone")->text(), "Customer - 9876543210");
  const auto movements = sheet->findChildren<QWidget*>("detailMovement");
  ASSERT_EQ(movements.size(), 1);
  EXPECT_EQ(movements[0]->findChild<QLabel*>("entryTitle")->text(), "Invoice credit");
  EXPECT_EQ(movements[0]->findChild<QLabel*>("entryAmount")->text(), "+₹500");
  click(sheet, "detailCollect");
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog<RecordPaymentDialog>() != nullptr; }, 1000));
  EXPECT_EQ(dialog<RecordPaymentDialog>()->findChild<QLabel*>("paymentCustomerName")->text(), "Ravi");
}

TEST_F(CustomersWorkspaceTest, NarrowScreensShowTilesWithTheClientLabel) {
  // Set before open() so that the screen is built with it; this template turns Customer into
  // Client in the empty title checked below.
  world.profile.businessTemplate = BusinessTemplate::service;
  addCustomer("cust-1", "Ravi", "9876543210", 0);
  open(CustomersWorkspaceMode::customers, {700, 700});
  // A missing table and a hidden one both count as not shown. The lookup is repeated on each call
  // because a change of layout may replace the widget.
  const auto tableShown = [&] {
    auto* table = find<QWidget>("customersTable");
    return table != nullptr && table->isVisible();
  };
  EXPECT_FALSE(tableShown());
  ASSERT_NE(find<QWidget>("customersTiles"), nullptr);
  EXPECT_EQ(find<QPushButton>("addCustomerButton")->text(), "");  // the kit paints its label
  EXPECT_FALSE(find<QAbstractButton>("collectPayment")->isEnabled());

  // The screen is in no layout that open() sets up, so it is resized along with the window.
  window.resize(1280, 720);
  screen->resize(1280, 720);
  ASSERT_TRUE(QTest::qWaitFor(tableShown, 1000));
  EXPECT_EQ(find<QWidget>("customersTiles"), nullptr);
  type(screen, "customerSearch", "nobody");
  EXPECT_EQ(find<QLabel>("emptyTitle")->text(), "No Client records found.");
  EXPECT_FALSE(tableShown());
  EXPECT_TRUE(find<QWidget>("customersPager")->isHidden());
}

TEST_F(CustomersWorkspaceTest, AFailedReadShowsItsMessageAndReadsAgainOnRetry) {
  addCustomer("cust-1", "Ravi", "9876543210", 0);
  // Renaming the table makes the first load fail with a real database error. Loading must still
  // end in that case, or the wait in open() would time out.
  world.offline.database.execute("ALTER TABLE pos_customers RENAME TO pos_customers_away");
  open(CustomersWorkspaceMode::customers);
  EXPECT_FALSE(find<QLabel>("customersError")->text().isEmpty());
  EXPECT_NE(find<QWidget>("customersEmpty"), nullptr);
  ASSERT_TRUE(find<QWidget>("customersRetry")->isVisible());

  world.offline.database.execute("ALTER TABLE pos_customers_away RENAME TO pos_customers");
  click(&window, "customersRetry");
  // Read without a wait: the retry has to be finished when the click returns.
  EXPECT_EQ(screen->state().rows().size(), 1);
  EXPECT_TRUE(find<QLabel>("customersError")->isHidden());
  EXPECT_TRUE(find<QWidget>("customersRetry")->isHidden());
}

TEST_F(CustomersWorkspaceTest, ALanguageChangeRelabelsTheScreenAndKeepsTheSearch) {
  addCustomer("cust-1", "Ravi", "9876543210", 0);
  addCustomer("cust-2", "Sita", "9876543211", 0);
  open(CustomersWorkspaceMode::customers);
  type(screen, "customerSearch", "sit");
  AppLanguageScope::of(screen)->setLanguageCode(QStringLiteral("hi"));
  QCoreApplication::processEvents();
  EXPECT_EQ(find<SVInput>("customerSearch")->text(), "sit");
  // Still filtered after the relabelling: of the two customers only Sita matches, whatever the
  // case of the letters.
  EXPECT_EQ(screen->model()->rowCount(), 1);
  EXPECT_EQ(screen->model()->headerData(0, Qt::Horizontal).toString(), "ग्राहक");
  EXPECT_EQ(find<QAbstractButton>("viewCustomer")->isEnabled(), true);
}

TEST_F(CustomersWorkspaceTest, ACustomersChangeFromElsewhereReloadsTheList) {
  open(CustomersWorkspaceMode::customers);
  ASSERT_TRUE(screen->state().rows().isEmpty());
  addCustomer("cust-1", "Ravi", "9876543210", 0);  // as a pull from the cloud writes it
  // The direct insert went around the repository, so its signal is raised by hand.
  emit world.offline.repository.changes().customersChanged();
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().rows().size() == 1; }, 1000));
  // A reload prompted from outside is not a change made on this screen, so it is not reported as
  // one.
  EXPECT_EQ(world.dataChangedCalls, 0);
}

}  // namespace
