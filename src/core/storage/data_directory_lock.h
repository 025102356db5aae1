#pragma once

#include <QLockFile>
#include <QString>

#include <memory>
#include <optional>

// Keeps a second copy of the program off a data folder that a running copy uses: two
// copies writing one database would each rebuild the other's caches on every write. The
// lock is a file in the folder, held while this object lives; the lock of a copy that
// crashed is taken over, since its process no longer runs.
class DataDirectoryLock {
 public:
  static constexpr const char* fileName = "storvella_pos.lock";
  static QString alreadyRunningMessage();

  explicit DataDirectoryLock(const QString& directory);
  ~DataDirectoryLock();
  DataDirectoryLock(const DataDirectoryLock&) = delete;
  DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

  // Takes the lock. Empty when this object holds it now; else the plain message to show
  // (another copy runs on the folder, or the folder refuses the lock file). A refusal
  // creates and changes nothing in the folder.
  std::optional<QString> acquire();
  bool isHeld() const;
  // Gives the lock up; the next start may take it.
  void release();

 private:
  QString directory_;
  std::unique_ptr<QLockFile> lock_;
};
