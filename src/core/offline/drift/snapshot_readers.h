#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DriftConnection;
class StorvellaDatabase;

// Read-only connections to one file, each in a read transaction of its own, which see the
// file as a given connection's running transaction sees it, so a pass over many rows can
// be split between threads and its parts put together as one pass.
//
// SQLite here cannot hand one connection's snapshot to another, so the caller says what
// must be the same (`stateOf`: a fingerprint it reads, such as change counts and newest
// rows) and the readers are used only when each one's equals the caller's; when a commit
// fell in between they are not, and the caller reads on its own connection instead.
class SnapshotReaders {
 public:
  using StateOf = std::function<std::string(DriftConnection&)>;

  // Opens `count` readers of the file at `path` and starts a read transaction on each.
  SnapshotReaders(const QString& path, int count, const StateOf& stateOf);
  ~SnapshotReaders();
  SnapshotReaders(const SnapshotReaders&) = delete;
  SnapshotReaders& operator=(const SnapshotReaders&) = delete;

  // Whether every reader sees the state `expected` (what `stateOf` gave on the caller's connection).
  bool agreeWith(const std::string& expected) const { return agree_ && state_ == expected; }

  int size() const { return int(readers_.size()); }

  // Runs `work(reader, task)` for every task in 0..tasks-1, each reader on a thread of its
  // own taking the next task until none is left, and waits for all. The first error
  // thrown is thrown here once every thread has ended.
  void run(int tasks, const std::function<void(StorvellaDatabase& reader, int task)>& work);

  // How many readers a pass over a large table uses.
  static int defaultCount();

 private:
  std::vector<std::unique_ptr<StorvellaDatabase>> readers_;
  std::string state_;
  bool agree_ = true;
};
