/*
 * Creates SQLite files as they stood at a chosen schema version, with one row in each table, and
 * tells how many rows a table should hold for that version. One list of steps feeds both sides:
 * writing runs the steps up to the version and then stamps the file, and the expected count looks
 * the table up in the same list. A new step therefore changes the files and the expectations
 * together. The small readers at the end take an open database and fetch a single integer from it.
 */
#include "drift/legacy_files.h"

#include <vector>

namespace legacy_files {
namespace {

// One table of the old schema. The texts are string literals, so the plain pointers stay valid for
// the whole run.
struct Step {
  // The first version that has the table; a file of version 3 holds the steps marked 1, 2 and 3.
  int fromVersion;
  const char* ddl;
  // Must insert exactly one row, because the expected count answers 1 without looking. The table
  // name has to follow "INTO " and end at a space or bracket, since it is cut out of this text.
  const char* row;
};

// Each table as the release that added it created it, and one row for it.
const std::vector<Step>& steps() {
  // Built once, on the first call. Order matters: a table comes after those it refers to, as
  // customers before invoices and invoices before their items, so the inserts also hold with
  // foreign keys enforced. The rows share ids such as cust-1, prod-1 and inv-1, so changing one
  // means changing the rows that point to it. Inserts without a column list, as for services, need
  // a value for each column in table order; the others leave the remaining columns to their
  // defaults or to null.
  static const std::vector<Step> all = {
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_meta_entries" ("key" TEXT NOT NULL, "payload_json" TEXT NOT NULL,
          "updated_at" INTEGER NOT NULL, PRIMARY KEY ("key")))",
       R"(INSERT INTO pos_meta_entries VALUES ('drift_core_migration_v1', '{"done":true}', 1700000000))"},
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_customers" ("local_id" TEXT NOT NULL, "name" TEXT NOT NULL,
          "phone" TEXT NOT NULL, "email" TEXT NULL, "address" TEXT NULL, "city" TEXT NULL, "pincode" TEXT NULL,
          "gst_number" TEXT NULL, "outstanding_balance" REAL NOT NULL DEFAULT 0.0,
          "cloud_version" INTEGER NOT NULL DEFAULT 0, "sync_status" TEXT NOT NULL DEFAULT 'pending',
          PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_customers (local_id, name, phone, email, outstanding_balance)
          VALUES ('cust-1', 'Asha', '9800000001', 'asha@example.in', 250.5))"},
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_products" ("local_id" TEXT NOT NULL, "name" TEXT NOT NULL,
          "category" TEXT NOT NULL, "unit" TEXT NOT NULL, "purchase_price" REAL NOT NULL,
          "sale_price" REAL NOT NULL, "current_stock" REAL NOT NULL DEFAULT 0.0,
          "low_stock_alert" REAL NOT NULL DEFAULT 0.0, "description" TEXT NULL, "sku" TEXT NULL,
          "barcode" TEXT NULL, "hsn_code" TEXT NULL, "gst_rate" REAL NOT NULL DEFAULT 0.0,
          "image_path" TEXT NULL, "template_fields_json" TEXT NULL, "cloud_version" INTEGER NOT NULL DEFAULT 0,
          "updated_at" INTEGER NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_products (local_id, name, category, unit, purchase_price, sale_price, current_stock,
          barcode) VALUES ('prod-1', 'Tea 250g', 'Grocery', 'pcs', 80.0, 95.0, 12.0, '8901000000011'))"},
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_product_variants" ("local_id" TEXT NOT NULL,
          "product_local_id" TEXT NOT NULL REFERENCES pos_products (local_id) ON DELETE CASCADE,
          "name" TEXT NOT NULL, "value" TEXT NOT NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending',
          PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_product_variants (local_id, product_local_id, name, value)
          VALUES ('var-1', 'prod-1', 'Size', 'L'))"},
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_product_batches" ("local_id" TEXT NOT NULL,
          "product_local_id" TEXT NOT NULL REFERENCES pos_products (local_id) ON DELETE CASCADE,
          "batch_number" TEXT NOT NULL, "expiry_date" INTEGER NULL, "quantity" REAL NOT NULL,
          "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_product_batches (local_id, product_local_id, batch_number, expiry_date, quantity)
          VALUES ('batch-1', 'prod-1', 'B-7', 1735000000, 5.0))"},
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_invoices" ("local_id" TEXT NOT NULL, "invoice_number" TEXT NOT NULL,
          "customer_local_id" TEXT NOT NULL REFERENCES pos_customers (local_id) ON DELETE RESTRICT,
          "subtotal" REAL NOT NULL, "gst_amount" REAL NOT NULL DEFAULT 0.0,
          "discount_amount" REAL NOT NULL DEFAULT 0.0, "total_amount" REAL NOT NULL,
          "payment_method" TEXT NOT NULL, "payment_status" TEXT NOT NULL, "due_date" INTEGER NULL,
          "notes" TEXT NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', "created_at" INTEGER NOT NULL,
          PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_invoices (local_id, invoice_number, customer_local_id, subtotal, total_amount,
          payment_method, payment_status, created_at)
          VALUES ('inv-1', 'INV-24-C1-000001', 'cust-1', 190.0, 199.5, 'credit', 'pending', 1714550000))"},
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_invoice_items" ("local_id" TEXT NOT NULL,
          "invoice_local_id" TEXT NOT NULL REFERENCES pos_invoices (local_id) ON DELETE CASCADE,
          "item_local_id" TEXT NOT NULL, "item_name" TEXT NOT NULL, "hsn_code" TEXT NULL,
          "quantity" REAL NOT NULL, "unit_price" REAL NOT NULL, "gst_rate" REAL NOT NULL DEFAULT 0.0,
          "gst_amount" REAL NOT NULL DEFAULT 0.0, "discount" REAL NOT NULL DEFAULT 0.0,
          "total_price" REAL NOT NULL, PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_invoice_items (local_id, invoice_local_id, item_local_id, item_name, quantity,
          unit_price, total_price) VALUES ('item-1', 'inv-1', 'prod-1', 'Tea 250g', 2.0, 95.0, 190.0))"},
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_payments" ("local_id" TEXT NOT NULL,
          "invoice_local_id" TEXT NOT NULL REFERENCES pos_invoices (local_id) ON DELETE CASCADE,
          "amount" REAL NOT NULL, "method" TEXT NOT NULL DEFAULT 'cash',
          "sync_status" TEXT NOT NULL DEFAULT 'pending', "created_at" INTEGER NOT NULL,
          PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_payments (local_id, invoice_local_id, amount, created_at)
          VALUES ('pay-1', 'inv-1', 50.0, 1714550000))"},
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_stock_ledger" ("local_id" TEXT NOT NULL,
          "product_local_id" TEXT NOT NULL REFERENCES pos_products (local_id) ON DELETE RESTRICT,
          "change_type" TEXT NOT NULL, "quantity_change" REAL NOT NULL,
          "sync_status" TEXT NOT NULL DEFAULT 'pending', "created_at" INTEGER NOT NULL,
          PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_stock_ledger (local_id, product_local_id, change_type, quantity_change, created_at)
          VALUES ('stock-1', 'prod-1', 'sale', -2.0, 1714550000))"},
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_credit_ledger" ("local_id" TEXT NOT NULL,
          "customer_local_id" TEXT NOT NULL REFERENCES pos_customers (local_id) ON DELETE RESTRICT,
          "type" TEXT NOT NULL, "amount" REAL NOT NULL, "payment_method" TEXT NULL, "notes" TEXT NULL,
          "sync_status" TEXT NOT NULL DEFAULT 'pending', "created_at" INTEGER NOT NULL,
          PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_credit_ledger (local_id, customer_local_id, type, amount, created_at)
          VALUES ('credit-1', 'cust-1', 'invoice', 199.5, 1714550000))"},
      {1,
       R"(CREATE TABLE IF NOT EXISTS "pos_sync_queue" ("local_id" TEXT NOT NULL,
          "operation_type" TEXT NOT NULL, "idempotency_key" TEXT NOT NULL UNIQUE,
          "payload_json" TEXT NOT NULL, "status" TEXT NOT NULL DEFAULT 'pending',
          "created_at" INTEGER NOT NULL, "error_message" TEXT NULL, PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, payload_json, created_at)
          VALUES ('sync-1', 'create_invoice', 'dev-1-inv-1', '{"deviceId":"dev-1"}', 1714550000))"},
      {2,
       R"(CREATE TABLE IF NOT EXISTS "pos_expenses" ("local_id" TEXT NOT NULL, "category" TEXT NOT NULL,
          "amount" REAL NOT NULL, "vendor_name" TEXT NULL, "description" TEXT NULL,
          "payment_method" TEXT NOT NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending',
          "created_at" INTEGER NOT NULL, PRIMARY KEY ("local_id")))",
       R"(INSERT INTO pos_expenses (local_id, category, amount, payment_method, created_at)
          VALUES ('exp-1', 'rent', 12000.0, 'upi', 1714550000))"},
      {3,
       R"(CREATE TABLE IF NOT EXISTS pos_print_jobs (local_id TEXT PRIMARY KEY, invoice_local_id TEXT NOT NULL,
          invoice_number TEXT NOT NULL, printer_type TEXT NOT NULL, printer_name TEXT NOT NULL,
          printer_address TEXT NOT NULL, receipt_text TEXT NOT NULL, status TEXT NOT NULL,
          retry_count INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, last_attempt_at INTEGER,
          completed_at INTEGER, error_message TEXT))",
       R"(INSERT INTO pos_print_jobs (local_id, invoice_local_id, invoice_number, printer_type, printer_name,
          printer_address, receipt_text, status, created_at)
          VALUES ('print-1', 'inv-1', 'INV-24-C1-000001', 'usb', 'Counter', 'POS-58', 'TOTAL 199.50', 'pending',
          1714550000123))"},
      {4,
       R"(CREATE TABLE IF NOT EXISTS pos_services (local_id TEXT PRIMARY KEY, name TEXT NOT NULL,
          category TEXT NOT NULL, rate REAL NOT NULL, sync_status TEXT NOT NULL))",
       R"(INSERT INTO pos_services VALUES ('svc-1', 'Alteration', 'Tailoring', 150.0, 'synced'))"},
      {5,
       R"(CREATE TABLE IF NOT EXISTS pos_product_serials (local_id TEXT PRIMARY KEY,
          product_local_id TEXT NOT NULL, serial_number TEXT NOT NULL,
          warranty_months INTEGER NOT NULL DEFAULT 0, sync_status TEXT NOT NULL,
          FOREIGN KEY(product_local_id) REFERENCES pos_products(local_id) ON DELETE CASCADE))",
       R"(INSERT INTO pos_product_serials VALUES ('serial-1', 'prod-1', 'SN-0001', 12, 'pending'))"},
  };
  return all;
}

// Cuts the table name out of an INSERT text, so that a step need not state it twice. In "INSERT
// INTO pos_customers (local_id" the search finds "INTO " at 7, the name starts at 12 and the next
// space is at 25, which gives the 13 characters of pos_customers.
std::string tableOf(const char* row) {
  const std::string text(row);
  // The 5 is the length of "INTO " with its space. The step texts all contain it, and the sum
  // depends on that.
  const auto start = text.find("INTO ") + 5;
  return text.substr(start, text.find_first_of(" (", start) - start);
}

}  // namespace

// Expects a path with no earlier file of this kind. The tables are created only if absent, but the
// rows have fixed keys, so a second run on the same file throws at the first insert. The database
// is closed when the function returns, and the file can then be opened by the code under test.
void write(const QString& path, int version) {
  SQLite::Database database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  for (const Step& step : steps()) {
    // Skips instead of stopping, so the list need not be sorted by version. Version 3 gets the
    // eleven first tables, expenses and print jobs, but neither services nor serials; a version
    // below 1 gets no tables at all.
    if (step.fromVersion > version) continue;
    // The table has to exist before its row goes in, and both are in place before the next step
    // may refer to them.
    database.exec(step.ddl);
    database.exec(step.row);
  }
  database.exec("PRAGMA user_version = " + std::to_string(version));
}

// Gives 1 if the table already existed at that version and 0 if it came later: pos_expenses gives
// 0 for version 1 and 1 from version 2 on. A name that is not in the list also gives 0, so a
// misspelt table is not reported here.
int expectedRows(const std::string& table, int version) {
  for (const Step& step : steps()) {
    // The first match decides, which is enough because each table has a single step.
    if (tableOf(step.row) == table) return step.fromVersion <= version ? 1 : 0;
  }
  return 0;
}

// Reads the number that writing stamped; a database that was never stamped gives 0.
int userVersion(SQLite::Database& database) { return database.execAndGet("PRAGMA user_version").getInt(); }

// The query must yield a row with the number in its first column, as SELECT COUNT(*) does. Only
// that one value is read, and a query without a row throws.
int count(SQLite::Database& database, const std::string& sql) { return database.execAndGet(sql).getInt(); }

}  // namespace legacy_files
