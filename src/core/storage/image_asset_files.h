#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class Clock;

// The rules for an image a person picks for the business (a product photo, the logo,
// the signature): the size limit, the content check, the extension it is stored under
// and the copy into one of the program's own folders. The choosers themselves are the
// screens'; this part draws nothing.
namespace image_assets {

// 5 MiB; a file of exactly this size is accepted.
inline constexpr qint64 kMaxImageBytes = 5 * 1024 * 1024;

inline constexpr const char* kTooLargeMessage = "Image must be 5MB or smaller.";
inline constexpr const char* kNotAnImageMessage = "Only JPG, PNG, or WebP images allowed.";

// The extensions and MIME types every image chooser offers, in this order.
QStringList extensions();
QStringList mimeTypes();
// A chooser filter of one type group, as QFileDialog writes it: "Label (*.jpg *.jpeg ...)".
QString chooserFilter(const QString& label);

// A picked file that the rules refuse; the message is shown to the person as it stands.
class ImagePickRefused : public std::exception {
 public:
  explicit ImagePickRefused(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

// A file-system step that failed (reading the pick, creating the folder, writing the copy).
class ImageFileError : public std::exception {
 public:
  explicit ImageFileError(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

// True when the bytes begin as a JPEG, PNG or WebP file (at least 12 bytes).
bool hasValidMagicBytes(const QByteArray& bytes);

// The extension, with its dot, under which the bytes are stored: the picked name's own
// when it is one of the four (whatever the content), else one chosen by the content.
QString storedExtension(const QByteArray& bytes, const QString& fileName);

// `name` inside the user's documents folder; copyPickedImage creates it when it first
// stores a copy there.
QString documentsFolder(const QString& name);

// Checks the picked file and copies it into `folder` as prefix + "_" + milliseconds now
// + extension, written atomically (the copy appears whole or not at all). Returns the
// copy's full path. The size is read from the file system before any byte is read.
// Throws ImagePickRefused (nothing written, folder untouched) or ImageFileError.
QString copyPickedImage(const QString& pickedPath, const QString& folder, const QString& prefix,
                        const Clock& clock);

// Reads a business image that is to be drawn (a settings preview, the invoice
// document) from a local path. A path or address may have been typed by hand, so the
// same rules as a pick apply before the bytes are used: none for an address (any
// "scheme://" text), a missing file, a file over kMaxImageBytes (its size is asked
// first, nothing read) or bytes that are not a JPEG, PNG or WebP image.
std::optional<QByteArray> readCheckedLocalImage(const QString& path);

// True only for an https address: previews never fetch over plain http or other schemes.
bool isFetchableImageAddress(const QString& text);

}  // namespace image_assets
