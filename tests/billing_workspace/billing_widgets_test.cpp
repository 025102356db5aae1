#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "app/kit/elided_label.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/toolkit/snack_bar_host.h"
#include "billing_test_support.h"
#include "features/billing/add_item_toast.h"
#include "features/billing/billing_scan_field.h"
#include "features/billing/billing_workspace.h"
#include "features/billing/inline_customer_dialog.h"
#include "features/billing/scanner_capture_dialog.h"

using namespace std::chrono_literals;

namespace {

QLineEdit* scanEditor(BillingScanField& field) { return field.input()->lineEdit(); }

TEST(BillingScanField, SubmitsA4CharacterCode350msAfterTheLastKey) {
  ManualScheduler scheduler;
  BillingScanField field(scheduler);
  QSignalSpy submitted(&field, &BillingScanField::submitted);

  QTest::keyClicks(scanEditor(field), "890");
  scheduler.advance(2s);
  EXPECT_EQ(submitted.count(), 0);  // three characters wait for Enter

  QTest::keyClicks(scanEditor(field), "1");
  scheduler.advance(349ms);
  EXPECT_EQ(submitted.count(), 0);
  QTest::keyClicks(scanEditor(field), "2");  // every key restarts the wait
  scheduler.advance(349ms);
  EXPECT_EQ(submitted.count(), 0);
  scheduler.advance(1ms);
  ASSERT_EQ(submitted.count(), 1);
  EXPECT_EQ(submitted[0][0].toString(), "89012");
  scheduler.advance(5s);
  EXPECT_EQ(submitted.count(), 1);
}

TEST(BillingScanField, EnterSubmitsAtOnceAndCancelsTheAutomaticSubmit) {
  ManualScheduler scheduler;
  BillingScanField field(scheduler);
  QSignalSpy submitted(&field, &BillingScanField::submitted);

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
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
  QApplication::sendEvent(dialog.focusArea(), &event);
}

void type(ScannerCaptureDialog& dialog, const QString& text) {
  for (const QChar c : text) press(dialog, Qt::Key_A, QString(c));
}

TEST(ScannerCaptureDialog, TabOrEnterSubmitsTheBufferAndRepeatsAndControlsAreIgnored) {
  ManualScheduler scheduler;
  QStringList codes;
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
  press(dialog, Qt::Key_Tab);
  EXPECT_EQ(codes, QStringList{"12"});
  EXPECT_EQ(dialog.errorText(), "No item found for scan: 12");
  EXPECT_TRUE(dialog.buffer().isEmpty());
  EXPECT_TRUE(dialog.isVisible());

  // Backspace drops the last character; the automatic submit scheduled for 12345 then
  // finds the buffer changed and does nothing.
  type(dialog, "12345");
  EXPECT_FALSE(dialog.errorText().has_value());  // a new key clears the message
  press(dialog, Qt::Key_Backspace);
  EXPECT_EQ(dialog.buffer(), "1234");
  scheduler.advance(1s);
  EXPECT_EQ(codes.size(), 1);

  press(dialog, Qt::Key_Enter);  // numpad Enter
  EXPECT_EQ(codes, (QStringList{"12", "1234"}));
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
        if (++calls == 1) throw StateError(QStringLiteral("Offline database is not initialized."));
        return true;
      },
      scheduler);
  dialog.show();
  type(dialog, "8901");
  press(dialog, Qt::Key_Return);
  EXPECT_FALSE(dialog.isProcessing());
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
  ScannerCaptureDialog dialog([](const QString&) { return false; }, scheduler, &window);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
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

  InlineCustomerDialog dialog(QStringLiteral("Client"));
  EXPECT_EQ(dialog.findChild<QLabel*>("customerDialogTitle")->text(), "Add Client");
  auto* name = dialog.findChild<SVInput*>("customerName");
  auto* phone = dialog.findChild<SVInput*>("customerPhone");
  QTest::keyClicks(name->lineEdit(), "  Ravi Kumar ");
  QTest::keyClicks(phone->lineEdit(), "98a76-5432 10");  // only digits are taken
  EXPECT_EQ(phone->text(), "9876543210");
  dialog.show();
  QTest::keyClick(name->lineEdit(), Qt::Key_Return);  // Enter does not save
  EXPECT_FALSE(dialog.result().has_value());
  EXPECT_TRUE(dialog.isVisible());

  QTest::mouseClick(dialog.findChild<SVButton*>("customerDialogSave"), Qt::LeftButton);
  ASSERT_TRUE(dialog.result().has_value());
  EXPECT_EQ(*dialog.result(), (CreateCustomerInput{.name = "Ravi Kumar", .phone = "9876543210"}));
  EXPECT_FALSE(dialog.isVisible());
}

class BillingWorkspaceTest : public ::testing::Test {
 protected:
  WorkspaceWorld world;
  ManualScheduler scheduler;
  QWidget window;

  BillingWorkspace* open() {
    auto* workspace = new BillingWorkspace(world.context(), &window, scheduler);
    window.resize(900, 700);
    workspace->resize(900, 700);
    window.show();
    return workspace;
  }
  static QStringList cartLines(BillingWorkspace& workspace) {
    QStringList lines;
    for (QLabel* line : workspace.findChildren<QLabel*>("cartLine")) lines << line->text();
    return lines;
  }
  static void scan(BillingWorkspace& workspace, const QString& code) {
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
  EXPECT_TRUE(workspace->scanField()->text().isEmpty());

  storeBusiness(world);
  scan(*workspace, "8901");
  EXPECT_EQ(cartLines(*workspace).size(), 1);
  EXPECT_FALSE(workspace->findChild<QLabel*>("billingError")->isVisibleTo(workspace));
}

TEST_F(BillingWorkspaceTest, ANewToastReplacesTheOneOnShowAndGoesAfter1500ms) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  scan(*workspace, "8901");
  scheduler.advance(1000ms);
  scan(*workspace, "8901");
  const QList<QFrame*> toasts = workspace->findChildren<QFrame*>("addItemToast");
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts[0]->findChild<ElidedLabel*>("addItemToastDetail")->text(), "Rice • Qty 2");
  EXPECT_EQ(cartLines(*workspace), QStringList{"1. Rice  x 2  @ ₹55  =  ₹116"});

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
  EXPECT_EQ(SnackBarHost::find(workspace)->lastMessage(), "No item found for scan: 0000");
  type(*dialog, "8901");
  press(*dialog, Qt::Key_Tab);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(cartLines(*workspace).size(), 1);
}

TEST_F(BillingWorkspaceTest, SaveStoresTheSaleShowsTheConfirmationAndOpensThePreview) {
  storeBusiness(world);
  BillingWorkspace* workspace = open();
  scan(*workspace, "8901");
  QTest::mouseClick(workspace->findChild<SVButton*>("saveInvoiceButton"), Qt::LeftButton);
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
  QTest::mouseClick(save, Qt::LeftButton);  // nothing typed
  EXPECT_EQ(dialog->findChild<QLabel*>("customerDialogError")->text(), "Enter customer name.");
  QTest::keyClicks(dialog->findChild<SVInput*>("customerName")->lineEdit(), "Zeenat");
  QTest::keyClicks(dialog->findChild<SVInput*>("customerPhone")->lineEdit(), "9876500011");
  QTest::mouseClick(save, Qt::LeftButton);

  EXPECT_EQ(world.dataChangedCalls, 1);
  EXPECT_TRUE(
      SnackBarHost::find(workspace)->lastMessage().startsWith("Customer saved offline. Pending sync: "));
  EXPECT_EQ(workspace->findChild<QLabel*>("selectedCustomer")->text(), "Customer: Zeenat");
}

}  // namespace
