#include "core/offline/drift/drift_free_ids.h"

#include <stdexcept>
#include <string>

#include "core/offline/drift/storvella_database.h"

namespace drift_ids {
namespace {

bool isTaken(StorvellaDatabase& database, const NewRow& row) {
  const std::string sql = std::string("SELECT 1 FROM ") + row.table + " WHERE local_id = ? LIMIT 1";
  return !isSqlNull(database.queryValue(sql, {row.localId}));
}

}  // namespace

DateTime firstFreeTime(StorvellaDatabase& database, const DateTime& now,
                       const std::function<QList<NewRow>(const DateTime&)>& rowsAt) {
  // Far more than any run of taken ids: only an id that does not follow the time could
  // stay taken for so long.
  constexpr int maxSteps = 1'000'000;
  DateTime time = now;
  for (int step = 0; step < maxSteps; ++step, time = time.addMicroseconds(1)) {
    const QList<NewRow> rows = rowsAt(time);
    const bool free =
        std::none_of(rows.cbegin(), rows.cend(), [&](const NewRow& row) { return isTaken(database, row); });
    if (free) return time;
  }
  throw std::runtime_error("No free id for a new record.");
}

}  // namespace drift_ids
