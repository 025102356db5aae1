#include "core/offline/drift/storvella_database.h"

#include "core/offline/drift/drift_change_counts.h"
#include "core/offline/drift/drift_customer_purchases.h"
#include "core/offline/drift/drift_report_cache.h"
#include "core/offline/drift/drift_search_functions.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/storage/app_data_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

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

// Counting the queue reads its status index only: a tenth of the work of an index.
constexpr qint64 kQueueCountShare = 10;

// The share of an upgrade's heavy steps done so far: each step weighs the rows it reads,
// and within a step SQLite's progress handler moves the share on as it works (about ten
// virtual-machine steps per row for an index, so the share nears the step's end as the
// work does, without ever passing it).
class UpgradeProgress {
 public:
  UpgradeProgress(SQLite::Database& database, StorvellaDatabase::ProgressReport report)
      : database_(database), report_(std::move(report)) {}
  UpgradeProgress(const UpgradeProgress&) = delete;
  UpgradeProgress& operator=(const UpgradeProgress&) = delete;
  ~UpgradeProgress() { sqlite3_progress_handler(database_.getHandle(), 0, nullptr, nullptr); }

  void plan(qint64 rows) { total_ += weightOf(rows); }
  double total() const { return total_; }

  template <class F>
  void run(qint64 rows, F&& step) {
    stepWeight_ = weightOf(rows);
    stepRows_ = std::max<qint64>(rows, 1);
    ticks_ = 0;
    sqlite3_progress_handler(database_.getHandle(), kTickSteps, &UpgradeProgress::onTick, this);
    step();
    sqlite3_progress_handler(database_.getHandle(), 0, nullptr, nullptr);
    done_ += stepWeight_;
    stepWeight_ = 0;
    report();
  }

 private:
  static constexpr int kTickSteps = 10000;

  // Every step weighs at least one row, so a file of empty tables still shows its steps.
  static double weightOf(qint64 rows) { return static_cast<double>(std::max<qint64>(rows, 1)); }

  // A program that quits during the upgrade waits for its threads: the step is broken
  // off then (the file keeps what it had, and the next start does it again).
  static int onTick(void* self) {
    auto* progress = static_cast<UpgradeProgress*>(self);
    ++progress->ticks_;
    progress->report();
    return QCoreApplication::closingDown() ? 1 : 0;
  }

  void report() const {
    if (!report_ || total_ <= 0) return;
    const double perRow = static_cast<double>(ticks_) * kTickSteps / (10.0 * static_cast<double>(stepRows_));
    const double within = stepWeight_ * (1.0 - std::exp(-perRow));
    report_(std::min(1.0, (done_ + within) / total_));
  }

  SQLite::Database& database_;
  StorvellaDatabase::ProgressReport report_;
  double total_ = 0;
  double done_ = 0;
  double stepWeight_ = 0;
  qint64 stepRows_ = 1;
  qint64 ticks_ = 0;
};

// The index a CREATE INDEX statement makes, and its table.
struct IndexTarget {
  std::string index;
  std::string table;
};
IndexTarget targetOf(const std::string& statement) {
  const auto word = [&statement](std::size_t start) {
    return statement.substr(start, statement.find_first_of(" (", start) - start);
  };
  return {word(statement.find("idx_")), word(statement.find(" ON ") + 4)};
}

bool exists(SQLite::Database& database, const char* type, const std::string& name) {
  SQLite::Statement query(database, "SELECT 1 FROM main.sqlite_master WHERE type = ? AND name = ?");
  query.bind(1, type);
  query.bind(2, name);
  return query.executeStep();
}

// The rows a step reads, as the table's highest rowid tells them without counting.
qint64 rowsOf(SQLite::Database& database, const std::string& table) {
  if (!exists(database, "table", table)) return 0;
  SQLite::Statement query(database, "SELECT coalesce(max(rowid), 0) FROM main." + table);
  return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

// Runs the index statements; with `progress`, the missing ones as its steps.
void runIndexStatements(SQLite::Database& database, const std::vector<const char*>& statements,
                        UpgradeProgress* progress) {
  for (const char* statement : statements) {
    const IndexTarget target = targetOf(statement);
    if (progress == nullptr || exists(database, "index", target.index)) {
      database.exec(statement);
      continue;
    }
    progress->run(rowsOf(database, target.table), [&] { database.exec(statement); });
  }
}

void planIndexStatements(SQLite::Database& database, const std::vector<const char*>& statements,
                         UpgradeProgress& progress) {
  for (const char* statement : statements) {
    const IndexTarget target = targetOf(statement);
    if (!exists(database, "index", target.index)) progress.plan(rowsOf(database, target.table));
  }
}

void createIndexes(SQLite::Database& database, UpgradeProgress* progress) {
  runIndexStatements(database, storvella_schema::indexStatements(), progress);
}

// Made at every opening, so a file already at this version gets them too. Every schema
// step creates only what is missing, so a later version step meets them without harm.
void createReadIndexes(SQLite::Database& database, UpgradeProgress* progress) {
  runIndexStatements(database, storvella_schema::readIndexStatements(), progress);
}

void createSchema(SQLite::Database& database) {
  createTypedTables(database);
  database.exec(storvella_schema::createServicesTable);
  database.exec(storvella_schema::createProductSerialsTable);
  database.exec(storvella_schema::createPrintJobsTable);
  createIndexes(database, nullptr);
}

// Each step only creates what is missing, and a file several versions behind gets every
// step it lacks. A file from a newer program (above 6) gets only the index step.
void upgradeSchema(SQLite::Database& database, int from, UpgradeProgress* progress) {
  if (from < 1) createTypedTables(database);
  if (from < 2) createTable<DriftExpense>(database);
  if (from < 3) database.exec(storvella_schema::createPrintJobsTable);
  if (from < 4) database.exec(storvella_schema::createServicesTable);
  if (from < 5) database.exec(storvella_schema::createProductSerialsTable);
  if (from < 6) createTable<DriftNotification>(database);
  createIndexes(database, progress);
}

// The steps that bring a stored file up to this program: the schema's, the read indexes
// and the counts kept in the file. Each creates only what is missing.
void upgradeFile(SQLite::Database& database, int stored, UpgradeProgress* progress) {
  if (stored == 0) {
    createSchema(database);
  } else if (stored != StorvellaDatabase::schemaVersion) {
    upgradeSchema(database, stored, progress);
  }
  createReadIndexes(database, progress);
  drift_change_counts::install(database);
  if (progress != nullptr && drift_sync_queue::countsNeedInstalling(database)) {
    progress->run(rowsOf(database, "pos_sync_queue") / kQueueCountShare,
                  [&] { drift_sync_queue::installCounts(database); });
  } else {
    drift_sync_queue::installCounts(database);
  }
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
  upgradeFile(database, stored, nullptr);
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

bool StorvellaDatabase::prepareFile(const QString& path, const ProgressReport& report) {
  if (!QFileInfo::exists(path)) return false;
  SQLite::Database database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
  database.setBusyTimeout(busyTimeoutMs);
  const int stored = database.execAndGet("PRAGMA user_version;").getInt();
  // A new file's schema is made at once: only an existing file's missing indexes and
  // counts read its rows.
  if (stored == 0) return false;
  UpgradeProgress progress(database, report);
  if (stored != schemaVersion) planIndexStatements(database, storvella_schema::indexStatements(), progress);
  planIndexStatements(database, storvella_schema::readIndexStatements(), progress);
  if (drift_sync_queue::countsNeedInstalling(database))
    progress.plan(rowsOf(database, "pos_sync_queue") / kQueueCountShare);
  if (progress.total() == 0) return false;
  if (report) report(0.0);
  upgradeFile(database, stored, &progress);
  return true;
}

void StorvellaDatabase::beganWriting() {
  drift_report_cache::followOtherWrites(*this);
  drift_customer_purchases::followOtherWrites(*this);
}
