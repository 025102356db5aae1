#include "core/offline/drift/storvella_database.h"

#include "core/offline/drift/drift_change_counts.h"
#include "core/offline/drift/drift_customer_purchases.h"
#include "core/offline/drift/drift_report_cache.h"
#include "core/offline/drift/drift_search_functions.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/storage/app_data_directory.h"

#include <QDir>

namespace storvella_schema {

const char* const createServicesTable =
    "      CREATE TABLE IF NOT EXISTS pos_services (\n"
    "        local_id TEXT PRIMARY KEY,\n"
    "        name TEXT NOT NULL,\n"
    "        category TEXT NOT NULL,\n"
    "        rate REAL NOT NULL,\n"
    "        sync_status TEXT NOT NULL\n"
    "      )\n"
    "    ";

const char* const createProductSerialsTable =
    "      CREATE TABLE IF NOT EXISTS pos_product_serials (\n"
    "        local_id TEXT PRIMARY KEY,\n"
    "        product_local_id TEXT NOT NULL,\n"
    "        serial_number TEXT NOT NULL,\n"
    "        warranty_months INTEGER NOT NULL DEFAULT 0,\n"
    "        sync_status TEXT NOT NULL,\n"
    "        FOREIGN KEY(product_local_id)\n"
    "          REFERENCES pos_products(local_id)\n"
    "          ON DELETE CASCADE\n"
    "      )\n"
    "    ";

const char* const createPrintJobsTable =
    "      CREATE TABLE IF NOT EXISTS pos_print_jobs (\n"
    "        local_id TEXT PRIMARY KEY,\n"
    "        invoice_local_id TEXT NOT NULL,\n"
    "        invoice_number TEXT NOT NULL,\n"
    "        printer_type TEXT NOT NULL,\n"
    "        printer_name TEXT NOT NULL,\n"
    "        printer_address TEXT NOT NULL,\n"
    "        receipt_text TEXT NOT NULL,\n"
    "        status TEXT NOT NULL,\n"
    "        retry_count INTEGER NOT NULL DEFAULT 0,\n"
    "        created_at INTEGER NOT NULL,\n"
    "        last_attempt_at INTEGER,\n"
    "        completed_at INTEGER,\n"
    "        error_message TEXT\n"
    "      )\n"
    "    ";

const std::vector<const char*>& indexStatements() {
  static const std::vector<const char*> statements = {
      "CREATE INDEX IF NOT EXISTS idx_pos_customers_phone ON pos_customers(phone)",
      "CREATE INDEX IF NOT EXISTS idx_pos_products_name ON pos_products(name)",
      "CREATE INDEX IF NOT EXISTS idx_pos_products_barcode ON pos_products(barcode)",
      "CREATE INDEX IF NOT EXISTS idx_pos_services_name ON pos_services(name)",
      "CREATE INDEX IF NOT EXISTS idx_pos_services_category ON pos_services(category)",
      "CREATE INDEX IF NOT EXISTS idx_pos_product_variants_product ON pos_product_variants(product_local_id)",
      "CREATE INDEX IF NOT EXISTS idx_pos_product_batches_product ON pos_product_batches(product_local_id)",
      "CREATE INDEX IF NOT EXISTS idx_pos_product_serials_product ON pos_product_serials(product_local_id)",
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_pos_product_serials_number ON "
      "pos_product_serials(serial_number)",
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_pos_invoices_number ON pos_invoices(invoice_number)",
      "CREATE INDEX IF NOT EXISTS idx_pos_invoices_customer_created ON pos_invoices(customer_local_id, "
      "created_at)",
      "CREATE INDEX IF NOT EXISTS idx_pos_invoice_items_invoice ON pos_invoice_items(invoice_local_id)",
      "CREATE INDEX IF NOT EXISTS idx_pos_payments_invoice_created ON pos_payments(invoice_local_id, "
      "created_at)",
      "CREATE INDEX IF NOT EXISTS idx_pos_stock_ledger_product_created ON pos_stock_ledger(product_local_id, "
      "created_at)",
      "CREATE INDEX IF NOT EXISTS idx_pos_credit_ledger_customer_created ON "
      "pos_credit_ledger(customer_local_id, "
      "created_at)",
      "CREATE INDEX IF NOT EXISTS idx_pos_expenses_created ON pos_expenses(created_at)",
      "CREATE INDEX IF NOT EXISTS idx_pos_expenses_category_created ON pos_expenses(category, created_at)",
      "CREATE INDEX IF NOT EXISTS idx_pos_sync_queue_status_created ON pos_sync_queue(status, created_at)",
      "CREATE INDEX IF NOT EXISTS idx_pos_print_jobs_status_created ON pos_print_jobs(status, created_at)",
      "CREATE INDEX IF NOT EXISTS idx_pos_print_jobs_invoice_created ON pos_print_jobs(invoice_local_id, "
      "created_at)",
      "CREATE INDEX IF NOT EXISTS idx_pos_notifications_state_created ON pos_notifications(read_state, "
      "created_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_pos_notifications_type_created ON pos_notifications(type, created_at "
      "DESC)",
      "CREATE INDEX IF NOT EXISTS idx_pos_notifications_severity_created ON pos_notifications(severity, "
      "created_at DESC)",
  };
  return statements;
}

const char* const invoiceSeriesSql = "upper(rtrim(invoice_number, '0123456789'))";
// Serials of more than 18 digits are left out (NULL): their number would not fit.
const char* const invoiceSerialSql =
    "(CASE WHEN length(invoice_number) - length(rtrim(invoice_number, '0123456789')) BETWEEN 1 AND 18 "
    "THEN CAST(substr(invoice_number, length(rtrim(invoice_number, '0123456789')) + 1) AS INTEGER) END)";

const std::string& seriesIndexStatement() {
  static const std::string statement =
      std::string("CREATE INDEX IF NOT EXISTS idx_pos_invoices_series ON pos_invoices(") + invoiceSeriesSql +
      ", " + invoiceSerialSql + ")";
  return statement;
}

const std::vector<const char*>& readIndexStatements() {
  static const std::vector<const char*> statements = {
      // The sync screen's newest rows, read in creation order without sorting the queue.
      "CREATE INDEX IF NOT EXISTS idx_pos_sync_queue_created ON pos_sync_queue(created_at)",
      // A report of a short range (today, a week, this month) reads its invoices and
      // payments without a pass over every sale; the invoice history reads its newest
      // invoices in its own order without sorting the table.
      "CREATE INDEX IF NOT EXISTS idx_pos_invoices_created ON pos_invoices(created_at, local_id)",
      "CREATE INDEX IF NOT EXISTS idx_pos_payments_created ON pos_payments(created_at)",
      // The next invoice number: the highest serial of the counter's series for the year
      // is the top entry of its series, whatever the number of invoices.
      seriesIndexStatement().c_str(),
  };
  return statements;
}

}  // namespace storvella_schema

namespace {

template <DriftRow Row>
void createTable(SQLite::Database& database) {
  database.exec(tableSchema<Row>().createStatement());
}

template <DriftRow... Rows>
void createTables(SQLite::Database& database, std::tuple<Table<Rows>...>*) {
  (createTable<Rows>(database), ...);
}

void createTypedTables(SQLite::Database& database) {
  createTables(database, static_cast<StorvellaDatabase::TypedTables*>(nullptr));
}

template <DriftRow... Rows>
std::tuple<Table<Rows>...> makeTables(DriftConnection& connection, std::tuple<Table<Rows>...>*) {
  return {Table<Rows>(connection)...};
}

void createIndexes(SQLite::Database& database) {
  for (const char* statement : storvella_schema::indexStatements()) database.exec(statement);
}

// Made at every opening, so a file already at this version gets them too. Every schema
// step creates only what is missing, so a later version step meets them without harm.
void createReadIndexes(SQLite::Database& database) {
  for (const char* statement : storvella_schema::readIndexStatements()) database.exec(statement);
}

void createSchema(SQLite::Database& database) {
  createTypedTables(database);
  database.exec(storvella_schema::createServicesTable);
  database.exec(storvella_schema::createProductSerialsTable);
  database.exec(storvella_schema::createPrintJobsTable);
  createIndexes(database);
}

// Each step only creates what is missing, and a file several versions behind gets every
// step it lacks. A file from a newer program (above 6) gets only the index step.
void upgradeSchema(SQLite::Database& database, int from) {
  if (from < 1) createTypedTables(database);
  if (from < 2) createTable<DriftExpense>(database);
  if (from < 3) database.exec(storvella_schema::createPrintJobsTable);
  if (from < 4) database.exec(storvella_schema::createServicesTable);
  if (from < 5) database.exec(storvella_schema::createProductSerialsTable);
  if (from < 6) createTable<DriftNotification>(database);
  createIndexes(database);
}

}  // namespace

QString StorvellaDatabase::pathIn(const QString& dataDirectory) {
  return QDir(dataDirectory).filePath(QString::fromLatin1(fileName));
}

StorvellaDatabase::StorvellaDatabase(const QString& databasePath, Access access)
    : DriftConnection(PathProvider([databasePath] { return databasePath; }), access),
      tables_(makeTables(*this, static_cast<TypedTables*>(nullptr))) {}

StorvellaDatabase::StorvellaDatabase(PathProvider databasePath)
    : DriftConnection(std::move(databasePath)),
      tables_(makeTables(*this, static_cast<TypedTables*>(nullptr))) {}

StorvellaDatabase::~StorvellaDatabase() = default;

// Runs outside any transaction, before foreign keys are switched on. The version is
// written only after every step and both pragmas succeeded, so a failed opening
// leaves the old version and the next run repeats the (idempotent) steps.
void StorvellaDatabase::prepareOnOpen(SQLite::Database& database) {
  if (readOnly()) {
    database.exec("PRAGMA temp_store = MEMORY");
    registerSearchFunctions(database);
    drift_report_cache::registerFunctions(database);
    return;
  }
  // This user only, before the first page is written. A log or shared-memory file that
  // an older run left with a wider mode is narrowed below, once WAL mode has opened it.
  const QString file = QString::fromStdString(database.getFilename());
  AppDataDirectory::restrictToOwner(file);
  const int stored = database.execAndGet("PRAGMA user_version;").getInt();
  if (stored == 0) {
    createSchema(database);
  } else if (stored != schemaVersion) {
    upgradeSchema(database, stored);
  }
  createReadIndexes(database);
  drift_change_counts::install(database);
  drift_sync_queue::installCounts(database);
  database.exec("PRAGMA foreign_keys = ON");
  database.exec("PRAGMA journal_mode = WAL");
  AppDataDirectory::restrictDatabaseFiles(file);
  // The connection's temporary tables (the caches of the reports, the credit list and
  // the sync queue count) are read on every refresh of a screen: keep them in memory
  // rather than in a temporary file whose pages are read back again and again.
  database.exec("PRAGMA temp_store = MEMORY");
  registerSearchFunctions(database);
  drift_report_cache::registerFunctions(database);
  // A file from a newer program keeps its version: writing 6 over it would make that
  // program run its own upgrade steps again on its next start.
  if (stored < schemaVersion) database.exec("PRAGMA user_version = " + std::to_string(schemaVersion) + ";");
}

void StorvellaDatabase::beganWriting() {
  drift_report_cache::followOtherWrites(*this);
  drift_customer_purchases::followOtherWrites(*this);
}
