#include "core/offline/drift/snapshot_readers.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "core/offline/drift/storvella_database.h"

SnapshotReaders::SnapshotReaders(const QString& path, int count, const StateOf& stateOf) {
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
      // A read that ends with the connection changes nothing.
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

// The thread that waits for them leaves its core to one.
int SnapshotReaders::defaultCount() { return std::clamp(QThread::idealThreadCount() - 1, 1, 6); }
