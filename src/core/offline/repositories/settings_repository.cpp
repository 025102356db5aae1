#include "core/offline/repositories/settings_repository.h"

#include "core/offline/offline_helpers.h"

qint64 SettingsRepository::updateBusinessProfile(const UpdateBusinessProfileInput& input) {
  const OfflineDatabaseState current = requireProfiles(store_);
  return save(current, updateBusinessProfile_.execute(input, current));
}

qint64 SettingsRepository::updateLanguagePreference(const QString& languageCode) {
  const OfflineDatabaseState current = requireProfiles(store_);
  return save(current, updateLanguagePreference_.execute(languageCode, current));
}

qint64 SettingsRepository::save(const OfflineDatabaseState& current, const SettingsMutation& mutation) {
  // The next start compares the onboarding answers with the stored business; a rename
  // must leave the name it was onboarded under on record first (a store written before
  // that record existed has none yet), or the business would be taken for another one.
  const LocalBusinessProfile& before = current.businessProfile;
  if (mutation.state.businessProfile.businessName != before.businessName &&
      !store_.loadRecord(onboardingIdentityRecordKey)) {
    saveOnboardingIdentity(store_, before.businessName, before.businessTemplate);
  }
  store_.saveMetadataIfChanged(current, mutation.state);
  insertDriftSyncQueueRows(current, mutation.state);
  return syncWrite_.pendingSyncRowCount();
}

void SettingsRepository::insertDriftSyncQueueRows(const OfflineDatabaseState& current,
                                                  const OfflineDatabaseState& next) {
  syncWrite_.insertSyncQueueItems(next.syncQueue.mid(current.syncQueue.size()));
}
