#pragma once

#include "core/offline/offline_database_state.h"

// What a settings save gives: the whole state with the new business profile and its
// queue item appended.
struct SettingsMutation {
  OfflineDatabaseState state;
};

inline SettingsMutation settingsMutation(const OfflineDatabaseState& current, LocalBusinessProfile profile,
                                         LocalSyncQueueItem item) {
  OfflineDatabaseState next = current;
  next.businessProfile = std::move(profile);
  next.syncQueue.append(std::move(item));
  return {std::move(next)};
}
