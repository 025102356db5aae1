/*
 * Checks the two ways an owner can settle a stock conflict: releasing the refused change so it is
 * pushed again, or voiding its invoice locally and reversing its effects on stock and credit. The
 * fixture seeds one customer and two products; a test then adds a refused queue row, calls the
 * repository and reads the tables back. No cloud reply is involved: the refusal is written
 * straight into the queue as a failed row with the conflict text. Where ledger ids are checked,
 * the clock is set before the void, because those ids contain its microseconds.
 */
#include <gtest/gtest.h>

#include "sync_world.h"

namespace {

// Together with the status failed, this prefix is what makes a queue row open to review. The same
// code in lower case is turned down below, so the comparison is case-sensitive.
const QString kStockConflict = QStringLiteral("CONFLICT_STOCK_INSUFFICIENT: Rice");

class StockConflictReview : public ::testing::Test {
 protected:
  void SetUp() override {
    world.connect();
    // A balance of 300 lets a cash void show that it stays untouched, and a credit void of 500
    // show that it stops at 0.
    insert(LocalCustomer{.localId = "cust-1",
                         .name = "Anil",
                         .phone = "1",
                         .outstandingBalance = 300,
                         .syncStatus = LocalSyncStatus::synced});
    // Seeded as synced, so the change to pending that a void makes is visible.
    insert(LocalProduct{.localId = "prod-1",
                        .name = "Rice",
                        .category = "G",
                        .unit = "kg",
                        .currentStock = 1,
                        .syncStatus = LocalSyncStatus::synced});
    insert(LocalProduct{.localId = "prod-2",
                        .name = "Dal",
                        .category = "G",
                        .unit = "kg",
                        .currentStock = 0,
                        .syncStatus = LocalSyncStatus::synced});
  }

  // The record's type picks the table: decltype names what toRow would return without calling it,
  // and the column values come from valueSet.
  template <class Record>
  void insert(const Record& record) {
    using Row = decltype(drift_mapping::toRow(record));
    world.database.table<Row>().insert(drift_mapping::valueSet(record));
  }

  // An invoice with lines of (item id, quantity) and its refused queue row "sync-<id>".
  void conflictInvoice(const QString& id, LocalPaymentMethod method, double total,
                       const QList<std::pair<QString, double>>& lines,
                       std::optional<QString> notes = std::nullopt, Json payload = Json()) {
    // Stock and balance are not adjusted here, so the seeded figures stand for the state after the
    // sale. The invoice starts as synced, which makes the later failed status a result of the
    // void.
    insert(LocalInvoice{.localId = id,
                        .invoiceNumber = "INV-" + id,
                        .customerLocalId = "cust-1",
                        .subtotal = total,
                        .totalAmount = total,
                        .paymentMethod = method,
                        .paymentStatus = method == LocalPaymentMethod::credit ? "pending" : "paid",
                        .notes = notes,
                        .syncStatus = LocalSyncStatus::synced,
                        .createdAt = DateTime::fromSeconds(1'700'000'000)});
    for (qsizetype i = 0; i < lines.size(); ++i) {
      // A unit costs 10, so quantities 2 and 3 come to 50. The invoice total is passed separately
      // and need not agree: the credit test sets 500 against five units.
      insert(LocalInvoiceItem{id + "-line-" + QString::number(i), id, lines[i].first, "Item", std::nullopt,
                              lines[i].second, 10, 0, 0, 0, 10 * lines[i].second});
    }
    // A default-constructed Json is null, which here means the caller gave no payload.
    if (payload.is_null()) payload = Json{{"invoiceLocalId", id.toStdString()}, {"total", total}};
    world.queue("sync-" + id, LocalSyncStatus::failed, 1, kStockConflict, payload, "create_invoice");
  }

  double stockOf(const char* id) {
    return world.database.posProducts().selectSingle("local_id = ?", {QString::fromLatin1(id)}).currentStock;
  }
  DriftInvoice invoice(const QString& id) {
    return world.database.posInvoices().selectSingle("local_id = ?", {id});
  }

  SyncWorld world;
};

TEST_F(StockConflictReview, OnlyStockConflictRowsCanBeReviewed) {
  world.queue("other", LocalSyncStatus::failed, 1, QStringLiteral("CONFLICT_VERSION"));
  world.queue("lower", LocalSyncStatus::failed, 2, QStringLiteral("conflict_stock_insufficient"));
  world.queue("synced", LocalSyncStatus::synced, 3);
  world.queue("pending", LocalSyncStatus::pending, 4);
  // "missing" was never queued; an unknown id gets the same refusal as a row in the wrong state.
  for (const char* id : {"other", "lower", "synced", "pending", "missing"}) {
    SCOPED_TRACE(id);
    const QString localId = QString::fromLatin1(id);
    EXPECT_EQ(stateErrorOf([&] { world.repository.releaseStockConflictForRetry(localId); }),
              QStringLiteral("Select a stock conflict that needs owner review."));
    EXPECT_EQ(stateErrorOf([&] { world.repository.voidStockConflictInvoice(localId); }),
              QStringLiteral("Select a stock conflict that needs owner review."));
  }
  EXPECT_EQ(world.queueRow("other").status, LocalSyncStatus::failed);
}

TEST_F(StockConflictReview, ReleaseSendsTheChangeAgainOnce) {
  // The old resolution in the payload must be overwritten, while the fields beside it stay as they
  // were.
  world.queue("sync-1", LocalSyncStatus::failed, 1, kStockConflict,
              Json{{"invoiceLocalId", "inv-1"}, {"stockConflictResolution", "old"}, {"total", 5}});
  const LocalSyncSummary summary = world.repository.releaseStockConflictForRetry("sync-1");
  EXPECT_EQ(summary.pendingCount, 1);
  const LocalSyncQueueItem row = world.queueRow("sync-1");
  EXPECT_EQ(row.status, LocalSyncStatus::pending);
  EXPECT_EQ(row.errorMessage, std::nullopt);
  EXPECT_EQ(
      row.payload,
      (Json{{"invoiceLocalId", "inv-1"}, {"stockConflictResolution", "retry_after_restock"}, {"total", 5}}));
  // The release made the row pending and cleared its error, so it no longer counts as a conflict
  // and a second release is refused.
  EXPECT_EQ(stateErrorOf([&] { world.repository.releaseStockConflictForRetry("sync-1"); }),
            QStringLiteral("Select a stock conflict that needs owner review."));
}

TEST_F(StockConflictReview, VoidingACashInvoicePutsItsStockBack) {
  world.clock.set(DateTime::fromMicroseconds(1'750'000'000'000'001));
  conflictInvoice("inv-1", LocalPaymentMethod::cash, 50, {{"prod-1", 2}, {"prod-2", 3}});
  world.repository.voidStockConflictInvoice("sync-inv-1");

  // Stock goes from 1 to 1 + 2 = 3 for the first product and from 0 to 0 + 3 = 3 for the second.
  EXPECT_EQ(stockOf("prod-1"), 3);
  EXPECT_EQ(stockOf("prod-2"), 3);
  EXPECT_EQ(world.database.posProducts().selectSingle("local_id = 'prod-1'").syncStatus,
            QStringLiteral("pending"));
  const QList<DriftStockLedgerEntry> ledger = world.database.posStockLedger().select({}, {}, "local_id");
  ASSERT_EQ(ledger.size(), 2);
  // The id is the clock's microseconds followed by the position of the invoice line.
  EXPECT_EQ(ledger[0].localId, QStringLiteral("stock-void-1750000000000001-0"));
  EXPECT_EQ(ledger[1].localId, QStringLiteral("stock-void-1750000000000001-1"));
  EXPECT_EQ(ledger[1].changeType, QStringLiteral("void_sale"));
  EXPECT_EQ(ledger[1].quantityChange, 3);
  // The reversal entry and the voided invoice are stored as failed, while the queue row goes back
  // to pending with the resolution in its payload.
  EXPECT_EQ(ledger[1].syncStatus, QStringLiteral("failed"));
  // A cash sale put nothing on the customer's account, so there is no credit to reverse.
  EXPECT_EQ(world.count("pos_credit_ledger"), 0);
  EXPECT_EQ(world.database.posCustomers().selectSingle("local_id = 'cust-1'").outstandingBalance, 300);

  const DriftInvoice voided = invoice("inv-1");
  EXPECT_EQ(voided.paymentStatus, QStringLiteral("voided"));
  EXPECT_EQ(voided.notes, QStringLiteral("[VOIDED_STOCK_CONFLICT] Local invoice voided and reversed."));
  EXPECT_EQ(voided.syncStatus, QStringLiteral("failed"));
  // Voiding marks the invoice but keeps its amounts.
  EXPECT_EQ(voided.totalAmount, 50);
  const LocalSyncQueueItem row = world.queueRow("sync-inv-1");
  EXPECT_EQ(row.status, LocalSyncStatus::pending);
  EXPECT_EQ(row.payload["stockConflictResolution"], "voided_local_only");
}

TEST_F(StockConflictReview, VoidingACreditInvoiceReversesTheCreditAndSkipsServiceLines) {
  world.clock.set(DateTime::fromMicroseconds(1'750'000'000'000'007));
  // No product has the id svc-1, so that line has no stock to put back and is passed over without
  // an error.
  conflictInvoice("inv-2", LocalPaymentMethod::credit, 500, {{"svc-1", 1}, {"prod-1", 4}},
                  QStringLiteral("  Monthly  "));
  world.repository.voidStockConflictInvoice("sync-inv-2");

  // 300 - 500 would give -200; the balance is held at 0. The ledger entry still records the full
  // 500.
  EXPECT_EQ(world.database.posCustomers().selectSingle("local_id = 'cust-1'").outstandingBalance, 0);
  const DriftCreditLedgerEntry credit =
      world.database.posCreditLedger().selectSingle("local_id = 'credit-void-1750000000000007'");
  EXPECT_EQ(credit.type, QStringLiteral("void_invoice"));
  EXPECT_EQ(credit.amount, 500);
  EXPECT_EQ(credit.paymentMethod, std::nullopt);
  EXPECT_EQ(credit.notes, QStringLiteral("Voided local stock-conflict invoice."));
  const QList<DriftStockLedgerEntry> ledger = world.database.posStockLedger().select();
  ASSERT_EQ(ledger.size(), 1);
  EXPECT_EQ(ledger[0].localId, QStringLiteral("stock-void-1750000000000007-1"));
  EXPECT_EQ(stockOf("prod-1"), 5);
  // Existing notes are trimmed and the marker follows on a line of its own.
  EXPECT_EQ(invoice("inv-2").notes,
            QStringLiteral("Monthly\n[VOIDED_STOCK_CONFLICT] Local invoice voided and reversed."));
}

TEST_F(StockConflictReview, InvoiceIdComesFromThePayloadAndMarkedNotesAreOnlyTrimmed) {
  // With invoiceLocalId null, the id is taken from localId and trimmed. The notes already hold the
  // marker, so it is not added a second time.
  conflictInvoice("inv-3", LocalPaymentMethod::cash, 10, {{"prod-1", 1}},
                  QStringLiteral(" [VOIDED_STOCK_CONFLICT] x "),
                  Json{{"invoiceLocalId", nullptr}, {"localId", " inv-3 "}});
  world.repository.voidStockConflictInvoice("sync-inv-3");
  EXPECT_EQ(invoice("inv-3").notes, QStringLiteral("[VOIDED_STOCK_CONFLICT] x"));

  // The number 7 is not accepted as an id and there is no localId to fall back on, so the id
  // counts as missing.
  world.queue("no-id", LocalSyncStatus::failed, 2, kStockConflict, Json{{"invoiceLocalId", 7}});
  EXPECT_EQ(stateErrorOf([&] { world.repository.voidStockConflictInvoice("no-id"); }),
            QStringLiteral("Stock conflict invoice is missing local invoice id."));
  world.queue("gone", LocalSyncStatus::failed, 3, kStockConflict, Json{{"invoiceLocalId", "inv-404"}});
  EXPECT_EQ(stateErrorOf([&] { world.repository.voidStockConflictInvoice("gone"); }),
            QStringLiteral("Stock conflict invoice was not found locally."));
}

// The cloud may refuse the voided sale again; voiding it twice would restock it twice.
TEST_F(StockConflictReview, AnInvoiceAlreadyVoidedCannotBeVoidedAgain) {
  conflictInvoice("inv-4", LocalPaymentMethod::credit, 100, {{"prod-1", 2}});
  world.repository.voidStockConflictInvoice("sync-inv-4");
  // The void left the row pending. Without this step the next call would be refused for not being
  // a conflict, before the invoice came into question.
  world.database.executeUpdate(
      "UPDATE pos_sync_queue SET status = 'failed', error_message = ? WHERE local_id = ?",
      {kStockConflict, QStringLiteral("sync-inv-4")});

  // The queue row qualifies for review again, so the refusal has to come from what the first void
  // left behind.
  EXPECT_EQ(stateErrorOf([&] { world.repository.voidStockConflictInvoice("sync-inv-4"); }),
            QStringLiteral("Stock conflict invoice is already voided."));
  // Stock stays at 1 + 2 = 3; a second void would have made it 5 and added more ledger entries.
  EXPECT_EQ(stockOf("prod-1"), 3);
  EXPECT_EQ(world.count("pos_stock_ledger"), 1);
  EXPECT_EQ(world.count("pos_credit_ledger"), 1);
  // Releasing it for a retry is still possible.
  world.repository.releaseStockConflictForRetry("sync-inv-4");
  EXPECT_EQ(world.queueRow("sync-inv-4").status, LocalSyncStatus::pending);
}

TEST_F(StockConflictReview, OnlyOwnersAndManagersMayReview) {
  // The row itself is open to review, so in the loop the role alone can cause the refusal.
  world.queue("sync-1", LocalSyncStatus::failed, 1, kStockConflict);
  for (const char* role : {"cashier", "", "staff"}) {
    SCOPED_TRACE(role);
    world.connect(QString::fromLatin1(role));
    EXPECT_EQ(stateErrorOf([&] { world.repository.releaseStockConflictForRetry("sync-1"); }),
              QStringLiteral("Owner or manager review is required."));
    EXPECT_EQ(stateErrorOf([&] { world.repository.voidStockConflictInvoice("sync-1"); }),
              QStringLiteral("Owner or manager review is required."));
  }
  EXPECT_EQ(world.queueRow("sync-1").status, LocalSyncStatus::failed);
  // The role is compared without regard to case or surrounding spaces.
  world.connect(QStringLiteral("  Manager "));
  world.repository.releaseStockConflictForRetry("sync-1");
  EXPECT_EQ(world.queueRow("sync-1").status, LocalSyncStatus::pending);
}

}  // namespace
