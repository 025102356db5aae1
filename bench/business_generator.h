#pragma once

#include <QString>

#include "core/offline/offline_database_state.h"

class OfflineStore;
class StorvellaDatabase;

// A large business for the benchmarks, written straight into the tables: products,
// customers, invoices with their lines, payments, stock and credit ledgers and one
// queue row per invoice. Deterministic: the same size gives the same rows.
struct BusinessSize {
  qint64 products = 50'000;
  qint64 customers = 5'000;
  qint64 invoices = 500'000;
  qint64 linesPerInvoice = 3;

  // The full size, scaled by STORVELLA_BENCH_SCALE (a fraction such as 0.1) when set.
  static BusinessSize fromEnvironment();
};

struct GeneratedBusiness {
  // The profiles as the legacy store keeps them after the migration (lists empty).
  OfflineDatabaseState profiles;
  qint64 rows = 0;
  double seconds = 0;
};

// Fills the core tables of `database` in one transaction and saves the profiles into
// `store`; the migration marker is written so a start finds the business migrated.
GeneratedBusiness generateBusiness(StorvellaDatabase& database, OfflineStore& store,
                                   const BusinessSize& size);

// The process's peak resident memory so far, in MiB (getrusage).
double peakResidentMiB();
