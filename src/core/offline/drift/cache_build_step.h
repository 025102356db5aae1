#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/offline/drift/drift_change_counts.h"
#include "core/offline/drift/sql_value.h"
#include "core/offline/drift/storvella_database.h"

// The one row of a built cache's state table (data_version, the change count it has
// seen, and the newest row it looked at: frontier_row, frontier_id, in that order).
struct BuiltCacheState {
  SqlValue dataVersion;
  qint64 seen = 0;
  drift_change_counts::Frontier frontier;
};

// None while the cache is not built.
inline std::optional<BuiltCacheState> readBuiltState(StorvellaDatabase& database, const std::string& table) {
  std::optional<BuiltCacheState> state;
  database.query("SELECT * FROM " + table, {}, [&](const SQLite::Statement& row) {
    state = BuiltCacheState{readSqlValue(row.getColumn(0)),
                            row.getColumn(1).getInt64(),
                            {row.getColumn(2).getInt64(), readSqlValue(row.getColumn(3))}};
  });
  return state;
}

// `seenColumn` names the table's change-count column.
inline void writeBuiltState(StorvellaDatabase& database, const std::string& table,
                            const std::string& seenColumn, const SqlValue& dataVersion, qint64 seen,
                            const drift_change_counts::Frontier& newest) {
  database.executeUpdate(
      "UPDATE " + table + " SET data_version = ?, " + seenColumn + " = ?, frontier_row = ?, frontier_id = ?",
      {dataVersion, seen, newest.row, newest.localId});
}

// The frame a cache's build in slices runs each step in: a cache found current (perhaps
// built by a read meanwhile) ends the build; a commit by another connection since the
// build began starts it again; a step that fails forgets the progress, as the caller's
// transaction takes back what it wrote. `catchUp()` tells whether the cache is current;
// `work(dataVersion)` does the step's share and returns whether work remains. `Progress`
// has the data_version the build began at as `dataVersion`.
template <class Progress, class CatchUp, class Work>
bool runBuildStep(StorvellaDatabase& database, std::unique_ptr<Progress>& progress, CatchUp&& catchUp,
                  Work&& work) {
  if (catchUp()) {
    progress.reset();
    return false;
  }
  const SqlValue dataVersion = database.queryValue("PRAGMA data_version");
  if (progress && progress->dataVersion != dataVersion) progress.reset();
  try {
    return work(dataVersion);
  } catch (...) {
    progress.reset();
    throw;
  }
}
