/*
 * Moves the legacy store's records into the core tables, with a marker row deciding whether that
 * is still to be done. The state is loaded and backed up first; only then are the tables replaced,
 * in the same transaction as the marker. The marker counts by being there, so its fields are read
 * leniently and serve only the report. Clearing the migrated state makes a later call copy again,
 * while keepCoreTables writes a marker to prevent any copy.
 */
#include "core/offline/drift/legacy_to_drift_migration_service.h"

#include "core/offline/drift/offline_state_drift_writer.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_backup_service.h"
#include "core/offline/offline_store.h"

namespace {

QString textOf(const Json& value) {
  return value.is_string() ? json::readText(value) : json::textForm(value);
}

Json markerJson(const LegacyToDriftMigrationService::MigrationMarker& marker) {
  Json object = Json::object();
  // The keys must match those markerFrom reads, or markers already stored would lose the field.
  object["migratedAt"] = json::fromDate(marker.migratedAt.toUtc());
  object["backupPath"] = json::fromOptionalText(marker.backupPath);
  object["entityCount"] = marker.entityCount;
  object["note"] = json::fromText(marker.note);
  return object;
}

// No field is required: {"migratedAt": "soon", "entityCount": 2.5} gives the row's own time, no
// backup path, a count of 0 and an empty note.
LegacyToDriftMigrationService::MigrationMarker markerFrom(const Json& payload, const DateTime& updatedAt) {
  if (!payload.is_object())
    return {updatedAt, std::nullopt, 0, LegacyToDriftMigrationService::unreadableMarkerNote};
  LegacyToDriftMigrationService::MigrationMarker marker;
  const Json& migratedAt = json::field(payload, "migratedAt");
  const std::optional<DateTime> parsed =
      migratedAt.is_null() ? std::nullopt : DateTime::parseIso8601(textOf(migratedAt));
  marker.migratedAt = parsed.value_or(updatedAt);
  const Json& backupPath = json::field(payload, "backupPath");
  if (!backupPath.is_null()) marker.backupPath = textOf(backupPath);
  const Json& count = json::field(payload, "entityCount");
  marker.entityCount = count.is_number_integer() ? count.get<qint64>() : 0;
  const Json& note = json::field(payload, "note");
  marker.note = note.is_null() ? QString() : textOf(note);
  return marker;
}

}  // namespace

LegacyToDriftMigrationService::LegacyToDriftMigrationService(OfflineStore& store, StorvellaDatabase& database,
                                                             OfflineBackupService& backups,
                                                             const Clock& clock)
    : store_(store), database_(database), backups_(backups), clock_(clock) {}

// The task goes on using this object after it suspends, so the service and what it refers to must
// outlive it.
QCoro::Task<LegacyToDriftMigrationResult> LegacyToDriftMigrationService::migrateIfNeeded() {
  // Markers written without a copy end here too, and their result has a time but no backup path.
  if (const std::optional<MigrationMarker> marker = readMarker()) {
    co_return LegacyToDriftMigrationResult{marker->backupPath, marker->migratedAt};
  }
  const std::optional<OfflineDatabaseState> legacy = store_.load();
  if (!legacy) {
    // Marking even an empty start keeps a legacy state that turns up later from replacing rows the
    // tables have gained since.
    writeMarker({now(), std::nullopt, 0, noLegacyStateNote});
    co_return LegacyToDriftMigrationResult{};
  }
  // The backup is awaited before the transaction opens: if it throws, no table has been touched
  // and no marker written.
  QCoro::Task<LocalBackupRecord> backupTask = backups_.createBackup(*legacy);
  const LocalBackupRecord backup = co_await backupTask;
  const MigrationMarker marker{now(), backup.path, entityCount(*legacy), migratedNote};
  // Rows committed without their marker would be replaced by the legacy state on the next call,
  // losing what was added since. The writer opens its own transaction inside this one.
  database_.transaction([&] {
    OfflineStateDriftWriter(database_).replaceCoreState(*legacy);
    writeMarker(marker);
  });
  co_return LegacyToDriftMigrationResult{marker.backupPath, marker.migratedAt};
}

void LegacyToDriftMigrationService::clearMigratedState() {
  // Emptied tables with the marker still in place would pass for migrated, and the legacy records
  // would not be copied back.
  database_.transaction([&] {
    OfflineStateDriftWriter(database_).clearCoreState();
    database_.posMetaEntries().deleteWhere("key = ?", {QString::fromLatin1(markerKey)});
  });
}

std::optional<LegacyToDriftMigrationService::MigrationMarker> LegacyToDriftMigrationService::readMarker() {
  const std::optional<DriftMetaEntry> row =
      database_.posMetaEntries().selectSingleOrNull("key = ?", {QString::fromLatin1(markerKey)});
  if (!row) return std::nullopt;
  // The throw also stops migrateIfNeeded and keepCoreTables at their first step, so a damaged
  // marker is not taken for a missing one.
  return markerFrom(json::parseOrThrow(row->payloadJson.toStdString()), row->updatedAt);
}

// The tables are the same fourteen that OfflineStateDriftWriter clears; one added there must be
// added here, or rows in it alone would go unseen.
bool LegacyToDriftMigrationService::coreTablesHoldRecords() {
  static const char* const sql =
      "SELECT EXISTS (SELECT 1 FROM pos_customers) OR EXISTS (SELECT 1 FROM pos_products)"
      " OR EXISTS (SELECT 1 FROM pos_services) OR EXISTS (SELECT 1 FROM pos_product_variants)"
      " OR EXISTS (SELECT 1 FROM pos_product_batches) OR EXISTS (SELECT 1 FROM pos_product_serials)"
      " OR EXISTS (SELECT 1 FROM pos_invoices) OR EXISTS (SELECT 1 FROM pos_invoice_items)"
      " OR EXISTS (SELECT 1 FROM pos_payments) OR EXISTS (SELECT 1 FROM pos_stock_ledger)"
      " OR EXISTS (SELECT 1 FROM pos_credit_ledger) OR EXISTS (SELECT 1 FROM pos_expenses)"
      " OR EXISTS (SELECT 1 FROM pos_sync_queue) OR EXISTS (SELECT 1 FROM pos_print_jobs)";
  const SqlValue found = database_.queryValue(sql);
  return std::holds_alternative<qint64>(found) && std::get<qint64>(found) != 0;
}

void LegacyToDriftMigrationService::keepCoreTables() {
  // An existing marker may hold the backup path of a real migration, so it is not overwritten.
  if (readMarker()) return;
  writeMarker({now(), std::nullopt, 0, keptTablesNote});
}

// Each list entry counts as one: two products with three variants between them give 5.
qint64 LegacyToDriftMigrationService::entityCount(const OfflineDatabaseState& s) {
  return s.products.size() + s.productVariants.size() + s.productBatches.size() + s.productSerials.size() +
         s.services.size() + s.customers.size() + s.invoices.size() + s.invoiceItems.size() +
         s.payments.size() + s.stockLedger.size() + s.creditLedger.size() + s.expenses.size() +
         s.printJobs.size() + s.syncQueue.size();
}

// The row's own time is set to migratedAt as well, which is what markerFrom falls back on.
void LegacyToDriftMigrationService::writeMarker(const MigrationMarker& marker) {
  database_.posMetaEntries().insertOrUpdate(PosMetaEntriesCompanion::fromRow(
      {QString::fromLatin1(markerKey), json::dump(markerJson(marker)), marker.migratedAt}));
}
