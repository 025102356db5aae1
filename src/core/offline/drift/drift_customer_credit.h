#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

class StorvellaDatabase;
class WorkSlice;
class QString;

// How long each customer has owed: the date of the oldest credit entry (invoice or
// opening) that later payments have not settled, payments settling the oldest credit
// first. Walking a customer's entries back from the newest costs a read per entry, and
// the credit list needs it for every customer who owes, so the connection keeps it in its
// temporary database (temp.sv_customer_credit), with the balance it was worked out for:
//   - this connection's writes to the credit entries mark their customer (temporary
//     triggers), who is worked out again at the next read;
//   - a balance that is not the one kept (a sale on credit, a collection, an edit, by any
//     connection) has its customer worked out again as the list reads it;
//   - entries another connection added (past the newest entry the table looked at) mark
//     their customers; only when it changed or removed entries (drift_change_counts.h)
//     is the whole table built again.
// Nothing of it is stored in the file.
namespace drift_customer_credit {

// Makes the table current: built when it is not, else caught up with other connections'
// commits, and the rows of marked customers dropped. Changed balances are sorted out by
// `oldestUnsettled` as the list reads them. Run inside the transaction that then reads it.
void refresh(StorvellaDatabase& database);

// The table's row for a customer, as the credit list reads it beside the customer.
struct Kept {
  double balance = 0;              // the balance the date was worked out for
  std::optional<qint64> oldestAt;  // absent: the customer had no credit entry
};

// What the list shows for a customer who owes `balance`: the kept date when it was worked
// out for this balance (`kept`, the table's row read beside the customer after
// `refresh`), else worked out from the customer's entries and kept. Called after the
// statement that read `kept` is done.
std::optional<qint64> oldestUnsettled(StorvellaDatabase& database, const QString& customerLocalId,
                                      double balance, const std::optional<Kept>& kept);

// Builds the table in slices, for the warm-up: each step does what its slice allows and
// returns whether work remains; run each in a transaction of its own. A commit by another
// connection starts it again; this connection's writes between steps mark their
// customers, as at any time. Until the last step the table counts as not built.
class Build {
 public:
  explicit Build(StorvellaDatabase& database);
  ~Build();
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

  bool step(WorkSlice& slice);

 private:
  struct Progress;

  StorvellaDatabase& database_;
  std::unique_ptr<Progress> progress_;
};

}  // namespace drift_customer_credit
