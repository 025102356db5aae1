/*
 * Lays out one invoice as an A4 PDF in memory and saves it to disk. write() calls render(), which
 * loads the pictures, registers the fonts and lets drawInvoice() run the block functions over one
 * Flow. Flow holds the vertical position they share, so the order of their calls is the order on
 * the page. A block measures its height, asks ensure() for that room, draws at y() and then
 * advances. writeInBackground() runs write() on a worker thread and brings a failure back as a
 * value to throw after the await.
 */
#include "core/billing/invoice_pdf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <functional>
#include <variant>

#include "core/billing/amount_in_words.h"
#include "core/billing/invoice_texts.h"
#include "core/storage/image_asset_files.h"
#include "core/storage/whole_file_writer.h"
#include "core/support/format_routines.h"

// Q_INIT_RESOURCE names a function of the global namespace.
static void initPdfFontResources() { Q_INIT_RESOURCE(invoice_pdf_fonts); }

namespace invoice_pdf {

namespace {

// One unit of the page is one point (1/72 inch), so the sizes below read as points.
constexpr int kResolution = 72;
constexpr double kMargin = 32;
constexpr double kCellPadding = 5;
// The width of one label and value pair in the info rows; a longer value wraps inside it.
constexpr double kInfoWidth = 150;

// Compiled into the program (src/core/billing/fonts), so the ₹ sign and Hindi or Gujarati
// names come out the same on every counter, whatever fonts its system has.
const char* const kFontFiles[] = {
    ":/fonts/NotoSans-Regular.ttf",
    ":/fonts/NotoSansDevanagari-Regular.ttf",
    ":/fonts/NotoSansGujarati-Regular.ttf",
};

// Names in Hindi or Gujarati are drawn from the faces behind Noto Sans.
QFont pdfFont(double size) {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Devanagari"),
                    QStringLiteral("Noto Sans Gujarati")});
  font.setPointSizeF(size);
  // Only the regular faces are compiled in, so the weight stays normal.
  font.setWeight(QFont::Normal);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// Registers the embedded fonts once per process. A second thread waits on the mutex until the
// first has finished, so nobody measures text with the fonts half registered. The flag is set
// before loading, so a font that fails to load is not tried again.
void registerFonts() {
  static QMutex mutex;
  static bool done = false;
  const QMutexLocker lock(&mutex);
  if (done) return;
  done = true;
  // The resources must be initialised before the loop, which opens the fonts by their ":/fonts"
  // paths.
  initPdfFontResources();
  for (const char* file : kFontFiles) QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

// Draws the blocks of one invoice top to bottom, starting a new page when the next
// block does not fit on this one.
class Flow {
 public:
  // The paint rectangle is the page without its margins, and the painter's origin is its top left
  // corner. A4 is 595 by 842 points, so with 32-point margins the blocks have 531 by 778 to fill.
  Flow(QPdfWriter& writer, QPainter& painter) : writer_(writer), painter_(painter) {
    const QRectF content = writer.pageLayout().paintRect(QPageLayout::Point);
    width_ = content.width();
    height_ = content.height();
  }

  double width() const { return width_; }
  double y() const { return y_; }
  QPainter& painter() { return painter_; }

  // Room for `height` more points, on a new page when this one has not enough (a block
  // taller than a page starts at the top of its own).
  void ensure(double height) {
    // At the top of a page there is nothing to gain from another one, so a block that is too tall
    // is drawn there instead of leaving an empty page behind.
    if (y_ > 0 && y_ + height > height_) newPage();
  }
  // Resetting the position here is what itemTable() looks for to notice a page break, so both
  // steps belong together.
  void newPage() {
    writer_.newPage();
    y_ = 0;
  }
  void advance(double height) { y_ += height; }
  // White space stops at the bottom edge and never starts a page itself. At 770 of 778 points a
  // gap of 16 moves to 778, and the next ensure() opens the new page.
  void gap(double height) { y_ = std::min(y_ + height, height_); }

  // Measures with the same font, wrapping and device as drawText(), so a box of this height holds
  // all the wrapped lines. The height of 1e6 only stands for no limit.
  double textHeight(const QString& text, double size, double width) const {
    const QFontMetricsF metrics(pdfFont(size), &writer_);
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
  }
  // The width on a single line, without wrapping. Callers add a point before using it as a box
  // width, so that rounding does not wrap the last word.
  double textWidth(const QString& text, double size) const {
    return QFontMetricsF(pdfFont(size), &writer_).horizontalAdvance(text);
  }
  // Sets font and pen on each call, so it does not depend on what the painter drew before. It
  // neither checks for room nor moves the position; the caller does both.
  void drawText(const QRectF& box, const QString& text, double size, int flags) {
    painter_.setFont(pdfFont(size));
    painter_.setPen(Qt::black);
    painter_.drawText(box, flags | Qt::TextWordWrap, text);
  }

  // A text across the full width.
  void paragraph(const QString& text, double size = 12) {
    const double height = textHeight(text, size, width_);
    ensure(height);
    drawText(QRectF(0, y_, width_, height), text, size, Qt::AlignLeft | Qt::AlignTop);
    advance(height);
  }

  // A 16-pt high block with a 1-pt line across its middle.
  void divider() {
    ensure(16);
    painter_.setPen(QPen(Qt::black, 1));
    painter_.drawLine(QPointF(0, y_ + 8), QPointF(width_, y_ + 8));
    advance(16);
  }

  // One line of the totals: the amount takes the width it needs at the right edge, and the label
  // wraps in what is left, less 8 points between them. The taller of the two sets the height, and
  // both are centred in it.
  void amountRow(const QString& label, double amount) {
    const QString value = money(amount);
    const double valueWidth = textWidth(value, 12) + 1;
    const double height =
        std::max(textHeight(label, 12, width_ - valueWidth - 8), textHeight(value, 12, valueWidth));
    ensure(height);
    drawText(QRectF(0, y_, width_ - valueWidth - 8, height), label, 12, Qt::AlignLeft | Qt::AlignVCenter);
    drawText(QRectF(width_ - valueWidth, y_, valueWidth, height), value, 12,
             Qt::AlignRight | Qt::AlignVCenter);
    advance(height);
  }

 private:
  QPdfWriter& writer_;
  QPainter& painter_;
  double width_ = 0;
  double height_ = 0;
  double y_ = 0;
};

// Scales the picture up or down to fit the box without distorting it and centres it there. A
// picture of 200 by 100 in a 72 by 72 box becomes 72 by 36, placed 18 points below the top. A null
// picture draws nothing.
void drawImageIn(QPainter& painter, const QImage& image, const QRectF& box) {
  if (image.isNull() || image.width() == 0 || image.height() == 0) return;
  const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
  const QRectF target(box.x() + (box.width() - fitted.width()) / 2,
                      box.y() + (box.height() - fitted.height()) / 2, fitted.width(), fitted.height());
  painter.drawImage(target, image);
}

// Puts the logo, business name and owner in the left column and the title at the right. All
// heights are measured first, because the block is as tall as the taller column and must get its
// room before anything is drawn.
void header(Flow& flow, const InvoicePreview& preview, const std::optional<QImage>& logo) {
  const QString title = QStringLiteral("TAX INVOICE");
  const double titleWidth = flow.textWidth(title, 12) + 1;
  const double leftWidth = flow.width() - titleWidth - 16;
  const QString owner = QStringLiteral("Owner: ") + preview.ownerName;
  const double nameHeight = flow.textHeight(preview.businessName, 20, leftWidth);
  const double ownerHeight = flow.textHeight(owner, 12, leftWidth);
  // The 72-point logo box and 8 points below it; without a logo the name moves up to the top.
  const double logoHeight = logo ? 72 + 8 : 0;
  const double height =
      std::max(logoHeight + nameHeight + ownerHeight, flow.textHeight(title, 12, titleWidth));
  flow.ensure(height);
  double y = flow.y();
  if (logo) {
    drawImageIn(flow.painter(), *logo, QRectF(0, y, 72, 72));
    y += logoHeight;
  }
  flow.drawText(QRectF(0, y, leftWidth, nameHeight), preview.businessName, 20, Qt::AlignLeft | Qt::AlignTop);
  y += nameHeight;
  flow.drawText(QRectF(0, y, leftWidth, ownerHeight), owner, 12, Qt::AlignLeft | Qt::AlignTop);
  // The title starts at flow.y(), not at the local y, which has moved down the left column by now.
  flow.drawText(QRectF(flow.width() - titleWidth, flow.y(), titleWidth, height), title, 12,
                Qt::AlignRight | Qt::AlignTop);
  flow.advance(height);
}

void infoBlocks(Flow& flow, const InvoicePreview& preview) {
  QList<std::pair<QString, QString>> blocks{
      {QStringLiteral("Invoice"), preview.invoiceNumber},
      {QStringLiteral("Date"), invoice_texts::dateLabel(preview.createdAt)},
      {QStringLiteral("Payment"), invoice_texts::paymentLabel(preview.paymentMethod)},
      {QStringLiteral("Status"), invoice_texts::paymentStatusLabel(preview.paymentStatus)},
  };
  // The id is shown for every payment method, unlike in shareText(); a blank one adds no block.
  const QString upi = preview.upiId.value_or(QString()).trimmed();
  if (!upi.isEmpty()) blocks.append({QStringLiteral("UPI"), upi});
  if (preview.dueDate)
    blocks.append({QStringLiteral("Due date"), invoice_texts::dateLabel(*preview.dueDate)});

  // The 531-point content width gives 531 / 150 = 3 blocks per row, so the four fixed blocks take
  // two rows and six still fit in two. The lower bound of 1 keeps the loop below moving forward.
  const int perRow = std::max(1, static_cast<int>(flow.width() / kInfoWidth));
  for (qsizetype start = 0; start < blocks.size(); start += perRow) {
    // The first pass finds the tallest block of the row and the second draws, so the whole row
    // moves to a new page together and its labels share one top edge.
    double height = 0;
    const qsizetype end = std::min(blocks.size(), start + perRow);
    for (qsizetype index = start; index < end; ++index) {
      const auto& [label, value] = blocks.at(index);
      height =
          std::max(height, flow.textHeight(label, 9, kInfoWidth) + flow.textHeight(value, 12, kInfoWidth));
    }
    flow.ensure(height);
    for (qsizetype index = start; index < end; ++index) {
      const auto& [label, value] = blocks.at(index);
      const double x = static_cast<double>(index - start) * kInfoWidth;
      const double labelHeight = flow.textHeight(label, 9, kInfoWidth);
      flow.drawText(QRectF(x, flow.y(), kInfoWidth, labelHeight), label, 9, Qt::AlignLeft | Qt::AlignTop);
      flow.drawText(QRectF(x, flow.y() + labelHeight, kInfoWidth, height - labelHeight), value, 12,
                    Qt::AlignLeft | Qt::AlignTop);
    }
    flow.advance(height);
    // A little air between wrapped rows of blocks.
    if (end < blocks.size()) flow.gap(6);
  }
}

// The item table: columns as wide as their contents need, shrunk in proportion when
// they need more than the page has; the header row opens every page the table is on.
void itemTable(Flow& flow, const InvoicePreview& preview) {
  const QStringList headers{QStringLiteral("#"),     QStringLiteral("Item"), QStringLiteral("HSN"),
                            QStringLiteral("Qty"),   QStringLiteral("Rate"), QStringLiteral("GST"),
                            QStringLiteral("Amount")};
  QList<QStringList> rows;
  int position = 0;
  for (const InvoicePreviewLine& line : preview.lines) {
    // Numbers the lines from 1 in the order of the preview; a missing or empty HSN code shows as a
    // dash.
    rows.append({QString::number(++position), line.itemName,
                 line.hsnCode && !line.hsnCode->isEmpty() ? *line.hsnCode : QStringLiteral("-"),
                 quantityText(line.quantity), money(line.unitPrice),
                 quantityText(line.gstRate) + QLatin1Char('%'), money(line.totalPrice)});
  }
  const auto columns = headers.size();
  QList<double> widths(columns, 0);
  // Widens each column to its longest cell on one line, plus padding on both sides and one point
  // for rounding. This makes every width at least 11, so the total divided by below is never zero.
  const auto measure = [&](const QStringList& cells) {
    for (qsizetype column = 0; column < columns; ++column)
      widths[column] = std::max(widths[column], flow.textWidth(cells.at(column), 12) + 2 * kCellPadding + 1);
  };
  measure(headers);
  for (const QStringList& row : rows) measure(row);
  double total = 0;
  for (double width : widths) total += width;
  // Scales in both directions, so the table always spans the page. Columns needing 1062 points on
  // a 531-point page are halved and their texts wrap; columns needing 354 grow by half.
  for (double& width : widths) width = width * flow.width() / total;

  // Reads the scaled widths, so it may be called only after the scaling above. The text width here
  // must match the padded box drawRow() draws into, or the wrapped lines would not fit the height.
  const auto rowHeight = [&](const QStringList& cells) {
    double height = 0;
    for (qsizetype column = 0; column < columns; ++column)
      height = std::max(height, flow.textHeight(cells.at(column), 12, widths.at(column) - 2 * kCellPadding));
    return height + 2 * kCellPadding;
  };
  QPainter& painter = flow.painter();
  const auto drawRow = [&](const QStringList& cells, double height, bool isHeader) {
    double x = 0;
    const double y = flow.y();
    for (qsizetype column = 0; column < columns; ++column) {
      const QRectF cell(x, y, widths.at(column), height);
      // The fill comes before the border, which it would otherwise partly cover.
      if (isHeader) painter.fillRect(cell, QColor(226, 232, 240));
      painter.setPen(QPen(Qt::black, 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(cell);
      flow.drawText(cell.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding), cells.at(column),
                    12, isHeader ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
      x += widths.at(column);
    }
    flow.advance(height);
  };

  const double headerHeight = rowHeight(headers);
  const double firstHeight = rows.isEmpty() ? 0 : rowHeight(rows.first());
  // Asks for the header and the first row together, so a header is not left alone at the bottom of
  // a page.
  flow.ensure(headerHeight + firstHeight);
  drawRow(headers, headerHeight, true);
  for (const QStringList& row : rows) {
    const double height = rowHeight(row);
    const double before = flow.y();
    flow.ensure(height);
    // The position only falls when ensure() has started a new page, so a smaller y means this page
    // still lacks its header row.
    if (flow.y() < before) drawRow(headers, headerHeight, true);
    drawRow(row, height, false);
  }
}

// Sets the signature and its caption in a column at the right edge, each centred in it. The column
// is as wide as the caption, or 96 points if a signature needs more.
void signatureBlock(Flow& flow, const std::optional<QImage>& signature) {
  const QString caption = QStringLiteral("Authorized signature");
  const double captionWidth = flow.textWidth(caption, 12) + 1;
  const double captionHeight = flow.textHeight(caption, 12, captionWidth);
  const double columnWidth = std::max(captionWidth, signature ? 96.0 : 0.0);
  const double x = flow.width() - columnWidth;
  if (signature) {
    flow.gap(24);
    // Picture and caption are reserved as one block, so a page break cannot part them.
    flow.ensure(48 + captionHeight);
    drawImageIn(flow.painter(), *signature, QRectF(x + (columnWidth - 96) / 2, flow.y(), 96, 48));
    flow.advance(48);
  } else {
    flow.gap(32);
    flow.ensure(captionHeight);
  }
  flow.drawText(QRectF(x, flow.y(), columnWidth, captionHeight), caption, 12,
                Qt::AlignHCenter | Qt::AlignTop);
  flow.advance(captionHeight);
}

// Sets the order of the invoice from top to bottom. The totals are printed as the preview holds
// them and nothing is added up here; the CGST and SGST rows come from the lines. Empty optional
// fields leave no line, while the discount row is printed even at zero.
void drawInvoice(Flow& flow, const InvoicePreview& preview, const std::optional<QImage>& logo,
                 const std::optional<QImage>& signature) {
  header(flow, preview, logo);
  flow.gap(16);
  flow.divider();
  infoBlocks(flow, preview);
  flow.gap(16);
  flow.paragraph(QStringLiteral("Billed to"));
  flow.paragraph(preview.customerName);
  if (!preview.customerPhone.isEmpty()) flow.paragraph(QStringLiteral("Phone: ") + preview.customerPhone);
  if (preview.customerGstNumber && !preview.customerGstNumber->isEmpty())
    flow.paragraph(QStringLiteral("GST: ") + *preview.customerGstNumber);
  flow.gap(16);
  itemTable(flow, preview);
  flow.gap(16);
  flow.amountRow(QStringLiteral("Subtotal"), preview.subtotal);
  flow.amountRow(QStringLiteral("GST"), preview.gstAmount);
  for (const invoice_texts::GstSplitRow& row : invoice_texts::gstSplit(preview.lines))
    flow.amountRow(row.label, row.amount);
  flow.amountRow(QStringLiteral("Discount"), preview.discountAmount);
  flow.divider();
  flow.amountRow(QStringLiteral("Total"), preview.totalAmount);
  flow.gap(8);
  flow.paragraph(QStringLiteral("Amount in words: ") + amountInWords(preview.totalAmount));
  if (preview.notes && !preview.notes->isEmpty()) flow.paragraph(QStringLiteral("Notes: ") + *preview.notes);
  signatureBlock(flow, signature);
}

// What the worker hands back: the written file, or the message of the failure.
using Outcome = std::variant<QString, InvoicePdfError>;

}  // namespace

QString exportFolder(const QString& documentsFolder) {
  return QDir(documentsFolder).filePath(QStringLiteral("invoice_exports"));
}

QString fileName(const QString& invoiceNumber) {
  // A slash in the number is replaced too, so the result stays one file name inside the export
  // folder. The expression is static and so compiled once.
  static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9-]+"));
  return QString(invoiceNumber).replace(unsafe, QStringLiteral("_")) + QStringLiteral(".pdf");
}

// Empty when the platform knows no such folder, which write() reports as an error.
QString userDocumentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

std::optional<QImage> loadImage(const std::optional<QString>& path) {
  const QString trimmed = path.value_or(QString()).trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("http://")) ||
      trimmed.startsWith(QLatin1String("https://")))
    return std::nullopt;
  QFile file(trimmed);
  if (!file.exists()) return std::nullopt;
  // The path may have been typed by hand: a device, a pipe or a huge file is refused
  // before anything is read, with the limit a picked image has.
  const QFileInfo info(trimmed);
  // A folder passes the exists() check above but is no plain file, so it is refused here.
  if (!info.isFile() || info.size() > image_assets::kMaxImageBytes)
    throw InvoicePdfError(QStringLiteral("The image ") + trimmed +
                          QStringLiteral(" is not a picture file of 5MB or smaller."));
  if (!file.open(QIODevice::ReadOnly))
    throw InvoicePdfError(QStringLiteral("Cannot read the image ") + trimmed + QStringLiteral(": ") +
                          file.errorString());
  // At most one byte past the limit: the file may have grown since it was asked.
  const QByteArray bytes = file.read(image_assets::kMaxImageBytes + 1);
  if (bytes.size() > image_assets::kMaxImageBytes)
    throw InvoicePdfError(QStringLiteral("The image ") + trimmed +
                          QStringLiteral(" is not a picture file of 5MB or smaller."));
  // An empty file counts as no picture, so the invoice is made without it.
  if (bytes.isEmpty()) return std::nullopt;
  QImage image;
  // The format is told from the bytes and not from the file's extension.
  if (!image.loadFromData(bytes) || image.isNull())
    throw InvoicePdfError(QStringLiteral("The image ") + trimmed +
                          QStringLiteral(" cannot be read as a picture."));
  return image;
}

QByteArray render(const InvoicePreview& preview) {
  // Both pictures are loaded first, so a bad one throws before any PDF is begun.
  const std::optional<QImage> logo = loadImage(preview.logoUrl);
  const std::optional<QImage> signature = loadImage(preview.signatureUrl);
  registerFonts();

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer's scope ends before the buffer is closed, so the PDF is complete in the bytes by
    // then. The painter is declared after the writer and so is destroyed first, also when
    // something throws.
    QPdfWriter writer(&buffer);
    // Must precede the painter and the layout: at 72 dots per inch one unit is one point, on which
    // all sizes above depend.
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point));
    writer.setCreator(QString());
    QPainter painter;
    if (!painter.begin(&writer)) throw InvoicePdfError(QStringLiteral("The PDF could not be started."));
    painter.setRenderHint(QPainter::Antialiasing);
    Flow flow(writer, painter);
    drawInvoice(flow, preview, logo, signature);
    painter.end();
  }
  buffer.close();
  return bytes;
}

QString write(const InvoicePreview& preview, const QString& documentsFolder) {
  // Rendering comes before any work on the disk, so an invoice that cannot be drawn creates no
  // folder and touches no file.
  const QByteArray bytes = render(preview);
  if (documentsFolder.trimmed().isEmpty())
    throw InvoicePdfError(QStringLiteral("The documents folder could not be found."));
  const QString folder = exportFolder(documentsFolder);
  // mkpath() also succeeds when the folder already exists, and it creates missing parents.
  if (!QDir().mkpath(folder)) throw InvoicePdfError(QStringLiteral("Cannot create the folder ") + folder);
  const QString target = QDir(folder).filePath(fileName(preview.invoiceNumber));
  // Written beside the target and renamed over it only once complete, so a failed
  // export leaves no half file and keeps an earlier one.
  try {
    writeWholeFile(target, bytes);
  } catch (const FileWriteError& error) {
    throw InvoicePdfError(QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + error.reason());
  }
  return QFileInfo(target).absoluteFilePath();
}

// Takes its arguments by value, because the coroutine can outlive the caller's own copies while it
// waits.
QCoro::Task<QString> writeInBackground(InvoicePreview preview, QString documentsFolder) {
  registerFonts();
  QFuture<Outcome> future = QtConcurrent::run([preview = std::move(preview), documentsFolder]() -> Outcome {
    try {
      return write(preview, documentsFolder);
    } catch (const InvoicePdfError& error) {
      // Failures are returned as values, because QtConcurrent would not carry these exception
      // types across the thread as they are. The narrower type must be caught first, since it is
      // itself a std::exception.
      return error;
    } catch (const std::exception& error) {
      return InvoicePdfError(QString::fromUtf8(error.what()));
    }
  });
  Outcome outcome = co_await future;
  // Back in the coroutine the stored failure is thrown again, so callers handle it as they would
  // one from write().
  if (auto* error = std::get_if<InvoicePdfError>(&outcome)) throw *error;
  co_return std::get<QString>(outcome);
}

}  // namespace invoice_pdf
