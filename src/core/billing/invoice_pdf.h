#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <optional>

#include "core/offline/invoice_preview.h"

// The A4 tax invoice a cashier exports from the preview: laid out in memory and
// written whole to <documents>/invoice_exports/<number>.pdf. Its texts use Noto Sans,
// embedded, with the Devanagari and Gujarati faces behind it, because the standard PDF
// fonts have neither the rupee sign nor Indian scripts.

// A step of the export that failed; the message is shown after "Unable to export PDF: ".
class InvoicePdfError : public std::exception {
 public:
  explicit InvoicePdfError(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

namespace invoice_pdf {

// The folder the exports go to inside `documentsFolder`.
QString exportFolder(const QString& documentsFolder);
// Every run of characters other than A-Z, a-z, 0-9 and "-" becomes one "_", then
// ".pdf": "INV 26/7" gives "INV_26_7.pdf".
QString fileName(const QString& invoiceNumber);
// The user's documents folder as the platform names it.
QString userDocumentsFolder();

// The logo or signature at `path`: nothing for no path, a blank one, a web address
// (never fetched), a missing or an empty file; throws InvoicePdfError for a file that
// is not a readable image, and, before reading anything, for a path that is no plain
// file or a file over the 5MB a picked image may have.
std::optional<QImage> loadImage(const std::optional<QString>& path);

// The document's bytes. Throws InvoicePdfError when an image cannot be decoded.
QByteArray render(const InvoicePreview& preview);

// Renders and writes the invoice, replacing an earlier export of the same number, and
// returns the file's full path. The file appears only once it is complete: a failure
// leaves neither a partial file nor a changed earlier one. Throws InvoicePdfError.
QString write(const InvoicePreview& preview, const QString& documentsFolder);

// The same off the UI thread; the fonts are made known first, on the calling thread.
QCoro::Task<QString> writeInBackground(InvoicePreview preview, QString documentsFolder);

}  // namespace invoice_pdf
