#include "core/offline/repositories/settings_repository.h"

#include <SQLiteCpp/Exception.h>

#include "core/offline/offline_helpers.h"

namespace {

// The record beside the profiles that holds the queue rows of the last saved profile
// until the queue table has them.
constexpr const char* kUnqueuedRowsKey = "unqueuedSettingsRows";

}  // namespace

qint64 SettingsRepository::updateBusinessProfile(const UpdateBusinessProfileInput& input) {
  const OfflineDatabaseState current = requireProfiles(store_);
  return save(current, updateBusinessProfile_.execute(input, current));
}

qint64 SettingsRepository::updateLanguagePreference(const QString& languageCode) {
  const OfflineDatabaseState current = requireProfiles(store_);
  return save(current, updateLanguagePreference_.execute(languageCode, current));
}

void SettingsRepository::queueUnqueuedRows() {
  const std::optional<Json> record = store_.loadRecord(kUnqueuedRowsKey);
  if (!record) return;
  QList<LocalSyncQueueItem> rows;
  for (const Json& row : json::field(*record, "rows")) {
    if (row.is_object()) rows.append(LocalSyncQueueItem::fromJson(row));
  }
  syncWrite_.insertMissingSyncQueueItems(rows);
  store_.removeRecord(kUnqueuedRowsKey);
}

qint64 SettingsRepository::save(const OfflineDatabaseState& current, const SettingsMutation& mutation) {
  // A row an earlier save could not queue goes before this save's own.
  queueUnqueuedRows();
  // The next start compares the onboarding answers with the stored business; a rename
  // must leave the name it was onboarded under on record first (a store written before
  // that record existed has none yet), or the business would be taken for another one.
  const LocalBusinessProfile& before = current.businessProfile;
  if (mutation.state.businessProfile.businessName != before.businessName &&
      !store_.loadRecord(onboardingIdentityRecordKey)) {
    saveOnboardingIdentity(store_, before.businessName, before.businessTemplate);
  }
  const QList<LocalSyncQueueItem> rows = mutation.state.syncQueue.mid(current.syncQueue.size());
  Json unqueued = Json::array();
  for (const LocalSyncQueueItem& row : rows) unqueued.push_back(row.toJson());
  store_.saveMetadataWithRecord(mutation.state, kUnqueuedRowsKey, Json{{"rows", std::move(unqueued)}});
  syncWrite_.insertSyncQueueItems(rows);
  // Both are committed now. A record left behind (the store locked by another program)
  // only finds its rows queued already, so it must not fail the save.
  try {
    store_.removeRecord(kUnqueuedRowsKey);
  } catch (const SQLite::Exception&) {
  }
  return syncWrite_.pendingSyncRowCount();
}
