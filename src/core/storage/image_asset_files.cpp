/*
 * Copies a picked image into a folder under a new name, and reads stored images back for display
 * or other use. Both paths apply the same size limit and the same signature check on the leading
 * bytes, so a file's name alone never gets it accepted. They differ in how they fail: copying
 * throws ImagePickRefused for unacceptable content and ImageFileError for file trouble, while
 * reading back returns an empty optional. The functions share no state; the time used in a new
 * name comes from the caller's clock.
 */
#include "core/storage/image_asset_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/storage/whole_file_writer.h"
#include "core/values/clock.h"

namespace image_assets {

// Bare lower-case names without the dot, which chooserFilter and storedExtension add themselves. A
// new format also needs its signature in hasValidMagicBytes, or its files are still refused.
QStringList extensions() {
  return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
}

QStringList mimeTypes() {
  return {QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/webp")};
}

// The label "Images" gives "Images (*.jpg *.jpeg *.png *.webp)", the form Qt file dialogs take.
QString chooserFilter(const QString& label) {
  QStringList patterns;
  for (const QString& extension : extensions()) patterns << QStringLiteral("*.") + extension;
  return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool hasValidMagicBytes(const QByteArray& bytes) {
  // The WEBP tag ends at byte 11, so 12 bytes are the least that every test below can index.
  if (bytes.size() < 12) return false;
  const auto at = [&](int index) { return static_cast<unsigned char>(bytes.at(index)); };
  const bool jpeg = at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF;
  const bool png = at(0) == 0x89 && at(1) == 0x50 && at(2) == 0x4E && at(3) == 0x47;
  const bool webp = bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
  return jpeg || png || webp;
}

// A known extension in the name wins over the content: "photo.JPG" gives ".jpg" even for PNG
// bytes. The bytes decide only for names such as "scan.bmp" or "scan".
QString storedExtension(const QByteArray& bytes, const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // A name whose only dot leads it (".png") has no extension.
  if (dot > 0) {
    const QString extension = fileName.mid(dot).toLower();
    for (const QString& known : extensions()) {
      if (extension == QLatin1Char('.') + known) return extension;
    }
  }
  const auto at = [&](int index) {
    return index < bytes.size() ? static_cast<unsigned char>(bytes.at(index)) : 0;
  };
  if (at(0) == 0x89 && at(1) == 0x50) return QStringLiteral(".png");
  if (at(0) == 0x52 && at(8) == 0x57) return QStringLiteral(".webp");
  return QStringLiteral(".jpg");
}

QString documentsFolder(const QString& name) {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QDir(documents).filePath(name);
}

QString copyPickedImage(const QString& pickedPath, const QString& folder, const QString& prefix,
                        const Clock& clock) {
  const QFileInfo picked(pickedPath);
  if (!picked.exists() || !picked.isFile()) throw ImageFileError(QStringLiteral("Cannot read ") + pickedPath);
  // The length comes from the file system, so an oversized file is never loaded.
  if (picked.size() > kMaxImageBytes) throw ImagePickRefused(QString::fromLatin1(kTooLargeMessage));
  QFile source(pickedPath);
  if (!source.open(QIODevice::ReadOnly)) throw ImageFileError(source.errorString());
  const QByteArray bytes = source.readAll();
  source.close();
  if (!hasValidMagicBytes(bytes)) throw ImagePickRefused(QString::fromLatin1(kNotAnImageMessage));

  // Created only after the checks pass, so a refused pick leaves no new folder behind.
  if (!QDir().mkpath(folder)) throw ImageFileError(QStringLiteral("Cannot create the folder ") + folder);
  const QString name = prefix + QLatin1Char('_') + QString::number(clock.now().millisecondsSinceEpoch()) +
                       storedExtension(bytes, picked.fileName());
  const QString target = QDir(folder).filePath(name);
  // Written beside the target and renamed over it only once flushed whole.
  try {
    writeWholeFile(target, bytes);
  } catch (const FileWriteError& error) {
    throw ImageFileError(error.reason());
  }
  return target;
}

std::optional<QByteArray> readCheckedLocalImage(const QString& path) {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty() || trimmed.contains(QStringLiteral("://"))) return std::nullopt;
  const QFileInfo info(trimmed);
  if (!info.isFile() || info.size() > kMaxImageBytes) return std::nullopt;
  QFile file(trimmed);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Read at most one byte past the limit: the file may have grown since it was asked.
  const QByteArray bytes = file.read(kMaxImageBytes + 1);
  if (bytes.size() > kMaxImageBytes || !hasValidMagicBytes(bytes)) return std::nullopt;
  return bytes;
}

bool isFetchableImageAddress(const QString& text) {
  return text.trimmed().startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

}  // namespace image_assets
