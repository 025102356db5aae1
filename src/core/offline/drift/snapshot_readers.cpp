#include "core/offline/drift/snapshot_readers.h"

#include "core/offline/drift/storvella_database.h"

bool SnapshotReaders::canServe(StorvellaDatabase& database) {
  if (database.inTransaction() || database.readOnly()) return false;
  const QString path = database.filePath();
  return !path.isEmpty() && path != QLatin1String(":memory:") &&
         !path.startsWith(QLatin1String("file::memory:"));
}

SnapshotReaders::SnapshotReaders(StorvellaDatabase& database, int count) {
  const QString path = database.filePath();
  for (int i = 0; i < count; ++i)
    readers_.push_back(std::make_unique<StorvellaDatabase>(path, StorvellaDatabase::Access::readOnly));
  // While the write lock is held nobody commits, so every reader's first read takes the
  // same state: the last commit. The lock is held only while the readers start.
  database.execute("BEGIN IMMEDIATE");
  try {
    for (auto& reader : readers_) {
      reader->execute("BEGIN DEFERRED");
      reader->queryValue("SELECT count(*) FROM sqlite_schema");
    }
  } catch (...) {
    database.execute("ROLLBACK");
    throw;
  }
  database.execute("ROLLBACK");
}

SnapshotReaders::~SnapshotReaders() {
  for (auto& reader : readers_) {
    try {
      reader->execute("COMMIT");
    } catch (...) {
      // Closing the connection ends its read transaction all the same.
    }
  }
}
