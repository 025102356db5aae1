#pragma once

#include <QString>

#include <stdexcept>

// A file-system step that failed (a directory that cannot be created, a file that
// cannot be written). Its text names the path and the step, never file contents.
class FileSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the program keeps its files: the legacy state store, the local database,
// the onboarding profile, backups, logs and update downloads.
class AppDataDirectory {
 public:
  // STORVELLA_POS_DATA_DIR when set and not blank (trimmed), else `storvella_pos` in the
  // per-user application support directory, else `.storvella_pos` in the current
  // directory. Resolved on every call and created with its parents before it is
  // returned; a directory that cannot be created throws FileSystemError.
  static QString storvellaDirectory();

  // Creates `path` with its parents, or throws FileSystemError.
  static void ensureDirectory(const QString& path);
};
