#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DriftConnection;
class StorvellaDatabase;

// Read-only connections to one file, each in a read transaction of its own, that read one
// and the same committed state, so a pass over many rows can be split between threads and
// its parts put together as one pass. Each connection serves one thread at a time; they
// are opened on the calling thread and may be handed to others.
//
// SQLite here cannot hand one connection's snapshot to another, so there are two ways to
// make the readers agree:
//  - with the writing connection at hand: its write lock is held while the readers start,
//    so no commit can fall between their snapshots;
//  - without it: the caller says what must be the same (`stateOf`, a fingerprint such as
//    change counts and newest rows) and uses the readers only when each one's equals the
//    caller's (`agreeWith`); when a commit fell in between, the caller reads on its own.
class SnapshotReaders {
 public:
  using StateOf = std::function<std::string(DriftConnection&)>;
  static constexpr int lockWaitMs = 250;

  // Opens `count` readers and starts their read transactions while `database` holds the
  // write lock, released before this returns. Throws what opening or locking throws; the
  // lock is waited for at most lockWaitMs.
  SnapshotReaders(StorvellaDatabase& database, int count);
  // Opens `count` readers of the file at `path`, each reading `stateOf` first.
  SnapshotReaders(const QString& path, int count, const StateOf& stateOf);
  ~SnapshotReaders();  // ends the read transactions and closes the connections
  SnapshotReaders(const SnapshotReaders&) = delete;
  SnapshotReaders& operator=(const SnapshotReaders&) = delete;

  // Whether `database` can take the first constructor: a file (not a memory database)
  // and no transaction of its own running, whose uncommitted rows the readers would not see.
  static bool canServe(StorvellaDatabase& database);
  // How many readers a pass over a large table uses.
  static int defaultCount();

  // Whether every reader sees the state `expected` (what `stateOf` gave on the caller's
  // connection). Always true for readers started under the write lock.
  bool agreeWith(const std::string& expected) const {
    return agree_ && (!fingerprinted_ || state_ == expected);
  }

  int size() const { return static_cast<int>(readers_.size()); }
  StorvellaDatabase& reader(int index) { return *readers_.at(static_cast<std::size_t>(index)); }

  // Runs `work(reader, task)` for every task in 0..tasks-1, each reader on a thread of its
  // own taking the next task until none is left, and waits for all. The first error
  // thrown is thrown here once every thread has ended.
  void run(int tasks, const std::function<void(StorvellaDatabase& reader, int task)>& work);

 private:
  std::vector<std::unique_ptr<StorvellaDatabase>> readers_;
  std::string state_;
  bool fingerprinted_ = false;
  bool agree_ = true;
};
