#pragma once

#include <memory>

#include "core/offline/drift/sql_value.h"
#include "core/offline/drift/storvella_database.h"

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
