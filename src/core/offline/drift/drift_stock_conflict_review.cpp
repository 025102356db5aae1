// The owner's review of a change the cloud refused for want of stock: send it again
// after restocking, or reverse the sale locally and send it marked as voided.
#include "core/offline/drift/drift_free_ids.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_helpers.h"

namespace {

const char* const kResolutionKey = "stockConflictResolution";
const QString kVoidMarker = QStringLiteral("[VOIDED_STOCK_CONFLICT]");
const QString kVoidNoteLine = QStringLiteral("[VOIDED_STOCK_CONFLICT] Local invoice voided and reversed.");

// Both resolutions end with this update. It clears the error text that requireStockConflictRow
// tests, and the change of status makes the queue's update trigger move the row from its old count
// to pending.
const char* const kResolveRowSql =
    "UPDATE pos_sync_queue SET payload_json = ?, status = 'pending', error_message = NULL WHERE local_id = ?";
// Adds to the stock in the row at that moment rather than writing back a value read earlier: a
// quantity of 3 on a stock of 5 gives 8.
const char* const kRestockSql =
    "UPDATE pos_products SET current_stock = current_stock + ?, sync_status = ? WHERE local_id = ?";
// The balance stops at zero: reversing 500 on a balance of 300 leaves 0, not -200.
const char* const kReverseCreditSql =
    "UPDATE pos_customers SET outstanding_balance = MAX(0, outstanding_balance - ?), sync_status = ? "
    "WHERE local_id = ?";

// A null or absent invoiceLocalId falls back to localId, but one of another type does not: the
// number 42 gives an empty id even beside a usable localId. The void refuses an empty id.
QString invoiceIdOf(const Json& payload) {
  const Json* value = nullptr;
  if (payload.contains("invoiceLocalId") && !payload["invoiceLocalId"].is_null()) {
    value = &payload["invoiceLocalId"];
  } else if (payload.contains("localId")) {
    value = &payload["localId"];
  }
  if (value == nullptr || !value->is_string()) return {};
  return QString::fromStdString(value->get<std::string>()).trimmed();
}

// Notes that already hold the marker anywhere come back only trimmed, so the line is not added
// twice. Other notes keep their text, with the void line below it.
QString voidedNotes(const std::optional<QString>& notes) {
  const QString trimmed = notes.value_or(QString()).trimmed();
  if (trimmed.isEmpty()) return kVoidNoteLine;
  if (trimmed.contains(kVoidMarker)) return trimmed;
  return trimmed + QLatin1Char('\n') + kVoidNoteLine;
}

// Works on its own copy of the payload: the other fields stay, and an earlier resolution is
// overwritten.
Json withResolution(Json payload, const char* resolution) {
  payload[kResolutionKey] = resolution;
  return payload;
}

}  // namespace

// An unknown id and a row with some other error throw the same message. The test looks at the
// error text, not at the row's status.
LocalSyncQueueItem DriftSyncWriteRepository::requireStockConflictRow(const QString& syncLocalId) {
  const std::optional<DriftSyncQueueItem> row =
      database_.posSyncQueue().selectSingleOrNull("local_id = ?", {syncLocalId});
  if (!row || !isStockConflictSyncMessage(row->errorMessage)) {
    throw StateError(QStringLiteral("Select a stock conflict that needs owner review."));
  }
  return syncQueueItemOf(*row);
}

// Changes the queue row alone; stock, invoice and credit stay as they are.
void DriftSyncWriteRepository::releaseStockConflictForRetry(const QString& syncLocalId) {
  const LocalSyncQueueItem row = requireStockConflictRow(syncLocalId);
  database_.executeUpdate(kResolveRowSql,
                          {json::dump(withResolution(row.payload, "retry_after_restock")), syncLocalId});
}

// The checks on the queue row and the invoice throw before the first write, so a refused void
// leaves the tables untouched.
void DriftSyncWriteRepository::voidStockConflictInvoice(const QString& syncLocalId) {
  const LocalSyncQueueItem row = requireStockConflictRow(syncLocalId);
  const QString invoiceId = invoiceIdOf(row.payload);
  if (invoiceId.isEmpty())
    throw StateError(QStringLiteral("Stock conflict invoice is missing local invoice id."));
  const std::optional<DriftInvoice> invoice =
      database_.posInvoices().selectSingleOrNull("local_id = ?", {invoiceId});
  if (!invoice) throw StateError(QStringLiteral("Stock conflict invoice was not found locally."));
  // A second void would put the stock back and reverse the credit twice.
  if (invoice->paymentStatus == QLatin1String("voided")) {
    throw StateError(QStringLiteral("Stock conflict invoice is already voided."));
  }

  // Stock, credit, invoice and queue row change in one transaction: a void stopped halfway must
  // not leave stock returned on an invoice that still counts as sold.
  database_.transaction([&] {
    const QList<DriftInvoiceItem> lines =
        database_.posInvoiceItems().select("invoice_local_id = ?", {invoiceId});
    const bool credit = invoice->paymentMethod == QLatin1String("credit");
    // The entries of one void share its time, so the line's position keeps their ids apart: three
    // lines end in -0, -1 and -2.
    const auto voidStockId = [](const DateTime& t, qsizetype position) {
      return offlineId(QStringLiteral("stock-void"), t) + QLatin1Char('-') + QString::number(position);
    };
    // The void's entries take the first time at which none of their ids is taken.
    const DateTime now = drift_ids::firstFreeTime(database_, clock_.now(), [&](const DateTime& t) {
      // Lists an id for each line, service lines included, since only the restock update below
      // shows which lines have a product row.
      QList<drift_ids::NewRow> rows;
      for (qsizetype position = 0; position < lines.size(); ++position)
        rows.append({"pos_stock_ledger", voidStockId(t, position)});
      if (credit) rows.append({"pos_credit_ledger", offlineId(QStringLiteral("credit-void"), t)});
      return rows;
    });
    for (qsizetype position = 0; position < lines.size(); ++position) {
      const DriftInvoiceItem& line = lines[position];
      // Service lines name no product row: they change no stock.
      const int restocked =
          database_.executeUpdate(kRestockSql, {line.quantity, QStringLiteral("pending"), line.itemLocalId});
      // No ledger entry without a changed product row. The position still counts, so a service
      // line between two products leaves ids ending in -0 and -2.
      if (restocked == 0) continue;
      database_.posStockLedger().insert(ValueSet<DriftStockLedgerEntry>::fromRow(
          {voidStockId(now, position), line.itemLocalId, QStringLiteral("void_sale"), line.quantity,
           QStringLiteral("failed"), now}));
    }
    if (credit) {
      database_.executeUpdate(kReverseCreditSql,
                              {invoice->totalAmount, QStringLiteral("pending"), invoice->customerLocalId});
      // The id must be built from the same time that firstFreeTime returned, or the check that it
      // is free would not cover it.
      database_.posCreditLedger().insert(ValueSet<DriftCreditLedgerEntry>::fromRow(
          {offlineId(QStringLiteral("credit-void"), now), invoice->customerLocalId,
           QStringLiteral("void_invoice"), invoice->totalAmount, std::nullopt,
           QStringLiteral("Voided local stock-conflict invoice."), QStringLiteral("failed"), now}));
    }
    // This status is what makes a second void throw.
    database_.posInvoices().update(
        ValueSet<DriftInvoice>()
            .set(&DriftInvoice::paymentStatus, QStringLiteral("voided"))
            .set(&DriftInvoice::notes, std::optional<QString>(voidedNotes(invoice->notes)))
            .set(&DriftInvoice::syncStatus, QStringLiteral("failed")),
        "local_id = ?", {invoiceId});
    database_.executeUpdate(kResolveRowSql,
                            {json::dump(withResolution(row.payload, "voided_local_only")), syncLocalId});
  });
}
