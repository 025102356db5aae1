#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

#include "core/offline/offline_database_state.h"
#include "core/values/clock.h"

class OfflineBackupService;
class OfflineStore;
class StorvellaDatabase;

// What a migration call found: both absent when there was no legacy state to copy.
struct LegacyToDriftMigrationResult {
  std::optional<QString> backupPath;
  std::optional<DateTime> migratedAt;
};

// Copies the legacy state store into the core tables once, after an encrypted backup,
// and records that in a marker row of pos_meta_entries ("drift_core_migration_v1").
// While the marker exists nothing is copied again; clearMigratedState removes it.
class LegacyToDriftMigrationService {
 public:
  static constexpr const char* markerKey = "drift_core_migration_v1";
  static constexpr const char* noLegacyStateNote = "No legacy state was present.";
  static constexpr const char* migratedNote =
      "Legacy JSON business records were migrated into the normalized tables.";
  static constexpr const char* unreadableMarkerNote = "Migration marker payload was unreadable.";
  static constexpr const char* keptTablesNote =
      "The business tables were kept; the legacy state store was rebuilt around them.";

  struct MigrationMarker {
    DateTime migratedAt;
    std::optional<QString> backupPath;
    qint64 entityCount = 0;
    QString note;
  };

  LegacyToDriftMigrationService(OfflineStore& store, StorvellaDatabase& database,
                                OfflineBackupService& backups, const Clock& clock = SystemClock::instance());

  // Without a marker: backs the legacy state up, then replaces the core tables by its
  // lists and writes the marker in one transaction. With a marker: only reports it.
  // A failure before the commit leaves no marker, so the next call tries again.
  QCoro::Task<LegacyToDriftMigrationResult> migrateIfNeeded();
  // Empties the core tables and deletes the marker, in one transaction.
  void clearMigratedState();

  // The stored marker, or none. A payload that is valid JSON but not an object still
  // counts as a marker; invalid JSON throws.
  std::optional<MigrationMarker> readMarker();
  // Whether any core table holds a row.
  bool coreTablesHoldRecords();
  // Marks the core tables as migrated (when no marker exists) without copying anything,
  // so rows already in them are never replaced by a legacy state rebuilt without them.
  void keepCoreTables();

  // The number of records a state's fourteen lists hold.
  static qint64 entityCount(const OfflineDatabaseState& state);

 private:
  void writeMarker(const MigrationMarker& marker);
  DateTime now() const { return clock_.now().toUtc(); }

  OfflineStore& store_;
  StorvellaDatabase& database_;
  OfflineBackupService& backups_;
  const Clock& clock_;
};
