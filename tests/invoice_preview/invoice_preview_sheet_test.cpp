/*
 * Drives the invoice preview sheet as a user would, clicking its buttons and reading back labels,
 * snack messages and positions. A click reaches the sheet's state, which queues, sends or exports,
 * and the sheet then shows the outcome. Sending and exporting end after the click has returned, so
 * the tests wait on the state's flags before they read results, and the print gateway can be held
 * to keep a send under way. Widgets are looked up by object name, so renaming one in the sheet
 * breaks the tests that ask for it.
 */
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/kit/sv_button.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/billing/amount_in_words.h"
#include "core/billing/invoice_texts.h"
#include "core/offline/offline_repository.h"
#include "core/support/format_routines.h"
#include "features/billing/invoice_preview_opener.h"
#include "features/billing/invoice_preview_sheet.h"
#include "features/billing/invoice_preview_state.h"
#include "support/workspace_world.h"

namespace {

// The window the sheet rises in, over a stored small business (the credit invoice
// INV-25-A1-000001 of Anil with one failed print job, a paid UPI invoice), with PDFs
// going to a folder of the test's own.
class InvoicePreviewSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.offline.store.save(consistentBusiness());
    world.initializeBusiness();
    world.offline.repository.saveHardwareSetup({.printerEnabled = true,
                                                .connection = HardwarePrinterConnection::usb,
                                                .printerName = QStringLiteral("Counter printer")});
    window.resize(1280, 800);
    // Qt reports a child as visible only when its ancestors are shown too, so the isVisible()
    // checks need this window on screen.
    window.show();
  }

  InvoicePreviewSheet* open(const QString& invoiceLocalId) {
    auto* sheet = new InvoicePreviewSheet(&window, context, invoiceLocalId, documents.path());
    // The sheet deletes itself once closed, so the plain pointer returned here must not be used
    // after that. A test that closes the sheet and still wants to ask about it holds a QPointer
    // instead.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
  }

  // A cash sale to Bina (no GST number): rice at 5 % and a repair at 18 %, with a discount.
  QString cashSaleWithTwoRates() {
    CreateLocalInvoiceInput input;
    input.customerLocalId = QStringLiteral("cust-2");
    input.paymentMethod = LocalPaymentMethod::cash;
    input.discount = 10;
    // The order matters to the caller, which expects rice in row 1 and the 5 % split ahead of the
    // 18 % one. The repair has no code, which covers the dash shown in its place.
    input.lines = {{BillingItemType::product, QStringLiteral("prod-1"), QStringLiteral("Rice"),
                    QStringLiteral("1006"), 2, 55, 5},
                   {BillingItemType::service, QStringLiteral("svc-1"), QStringLiteral("Repair"), std::nullopt,
                    1, 300, 18}};
    return world.offline.repository.createLocalInvoice(input).invoiceLocalId;
  }

  // Searches the whole tree below the sheet and gives null when no widget has both this name and
  // this type. The tests use that null to show that a part was left out, and callers that need the
  // widget must be sure it exists.
  template <class T = QLabel>
  static T* child(const QWidget* sheet, const QString& name) {
    return sheet->findChild<T*>(name);
  }
  static QString text(const QWidget* sheet, const QString& name) {
    const QLabel* found = child(sheet, name);
    // A missing label yields a text holding its name, so a failed comparison says which widget was
    // not found instead of crashing on null.
    return found != nullptr ? found->text() : QStringLiteral("<missing %1>").arg(name);
  }
  static QString snack(const QWidget* sheet) {
    const SnackBarHost* host = SnackBarHost::find(sheet);
    // Without a host the result is an empty string, the same as for an empty last message.
    return host != nullptr ? host->lastMessage() : QString();
  }
  // The button's whole label: the drawn one is cut to the width the test window gives it.
  static QString label(const SVButton* button) { return button->accessibleName(); }
  // Bounded by time, not by turns: a turn with nothing to do returns at once, so a count
  // of turns runs out before a busy machine's worker thread has written the file.
  static void waitUntil(const std::function<bool()>& done) { QTest::qWaitFor(done, 30000); }

  // The order of these members counts. The context is built from the world, so the world must come
  // first. Destruction runs backwards, so the window goes before the context, the world and the
  // folder that its sheets were given.
  WorkspaceWorld world;
  WorkspaceContext context = world.context();
  QTemporaryDir documents;
  QWidget window;
};

TEST_F(InvoicePreviewSheetTest, CashSaleWithDiscountShowsEachRateSplitInHalves) {
  InvoicePreviewSheet* sheet = open(cashSaleWithTwoRates());
  const InvoicePreview& preview = *sheet->state().preview();

  EXPECT_EQ(text(sheet, "previewTitle"), preview.invoiceNumber);
  EXPECT_EQ(text(sheet, "previewSubtitle"), QStringLiteral("Bina - Cash"));
  // A cash sale is paid at once, so the banner and the due date are not merely hidden: their
  // widgets do not exist.
  EXPECT_EQ(child(sheet, "outstandingText"), nullptr);
  EXPECT_EQ(text(sheet, "infoPaymentValue"), QStringLiteral("Cash (Paid)"));
  EXPECT_EQ(child<QWidget>(sheet, "infoDueDate"), nullptr);
  EXPECT_EQ(text(sheet, "billedName"), QStringLiteral("Bina"));
  EXPECT_EQ(text(sheet, "billedPhone"), QStringLiteral("Phone: 9000000002"));
  EXPECT_EQ(child(sheet, "billedGst"), nullptr);
  EXPECT_EQ(child(sheet, "invoiceNotes"), nullptr);
  // Rice first: the rates keep the order of the lines.
  EXPECT_EQ(text(sheet, "lineRow1Cell2"), QStringLiteral("1006"));
  EXPECT_EQ(text(sheet, "lineRow1Cell5"), QStringLiteral("5%"));
  // A line without a code shows a dash, so the column is not left blank.
  EXPECT_EQ(text(sheet, "lineRow2Cell2"), QStringLiteral("-"));
  EXPECT_EQ(text(sheet, "lineRow2Cell5"), QStringLiteral("18%"));
  const QStringList splitLabels{"CGST 2.50%", "SGST 2.50%", "CGST 9%", "SGST 9%"};
  const QList<invoice_texts::GstSplitRow> split = invoice_texts::gstSplit(preview.lines);
  // Stops the test here on a wrong count, since the loop below reads entries 0 to 3 and would run
  // past the end of a shorter list.
  ASSERT_EQ(split.size(), 4);
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(text(sheet, QStringLiteral("amountSplit%1Label").arg(index)), splitLabels.at(index));
    // The amounts are taken from gstSplit and the labels from fixed text, so the sheet is checked
    // against the same split that the other invoice texts use.
    EXPECT_EQ(text(sheet, QStringLiteral("amountSplit%1Amount").arg(index)), money(split.at(index).amount));
  }
  // Index 4 would be a fifth row, so its absence shows that two rates give exactly four rows.
  EXPECT_EQ(child(sheet, "amountSplit4Label"), nullptr);
  EXPECT_EQ(text(sheet, "amountDiscountAmount"), QStringLiteral("₹10"));
  EXPECT_EQ(text(sheet, "amountTotalAmount"), money(preview.totalAmount));
  EXPECT_EQ(text(sheet, "amountGstAmount"), money(preview.gstAmount));
  EXPECT_EQ(text(sheet, "amountInWords"),
            QStringLiteral("Amount in words: ") + amountInWords(preview.totalAmount));
  EXPECT_EQ(text(sheet, "noPrintJobs"), QStringLiteral("No print job queued yet."));
  EXPECT_EQ(text(sheet, "receiptText"), preview.receiptText);
}

TEST_F(InvoicePreviewSheetTest, PendingCreditInvoiceShowsOutstandingBannerAndItsDetails) {
  InvoicePreviewSheet* sheet = open(QStringLiteral("inv-1"));

  EXPECT_EQ(text(sheet, "previewSubtitle"), QStringLiteral("Anil - Credit"));
  EXPECT_EQ(text(sheet, "outstandingText"), QStringLiteral("Outstanding: ₹116 - Credit Invoice"));
  EXPECT_EQ(text(sheet, "infoPaymentValue"), QStringLiteral("Credit (Pending)"));
  EXPECT_EQ(text(sheet, "infoDueDateValue"), QStringLiteral("02/03/2025"));
  EXPECT_EQ(text(sheet, "infoDateValue"), QStringLiteral("01/03/2025"));
  EXPECT_EQ(text(sheet, "billedPhone"), QStringLiteral("Phone: 9000000001"));
  EXPECT_EQ(text(sheet, "billedGst"), QStringLiteral("GST: 27ABCDE1234F1Z5"));
  EXPECT_EQ(text(sheet, "invoiceNotes"), QStringLiteral("Notes: Monthly"));
  EXPECT_EQ(text(sheet, "amountInWords"), QStringLiteral("Amount in words: One Hundred Sixteen rupees only"));
  // The failed job shows the time of its attempt and its error.
  const QWidget* job = child<QWidget>(sheet, "printJob0");
  // The next checks search below this widget, so a missing row has to end the test.
  ASSERT_NE(job, nullptr);
  EXPECT_TRUE(text(job, "printJobSubtitle").endsWith(QStringLiteral(" - Failed - attempts 2 - Paper out")));
  EXPECT_EQ(text(job, "printJobTime"), QStringLiteral("09:00"));

  // A paid invoice has no banner.
  InvoicePreviewSheet* paid = open(QStringLiteral("inv-2"));
  EXPECT_EQ(child(paid, "outstandingText"), nullptr);
}

TEST_F(InvoicePreviewSheetTest, UnknownInvoiceIsNotReadyWithoutActions) {
  InvoicePreviewSheet* sheet = open(QStringLiteral("inv-missing"));
  EXPECT_EQ(sheet->state().phase(), InvoicePreviewState::Phase::notReady);
  // Both parts exist in this state and differ only in visibility, unlike the banner, which is
  // absent when not needed.
  EXPECT_TRUE(child<QWidget>(sheet, "previewNotReady")->isVisible());
  EXPECT_FALSE(child<QWidget>(sheet, "previewActions")->isVisible());
}

TEST_F(InvoicePreviewSheetTest, QueueAndSendReloadThePrintJobs) {
  InvoicePreviewSheet* sheet = open(QStringLiteral("inv-2"));
  EXPECT_NE(child(sheet, "noPrintJobs"), nullptr);

  QTest::mouseClick(child<SVButton>(sheet, "queuePrintButton"), Qt::LeftButton);
  // Queueing is done by the time the click returns, so the message can be read without waiting.
  EXPECT_EQ(snack(sheet), QStringLiteral("Print job queued for INV-25-A1-000002. Pending print: 1"));
  EXPECT_EQ(child(sheet, "noPrintJobs"), nullptr);
  // The row is looked up afresh after each action, because a reload may replace the widgets and
  // leave an older pointer dangling.
  ASSERT_NE(child<QWidget>(sheet, "printJob0"), nullptr);
  EXPECT_TRUE(
      text(child<QWidget>(sheet, "printJob0"), "printJobSubtitle").contains(QStringLiteral(" - Pending - ")));

  QTest::mouseClick(child<SVButton>(sheet, "sendPendingButton"), Qt::LeftButton);
  // Sending goes on after the click, so the message and the row are read only once the flag has
  // dropped.
  waitUntil([&] { return !sheet->state().isSending(); });
  EXPECT_EQ(snack(sheet), QStringLiteral("1 print job sent."));
  EXPECT_TRUE(
      text(child<QWidget>(sheet, "printJob0"), "printJobSubtitle").contains(QStringLiteral(" - Sent - ")));

  // The one job is already sent, so a second run finds nothing pending and says so.
  QTest::mouseClick(child<SVButton>(sheet, "sendPendingButton"), Qt::LeftButton);
  waitUntil([&] { return !sheet->state().isSending(); });
  EXPECT_EQ(snack(sheet), QStringLiteral("No pending print job."));
}

TEST_F(InvoicePreviewSheetTest, EachActionWaitsOnlyForItself) {
  InvoicePreviewSheet* sheet = open(QStringLiteral("inv-2"));
  // A job must be waiting before the gateway is held, or the send would have nothing to be held on
  // and would end at once.
  sheet->state().queuePrintJob();
  world.offline.printGateway.hold = true;
  auto* send = child<SVButton>(sheet, "sendPendingButton");
  auto* queue = child<SVButton>(sheet, "queuePrintButton");
  QTest::mouseClick(send, Qt::LeftButton);
  ASSERT_TRUE(sheet->state().isSending());
  EXPECT_EQ(label(send), QStringLiteral("Sending"));
  EXPECT_TRUE(send->isLoading());
  EXPECT_FALSE(send->isEnabled());
  EXPECT_TRUE(queue->isEnabled());
  EXPECT_EQ(label(queue), QStringLiteral("Queue print job"));

  // A second press of the busy button starts nothing; the other action runs.
  QCoro::Task<void> repeated = sheet->state().dispatchPrintJobs();
  // A task that is ready straight away has ended without waiting, although the first send is still
  // held. The state is called directly because the disabled button would swallow a click.
  EXPECT_TRUE(repeated.isReady());
  QTest::mouseClick(queue, Qt::LeftButton);
  // Only the start is compared, which leaves the pending count open while another job is under
  // way.
  EXPECT_TRUE(snack(sheet).startsWith(QStringLiteral("Print job queued for INV-25-A1-000002.")));
  EXPECT_TRUE(sheet->state().isSending());

  // Lets the held send finish, after which the button must get back both its label and its enabled
  // state.
  world.offline.printGateway.release();
  waitUntil([&] { return !sheet->state().isSending(); });
  EXPECT_EQ(label(send), QStringLiteral("Send pending"));
  EXPECT_TRUE(send->isEnabled());
  // The run that was under way sent only the job it had read.
  EXPECT_EQ(world.offline.printGateway.sent.size(), 1);
}

TEST_F(InvoicePreviewSheetTest, EveryAmountRowCanBeShownWholeAboveTheActionBar) {
  // The sizes run from a wide desktop window to a narrow phone-like one, where the least height is
  // left for the list.
  for (const QSize size : {QSize(1280, 720), QSize(800, 600), QSize(400, 800), QSize(360, 640)}) {
    SCOPED_TRACE(size.width());
    window.resize(size);
    InvoicePreviewSheet* sheet = open(QStringLiteral("inv-1"));
    waitUntil([&] { return child<QWidget>(sheet, QStringLiteral("amountDiscount")) != nullptr; });
    auto* scroll = child<QScrollArea>(sheet, QStringLiteral("previewScroll"));
    auto* actions = child<QWidget>(sheet, QStringLiteral("previewActions"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(actions, nullptr);
    // Gives the event loop a turn so that pending layout work is done before positions are read.
    QTest::qWait(0);
    // The bar sits below the list, never over it, and inside the sheet.
    EXPECT_GT(actions->y(), scroll->geometry().bottom());
    // QRect::bottom() is the last row inside the rectangle: a list at y 0 with height 500 has
    // bottom 499, so a bar starting at 500 passes the check above.
    EXPECT_LE(actions->geometry().bottom(), sheet->height());
    for (const char* name : {"amountSubtotal", "amountGst", "amountDiscount", "amountTotal"}) {
      QWidget* row = child<QWidget>(sheet, QString::fromLatin1(name));
      ASSERT_NE(row, nullptr) << name;
      // Zero margins ask for no more scrolling than the row itself needs.
      scroll->ensureWidgetVisible(row, 0, 0);
      QTest::qWait(0);
      // The row's rectangle is moved into viewport coordinates, where scrolling is already counted
      // in. It must lie wholly inside, so a row cut by even one pixel fails.
      const QRect shown(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
      EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << name;
    }
    // Each size gets a sheet of its own, so this one is closed before the window is resized again.
    sheet->close();
    QTest::qWait(0);
  }
}

TEST_F(InvoicePreviewSheetTest, ExportWritesThePdfOffTheUiThreadAndSaysWhere) {
  InvoicePreviewSheet* sheet = open(QStringLiteral("inv-1"));
  auto* button = child<SVButton>(sheet, "exportPdfButton");
  QTest::mouseClick(button, Qt::LeftButton);
  // The click returns while the file is written.
  EXPECT_TRUE(sheet->state().isExporting());
  EXPECT_EQ(label(button), QStringLiteral("Exporting"));
  EXPECT_TRUE(button->isLoading());
  waitUntil([&] { return !sheet->state().isExporting(); });

  // The file is named after the invoice number, not the local id, and goes into a subfolder of the
  // folder given to the sheet.
  const QString path =
      QDir(documents.path()).filePath(QStringLiteral("invoice_exports/INV-25-A1-000001.pdf"));
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(snack(sheet), QStringLiteral("PDF exported: ") + path);
  EXPECT_EQ(label(button), QStringLiteral("Export PDF"));
}

TEST_F(InvoicePreviewSheetTest, ExportIntoAFolderThatCannotBeMadeSaysWhy) {
  // A file where the documents folder should be.
  const QString blocked = documents.filePath(QStringLiteral("not-a-folder"));
  // A folder cannot be made below a plain file, so the export fails in the same way without
  // changing any permissions.
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  auto* sheet = new InvoicePreviewSheet(&window, context, QStringLiteral("inv-1"), blocked);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->open();
  QTest::mouseClick(child<SVButton>(sheet, "exportPdfButton"), Qt::LeftButton);
  waitUntil([&] { return !sheet->state().isExporting(); });
  // Only the fixed start is compared, and the full message is printed if it differs.
  EXPECT_TRUE(snack(sheet).startsWith(QStringLiteral("Unable to export PDF: Cannot create the folder ")))
      << snack(sheet).toStdString();
}

TEST_F(InvoicePreviewSheetTest, ResultAfterTheSheetClosedIsDropped) {
  // The QPointer turns null when the sheet is deleted, which is how the test knows that it is
  // really gone.
  QPointer<InvoicePreviewSheet> sheet = open(QStringLiteral("inv-1"));
  sheet->state().queuePrintJob();
  world.offline.printGateway.hold = true;
  // Both a send and an export are under way when the sheet closes, so each has a result that
  // arrives too late.
  QTest::mouseClick(child<SVButton>(sheet, "sendPendingButton"), Qt::LeftButton);
  QTest::mouseClick(child<SVButton>(sheet, "exportPdfButton"), Qt::LeftButton);
  // Read through the window, because the sheet will no longer exist when the messages are
  // compared.
  const QString before = snack(&window);
  sheet->close();
  // Deletion on close is only posted as an event, and no event loop runs here to deliver it, so it
  // is sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(sheet.isNull());
  // Released only now, so that the send ends after its sheet has been destroyed.
  world.offline.printGateway.release();
  // The export goes on writing its file; its outcome reaches nobody.
  const QString path =
      QDir(documents.path()).filePath(QStringLiteral("invoice_exports/INV-25-A1-000001.pdf"));
  waitUntil([&] { return QFileInfo::exists(path); });
  // The file may appear before the outcome is reported, so events are handled for up to 20 rounds
  // of 20 ms, about 400 ms at most, to let a late message show itself.
  for (int round = 0; round < 20; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(snack(&window), before);
  EXPECT_EQ(world.offline.printGateway.sent.size(), 1);
}

TEST_F(InvoicePreviewSheetTest, CopiesTheShareText) {
  InvoicePreviewSheet* sheet = open(QStringLiteral("inv-2"));
  // Cleared first, so that text left by something else cannot pass for the copied one.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(child<SVButton>(sheet, "copyShareButton"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), invoice_texts::shareText(*sheet->state().preview()));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("Payment: UPI")));
  EXPECT_EQ(snack(sheet), QStringLiteral("Invoice share text copied."));
}

TEST_F(InvoicePreviewSheetTest, OpenerShowsTheSheetForTheInvoice) {
  openInvoicePreview(&window, context, QStringLiteral("inv-1"));
  // The opener is called without taking a result, so the sheet is found through its object name
  // below the window.
  auto* sheet = window.findChild<InvoicePreviewSheet*>(QStringLiteral("invoicePreviewSheet"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->property("invoiceLocalId").toString(), QStringLiteral("inv-1"));
  EXPECT_DOUBLE_EQ(sheet->heightFraction(), 0.92);
  EXPECT_TRUE(sheet->isVisible());
}

}  // namespace
