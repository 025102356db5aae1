#pragma once

#include "core/offline/offline_database_state.h"

class StorvellaDatabase;

// Copies a whole state's fourteen lists into the core tables, replacing what they held,
// in one transaction (a savepoint inside a transaction already running). Profiles and
// the session are not written; pos_meta_entries and pos_notifications are never touched.
class OfflineStateDriftWriter {
 public:
  explicit OfflineStateDriftWriter(StorvellaDatabase& database) : database_(database) {}

  // Empties the core tables, then inserts the lists parents first. A failing row (a
  // repeated local id in a typed list, a broken reference) undoes the whole call.
  // Services, serials and print jobs are upserted: a repeated local id keeps the last.
  void replaceCoreState(const OfflineDatabaseState& state);
  // Empties the fourteen core tables.
  void clearCoreState();

 private:
  void clearCoreTables();

  StorvellaDatabase& database_;
};
