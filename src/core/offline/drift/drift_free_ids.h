#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "core/values/date_time.h"

class StorvellaDatabase;

// New record ids are a prefix and the microseconds of the change's time, so two changes
// in one microsecond (a still or coarse clock, a clock set back) would make the same
// ids. A change that adds records therefore takes the first time, from now on, at which
// every id it adds is free in its table; the ids keep their form.
namespace drift_ids {

// One row a change is about to insert: its table (one of ours, never from data) and id.
struct NewRow {
  const char* table;
  QString localId;
};

// The first time from `now`, a microsecond at a time, at which no row that `rowsAt`
// gives for that time exists yet. `rowsAt` builds the change for the time it is given;
// its last call was for the time returned.
DateTime firstFreeTime(StorvellaDatabase& database, const DateTime& now,
                       const std::function<QList<NewRow>(const DateTime&)>& rowsAt);

}  // namespace drift_ids
