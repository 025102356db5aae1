/*
 * Runs invoice previews, barcode scans, hardware setup and the print queue through
 * OfflineRepository, over a test database, a legacy state store, a clock set by hand and a
 * scripted printer. The fixture saves one business to both the store and the tables; a test then
 * changes just one side to show which of them is read. A print job is queued with its receipt
 * text, sent by a dispatch run and stored again with its outcome, and a failed job waits for a
 * retry run. Job ids come from the clock, so it has to move between two queued jobs.
 */
#include <gtest/gtest.h>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/usecases/receipt_text.h"
#include "support/business_fixture.h"
#include "support/state_error_of.h"

namespace {

// GoogleTest builds a new fixture for each test, so changes to the world do not leak from one test
// to the next. `facade` refers into `world` and must be declared after it.
class HardwareDriftTest : public ::testing::Test {
 protected:
  OfflineWorld world;
  OfflineRepository& facade = world.repository;
  // A working copy: edits to it reach the facade only once the test saves it to the store again.
  OfflineDatabaseState business = consistentBusiness();

  // Both copies are needed, as the profile and services are read from the store, and invoices,
  // products and print jobs from the tables.
  void SetUp() override {
    world.store.save(business);
    world.writer.replaceCoreState(business);  // print-1: a failed job of inv-1
  }

  // Reads the job from its table, not from the facade's answer, so the tests see what was really
  // stored.
  LocalPrintJob storedJob(const QString& id) {
    for (const LocalPrintJob& job : world.printJobs.loadPrintJobs()) {
      if (job.localId == id) return job;
    }
    // Records the failure without leaving the function; FAIL() would not compile here, since it
    // returns no value. The empty job lets the test run on to its end.
    ADD_FAILURE() << "no job " << id.toStdString();
    return {};
  }
  // Without this, a dispatch run fails the jobs before they reach the print gateway.
  void enablePrinter(const QString& connection = "windows") {
    facade.saveHardwareSetup({.printerEnabled = true,
                              .connection = enumFromName(connection, HardwarePrinterConnection::windows),
                              .printerName = "Epson",
                              .paperWidthChars = 32});
  }
  QString queue(const QString& invoiceId) {
    // The facade names the job after the clock's microseconds, so the id must be worked out before
    // the clock moves on.
    const QString id = "print-" + QString::number(world.clock.now().microsecondsSinceEpoch());
    facade.queuePrintJob(invoiceId);
    // 1000 microseconds is one millisecond, the smallest step the job table keeps. The next job
    // therefore gets both a new id and a later stored time.
    world.clock.advanceMicroseconds(1000);
    return id;
  }
  // Writes the row directly, so a test can choose the id, the time in whole seconds and even a
  // customer that does not exist. The invoice has no items.
  void insertInvoice(const QString& id, const QString& customer, qint64 createdSeconds) {
    world.database.executeUpdate(
        "INSERT INTO pos_invoices (local_id, invoice_number, customer_local_id, subtotal, gst_amount, "
        "discount_amount, total_amount, payment_method, payment_status, sync_status, created_at) "
        "VALUES (?, ?, ?, 10, 0, 0, 10, 'cash', 'paid', 'pending', ?)",
        {id, "N-" + id, customer, createdSeconds});
  }
};

TEST_F(HardwareDriftTest, PreviewAssemblesTheInvoiceWithItsReceiptAndTablePrintHistory) {
  // The legacy copy of the jobs is stale; the history comes from the table.
  business.printJobs.clear();
  // These edits go to the store alone, so the width and the UPI id seen below must come from
  // there.
  business.hardwareProfile.paperWidthChars = 40;
  business.businessProfile.upiId = "sharma@upi";
  world.store.save(business);

  const InvoicePreview p = facade.loadInvoicePreview("inv-1");
  EXPECT_EQ(p.businessName, "Sharma Kirana");
  EXPECT_EQ(p.ownerName, "Asha");
  EXPECT_EQ(p.upiId, "sharma@upi");
  EXPECT_EQ(p.invoiceNumber, "INV-25-A1-000001");
  EXPECT_EQ(p.customerName, "Anil");
  EXPECT_EQ(p.customerPhone, "9000000001");
  EXPECT_EQ(p.customerGstNumber, "27ABCDE1234F1Z5");
  EXPECT_EQ(p.paymentMethod, LocalPaymentMethod::credit);
  EXPECT_EQ(p.paymentStatus, "pending");
  EXPECT_EQ(p.dueDate, DateTime::local(2025, 3, 2, 9, 0, 0));  // whole seconds
  EXPECT_EQ(p.notes, "Monthly");
  EXPECT_EQ(p.createdAt, DateTime::local(2025, 3, 1, 10, 20, 30));
  ASSERT_EQ(p.lines.size(), 1);
  // Two at 55 make 110, 5 percent tax adds 5.5, and the line comes to 115.5.
  EXPECT_EQ(p.lines[0], (InvoicePreviewLine{"Rice", "1006", 2, 55, 5, 5.5, 115.5}));
  EXPECT_EQ(p.totalAmount, 115.5);
  ASSERT_EQ(p.printJobs.size(), 1);
  EXPECT_EQ(p.printJobs[0].errorMessage, "Paper out");
  EXPECT_EQ(p.printJobs[0].retryCount, 2);

  // The receipt is built from the preview before it has any receipt text, so that field is emptied
  // to rebuild it from the same input. Width 40 is the one saved above.
  InvoicePreview withoutReceipt = p;
  withoutReceipt.receiptText.clear();
  EXPECT_EQ(p.receiptText, buildReceiptText(withoutReceipt, 40));
  // The name has 13 characters, which leaves 27 of 40; the odd space goes to the right.
  EXPECT_TRUE(p.receiptText.startsWith(QString(13, ' ') + "Sharma Kirana" + QString(14, ' ') + "\n"));

  EXPECT_EQ(stateErrorOf([&] { facade.loadInvoicePreview("inv-404"); }), "Invoice not found.");
}

TEST_F(HardwareDriftTest, PreviewReadsOddRowsLeniently) {
  // Neither name is known to the enums: the payment method falls back to cash and the sync status
  // to pending, instead of failing the whole preview.
  world.database.executeUpdate(
      "UPDATE pos_invoices SET payment_method = 'wallet', sync_status = 'odd' WHERE local_id = 'inv-2'");
  // Entered after the invoice's own item but with a lower id, to tell id order from insertion
  // order.
  world.database.executeUpdate(
      "INSERT INTO pos_invoice_items (local_id, invoice_local_id, item_local_id, item_name, quantity, "
      "unit_price, gst_rate, gst_amount, discount, total_price) "
      "VALUES ('item-0', 'inv-2', 'prod-1', 'Entered later', 1, 1, 0, 0, 0, 1)");
  world.database.execute("PRAGMA foreign_keys = OFF");
  insertInvoice("inv-walk", "cust-gone", 1'700'000'000);
  world.database.execute("PRAGMA foreign_keys = ON");

  const InvoicePreview p = facade.loadInvoicePreview("inv-2");
  EXPECT_EQ(p.paymentMethod, LocalPaymentMethod::cash);
  EXPECT_EQ(p.syncStatus, LocalSyncStatus::pending);
  ASSERT_EQ(p.lines.size(), 2);
  EXPECT_EQ(p.lines[0].itemName, "Entered later");  // local-id order
  EXPECT_EQ(p.lines[1].hsnCode, std::nullopt);

  const InvoicePreview walkIn = facade.loadInvoicePreview("inv-walk");
  // A missing customer gives a placeholder name and an empty phone, and the receipt then leaves
  // out the phone line altogether.
  EXPECT_EQ(walkIn.customerName, "Walk-in");
  EXPECT_EQ(walkIn.customerPhone, "");
  EXPECT_FALSE(walkIn.receiptText.contains("Phone:"));
}

TEST_F(HardwareDriftTest, RecentPreviewsAreTheNewest500WithTheirJobs) {
  // One transaction spares a separate commit for each of the 499 inserts.
  world.database.transaction([&] {
    for (int i = 0; i < 499; ++i) {
      // The time rises with the number, which makes inv-x498 the newest.
      insertInvoice(QString("inv-x%1").arg(i, 3, 10, QChar('0')), "cust-1", 1'800'000'000 + i);
    }
  });
  // 501 invoices in all: inv-1 (March 2025) is the oldest and drops out.
  const QList<InvoicePreview> previews = facade.loadRecentInvoicePreviews();
  ASSERT_EQ(previews.size(), 500);
  EXPECT_EQ(previews.first().invoiceLocalId, "inv-x498");
  EXPECT_EQ(previews.last().invoiceLocalId, "inv-2");
  for (const InvoicePreview& p : previews) EXPECT_NE(p.invoiceLocalId, "inv-1");

  // inv-y2 goes in first, so listing the latest insert first would give the opposite order and
  // fail.
  insertInvoice("inv-y2", "cust-1", 1'900'000'000);
  insertInvoice("inv-y1", "cust-1", 1'900'000'000);
  // Only inv-y1 gets a job, so it must turn up under its own invoice.
  queue("inv-y1");
  const QList<InvoicePreview> again = facade.loadRecentInvoicePreviews();
  EXPECT_EQ(again[0].invoiceLocalId, "inv-y2");  // same second: local id descending
  EXPECT_EQ(again[1].invoiceLocalId, "inv-y1");
  ASSERT_EQ(again[1].printJobs.size(), 1);
  EXPECT_EQ(again[1].printJobs[0].status, LocalSyncStatus::pending);
}

TEST_F(HardwareDriftTest, ScanFindsProductsByBarcodeOnly) {
  world.database.executeUpdate(
      "UPDATE pos_products SET barcode = 'abc-123x', sku = 'SKU-777' WHERE local_id = 'prod-2'");
  // Case, the leading space and the line ending that a scanner may send are all ignored. The
  // product is found even with a stock of zero.
  const std::optional<BillingCatalogItem> found = facade.findCatalogItemByScan(" ABC-123X\r\n");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "prod-2");
  EXPECT_EQ(found->price, 9999);
  EXPECT_EQ(found->stock, 0.0);
  EXPECT_EQ(found->itemType, BillingItemType::product);
  // Four characters are enough for a lookup; the three of "890" below are not.
  EXPECT_EQ(facade.findCatalogItemByScan("8901")->templateFields, (StringMap{{"expiryDate", "2025-12-31"}}));

  // The SKU and the name belong to products that exist, yet neither is matched.
  EXPECT_EQ(facade.findCatalogItemByScan("SKU-777"), std::nullopt);
  EXPECT_EQ(facade.findCatalogItemByScan("Phone"), std::nullopt);
  EXPECT_EQ(facade.findCatalogItemByScan("890"), std::nullopt);  // too short to look up
}

TEST_F(HardwareDriftTest, ServiceBusinessesScanTheirServices) {
  // The template saved in the store decides whether a scan looks at products or at services.
  business.businessProfile.businessTemplate = BusinessTemplate::service;
  business.services.append({"svc-2", "Deep clean", "Home", 900, LocalSyncStatus::pending});
  world.store.save(business);
  // Gives a product the same code as a service's name, so the test can tell which one wins.
  world.database.executeUpdate("UPDATE pos_products SET barcode = 'REPAIR' WHERE local_id = 'prod-2'");

  const std::optional<BillingCatalogItem> byName = facade.findCatalogItemByScan("repair");
  ASSERT_TRUE(byName);
  EXPECT_EQ(*byName, BillingCatalogItem::fromService(business.services[0]));
  // A service is found by its id as well, again whatever the case.
  EXPECT_EQ(facade.findCatalogItemByScan("SVC-2")->id, "svc-2");
  EXPECT_EQ(facade.findCatalogItemByScan("Deep clean"), std::nullopt);  // white space never survives decoding
  EXPECT_EQ(facade.findCatalogItemByScan("8901"), std::nullopt);        // products are not looked up
}

TEST_F(HardwareDriftTest, SetupIsSavedToTheLegacyStoreOnly) {
  // Counted before saving, to show below that a change of settings queues nothing for sync.
  const qint64 queueRows = world.count("pos_sync_queue");
  EXPECT_EQ(stateErrorOf([&] { facade.saveHardwareSetup({.printerEnabled = true}); }),
            "Enter printer name or address before enabling print.");
  // The refused setup must leave the stored profile as it was.
  EXPECT_EQ(world.store.load()->hardwareProfile, business.hardwareProfile);

  const HardwareSummary summary = facade.saveHardwareSetup({.printerEnabled = true,
                                                            .connection = HardwarePrinterConnection::usb,
                                                            .printerName = " Epson ",
                                                            .paperWidthChars = 60});
  EXPECT_EQ(summary.profile.printerName, "Epson");
  // 60 characters is over the limit and is reduced to 48, not refused.
  EXPECT_EQ(summary.profile.paperWidthChars, 48);
  EXPECT_EQ(summary.profile.updatedAt, world.clock.now());
  EXPECT_EQ(world.store.load()->hardwareProfile, summary.profile);
  EXPECT_EQ(world.count("pos_sync_queue"), queueRows);
  // The returned summary covers the jobs too; this one is print-1 from the fixture.
  EXPECT_EQ(summary.failedCount, 1);
}

TEST_F(HardwareDriftTest, QueueSendAndRetryThroughTheFacade) {
  const CreatePrintJobResult queued = facade.queuePrintJob("inv-2");
  EXPECT_EQ(queued.invoiceNumber, "INV-25-A1-000002");
  EXPECT_EQ(queued.pendingPrintCount, 1);  // print-1 is failed
  // The clock has not moved since the job was queued, so the id can still be worked out here.
  const QString jobId = "print-" + QString::number(world.clock.now().microsecondsSinceEpoch());
  const LocalPrintJob job = storedJob(jobId);
  // The receipt is stored with the job as finished text, the same as the preview shows.
  EXPECT_EQ(job.receiptText, facade.loadInvoicePreview("inv-2").receiptText);
  EXPECT_EQ(job.printerType, "simulator");
  EXPECT_EQ(job.printerName, "simulator");
  EXPECT_EQ(stateErrorOf([&] { facade.queuePrintJob("inv-404"); }), "Invoice not found.");
  // print-1 and the new job; the refused call added no row.
  EXPECT_EQ(world.count("pos_print_jobs"), 2);

  // Printing is off in the stored profile.
  EXPECT_EQ(runTask(facade.dispatchPendingPrintJobs()).message, "1 print job needs printer attention.");
  LocalPrintJob after = storedJob(jobId);
  EXPECT_EQ(after.status, LocalSyncStatus::failed);
  // A disabled printer counts as an attempt, from 0 to 1, and the job leaves the pending ones.
  // That is why the second run finds nothing, although two failed jobs exist.
  EXPECT_EQ(after.retryCount, 1);
  EXPECT_EQ(after.errorMessage, "Printer is disabled in hardware settings.");
  EXPECT_EQ(runTask(facade.dispatchPendingPrintJobs()).message, "No pending print job.");

  enablePrinter();
  // The answers are used up in order, so print-1, the older job, gets the failure and the new one
  // succeeds.
  world.printGateway.answerFailure("Paper out");
  world.printGateway.answerOk();
  // The message reports the one that was sent, even though the other job failed again.
  EXPECT_EQ(runTask(facade.retryFailedPrintJobs()).message, "1 print job sent.");
  EXPECT_EQ(world.printGateway.sent.size(), 2);
  EXPECT_EQ(storedJob("print-1").errorMessage, "Paper out");
  EXPECT_EQ(storedJob("print-1").retryCount, 3);
  after = storedJob(jobId);
  EXPECT_EQ(after.status, LocalSyncStatus::synced);
  // A successful attempt counts as well, from 1 to 2, and it clears the old error.
  EXPECT_EQ(after.retryCount, 2);
  EXPECT_EQ(after.errorMessage, std::nullopt);
  // The table keeps milliseconds, so the expected time is cut to the same precision.
  EXPECT_EQ(after.completedAt, DateTime::fromMilliseconds(world.clock.now().millisecondsSinceEpoch()));

  const HardwareSummary summary = facade.loadHardwareSummary();
  EXPECT_EQ(summary.pendingCount, 0);
  EXPECT_EQ(summary.failedCount, 1);
  EXPECT_EQ(summary.sentCount, 1);
}

TEST_F(HardwareDriftTest, ReceiptsPrintedBeforeAFailingCallAreNotPrintedAgain) {
  enablePrinter();
  const QString first = queue("inv-1");
  const QString second = queue("inv-2");
  world.printGateway.answerOk();
  // The second call throws instead of reporting a failure, which breaks off the whole run.
  world.printGateway.answerThrow();
  EXPECT_THROW(runTask(facade.dispatchPendingPrintJobs()), std::runtime_error);
  // Each outcome is stored before the next job is sent. If they were saved together at the end,
  // the exception would lose this one and its receipt would print twice.
  EXPECT_EQ(storedJob(first).status, LocalSyncStatus::synced);
  EXPECT_EQ(storedJob(second).status, LocalSyncStatus::pending);
  // A thrown error is not an attempt: the job stays pending with its count unchanged, ready for
  // the next run.
  EXPECT_EQ(storedJob(second).retryCount, 0);

  // No scripted answer is left, and the gateway then accepts the job.
  EXPECT_EQ(runTask(facade.dispatchPendingPrintJobs()).message, "1 print job sent.");
  ASSERT_EQ(world.printGateway.sent.size(), 2);  // the first receipt went out once
  EXPECT_EQ(world.printGateway.sent[1].value("receiptText"), storedJob(second).receiptText);
}

// A second run asked for while the first awaits the printer reads the queue only after
// the first has stored its outcome, so no receipt goes out twice.
TEST_F(HardwareDriftTest, PrintRunsTakeTurns) {
  enablePrinter();
  queue("inv-1");
  // Gateway calls now wait until release(), which keeps the first run open while the second is
  // asked for.
  world.printGateway.hold = true;
  QCoro::Task<PrintDispatchResult> first = facade.dispatchPendingPrintJobs();
  QCoro::Task<PrintDispatchResult> second = facade.dispatchPendingPrintJobs();
  EXPECT_FALSE(first.isReady());
  EXPECT_FALSE(second.isReady());
  // The gateway lists a receipt only when it answers, so nothing is there while the first call
  // waits.
  EXPECT_TRUE(world.printGateway.sent.isEmpty());

  // Turned off before the release, so that calls made afterwards do not wait as well.
  world.printGateway.hold = false;
  world.printGateway.release();
  EXPECT_EQ(runTask(std::move(first)).message, "1 print job sent.");
  EXPECT_EQ(runTask(std::move(second)).message, "No pending print job.");
  EXPECT_EQ(world.printGateway.sent.size(), 1);

  // A run that failed still hands over its turn.
  queue("inv-2");
  world.printGateway.hold = true;
  world.printGateway.answerThrow();
  QCoro::Task<PrintDispatchResult> failing = facade.dispatchPendingPrintJobs();
  QCoro::Task<PrintDispatchResult> next = facade.dispatchPendingPrintJobs();
  world.printGateway.hold = false;
  world.printGateway.release();
  // The exception reaches only the caller of the failing run. The job is still pending, so the
  // next run sends it.
  EXPECT_THROW(runTask(std::move(failing)), std::runtime_error);
  EXPECT_EQ(runTask(std::move(next)).message, "1 print job sent.");
}

TEST_F(HardwareDriftTest, SummaryCountsEveryJobAndListsTheNewest20) {
  QList<LocalPrintJob> jobs;
  for (int i = 0; i < 30; ++i) {
    LocalPrintJob job;
    // Padded numbers make the text order of the ids match their numeric order, which decides
    // between jobs of the same second.
    job.localId = QString("print-s%1").arg(i, 2, 10, QChar('0'));
    job.invoiceLocalId = "inv-2";
    job.invoiceNumber = QString("N%1").arg(i);
    job.receiptText = "R";
    // The three statuses take turns, giving ten jobs of each.
    job.status =
        std::array{LocalSyncStatus::pending, LocalSyncStatus::synced, LocalSyncStatus::failed}[i % 3];
    // Whole-number division puts jobs 28 and 29 both at second 14, for example.
    job.createdAt = DateTime::local(2025, 5, 1).addSeconds(i / 2);  // pairs share a time
    jobs.append(job);
  }
  world.printJobs.upsertPrintJobs(jobs);

  const HardwareSummary summary = facade.loadHardwareSummary();
  EXPECT_EQ(summary.pendingCount, 10);
  EXPECT_EQ(summary.sentCount, 10);
  EXPECT_EQ(summary.failedCount, 11);  // with print-1
  ASSERT_EQ(summary.recentJobs.size(), 20);
  EXPECT_EQ(summary.recentJobs[0].invoiceNumber, "N29");
  EXPECT_EQ(summary.recentJobs[1].invoiceNumber, "N28");
  // Twenty jobs counted down from N29 end at N10.
  EXPECT_EQ(summary.recentJobs[19].invoiceNumber, "N10");
  EXPECT_EQ(summary.recentJobs[0].status, LocalSyncStatus::failed);

  // A status name this system never writes counts and lists as pending.
  world.database.executeUpdate("UPDATE pos_print_jobs SET status = 'queued' WHERE local_id = 'print-s00'");
  // Both changed jobs were pending before, since 0 and 3 divide by 3, so the pending count must
  // stay at ten. The later time also moves N3 to the top of the list.
  world.database.executeUpdate(
      "UPDATE pos_print_jobs SET status = 'queued', created_at = 1900000000000 "
      "WHERE local_id = 'print-s03'");
  const HardwareSummary odd = facade.loadHardwareSummary();
  EXPECT_EQ(odd.pendingCount, 10);
  EXPECT_EQ(odd.recentJobs[0].invoiceNumber, "N3");
  EXPECT_EQ(odd.recentJobs[0].status, LocalSyncStatus::pending);
  EXPECT_EQ(odd.recentJobs[1].invoiceNumber, "N29");
}

TEST_F(HardwareDriftTest, PrintJobStoreRoundTripsMillisecondsAndReplacesWholeRows) {
  LocalPrintJob job;
  job.localId = "print-9";
  job.invoiceLocalId = "inv-1";
  job.invoiceNumber = "N";
  job.receiptText = "R";
  // Carries 123456 microseconds, of which the table keeps 123 milliseconds.
  job.createdAt = DateTime::local(2025, 4, 1, 12, 0, 0, 123456);
  world.printJobs.upsertPrintJobs({job});
  LocalPrintJob read = storedJob("print-9");
  EXPECT_EQ(read.createdAt, DateTime::local(2025, 4, 1, 12, 0, 0, 123000));
  EXPECT_EQ(read.lastAttemptAt, std::nullopt);
  // A missing time is stored as NULL, not as zero, which would read back as a real date in 1970.
  EXPECT_EQ(std::get<std::monostate>(world.database.queryValue(
                "SELECT last_attempt_at FROM pos_print_jobs WHERE local_id = 'print-9'")),
            std::monostate{});

  job.status = LocalSyncStatus::failed;
  job.printerName = "Other";
  job.errorMessage = "E";
  job.lastAttemptAt = job.createdAt;
  // The same id replaces the stored row instead of adding a second one.
  world.printJobs.upsertPrintJobs({job});
  read = storedJob("print-9");
  EXPECT_EQ(read.status, LocalSyncStatus::failed);
  EXPECT_EQ(read.printerName, "Other");
  EXPECT_EQ(read.errorMessage, "E");
  // An empty list changes nothing: print-1 and print-9 remain.
  world.printJobs.upsertPrintJobs({});
  EXPECT_EQ(world.count("pos_print_jobs"), 2);

  const QList<LocalPrintJob> ofInvoice = world.printJobs.loadPrintJobsForInvoice("inv-1");
  ASSERT_EQ(ofInvoice.size(), 2);
  EXPECT_EQ(ofInvoice[0].localId, "print-9");  // newest first
}

// Uses a bare world instead of the fixture, so no business is ever saved to the store.
TEST(HardwareWithoutBusiness, EveryOperationNeedsTheStoredState) {
  OfflineWorld world;
  OfflineRepository& facade = world.repository;
  const QString expected = "Offline database is not initialized.";
  EXPECT_EQ(stateErrorOf([&] { facade.loadHardwareSummary(); }), expected);
  // These two return tasks, so the task itself is handed over for its error, where the direct
  // calls are wrapped in a lambda.
  EXPECT_EQ(stateErrorOf(facade.dispatchPendingPrintJobs()), expected);
  EXPECT_EQ(stateErrorOf(facade.retryFailedPrintJobs()), expected);
  EXPECT_EQ(stateErrorOf([&] { facade.queuePrintJob("inv-1"); }), expected);
  EXPECT_EQ(stateErrorOf([&] { facade.loadRecentInvoicePreviews(); }), expected);
  EXPECT_EQ(stateErrorOf([&] { facade.findCatalogItemByScan("8901"); }), expected);
}

}  // namespace
