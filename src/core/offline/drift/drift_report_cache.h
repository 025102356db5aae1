#pragma once

#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "core/offline/drift/sql_value.h"

namespace SQLite {
class Database;
}
class StorvellaDatabase;
class WorkSlice;

// The dashboard's sales figures read, for any date range, the invoices, payments and
// invoice lines of that range, and the tables have no index on creation time. So the
// connection keeps in its temporary database (never in the file):
//   temp.sv_report_seconds   created_at -> the invoices created in that second (packed,
//                            by local id) and their lines (packed, in line rowid order)
//   temp.sv_report_payments  (created_at, local_id) -> amount
//   temp.sv_report_items     key -> item_local_id, item_name, the all-time quantity and
//                            amount, and the product's purchase price (0 for no product);
//                            keys follow the first line of each (id, name)
//   temp.sv_report_state     the invoice count, whether the cache is current, and how many
//                            writes to the sales this connection made
// A range of the report is one stretch of sv_report_seconds, a row per second with sales
// rather than a row per invoice and per line.
//
// Temporary triggers on the main tables keep them as lines and invoices are added and
// amended and as products are added, removed or repriced, and a transaction's rollback
// takes their changes back with it. Deleting or re-keying lines, invoices or payments
// marks the whole cache stale. After a commit by another connection (data_version moves)
// the rows it added (past temp.sv_report_frontiers) are applied the same way, and the
// purchase prices read again when it changed products; only when it changed or removed
// sales rows (drift_change_counts.h) is the cache stale. A stale cache is rebuilt at the
// next refresh.
namespace drift_report_cache {

// Registers the functions the cache's triggers pack entries with; run on every newly
// opened connection (they are private to it, as the triggers are).
void registerFunctions(SQLite::Database& database);

// Makes the tables current. Run inside the transaction that then reads them.
void refresh(StorvellaDatabase& database);

// Whether a report can read the tables without building them: they are built, and what
// another connection committed since could be applied (it is, now). Runs in a read
// transaction of its own, or in the caller's.
bool readyToRead(StorvellaDatabase& database);

// Run at the start of each write transaction of this connection: what another connection
// committed since the cache last looked is applied first (or the cache marked stale), so
// this connection's inserts, which its triggers apply at once, always come after it.
void followOtherWrites(StorvellaDatabase& database);

// Makes the tables current in slices, so a large business is read without holding the
// UI thread: each step does what its slice allows and returns whether work remains.
// Run each step in a transaction of its own (a failed step starts the build again).
// Between steps the tables stay stale, so a report run meanwhile builds them itself and
// the next step finds them current. The build reads each sales table up to its newest
// row when it began and, at its end, adds the rows past it as it adds another
// connection's: sales this connection makes between steps do not start it again. A commit
// by another connection, or a change or removal of this one's to the invoices, lines or
// payments between steps, does; product changes reach the items already written through
// their triggers.
class Build {
 public:
  explicit Build(StorvellaDatabase& database);
  ~Build();
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

  bool step(WorkSlice& slice);

 private:
  enum class Stage;
  struct Progress;

  void begin(const SqlValue& dataVersion, qint64 writes);
  bool run(WorkSlice& slice);
  // Each stage returns whether it is complete.
  bool copyPayments(WorkSlice& slice);
  bool readInvoices(WorkSlice& slice);
  bool orderInvoices(WorkSlice& slice);
  bool groupSeconds(WorkSlice& slice);
  bool readLines(WorkSlice& slice);
  bool writeItems(WorkSlice& slice);
  bool writeSeconds(WorkSlice& slice);

  StorvellaDatabase& database_;
  std::unique_ptr<Progress> progress_;
};

// A reader that walked the seconds up to some second may keep what it summed and go on
// from there later, as long as no second up to it changed since. markPassed records its
// pass (a number unique to the pass) and clears the record of changes; untouchedSince
// tells whether, since then, the cache was not rebuilt, no other pass was recorded and no
// second up to `lastSecond` changed. Both run in the transaction that reads the seconds,
// one the caller's later writes cannot be rolled back under (not a savepoint of a write).
void markPassed(StorvellaDatabase& database, qint64 pass);
bool untouchedSince(StorvellaDatabase& database, qint64 pass, qint64 lastSecond);

// How many invoices the cache holds (every invoice of the file once refreshed).
qint64 invoiceCount(StorvellaDatabase& database);

// One invoice of a second: [u32 id length][id bytes][f64 total][u8 credit].
struct InvoiceEntry {
  std::string_view localId;
  double total;
  bool credit;
};

// One line of a second: [u32 item key][f64 quantity][f64 amount].
struct LineEntry {
  qint64 itemKey;
  double quantity;
  double amount;
};
inline constexpr int lineEntrySize = 4 + 8 + 8;

[[noreturn]] void damaged();

// Calls `onEntry` for each packed invoice of a second's blob, in local id order.
template <class F>
void forEachInvoice(const void* blob, int size, F&& onEntry) {
  const char* at = static_cast<const char*>(blob);
  const char* const end = at + size;
  while (at != end) {
    std::uint32_t idSize;
    if (end - at < 4) damaged();
    std::memcpy(&idSize, at, 4);
    if (std::uint64_t(end - at) < 4ull + idSize + 9) damaged();
    InvoiceEntry entry{std::string_view(at + 4, idSize), 0, at[4 + idSize + 8] != 0};
    std::memcpy(&entry.total, at + 4 + idSize, 8);
    onEntry(entry);
    at += 4 + idSize + 9;
  }
}

// Calls `onEntry` for each packed line of a second's blob, in the order they were written.
template <class F>
void forEachLine(const void* blob, int size, F&& onEntry) {
  if (size % lineEntrySize != 0) damaged();
  const char* at = static_cast<const char*>(blob);
  for (const char* const end = at + size; at != end; at += lineEntrySize) {
    std::uint32_t key;
    LineEntry entry;
    std::memcpy(&key, at, 4);
    std::memcpy(&entry.quantity, at + 4, 8);
    std::memcpy(&entry.amount, at + 12, 8);
    entry.itemKey = key;
    onEntry(entry);
  }
}

}  // namespace drift_report_cache
