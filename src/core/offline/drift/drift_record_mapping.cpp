#include "core/offline/drift/drift_record_mapping.h"

#include "core/offline/drift/table_schema.h"

namespace drift_mapping {

namespace {

std::optional<QString> nullableMethodName(const std::optional<LocalPaymentMethod>& method) {
  if (!method) return std::nullopt;
  return enumName(*method);
}

SqlValue text(const std::optional<QString>& value) {
  return value ? SqlValue(*value) : SqlValue(std::monostate{});
}
SqlValue millis(const std::optional<DateTime>& value) {
  return value ? SqlValue(value->millisecondsSinceEpoch()) : SqlValue(std::monostate{});
}

// Columns of the SQL-text tables, read by position. A NULL where the record needs a
// value fails the read, as it does for the typed tables.
SQLite::Column requiredColumn(const SQLite::Statement& statement, int index) {
  SQLite::Column column = statement.getColumn(index);
  if (column.isNull()) {
    throw InvalidRowError(std::string("NULL in the NOT NULL column ") + column.getName());
  }
  return column;
}
QString requiredText(const SQLite::Statement& statement, int index) {
  return readSqlText(requiredColumn(statement, index));
}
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

LocalSyncStatus readSyncStatus(const QString& name) { return enumFromName(name, LocalSyncStatus::pending); }

LocalPaymentMethod readPaymentMethod(const QString& name) {
  return enumFromName(name, LocalPaymentMethod::cash);
}

std::optional<LocalPaymentMethod> readNullablePaymentMethod(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  return readPaymentMethod(*name);
}

StringMap readStringMap(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return {};
  return json::readStringMap(json::parseOrThrow(text->toStdString()));
}

Json readJsonMap(const QString& text) {
  Json value = json::parseOrThrow(text.toStdString());
  return value.is_object() ? value : Json::object();
}

// ---- Typed tables ------------------------------------------------------------------

DriftCustomer toRow(const LocalCustomer& r) {
  return {r.localId,
          r.name,
          r.phone,
          r.email,
          r.address,
          r.city,
          r.pincode,
          r.gstNumber,
          r.outstandingBalance,
          r.cloudVersion,
          syncStatusName(r.syncStatus)};
}
LocalCustomer fromRow(const DriftCustomer& r) {
  return {r.localId,
          r.name,
          r.phone,
          r.email,
          r.address,
          r.city,
          r.pincode,
          r.gstNumber,
          r.outstandingBalance,
          r.cloudVersion,
          readSyncStatus(r.syncStatus)};
}

DriftProduct toRow(const LocalProduct& r) {
  DriftProduct row;
  row.localId = r.localId;
  row.name = r.name;
  row.category = r.category;
  row.unit = r.unit;
  row.purchasePrice = r.purchasePrice;
  row.salePrice = r.salePrice;
  row.currentStock = r.currentStock;
  row.lowStockAlert = r.minimumStock;
  row.description = r.description;
  row.sku = r.sku;
  row.barcode = r.barcode;
  row.hsnCode = r.hsnCode;
  row.gstRate = r.gstRate;
  row.imagePath = r.imagePath;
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
  record.templateFields = readStringMap(r.templateFieldsJson);
  record.cloudVersion = r.cloudVersion;
  record.syncStatus = readSyncStatus(r.syncStatus);
  record.updatedAt = r.updatedAt.value_or(DateTime::epoch());
  return record;
}

DriftProductVariant toRow(const LocalProductVariant& r) {
  return {r.localId, r.productLocalId, r.name, r.value, syncStatusName(r.syncStatus)};
}
LocalProductVariant fromRow(const DriftProductVariant& r) {
  return {r.localId, r.productLocalId, r.name, r.value, readSyncStatus(r.syncStatus)};
}

DriftProductBatch toRow(const LocalProductBatch& r) {
  return {r.localId, r.productLocalId, r.batchNumber, r.expiryDate, r.quantity, syncStatusName(r.syncStatus)};
}
LocalProductBatch fromRow(const DriftProductBatch& r) {
  return {r.localId, r.productLocalId, r.batchNumber, r.expiryDate, r.quantity, readSyncStatus(r.syncStatus)};
}

DriftInvoice toRow(const LocalInvoice& r) {
  return {r.localId,       r.invoiceNumber,  r.customerLocalId, r.subtotal,
          r.gstAmount,     r.discountAmount, r.totalAmount,     enumName(r.paymentMethod),
          r.paymentStatus, r.dueDate,        r.notes,           syncStatusName(r.syncStatus),
          r.createdAt};
}
LocalInvoice fromRow(const DriftInvoice& r) {
  return {r.localId,       r.invoiceNumber,  r.customerLocalId, r.subtotal,
          r.gstAmount,     r.discountAmount, r.totalAmount,     readPaymentMethod(r.paymentMethod),
          r.paymentStatus, r.dueDate,        r.notes,           readSyncStatus(r.syncStatus),
          r.createdAt};
}

DriftInvoiceItem toRow(const LocalInvoiceItem& r) {
  return {r.localId,   r.invoiceLocalId, r.itemLocalId, r.itemName, r.hsnCode,   r.quantity,
          r.unitPrice, r.gstRate,        r.gstAmount,   r.discount, r.totalPrice};
}
LocalInvoiceItem fromRow(const DriftInvoiceItem& r) {
  return {r.localId,   r.invoiceLocalId, r.itemLocalId, r.itemName, r.hsnCode,   r.quantity,
          r.unitPrice, r.gstRate,        r.gstAmount,   r.discount, r.totalPrice};
}

DriftPayment toRow(const LocalPayment& r) {
  return {r.localId,  r.invoiceLocalId, r.amount, enumName(r.method), syncStatusName(r.syncStatus),
          r.createdAt};
}
LocalPayment fromRow(const DriftPayment& r) {
  return {r.localId,  r.invoiceLocalId, r.amount, readPaymentMethod(r.method), readSyncStatus(r.syncStatus),
          r.createdAt};
}

DriftStockLedgerEntry toRow(const LocalStockLedgerEntry& r) {
  return {r.localId,  r.productLocalId, r.changeType, r.quantityChange, syncStatusName(r.syncStatus),
          r.createdAt};
}
LocalStockLedgerEntry fromRow(const DriftStockLedgerEntry& r) {
  return {r.localId,  r.productLocalId, r.changeType, r.quantityChange, readSyncStatus(r.syncStatus),
          r.createdAt};
}

DriftCreditLedgerEntry toRow(const LocalCreditLedgerEntry& r) {
  return {r.localId,
          r.customerLocalId,
          r.type,
          r.amount,
          nullableMethodName(r.paymentMethod),
          r.notes,
          syncStatusName(r.syncStatus),
          r.createdAt};
}
LocalCreditLedgerEntry fromRow(const DriftCreditLedgerEntry& r) {
  return {r.localId,
          r.customerLocalId,
          r.type,
          r.amount,
          readNullablePaymentMethod(r.paymentMethod),
          r.notes,
          readSyncStatus(r.syncStatus),
          r.createdAt};
}

DriftExpense toRow(const LocalExpense& r) {
  return {r.localId,
          r.category,
          r.amount,
          r.vendorName,
          r.description,
          enumName(r.paymentMethod),
          syncStatusName(r.syncStatus),
          r.createdAt};
}
LocalExpense fromRow(const DriftExpense& r) {
  return {r.localId,
          r.category,
          r.amount,
          r.vendorName,
          r.description,
          readPaymentMethod(r.paymentMethod),
          readSyncStatus(r.syncStatus),
          r.createdAt};
}

DriftSyncQueueItem toRow(const LocalSyncQueueItem& r) {
  return {r.localId,   r.operationType, r.idempotencyKey, json::dump(r.payload), syncStatusName(r.status),
          r.createdAt, r.errorMessage};
}
LocalSyncQueueItem fromRow(const DriftSyncQueueItem& r) {
  return {
      r.localId,   r.operationType, r.idempotencyKey, readJsonMap(r.payloadJson), readSyncStatus(r.status),
      r.createdAt, r.errorMessage};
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

SqlParams serviceParams(const LocalServiceItem& r) {
  return {r.localId, r.name, r.category, r.rate, syncStatusName(r.syncStatus)};
}

SqlParams productSerialParams(const LocalProductSerial& r) {
  return {r.localId, r.productLocalId, r.serialNumber, r.warrantyMonths, syncStatusName(r.syncStatus)};
}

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

const char* const selectServicesSql =
    "SELECT local_id, name, category, rate, sync_status "
    "FROM pos_services "
    "ORDER BY name, local_id";

const char* const selectProductSerialsSql =
    "SELECT local_id, product_local_id, serial_number, warranty_months, "
    "sync_status "
    "FROM pos_product_serials "
    "ORDER BY product_local_id, serial_number, local_id";

const char* const selectPrintJobsSql =
    "SELECT local_id, invoice_local_id, invoice_number, printer_type, "
    "printer_name, printer_address, receipt_text, status, "
    "retry_count, created_at, last_attempt_at, completed_at, "
    "error_message "
    "FROM pos_print_jobs "
    "ORDER BY created_at, local_id";

LocalServiceItem readService(const SQLite::Statement& s) {
  return {requiredText(s, 0), requiredText(s, 1), requiredText(s, 2), requiredColumn(s, 3).getDouble(),
          readSyncStatus(requiredText(s, 4))};
}

LocalProductSerial readProductSerial(const SQLite::Statement& s) {
  return {requiredText(s, 0), requiredText(s, 1), requiredText(s, 2), requiredColumn(s, 3).getInt64(),
          readSyncStatus(requiredText(s, 4))};
}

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
  job.lastAttemptAt = optionalMillis(s, 10);
  job.completedAt = optionalMillis(s, 11);
  job.errorMessage = optionalText(s, 12);
  return job;
}

}  // namespace drift_mapping
