/*
 * Converts the records of the business to database rows and back, with no state of its own and
 * without running any statement itself. On the way out, enums become their stored names and JSON
 * values become text; on the way in, the same helpers undo this, falling back to a default for an
 * enum name they do not know but throwing for broken JSON. Tables with a row struct are copied
 * field by field in toRow/fromRow pairs. Services, serials and print jobs instead rely on three
 * lists kept in step by hand: the columns of the SQL, the parameters bound to it, and the indexes
 * read back from the select.
 */
#include "core/offline/drift/drift_record_mapping.h"

#include "core/offline/drift/table_schema.h"

namespace drift_mapping {

namespace {

// Keeps "no method" apart from every real method: an absent value stays absent, so the credit
// ledger row stores NULL instead of a default name. readNullablePaymentMethod is the way back.
std::optional<QString> nullableMethodName(const std::optional<LocalPaymentMethod>& method) {
  if (!method) return std::nullopt;
  return enumName(*method);
}

// An absent value binds as NULL through std::monostate, while an empty string is still a present
// value and stays text. optionalText makes the same distinction when the row is read.
SqlValue text(const std::optional<QString>& value) {
  return value ? SqlValue(*value) : SqlValue(std::monostate{});
}
// Epoch milliseconds for a time that may be absent. An absent one must become NULL and not 0,
// since optionalMillis would read 0 back as a real moment, the epoch.
SqlValue millis(const std::optional<DateTime>& value) {
  return value ? SqlValue(value->millisecondsSinceEpoch()) : SqlValue(std::monostate{});
}

// Columns of the SQL-text tables, read by position. A NULL where the record needs a
// value fails the read, as it does for the typed tables.
SQLite::Column requiredColumn(const SQLite::Statement& statement, int index) {
  // The column refers to the statement's current row, so callers take its value before the
  // statement steps on.
  SQLite::Column column = statement.getColumn(index);
  // SQLite's typed getters turn NULL into 0 or empty text without any error, so without this test
  // a missing rate would read as 0.0 and look like a real value.
  if (column.isNull()) {
    throw InvalidRowError(std::string("NULL in the NOT NULL column ") + column.getName());
  }
  return column;
}
QString requiredText(const SQLite::Statement& statement, int index) {
  return readSqlText(requiredColumn(statement, index));
}
// The counterpart of requiredText for columns where NULL has a meaning: it gives nullopt, and
// empty text comes back as an empty string.
std::optional<QString> optionalText(const SQLite::Statement& statement, int index) {
  const SQLite::Column column = statement.getColumn(index);
  if (column.isNull()) return std::nullopt;
  return readSqlText(column);
}
std::optional<DateTime> optionalMillis(const SQLite::Statement& statement, int index) {
  const SQLite::Column column = statement.getColumn(index);
  if (column.isNull()) return std::nullopt;
  return DateTime::fromMilliseconds(column.getInt64());
}

}  // namespace

QString syncStatusName(LocalSyncStatus status) { return enumName(status); }

// The fallback is not kept apart from a real value: a row whose name is unknown loads as pending,
// and saving that record again replaces the unknown name with the one for pending.
LocalSyncStatus readSyncStatus(const QString& name) { return enumFromName(name, LocalSyncStatus::pending); }

LocalPaymentMethod readPaymentMethod(const QString& name) {
  return enumFromName(name, LocalPaymentMethod::cash);
}

// Only NULL gives no method. A name that is present goes through readPaymentMethod, so an unknown
// one reads as cash here as well.
std::optional<LocalPaymentMethod> readNullablePaymentMethod(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  return readPaymentMethod(*name);
}

StringMap readStringMap(const std::optional<QString>& text) {
  // Empty text is not valid JSON, so it has to be caught before parseOrThrow, which would
  // otherwise throw for a product that merely has no template fields.
  if (!text || text->isEmpty()) return {};
  return json::readStringMap(json::parseOrThrow(text->toStdString()));
}

Json readJsonMap(const QString& text) {
  Json value = json::parseOrThrow(text.toStdString());
  // Callers can count on an object: stored text such as [1,2] or null parses without error but
  // comes back as {}. Text that does not parse has already thrown on the line before.
  return value.is_object() ? value : Json::object();
}

// ---- Typed tables ------------------------------------------------------------------

DriftCustomer toRow(const LocalCustomer& r) {
  // Designated initialisers must follow the declaration order of the row struct. A field left out
  // still takes its default, so a new column has to be added by hand both here and in the matching
  // fromRow, or its value is lost on a save and reload. The same holds for the other pairs below.
  return {.localId = r.localId,
          .name = r.name,
          .phone = r.phone,
          .email = r.email,
          .address = r.address,
          .city = r.city,
          .pincode = r.pincode,
          .gstNumber = r.gstNumber,
          .outstandingBalance = r.outstandingBalance,
          .cloudVersion = r.cloudVersion,
          .syncStatus = syncStatusName(r.syncStatus)};
}
LocalCustomer fromRow(const DriftCustomer& r) {
  return {.localId = r.localId,
          .name = r.name,
          .phone = r.phone,
          .email = r.email,
          .address = r.address,
          .city = r.city,
          .pincode = r.pincode,
          .gstNumber = r.gstNumber,
          .outstandingBalance = r.outstandingBalance,
          .cloudVersion = r.cloudVersion,
          .syncStatus = readSyncStatus(r.syncStatus)};
}

// Filled by assignment, so the order of the lines is free, but a field that is forgotten keeps the
// default of the row struct and nothing fails.
DriftProduct toRow(const LocalProduct& r) {
  DriftProduct row;
  row.localId = r.localId;
  row.name = r.name;
  row.category = r.category;
  row.unit = r.unit;
  row.purchasePrice = r.purchasePrice;
  row.salePrice = r.salePrice;
  row.currentStock = r.currentStock;
  // The one field of the product whose name differs between the two sides: minimumStock in the
  // record is lowStockAlert in the row. fromRow makes the reverse assignment.
  row.lowStockAlert = r.minimumStock;
  row.description = r.description;
  row.sku = r.sku;
  row.barcode = r.barcode;
  row.hsnCode = r.hsnCode;
  row.gstRate = r.gstRate;
  row.imagePath = r.imagePath;
  // The map is stored as JSON text in a single column. The column is given text even when the
  // product has no template fields, so NULL is met only in rows that were written some other way.
  row.templateFieldsJson = json::dump(json::fromStringMap(r.templateFields));
  row.cloudVersion = r.cloudVersion;
  row.updatedAt = r.updatedAt;
  row.syncStatus = syncStatusName(r.syncStatus);
  return row;
}
LocalProduct fromRow(const DriftProduct& r) {
  LocalProduct record;
  record.localId = r.localId;
  record.name = r.name;
  record.category = r.category;
  record.hsnCode = r.hsnCode;
  record.description = r.description;
  record.sku = r.sku;
  record.unit = r.unit;
  record.salePrice = r.salePrice;
  record.purchasePrice = r.purchasePrice;
  record.gstRate = r.gstRate;
  record.currentStock = r.currentStock;
  record.minimumStock = r.lowStockAlert;
  record.barcode = r.barcode;
  record.imagePath = r.imagePath;
  // Invalid JSON in this column throws out of fromRow, so the whole product fails to load, not
  // just its template fields.
  record.templateFields = readStringMap(r.templateFieldsJson);
  record.cloudVersion = r.cloudVersion;
  record.syncStatus = readSyncStatus(r.syncStatus);
  // A row without an update time reads as the epoch, which sorts before any later time. It does
  // not round-trip as NULL: saving the record again stores the epoch.
  record.updatedAt = r.updatedAt.value_or(DateTime::epoch());
  return record;
}

DriftProductVariant toRow(const LocalProductVariant& r) {
  return {.localId = r.localId,
          .productLocalId = r.productLocalId,
          .name = r.name,
          .value = r.value,
          .syncStatus = syncStatusName(r.syncStatus)};
}
LocalProductVariant fromRow(const DriftProductVariant& r) {
  return {.localId = r.localId,
          .productLocalId = r.productLocalId,
          .name = r.name,
          .value = r.value,
          .syncStatus = readSyncStatus(r.syncStatus)};
}

DriftProductBatch toRow(const LocalProductBatch& r) {
  return {.localId = r.localId,
          .productLocalId = r.productLocalId,
          .batchNumber = r.batchNumber,
          .expiryDate = r.expiryDate,
          .quantity = r.quantity,
          .syncStatus = syncStatusName(r.syncStatus)};
}
LocalProductBatch fromRow(const DriftProductBatch& r) {
  return {.localId = r.localId,
          .productLocalId = r.productLocalId,
          .batchNumber = r.batchNumber,
          .expiryDate = r.expiryDate,
          .quantity = r.quantity,
          .syncStatus = readSyncStatus(r.syncStatus)};
}

DriftInvoice toRow(const LocalInvoice& r) {
  // The method is stored by name, and that name is also matched as text in SQL: the report cache
  // tests payment_method = 'credit' to tell credit sales apart. Changing the stored names
  // therefore affects those queries and the rows already saved. paymentStatus, in contrast, is
  // copied as it stands, with no enum to check it.
  return {.localId = r.localId,
          .invoiceNumber = r.invoiceNumber,
          .customerLocalId = r.customerLocalId,
          .subtotal = r.subtotal,
          .gstAmount = r.gstAmount,
          .discountAmount = r.discountAmount,
          .totalAmount = r.totalAmount,
          .paymentMethod = enumName(r.paymentMethod),
          .paymentStatus = r.paymentStatus,
          .dueDate = r.dueDate,
          .notes = r.notes,
          .syncStatus = syncStatusName(r.syncStatus),
          .createdAt = r.createdAt};
}
LocalInvoice fromRow(const DriftInvoice& r) {
  return {.localId = r.localId,
          .invoiceNumber = r.invoiceNumber,
          .customerLocalId = r.customerLocalId,
          .subtotal = r.subtotal,
          .gstAmount = r.gstAmount,
          .discountAmount = r.discountAmount,
          .totalAmount = r.totalAmount,
          .paymentMethod = readPaymentMethod(r.paymentMethod),
          .paymentStatus = r.paymentStatus,
          .dueDate = r.dueDate,
          .notes = r.notes,
          .syncStatus = readSyncStatus(r.syncStatus),
          .createdAt = r.createdAt};
}

DriftInvoiceItem toRow(const LocalInvoiceItem& r) {
  // No sync status is written for an invoice line, unlike its invoice. The amounts are copied as
  // given; nothing here checks that totalPrice agrees with quantity, unitPrice, gstAmount and
  // discount.
  return {.localId = r.localId,
          .invoiceLocalId = r.invoiceLocalId,
          .itemLocalId = r.itemLocalId,
          .itemName = r.itemName,
          .hsnCode = r.hsnCode,
          .quantity = r.quantity,
          .unitPrice = r.unitPrice,
          .gstRate = r.gstRate,
          .gstAmount = r.gstAmount,
          .discount = r.discount,
          .totalPrice = r.totalPrice};
}
LocalInvoiceItem fromRow(const DriftInvoiceItem& r) {
  return {.localId = r.localId,
          .invoiceLocalId = r.invoiceLocalId,
          .itemLocalId = r.itemLocalId,
          .itemName = r.itemName,
          .hsnCode = r.hsnCode,
          .quantity = r.quantity,
          .unitPrice = r.unitPrice,
          .gstRate = r.gstRate,
          .gstAmount = r.gstAmount,
          .discount = r.discount,
          .totalPrice = r.totalPrice};
}

DriftPayment toRow(const LocalPayment& r) {
  return {.localId = r.localId,
          .invoiceLocalId = r.invoiceLocalId,
          .amount = r.amount,
          .method = enumName(r.method),
          .syncStatus = syncStatusName(r.syncStatus),
          .createdAt = r.createdAt};
}
LocalPayment fromRow(const DriftPayment& r) {
  return {.localId = r.localId,
          .invoiceLocalId = r.invoiceLocalId,
          .amount = r.amount,
          .method = readPaymentMethod(r.method),
          .syncStatus = readSyncStatus(r.syncStatus),
          .createdAt = r.createdAt};
}

DriftStockLedgerEntry toRow(const LocalStockLedgerEntry& r) {
  // changeType and quantityChange pass through unchecked in both directions, so an unknown change
  // type survives a read and a save, where an unknown enum name would be replaced by its fallback.
  return {.localId = r.localId,
          .productLocalId = r.productLocalId,
          .changeType = r.changeType,
          .quantityChange = r.quantityChange,
          .syncStatus = syncStatusName(r.syncStatus),
          .createdAt = r.createdAt};
}
LocalStockLedgerEntry fromRow(const DriftStockLedgerEntry& r) {
  return {.localId = r.localId,
          .productLocalId = r.productLocalId,
          .changeType = r.changeType,
          .quantityChange = r.quantityChange,
          .syncStatus = readSyncStatus(r.syncStatus),
          .createdAt = r.createdAt};
}

DriftCreditLedgerEntry toRow(const LocalCreditLedgerEntry& r) {
  // The payment method is optional here, unlike in invoices, payments and expenses, so it needs
  // the nullable helpers. With the plain ones an entry that has no method could not be told from a
  // cash one.
  return {.localId = r.localId,
          .customerLocalId = r.customerLocalId,
          .type = r.type,
          .amount = r.amount,
          .paymentMethod = nullableMethodName(r.paymentMethod),
          .notes = r.notes,
          .syncStatus = syncStatusName(r.syncStatus),
          .createdAt = r.createdAt};
}
LocalCreditLedgerEntry fromRow(const DriftCreditLedgerEntry& r) {
  return {.localId = r.localId,
          .customerLocalId = r.customerLocalId,
          .type = r.type,
          .amount = r.amount,
          .paymentMethod = readNullablePaymentMethod(r.paymentMethod),
          .notes = r.notes,
          .syncStatus = readSyncStatus(r.syncStatus),
          .createdAt = r.createdAt};
}

DriftExpense toRow(const LocalExpense& r) {
  return {.localId = r.localId,
          .category = r.category,
          .amount = r.amount,
          .vendorName = r.vendorName,
          .description = r.description,
          .paymentMethod = enumName(r.paymentMethod),
          .syncStatus = syncStatusName(r.syncStatus),
          .createdAt = r.createdAt};
}
LocalExpense fromRow(const DriftExpense& r) {
  return {.localId = r.localId,
          .category = r.category,
          .amount = r.amount,
          .vendorName = r.vendorName,
          .description = r.description,
          .paymentMethod = readPaymentMethod(r.paymentMethod),
          .syncStatus = readSyncStatus(r.syncStatus),
          .createdAt = r.createdAt};
}

DriftSyncQueueItem toRow(const LocalSyncQueueItem& r) {
  // The payload goes into the row as JSON text, and the queue's status uses the same names and the
  // same fallback as the sync status of the other records.
  return {.localId = r.localId,
          .operationType = r.operationType,
          .idempotencyKey = r.idempotencyKey,
          .payloadJson = json::dump(r.payload.json()),
          .status = syncStatusName(r.status),
          .createdAt = r.createdAt,
          .errorMessage = r.errorMessage};
}
// Parses the payload text and hands over to the overload below, which does the rest of the
// mapping. Invalid JSON throws before any record is made; valid JSON that is not an object gives
// an empty payload.
LocalSyncQueueItem fromRow(const DriftSyncQueueItem& r) { return fromRow(r, readJsonMap(r.payloadJson)); }
// Taken by value and moved into the record, so a caller that passes a temporary or moves its
// payload in avoids a deep copy of the JSON. The caller must make sure that the payload belongs to
// this row, as nothing compares the two.
LocalSyncQueueItem fromRow(const DriftSyncQueueItem& r, SyncPayload payload) {
  return {.localId = r.localId,
          .operationType = r.operationType,
          .idempotencyKey = r.idempotencyKey,
          .payload = std::move(payload),
          .status = readSyncStatus(r.status),
          .createdAt = r.createdAt,
          .errorMessage = r.errorMessage};
}

// ---- Tables used through SQL text ---------------------------------------------------

const char* const serviceUpsertSql =
    "INSERT INTO pos_services (local_id, name, category, rate, sync_status) "
    "VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT(local_id) DO UPDATE SET "
    "name = excluded.name, "
    "category = excluded.category, "
    "rate = excluded.rate, "
    "sync_status = excluded.sync_status";

// The placeholders are positional, so their order is that of the column list and of
// productSerialParams. On a known local_id the existing row is updated in place, where INSERT OR
// REPLACE would delete it and insert a new one. Only a clash on local_id is handled this way; a
// clash with another unique constraint would still be an error.
const char* const productSerialUpsertSql =
    "INSERT INTO pos_product_serials ("
    "local_id, product_local_id, serial_number, warranty_months, "
    "sync_status"
    ") "
    "VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT(local_id) DO UPDATE SET "
    "product_local_id = excluded.product_local_id, "
    "serial_number = excluded.serial_number, "
    "warranty_months = excluded.warranty_months, "
    "sync_status = excluded.sync_status";

// Every column except the key is overwritten, with NULL too: saving a job whose errorMessage is
// now absent clears the old message, and absent attempt or completion times clear theirs. A caller
// must therefore pass the complete job, not just the fields that changed.
const char* const printJobUpsertSql =
    "INSERT INTO pos_print_jobs ("
    "local_id, invoice_local_id, invoice_number, printer_type, "
    "printer_name, printer_address, receipt_text, status, retry_count, "
    "created_at, last_attempt_at, completed_at, error_message"
    ") "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(local_id) DO UPDATE SET "
    "invoice_local_id = excluded.invoice_local_id, "
    "invoice_number = excluded.invoice_number, "
    "printer_type = excluded.printer_type, "
    "printer_name = excluded.printer_name, "
    "printer_address = excluded.printer_address, "
    "receipt_text = excluded.receipt_text, "
    "status = excluded.status, "
    "retry_count = excluded.retry_count, "
    "created_at = excluded.created_at, "
    "last_attempt_at = excluded.last_attempt_at, "
    "completed_at = excluded.completed_at, "
    "error_message = excluded.error_message";

// The order must match the column list of serviceUpsertSql. The name and the category are both
// text, so swapping them would compile and store the wrong values without an error.
SqlParams serviceParams(const LocalServiceItem& r) {
  return {r.localId, r.name, r.category, r.rate, syncStatusName(r.syncStatus)};
}

SqlParams productSerialParams(const LocalProductSerial& r) {
  return {r.localId, r.productLocalId, r.serialNumber, r.warrantyMonths, syncStatusName(r.syncStatus)};
}

// Thirteen values for the thirteen placeholders of printJobUpsertSql, in the same order. The first
// eight are all text, so a swap among them would go unnoticed. The times are turned into
// milliseconds here because this table has no row struct to convert them.
SqlParams printJobParams(const LocalPrintJob& r) {
  return {r.localId,
          r.invoiceLocalId,
          r.invoiceNumber,
          r.printerType,
          r.printerName,
          r.printerAddress,
          r.receiptText,
          syncStatusName(r.status),
          r.retryCount,
          r.createdAt.millisecondsSinceEpoch(),
          millis(r.lastAttemptAt),
          millis(r.completedAt),
          text(r.errorMessage)};
}

// The column order is a contract with readService, which reads by index. local_id at the end of
// the ordering settles equal names, so repeated reads list the rows in the same order.
const char* const selectServicesSql =
    "SELECT local_id, name, category, rate, sync_status "
    "FROM pos_services "
    "ORDER BY name, local_id";

const char* const selectProductSerialsSql =
    "SELECT local_id, product_local_id, serial_number, warranty_months, "
    "sync_status "
    "FROM pos_product_serials "
    "ORDER BY product_local_id, serial_number, local_id";

// Oldest job first; jobs created in the same millisecond are ordered by local_id. A column added
// in the middle shifts every later index in readPrintJob, so the two have to change together.
const char* const selectPrintJobsSql =
    "SELECT local_id, invoice_local_id, invoice_number, printer_type, "
    "printer_name, printer_address, receipt_text, status, "
    "retry_count, created_at, last_attempt_at, completed_at, "
    "error_message "
    "FROM pos_print_jobs "
    "ORDER BY created_at, local_id";

// Expects a statement that stands on a row of selectServicesSql. Braced initialisers are evaluated
// from left to right, so when several columns are NULL the error names the first of them.
LocalServiceItem readService(const SQLite::Statement& s) {
  return {.localId = requiredText(s, 0),
          .name = requiredText(s, 1),
          .category = requiredText(s, 2),
          .rate = requiredColumn(s, 3).getDouble(),
          .syncStatus = readSyncStatus(requiredText(s, 4))};
}

LocalProductSerial readProductSerial(const SQLite::Statement& s) {
  return {.localId = requiredText(s, 0),
          .productLocalId = requiredText(s, 1),
          .serialNumber = requiredText(s, 2),
          .warrantyMonths = requiredColumn(s, 3).getInt64(),
          .syncStatus = readSyncStatus(requiredText(s, 4))};
}

// The indexes follow selectPrintJobsSql, counted from 0: the eight text columns are 0 to 7, the
// retry count is 8 and the creation time is 9.
LocalPrintJob readPrintJob(const SQLite::Statement& s) {
  LocalPrintJob job;
  job.localId = requiredText(s, 0);
  job.invoiceLocalId = requiredText(s, 1);
  job.invoiceNumber = requiredText(s, 2);
  job.printerType = requiredText(s, 3);
  job.printerName = requiredText(s, 4);
  job.printerAddress = requiredText(s, 5);
  job.receiptText = requiredText(s, 6);
  job.status = readSyncStatus(requiredText(s, 7));
  job.retryCount = requiredColumn(s, 8).getInt64();
  job.createdAt = DateTime::fromMilliseconds(requiredColumn(s, 9).getInt64());
  // The last three columns may be NULL, for instance in a job that has not been attempted yet, so
  // they use the optional readers. These mirror millis and text in printJobParams; the required
  // ones would throw for such a job.
  job.lastAttemptAt = optionalMillis(s, 10);
  job.completedAt = optionalMillis(s, 11);
  job.errorMessage = optionalText(s, 12);
  return job;
}

}  // namespace drift_mapping
