/*
 * Reads stored invoices back as previews and history entries, and turns a scanned code into a
 * catalogue item. A preview has two sources: the invoice, its customer and its lines come from the
 * tables, while the print jobs, the business details and the paper width come from the state
 * passed in. The list of previews loads each invoice through the single-invoice method, whereas
 * the history list gets its fewer fields from one query. Rows are read by column position, so a
 * select and the code that reads it must change together.
 */
#include "core/offline/drift/drift_hardware_read_repository.h"

#include <algorithm>

#include "core/offline/drift/drift_barcode_lookup.h"
#include "core/offline/drift/drift_billing_read_repository.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/usecases/receipt_text.h"
#include "core/values/state_error.h"

namespace {

// The left join keeps an invoice that has no matching customer; its customer columns are then
// null. `readInvoiceRow` counts the columns from 0 in this order and passes over customer_local_id
// at 2, so a column added in the middle would shift all the later ones.
constexpr const char* invoiceSql =
    "SELECT i.local_id, i.invoice_number, i.customer_local_id, i.subtotal, i.gst_amount, "
    "i.discount_amount, i.total_amount, i.payment_method, i.payment_status, i.due_date, i.notes, "
    "i.sync_status, i.created_at, c.name AS customer_name, c.phone AS customer_phone, "
    "c.gst_number AS customer_gst_number "
    "FROM pos_invoices i LEFT JOIN pos_customers c ON c.local_id = i.customer_local_id "
    "WHERE i.local_id = ? LIMIT 1";

constexpr const char* linesSql =
    "SELECT item_name, hsn_code, quantity, unit_price, gst_rate, gst_amount, total_price "
    "FROM pos_invoice_items WHERE invoice_local_id = ? ORDER BY local_id";

// The order and the limit have to match those of the inner select in `recentInvoiceHistorySql`, or
// the two lists could show different invoices.
constexpr const char* recentInvoiceIdsSql =
    "SELECT local_id FROM pos_invoices ORDER BY created_at DESC, local_id DESC LIMIT ?";

// One query for the whole history list. The newest invoices come from the creation
// index first; only those few are joined to their customer and have their lines counted.
constexpr const char* recentInvoiceHistorySql =
    "SELECT i.local_id, i.invoice_number, c.name, i.payment_method, i.payment_status, i.created_at, "
    "(SELECT COUNT(*) FROM pos_invoice_items l WHERE l.invoice_local_id = i.local_id), i.total_amount "
    "FROM (SELECT local_id, invoice_number, customer_local_id, payment_method, payment_status, created_at, "
    "total_amount FROM pos_invoices ORDER BY created_at DESC, local_id DESC LIMIT ?) i "
    "LEFT JOIN pos_customers c ON c.local_id = i.customer_local_id "
    "ORDER BY i.created_at DESC, i.local_id DESC";

// Null and empty text stay apart: null gives no value and empty text an empty string, so a
// fallback such as "Walk-in" replaces a null name but not an empty one.
std::optional<QString> optionalText(const SQLite::Statement& row, int index) {
  const SQLite::Column column = row.getColumn(index);
  if (column.isNull()) return std::nullopt;
  return readSqlText(column);
}

std::optional<DateTime> optionalSeconds(const SQLite::Statement& row, int index) {
  const SQLite::Column column = row.getColumn(index);
  if (column.isNull()) return std::nullopt;
  return DateTime::fromSeconds(column.getInt64());
}

void readInvoiceRow(const SQLite::Statement& row, InvoicePreview& preview) {
  preview.invoiceLocalId = readSqlText(row.getColumn(0));
  preview.invoiceNumber = readSqlText(row.getColumn(1));
  preview.subtotal = row.getColumn(3).getDouble();
  preview.gstAmount = row.getColumn(4).getDouble();
  preview.discountAmount = row.getColumn(5).getDouble();
  preview.totalAmount = row.getColumn(6).getDouble();
  preview.paymentMethod = drift_mapping::readPaymentMethod(readSqlText(row.getColumn(7)));
  preview.paymentStatus = readSqlText(row.getColumn(8));
  preview.dueDate = optionalSeconds(row, 9);
  preview.notes = optionalText(row, 10);
  preview.syncStatus = drift_mapping::readSyncStatus(readSqlText(row.getColumn(11)));
  preview.createdAt = DateTime::fromSeconds(row.getColumn(12).getInt64());
  preview.customerName = optionalText(row, 13).value_or(QStringLiteral("Walk-in"));
  preview.customerPhone = optionalText(row, 14).value_or(QString());
  preview.customerGstNumber = optionalText(row, 15);
}

// The values go to the fields by position, in the column order of `linesSql`. Five of the seven
// are doubles, so two of them swapped by mistake would still compile.
InvoicePreviewLine readLine(const SQLite::Statement& row) {
  return {readSqlText(row.getColumn(0)), optionalText(row, 1),         row.getColumn(2).getDouble(),
          row.getColumn(3).getDouble(),  row.getColumn(4).getDouble(), row.getColumn(5).getDouble(),
          row.getColumn(6).getDouble()};
}

// The state's jobs of one invoice, newest first.
QList<PrintJobRow> printHistoryOf(const QString& invoiceLocalId, const OfflineDatabaseState& state) {
  QList<LocalPrintJob> jobs;
  for (const LocalPrintJob& job : state.printJobs) {
    if (job.invoiceLocalId == invoiceLocalId) jobs.append(job);
  }
  // The comparison is turned round to put the latest job first, and the sort is stable, so jobs
  // with equal times keep the state's order: times 10, 30, 30 come out as the first 30, the second
  // 30, then 10.
  std::stable_sort(jobs.begin(), jobs.end(), [](const LocalPrintJob& a, const LocalPrintJob& b) {
    return b.createdAt.microsecondsSinceEpoch() < a.createdAt.microsecondsSinceEpoch();
  });
  QList<PrintJobRow> rows;
  rows.reserve(jobs.size());
  for (const LocalPrintJob& job : jobs) rows.append(PrintJobRow::fromPrintJob(job));
  return rows;
}

}  // namespace

InvoicePreview DriftHardwareReadRepository::loadInvoicePreview(const QString& invoiceLocalId,
                                                               const OfflineDatabaseState& state) {
  InvoicePreview preview;
  bool found = false;
  database_.query(invoiceSql, {invoiceLocalId}, [&](const SQLite::Statement& row) {
    readInvoiceRow(row, preview);
    found = true;
  });
  if (!found) throw StateError(QStringLiteral("Invoice not found."));
  database_.query(linesSql, {invoiceLocalId},
                  [&](const SQLite::Statement& row) { preview.lines.append(readLine(row)); });
  preview.printJobs = printHistoryOf(preview.invoiceLocalId, state);

  const LocalBusinessProfile& business = state.businessProfile;
  preview.businessName = business.businessName;
  preview.ownerName = business.ownerName;
  preview.upiId = business.upiId;
  preview.logoUrl = business.logoUrl;
  preview.signatureUrl = business.signatureUrl;
  // Has to come last: the receipt is built from the preview itself, so anything set after this
  // call could not appear in its text.
  preview.receiptText = buildReceiptText(preview, state.hardwareProfile.paperWidthChars);
  return preview;
}

QList<InvoicePreview> DriftHardwareReadRepository::loadRecentInvoicePreviews(
    const OfflineDatabaseState& state) {
  QList<QString> ids;
  database_.query(recentInvoiceIdsSql, {qint64{recentPreviewLimit}},
                  [&](const SQLite::Statement& row) { ids.append(readSqlText(row.getColumn(0))); });
  QList<InvoicePreview> previews;
  previews.reserve(ids.size());
  // Each preview runs two queries of its own, so a full list of 500 takes 1 + 2 × 500 = 1001. An
  // exception from one preview ends the whole call.
  for (const QString& id : ids) previews.append(loadInvoicePreview(id, state));
  return previews;
}

QList<InvoiceHistoryEntry> DriftHardwareReadRepository::loadRecentInvoiceHistory() {
  QList<InvoiceHistoryEntry> entries;
  database_.query(recentInvoiceHistorySql, {qint64{recentPreviewLimit}}, [&](const SQLite::Statement& row) {
    // Column 6 is the line count, which is 0 for an invoice without lines, not null.
    entries.append({readSqlText(row.getColumn(0)), readSqlText(row.getColumn(1)),
                    optionalText(row, 2).value_or(QStringLiteral("Walk-in")),
                    drift_mapping::readPaymentMethod(readSqlText(row.getColumn(3))),
                    readSqlText(row.getColumn(4)), DateTime::fromSeconds(row.getColumn(5).getInt64()),
                    row.getColumn(6).getInt(), row.getColumn(7).getDouble()});
  });
  return entries;
}

std::optional<BillingCatalogItem> DriftHardwareReadRepository::findCatalogItemByScan(
    const QString& code, const OfflineDatabaseState& state) {
  const QString lowered = code.toLower();
  // When several services match, the first in the state's order wins. With no match the search
  // ends here, and the products are not tried.
  if (state.businessProfile.businessTemplate == BusinessTemplate::service) {
    for (const LocalServiceItem& service : state.services) {
      if (service.localId.toLower() == lowered || service.name.toLower() == lowered) {
        return BillingCatalogItem::fromService(service);
      }
    }
    return std::nullopt;
  }
  // A product takes two steps, from barcode to id and from id to item; a code that no product has
  // ends after the first.
  const std::optional<QString> productId = drift_barcode::findProductWithBarcode(database_, lowered);
  if (!productId) return std::nullopt;
  return findProductCatalogItem(database_, *productId);
}
