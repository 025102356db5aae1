/*
 * Counts changes to the sales, product, service and credit tables with SQLite triggers, and reads
 * the counts back so that a cache can tell whether what it has seen still holds. The triggers
 * cover updates and deletes; apart from product inserts, which count for purchase prices, new rows
 * are noticed by the newest rowid instead, through newest and stillAt. A reader therefore needs
 * both the count and the frontier. install has to run before the readers, on a database that
 * already has the tables its triggers name.
 */
#include "core/offline/drift/drift_change_counts.h"

#include <SQLiteCpp/Database.h>

#include <string>

#include "core/offline/drift/drift_connection.h"
#include "core/offline/drift/drift_search_index.h"

namespace drift_change_counts {
namespace {

// The area is pasted in as a literal because a trigger body cannot hold bound parameters, so it
// must be a fixed name. The UPDATE does nothing if the area has no row, which is why install adds
// the rows. The count belongs to the transaction that made the change, and a rollback takes it
// back.
std::string counting(const char* area) {
  return std::string(" BEGIN UPDATE pos_change_counts SET changes = changes + 1 WHERE area = '") + area +
         "'; END";
}

}  // namespace

// Running this again keeps the existing counts and triggers. A trigger that already exists keeps
// its old body, so an edited column list reaches such a database only if the trigger is dropped or
// renamed. The 5 compared with the row count is the number of areas inserted: a new area changes
// both.
void install(SQLite::Database& database) {
  database.exec(
      "CREATE TABLE IF NOT EXISTS pos_change_counts (area TEXT NOT NULL PRIMARY KEY, "
      "changes INTEGER NOT NULL) WITHOUT ROWID");
  // Written only when missing, so an opening takes no write lock once they are there.
  if (database.execAndGet("SELECT count(*) FROM pos_change_counts").getInt() < 5)
    database.exec(
        "INSERT OR IGNORE INTO pos_change_counts VALUES ('sales', 0), ('purchase_prices', 0), ('credit', 0), "
        "('search:pos_products', 0), ('search:pos_services', 0)");
  // Only the columns a cached figure reads: the sync status a push writes back counts nothing.
  const std::string triggers[] = {
      "CREATE TRIGGER IF NOT EXISTS pos_change_invoice_update AFTER UPDATE OF local_id, customer_local_id, "
      "total_amount, payment_method, created_at ON pos_invoices" +
          counting("sales"),
      "CREATE TRIGGER IF NOT EXISTS pos_change_invoice_delete AFTER DELETE ON pos_invoices" +
          counting("sales"),
      "CREATE TRIGGER IF NOT EXISTS pos_change_line_update AFTER UPDATE OF local_id, invoice_local_id, "
      "item_local_id, item_name, quantity, total_price ON pos_invoice_items" +
          counting("sales"),
      "CREATE TRIGGER IF NOT EXISTS pos_change_line_delete AFTER DELETE ON pos_invoice_items" +
          counting("sales"),
      "CREATE TRIGGER IF NOT EXISTS pos_change_payment_update AFTER UPDATE OF local_id, amount, created_at "
      "ON pos_payments" +
          counting("sales"),
      "CREATE TRIGGER IF NOT EXISTS pos_change_payment_delete AFTER DELETE ON pos_payments" +
          counting("sales"),
      "CREATE TRIGGER IF NOT EXISTS pos_change_product_insert AFTER INSERT ON pos_products" +
          counting("purchase_prices"),
      "CREATE TRIGGER IF NOT EXISTS pos_change_product_delete AFTER DELETE ON pos_products" +
          counting("purchase_prices"),
      "CREATE TRIGGER IF NOT EXISTS pos_change_product_update AFTER UPDATE OF local_id, purchase_price "
      "ON pos_products" +
          counting("purchase_prices"),
      "CREATE TRIGGER IF NOT EXISTS pos_change_credit_update AFTER UPDATE OF local_id, customer_local_id, "
      "type, amount, created_at ON pos_credit_ledger" +
          counting("credit"),
      "CREATE TRIGGER IF NOT EXISTS pos_change_credit_delete AFTER DELETE ON pos_credit_ledger" +
          counting("credit"),
  };
  for (const std::string& trigger : triggers) database.exec(trigger);
  // The columns come from the search indexes' own sources, so the triggers follow what is
  // searched. The area is "search:" plus the table name, and must match a row inserted above.
  for (const FoldedSearchIndex::Source* source : {&productSearchSource(), &serviceSearchSource()}) {
    const std::string table = source->table;
    // These triggers fire on an update of whatever column, so the WHEN clause lets only real
    // changes count. IS NOT treats NULL as a value: NULL to 'x' counts and NULL to NULL does not,
    // while != would give NULL and miss the first.
    std::string changed = "old.local_id IS NOT new.local_id OR old.name IS NOT new.name";
    for (const char* column : source->columns)
      changed += std::string(" OR old.") + column + " IS NOT new." + column;
    database.exec("CREATE TRIGGER IF NOT EXISTS pos_change_search_" + table + "_update AFTER UPDATE ON " +
                  table + " WHEN " + changed + counting(("search:" + table).c_str()));
    database.exec("CREATE TRIGGER IF NOT EXISTS pos_change_search_" + table + "_delete AFTER DELETE ON " +
                  table + counting(("search:" + table).c_str()));
  }
}

// Gives -1 when the area has no integer count. Counts start at 0 and only rise, so -1 cannot be
// mistaken for a real one.
qint64 searchChanges(DriftConnection& connection, const std::string& table) {
  const SqlValue changes = connection.queryValue("SELECT changes FROM main.pos_change_counts WHERE area = ?",
                                                 {QString::fromStdString("search:" + table)});
  const auto* count = std::get_if<qint64>(&changes);
  return count == nullptr ? -1 : *count;
}

// One statement reads the three counts, so they belong to the same moment. The search areas are
// passed over here, and "main." keeps a temporary table of the same name from being read instead.
Counts read(DriftConnection& connection) {
  Counts counts;
  connection.query("SELECT area, changes FROM main.pos_change_counts", {}, [&](const SQLite::Statement& row) {
    const std::string area = row.getColumn(0).getString();
    if (area == "sales") counts.sales = row.getColumn(1).getInt64();
    if (area == "purchase_prices") counts.purchasePrices = row.getColumn(1).getInt64();
    if (area == "credit") counts.credit = row.getColumn(1).getInt64();
  });
  return counts;
}

// An empty table leaves the frontier as constructed. The table name becomes part of the SQL, so it
// must be a fixed name and not input.
Frontier newest(DriftConnection& connection, const std::string& table) {
  Frontier frontier;
  connection.query("SELECT rowid, local_id FROM main." + table + " ORDER BY rowid DESC LIMIT 1", {},
                   [&](const SQLite::Statement& row) {
                     frontier.row = row.getColumn(0).getInt64();
                     frontier.localId = readSqlValue(row.getColumn(1));
                   });
  return frontier;
}

// Row 0 stands for no row seen, which nothing can contradict. Otherwise the id is compared as
// well, because without AUTOINCREMENT SQLite can give a deleted top rowid to the next insert: if
// row 7 held 'a' and now holds 'b', the result is false.
bool stillAt(DriftConnection& connection, const std::string& table, const Frontier& frontier) {
  if (frontier.row == 0) return true;
  return connection.queryValue("SELECT local_id FROM main." + table + " WHERE rowid = ?", {frontier.row}) ==
         frontier.localId;
}

// Equal strings mean equal sales and purchase price counts and the same newest row in the three
// tables; the credit count is left out. With counts 3 and 5 and newest invoice row 12 with id
// inv_1, the text begins "3 5 12 5:inv_1".
std::string salesFingerprint(DriftConnection& connection) {
  const Counts counts = read(connection);
  std::string state = std::to_string(counts.sales) + ' ' + std::to_string(counts.purchasePrices);
  for (const char* table : {"pos_invoices", "pos_invoice_items", "pos_payments"}) {
    const Frontier frontier = newest(connection, table);
    state += ' ' + std::to_string(frontier.row) + ' ';
    if (const auto* id = std::get_if<QString>(&frontier.localId)) {
      const std::string text = id->toStdString();
      // The length in bytes before the id keeps an id that contains spaces or digits from reading
      // like the fields after it.
      state += std::to_string(text.size()) + ':' + text;
    }
  }
  return state;
}

}  // namespace drift_change_counts
