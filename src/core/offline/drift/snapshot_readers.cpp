#include "core/offline/drift/snapshot_readers.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "core/offline/drift/storvella_database.h"

bool SnapshotReaders::canServe(StorvellaDatabase& database) {
  if (database.inTransaction() || database.readOnly()) return false;
  const QString path = database.filePath();
  return !path.isEmpty() && path != QLatin1String(":memory:") &&
         !path.startsWith(QLatin1String("file::memory:"));
}

// The thread that waits for them leaves its core to one.
int SnapshotReaders::defaultCount() { return std::clamp(QThread::idealThreadCount() - 1, 1, 6); }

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

SnapshotReaders::SnapshotReaders(const QString& path, int count, const StateOf& stateOf)
    : fingerprinted_(true) {
  for (int i = 0; i < count; ++i) {
    auto reader = std::make_unique<StorvellaDatabase>(path, DriftConnection::Access::readOnly);
    // A deferred transaction takes its snapshot at the first read, here the fingerprint's.
    reader->execute("BEGIN");
    std::string state = stateOf(*reader);
    if (i == 0) {
      state_ = std::move(state);
    } else if (state != state_) {
      agree_ = false;
    }
    readers_.push_back(std::move(reader));
  }
}

SnapshotReaders::~SnapshotReaders() {
  for (const auto& reader : readers_) {
    try {
      reader->execute("COMMIT");
    } catch (...) {
      // Closing the connection ends its read transaction all the same.
    }
  }
}

void SnapshotReaders::run(int tasks, const std::function<void(StorvellaDatabase&, int)>& work) {
  std::atomic<int> next{0};
  std::vector<std::exception_ptr> errors(readers_.size());
  std::vector<std::thread> threads;
  threads.reserve(readers_.size());
  for (size_t i = 0; i < readers_.size(); ++i) {
    threads.emplace_back([&, i] {
      try {
        for (int task = next++; task < tasks; task = next++) work(*readers_[i], task);
      } catch (...) {
        errors[i] = std::current_exception();
        next = tasks;  // the others stop at their next task
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}
