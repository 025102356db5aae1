/*
 * Drives the billing widgets with simulated keys and clicks and checks what they show, store and
 * report. Timed behaviour runs on a ManualScheduler, so a wait passes when a test calls advance,
 * not with real time. The scan field and the two dialogs are first tested on their own; the
 * fixture then opens a whole workspace over an offline store. There a scan goes from the field
 * through the lookup into the cart state, and the checks read the result back from the rebuilt
 * widgets. Tests that need goods store the business before they scan, and call settle() where
 * layout, focus or shell callbacks arrive through the event queue.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "app/i18n/language_scope.h"
#include "app/kit/elided_label.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/toolkit/snack_bar_host.h"
#include "billing_test_support.h"
#include "core/i18n/translations.h"
#include "core/offline/offline_repository.h"
#include "features/billing/add_item_toast.h"
#include "features/billing/billing_panels.h"
#include "features/billing/billing_scan_field.h"
#include "features/billing/billing_workspace.h"
#include "features/billing/inline_customer_dialog.h"
#include "features/billing/invoice_history_panel.h"
#include "features/billing/scanner_capture_dialog.h"
#include "support/run_task.h"

using namespace std::chrono_literals;

namespace {

// Keys must go to the inner line edit, since QTest delivers them straight to the widget it is
// given and not to a child of it.
QLineEdit* scanEditor(BillingScanField& field) { return field.input()->lineEdit(); }

TEST(BillingScanField, SubmitsA4CharacterCode350msAfterTheLastKey) {
  ManualScheduler scheduler;
  BillingScanField field(scheduler);
  QSignalSpy submitted(&field, &BillingScanField::submitted);

  // Three characters stay below the length that starts the automatic submit, so even two seconds
  // bring no signal. The fourth character below starts the wait.
  QTest::keyClicks(scanEditor(field), "890");
  scheduler.advance(2s);
  EXPECT_EQ(submitted.count(), 0);  // three characters wait for Enter

  QTest::keyClicks(scanEditor(field), "1");
  scheduler.advance(349ms);
  EXPECT_EQ(submitted.count(), 0);
  // This key comes at 349 ms of the first wait. Had that wait kept running, it would submit 1 ms
  // into the next advance; instead the code goes out 350 ms after this key, with all five
  // characters.
  QTest::keyClicks(scanEditor(field), "2");  // every key restarts the wait
  scheduler.advance(349ms);
  EXPECT_EQ(submitted.count(), 0);
  scheduler.advance(1ms);
  ASSERT_EQ(submitted.count(), 1);
  EXPECT_EQ(submitted[0][0].toString(), "89012");
  // The wait runs once: more time without a key must not send the same code again.
  scheduler.advance(5s);
  EXPECT_EQ(submitted.count(), 1);
}

TEST(BillingScanField, EnterSubmitsAtOnceAndCancelsTheAutomaticSubmit) {
  ManualScheduler scheduler;
  BillingScanField field(scheduler);
  QSignalSpy submitted(&field, &BillingScanField::submitted);

  // The clock does not move while these keys are typed, so the automatic submit is still waiting
  // when Enter comes.
  QTest::keyClicks(scanEditor(field), "8901234567890");
  EXPECT_TRUE(field.hasPendingSubmit());
  QTest::keyClick(scanEditor(field), Qt::Key_Return);
  ASSERT_EQ(submitted.count(), 1);
  EXPECT_EQ(submitted[0][0].toString(), "8901234567890");
  EXPECT_FALSE(field.hasPendingSubmit());
  scheduler.advance(2s);
  EXPECT_EQ(submitted.count(), 1);  // looked up once
}

// Sends one key press to the dialog's focus area, optionally as a key's auto-repeat.
void press(ScannerCaptureDialog& dialog, Qt::Key key, const QString& text = {}, bool autoRepeat = false) {
  // The event can live on the stack because sendEvent handles it before returning and takes no
  // ownership, which postEvent would. The caller can check the dialog directly afterwards.
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
  QApplication::sendEvent(dialog.focusArea(), &event);
}

// Every character is sent with the key code of A, so the buffer can only be right if the dialog
// reads the event's text and not its key.
void type(ScannerCaptureDialog& dialog, const QString& text) {
  for (const QChar c : text) press(dialog, Qt::Key_A, QString(c));
}

TEST(ScannerCaptureDialog, TabOrEnterSubmitsTheBufferAndRepeatsAndControlsAreIgnored) {
  ManualScheduler scheduler;
  QStringList codes;
  // One answer for each expected lookup: 12 and 1234 are refused, ABC123 is accepted. There is no
  // fourth answer to take, so an extra lookup breaks the test and does not go unnoticed.
  QList<bool> answers{false, false, true};
  ScannerCaptureDialog dialog(
      [&](const QString& code) {
        codes << code;
        return answers.takeFirst();
      },
      scheduler);
  dialog.show();

  type(dialog, "12");
  press(dialog, Qt::Key_A, "3", /*autoRepeat=*/true);  // a held key adds nothing
  press(dialog, Qt::Key_A, QString(QChar(0x1b)));      // a control character neither
  press(dialog, Qt::Key_Shift);                        // no characters at all
  EXPECT_EQ(dialog.buffer(), "12");
  // Qt by default uses Tab to move the focus. The dialog has to take it as the end of a scan, as
  // many scanners send Tab after the code.
  press(dialog, Qt::Key_Tab);
  EXPECT_EQ(codes, QStringList{"12"});
  EXPECT_EQ(dialog.errorText(), "No item found for scan: 12");
  // A refused code is dropped from the buffer, so the next scan does not get appended to it.
  EXPECT_TRUE(dialog.buffer().isEmpty());
  EXPECT_TRUE(dialog.isVisible());

  // Backspace drops the last character; the automatic submit scheduled for 12345 then
  // finds the buffer changed and does nothing.
  type(dialog, "12345");
  EXPECT_FALSE(dialog.errorText().has_value());  // a new key clears the message
  press(dialog, Qt::Key_Backspace);
  EXPECT_EQ(dialog.buffer(), "1234");
  scheduler.advance(1s);
  // The list still holds just the 12 from before. 1234 is long enough for an automatic submit, but
  // Backspace starts no new wait, so it stays until a key such as Enter sends it.
  EXPECT_EQ(codes.size(), 1);

  press(dialog, Qt::Key_Enter);  // numpad Enter
  EXPECT_EQ(codes, (QStringList{"12", "1234"}));
  // The refused 1234 was cleared when it was looked up, so this Enter meets an empty buffer and
  // the callback is not called.
  press(dialog, Qt::Key_Return);  // empty buffer: nothing to submit
  EXPECT_EQ(codes.size(), 2);

  // Without Enter: 350 ms after the last character.
  type(dialog, "ABC123");
  scheduler.advance(349ms);
  EXPECT_EQ(codes.size(), 2);
  scheduler.advance(1ms);
  EXPECT_EQ(codes.last(), "ABC123");
  EXPECT_FALSE(dialog.isVisible());  // added: closed
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ScannerCaptureDialog, ACallbackThatThrowsEndsProcessingSoTheNextScanIsTaken) {
  ManualScheduler scheduler;
  int calls = 0;
  ScannerCaptureDialog dialog(
      [&](const QString&) -> bool {
        // The first call stands for a lookup against a store that is not ready, the second for one
        // that succeeds.
        if (++calls == 1) throw StateError(QStringLiteral("Offline database is not initialized."));
        return true;
      },
      scheduler);
  dialog.show();
  type(dialog, "8901");
  press(dialog, Qt::Key_Return);
  // If the processing state survived the exception, the second scan below would be held back and
  // calls would stay at 1.
  EXPECT_FALSE(dialog.isProcessing());
  // The dialog shows the bare message of the StateError. The workspace's own error label puts "Bad
  // state: " before the same message.
  EXPECT_EQ(dialog.errorText(), "Offline database is not initialized.");
  EXPECT_TRUE(dialog.isVisible());

  type(dialog, "8901");
  press(dialog, Qt::Key_Return);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(ScannerCaptureDialog, TakesTheFocusBackWithinASecond) {
  ManualScheduler scheduler;
  QWidget window;
  auto* other = new QLineEdit(&window);
  window.show();
  // The dialog is a child of the window but lives on the stack, so it must be declared after it:
  // it is then destroyed first and leaves the window's children. The other way round the window
  // would delete an object on the stack.
  ScannerCaptureDialog dialog([](const QString&) { return false; }, scheduler, &window);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  // The focus is taken away in two steps, first asked for by another widget and then dropped by
  // the focus area, so that the advance below has something to restore.
  other->setFocus();
  dialog.focusArea()->clearFocus();
  scheduler.advance(1s);
  EXPECT_TRUE(dialog.focusArea()->hasFocus() || QApplication::focusWidget() == dialog.focusArea());
}

TEST(InlineCustomerDialog, ChecksNameThenPhoneAndReturnsTheTrimmedInput) {
  struct Case {
    const char* name;
    const char* phone;
    std::optional<QString> error;
  };
  // The rows sit at the edges of the rules. One letter or only spaces is no name, while two
  // letters are enough. A phone has exactly ten digits, so nine and eleven fail, and a first digit
  // of 5 fails where 6 and 9 pass.
  const Case cases[] = {
      {"A", "9876543210", "Enter customer name."},
      {"   ", "9876543210", "Enter customer name."},
      {"A", "12", "Enter customer name."},  // only the first failure
      {"Al", "5876543210", "Enter a valid 10-digit phone."},
      {"Al", "987654321", "Enter a valid 10-digit phone."},
      {"Al", "98765432101", "Enter a valid 10-digit phone."},
      {"Al", "9876543210", std::nullopt},
      {"Al", "6000000000", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InlineCustomerDialog::check(c.name, c.phone), c.error) << c.name << c.phone;

  // The word passed in is what the dialog calls a customer, and it ends up in the title.
  InlineCustomerDialog dialog(QStringLiteral("Client"));
  EXPECT_EQ(dialog.findChild<QLabel*>("customerDialogTitle")->text(), "Add Client");
  auto* name = dialog.findChild<SVInput*>("customerName");
  auto* phone = dialog.findChild<SVInput*>("customerPhone");
  QTest::keyClicks(name->lineEdit(), "  Ravi Kumar ");
  QTest::keyClicks(phone->lineEdit(), "98a76-5432 10");  // only digits are taken
  // The letter, the dash and the space are dropped while typing, which leaves the ten digits that
  // the check asks for.
  EXPECT_EQ(phone->text(), "9876543210");
  dialog.show();
  // A QDialog normally clicks its default button on Enter. Here that would save a customer whose
  // phone may not be typed yet.
  QTest::keyClick(name->lineEdit(), Qt::Key_Return);  // Enter does not save
  EXPECT_FALSE(dialog.result().has_value());
  EXPECT_TRUE(dialog.isVisible());

  QTest::mouseClick(dialog.findChild<SVButton*>("customerDialogSave"), Qt::LeftButton);
  ASSERT_TRUE(dialog.result().has_value());
  // The outer spaces typed around the name are gone and the one between the words stays. The saved
  // input is set only after the check passes.
  EXPECT_EQ(*dialog.result(), (CreateCustomerInput{.name = "Ravi Kumar", .phone = "9876543210"}));
  EXPECT_FALSE(dialog.isVisible());
}

// Opens the workspace inside a window and reads its cart back as text. The order of the fields
// matters: they are destroyed in reverse, so the window goes first and takes the workspace with it
// while the scheduler and the world it was given still exist.
class BillingWorkspaceTest : public ::testing::Test {
 protected:
  WorkspaceWorld world;
  ManualScheduler scheduler;
  QWidget window;

  BillingWorkspace* open() {
    // The window owns the workspace, so a test does not delete it. What the workspace reads while
    // it is built, such as the language scope, must be in place before this call.
    auto* workspace = new BillingWorkspace(world.context(), &window, scheduler);
    // 900 is the smallest width at which picker and checkout stand side by side, so tests start in
    // that layout unless they resize.
    window.resize(900, 700);
    workspace->resize(900, 700);
    window.show();
    return workspace;
  }
  // Each cart tile as "name x quantity @ rate = gross".
  static QStringList cartLines(BillingWorkspace& workspace) {
    QStringList lines;
    for (QFrame* line : workspace.findChildren<QFrame*>("cartLine")) {
      // The text comes from the widgets and not from the cart state, so a tile that was not
      // refreshed shows up as a wrong line.
      lines << line->findChild<QLabel*>("cartLineName")->text() + " x " +
                   line->findChild<SVInput*>("cartLineQuantity")->text() + " @ " +
                   line->findChild<SVInput*>("cartLineRate")->text() + " = " +
                   line->findChild<QLabel*>("cartLineTotal")->text();
    }
    return lines;
  }
  static void settle() {
    // One pass may not be enough, because handling an event can post others, for example a layout
    // request after a rebuild. Objects released with deleteLater are not sure to be gone
    // afterwards.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  static void scan(BillingWorkspace& workspace, const QString& code) {
    // Enter submits at once, so callers need not advance the scheduler to get the lookup.
    QTest::keyClicks(scanEditor(*workspace.scanField()), code);
    QTest::keyClick(scanEditor(*workspace.scanField()), Qt::Key_Return);
  }
};

TEST_F(BillingWorkspaceTest, AThrowingLookupDoesNotBlockTheNextScan) {
  BillingWorkspace* workspace = open();  // nothing stored: every lookup refuses
  scan(*workspace, "8901");
  EXPECT_FALSE(workspace->state().isScanning());
  EXPECT_EQ(workspace->findChild<QLabel*>("billingError")->text(),
            "Bad state: Offline database is not initialized.");
  SnackBarHost* snack = SnackBarHost::find(workspace);
  ASSERT_NE(snack, nullptr);
  EXPECT_EQ(snack->tone(), SnackTone::error);
  // The field is emptied after a failed lookup too. Otherwise the next scan would be appended and
  // read as 89018901.
  EXPECT_TRUE(workspace->scanField()->text().isEmpty());

  // The workspace stays open while the store is filled, so the second lookup must ask the store
  // again and not remember the first failure.
  storeBusiness(world);
  scan(*workspace, "8901");
  EXPECT_EQ(cartLines(*workspace).size(), 1);
  // isVisibleTo asks whether the label itself is hidden within the workspace, whatever the state
  // of the window around it.
  EXPECT_FALSE(workspace->findChild<QLabel*>("billingError")->isVisibleTo(workspace));
}

TEST_F(BillingWorkspaceTest, ANewToastReplacesTheOneOnShowAndGoesAfter1500ms) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  scan(*workspace, "8901");
  // The first toast would end at 1500 ms. The second comes at 1000 ms and ends at 2500 ms, so the
  // advances below look at 2000 ms, where it must still be there, and at 2500 ms, where it must be
  // gone.
  scheduler.advance(1000ms);
  scan(*workspace, "8901");
  const QList<QFrame*> toasts = workspace->findChildren<QFrame*>("addItemToast");
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts[0]->findChild<ElidedLabel*>("addItemToastDetail")->text(), "Rice • Qty 2");
  // The second scan raises the quantity of the same line. 2 x 55 is 110, 5 % GST adds 5.50, and
  // 115.50 is shown as ₹116.
  EXPECT_EQ(cartLines(*workspace), QStringList{"Rice x 2 @ 55 = ₹116"});

  scheduler.advance(1000ms);  // the first toast's time is up, not the second's
  EXPECT_NE(workspace->toaster().current(), nullptr);
  scheduler.advance(500ms);
  EXPECT_EQ(workspace->toaster().current(), nullptr);
  EXPECT_TRUE(workspace->findChildren<QFrame*>("addItemToast").isEmpty());
}

TEST_F(BillingWorkspaceTest, TheScannerDialogAddsThroughTheWorkspaceAndAnUnknownCodeKeepsItOpen) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  workspace->openScannerCapture();
  auto* dialog = workspace->findChild<ScannerCaptureDialog*>("scannerCaptureDialog");
  ASSERT_NE(dialog, nullptr);
  type(*dialog, "0000");
  press(*dialog, Qt::Key_Tab);
  EXPECT_EQ(dialog->errorText(), "No item found for scan: 0000");
  // The dialog's lookup runs through the workspace, which reports the miss in its own snack bar as
  // well, so the message appears in both places.
  EXPECT_EQ(SnackBarHost::find(workspace)->lastMessage(), "No item found for scan: 0000");
  type(*dialog, "8901");
  press(*dialog, Qt::Key_Tab);
  EXPECT_FALSE(dialog->isVisible());
  // The refused 0000 left nothing in the cart; the one line comes from 8901.
  EXPECT_EQ(cartLines(*workspace).size(), 1);
}

TEST_F(BillingWorkspaceTest, SaveStoresTheSaleShowsTheConfirmationAndOpensThePreview) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  scan(*workspace, "8901");
  QTest::mouseClick(workspace->findChild<SVButton*>("saveInvoiceButton"), Qt::LeftButton);
  // The host hears of the sale once, although saving changes the invoice, the cart and the
  // preview.
  EXPECT_EQ(world.dataChangedCalls, 1);
  EXPECT_TRUE(cartLines(*workspace).isEmpty());
  EXPECT_TRUE(SnackBarHost::find(workspace)->lastMessage().contains(" saved offline. Pending sync: "));
  EXPECT_NE(window.findChild<QDialog*>("invoicePreviewSheet"), nullptr);
}

TEST_F(BillingWorkspaceTest, TheQuickCustomerDialogSavesSelectsAndConfirms) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  QTest::mouseClick(workspace->findChild<SVButton*>("addCustomerButton"), Qt::LeftButton);
  auto* dialog = workspace->findChild<InlineCustomerDialog*>("inlineCustomerDialog");
  ASSERT_NE(dialog, nullptr);
  auto* save = dialog->findChild<SVButton*>("customerDialogSave");
  // The refused save must leave the dialog open and usable, since the same dialog and button are
  // used again below.
  QTest::mouseClick(save, Qt::LeftButton);  // nothing typed
  EXPECT_EQ(dialog->findChild<QLabel*>("customerDialogError")->text(), "Enter customer name.");
  QTest::keyClicks(dialog->findChild<SVInput*>("customerName")->lineEdit(), "Zeenat");
  QTest::keyClicks(dialog->findChild<SVInput*>("customerPhone")->lineEdit(), "9876500011");
  QTest::mouseClick(save, Qt::LeftButton);

  EXPECT_EQ(world.dataChangedCalls, 1);
  EXPECT_TRUE(
      SnackBarHost::find(workspace)->lastMessage().startsWith("Customer saved offline. Pending sync: "));
  // Collecting every checked chip shows two things at once: the new customer is selected and no
  // other chip stayed checked.
  QStringList selected;
  for (QPushButton* chip : workspace->findChildren<QPushButton*>("customerChip")) {
    if (chip->isChecked()) selected << chip->text();
  }
  EXPECT_EQ(selected, QStringList{"Zeenat"});
}

// The quick dialog empties the customer search; the field shows that, so the next key
// searches for itself and not after the old query.
TEST_F(BillingWorkspaceTest, TheCustomerSearchFieldShowsTheSearchTheQuickDialogCleared) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  QLineEdit* search = workspace->findChild<SVInput*>("customerSearch")->lineEdit();
  QTest::keyClicks(search, "An");
  ASSERT_EQ(workspace->state().customerSearchText, "An");
  QTest::mouseClick(workspace->findChild<SVButton*>("addCustomerButton"), Qt::LeftButton);
  auto* dialog = workspace->findChild<InlineCustomerDialog*>("inlineCustomerDialog");
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(dialog->findChild<SVInput*>("customerName")->lineEdit(), "Zeenat");
  QTest::keyClicks(dialog->findChild<SVInput*>("customerPhone")->lineEdit(), "9876500011");
  QTest::mouseClick(dialog->findChild<SVButton*>("customerDialogSave"), Qt::LeftButton);
  ASSERT_TRUE(workspace->state().customerSearchText.isEmpty());
  EXPECT_EQ(search->text(), "");

  // Had the field kept its old text, these keys would make AnZee and find nobody. The search now
  // leaves one chip, still selected from the quick dialog.
  QTest::keyClicks(search, "Zee");
  EXPECT_EQ(workspace->state().customerSearchText, "Zee");
  QStringList chips;
  for (QPushButton* chip : workspace->findChildren<QPushButton*>("customerChip"))
    chips << chip->text() + (chip->isChecked() ? " (selected)" : "");
  EXPECT_EQ(chips, QStringList{"Zeenat (selected)"});
}

// A refused quantity or rate stays typed in its field beside the error; an accepted
// change shows the new value, and the other lines keep what is typed in them.
TEST_F(BillingWorkspaceTest, ARefusedQuantityOrRateKeepsTheTypedTextWithItsError) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  QApplication::setActiveWindow(&window);
  scan(*workspace, "8901");
  // A second line is put in through the state, without a scan, so that the test can see what a
  // refusal on one line does to the other.
  ASSERT_TRUE(workspace->state().addItem(productItem("prod-9", "Soap", 20, 0, 10)));
  settle();
  ASSERT_EQ(workspace->findChildren<QFrame*>("cartLine").size(), 2);
  // The tile is looked up by item id on each use. A cart change can rebuild the tiles, and a
  // pointer kept from before could then point to a deleted one.
  const auto tile = [&](const char* itemId) -> QFrame* {
    for (QFrame* line : workspace->findChildren<QFrame*>("cartLine"))
      if (line->property("itemId") == itemId) return line;
    return nullptr;
  };
  const auto field = [&](const char* itemId, const char* name) {
    return tile(itemId)->findChild<SVInput*>(name)->lineEdit();
  };

  // Selecting the old text makes the typed text replace it. Focus works here because the window
  // was made active at the start of the test.
  const auto submit = [&](QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
  };
  auto* error = workspace->findChild<QLabel*>("billingError");

  QTest::keyClicks(field("prod-9", "cartLineRate"), "9");  // typed in the other line, not submitted
  submit(field("prod-1", "cartLineQuantity"), "50");       // Rice has 40 in stock
  EXPECT_EQ(error->text(), "Low stock for Rice.");
  EXPECT_EQ(field("prod-1", "cartLineQuantity")->text(), "50");
  EXPECT_TRUE(field("prod-9", "cartLineRate")->text().endsWith("9"));

  // The second refusal is on the other field of the same line. The typed 50 must survive it, while
  // the cart still holds the quantity 1 it had before both attempts.
  submit(field("prod-1", "cartLineRate"), "0");
  EXPECT_EQ(error->text(), "Price must be greater than zero.");
  EXPECT_EQ(field("prod-1", "cartLineRate")->text(), "0");
  EXPECT_EQ(field("prod-1", "cartLineQuantity")->text(), "50");
  EXPECT_EQ(workspace->state().cart().at(0).quantity, 1);

  // The value changes by other means: the field starts over with it.
  QTest::mouseClick(tile("prod-1")->findChild<QAbstractButton*>("cartLineIncrease"), Qt::LeftButton);
  settle();
  // The button counts from the stored quantity, so 1 becomes 2, and not from the refused 50. The
  // refused rate is thrown away with it and shows the stored 55 again.
  EXPECT_EQ(field("prod-1", "cartLineQuantity")->text(), "2");
  EXPECT_EQ(field("prod-1", "cartLineRate")->text(), "55");
  EXPECT_FALSE(error->isVisibleTo(workspace));
}

// The quick dialog's fields are 420 wide in a window of 480 or more; in a narrower one
// the dialog keeps 12 px from each side of the window and its fields fit inside.
TEST_F(BillingWorkspaceTest, TheQuickCustomerDialogNarrowsBelowA480Window) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  // 480 and 479 stand on either side of the limit; 1000 and 360 show that each rule also holds
  // away from it.
  for (const int width : {1000, 480, 479, 360}) {
    SCOPED_TRACE(width);
    window.resize(width, 700);
    settle();
    QTest::mouseClick(workspace->findChild<SVButton*>("addCustomerButton"), Qt::LeftButton);
    auto* dialog = workspace->findChild<InlineCustomerDialog*>("inlineCustomerDialog");
    ASSERT_NE(dialog, nullptr);
    settle();
    const int field = dialog->findChild<SVInput*>("customerName")->width();
    if (width >= 480) {
      EXPECT_EQ(field, 420);
    } else {
      // 24 is the 12 px margin on both sides, so at 360 the dialog may be at most 336 wide.
      EXPECT_LE(dialog->width(), width - 24);
      EXPECT_LT(field, 420);
      EXPECT_EQ(dialog->findChild<SVInput*>("customerPhone")->width(), field);
    }
    dialog->reject();
    settle();
    // processEvents alone may leave objects marked with deleteLater alive. Flushing them here
    // keeps the next round's findChild from returning the closed dialog of this width.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Built straight under a Hindi scope (not through the shell), the catalogue and checkout
// parts read the language in their constructors too.
TEST_F(BillingWorkspaceTest, EveryPartBuiltUnderAHindiScopeIsInHindi) {
  storeBusiness(world);
  // The scope must be in the window before open(), because the parts look up their language while
  // they are built. The window owns it.
  new AppLanguageScope(&window, QStringLiteral("hi"));
  BillingWorkspace* workspace = open();
  const auto hindi = [](const char* english) {
    return translateStorvella(QString::fromUtf8(english), QStringLiteral("hi"));
  };
  EXPECT_EQ(workspace->catalogPicker()->searchField()->lineEdit()->placeholderText(), hindi("Search item"));
  EXPECT_EQ(workspace->findChild<SVInput*>("customerSearch")->lineEdit()->placeholderText(),
            hindi("Search Customer"));
  EXPECT_EQ(workspace->findChild<SVButton*>("addCustomerButton")->accessibleName(), hindi("Add Customer"));
  EXPECT_EQ(workspace->findChild<SVButton*>("saveInvoiceButton")->accessibleName(),
            hindi("Save offline invoice"));
}

TEST_F(BillingWorkspaceTest, PickerAndCheckoutSideBySideFrom900AndStackedBelow) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  // The widths go from stacked to side by side and back again, so the same workspace must also
  // undo the wide layout.
  for (const auto& [width, sideBySide] :
       {std::pair{899, false}, std::pair{900, true}, std::pair{420, false}}) {
    SCOPED_TRACE(width);
    workspace->resize(width, 700);
    settle();
    EXPECT_EQ(workspace->isSideBySide(), sideBySide);
    const QWidget* picker = workspace->findChild<QWidget*>("catalogPickerCard");
    const QWidget* checkout = workspace->findChild<QWidget*>("checkoutCard");
    // Both cards are mapped to the workspace, since positions relative to different parents could
    // not be compared.
    const QPoint pickerAt = picker->mapTo(workspace, QPoint());
    const QPoint checkoutAt = checkout->mapTo(workspace, QPoint());
    if (sideBySide) {
      EXPECT_EQ(pickerAt.y(), checkoutAt.y());
      EXPECT_GT(checkoutAt.x(), pickerAt.x() + picker->width());
    } else {
      EXPECT_EQ(pickerAt.x(), checkoutAt.x());
      EXPECT_GE(checkoutAt.y(), pickerAt.y() + picker->height() + 12);
    }
  }
}

TEST_F(BillingWorkspaceTest, ACartTileKeepsItsControlsInOneRowFrom390) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  workspace->state().addItem(productItem("p-9", "Soap", 12.5, 0, 10));
  for (const auto& [controls, oneRow] : {std::pair{389, false}, std::pair{390, true}}) {
    SCOPED_TRACE(controls);
    // The limit applies to the space inside the padding, so the padding is added on both sides to
    // give the controls exactly 389 or 390. Index 0 is the Soap, the only line in the cart.
    BillingCartLineTile tile(workspace->state(), 0);
    tile.resize(controls + 2 * BillingCartLineTile::kPadding, 200);
    tile.show();
    settle();
    EXPECT_EQ(tile.controlsInOneRow(), oneRow);
    const QWidget* stepper = tile.findChild<QWidget*>("cartLineStepper");
    const QWidget* rate = tile.findChild<QWidget*>("cartLineRate");
    // In one row the two overlap in height, so the rate starts above the stepper's lower edge.
    // When the row wraps, the rate starts at or below that edge.
    EXPECT_EQ(rate->geometry().top() < stepper->geometry().bottom(), oneRow);
  }
}

// The rate field used to show the price rounded to rupees, so Enter without an edit
// stored the rounded price.
TEST_F(BillingWorkspaceTest, EnterInAnUntouchedRateFieldKeepsThePaise) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  workspace->state().addItem(productItem("p-9", "Soap", 12.5, 0, 10));
  auto* rate = workspace->findChild<SVInput*>("cartLineRate");
  EXPECT_EQ(rate->text(), "12.5");
  QTest::keyClick(rate->lineEdit(), Qt::Key_Return);
  // An exact comparison is fine for 12.5, which a double holds without rounding.
  EXPECT_EQ(workspace->state().cart().at(0).unitPrice, 12.5);
  EXPECT_EQ(workspace->findChild<QLabel*>("cartLineTotal")->text(), "₹13");  // money rounds only the display
  EXPECT_FALSE(workspace->state().errorText());
}

TEST_F(BillingWorkspaceTest, ShownTextsOfTilesChipsAndTheCartHeader) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  QFrame* rice = nullptr;
  for (QFrame* tile : workspace->findChildren<QFrame*>("catalogTile")) {
    if (tile->property("itemId") == "prod-1") rice = tile;
  }
  ASSERT_NE(rice, nullptr);
  EXPECT_EQ(rice->findChild<ElidedLabel*>("catalogTileDetail")->text(),
            "Grocery - Exp 2025-12-31 - Stock 40 kg");
  EXPECT_EQ(rice->findChild<QLabel*>("selectedQtyChip"), nullptr);
  EXPECT_EQ(workspace->findChild<QLabel*>("cartCount")->text(), "No product selected yet");
  QTest::mouseClick(rice->findChild<SVButton*>("catalogAddButton"), Qt::LeftButton);
  // The tiles are searched again, because adding to the bill may have replaced the one clicked.
  for (QFrame* tile : workspace->findChildren<QFrame*>("catalogTile")) {
    if (tile->property("itemId") == "prod-1")
      EXPECT_EQ(tile->findChild<QLabel*>("selectedQtyChip")->text(), "In bill x1");
  }
  EXPECT_EQ(workspace->findChild<QLabel*>("cartCount")->text(), "1 line • 1 item");
  // One Rice at 55 with 5 % GST is 57.75, shown as ₹58.
  EXPECT_EQ(workspace->findChild<QLabel*>("cartTotal")->text(), "₹58");
  QStringList chips;
  for (QPushButton* chip : workspace->findChildren<QPushButton*>("customerChip")) chips << chip->text();
  EXPECT_EQ(chips, (QStringList{"Anil", "Bina - ₹121 due"}));

  BillingCatalogItem item = productItem("p-1", "Shirt", 100, 0, 12.5);
  item.unit = "kg";
  item.templateFields = StringMap{{"size", "XL"}, {"color", " Red "}, {"batchNumber", " "}};
  // Values are trimmed, so " Red " gives Red, and a blank batch number leaves just its label.
  EXPECT_EQ(billingCatalogSummary(item), "XL / Red / Batch");
  // A fractional stock is written with two decimals, while the whole 40 of the Rice tile above has
  // none.
  EXPECT_EQ(catalogStockText(item), "Stock 12.50 kg");
  EXPECT_EQ(catalogStockText(serviceItem("s-1", "Repair", 300)), "service");
  EXPECT_EQ(billingCatalogSummary(serviceItem("s-1", "Repair", 300)), "");
  item.templateFields = StringMap{{"warrantyMonths", "12"}, {"cartonQuantity", "24"}, {"mrp", ""}};
  // The parts come in an order fixed by the summary, neither that of this list nor an alphabetical
  // one.
  EXPECT_EQ(billingCatalogSummary(item), "MRP / 12m warranty / 24 per carton");
}

TEST_F(BillingWorkspaceTest, BackFromTheHistoryReturnsToTheNewBillWithTheScanFieldFocused) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  QApplication::setActiveWindow(&window);
  // Empty until the workspace first calls the shell, so the check for false below cannot pass on
  // an unset value.
  std::optional<bool> bar;
  PosShellState::BackHandler handler;
  ModuleShellInputs inputs;
  inputs.billing = {true, QStringLiteral("today")};
  inputs.setBottomBarVisible = [&](bool visible) { bar = visible; };
  inputs.setBackHandler = [&](PosShellState::BackHandler h) { handler = std::move(h); };
  workspace->receiveShellInputs(inputs);
  // The view switches within the call. The shell callbacks are checked only after the event queue
  // has run.
  EXPECT_EQ(workspace->view(), BillingView::history);
  settle();
  EXPECT_EQ(bar, false);
  ASSERT_TRUE(handler);
  ASSERT_NE(workspace->historyPanel(), nullptr);
  EXPECT_EQ(workspace->historyPanel()->model().dateFilter(), InvoiceDateFilter::today);

  // The answer has three values: true when the workspace used the back step itself, false when it
  // was already on the new bill, and none when the screen is gone.
  EXPECT_EQ(runTask(handler()), true);
  settle();
  EXPECT_EQ(workspace->view(), BillingView::newBill);
  EXPECT_EQ(bar, true);
  EXPECT_TRUE(scanEditor(*workspace->scanField())->hasFocus());
  EXPECT_EQ(runTask(handler()), false);  // the shell goes on

  // The same mode again changes nothing; the shell asking for a new bill and then for
  // the week's history on the same screen does.
  workspace->receiveShellInputs(inputs);
  settle();
  EXPECT_EQ(workspace->view(), BillingView::newBill);
  // The request for a new bill in between makes the next history request a change again. Both come
  // without settling between them, and the last one decides.
  inputs.billing = {false, QStringLiteral("today")};
  workspace->receiveShellInputs(inputs);
  inputs.billing = {true, QStringLiteral("week")};
  workspace->receiveShellInputs(inputs);
  settle();
  EXPECT_EQ(workspace->view(), BillingView::history);
  EXPECT_EQ(bar, false);
  EXPECT_EQ(workspace->historyPanel()->model().dateFilter(), InvoiceDateFilter::week);
  // A handler outliving its screen answers nothing.
  delete workspace;
  // The workspace was deleted by hand, which also takes it out of the window's children, so the
  // window will not delete it again. The handler copied by the test must notice this and not touch
  // the dead screen.
  EXPECT_EQ(runTask(handler()), std::nullopt);
}

TEST_F(BillingWorkspaceTest, AFullCreditSaleByKeyboardOnly) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  QApplication::setActiveWindow(&window);
  settle();
  ASSERT_TRUE(scanEditor(*workspace->scanField())->hasFocus());
  // A wedge scanner types into the focused field.
  for (int i = 0; i < 2; ++i) {
    // The target is asked for anew each time, as a real scanner types wherever the focus is. If
    // the first scan moved the focus, the second would miss the field.
    QTest::keyClicks(QApplication::focusWidget(), "8901");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  EXPECT_EQ(cartLines(*workspace), QStringList{"Rice x 2 @ 55 = ₹116"});

  const auto press = [](QWidget* widget, Qt::Key key) {
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, key);
  };
  QLineEdit* quantity = workspace->findChild<SVInput*>("cartLineQuantity")->lineEdit();
  quantity->setFocus(Qt::TabFocusReason);
  // Without selecting all first, the 3 would be added to the 2 already there.
  QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(quantity, "3");
  QTest::keyClick(quantity, Qt::Key_Return);
  // 3 x 55 is 165, and 8.25 GST makes 173.25. The tile shows ₹173, while the stored total checked
  // below keeps the paise.
  EXPECT_EQ(cartLines(*workspace), QStringList{"Rice x 3 @ 55 = ₹173"});

  for (QPushButton* chip : workspace->findChildren<QPushButton*>("customerChip")) {
    if (chip->property("customerId") == "cust-2") press(chip, Qt::Key_Space);
  }
  EXPECT_EQ(workspace->state().selectedCustomerId(), "cust-2");
  press(workspace->findChild<QPushButton*>("paymentChip_credit"), Qt::Key_Space);
  ASSERT_TRUE(workspace->findChild<QWidget*>("creditFields")->isVisibleTo(workspace));
  QLineEdit* due = workspace->findChild<SVInput*>("dueDateField")->lineEdit();
  due->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(due, "2026-04-30");
  press(workspace->findChild<SVButton*>("saveInvoiceButton"), Qt::Key_Space);
  settle();

  EXPECT_TRUE(SnackBarHost::find(workspace)->lastMessage().contains(" saved offline. Pending sync: "));
  EXPECT_TRUE(cartLines(*workspace).isEmpty());
  const QList<InvoiceHistoryEntry> stored = world.offline.repository.loadRecentInvoiceHistory();
  // The fixture brings two invoices, and this sale is the third. The history has the newest first.
  ASSERT_EQ(stored.size(), 3);
  EXPECT_EQ(stored.first().customerName, "Bina");
  EXPECT_EQ(stored.first().paymentMethod, LocalPaymentMethod::credit);
  EXPECT_EQ(stored.first().lineCount, 1);
  EXPECT_DOUBLE_EQ(stored.first().totalAmount, 173.25);
  EXPECT_EQ(world.offline.repository.loadInvoicePreview(stored.first().invoiceLocalId).dueDate,
            DateTime::local(2026, 4, 30));
  // The preview opened by the sale holds the keyboard, so it has to close before the scan field
  // can have the focus.
  window.findChild<QDialog*>("invoicePreviewSheet")->close();
  settle();
  EXPECT_TRUE(scanEditor(*workspace->scanField())->hasFocus());
}

// The preview after a sale holds the keyboard: a scanner burst must not reach the cart
// behind it, and Escape (pressed where the focus is) closes it. Whenever the preview or
// any billing dialog closes, the scan field has the focus again.
TEST_F(BillingWorkspaceTest, TheScanFieldHasTheFocusAgainWheneverAPreviewOrDialogCloses) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  QApplication::setActiveWindow(&window);
  settle();
  // The pointer is kept for the whole test, so the scan field must stay the same widget through
  // sales, previews and dialogs.
  QLineEdit* scanField = scanEditor(*workspace->scanField());
  ASSERT_TRUE(scanField->hasFocus());

  // After a sale.
  QTest::keyClicks(QApplication::focusWidget(), "8901");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::mouseClick(workspace->findChild<SVButton*>("saveInvoiceButton"), Qt::LeftButton);
  settle();
  auto* sheet = window.findChild<QDialog*>("invoicePreviewSheet");
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->isVisible());
  EXPECT_FALSE(scanField->hasFocus()) << "the preview on top has the keyboard";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(scanField->hasFocus());
  // The next burst goes into the new bill.
  QTest::keyClicks(QApplication::focusWidget(), "8901");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(cartLines(*workspace), QStringList{"Rice x 1 @ 55 = ₹58"});

  // The preview's own close button.
  world.offline.clock.advanceMicroseconds(1'000'000);  // a sale of its own instant
  QTest::mouseClick(workspace->findChild<SVButton*>("saveInvoiceButton"), Qt::LeftButton);
  settle();
  sheet = nullptr;
  // The closed preview of the first sale may still be a child of the window under the same name,
  // so the visible one is picked.
  for (auto* shown : window.findChildren<QDialog*>("invoicePreviewSheet"))
    if (shown->isVisible()) sheet = shown;
  ASSERT_NE(sheet, nullptr);
  auto* close = sheet->findChild<QAbstractButton*>("previewClose");
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton);
  settle();
  EXPECT_TRUE(scanField->hasFocus());

  // The quick customer dialog, cancelled.
  QTest::mouseClick(workspace->findChild<SVButton*>("addCustomerButton"), Qt::LeftButton);
  auto* dialog = workspace->findChild<InlineCustomerDialog*>("inlineCustomerDialog");
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->findChild<SVButton*>("customerDialogCancel"), Qt::LeftButton);
  settle();
  // A window of its own: the counter's window gets the keyboard back with its scan field.
  EXPECT_EQ(window.focusWidget(), scanField);
}

TEST_F(BillingWorkspaceTest, TheHistoryOpensAPreviewOfTheTappedInvoice) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  workspace->resize(1000, 700);
  QTest::mouseClick(workspace->findChild<SVButton*>("historyViewButton"), Qt::LeftButton);
  ASSERT_EQ(workspace->view(), BillingView::history);
  auto* all = workspace->findChild<QComboBox*>("historyDateFilter");
  all->setCurrentIndex(static_cast<int>(InvoiceDateFilter::all));
  // setCurrentIndex changes the shown entry but does not emit activated, which QComboBox sends on
  // a user's choice. The test sends it to stand for that choice.
  emit all->activated(all->currentIndex());
  settle();
  const QList<QFrame*> rows = workspace->findChildren<QFrame*>("historyRow");
  ASSERT_EQ(rows.size(), 2);
  // With the newest first, the last row is the older of the two fixture invoices, inv-1. Tapping a
  // row other than the first shows that the preview follows the row.
  QTest::mouseClick(rows.last(), Qt::LeftButton);
  auto* sheet = window.findChild<QDialog*>("invoicePreviewSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->property("invoiceLocalId").toString(), "inv-1");
}

}  // namespace
