/*
 * Turns stock lists into CSV or XLSX files and turns such files back into a plan of products to
 * create or update. Both exports start from the same table of text rows, and both parsers produce
 * such a table again, so the planning step does not know which format it came from. The plan
 * matches each row against the stored products and the earlier rows, fills in what the file leaves
 * out and records validation messages per row. Nothing here changes the stock itself. A problem
 * with the file as a whole throws StateError, while a problem in one row stays with that row's
 * item.
 */
#include "core/stock/inventory_import_export_service.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>
#include <algorithm>
#include <cmath>

#include "core/values/shop_limits.h"
#include "core/values/state_error.h"

namespace {

[[noreturn]] void fail(const QString& message) { throw StateError(message); }

// The order is a contract: inventoryRows and the template's sample row fill their cells by these
// positions, and buildInventoryCsv knows the number columns by index. Reading does not depend on
// it, because planImportRows finds columns by header text.
const QStringList& fixedHeaders() {
  static const QStringList headers{
      QStringLiteral("Product Name"), QStringLiteral("Category"),      QStringLiteral("HSN Code"),
      QStringLiteral("Description"),  QStringLiteral("SKU"),           QStringLiteral("Barcode"),
      QStringLiteral("Unit"),         QStringLiteral("Sale Price"),    QStringLiteral("Purchase Price"),
      QStringLiteral("GST Rate"),     QStringLiteral("Opening Stock"), QStringLiteral("Minimum Stock")};
  return headers;
}

const QString templatePrefix = QStringLiteral("Template: ");

// The readers keep one row more than an import accepts (plus the header), enough for
// the plan to refuse the file with its own message.
constexpr qsizetype kRowsKept = InventoryImportPlan::kMaxRows + 2;

// A spreadsheet treats a text that begins with one of these as a formula. The CSV
// writes such a text behind one apostrophe, and so also a text that already begins with
// apostrophes before one of them, so that reading drops exactly the one it added.
bool startsLikeFormula(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i) == u'\'') ++i;
  // An empty text, or one made only of apostrophes, has nothing a spreadsheet would evaluate.
  if (i >= text.size()) return false;
  const QChar first = text.at(i);
  return first == u'=' || first == u'+' || first == u'-' || first == u'@';
}

// Every cell is quoted, so commas and line breaks inside it need no special care. A quote in the
// text is doubled: 5" pipe becomes "5"" pipe", which parseCsv turns back.
QString csvCell(const QString& text) {
  QString doubled = text;
  doubled.replace(u'"', QStringLiteral("\"\""));
  return u'"' + doubled + u'"';
}

// Goes through the source once and appends to a separate result, so the ampersand that starts an
// escape is not escaped a second time.
QString xmlEscaped(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&': result += QStringLiteral("&amp;"); break;
      case u'<': result += QStringLiteral("&lt;"); break;
      case u'>': result += QStringLiteral("&gt;"); break;
      case u'"': result += QStringLiteral("&quot;"); break;
      case u'\'': result += QStringLiteral("&apos;"); break;
      default: result += c;
    }
  }
  return result;
}

const char* const xmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// The part names listed here must agree with the entry names in buildXlsx; a part that is renamed
// in one place has to be renamed in the other.
QByteArray contentTypesXml() {
  return QByteArray(xmlDeclaration) + R"(
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
  <Default Extension="xml" ContentType="application/xml"/>
  <Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
  <Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
  <Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
</Types>)";
}

// The entry point of the package: a reader follows this relationship to find the workbook part.
QByteArray rootRelsXml() {
  return QByteArray(xmlDeclaration) + R"(
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";
}

// The sheet's r:id is resolved through workbookRelsXml, where rId1 leads to worksheets/sheet1.xml.
// That is also the fixed path parseXlsx opens, so an exported file can be imported again.
QByteArray workbookXml() {
  return QByteArray(xmlDeclaration) + R"(
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
  <sheets><sheet name="Inventory" sheetId="1" r:id="rId1"/></sheets>
</workbook>)";
}

QByteArray workbookRelsXml() {
  return QByteArray(xmlDeclaration) + R"(
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
  <Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>)";
}

// The smallest set of styles with one entry of each kind. The cells of sheetXml name no style and
// therefore use entry 0.
QByteArray stylesXml() {
  return QByteArray(xmlDeclaration) + R"(
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
  <fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>
  <fills count="1"><fill><patternFill patternType="none"/></fill></fills>
  <borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>
  <cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
  <cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>
</styleSheet>)";
}

// Writes every cell, numbers included, as an inline string, so no shared string table is needed.
// Rows and columns count from 1 in cell references: r = 0 and c = 0 give A1, and c = 27 gives AB1.
QByteArray sheetXml(const QList<QStringList>& rows) {
  QString text =
      QString::fromLatin1(xmlDeclaration) +
      QStringLiteral(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                     R"(<sheetData>)");
  for (qsizetype r = 0; r < rows.size(); ++r) {
    const QString rowNumber = QString::number(r + 1);
    text += QStringLiteral("<row r=\"") + rowNumber + QStringLiteral("\">");
    const QStringList& row = rows.at(r);
    for (qsizetype c = 0; c < row.size(); ++c) {
      text += QStringLiteral("<c r=\"") + InventoryImportExportService::columnLetters(int(c + 1)) +
              rowNumber + QStringLiteral("\" t=\"inlineStr\"><is><t>") + xmlEscaped(row.at(c)) +
              QStringLiteral("</t></is></c>");
    }
    text += QStringLiteral("</row>");
  }
  text += QStringLiteral("</sheetData></worksheet>");
  return text.toUtf8();
}

// Builds the whole archive in memory. The buffer is declared before the zip object and so outlives
// it, which matters because the zip object writes through it.
QByteArray buildXlsx(const QList<QStringList>& rows) {
  const QList<std::pair<QString, QByteArray>> entries{
      {QStringLiteral("[Content_Types].xml"), contentTypesXml()},
      {QStringLiteral("_rels/.rels"), rootRelsXml()},
      {QStringLiteral("xl/workbook.xml"), workbookXml()},
      {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelsXml()},
      {QStringLiteral("xl/styles.xml"), stylesXml()},
      {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(rows)}};
  QByteArray archive;
  QBuffer buffer(&archive);
  QuaZip zip(&buffer);
  if (!zip.open(QuaZip::mdCreate)) fail(QStringLiteral("The Excel file could not be built."));
  for (const auto& [name, bytes] : entries) {
    QuaZipFile file(&zip);
    // A short write counts as a failure too, so a cut-off part never ends up in a returned
    // workbook.
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED,
                   Z_DEFAULT_COMPRESSION) ||
        file.write(bytes) != bytes.size()) {
      fail(QStringLiteral("The Excel file could not be built."));
    }
    file.close();
  }
  // Closing writes the zip directory at the end of the archive. The bytes are complete only after
  // this, so the error check and the return must come later.
  zip.close();
  if (zip.getZipError() != 0) fail(QStringLiteral("The Excel file could not be built."));
  return archive;
}

QString strictUtf8(const QByteArray& bytes, const QString& what) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The decoder converts only when its result becomes a QString, so the error flag means something
  // only after this line.
  QString text = decoder(bytes);
  if (decoder.hasError()) fail(what + QStringLiteral(" is not valid UTF-8 text."));
  return text;
}

// Reads to the end in chunks of 64 KB and checks the limit before each append, so the result never
// grows past it. Exactly `limit` bytes are accepted. Counting the bytes that really arrive makes
// the cap independent of any size a file or archive states about itself.
QByteArray readBounded(QIODevice& device, qint64 limit, const QString& tooLarge) {
  QByteArray bytes;
  char chunk[64 * 1024];
  for (;;) {
    const qint64 read = device.read(chunk, sizeof chunk);
    if (read < 0) fail(QStringLiteral("The Excel file could not be read."));
    if (read == 0) break;
    if (bytes.size() + read > limit) fail(tooLarge);
    bytes.append(chunk, read);
  }
  return bytes;
}

// The entry by its exact name (letter case counts), inflated with a cap on its size;
// nothing when the archive has no such entry.
std::optional<QByteArray> zipEntry(QuaZip& zip, const QString& name) {
  if (!zip.setCurrentFile(name, QuaZip::csSensitive)) return std::nullopt;
  QuaZipFile file(&zip);
  if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("The Excel file could not be read."));
  const QByteArray bytes = readBounded(file, InventoryImportExportService::kMaxEntryBytes,
                                       QStringLiteral("The Excel file is too large to import."));
  file.close();
  // The zip library compares the checksum when a fully read entry is closed, so damaged content
  // shows up only here and not during the reads.
  if (file.getZipError() != 0) fail(QStringLiteral("The Excel file is damaged."));
  return bytes;
}

// Element names are compared as written, prefix included.
void startXml(QXmlStreamReader& reader) { reader.setNamespaceProcessing(false); }

// Entities declared in a document type could expand without bound; workbooks never
// carry one.
void refuseDtd(const QXmlStreamReader& reader) {
  if (reader.tokenType() == QXmlStreamReader::DTD) {
    fail(QStringLiteral("The Excel file holds a document type declaration and cannot be imported."));
  }
}

// Belongs after each reading loop: atEnd() is also true once the reader has met an error, so
// without this check a broken document would look like one that simply ended early.
void checkXml(const QXmlStreamReader& reader) {
  if (reader.hasError()) fail(QStringLiteral("The Excel file is damaged: ") + reader.errorString());
}

// The inner text of the current element and everything below it; leaves the reader on
// its end tag.
QString innerText(QXmlStreamReader& reader) {
  QString text;
  // Depth 1 stands for the element the reader is on. A nested start tag raises it and an end tag
  // lowers it, so 0 is reached at that element's own end tag.
  int depth = 1;
  while (depth > 0 && !reader.atEnd()) {
    reader.readNext();
    refuseDtd(reader);
    switch (reader.tokenType()) {
      case QXmlStreamReader::StartElement: ++depth; break;
      case QXmlStreamReader::EndElement: --depth; break;
      case QXmlStreamReader::Characters:
      case QXmlStreamReader::EntityReference: text += reader.text(); break;
      default: break;
    }
  }
  checkXml(reader);
  return text;
}

// Every `t` below the current element (merged rich-text runs); leaves the reader on its
// end tag.
QString joinedTexts(QXmlStreamReader& reader) {
  QString text;
  int depth = 1;
  while (depth > 0 && !reader.atEnd()) {
    reader.readNext();
    refuseDtd(reader);
    if (reader.isStartElement()) {
      if (reader.qualifiedName() == u"t") {
        // innerText consumes the end tag of `t` as well, so the depth must not be raised for this
        // element.
        text += innerText(reader);
      } else {
        ++depth;
      }
    } else if (reader.isEndElement()) {
      --depth;
    }
  }
  checkXml(reader);
  return text;
}

QStringList readSharedStrings(const QByteArray& bytes) {
  QXmlStreamReader reader(strictUtf8(bytes, QStringLiteral("The Excel file")));
  startXml(reader);
  QStringList strings;
  while (!reader.atEnd()) {
    reader.readNext();
    refuseDtd(reader);
    // A cell refers to a shared string by its position, so an `si` without text must still add an
    // empty entry; skipping it would shift all later strings.
    if (reader.isStartElement() && reader.qualifiedName() == u"si") strings << joinedTexts(reader);
  }
  checkXml(reader);
  return strings;
}

// The zero-based column of a cell reference, read as a base 26 number whose digits run from 1 to
// 26. For AB12, A gives 1, B gives 1 * 26 + 2 = 28, the digit 1 ends the loop and the result is
// 27. Lower-case letters work too. A missing reference gives 0, which makes parseXlsx put the cell
// right after the previous one.
int columnIndex(QStringView reference) {
  qint64 number = 0;
  for (const QChar c : reference) {
    const QChar upper = c.toUpper();
    if (upper < u'A' || upper > u'Z') break;
    number = number * 26 + (upper.unicode() - u'A' + 1);
    // A reference far beyond any sheet's last column would pad the row without end.
    if (number > 16384)
      fail(QStringLiteral("The Excel file is damaged: a cell lies beyond the last column."));
  }
  return int(std::max<qint64>(number - 1, 0));
}

// One `c` element: the reader stands on its start tag and ends on its end tag.
QString cellText(QXmlStreamReader& reader, const QStringList& shared) {
  const QString type = reader.attributes().value(QStringLiteral("t")).toString();
  // Inline strings keep their text in `t` elements and have no `v`; this is the form sheetXml
  // writes.
  if (type == u"inlineStr") return joinedTexts(reader);
  QString value;
  bool seenValue = false;
  int depth = 1;
  while (depth > 0 && !reader.atEnd()) {
    reader.readNext();
    refuseDtd(reader);
    if (reader.isStartElement()) {
      // Only the first `v` directly below the cell counts. Other children, such as a formula, are
      // stepped over, so a formula cell yields the result saved in the file.
      if (depth == 1 && !seenValue && reader.qualifiedName() == u"v") {
        value = innerText(reader);
        seenValue = true;
      } else {
        ++depth;
      }
    } else if (reader.isEndElement()) {
      --depth;
    }
  }
  checkXml(reader);
  // Any type other than a shared string returns the raw content of `v`, so a number arrives as the
  // digits stored in the file, without the cell's display format.
  if (type != u"s") return value;
  bool ok = false;
  const int index = value.trimmed().toInt(&ok);
  // An index that is no number or lies outside the table gives an empty cell instead of stopping
  // the import.
  return ok && index >= 0 && index < shared.size() ? shared.at(index) : QString();
}

// Cells holding only spaces count as empty. The parsers use this to drop blank rows, and
// planImportRows applies it again because its rows may come from another caller.
bool hasContent(const QStringList& row) {
  return std::any_of(row.cbegin(), row.cend(), [](const QString& cell) { return !cell.trimmed().isEmpty(); });
}

// A CSV cell written with a guard apostrophe in front of a formula-like text reads back
// as the text itself.
QString unguarded(const QString& cell) {
  // Removes a single apostrophe: '=A1 becomes =A1, and ''=A1 becomes '=A1. An ordinary text such
  // as 'tis keeps its apostrophe, because no formula character follows.
  if (cell.startsWith(u'\'') && startsLikeFormula(cell)) return cell.mid(1);
  return cell;
}

// Text that is not a finite number becomes 0, and so does an empty cell. For a sale price
// validateDraft then reports it; for the other numbers 0 is an accepted value.
double numberOf(const QString& text) {
  QString cleaned = text;
  // Every comma is taken as a digit separator: 1,250.50 reads as 1250.5, and 12,5 reads as 125.
  cleaned.remove(u',');
  bool ok = false;
  const double value = cleaned.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0;
}

// Makes the lookup keys for stored products and categories. planImportRows has to fold the
// imported texts the same way, trimmed and in lower case, or nothing would match.
QString lowerKey(const QString& text) { return text.trimmed().toLower(); }

}  // namespace

QString InventoryImportExportService::columnLetters(int column) {
  QString letters;
  // There is no zero digit in column letters, hence the n - 1 in each step. For 28: 27 % 26 = 1
  // gives B, n becomes 27 / 26 = 1, then 0 % 26 = 0 gives A, so the result is AB. Zero or a
  // negative column gives an empty text.
  for (int n = column; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + (n - 1) % 26));
  return letters;
}

QString InventoryImportExportService::numberText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  // Whole numbers carry no decimals and all others exactly two: 620 gives 620, 12.5 gives 12.50
  // and 0.126 is rounded to 0.13.
  if (value == std::round(value)) return QString::number(value, 'f', 0);
  return QString::number(value, 'f', 2);
}

// Reduces a header to ASCII letters and digits in lower case, so that Product Name, product_name
// and PRODUCT-NAME all become productname. The keys planImportRows asks for must be written in
// this reduced form.
QString InventoryImportExportService::headerKey(const QString& header) {
  QString key;
  for (const QChar c : header.toLower()) {
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) key += c;
  }
  return key;
}

// The extension is passed without its dot. Year, month and day in this order make the names sort
// by date.
QString InventoryImportExportService::proposedExportName(const QDate& date, const QString& extension) {
  return QStringLiteral("storvella-inventory-") + date.toString(QStringLiteral("yyyy-MM-dd")) + u'.' +
         extension;
}

QList<QStringList> InventoryImportExportService::inventoryRows(const QList<StockListItem>& products) {
  // Collects the template keys of all products first, because every row needs the same columns. A
  // product without one of the keys gets an empty cell there.
  QSet<QString> keySet;
  for (const StockListItem& product : products) {
    for (const auto& entry : product.templateFields) keySet.insert(entry.first);
  }
  QStringList keys(keySet.cbegin(), keySet.cend());
  // A set has no fixed order, so without sorting the columns could change places from one export
  // to the next.
  std::sort(keys.begin(), keys.end());  // by UTF-16 code units: capitals first

  QList<QStringList> rows;
  rows.reserve(products.size() + 1);
  QStringList header = fixedHeaders();
  for (const QString& key : keys) header << templatePrefix + key;
  rows << header;
  // The cells follow the order of fixedHeaders. The current stock goes under Opening Stock, the
  // column from which an import reads the stock.
  for (const StockListItem& p : products) {
    QStringList row{p.name,
                    p.category,
                    p.hsnCode.value_or(QString()),
                    p.description.value_or(QString()),
                    p.sku.value_or(QString()),
                    p.barcode.value_or(QString()),
                    p.unit,
                    numberText(p.salePrice),
                    numberText(p.purchasePrice),
                    numberText(p.gstRate),
                    numberText(p.currentStock),
                    numberText(p.minimumStock)};
    for (const QString& key : keys) row << p.templateFields.value(key);
    rows << row;
  }
  return rows;
}

QString InventoryImportExportService::buildInventoryCsv(const QList<StockListItem>& products) const {
  const QList<QStringList> rows = inventoryRows(products);
  // Columns that hold numbers are written by this program and never look like formulas.
  static const QSet<int> numberColumns{7, 8, 9, 10, 11};
  QString text;
  for (qsizetype r = 0; r < rows.size(); ++r) {
    // The line break goes between rows, so the text does not end with one.
    if (r > 0) text += QStringLiteral("\r\n");
    const QStringList& row = rows.at(r);
    for (qsizetype c = 0; c < row.size(); ++c) {
      if (c > 0) text += u',';
      const QString& cell = row.at(c);
      // The header row needs no guard, since its texts are the fixed names or begin with the
      // template prefix. Number columns are left out so that a value such as -5 stays a number; a
      // description of -5 is written as '-5, and parseCsv removes the apostrophe.
      const bool guard = r > 0 && !numberColumns.contains(int(c)) && startsLikeFormula(cell);
      text += csvCell(guard ? u'\'' + cell : cell);
    }
  }
  return text;
}

// No guard apostrophes are added here: the cells are typed as strings, so a leading = is not
// evaluated, and parseXlsx would not take an apostrophe away again.
QByteArray InventoryImportExportService::buildInventoryXlsx(const QList<StockListItem>& products) const {
  return buildXlsx(inventoryRows(products));
}

// The sample row must follow fixedHeaders: 620 is the sale price, 540 the purchase price, 5 the
// GST rate, 10 the opening stock and 2 the minimum stock. Nothing marks it as a sample, so a
// template imported unchanged plans this product.
QByteArray InventoryImportExportService::buildTemplateXlsx() const {
  return buildXlsx({fixedHeaders(),
                    {QStringLiteral("Premium Rice 5kg"), QStringLiteral("Grocery"), QStringLiteral("1006"),
                     QStringLiteral("Long grain bag"), QStringLiteral("RICE-5KG"),
                     QStringLiteral("890000000001"), QStringLiteral("bag"), QStringLiteral("620"),
                     QStringLiteral("540"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("2")}});
}

// Walks the text one character at a time and remembers only whether it is inside quotes. Commas
// and line breaks end a cell or a row only outside quotes, so a quoted description may span
// several lines.
QList<QStringList> InventoryImportExportService::parseCsv(const QString& text) {
  QList<QStringList> rows;
  QStringList row;
  QString cell;
  bool quoted = false;
  auto endCell = [&] {
    row << unguarded(cell);
    cell.clear();
  };
  auto endRow = [&] {
    endCell();
    // Blank rows are dropped here, so they do not use up the limit on kept rows.
    if (hasContent(row)) rows << row;
    row.clear();
  };
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size && rows.size() < kRowsKept; ++i) {
    const QChar c = text.at(i);
    if (c == u'"') {
      // Inside quotes, two quotes stand for one and the second is skipped. Any other quote
      // switches the state and is not kept, even in the middle of a cell: ab"c,d"e reads as the
      // single cell abc,de.
      if (quoted && i + 1 < size && text.at(i + 1) == u'"') {
        cell += u'"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == u',' && !quoted) {
      endCell();
    } else if ((c == u'\r' || c == u'\n') && !quoted) {
      // A carriage return followed by a line feed is one line break; a carriage return or a line
      // feed alone ends the row as well.
      if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') ++i;
      endRow();
    } else {
      cell += c;
    }
  }
  // The last row may have no line break behind it. After a final line break, or for an empty text,
  // this adds nothing because the row is blank. It is skipped when the loop stopped at the row
  // limit.
  if (rows.size() < kRowsKept) endRow();
  return rows;
}

QList<QStringList> InventoryImportExportService::parseXlsx(const QByteArray& bytes) {
  // QBuffer needs an array it may change, while the parameter is const. The copy and the buffer
  // are declared before the zip object so that they outlive it.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  QuaZip zip(&buffer);
  if (!zip.open(QuaZip::mdUnzip)) fail(QStringLiteral("The file is not a valid Excel workbook."));
  const std::optional<QByteArray> sheet = zipEntry(zip, QStringLiteral("xl/worksheets/sheet1.xml"));
  if (!sheet) fail(QStringLiteral("XLSX file does not contain sheet1."));
  const std::optional<QByteArray> sharedBytes = zipEntry(zip, QStringLiteral("xl/sharedStrings.xml"));
  // The string table is optional: a workbook whose texts are all inline, like the ones built here,
  // has none.
  const QStringList shared = sharedBytes ? readSharedStrings(*sharedBytes) : QStringList();

  QXmlStreamReader reader(strictUtf8(*sheet, QStringLiteral("The Excel file")));
  startXml(reader);
  QList<QStringList> rows;
  // Stops once enough rows are kept, so the rest of a very long sheet is not parsed.
  while (!reader.atEnd() && rows.size() < kRowsKept) {
    reader.readNext();
    refuseDtd(reader);
    if (!reader.isStartElement() || reader.qualifiedName() != u"row") continue;
    QStringList row;
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
      reader.readNext();
      refuseDtd(reader);
      if (reader.isStartElement()) {
        if (depth == 1 && reader.qualifiedName() == u"c") {
          // A sheet may leave out empty cells, so gaps are filled by the cell's reference. If A2
          // is followed by D2, the row holds one cell, column is 3, two empty cells are added and
          // D2 lands at index 3.
          const int column = columnIndex(reader.attributes().value(QStringLiteral("r")));
          while (row.size() < column) row << QString();
          row << cellText(reader, shared);
        } else {
          ++depth;
        }
      } else if (reader.isEndElement()) {
        --depth;
      }
    }
    // Rows are taken in document order; their own row numbers are not read.
    if (hasContent(row)) rows << row;
  }
  checkXml(reader);
  return rows;
}

// Returns all messages that apply, not just the first, and an empty list for a valid draft.
// Lengths are measured on trimmed text.
QStringList InventoryImportExportService::validateDraft(const InventoryProductDraft& draft) {
  QStringList messages;
  if (draft.name.trimmed().size() < 2) messages << QStringLiteral("Product name is required.");
  if (draft.category.trimmed().isEmpty()) messages << QStringLiteral("Category is required.");
  if (draft.unit.trimmed().isEmpty()) messages << QStringLiteral("Unit is required.");
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // as well.
  if (!(draft.salePrice > 0)) messages << QStringLiteral("Sale Price must be greater than zero.");
  if (draft.purchasePrice < 0 || draft.openingStock < 0 || draft.minimumStock < 0 || draft.gstRate < 0) {
    messages << QStringLiteral("Price, stock, and GST values cannot be negative.");
  }
  for (const double value :
       {draft.salePrice, draft.purchasePrice, draft.gstRate, draft.openingStock, draft.minimumStock}) {
    if (isShopValue(value)) continue;
    messages << QStringLiteral("Price, stock, and GST values are too large.");
    // One message covers all five values, so the first one out of range ends the loop.
    break;
  }
  if (draft.hsnCode.trimmed().size() > 8 || draft.sku.trimmed().size() > 50 ||
      draft.barcode.trimmed().size() > 50) {
    messages << QStringLiteral("Check HSN, SKU, and barcode length.");
  }
  return messages;
}

// Works in three stages: it finds the columns from the header, indexes the categories and stored
// products by lower-case keys, then turns each data row into one item. Every data row gets an
// item, also one with errors, so the caller can show what is wrong with it.
InventoryImportPlan InventoryImportExportService::planImportRows(const QStringList& categories,
                                                                 const QList<StockListItem>& products,
                                                                 const QList<QStringList>& rows,
                                                                 const QString& fileName) const {
  if (rows.isEmpty()) fail(QStringLiteral("Import file is empty."));
  const QStringList& header = rows.first();
  QHash<QString, qsizetype> columnOfKey;  // a later column with the same key wins
  QList<std::pair<QString, qsizetype>> templateColumns;
  for (qsizetype c = 0; c < header.size(); ++c) {
    const QString trimmed = header.at(c).trimmed();
    // Template columns are kept apart with their key as written after the colon: "Template: Shelf
    // Life" gives the key "Shelf Life". Passing it through headerKey would lose its capitals and
    // spaces. A header with nothing after the colon is ignored.
    if (trimmed.startsWith(QStringLiteral("template:"), Qt::CaseInsensitive)) {
      const QString key = trimmed.mid(trimmed.indexOf(u':') + 1).trimmed();
      if (!key.isEmpty()) templateColumns.append({key, c});
      continue;
    }
    columnOfKey.insert(headerKey(header.at(c)), c);
  }
  if (!columnOfKey.contains(QStringLiteral("productname")))
    fail(QStringLiteral("Product Name column is required."));

  // Holds pointers into `rows`, which stays unchanged during the call, so no row is copied.
  QList<const QStringList*> dataRows;
  for (qsizetype r = 1; r < rows.size(); ++r) {
    if (hasContent(rows.at(r))) dataRows << &rows.at(r);
  }
  if (dataRows.size() > InventoryImportPlan::kMaxRows) {
    fail(QStringLiteral("Import supports up to %1 products at a time.").arg(InventoryImportPlan::kMaxRows));
  }

  QHash<QString, QString> categoryOf;
  for (const QString& category : categories) categoryOf.insert(lowerKey(category), category);
  // The category for rows that name none or an unknown one: Other when it exists in exactly this
  // spelling, else the first in the list. Without any categories it is empty, and validateDraft
  // then reports the row.
  const QString fallback = categories.contains(QStringLiteral("Other")) ? QStringLiteral("Other")
                           : categories.isEmpty()                       ? QString()
                                                                        : categories.first();

  QHash<QString, const StockListItem*> byBarcode, bySku, byName;
  for (const StockListItem& product : products) {
    const QString barcode = lowerKey(product.barcode.value_or(QString()));
    const QString sku = lowerKey(product.sku.value_or(QString()));
    // When several stored products share a barcode, SKU or name, the first in the list is the one
    // matched. Empty barcodes and SKUs are left out, or all products without one would look alike.
    // The pointers lead into `products`, which must outlive the maps.
    if (!barcode.isEmpty() && !byBarcode.contains(barcode)) byBarcode.insert(barcode, &product);
    if (!sku.isEmpty() && !bySku.contains(sku)) bySku.insert(sku, &product);
    const QString name = lowerKey(product.name);
    if (!byName.contains(name)) byName.insert(name, &product);
  }

  QHash<QString, qint64> firstBarcodeRow, firstSkuRow, firstNameRow;
  InventoryImportPlan plan;
  plan.fileName = fileName;
  plan.items.reserve(dataRows.size());
  for (qsizetype index = 0; index < dataRows.size(); ++index) {
    const QStringList& row = *dataRows.at(index);
    // The header counts as row 1, so index 0 is row 2. Only rows with content are counted.
    const qint64 rowNumber = index + 2;
    auto has = [&](const char* key) { return columnOfKey.contains(QLatin1String(key)); };
    auto value = [&](const char* key) {
      const qsizetype column = columnOfKey.value(QLatin1String(key), -1);
      // A row may be shorter than the header; a cell it lacks reads as empty, just like a column
      // the file does not have.
      return column >= 0 && column < row.size() ? row.at(column).trimmed() : QString();
    };

    InventoryProductDraft draft;
    draft.name = value("productname");
    draft.categoryText = value("category");
    if (draft.categoryText.isEmpty()) {
      draft.category = fallback;
      // An empty category is not reported as unknown; it simply takes the fallback. A text that
      // matches no category takes the fallback too, but with categoryMatched false and the
      // original kept in categoryText.
      draft.categoryMatched = true;
    } else {
      const auto found = categoryOf.constFind(draft.categoryText.toLower());
      draft.categoryMatched = found != categoryOf.cend();
      draft.category = draft.categoryMatched ? *found : fallback;
    }
    draft.hsnCode = value("hsncode");
    draft.description = value("description");
    draft.sku = value("sku");
    draft.barcode = value("barcode");
    draft.unit = value("unit");
    if (draft.unit.isEmpty()) draft.unit = QStringLiteral("piece");
    draft.salePrice = numberOf(value("saleprice"));
    draft.purchasePrice = numberOf(value("purchaseprice"));
    draft.gstRate = numberOf(value("gstrate"));
    draft.openingStock = numberOf(value("openingstock"));
    draft.minimumStock = numberOf(value("minimumstock"));
    for (const auto& [key, column] : templateColumns) {
      const QString cell = column < row.size() ? row.at(column).trimmed() : QString();
      if (!cell.isEmpty()) draft.templateFields.insert(key, cell);
    }

    InventoryImportItem item;
    item.rowNumber = rowNumber;
    const QString barcode = draft.barcode.toLower();
    const QString sku = draft.sku.toLower();
    const QString name = draft.name.toLower();
    // The keys come from the file's own cells, before stored values are filled in below, so a row
    // is matched only by what it really contains.
    const StockListItem* barcodeMatch = barcode.isEmpty() ? nullptr : byBarcode.value(barcode);
    const StockListItem* skuMatch = sku.isEmpty() ? nullptr : bySku.value(sku);
    const StockListItem* nameMatch = name.isEmpty() ? nullptr : byName.value(name);
    if (barcodeMatch)
      item.duplicates << InventoryDuplicateMatch{InventoryDuplicateType::barcode, *barcodeMatch, {}};
    // A stored product is listed once, under the strongest match: barcode, then SKU, then name. If
    // the barcode and the name lead to product A and the SKU to product B, the item gets a barcode
    // match for A and an SKU match for B, and no name match.
    if (skuMatch && (!barcodeMatch || skuMatch->id != barcodeMatch->id)) {
      item.duplicates << InventoryDuplicateMatch{InventoryDuplicateType::sku, *skuMatch, {}};
    }
    if (nameMatch && (!barcodeMatch || nameMatch->id != barcodeMatch->id) &&
        (!skuMatch || nameMatch->id != skuMatch->id)) {
      item.duplicates << InventoryDuplicateMatch{InventoryDuplicateType::productName, *nameMatch, {}};
    }
    auto repeat = [&](QHash<QString, qint64>& seen, const QString& key, InventoryDuplicateType type) {
      if (key.isEmpty()) return;
      const auto found = seen.constFind(key);
      if (found != seen.cend()) item.duplicates << InventoryDuplicateMatch{type, std::nullopt, *found};
    };
    // The checks against earlier rows come before this row is entered below, or each row would be
    // reported as a repeat of itself.
    repeat(firstBarcodeRow, barcode, InventoryDuplicateType::importBarcode);
    repeat(firstSkuRow, sku, InventoryDuplicateType::importSku);
    repeat(firstNameRow, name, InventoryDuplicateType::importProductName);
    // Keeps the first row number for a key already seen. With the same barcode in rows 2, 5 and 9,
    // both 5 and 9 point to row 2.
    if (!barcode.isEmpty()) firstBarcodeRow.insert(barcode, firstBarcodeRow.value(barcode, rowNumber));
    if (!sku.isEmpty()) firstSkuRow.insert(sku, firstSkuRow.value(sku, rowNumber));
    if (!name.isEmpty()) firstNameRow.insert(name, firstNameRow.value(name, rowNumber));

    // Must come after the matches are collected, since they are what links the item to a stored
    // product. Repeats within the file carry no product, only a row number.
    const StockListItem* existing = item.existingProduct();
    item.action = existing ? InventoryImportAction::updateExisting : InventoryImportAction::createNew;
    // Updating a stored product changes only what the file holds: a column the file
    // lacks keeps the stored value instead of resetting it to zero or a default.
    if (existing) {
      // What counts is whether the column exists, not whether the cell is filled. An empty cell
      // under an existing header is taken as the new value: an empty description clears the stored
      // one, and an empty purchase price becomes 0.
      if (!has("category")) {
        draft.category = existing->category;
        draft.categoryMatched = true;
      }
      if (!has("hsncode")) draft.hsnCode = existing->hsnCode.value_or(QString());
      if (!has("description")) draft.description = existing->description.value_or(QString());
      if (!has("sku")) draft.sku = existing->sku.value_or(QString());
      if (!has("barcode")) draft.barcode = existing->barcode.value_or(QString());
      if (!has("unit")) draft.unit = existing->unit;
      if (!has("saleprice")) draft.salePrice = existing->salePrice;
      if (!has("purchaseprice")) draft.purchasePrice = existing->purchasePrice;
      if (!has("gstrate")) draft.gstRate = existing->gstRate;
      // The stock column stands for the current stock on an update, so a file without it leaves
      // the quantity as it is.
      if (!has("openingstock")) draft.openingStock = existing->currentStock;
      if (!has("minimumstock")) draft.minimumStock = existing->minimumStock;
      // Starts from the stored fields, so keys without a column in the file survive. For a key
      // with a column, an empty cell removes the field and a filled one sets it.
      StringMap fields = existing->templateFields;
      for (const auto& [key, column] : templateColumns) {
        const QString cell = column < row.size() ? row.at(column).trimmed() : QString();
        if (cell.isEmpty()) {
          fields.remove(key);
        } else {
          fields.insert(key, cell);
        }
      }
      draft.templateFields = fields;
    }
    item.draft = std::move(draft);
    // Validation runs on the finished draft, so a value taken over from the stored product can
    // satisfy a rule that the file alone would not.
    const QStringList messages = validateDraft(item.draft);
    if (!messages.isEmpty()) item.error = messages.join(u' ');
    plan.items << std::move(item);
  }
  return plan;
}

InventoryImportPlan InventoryImportExportService::planImportFile(const QStringList& categories,
                                                                 const QList<StockListItem>& products,
                                                                 const QString& path) const {
  // A pipe or a device would block the open or the read until something writes to it.
  if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
    fail(QStringLiteral("The import file is not a regular file."));
  // A path that does not exist passes the check above and is reported here, when opening fails.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("The import file could not be opened."));
  if (file.size() > kMaxFileBytes) fail(QStringLiteral("The import file is too large."));
  // The limit is applied again while reading, because the size reported above may no longer be
  // true, for example when the file is still growing.
  const QByteArray bytes = readBounded(file, kMaxFileBytes, QStringLiteral("The import file is too large."));
  // The part after the last slash, or the whole path when nothing follows it.
  const QString fileName = path.section(u'/', -1).isEmpty() ? path : path.section(u'/', -1);
  // Only the extension decides, in any letter case. Every other file is treated as a workbook, and
  // parseXlsx refuses it if it is not a zip archive.
  const bool isCsv = path.toLower().section(u'.', -1) == u"csv";
  const QList<QStringList> rows =
      isCsv ? parseCsv(strictUtf8(bytes, QStringLiteral("The CSV file"))) : parseXlsx(bytes);
  return planImportRows(categories, products, rows, fileName);
}
