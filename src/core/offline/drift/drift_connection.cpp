/*
 * Opens an SQLite file on first use and runs statements on it, either through a cache keyed by SQL
 * text or, in the raw row loops, through statements prepared per call. Each of these paths goes
 * through database(), which opens the file, hands back the open one or throws. Transaction scopes
 * share one depth counter with the connection, so the outermost issues a BEGIN and nested ones use
 * savepoints. A scope that ends without commit() rolls its own level back.
 */
#include "core/offline/drift/drift_connection.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

DriftConnection::DriftConnection(PathProvider path, Access access)
    : path_(std::move(path)), access_(access) {}

DriftConnection::~DriftConnection() { close(); }

// statement_ is declared before own_, so own.get() is read before the pointer is moved away. A
// lease with its own statement has a null busy_ and leaves the cached entry's flag alone.
DriftConnection::StatementLease::StatementLease(SQLite::Statement* cached, bool* busy,
                                                std::unique_ptr<SQLite::Statement> own)
    : statement_(own ? own.get() : cached), busy_(busy), own_(std::move(own)) {
  if (busy_ != nullptr) *busy_ = true;
}

DriftConnection::StatementLease::StatementLease(StatementLease&& other) noexcept
    : statement_(other.statement_), busy_(other.busy_), own_(std::move(other.own_)) {
  // The null statement marks the moved-from lease as empty; otherwise its destructor would reset
  // the statement and clear the busy flag while the new lease still uses them.
  other.statement_ = nullptr;
  other.busy_ = nullptr;
}

DriftConnection::StatementLease::~StatementLease() {
  if (statement_ == nullptr) return;
  // The non-throwing reset matters here: SQLite repeats the error of a failed step on reset, and
  // an exception must not leave a destructor.
  statement_->tryReset();
  try {
    statement_->clearBindings();
  } catch (const SQLite::Exception&) {
    // A statement that cannot be unbound is reset anyway; its next user binds every value.
  }
  if (busy_ != nullptr) *busy_ = false;
}

DriftConnection::StatementLease DriftConnection::prepare(const std::string& sql) {
  SQLite::Database& db = database();
  auto [it, inserted] = statements_.try_emplace(sql);
  // References to elements of an unordered_map survive rehashing, so a lease can keep pointing at
  // this entry's busy flag while other statements are added.
  CachedStatement& cached = it->second;
  if (inserted) {
    try {
      cached.statement = std::make_unique<SQLite::Statement>(db, sql);
    } catch (...) {
      // Without the erase, SQL that failed to prepare would leave an entry with a null statement,
      // which the next call would lend out.
      statements_.erase(it);
      throw;
    }
  }
  if (cached.busy) return StatementLease(nullptr, nullptr, std::make_unique<SQLite::Statement>(db, sql));
  return StatementLease(cached.statement.get(), &cached.busy, nullptr);
}

QString DriftConnection::filePath() const {
  return database_ != nullptr ? QString::fromStdString(database_->getFilename()) : path_();
}

void DriftConnection::execute(const std::string& sql) { database().exec(sql); }

int DriftConnection::executeUpdate(const std::string& sql, const SqlParams& params) {
  StatementLease statement = prepare(sql);
  bindSqlParams(*statement, params);
  return statement->exec();
}

SqlValue DriftConnection::queryValue(const std::string& sql, const SqlParams& params) {
  SqlValue value;
  bool first = true;
  // Later rows are still stepped through, only ignored, so a query that can match many rows is
  // better given a LIMIT 1.
  query(sql, params, [&](const SQLite::Statement& row) {
    if (first) value = readSqlValue(row.getColumn(0));
    first = false;
  });
  return value;
}

namespace {

void bindRawSqlValue(sqlite3_stmt* statement, int index, const SqlValue& value) {
  if (const qint64* number = std::get_if<qint64>(&value)) {
    sqlite3_bind_int64(statement, index, *number);
  } else if (const double* real = std::get_if<double>(&value)) {
    sqlite3_bind_double(statement, index, *real);
  } else if (const QString* text = std::get_if<QString>(&value)) {
    const QByteArray utf8 = text->toUtf8();
    // utf8 ends with this block, before the statement is stepped, so SQLITE_TRANSIENT makes SQLite
    // take its own copy.
    sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

}  // namespace

void DriftConnection::queryRows(const std::string& sql, const SqlParams& params,
                                const std::function<void(sqlite3_stmt*)>& onRow) {
  queryRowsWhile(sql, params, [&onRow](sqlite3_stmt* row) {
    onRow(row);
    return true;
  });
}

void DriftConnection::queryRowsWhile(const std::string& sql, const SqlParams& params,
                                     const std::function<bool(sqlite3_stmt*)>& onRow) {
  sqlite3* handle = database().getHandle();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    throw SQLite::Exception(handle);
  }
  // Finalizes the statement on every way out: the last row, an early stop, or an exception from
  // onRow.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(raw, sqlite3_finalize);
  // SQLite numbers parameters from 1, so params[0] binds to index 1.
  for (std::size_t i = 0; i < params.size(); ++i) bindRawSqlValue(raw, static_cast<int>(i) + 1, params[i]);
  int result = SQLITE_ROW;
  while ((result = sqlite3_step(raw)) == SQLITE_ROW) {
    if (!onRow(raw)) return;
  }
  if (result != SQLITE_DONE) throw SQLite::Exception(handle, result);
}

void DriftConnection::close() {
  // Statements go before their database, as SQLite refuses to close a connection that still has
  // prepared ones.
  statements_.clear();
  database_.reset();
  closed_ = true;
}

SQLite::Database& DriftConnection::database() {
  if (database_ != nullptr) return *database_;
  if (openFailure_) std::rethrow_exception(openFailure_);
  // Without this check, a statement after close() would open the file again.
  if (closed_) throw DatabaseUnavailableError("The database is closed.");
  try {
    open();
  } catch (...) {
    database_.reset();
    openFailure_ = std::current_exception();
    throw;
  }
  return *database_;
}

void DriftConnection::open() {
  const QString path = path_();
  const QString directory = QFileInfo(path).absolutePath();
  if (access_ == Access::readWrite && !QDir().mkpath(directory)) {
    throw DatabaseUnavailableError("Could not create the data directory " + directory.toStdString());
  }
  // A connection and its statement cache serve one thread, so SQLite's own per-call
  // locking of the connection only costs time (two mutex calls for every column read).
  const int access =
      access_ == Access::readWrite ? SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE : SQLite::OPEN_READONLY;
  auto db = std::make_unique<SQLite::Database>(path.toStdString(), access | SQLite::OPEN_NOMUTEX);
  // Another copy of the program may be writing the file: wait for it briefly rather than
  // fail with "database is locked".
  db->setBusyTimeout(busyTimeoutMs);
  // database_ is still empty here, so an override must work on the database it is given; calling
  // execute() or query() would start a second opening.
  prepareOnOpen(*db);
  database_ = std::move(db);
}

DriftConnection::TransactionScope::TransactionScope(DriftConnection& connection, Kind kind)
    : connection_(connection), depth_(connection.transactionDepth_) {
  // A user action writes, so it takes the write lock up front (immediate) rather than
  // failing halfway when another process holds it. A read takes no lock on the file:
  // writing temporary tables locks only the connection's temporary database.
  const char* begin = kind == Kind::write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
  // Outermost is depth 0 and begins the transaction; the next two levels become step_1 and step_2.
  // The depth rises only once the statement succeeded, so a failed BEGIN leaves the count as it
  // was.
  connection_.executeUpdate(depth_ == 0 ? std::string(begin) : "SAVEPOINT step_" + std::to_string(depth_));
  ++connection_.transactionDepth_;
  if (depth_ != 0 || kind != Kind::write) return;
  try {
    connection_.beganWriting();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the depth and the transaction are
    // undone by hand.
    --connection_.transactionDepth_;
    connection_.database_->tryExec("ROLLBACK");
    throw;
  }
}

void DriftConnection::TransactionScope::commit() {
  // If this throws, done_ is still false and the destructor rolls back and lowers the depth
  // instead.
  connection_.executeUpdate(depth_ == 0 ? std::string("COMMIT") : "RELEASE step_" + std::to_string(depth_));
  done_ = true;
  --connection_.transactionDepth_;
}

DriftConnection::TransactionScope::~TransactionScope() {
  if (done_) return;
  --connection_.transactionDepth_;
  if (connection_.database_ == nullptr) return;
  // Best effort: SQLite may already have rolled the transaction back on its own.
  if (depth_ == 0) {
    connection_.database_->tryExec("ROLLBACK");
  } else {
    const std::string name = "step_" + std::to_string(depth_);
    // ROLLBACK TO undoes the step's changes but keeps the savepoint open, so RELEASE must follow
    // to remove it.
    connection_.database_->tryExec("ROLLBACK TO " + name);
    connection_.database_->tryExec("RELEASE " + name);
  }
}
