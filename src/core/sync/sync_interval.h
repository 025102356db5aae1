#pragma once

#include <QtGlobal>

#include <algorithm>

// How often automatic sync pulls, in seconds: kept in the legacy store's sync
// preferences and applied by AutoSyncService. Both use these bounds.
namespace sync_interval {

inline constexpr int kMinSeconds = 20;
inline constexpr int kMaxSeconds = 300;
inline constexpr int kDefaultSeconds = 60;

inline int clampSeconds(qint64 seconds) {
  return static_cast<int>(std::clamp<qint64>(seconds, kMinSeconds, kMaxSeconds));
}

}  // namespace sync_interval
