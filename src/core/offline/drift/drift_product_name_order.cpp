#include "core/offline/drift/drift_product_name_order.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <string_view>

#include "core/offline/drift/drift_connection.h"

namespace {

constexpr const char* installedSql =
    "SELECT count(*) FROM sqlite_temp_master WHERE name IN ('sv_product_order_log', "
    "'sv_product_order_owner', "
    "'sv_product_order_insert', 'sv_product_order_delete', 'sv_product_order_update')";
constexpr qint64 installedObjects = 5;

// Dropped first, so a half-present set (a rolled-back install) is made whole again.
const char* const installStatements[] = {
    "DROP TRIGGER IF EXISTS temp.sv_product_order_insert",
    "DROP TRIGGER IF EXISTS temp.sv_product_order_delete",
    "DROP TRIGGER IF EXISTS temp.sv_product_order_update",
    "DROP TABLE IF EXISTS temp.sv_product_order_log",
    "DROP TABLE IF EXISTS temp.sv_product_order_owner",
    "CREATE TEMP TABLE sv_product_order_log (name TEXT, local_id TEXT, step INTEGER NOT NULL)",
    "CREATE TEMP TABLE sv_product_order_owner (owner INTEGER NOT NULL)",
    "CREATE TEMP TRIGGER sv_product_order_insert AFTER INSERT ON main.pos_products BEGIN "
    "INSERT INTO sv_product_order_log (name, local_id, step) VALUES (new.name, new.local_id, 1); END",
    "CREATE TEMP TRIGGER sv_product_order_delete AFTER DELETE ON main.pos_products BEGIN "
    "INSERT INTO sv_product_order_log (name, local_id, step) VALUES (old.name, old.local_id, -1); END",
    // A sale rewrites the name unchanged: only a real rename moves the product.
    "CREATE TEMP TRIGGER sv_product_order_update AFTER UPDATE OF name, local_id ON main.pos_products "
    "WHEN old.name IS NOT new.name OR old.local_id IS NOT new.local_id BEGIN "
    "INSERT INTO sv_product_order_log (name, local_id, step) VALUES (old.name, old.local_id, -1); "
    "INSERT INTO sv_product_order_log (name, local_id, step) VALUES (new.name, new.local_id, 1); END",
};

// Past this many logged writes (an import, a pull of a whole catalogue), taking a new
// copy is cheaper than moving each write into the sorted one.
constexpr qint64 mostLoggedToMove = 256;

qint64 integerOf(const SqlValue& value) {
  if (const qint64* number = std::get_if<qint64>(&value)) return *number;
  return -1;
}

std::string textOf(const SQLite::Column& column) { return column.getString(); }

std::string textOf(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return std::string(text == nullptr ? "" : text,
                     static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
}

std::string utf8(const QString& text) { return text.toStdString(); }

// Distinct for every object of the process, so each knows whether the log is its own.
qint64 nextOwner() {
  static std::atomic<qint64> owners{0};
  return ++owners;
}

}  // namespace

DriftProductNameOrder::DriftProductNameOrder(DriftConnection& connection)
    : connection_(connection), owner_(nextOwner()) {}

qint64 DriftProductNameOrder::position(const QString& name, const QString& localId) {
  return positions({{name, localId}}).constFirst();
}

QList<qint64> DriftProductNameOrder::positions(const QList<std::pair<QString, QString>>& namesAndIds) {
  QList<qint64> found;
  found.reserve(namesAndIds.size());
  if (namesAndIds.isEmpty()) return found;
  const bool inTransaction = connection_.inTransaction();
  const bool current = inTransaction ? currentInsideTransaction() : currentOutsideTransaction();
  for (const auto& [name, localId] : namesAndIds) {
    if (!current) {
      found.append(counted(name, localId));
      continue;
    }
    const qint64 place = copyPosition({utf8(name), utf8(localId)});
    found.append(inTransaction ? place + loggedBefore(name, localId) : place);
  }
  return found;
}

// Makes the log and its triggers when they are missing; true when it made them, as the
// writes made meanwhile were then not logged.
//
// Reading the temporary schema costs more than the rest of a sale's lookups, so a check
// outside a transaction is remembered by the temporary schema's version: any change of
// that schema (a drop of pos_products drops its triggers too) moves it, and a rollback
// can only take it back to a committed schema, which the remembered check has seen.
bool DriftProductNameOrder::install() {
  const bool inTransaction = connection_.inTransaction();
  const qint64 schemaVersion = integerOf(connection_.queryValue("PRAGMA temp.schema_version"));
  if (!inTransaction && schemaVersion == checkedSchemaVersion_) return false;
  bool made = false;
  if (integerOf(connection_.queryValue(installedSql)) != installedObjects) {
    for (const char* statement : installStatements) connection_.execute(statement);
    made = true;
  }
  if (!inTransaction) checkedSchemaVersion_ = integerOf(connection_.queryValue("PRAGMA temp.schema_version"));
  return made;
}

// Outside a transaction every logged write is committed: the copy takes them in, or is
// taken again. False when the table cannot be kept in memory (then it is counted).
bool DriftProductNameOrder::currentOutsideTransaction() {
  const bool installed = install();
  const qint64 dataVersion = integerOf(connection_.queryValue("PRAGMA data_version"));
  const bool mine = integerOf(connection_.queryValue("SELECT owner FROM sv_product_order_owner")) == owner_;
  if (!installed && haveCopy_ && mine && dataVersion == dataVersion_ && moveLogIntoCopy()) return true;
  takeCopy();
  return haveCopy_;
}

// Inside a transaction the log may still be undone, so it is read, not moved.
bool DriftProductNameOrder::currentInsideTransaction() {
  if (!haveCopy_ || install()) return false;
  if (integerOf(connection_.queryValue("PRAGMA data_version")) != dataVersion_) return false;
  return integerOf(connection_.queryValue("SELECT owner FROM sv_product_order_owner")) == owner_;
}

void DriftProductNameOrder::takeCopy() {
  haveCopy_ = false;
  keys_.clear();
  // Byte order of the text is the columns' order only in a UTF-8 file.
  const SqlValue encoding = connection_.queryValue("PRAGMA encoding");
  if (!std::holds_alternative<QString>(encoding) || std::get<QString>(encoding) != QLatin1String("UTF-8"))
    return;
  // Each statement reads the file as one moment; the same data_version before and after
  // shows no other connection committed in between, so the copy is of that version.
  for (int attempt = 0; attempt < 3 && !haveCopy_; ++attempt) {
    const qint64 before = integerOf(connection_.queryValue("PRAGMA data_version"));
    std::vector<Key> keys;
    bool allText = true;
    connection_.queryRows("SELECT name, local_id FROM pos_products", {}, [&](sqlite3_stmt* row) {
      allText =
          allText && sqlite3_column_type(row, 0) == SQLITE_TEXT && sqlite3_column_type(row, 1) == SQLITE_TEXT;
      keys.emplace_back(textOf(row, 0), textOf(row, 1));
    });
    if (!allText) return;  // other types sort apart from text
    if (integerOf(connection_.queryValue("PRAGMA data_version")) != before) continue;
    std::sort(keys.begin(), keys.end());
    keys_ = std::move(keys);
    dataVersion_ = before;
    haveCopy_ = true;
  }
  if (!haveCopy_) return;
  connection_.execute("DELETE FROM sv_product_order_log");
  connection_.execute("DELETE FROM sv_product_order_owner");
  connection_.executeUpdate("INSERT INTO sv_product_order_owner (owner) VALUES (?)", {SqlValue(owner_)});
}

// False when the log does not fit the copy or is too long to move write by write.
bool DriftProductNameOrder::moveLogIntoCopy() {
  struct Logged {
    Key key;
    qint64 step;
  };
  std::vector<Logged> logged;
  bool allText = true;
  connection_.query(
      "SELECT name, local_id, step FROM sv_product_order_log ORDER BY rowid LIMIT ?",
      {SqlValue(mostLoggedToMove + 1)}, [&](const SQLite::Statement& row) {
        allText =
            allText && row.getColumn(0).getType() == SQLITE_TEXT && row.getColumn(1).getType() == SQLITE_TEXT;
        logged.push_back({{textOf(row.getColumn(0)), textOf(row.getColumn(1))}, row.getColumn(2).getInt64()});
      });
  if (logged.empty()) return true;
  if (!allText || static_cast<qint64>(logged.size()) > mostLoggedToMove) return false;
  for (Logged& write : logged) {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), write.key);
    const bool present = at != keys_.end() && *at == write.key;
    if (write.step > 0) {
      if (present) return false;
      keys_.insert(at, std::move(write.key));
    } else {
      if (!present) return false;
      keys_.erase(at);
    }
  }
  connection_.execute("DELETE FROM sv_product_order_log");
  return true;
}

qint64 DriftProductNameOrder::copyPosition(const Key& key) const {
  return std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin();
}

qint64 DriftProductNameOrder::loggedBefore(const QString& name, const QString& localId) {
  return integerOf(
      connection_.queryValue("SELECT coalesce(sum(step), 0) FROM sv_product_order_log WHERE name < ?1 OR "
                             "(name = ?1 AND local_id < ?2)",
                             {name, localId}));
}

qint64 DriftProductNameOrder::counted(const QString& name, const QString& localId) {
  return integerOf(connection_.queryValue(countingSql, {name, localId}));
}
