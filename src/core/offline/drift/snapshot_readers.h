#pragma once

#include <memory>
#include <vector>

class StorvellaDatabase;

// Read-only connections to the file of a writing connection that all read one and the
// same committed state, for reads split over several threads. Each connection serves one
// thread at a time; they are opened on the calling thread and may be handed to others.
class SnapshotReaders {
 public:
  static constexpr int lockWaitMs = 250;

  // Opens `count` read-only connections and starts a read transaction on each while
  // `database` holds the write lock, so no commit can fall between their snapshots; the
  // lock is released before this returns. Throws what opening or locking throws; the
  // lock is waited for at most lockWaitMs.
  SnapshotReaders(StorvellaDatabase& database, int count);
  ~SnapshotReaders();  // ends the read transactions and closes the connections
  SnapshotReaders(const SnapshotReaders&) = delete;
  SnapshotReaders& operator=(const SnapshotReaders&) = delete;

  // Whether `database` can be read this way: a file (not a memory database) and no
  // transaction of its own running, whose uncommitted rows the readers would not see.
  static bool canServe(StorvellaDatabase& database);

  int size() const { return static_cast<int>(readers_.size()); }
  StorvellaDatabase& reader(int index) { return *readers_.at(static_cast<std::size_t>(index)); }

 private:
  std::vector<std::unique_ptr<StorvellaDatabase>> readers_;
};
