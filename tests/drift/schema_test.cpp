/*
 * Checks the database file that StorvellaDatabase leaves behind: its tables, columns, keys,
 * indexes and version, for a new file, for files of versions 1 to 5, and for one from a newer
 * program. Most tests prepare a file with legacy_files or raw SQL, let the program open it once,
 * and then look at the result through a separate SQLite::Database that runs no schema steps. The
 * rest cover openings that fail, the preparation of a file ahead of the opening, and use after
 * close. Opening happens at the first statement, so a test has to run one before there is anything
 * to inspect.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/offline/drift/storvella_database.h"
#include "drift/legacy_files.h"
#include "support/temp_data_dir.h"

namespace {

// Written out by hand, not taken from the schema code, so a table lost or renamed there shows up
// as a difference.
const std::set<std::string> allTables = {
    "pos_meta_entries",    "pos_customers",     "pos_products",      "pos_product_variants",
    "pos_product_batches", "pos_invoices",      "pos_invoice_items", "pos_payments",
    "pos_stock_ledger",    "pos_credit_ledger", "pos_expenses",      "pos_sync_queue",
    "pos_notifications",   "pos_print_jobs",    "pos_services",      "pos_product_serials"};

// The schema's tables and those made at every opening: the change counts for the caches
// of other connections (drift_change_counts.h) and the sync queue's counts.
std::set<std::string> tablesOnFile() {
  std::set<std::string> out = allTables;
  out.insert("pos_change_counts");
  out.insert("pos_sync_queue_counts");
  return out;
}

// Leaves out SQLite's own entries, such as the sqlite_autoindex_ ones behind primary keys, so that
// only objects created by name are compared.
std::set<std::string> names(SQLite::Database& database, const char* type) {
  SQLite::Statement query(database,
                          "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'");
  query.bind(1, type);
  std::set<std::string> out;
  while (query.executeStep()) out.insert(query.getColumn(0).getString());
  return out;
}

// Cuts the name out of each statement, from "idx_" up to the next space: "CREATE INDEX idx_a ON t
// (x)" gives "idx_a". A statement without "idx_" makes substr throw, so an index named otherwise
// fails the test instead of being passed over.
std::set<std::string> indexNamesOf(const std::vector<const char*>& statements) {
  std::set<std::string> out;
  for (const char* statement : statements) {
    const std::string text(statement);
    const auto start = text.find("idx_");
    out.insert(text.substr(start, text.find(' ', start) - start));
  }
  return out;
}

// The schema's indexes and those made at every opening.
std::set<std::string> expectedIndexNames() {
  std::set<std::string> out = indexNamesOf(storvella_schema::indexStatements());
  out.merge(indexNamesOf(storvella_schema::readIndexStatements()));
  return out;
}

class SchemaTest : public ::testing::Test {
 protected:
  // Not const char* or cached, but worked out on each call from the test's own directory, so every
  // helper and raw connection reaches the same file.
  QString path() const { return StorvellaDatabase::pathIn(dir_.path()); }
  // Opens the file the way the program does and runs one statement.
  void openOnce() {
    // The query is what triggers the opening and with it the schema steps; constructing the object
    // alone touches nothing. The connection is gone when the function returns, so a test can
    // change the file or open it again.
    StorvellaDatabase database(path());
    database.queryValue("SELECT 1");
  }
  // Read-write because several tests also damage the file through it. Without the create flag a
  // missing file throws here instead of turning into an empty database.
  SQLite::Database inspect() const { return SQLite::Database(path().toStdString(), SQLite::OPEN_READWRITE); }

  TempDataDir dir_;
};

TEST_F(SchemaTest, FreshDirectoryGetsVersionSixWithEveryTableIndexAndPragma) {
  // Two directory levels that do not exist yet: constructing the object must not make them, and
  // the first statement below must.
  StorvellaDatabase database(StorvellaDatabase::pathIn(dir_.filePath(QStringLiteral("nested/deeper"))));
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("nested"))))
      << "opening must wait for a statement";

  EXPECT_EQ(std::get<qint64>(database.queryValue("PRAGMA user_version")), 6);
  EXPECT_EQ(std::get<QString>(database.queryValue("PRAGMA journal_mode")), QStringLiteral("wal"));
  EXPECT_EQ(std::get<qint64>(database.queryValue("PRAGMA foreign_keys")), 1);
  // SQLite's default, so a confirmed sale survives a power cut.
  EXPECT_EQ(std::get<qint64>(database.queryValue("PRAGMA synchronous")), 2);

  SQLite::Database file(
      StorvellaDatabase::pathIn(dir_.filePath(QStringLiteral("nested/deeper"))).toStdString());
  EXPECT_EQ(names(file, "table"), tablesOnFile());
  // The 23 of the schema and four that serve reads (sync queue, invoices and payments by
  // time, invoice number series).
  EXPECT_EQ(names(file, "index").size(), 27u);
  // The expected names come from the same statement lists the program uses, so an entry missing
  // from a list would pass here; the fixed number above is what catches it.
  EXPECT_EQ(names(file, "index"), expectedIndexNames());
}

TEST_F(SchemaTest, TypedTablesHaveTheDeclaredColumns) {
  openOnce();
  SQLite::Database file = inspect();
  struct Expected {
    const char* name;
    const char* type;
    bool notNull;
    const char* defaultValue;
    bool key;
  };
  // In the order of the table's columns, since table_info reports them that way and the loop
  // compares by position. Defaults are the SQL text of the declaration, so a text default carries
  // its quotes.
  const Expected products[] = {
      {"local_id", "TEXT", true, nullptr, true},
      {"name", "TEXT", true, nullptr, false},
      {"category", "TEXT", true, nullptr, false},
      {"unit", "TEXT", true, nullptr, false},
      {"purchase_price", "REAL", true, nullptr, false},
      {"sale_price", "REAL", true, nullptr, false},
      {"current_stock", "REAL", true, "0.0", false},
      {"low_stock_alert", "REAL", true, "0.0", false},
      {"description", "TEXT", false, nullptr, false},
      {"sku", "TEXT", false, nullptr, false},
      {"barcode", "TEXT", false, nullptr, false},
      {"hsn_code", "TEXT", false, nullptr, false},
      {"gst_rate", "REAL", true, "0.0", false},
      {"image_path", "TEXT", false, nullptr, false},
      {"template_fields_json", "TEXT", false, nullptr, false},
      {"cloud_version", "INTEGER", true, "0", false},
      {"updated_at", "INTEGER", false, nullptr, false},
      {"sync_status", "TEXT", true, "'pending'", false},
  };
  SQLite::Statement info(file, "PRAGMA table_info(pos_products)");
  std::size_t i = 0;
  while (info.executeStep()) {
    // Stops before reading past the array when the file has more columns than expected; the check
    // after the loop catches fewer.
    ASSERT_LT(i, std::size(products));
    const Expected& e = products[i++];
    EXPECT_EQ(info.getColumn("name").getString(), e.name);
    EXPECT_EQ(info.getColumn("type").getString(), e.type) << e.name;
    EXPECT_EQ(info.getColumn("notnull").getInt() == 1, e.notNull) << e.name;
    const SQLite::Column defaultValue = info.getColumn("dflt_value");
    // A column without a default reports NULL, which is turned into "none" on both sides so that
    // it can be compared as text.
    EXPECT_EQ(defaultValue.isNull() ? std::string("none") : defaultValue.getString(),
              e.defaultValue ? e.defaultValue : "none")
        << e.name;
    EXPECT_EQ(info.getColumn("pk").getInt() == 1, e.key) << e.name;
  }
  EXPECT_EQ(i, std::size(products));

  EXPECT_EQ(
      legacy_files::count(file, "SELECT pk FROM pragma_table_info('pos_meta_entries') WHERE name = 'key'"),
      1);
  // Here the key column itself allows NULL, unlike local_id of pos_products above. The name is
  // quoted because NOTNULL is a keyword in SQL.
  EXPECT_EQ(legacy_files::count(file,
                                "SELECT \"notnull\" FROM pragma_table_info('pos_print_jobs') "
                                "WHERE name = 'local_id'"),
            0);
  // "<missing>" tells a column that is not there from one with a wrong default.
  const auto defaultOf = [&](const char* table, const char* column) {
    SQLite::Statement query(file, "SELECT dflt_value FROM pragma_table_info(?) WHERE name = ?");
    query.bind(1, table);
    query.bind(2, column);
    return query.executeStep() ? query.getColumn(0).getString() : std::string("<missing>");
  };
  EXPECT_EQ(defaultOf("pos_notifications", "read_state"), "'unread'");
  EXPECT_EQ(defaultOf("pos_notifications", "metadata_json"), "'{}'");
  EXPECT_EQ(defaultOf("pos_payments", "method"), "'cash'");
  EXPECT_EQ(defaultOf("pos_product_serials", "warranty_months"), "0");
}

TEST_F(SchemaTest, ForeignKeysCascadeOrRestrictAsDeclared) {
  openOnce();
  SQLite::Database file = inspect();
  struct Expected {
    const char* table;
    const char* from;
    const char* parent;
    const char* onDelete;
  };
  const Expected keys[] = {
      {"pos_product_variants", "product_local_id", "pos_products", "CASCADE"},
      {"pos_product_batches", "product_local_id", "pos_products", "CASCADE"},
      {"pos_product_serials", "product_local_id", "pos_products", "CASCADE"},
      {"pos_stock_ledger", "product_local_id", "pos_products", "RESTRICT"},
      {"pos_invoices", "customer_local_id", "pos_customers", "RESTRICT"},
      {"pos_invoice_items", "invoice_local_id", "pos_invoices", "CASCADE"},
      {"pos_payments", "invoice_local_id", "pos_invoices", "CASCADE"},
      {"pos_credit_ledger", "customer_local_id", "pos_customers", "RESTRICT"},
  };
  // Counts the keys over the whole file. Together with one key found in each of the eight tables
  // below, it proves that no table has a second or undeclared one, which is why the loop reads
  // just the first row of each list.
  EXPECT_EQ(legacy_files::count(file,
                                "SELECT count(*) FROM sqlite_master m, pragma_foreign_key_list(m.name) "
                                "WHERE m.type = 'table'"),
            static_cast<int>(std::size(keys)));
  for (const Expected& key : keys) {
    SQLite::Statement list(file, std::string("PRAGMA foreign_key_list(") + key.table + ")");
    ASSERT_TRUE(list.executeStep()) << key.table;
    EXPECT_EQ(list.getColumn("table").getString(), key.parent) << key.table;
    EXPECT_EQ(list.getColumn("from").getString(), key.from) << key.table;
    EXPECT_EQ(list.getColumn("to").getString(), "local_id") << key.table;
    EXPECT_EQ(list.getColumn("on_delete").getString(), key.onDelete) << key.table;
  }
}

TEST_F(SchemaTest, OlderFilesReachVersionSixWithTheirRowsIntact) {
  for (int version = 1; version <= 5; ++version) {
    SCOPED_TRACE("from version " + std::to_string(version));
    // Each round starts from a new file. The connections of the round before are closed by now,
    // and the last one to close removes SQLite's write-ahead log, so deleting the main file is
    // enough.
    QFile::remove(path());
    legacy_files::write(path(), version);
    openOnce();

    SQLite::Database file = inspect();
    EXPECT_EQ(legacy_files::userVersion(file), 6);
    EXPECT_EQ(names(file, "table"), tablesOnFile());
    EXPECT_EQ(names(file, "index"), expectedIndexNames());
    // Covers the tables the old version did not have as well; for those expectedRows() gives what
    // the upgraded file should hold.
    for (const std::string& table : allTables) {
      EXPECT_EQ(legacy_files::count(file, "SELECT count(*) FROM " + table),
                legacy_files::expectedRows(table, version))
          << table;
    }
    EXPECT_EQ(file.execAndGet("SELECT email FROM pos_customers WHERE local_id = 'cust-1'").getString(),
              "asha@example.in");
    EXPECT_EQ(file.execAndGet("SELECT outstanding_balance FROM pos_customers").getDouble(), 250.5);
  }
}

TEST_F(SchemaTest, UpgradedRowsReadThroughTheTypedTables) {
  legacy_files::write(path(), 3);
  StorvellaDatabase database(path());
  // The first statement on this object, so the upgrade from version 3 runs inside this call and
  // the row is then read by the current column mapping.
  const DriftInvoice invoice = database.posInvoices().selectSingle("local_id = ?", {QStringLiteral("inv-1")});
  EXPECT_EQ(invoice.invoiceNumber, QStringLiteral("INV-24-C1-000001"));
  EXPECT_EQ(invoice.createdAt.secondsSinceEpoch(), 1714550000);
  EXPECT_EQ(database.posExpenses().select().size(), 1);
  // Read raw, not through a typed table, to show that the stored number comes through the upgrade
  // digit for digit.
  EXPECT_EQ(std::get<qint64>(database.queryValue("SELECT created_at FROM pos_print_jobs")), 1714550000123);
}

TEST_F(SchemaTest, VersionSixFileOpensWithoutSchemaSteps) {
  openOnce();
  {
    SQLite::Database file = inspect();
    // One index of each kind: the first belongs to the versioned schema and is made only by a
    // schema step, the second serves reads and is made whenever the file is opened. Only the
    // second may come back.
    file.exec("DROP INDEX idx_pos_products_name");
    file.exec("DROP INDEX idx_pos_sync_queue_created");
  }
  openOnce();
  SQLite::Database file = inspect();
  EXPECT_EQ(names(file, "index").count("idx_pos_products_name"), 0u)
      << "the index step ran at a plain opening";
  // A read index is made at every opening, without a version step.
  EXPECT_EQ(names(file, "index").count("idx_pos_sync_queue_created"), 1u);
  EXPECT_EQ(legacy_files::userVersion(file), 6);
}

// A newer program's file: no table step, missing indexes added, and its version kept so
// the newer program does not run its own upgrade a second time.
TEST_F(SchemaTest, NewerFileKeepsItsVersionAndTables) {
  openOnce();
  {
    // A newer release grew from version 6: it dropped a table of ours that has no
    // index, added one of its own and lost an index.
    SQLite::Database file = inspect();
    // The table must be one without an index: the missing indexes are added on a newer file too,
    // and creating one on a dropped table would fail the opening.
    file.exec("DROP TABLE pos_meta_entries");
    file.exec("CREATE TABLE pos_future_things (id TEXT PRIMARY KEY)");
    file.exec("DROP INDEX idx_pos_invoices_number");
    file.exec("PRAGMA user_version = 9");
  }
  openOnce();
  SQLite::Database file = inspect();
  EXPECT_EQ(legacy_files::userVersion(file), 9);
  EXPECT_EQ(names(file, "table").count("pos_meta_entries"), 0u) << "a table step ran on a newer file";
  EXPECT_EQ(names(file, "table").count("pos_future_things"), 1u);
  // Unlike a file at version 6, where a dropped schema index stays away, a file with a higher
  // version gets it back.
  EXPECT_EQ(names(file, "index"), expectedIndexNames());
}

TEST_F(SchemaTest, VersionZeroFileWithSomeTablesIsCompleted) {
  legacy_files::write(path(), 2);
  {
    SQLite::Database file = inspect();
    // 0 is also what SQLite reports for a brand-new file, so the steps that create everything meet
    // tables and rows that are already there and have to leave them alone.
    file.exec("PRAGMA user_version = 0");
  }
  openOnce();
  SQLite::Database file = inspect();
  EXPECT_EQ(legacy_files::userVersion(file), 6);
  EXPECT_EQ(names(file, "table"), tablesOnFile());
  EXPECT_EQ(legacy_files::count(file, "SELECT count(*) FROM pos_expenses"), 1);
}

// Two invoices sharing a number make the unique index fail: the opening fails, the file
// keeps its old version, and a later run repeats the steps once the data is mended.
TEST_F(SchemaTest, FailedUpgradeKeepsTheOldVersionAndIsRepeatedLater) {
  legacy_files::write(path(), 2);
  {
    SQLite::Database file = inspect();
    // Possible only because the old file has no indexes yet; the repeated number comes to light
    // when the upgrade builds the unique one.
    file.exec(
        "INSERT INTO pos_invoices (local_id, invoice_number, customer_local_id, subtotal, total_amount, "
        "payment_method, payment_status, created_at) "
        "VALUES ('inv-2', 'INV-24-C1-000001', 'cust-1', 1, 1, 'cash', 'paid', 1714550001)");
  }
  // The start-up's preparation away from the UI thread fails the same way first.
  EXPECT_THROW(StorvellaDatabase::prepareFile(path(), {}), SQLite::Exception);
  {
    // A new object, so its failure is its own and not left over from prepareFile(). The second
    // statement must fail as well instead of working on a half-upgraded file.
    StorvellaDatabase database(path());
    EXPECT_THROW(database.queryValue("SELECT 1"), SQLite::Exception);
    EXPECT_THROW(database.posCustomers().select(), SQLite::Exception) << "the failure is kept for the run";
  }
  {
    SQLite::Database file = inspect();
    EXPECT_EQ(legacy_files::userVersion(file), 2);
    // Gives the second invoice a number of its own, after which the same steps from version 2 can
    // succeed.
    file.exec("UPDATE pos_invoices SET invoice_number = 'INV-24-C1-000002' WHERE local_id = 'inv-2'");
  }
  openOnce();
  SQLite::Database file = inspect();
  EXPECT_EQ(legacy_files::userVersion(file), 6);
  EXPECT_EQ(names(file, "table"), tablesOnFile());
}

// The start-up brings an older program's file up to date on a thread of its own before
// the UI thread's connection opens: the read indexes and the queue's counts it lacks,
// with a share done that only grows and ends at one. The connection then finds nothing
// left to build.
TEST_F(SchemaTest, PrepareFileBuildsWhatAnOlderFileLacksWithRisingProgress) {
  std::vector<double> shares;
  const auto record = [&shares](double share) { shares.push_back(share); };
  // A missing file is not created here; that is left to the opening. False means that nothing was
  // built, and in that case the progress callback is not called either.
  EXPECT_FALSE(StorvellaDatabase::prepareFile(path(), record)) << "no file yet";
  EXPECT_FALSE(QFileInfo::exists(path()));
  openOnce();
  EXPECT_FALSE(StorvellaDatabase::prepareFile(path(), record)) << "a file up to date";
  EXPECT_TRUE(shares.empty());
  {
    SQLite::Database file = inspect();
    // Every third row is pending, 0, 3, up to 297, which makes 100. The counting table is dropped
    // afterwards, so the 100 checked below can only come from counting the queue again.
    for (int i = 0; i < 300; ++i) {
      const std::string n = std::to_string(i);
      file.exec(
          "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, payload_json, status, "
          "created_at) VALUES ('q" +
          n + "', 'create_customer', 'k" + n + "', '{}', '" + (i % 3 == 0 ? "pending" : "synced") + "', " +
          n + ")");
    }
    for (const std::string& index : indexNamesOf(storvella_schema::readIndexStatements()))
      file.exec("DROP INDEX " + index);
    // Dropping the counts table does not remove the delete and update triggers, since they hang on
    // pos_sync_queue; the rebuild has to cope with these leftovers.
    file.exec("DROP TRIGGER pos_sync_queue_counts_insert");
    file.exec("DROP TABLE pos_sync_queue_counts");
  }
  EXPECT_TRUE(StorvellaDatabase::prepareFile(path(), record));
  // An assertion that ends the test, because front() and back() on an empty vector are undefined.
  ASSERT_FALSE(shares.empty());
  EXPECT_EQ(shares.front(), 0.0);
  EXPECT_EQ(shares.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  SQLite::Database file = inspect();
  EXPECT_EQ(names(file, "index"), expectedIndexNames());
  EXPECT_EQ(file.execAndGet("SELECT pending FROM pos_sync_queue_counts").getInt(), 100);
  // A second run right after the first must find nothing to do and report no progress.
  shares.clear();
  EXPECT_FALSE(StorvellaDatabase::prepareFile(path(), record));
  EXPECT_TRUE(shares.empty());
}

TEST_F(SchemaTest, UncreatableDirectoryFailsEveryStatementWithTheSameError) {
  // A plain file stands where the path needs a directory, so "blocked/data" cannot be created.
  QFile blocker(dir_.filePath(QStringLiteral("blocked")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  int opens = 0;
  // The path is handed over as a function, which lets the test count how often an opening is
  // attempted.
  StorvellaDatabase database([&] {
    ++opens;
    return StorvellaDatabase::pathIn(dir_.filePath(QStringLiteral("blocked/data")));
  });
  std::string first;
  // Caught by hand and not with EXPECT_THROW, since the text is needed for comparing the two
  // errors. The second statement takes another route, execute() instead of a typed table, and must
  // give the same one.
  try {
    database.posProducts().select();
    FAIL() << "the opening should fail";
  } catch (const DatabaseUnavailableError& error) {
    first = error.what();
  }
  try {
    database.execute("SELECT 1");
    FAIL() << "a later statement should fail too";
  } catch (const DatabaseUnavailableError& error) {
    EXPECT_EQ(error.what(), first);
  }
  EXPECT_EQ(opens, 1) << "the opening is not tried again";
}

TEST_F(SchemaTest, ClosedDatabaseRefusesStatements) {
  StorvellaDatabase database(path());
  // Opens the file first, so that the refusal below comes from close() and not from a failed
  // opening; a closed object must not open itself again.
  database.queryValue("SELECT 1");
  database.close();
  EXPECT_FALSE(database.isOpen());
  EXPECT_THROW(database.queryValue("SELECT 1"), DatabaseUnavailableError);
}

}  // namespace
