#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

#include "core/offline/drift/sql_value.h"

class StorvellaDatabase;
class WorkSlice;

// Summing every invoice is what the credit list costs, and the list is opened again and
// again. So the connection keeps each customer's total and last purchase in a table of its
// temporary database (temp.sv_customer_purchases): built by one pass over the invoices,
// then kept by temporary triggers: a new invoice adds to its customer, and a customer
// whose invoices changed or went is marked and recounted at the next read. Nothing of it
// is stored in the file. After a commit by another connection (data_version moves) the
// invoices it added are added the same way; only when it changed or removed invoices
// (drift_change_counts.h) is the table built again.
namespace drift_customer_purchases {

// Makes the table current. Run inside the transaction that then reads it. `mayReadInParts`:
// outside a write transaction a build reads the invoices by several readers at once, and
// `meanwhile` (work of the caller's on this connection that does not read the table) runs
// while they read; else it runs once the table is current.
void refresh(StorvellaDatabase& database, bool mayReadInParts = false,
             const std::function<void()>& meanwhile = {});

// Run at the start of each write transaction of this connection: invoices another
// connection added since the table last looked are added first (or the table is marked
// as not built), so this connection's invoices, added at once, always come after them.
void followOtherWrites(StorvellaDatabase& database);

// Builds the table in slices: each step does what its slice allows and returns whether
// work remains. Run each step in a transaction of its own. Customers whose invoices this
// connection changes between steps are marked as at any time and recounted at the next
// read; a commit by another connection starts the build again. Until the last step the
// table counts as not built, so a read meanwhile builds it itself.
class Build {
 public:
  explicit Build(StorvellaDatabase& database);
  ~Build();
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

  bool step(WorkSlice& slice);
  // Reads every invoice at once, split between readers of the file that see what this
  // connection sees, running `meanwhile` on this thread while they read. False when they
  // see another snapshot: nothing was read or run, and the steps read as usual.
  bool readInParts(const std::function<void()>& meanwhile);

 private:
  struct Progress;

  void begin(const SqlValue& dataVersion);
  void listTotals();

  bool readInvoices(WorkSlice& slice);
  bool writeTotals(WorkSlice& slice);

  StorvellaDatabase& database_;
  std::unique_ptr<Progress> progress_;
};

}  // namespace drift_customer_purchases
