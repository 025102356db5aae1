#include "core/storage/whole_file_writer.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {

bool isNoSpace(int error) {
#ifdef EDQUOT
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC;
}

// The system's description of the step's failure: its error number when it left one,
// else what the file device says, else a plain sentence (never "Unknown error").
QString reasonOf(int error, const QSaveFile& file) {
  if (isNoSpace(error)) return kDiskFullReason;
  QString reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
  if (reason.isEmpty() || reason == QLatin1String("Unknown error"))
    reason = QStringLiteral("The file could not be written");
  if (!reason.endsWith(QLatin1Char('.'))) reason += QLatin1Char('.');
  return reason;
}

}  // namespace

FileWriteError::FileWriteError(const QString& path, QString reason, bool diskFull)
    : FileSystemError("Cannot write " + path.toStdString() + ": " + reason.toStdString()),
      reason_(std::move(reason)),
      diskFull_(diskFull) {}

void writeWholeFile(const QString& path, const QByteArray& content,
                    std::optional<QFileDevice::Permissions> mode) {
  QSaveFile file(path);
  // Each step is checked on its own: a small write only fills Qt's buffer, so a full
  // disk shows first at the flush, and a commit after a failed flush would still rename
  // the cut file over the earlier one.
  auto step = [&](auto&& run) {
    errno = 0;
    if (run()) return;
    const int error = errno;
    file.cancelWriting();
    throw FileWriteError(path, reasonOf(error, file), isNoSpace(error));
  };
  step([&] { return file.open(QIODevice::WriteOnly); });
  if (mode) step([&] { return file.setPermissions(*mode); });
  step([&] { return file.write(content) == content.size(); });
  step([&] { return file.flush(); });
  step([&] { return file.commit(); });
}
