#pragma once

#include <QString>

#include <functional>
#include <tuple>
#include <vector>

#include "core/offline/drift/drift_connection.h"
#include "core/offline/drift/drift_rows.h"
#include "core/offline/drift/drift_search_index.h"
#include "core/offline/drift/typed_table.h"

// The local database of the business: one lazily opened connection to
// storvella_pos_drift.sqlite, its schema (version 6: thirteen typed tables, three
// tables used through SQL text, 23 indexes) and the steps that build a new file or
// bring an older one up to date when it is first opened.
//
// Whoever makes the object owns the connection and closes it (close(), or the destructor).
// A read-only connection (for reads away from the UI thread) expects a file this
// program's writing connection has already opened, and changes nothing in it.
class StorvellaDatabase final : public DriftConnection {
 public:
  static constexpr int schemaVersion = 6;
  static constexpr const char* fileName = "storvella_pos_drift.sqlite";

  // The database file inside a data directory.
  static QString pathIn(const QString& dataDirectory);

  // Told the share (0 to 1) of the work done; called on the thread that does the work.
  using ProgressReport = std::function<void(double)>;
  // Brings an existing file up to this program on a connection of its own, reporting
  // progress: the indexes and counts it lacks, which on a large business take many
  // seconds. For a thread other than the UI thread, before the UI thread's connection
  // opens, which then finds nothing left to do (and does it itself when this failed).
  // False when there was no such work (no file, a new one, or one up to date); the
  // steps' cheap rest (tables, pragmas, version) is the connection's.
  static bool prepareFile(const QString& path, const ProgressReport& report);

  // Nothing touches the disk until the first statement runs.
  explicit StorvellaDatabase(const QString& databasePath, Access access = Access::readWrite);
  explicit StorvellaDatabase(PathProvider databasePath);
  ~StorvellaDatabase() override;

  // The typed tables, in the order in which they are created.
  Table<DriftMetaEntry>& posMetaEntries() { return table<DriftMetaEntry>(); }
  Table<DriftCustomer>& posCustomers() { return table<DriftCustomer>(); }
  Table<DriftProduct>& posProducts() { return table<DriftProduct>(); }
  Table<DriftProductVariant>& posProductVariants() { return table<DriftProductVariant>(); }
  Table<DriftProductBatch>& posProductBatches() { return table<DriftProductBatch>(); }
  Table<DriftInvoice>& posInvoices() { return table<DriftInvoice>(); }
  Table<DriftInvoiceItem>& posInvoiceItems() { return table<DriftInvoiceItem>(); }
  Table<DriftPayment>& posPayments() { return table<DriftPayment>(); }
  Table<DriftStockLedgerEntry>& posStockLedger() { return table<DriftStockLedgerEntry>(); }
  Table<DriftCreditLedgerEntry>& posCreditLedger() { return table<DriftCreditLedgerEntry>(); }
  Table<DriftExpense>& posExpenses() { return table<DriftExpense>(); }
  Table<DriftSyncQueueItem>& posSyncQueue() { return table<DriftSyncQueueItem>(); }
  Table<DriftNotification>& posNotifications() { return table<DriftNotification>(); }

  // Every typed table object, in accessor order.
  using TypedTables =
      std::tuple<Table<DriftMetaEntry>, Table<DriftCustomer>, Table<DriftProduct>, Table<DriftProductVariant>,
                 Table<DriftProductBatch>, Table<DriftInvoice>, Table<DriftInvoiceItem>, Table<DriftPayment>,
                 Table<DriftStockLedgerEntry>, Table<DriftCreditLedgerEntry>, Table<DriftExpense>,
                 Table<DriftSyncQueueItem>, Table<DriftNotification>>;

  template <DriftRow Row>
  Table<Row>& table() {
    return std::get<Table<Row>>(tables_);
  }

  // The connection's indexes of the billing searches over products and services.
  FoldedSearchIndex& productSearchIndex() { return productSearch_; }
  FoldedSearchIndex& serviceSearchIndex() { return serviceSearch_; }

 private:
  void prepareOnOpen(SQLite::Database& database) override;
  void beganWriting() override;

  // Table objects hold nothing but the connection, so all are made with the database.
  TypedTables tables_;
  // Empty until their first search.
  FoldedSearchIndex productSearch_{*this, productSearchSource()};
  FoldedSearchIndex serviceSearch_{*this, serviceSearchSource()};
};

// The statements of the schema that are not generated from a table declaration.
namespace storvella_schema {
extern const char* const createServicesTable;
extern const char* const createProductSerialsTable;
extern const char* const createPrintJobsTable;
// The 23 index statements, in the order they run.
const std::vector<const char*>& indexStatements();
// Indexes that serve reads only, made at every opening when missing; the stored schema
// version stays as it is.
const std::vector<const char*>& readIndexStatements();
// An invoice number's series (its text without the trailing digits, ASCII letters in
// upper case) and serial (those digits as a number), as the series index holds them.
extern const char* const invoiceSeriesSql;
extern const char* const invoiceSerialSql;
}  // namespace storvella_schema
