#pragma once

#include <QByteArray>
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

  // Creates `path` with its parents, or throws FileSystemError. The folder itself is
  // left readable by this user only (0700), also when it already existed: every folder
  // passed here is the program's own and may hold the shop's records or keys.
  static void ensureDirectory(const QString& path);

  // Makes an existing file readable and writable by this user only (0600); a missing
  // file is left alone. The mode is set outright, whatever the process umask.
  static void restrictToOwner(const QString& file);
  // The same for an SQLite file and its journal, write-ahead log and shared-memory
  // files. SQLite gives the companions it creates later the main file's mode.
  static void restrictDatabaseFiles(const QString& databaseFile);
  // Writes `content` to a temporary file of mode 0600 beside `path` and renames it into
  // place, so a crash or a full disk keeps the old file whole. Throws FileWriteError.
  static void writeOwnerOnlyFile(const QString& path, const QByteArray& content);
};
