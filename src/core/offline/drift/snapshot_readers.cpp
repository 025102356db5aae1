#include "core/offline/drift/snapshot_readers.h"

#include "core/offline/drift/storvella_database.h"

#include <string>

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
  // same state: the last commit. The lock is held only while the readers start. Another
  // program's write is waited for only briefly: the caller can read without the readers.
  database.execute("PRAGMA busy_timeout = " + std::to_string(lockWaitMs));
  try {
    database.execute("BEGIN IMMEDIATE");
  } catch (...) {
    database.execute("PRAGMA busy_timeout = " + std::to_string(DriftConnection::busyTimeoutMs));
    throw;
  }
  database.execute("PRAGMA busy_timeout = " + std::to_string(DriftConnection::busyTimeoutMs));
  try {
    for (auto& reader : readers_) {
      // Each reads its rows once, in file order: a small page cache serves that as well.
      reader->execute("PRAGMA cache_size = -256");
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
