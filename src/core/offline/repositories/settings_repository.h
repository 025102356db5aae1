#pragma once

#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/offline_store.h"
#include "core/offline/usecases/update_business_profile_use_case.h"
#include "core/offline/usecases/update_language_preference_use_case.h"

// The business profile and the preferred language: each save runs its rule on the
// stored state, saves the changed profiles together with the save's new queue rows to
// the legacy store in one transaction, then writes those rows to the queue table and
// returns the pending queue count. The two files cannot share a commit, so the rows wait
// beside the profile until the table has them: a save cut short by a crash or a failed
// queue write is queued at the next start (or by the next save), and a row is never
// queued for a profile the counter did not keep.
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

  // At start: queues the rows of a saved profile that never reached the queue table
  // (a row that did stays as it is).
  void queueUnqueuedRows();

 private:
  qint64 save(const OfflineDatabaseState& current, const SettingsMutation& mutation);

  OfflineStore& store_;
  DriftSyncWriteRepository& syncWrite_;
  const UpdateBusinessProfileUseCase& updateBusinessProfile_;
  const UpdateLanguagePreferenceUseCase& updateLanguagePreference_;
};
