#pragma once

#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/offline_store.h"
#include "core/offline/usecases/update_business_profile_use_case.h"
#include "core/offline/usecases/update_language_preference_use_case.h"

// The business profile and the preferred language: each save runs its rule on the
// stored state, saves the changed profiles to the legacy store, then writes the new
// queue row to the table, and returns the pending queue count. The profile goes first:
// a queue row that failed is queued again by a retry, while a committed row followed
// by a failed profile save would send the cloud a change the counter never kept.
class SettingsRepository {
 public:
  SettingsRepository(OfflineStore& store, DriftSyncWriteRepository& syncWrite,
                     const UpdateBusinessProfileUseCase& updateBusinessProfile,
                     const UpdateLanguagePreferenceUseCase& updateLanguagePreference)
      : store_(store),
        syncWrite_(syncWrite),
        updateBusinessProfile_(updateBusinessProfile),
        updateLanguagePreference_(updateLanguagePreference) {}

  qint64 updateBusinessProfile(const UpdateBusinessProfileInput& input);
  qint64 updateLanguagePreference(const QString& languageCode);

 private:
  qint64 save(const OfflineDatabaseState& current, const SettingsMutation& mutation);
  void insertDriftSyncQueueRows(const OfflineDatabaseState& current, const OfflineDatabaseState& next);

  OfflineStore& store_;
  DriftSyncWriteRepository& syncWrite_;
  const UpdateBusinessProfileUseCase& updateBusinessProfile_;
  const UpdateLanguagePreferenceUseCase& updateLanguagePreference_;
};
