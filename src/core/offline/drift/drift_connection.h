#pragma once

struct sqlite3_stmt;

#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/offline/drift/sql_value.h"

// The one connection to a database file, opened on its first statement. It keeps the
// prepared statements by SQL text so each is prepared once, and runs one transaction
// per user action with savepoints for the steps nested inside it.
//
// Everything runs on the UI thread, one statement at a time; nothing here locks. Another
// program's write on the same file is waited for (up to busyTimeout) rather than failed.
class DriftConnection {
 public:
  // Gives the path of the database file; called once, when the file is opened.
  using PathProvider = std::function<QString()>;
  // How long a statement waits for another connection's lock before it fails.
  static constexpr int busyTimeoutMs = 5000;
  // A read-only connection opens a file that exists and writes only its temporary tables.
  enum class Access { readWrite, readOnly };

  virtual ~DriftConnection();
  DriftConnection(const DriftConnection&) = delete;
  DriftConnection& operator=(const DriftConnection&) = delete;

  // A prepared statement borrowed from the cache; reset and unbound when returned, so
  // the next user finds it clean. A statement already borrowed (a statement run while
  // the rows of the same text are being read) is lent as a fresh one.
  class StatementLease {
   public:
    StatementLease(SQLite::Statement* cached, bool* busy, std::unique_ptr<SQLite::Statement> own);
    StatementLease(StatementLease&& other) noexcept;
    StatementLease& operator=(StatementLease&&) = delete;
    ~StatementLease();
    SQLite::Statement& operator*() const { return *statement_; }
    SQLite::Statement* operator->() const { return statement_; }

   private:
    SQLite::Statement* statement_;
    bool* busy_;
    std::unique_ptr<SQLite::Statement> own_;
  };

  // The cached statement for `sql`, opening the database first when needed.
  StatementLease prepare(const std::string& sql);

  // Runs `block` in one transaction (a savepoint when a transaction is already running):
  // its statements take effect together when it returns, and are all undone when it
  // throws, the exception then passing on. Returns what `block` returns.
  template <class F>
  decltype(auto) transaction(F&& block) {
    TransactionScope scope(*this);
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
      block();
      scope.commit();
    } else {
      decltype(auto) result = block();
      scope.commit();
      return result;
    }
  }
  // As transaction(), for work that reads the file and writes only the connection's
  // temporary tables (its caches): a deferred transaction, so it never takes the file's
  // write lock and never waits for another program's write. One snapshot serves every
  // statement of `block`. Inside a running transaction it is a savepoint of that one.
  template <class F>
  decltype(auto) readTransaction(F&& block) {
    TransactionScope scope(*this, TransactionScope::Kind::read);
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
      block();
      scope.commit();
    } else {
      decltype(auto) result = block();
      scope.commit();
      return result;
    }
  }
  bool inTransaction() const { return transactionDepth_ > 0; }

  // A statement without parameters or result: schema statements, PRAGMAs, DELETE FROM a table.
  void execute(const std::string& sql);
  // A writing statement with positional `?` parameters; returns the number of rows changed.
  int executeUpdate(const std::string& sql, const SqlParams& params = {});
  // A query with positional `?` parameters; `onRow` reads each result row by column name.
  template <class F>
  void query(const std::string& sql, const SqlParams& params, F&& onRow) {
    StatementLease statement = prepare(sql);
    bindSqlParams(*statement, params);
    while (statement->executeStep()) onRow(static_cast<const SQLite::Statement&>(*statement));
  }
  // The first column of the first row, or NULL when there is no row.
  SqlValue queryValue(const std::string& sql, const SqlParams& params = {});
  // For loops over very many rows: `onRow` reads the columns straight from the statement
  // handle (sqlite3_column_*), without a Column object (and a shared handle copy) per value.
  void queryRows(const std::string& sql, const SqlParams& params,
                 const std::function<void(sqlite3_stmt*)>& onRow);
  // As queryRows, stopping early once `onRow` returns false (work done in slices).
  void queryRowsWhile(const std::string& sql, const SqlParams& params,
                      const std::function<bool(sqlite3_stmt*)>& onRow);

  // Ends the connection for good: later statements fail. Does nothing when it never opened.
  void close();
  bool isOpen() const { return database_ != nullptr; }
  // The path of the file (the one opened, once open).
  QString filePath() const;
  bool readOnly() const { return access_ == Access::readOnly; }

 protected:
  explicit DriftConnection(PathProvider path, Access access = Access::readWrite);

  // Runs once, right after the file is opened and before any statement: the schema
  // steps and the opening pragmas. A throw here fails the opening for the whole run.
  virtual void prepareOnOpen(SQLite::Database& database) = 0;

  // Runs right after a write transaction (not a savepoint) took the write lock, before its
  // block: where the connection's caches catch up with other connections' commits, so
  // its own writes land on current caches.
  virtual void beganWriting() {}

 private:
  class TransactionScope {
   public:
    enum class Kind { write, read };
    explicit TransactionScope(DriftConnection& connection, Kind kind = Kind::write);
    ~TransactionScope();
    void commit();

   private:
    DriftConnection& connection_;
    int depth_;
    bool done_ = false;
  };

  struct CachedStatement {
    std::unique_ptr<SQLite::Statement> statement;
    bool busy = false;
  };

  SQLite::Database& database();
  void open();

  PathProvider path_;
  Access access_;
  std::unique_ptr<SQLite::Database> database_;
  // The outcome of a failed opening, given to every later statement of the run.
  std::exception_ptr openFailure_;
  bool closed_ = false;
  int transactionDepth_ = 0;
  std::unordered_map<std::string, CachedStatement> statements_;
};

// The connection cannot be used: it was closed, or its file could not be opened.
class DatabaseUnavailableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
