/*
 * Exports invoices to real PDF files in a temporary folder and reads them back with the poppler
 * command line tools, so the checks see what another program finds in the file. Most tests change
 * the sample invoice, write it, and look at the extracted text, the fonts, the images or the files
 * left in the export folder. The failure tests make an export break on a bad image, a size limit
 * or a blocked path, and then check that no partial file appears and that an earlier export is
 * kept. Image loading and file naming are also tested directly.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QCoroTask>

#include "core/billing/invoice_pdf.h"
#include "core/storage/image_asset_files.h"
#include "invoice_fixture.h"
#include "support/file_size_limit.h"
#include "support/run_task.h"

namespace {

// The text poppler reads out of the file (pages separated by form feeds).
QString pdfText(const QString& path, const QStringList& extra = {}) {
  // The final "-" sends the text to standard output. A tool that does not start gives an empty
  // text and no error of its own, so it shows up as missing words in the caller's checks.
  QProcess process;
  process.start(
      QStringLiteral("pdftotext"),
      extra + QStringList{QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns the table pdffonts prints: two heading lines, then one row per font.
QString pdfFonts(const QString& path) {
  QProcess process;
  process.start(QStringLiteral("pdffonts"), {path});
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this function, not
// the calling test. The file is flushed and closed when it goes out of scope, so callers can read
// it straight away.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// gtest builds a new fixture for each test, so each one starts with its own empty documents folder
// and no exports from another test.
class InvoicePdf : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running. Looking for pdftotext is enough to find
  // the package, since pdffonts and pdfimages come with it.
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
      GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps installs it)";
  }
  QString exportsPath(const QString& name) const {
    return QDir(invoice_pdf::exportFolder(documents.path())).filePath(name);
  }
  // Hidden files are listed too, so a temporary file left under a dot name would be noticed.
  // Folders are not listed, and a missing export folder gives an empty list.
  QStringList exportedFiles() const {
    return QDir(invoice_pdf::exportFolder(documents.path())).entryList(QDir::Files | QDir::Hidden);
  }

  // Deletes the folder with all its contents when the fixture is destroyed.
  QTemporaryDir documents;
};

// The tax rows follow from the sample lines: the two at 18 % carry 90 + 36 = 126 of GST, split
// into 63 of CGST and 63 of SGST, and the one at 5 % carries 10, split into 5 and 5. The total is
// 900 + 136 - 36 = 1000. Whole numbers print without decimals and others with two, as in 18%
// against 2.50%.
TEST_F(InvoicePdf, HoldsTheTaxInvoiceWithRupeeAmountsAndWords) {
  InvoicePreview preview = sampleInvoice();
  preview.paymentMethod = LocalPaymentMethod::cash;  // the UPI block shows for every payment
  preview.notes = QStringLiteral("Deliver after 5 pm");
  const QString path = invoice_pdf::write(preview, documents.path());

  EXPECT_EQ(path, exportsPath(QStringLiteral("INV-26-A1-000042.pdf")));
  const QString text = pdfText(path);
  for (const char* expected : {"Sharma General Store",
                               "Owner: Ravi Sharma",
                               "TAX INVOICE",
                               "Invoice",
                               "INV-26-A1-000042",
                               "07/03/2026",
                               "Payment",
                               "Cash",
                               "Status",
                               "Paid",
                               "UPI",
                               "sharma@upi",
                               "Billed to",
                               "Anil Kumar",
                               "Phone: 9000000001",
                               "GST: 27ABCDE1234F1Z5",
                               "HSN",
                               "Basmati Rice 1kg",
                               "1.50",
                               "₹250",
                               "18%",
                               "₹590",
                               "Subtotal",
                               "₹900",
                               "₹136",
                               "CGST 9%",
                               "₹63",
                               "CGST 2.50%",
                               "SGST 2.50%",
                               "₹5",
                               "Discount",
                               "₹36",
                               "Total",
                               "₹1000",
                               "Amount in words: One Thousand rupees only",
                               "Notes: Deliver after 5 pm",
                               "Authorized signature"}) {
    // The whole extracted text goes into the message, because a missing word is often there but
    // broken up differently.
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  }
  // The line without an HSN code shows a dash in that column.
  EXPECT_TRUE(text.contains(QStringLiteral("-"))) << text.toStdString();
  // The sample invoice sets no due date, so its label must not appear either.
  EXPECT_FALSE(text.contains(QStringLiteral("Due date")));
  // pdftotext ends each page with a form feed, so the count of form feeds is the count of pages.
  EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << "one page";
}

TEST_F(InvoicePdf, EmbedsAFontThatHasTheRupeeSignAndIndianScripts) {
  // Run once more with the system's fonts out of sight (links.cmake): the PDF must then
  // draw from the fonts the program brings.
  if (qEnvironmentVariableIsSet("STORVELLA_SYSTEM_FONTS_HIDDEN")) {
    // Proves that the fonts really are hidden. If a system Noto font were visible, the run could
    // pass without using the program's own fonts.
    for (const QString& family : QFontDatabase::families())
      ASSERT_FALSE(family.contains(QStringLiteral("Noto")))
          << "system fonts are visible: " << family.toStdString();
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf")));
  }
  // One name in Devanagari and one in Gujarati make the PDF need glyphs from both scripts, besides
  // the rupee sign in the amounts.
  InvoicePreview preview = sampleInvoice();
  preview.businessName = QStringLiteral("राम किराना");
  preview.customerName = QStringLiteral("પટેલ ભાઈ");
  const QString path = invoice_pdf::write(preview, documents.path());

  const QString fonts = pdfFonts(path);
  // Every font is embedded (no standard, unembedded font is left for ₹).
  const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
  // The two heading lines are already cut off. Without this check an empty table, as from a failed
  // pdffonts, would skip the loop and its checks.
  ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
  for (const QString& row : rows) {
    EXPECT_TRUE(row.contains(QStringLiteral(" yes "))) << row.toStdString();
    EXPECT_FALSE(row.contains(QStringLiteral("Helvetica"))) << row.toStdString();
  }
  EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSans-Regular"))) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansDevanagari"))) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansGujarati"))) << fonts.toStdString();
  const QString text = pdfText(path);
  // Finding the sign in the extracted text shows that the font also maps its glyph back to the
  // character, which embedding alone does not prove.
  EXPECT_TRUE(text.contains(QStringLiteral("₹1000"))) << text.toStdString();
  // Conjuncts and vowel signs placed before their consonant do not read back as typed,
  // so the check takes a plain word of each script.
  EXPECT_TRUE(text.contains(QStringLiteral("राम"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("પટેલ"))) << text.toStdString();
}

TEST_F(InvoicePdf, LongInvoiceRepeatsTheTableHeaderOnTheNextPage) {
  InvoicePreview preview = sampleInvoice();
  preview.lines.clear();
  // Sixty rows are enough to run past one page. Each has quantity 1 at rate 10 with no GST; the
  // totals stay those of the sample, which this test does not look at.
  for (int index = 1; index <= 60; ++index)
    preview.lines.append({QStringLiteral("Product %1").arg(index), std::nullopt, 1, 10, 0, 0, 10});
  const QString path = invoice_pdf::write(preview, documents.path());

  const QStringList pages = pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  // The loop below starts at the second page, so with a single page it would check nothing.
  ASSERT_GE(pages.size(), 2);
  // The last product must be missing from the first page and yet present somewhere, which shows
  // that the table was continued and not cut off.
  EXPECT_FALSE(pages.at(0).contains(QStringLiteral("Product 60")));
  EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("Product 60")));
  // Every page the table runs onto opens with its header row; no page numbers.
  for (qsizetype index = 1; index < pages.size(); ++index) {
    const QString& page = pages.at(index);
    // A page that holds only what follows the table has no product rows and needs no header.
    if (!page.contains(QStringLiteral("Product "))) continue;
    for (const QString& header : {QStringLiteral("Item"), QStringLiteral("HSN"), QStringLiteral("Qty"),
                                  QStringLiteral("Rate"), QStringLiteral("Amount")})
      EXPECT_TRUE(page.contains(header)) << "page " << index + 1 << " " << header.toStdString();
    // The header has to come before the first product in the text, so a header that was only
    // printed lower down would not pass.
    EXPECT_LT(page.indexOf(QStringLiteral("HSN")), page.indexOf(QStringLiteral("Product ")))
        << "page " << index + 1;
    EXPECT_FALSE(page.contains(QStringLiteral("Page"))) << "page " << index + 1;
  }
}

TEST(InvoicePdfFileName, ReplacesEveryRunOfOtherCharactersWithOneUnderscore) {
  // Dots and slashes count as other characters, so "../../" shrinks to one underscore and the name
  // holds no folder part. Letters outside ASCII are replaced as well: the Hindi word and the space
  // after it form one run, which leaves "_5.pdf".
  const std::pair<const char*, const char*> cases[] = {
      {"INV-26-A1-000042", "INV-26-A1-000042.pdf"}, {"INV 26/7", "INV_26_7.pdf"}, {"INV  //  7", "INV_7.pdf"},
      {"../../etc/passwd", "_etc_passwd.pdf"},      {"बिल 5", "_5.pdf"},
  };
  for (const auto& [number, name] : cases)
    EXPECT_EQ(invoice_pdf::fileName(QString::fromUtf8(number)).toStdString(), name) << number;
}

TEST_F(InvoicePdf, ExportingAgainReplacesTheFileAndCreatesTheFolderOnce) {
  InvoicePreview preview = sampleInvoice();
  preview.invoiceNumber = QStringLiteral("INV 26/7");
  // The export folder is not there beforehand; the first write has to create it, and the second
  // must cope with finding it.
  EXPECT_FALSE(QFileInfo::exists(invoice_pdf::exportFolder(documents.path())));
  const QString first = invoice_pdf::write(preview, documents.path());
  EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("INV_26_7.pdf"));
  // Only the customer changes. The file name comes from the invoice number, so the path stays the
  // same and the new name in the text proves that the content was replaced.
  preview.customerName = QStringLiteral("Bina Shah");
  const QString second = invoice_pdf::write(preview, documents.path());
  EXPECT_EQ(second, first);
  EXPECT_EQ(exportedFiles(), QStringList{QStringLiteral("INV_26_7.pdf")});
  EXPECT_TRUE(pdfText(second).contains(QStringLiteral("Bina Shah")));
}

TEST_F(InvoicePdf, UndecodableLogoFailsCleanlyAndLeavesNoFile) {
  InvoicePreview preview = sampleInvoice();
  const QString logo = documents.filePath(QStringLiteral("logo.png"));
  writeBytes(logo, QByteArray("\x89PNG\r\n\x1a\n this is not a picture", 32));
  preview.logoUrl = logo;
  try {
    invoice_pdf::write(preview, documents.path());
    // FAIL returns from the test and throws nothing here, so the catch below does not take it for
    // the expected error.
    FAIL() << "the export went on";
  } catch (const InvoicePdfError& error) {
    // The message has to name the image path, so that the user can tell which picture to replace.
    EXPECT_TRUE(error.message().contains(logo)) << error.message().toStdString();
  }
  EXPECT_TRUE(exportedFiles().isEmpty());

  // An earlier export of the same invoice is kept as it was.
  preview.logoUrl.reset();
  const QString path = invoice_pdf::write(preview, documents.path());
  // Read inside a lambda called on the spot, so the file is closed again before the next export
  // tries to replace it.
  const QByteArray before = [&] {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }();
  // The same broken file now serves as the signature, so both places for an image are covered.
  preview.signatureUrl = logo;
  EXPECT_THROW(invoice_pdf::write(preview, documents.path()), InvoicePdfError);
  QFile after(path);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
  EXPECT_EQ(exportedFiles(), QStringList{QStringLiteral("INV-26-A1-000042.pdf")});
}

TEST_F(InvoicePdf, ExportingAgainOnAFullDiskFailsAndKeepsTheEarlierExport) {
  InvoicePreview preview = sampleInvoice();
  const QString path = invoice_pdf::write(preview, documents.path());
  const QByteArray before = fileBytes(path);
  // The change makes a new export differ from the old one, so equal bytes at the end mean that the
  // old file was kept and not written again.
  preview.customerName = QStringLiteral("Bina Shah");
  // Limits at a few bytes, within Qt's write buffer, and at most of the earlier file.
  for (const rlim_t room : {rlim_t(100), rlim_t(before.size() / 2)}) {
    // Lives for one pass of the loop, so both limits are gone before the earlier file is read
    // again below.
    const FileSizeLimit fullDisk(room);
    EXPECT_THROW(invoice_pdf::write(preview, documents.path()), InvoicePdfError) << room;
  }
  EXPECT_EQ(fileBytes(path), before);
  EXPECT_EQ(exportedFiles(), QStringList{QFileInfo(path).fileName()}) << "no temporary file left behind";
}

TEST_F(InvoicePdf, AFileThatCannotBeWrittenLeavesNothingBehind) {
  // A folder stands where the file should go.
  ASSERT_TRUE(QDir().mkpath(exportsPath(QStringLiteral("INV-26-A1-000042.pdf"))));
  EXPECT_THROW(invoice_pdf::write(sampleInvoice(), documents.path()), InvoicePdfError);
  // The blocking folder is not counted, as exportedFiles lists files only.
  EXPECT_EQ(exportedFiles(), QStringList());
}

TEST_F(InvoicePdf, ImagesComeOnlyFromLocalFiles) {
  const QString png = documents.filePath(QStringLiteral("sign.png"));
  QImage image(40, 20, QImage::Format_RGB32);
  // A new QImage has undefined pixels until it is filled.
  image.fill(Qt::darkBlue);
  ASSERT_TRUE(image.save(png));
  const QString empty = documents.filePath(QStringLiteral("empty.png"));
  writeBytes(empty, {});

  // No path, blanks, a web address, a missing file and an empty file all give no image and no
  // error. A file with content that cannot be decoded throws instead, as the logo test above
  // shows.
  EXPECT_FALSE(invoice_pdf::loadImage(std::nullopt));
  EXPECT_FALSE(invoice_pdf::loadImage(QStringLiteral("   ")));
  EXPECT_FALSE(invoice_pdf::loadImage(QStringLiteral("https://127.0.0.1/logo.png")));
  EXPECT_FALSE(invoice_pdf::loadImage(QStringLiteral("http://127.0.0.1/logo.png")));
  EXPECT_FALSE(invoice_pdf::loadImage(documents.filePath(QStringLiteral("missing.png"))));
  EXPECT_FALSE(invoice_pdf::loadImage(empty));
  // Spaces around the path are trimmed before the file is opened.
  const auto loaded = invoice_pdf::loadImage(QStringLiteral("  ") + png + QStringLiteral(" "));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), QSize(40, 20));

  InvoicePreview preview = sampleInvoice();
  // The web address is skipped and the export goes on without a logo, so the signature is the only
  // picture in the file.
  preview.logoUrl = QStringLiteral("https://127.0.0.1/logo.png");
  preview.signatureUrl = png;
  const QString path = invoice_pdf::write(preview, documents.path());
  EXPECT_TRUE(pdfText(path).contains(QStringLiteral("Authorized signature")));
  QProcess images;
  images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
  images.waitForFinished(60000);
  const QStringList rows =
      QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_EQ(rows.size(), 3) << "one image (the signature) below the two heading lines";
}

// A logo path may be typed by hand in the settings: what is no plain file, or larger
// than a picked image may be, is refused before a byte of it is read.
TEST_F(InvoicePdf, HandTypedImagePathsAreBoundedBeforeReading) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray png;
  // The picture is encoded in memory first, because its size in bytes is needed to pad the files
  // below to an exact length.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  const QString large = documents.filePath(QStringLiteral("large.png"));
  // Padding by the full limit puts the file over it by the size of the picture itself.
  writeBytes(large, png + QByteArray(image_assets::kMaxImageBytes, '\0'));
  const QString atLimit = documents.filePath(QStringLiteral("limit.png"));
  // Subtracting the picture's size makes the file exactly kMaxImageBytes long.
  writeBytes(atLimit, png + QByteArray(image_assets::kMaxImageBytes - png.size(), '\0'));
  const QString folder = documents.filePath(QStringLiteral("logo-folder"));
  ASSERT_TRUE(QDir().mkpath(folder));

  for (const QString& refused : {large, folder}) {
    try {
      invoice_pdf::loadImage(refused);
      // ADD_FAILURE does not leave the test, so the second path is still tried.
      ADD_FAILURE() << "read " << refused.toStdString();
    } catch (const InvoicePdfError& error) {
      // The 5MB is spelled out here, while the file sizes follow kMaxImageBytes.
      EXPECT_EQ(error.message(), QStringLiteral("The image ") + refused +
                                     QStringLiteral(" is not a picture file of 5MB or smaller."));
    }
  }
  // Exactly the limit is still a picture (the bytes after the image's end are ignored).
  const auto loaded = invoice_pdf::loadImage(atLimit);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), QSize(8, 8));
}

TEST_F(InvoicePdf, WritesOffTheCallingThread) {
  // runTask hands back the result of the task, here the path of the written file.
  const QString path = runTask(invoice_pdf::writeInBackground(sampleInvoice(), documents.path()));
  EXPECT_TRUE(pdfText(path).contains(QStringLiteral("₹1000")));
  InvoicePreview broken = sampleInvoice();
  const QString logo = documents.filePath(QStringLiteral("bad.jpg"));
  writeBytes(logo, QByteArray("not an image at all"));
  broken.logoUrl = logo;
  // A number of its own, so the file from the first export cannot be mistaken for one left by the
  // failed export.
  broken.invoiceNumber = QStringLiteral("INV-2");
  // An error raised in the background must reach the caller as the same InvoicePdfError that the
  // direct write throws.
  EXPECT_THROW(runTask(invoice_pdf::writeInBackground(broken, documents.path())), InvoicePdfError);
  EXPECT_FALSE(QFileInfo::exists(exportsPath(QStringLiteral("INV-2.pdf"))));
}

}  // namespace
