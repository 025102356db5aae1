#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

#include "core/storage/app_data_directory.h"

// A file that could not be written whole. The earlier file at the path, if any, is as
// it was. `reason` is a short sentence a person can read ("The disk is full.", or the
// system's own description); the text form also names the path.
class FileWriteError : public FileSystemError {
 public:
  FileWriteError(const QString& path, QString reason, bool diskFull);
  const QString& reason() const { return reason_; }
  bool diskFull() const { return diskFull_; }

 private:
  QString reason_;
  bool diskFull_ = false;
};

inline const QString kDiskFullReason = QStringLiteral("The disk is full.");

// Writes `content` to a temporary file beside `path` and renames it over `path` only
// when the open, every write, the flush to disk and the rename succeeded; otherwise the
// temporary file is dropped, the earlier file stays byte for byte, and FileWriteError
// is thrown. With `mode`, the temporary file gets it before any byte is written.
void writeWholeFile(const QString& path, const QByteArray& content,
                    std::optional<QFileDevice::Permissions> mode = std::nullopt);
