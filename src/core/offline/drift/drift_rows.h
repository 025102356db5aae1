/*
 * Describes the tables to the typed-table layer at compile time. Each plain row struct is paired
 * with a TableDefinition specialization whose `names` identify the table and whose `columns` tuple
 * ties each SQL column name to a member pointer, with an optional default and constraint as SQL
 * text. Generic code can thus walk a row without naming its fields. Products, customers and
 * invoices are the parents that other tables reference, so a parent row must exist before its
 * children are inserted. The aliases at the end give the insert-value set of each row type.
 */
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <tuple>

#include "core/offline/drift/typed_table.h"
#include "core/values/date_time.h"

// The rows of the thirteen typed tables, one member per column in column order, and
// their declarations. A member is optional exactly when its column is NULL-able.
// Enumerations (sync status, payment method) are held as their stored names.

namespace drift_constraints {
// Rows with this constraint belong to the product and go with it: deleting a product with 3
// variants and 2 batches also removes those 5 rows, unless a restricting reference stops the
// delete.
inline constexpr const char* cascadeToProduct = "REFERENCES pos_products (local_id) ON DELETE CASCADE";
// Refuses to delete a product while a row with this constraint still points to it, so history is
// not lost along with the product.
inline constexpr const char* restrictToProduct = "REFERENCES pos_products (local_id) ON DELETE RESTRICT";
// Used by invoices and the credit ledger: a customer can be deleted only when neither table has a
// row for them.
inline constexpr const char* restrictToCustomer = "REFERENCES pos_customers (local_id) ON DELETE RESTRICT";
// Used by invoice items and payments, so one delete of the invoice clears both and leaves no
// orphan lines.
inline constexpr const char* cascadeToInvoice = "REFERENCES pos_invoices (local_id) ON DELETE CASCADE";
inline constexpr const char* unique = "UNIQUE";
// The inner single quotes belong to the value: this is an SQL text literal, and without them the
// default would not be a string. It serves both the `sync_status` columns and the queue's
// `status`, so a change here alters both.
inline constexpr const char* pending = "'pending'";
}  // namespace drift_constraints

// Small JSON documents by key (the legacy migration's marker).
struct DriftMetaEntry {
  // The key identifies the document, so there is no separate local id as in the other tables.
  QString key;
  QString payloadJson;
  DateTime updatedAt;
};
template <>
struct TableDefinition<DriftMetaEntry> {
  // This table alone passes a fourth name, the column `key`; the other twelve leave it out and
  // begin with `local_id`.
  static constexpr TableNames names{"pos_meta_entries", "DriftMetaEntry", "PosMetaEntriesCompanion", "key"};
  // Each `column` call yields a type that depends on its member, hence a tuple and not an array.
  // The compiler does not check that name and pointer belong together: swapping two members of the
  // same type still builds, but exchanges their values.
  static constexpr auto columns = std::tuple{
      column("key", &DriftMetaEntry::key),
      column("payload_json", &DriftMetaEntry::payloadJson),
      column("updated_at", &DriftMetaEntry::updatedAt),
  };
};

// The parent of invoices and credit ledger entries, which both hold its `localId` and block its
// deletion.
struct DriftCustomer {
  QString localId;
  QString name;
  QString phone;
  std::optional<QString> email;
  std::optional<QString> address;
  std::optional<QString> city;
  std::optional<QString> pincode;
  std::optional<QString> gstNumber;
  // Stored as a figure of its own; nothing in the declarations derives it from the credit ledger,
  // so code that writes ledger entries has to keep the two in step.
  double outstandingBalance = 0;
  qint64 cloudVersion = 0;
  // Empty in a freshly constructed row: the 'pending' default exists only in the table's
  // declaration, and applies when an insert leaves the column out, not when it passes an empty
  // string.
  QString syncStatus;
};
template <>
struct TableDefinition<DriftCustomer> {
  static constexpr TableNames names{"pos_customers", "DriftCustomer", "PosCustomersCompanion"};
  // The third argument is the SQL default, used for a column the insert omits: "0.0" for a
  // floating-point column, "0" for an integer one. A customer inserted without a balance gets 0.0
  // and so does not count as having an outstanding balance, which must be above 0.
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftCustomer::localId),
      column("name", &DriftCustomer::name),
      column("phone", &DriftCustomer::phone),
      column("email", &DriftCustomer::email),
      column("address", &DriftCustomer::address),
      column("city", &DriftCustomer::city),
      column("pincode", &DriftCustomer::pincode),
      column("gst_number", &DriftCustomer::gstNumber),
      column("outstanding_balance", &DriftCustomer::outstandingBalance, "0.0"),
      column("cloud_version", &DriftCustomer::cloudVersion, "0"),
      column("sync_status", &DriftCustomer::syncStatus, drift_constraints::pending),
  };
};

// The parent of variants, batches and stock ledger entries. The first two go with it on deletion,
// but a single ledger entry blocks the delete and then the variants and batches stay too.
struct DriftProduct {
  QString localId;
  QString name;
  QString category;
  QString unit;
  double purchasePrice = 0;
  double salePrice = 0;
  // With stock and minimum both omitted on insert, each is 0.0, and a product at 0 with a minimum
  // of 0 meets the reports' rule of "at or below the minimum".
  double currentStock = 0;
  double lowStockAlert = 0;
  std::optional<QString> description;
  std::optional<QString> sku;
  std::optional<QString> barcode;
  std::optional<QString> hsnCode;
  double gstRate = 0;
  std::optional<QString> imagePath;
  // JSON kept as text in one column, so fields that vary between templates need no columns of
  // their own; NULL means that none are stored.
  std::optional<QString> templateFieldsJson;
  qint64 cloudVersion = 0;
  // Can be absent, unlike the meta entry's `updatedAt`, so readers must handle a product without a
  // time.
  std::optional<DateTime> updatedAt;
  QString syncStatus;
};
template <>
struct TableDefinition<DriftProduct> {
  static constexpr TableNames names{"pos_products", "DriftProduct", "PosProductsCompanion"};
  // The two prices have no SQL default although their members start at 0: an insert that omits
  // either is refused, since both columns are NOT NULL.
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftProduct::localId),
      column("name", &DriftProduct::name),
      column("category", &DriftProduct::category),
      column("unit", &DriftProduct::unit),
      column("purchase_price", &DriftProduct::purchasePrice),
      column("sale_price", &DriftProduct::salePrice),
      column("current_stock", &DriftProduct::currentStock, "0.0"),
      column("low_stock_alert", &DriftProduct::lowStockAlert, "0.0"),
      column("description", &DriftProduct::description),
      column("sku", &DriftProduct::sku),
      column("barcode", &DriftProduct::barcode),
      column("hsn_code", &DriftProduct::hsnCode),
      column("gst_rate", &DriftProduct::gstRate, "0.0"),
      column("image_path", &DriftProduct::imagePath),
      column("template_fields_json", &DriftProduct::templateFieldsJson),
      column("cloud_version", &DriftProduct::cloudVersion, "0"),
      column("updated_at", &DriftProduct::updatedAt),
      column("sync_status", &DriftProduct::syncStatus, drift_constraints::pending),
  };
};

// A name and value pair under one product, with no stock or price of its own.
struct DriftProductVariant {
  QString localId;
  QString productLocalId;
  QString name;
  QString value;
  QString syncStatus;
};
template <>
struct TableDefinition<DriftProductVariant> {
  static constexpr TableNames names{"pos_product_variants", "DriftProductVariant",
                                    "PosProductVariantsCompanion"};
  // The `nullptr` fills the place of the default so that the constraint lands in the fourth
  // argument; passing the REFERENCES text third would make it a default.
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftProductVariant::localId),
      column("product_local_id", &DriftProductVariant::productLocalId, nullptr,
             drift_constraints::cascadeToProduct),
      column("name", &DriftProductVariant::name),
      column("value", &DriftProductVariant::value),
      column("sync_status", &DriftProductVariant::syncStatus, drift_constraints::pending),
  };
};

struct DriftProductBatch {
  QString localId;
  QString productLocalId;
  QString batchNumber;
  // NULL stands for a batch with no recorded expiry; a comparison with NULL is not true in SQL, so
  // a plain date filter leaves such batches out.
  std::optional<DateTime> expiryDate;
  // Separate from the product's `currentStock`: no constraint here makes the batch quantities add
  // up to it.
  double quantity = 0;
  QString syncStatus;
};
template <>
struct TableDefinition<DriftProductBatch> {
  static constexpr TableNames names{"pos_product_batches", "DriftProductBatch", "PosProductBatchesCompanion"};
  // Unlike the product's stock, `quantity` has no default, so each insert has to state it.
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftProductBatch::localId),
      column("product_local_id", &DriftProductBatch::productLocalId, nullptr,
             drift_constraints::cascadeToProduct),
      column("batch_number", &DriftProductBatch::batchNumber),
      column("expiry_date", &DriftProductBatch::expiryDate),
      column("quantity", &DriftProductBatch::quantity),
      column("sync_status", &DriftProductBatch::syncStatus, drift_constraints::pending),
  };
};

// The head of a sale; its lines and payments are in tables of their own and refer to it by
// `localId`.
struct DriftInvoice {
  QString localId;
  QString invoiceNumber;
  QString customerLocalId;
  double subtotal = 0;
  double gstAmount = 0;
  double discountAmount = 0;
  // Stored beside the subtotal, tax and discount and not computed by the table, so a change to one
  // of those must also write a new total.
  double totalAmount = 0;
  QString paymentMethod;
  QString paymentStatus;
  std::optional<DateTime> dueDate;
  std::optional<QString> notes;
  QString syncStatus;
  DateTime createdAt;
};
template <>
struct TableDefinition<DriftInvoice> {
  static constexpr TableNames names{"pos_invoices", "DriftInvoice", "PosInvoicesCompanion"};
  // Tax and discount may be left out of an insert and become 0.0, while subtotal, total, payment
  // method, payment status and creation time must be given. `invoice_number` carries no UNIQUE, so
  // `local_id` is what identifies the row.
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftInvoice::localId),
      column("invoice_number", &DriftInvoice::invoiceNumber),
      column("customer_local_id", &DriftInvoice::customerLocalId, nullptr,
             drift_constraints::restrictToCustomer),
      column("subtotal", &DriftInvoice::subtotal),
      column("gst_amount", &DriftInvoice::gstAmount, "0.0"),
      column("discount_amount", &DriftInvoice::discountAmount, "0.0"),
      column("total_amount", &DriftInvoice::totalAmount),
      column("payment_method", &DriftInvoice::paymentMethod),
      column("payment_status", &DriftInvoice::paymentStatus),
      column("due_date", &DriftInvoice::dueDate),
      column("notes", &DriftInvoice::notes),
      column("sync_status", &DriftInvoice::syncStatus, drift_constraints::pending),
      column("created_at", &DriftInvoice::createdAt),
  };
};

struct DriftInvoiceItem {
  QString localId;
  QString invoiceLocalId;
  // Has no REFERENCES clause, so a sold product can be deleted without touching the line, and the
  // id may then match no product. The name, HSN code, price and tax rate stored in the line keep
  // it readable on its own.
  QString itemLocalId;
  QString itemName;
  std::optional<QString> hsnCode;
  double quantity = 0;
  double unitPrice = 0;
  double gstRate = 0;
  double gstAmount = 0;
  double discount = 0;
  double totalPrice = 0;
};
template <>
struct TableDefinition<DriftInvoiceItem> {
  static constexpr TableNames names{"pos_invoice_items", "DriftInvoiceItem", "PosInvoiceItemsCompanion"};
  // No `sync_status` here, unlike invoices and payments: the line has no sync state apart from its
  // invoice.
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftInvoiceItem::localId),
      column("invoice_local_id", &DriftInvoiceItem::invoiceLocalId, nullptr,
             drift_constraints::cascadeToInvoice),
      column("item_local_id", &DriftInvoiceItem::itemLocalId),
      column("item_name", &DriftInvoiceItem::itemName),
      column("hsn_code", &DriftInvoiceItem::hsnCode),
      column("quantity", &DriftInvoiceItem::quantity),
      column("unit_price", &DriftInvoiceItem::unitPrice),
      column("gst_rate", &DriftInvoiceItem::gstRate, "0.0"),
      column("gst_amount", &DriftInvoiceItem::gstAmount, "0.0"),
      column("discount", &DriftInvoiceItem::discount, "0.0"),
      column("total_price", &DriftInvoiceItem::totalPrice),
  };
};

// An invoice may have several payments, as `invoice_local_id` is not unique; a sale of 500 can be
// held as rows of 200 and 300.
struct DriftPayment {
  QString localId;
  QString invoiceLocalId;
  double amount = 0;
  QString method;
  QString syncStatus;
  DateTime createdAt;
};
template <>
struct TableDefinition<DriftPayment> {
  static constexpr TableNames names{"pos_payments", "DriftPayment", "PosPaymentsCompanion"};
  // `method` falls back to 'cash' when omitted, whereas the payment method of an invoice or
  // expense has to be supplied.
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftPayment::localId),
      column("invoice_local_id", &DriftPayment::invoiceLocalId, nullptr, drift_constraints::cascadeToInvoice),
      column("amount", &DriftPayment::amount),
      column("method", &DriftPayment::method, "'cash'"),
      column("sync_status", &DriftPayment::syncStatus, drift_constraints::pending),
      column("created_at", &DriftPayment::createdAt),
  };
};

// Records one change in a product's stock, not the resulting level, which the product row holds.
struct DriftStockLedgerEntry {
  QString localId;
  QString productLocalId;
  QString changeType;
  double quantityChange = 0;
  QString syncStatus;
  DateTime createdAt;
};
template <>
struct TableDefinition<DriftStockLedgerEntry> {
  static constexpr TableNames names{"pos_stock_ledger", "DriftStockLedgerEntry", "PosStockLedgerCompanion"};
  // Restricts where variants and batches cascade: once an entry exists, the product cannot be
  // deleted before its entries are.
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftStockLedgerEntry::localId),
      column("product_local_id", &DriftStockLedgerEntry::productLocalId, nullptr,
             drift_constraints::restrictToProduct),
      column("change_type", &DriftStockLedgerEntry::changeType),
      column("quantity_change", &DriftStockLedgerEntry::quantityChange),
      column("sync_status", &DriftStockLedgerEntry::syncStatus, drift_constraints::pending),
      column("created_at", &DriftStockLedgerEntry::createdAt),
  };
};

struct DriftCreditLedgerEntry {
  QString localId;
  QString customerLocalId;
  QString type;
  double amount = 0;
  // NULL for an entry that carries no payment method; invoices, payments and expenses require one.
  std::optional<QString> paymentMethod;
  std::optional<QString> notes;
  QString syncStatus;
  DateTime createdAt;
};
template <>
struct TableDefinition<DriftCreditLedgerEntry> {
  static constexpr TableNames names{"pos_credit_ledger", "DriftCreditLedgerEntry",
                                    "PosCreditLedgerCompanion"};
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftCreditLedgerEntry::localId),
      column("customer_local_id", &DriftCreditLedgerEntry::customerLocalId, nullptr,
             drift_constraints::restrictToCustomer),
      column("type", &DriftCreditLedgerEntry::type),
      column("amount", &DriftCreditLedgerEntry::amount),
      column("payment_method", &DriftCreditLedgerEntry::paymentMethod),
      column("notes", &DriftCreditLedgerEntry::notes),
      column("sync_status", &DriftCreditLedgerEntry::syncStatus, drift_constraints::pending),
      column("created_at", &DriftCreditLedgerEntry::createdAt),
  };
};

// Stands alone: it references no other table, so it can be inserted and deleted in any order.
struct DriftExpense {
  QString localId;
  QString category;
  double amount = 0;
  std::optional<QString> vendorName;
  std::optional<QString> description;
  QString paymentMethod;
  QString syncStatus;
  DateTime createdAt;
};
template <>
struct TableDefinition<DriftExpense> {
  static constexpr TableNames names{"pos_expenses", "DriftExpense", "PosExpensesCompanion"};
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftExpense::localId),
      column("category", &DriftExpense::category),
      column("amount", &DriftExpense::amount),
      column("vendor_name", &DriftExpense::vendorName),
      column("description", &DriftExpense::description),
      column("payment_method", &DriftExpense::paymentMethod),
      column("sync_status", &DriftExpense::syncStatus, drift_constraints::pending),
      column("created_at", &DriftExpense::createdAt),
  };
};

struct DriftSyncQueueItem {
  QString localId;
  QString operationType;
  // Unique and NOT NULL: a second insert with the same key fails, so one operation cannot be
  // queued twice under one key.
  QString idempotencyKey;
  QString payloadJson;
  QString status;
  DateTime createdAt;
  // Independent of `status` as far as the table is concerned; code that changes one must set or
  // clear the other itself.
  std::optional<QString> errorMessage;
};
template <>
struct TableDefinition<DriftSyncQueueItem> {
  static constexpr TableNames names{"pos_sync_queue", "DriftSyncQueueItem", "PosSyncQueueCompanion"};
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftSyncQueueItem::localId),
      column("operation_type", &DriftSyncQueueItem::operationType),
      column("idempotency_key", &DriftSyncQueueItem::idempotencyKey, nullptr, drift_constraints::unique),
      column("payload_json", &DriftSyncQueueItem::payloadJson),
      column("status", &DriftSyncQueueItem::status, drift_constraints::pending),
      column("created_at", &DriftSyncQueueItem::createdAt),
      column("error_message", &DriftSyncQueueItem::errorMessage),
  };
};

struct DriftNotification {
  QString localId;
  std::optional<QString> tenantId;
  QString userRole;
  QString type;
  QString severity;
  QString title;
  QString message;
  std::optional<QString> actionTarget;
  QString source;
  // UNIQUE applies only to keys that are present: SQL treats NULLs as distinct, so two
  // notifications with the key "a" collide, while any number without a key can coexist.
  std::optional<QString> dedupeKey;
  QString readState;
  QString metadataJson;
  DateTime createdAt;
  // The time is held apart from `readState`, and no constraint ties them, so marking a
  // notification as read has to write both.
  std::optional<DateTime> readAt;
  std::optional<DateTime> dismissedAt;
};
template <>
struct TableDefinition<DriftNotification> {
  static constexpr TableNames names{"pos_notifications", "DriftNotification", "PosNotificationsCompanion"};
  // `metadata_json` defaults to '{}', an empty JSON object, so that a reader parsing the column
  // finds valid JSON even when the insert gave none.
  static constexpr auto columns = std::tuple{
      column("local_id", &DriftNotification::localId),
      column("tenant_id", &DriftNotification::tenantId),
      column("user_role", &DriftNotification::userRole),
      column("type", &DriftNotification::type),
      column("severity", &DriftNotification::severity),
      column("title", &DriftNotification::title),
      column("message", &DriftNotification::message),
      column("action_target", &DriftNotification::actionTarget),
      column("source", &DriftNotification::source),
      column("dedupe_key", &DriftNotification::dedupeKey, nullptr, drift_constraints::unique),
      column("read_state", &DriftNotification::readState, "'unread'"),
      column("metadata_json", &DriftNotification::metadataJson, "'{}'"),
      column("created_at", &DriftNotification::createdAt),
      column("read_at", &DriftNotification::readAt),
      column("dismissed_at", &DriftNotification::dismissedAt),
  };
};

// The insert-value sets, by the names the repositories use.
using PosMetaEntriesCompanion = ValueSet<DriftMetaEntry>;
using PosCustomersCompanion = ValueSet<DriftCustomer>;
using PosProductsCompanion = ValueSet<DriftProduct>;
using PosProductVariantsCompanion = ValueSet<DriftProductVariant>;
using PosProductBatchesCompanion = ValueSet<DriftProductBatch>;
using PosInvoicesCompanion = ValueSet<DriftInvoice>;
using PosInvoiceItemsCompanion = ValueSet<DriftInvoiceItem>;
using PosPaymentsCompanion = ValueSet<DriftPayment>;
using PosStockLedgerCompanion = ValueSet<DriftStockLedgerEntry>;
using PosCreditLedgerCompanion = ValueSet<DriftCreditLedgerEntry>;
using PosExpensesCompanion = ValueSet<DriftExpense>;
using PosSyncQueueCompanion = ValueSet<DriftSyncQueueItem>;
using PosNotificationsCompanion = ValueSet<DriftNotification>;
