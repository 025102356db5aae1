/*
 * Checks the inventory export and import service from both ends: the CSV and workbook bytes it
 * builds are compared with stored golden files, and the rows, plans and error texts it derives
 * from incoming files are compared with literals. The helpers at the top make products, pack and
 * unpack zip archives in memory and turn a thrown state error into a string. Import tests enter at
 * three depths: the raw parsers, planImportRows with ready-made rows, and planImportFile with a
 * real path, which also covers the file checks. The tests share just constants and build their own
 * service objects and folders, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <future>
#include <limits>

#include "core/stock/inventory_import_export_service.h"
#include "support/state_error_of.h"
#include "support/temp_data_dir.h"

namespace {

using Service = InventoryImportExportService;

// The category list handed to the import planner. Text that matches no entry ends up as "Other",
// so that entry has to stay for the expectations on unmatched and blank categories to hold.
const QStringList kCategories{"Grocery",  "Electronics", "Clothing",        "Medicine",
                              "Hardware", "Stationery",  "Food & Beverage", "Other"};

// Builds a product with fixed prices, stock, tax rate and unit. An empty barcode or SKU leaves the
// field as it was constructed instead of storing an empty text.
// PriceOnlyFileKeepsTheOtherStoredValues compares against these numbers (40, 5, 12, 3, "kg"), and
// the golden files depend on them too, so a change here reaches well beyond one test.
StockListItem product(QString id, QString name, QString barcode = {}, QString sku = {}) {
  StockListItem p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.category = QStringLiteral("Grocery");
  p.unit = QStringLiteral("kg");
  p.salePrice = 50;
  p.purchasePrice = 40;
  p.gstRate = 5;
  p.currentStock = 12;
  p.minimumStock = 3;
  if (!barcode.isEmpty()) p.barcode = barcode;
  if (!sku.isEmpty()) p.sku = sku;
  return p;
}

// Three products that cover quoting, escaping, number texts, line feeds and template keys.
QList<StockListItem> sampleProducts() {
  StockListItem rice = product("p1", "Rice \"Basmati\" & <Gold>", "8901", "RICE-1");
  rice.hsnCode = "1006";
  rice.description = "Long grain\nbag";
  // A whole price and a fractional stock exercise both number forms: 620.0 is written as "620",
  // 2.5 as "2.50".
  rice.salePrice = 620.0;
  rice.currentStock = 2.5;
  rice.templateFields.insert("mrp", "650");
  StockListItem tea = product("p2", "Chai's Tea");
  // A third has no finite decimal form, so the export has to round it to "0.33". The exact value
  // cannot survive a round trip.
  tea.purchasePrice = 1.0 / 3.0;
  tea.templateFields.insert("brand", "Tata");
  // "MRP" here and "mrp" on the rice differ in case alone and must stay two separate template
  // columns.
  tea.templateFields.insert("MRP", "99");
  // The name and the category both begin with a character that a spreadsheet may take as the start
  // of a formula, which brings the CSV guard into play.
  StockListItem formula = product("p3", "=HYPERLINK(\"x\")");
  formula.category = "@home";
  return {rice, tea, formula};
}

// Reads the archive into a map from entry name to content. The map sorts by name and so loses the
// order in the archive; a caller that cares about it passes a list, which receives the names as
// they are met. The local copy is needed because QBuffer works on a non-const byte array.
std::map<QString, QByteArray> unzip(const QByteArray& archive, QStringList* order = nullptr) {
  QByteArray copy = archive;
  QBuffer buffer(&copy);
  QuaZip zip(&buffer);
  EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
  std::map<QString, QByteArray> entries;
  for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
    QuaZipFile file(&zip);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    if (order) *order << zip.getCurrentFileName();
    entries[zip.getCurrentFileName()] = file.readAll();
  }
  return entries;
}

// Packs the given entries in list order, with names taken as they are, so tests can produce
// workbooks with wrong, missing or malformed parts.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>>& entries) {
  QByteArray archive;
  QBuffer buffer(&archive);
  QuaZip zip(&buffer);
  zip.open(QuaZip::mdCreate);
  for (const auto& [name, bytes] : entries) {
    QuaZipFile file(&zip);
    file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, 9);
    file.write(bytes);
    file.close();
  }
  // Closing writes the zip's central directory into the buffer. Returning the bytes before this
  // would hand out an archive that no reader can open.
  zip.close();
  return archive;
}

// Wraps row markup in the smallest worksheet these tests need; the caller is responsible for
// well-formed rows.
QByteArray sheetOf(const QByteArray& rowsXml) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet><sheetData>" + rowsXml +
         "</sheetData></worksheet>";
}

// Plans the rows against an empty catalogue and returns the error text. When planning succeeds the
// result is "<no error>", which RowLimitBoundary relies on for its 5000-row case.
QString planError(const QList<QStringList>& rows) {
  return stateErrorOf([&] { Service().planImportRows(kCategories, {}, rows, "f.csv"); });
}

// The QFile goes out of scope on return, which flushes and closes it, so the content is on disk
// before the caller uses the path. The path is valid as long as the temporary folder lives.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return file.fileName();
}

const QStringList kHeader{"Product Name",  "Category",     "HSN Code",   "Description",    "SKU",
                          "Barcode",       "Unit",         "Sale Price", "Purchase Price", "GST Rate",
                          "Opening Stock", "Minimum Stock"};

}  // namespace

// ---- export files ----

TEST(InventoryExport, CsvMatchesGoldenFile) {
  // Compares bytes, so quoting, line ends, number texts and column order all count.
  const QString csv = Service().buildInventoryCsv(sampleProducts());
  EXPECT_EQ(csv.toUtf8(), readTestData("inventory_files/inventory.csv"));
  // No products: the header line alone, no line end.
  EXPECT_EQ(Service().buildInventoryCsv({}),
            "\"Product Name\",\"Category\",\"HSN Code\",\"Description\",\"SKU\",\"Barcode\",\"Unit\","
            "\"Sale Price\",\"Purchase Price\",\"GST Rate\",\"Opening Stock\",\"Minimum Stock\"");
}

TEST(InventoryExport, WorkbookPartsMatchGoldenFilesInOrder) {
  // Both workbooks go through the same checks because five of their six parts are identical; the
  // worksheet is the one part with its own golden file.
  for (const auto& [archive, sheetGolden] :
       {std::pair{Service().buildInventoryXlsx(sampleProducts()), QString("inventory_sheet1.xml")},
        std::pair{Service().buildTemplateXlsx(), QString("template_sheet1.xml")}}) {
    QStringList order;
    const auto entries = unzip(archive, &order);
    // Compares the recorded order as well as the names, since the map alone would hide parts that
    // had changed places.
    EXPECT_EQ(order,
              (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                           "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/worksheets/sheet1.xml"}));
    EXPECT_EQ(entries.at("[Content_Types].xml"), readTestData("inventory_files/content_types.xml"));
    EXPECT_EQ(entries.at("_rels/.rels"), readTestData("inventory_files/rels.xml"));
    EXPECT_EQ(entries.at("xl/workbook.xml"), readTestData("inventory_files/workbook.xml"));
    EXPECT_EQ(entries.at("xl/_rels/workbook.xml.rels"), readTestData("inventory_files/workbook_rels.xml"));
    EXPECT_EQ(entries.at("xl/styles.xml"), readTestData("inventory_files/styles.xml"));
    EXPECT_EQ(entries.at("xl/worksheets/sheet1.xml"), readTestData("inventory_files/" + sheetGolden));
  }
}

TEST(InventoryExport, WorkbookOpensInAnIndependentReaderWithTheSameCells) {
  // Debian's interpreter carries the packaged reader; another python3 on the path may not.
  QString interpreter;
  for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
    // A missing interpreter gives a negative result and a missing module a non-zero exit code, so
    // both fall through to the next candidate. Once one is found the isEmpty test stops further
    // tries.
    if (interpreter.isEmpty() && QProcess::execute(candidate, {"-c", "import openpyxl"}) == 0)
      interpreter = candidate;
  }
  if (interpreter.isEmpty()) GTEST_SKIP() << "openpyxl is not installed";
  QTemporaryDir dir;
  const QString path = writeFile(dir, "inventory.xlsx", Service().buildInventoryXlsx(sampleProducts()));
  QProcess python;
  python.start(interpreter, {"-c",
                             "import json, sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                             "print(ws.title)\n"
                             "print(json.dumps([[c if c is not None else '' for c in r] "
                             "for r in ws.iter_rows(values_only=True)]))\n",
                             path});
  ASSERT_TRUE(python.waitForFinished(30000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  // The script prints the sheet title and then all cells as one JSON line. JSON escapes line
  // feeds, so the one inside the rice description does not add a third line to the split.
  const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines.at(0), "Inventory");
  QList<QStringList> read;
  const QJsonArray rows = QJsonDocument::fromJson(lines.at(1)).array();
  for (const QJsonValue& row : rows) read << row.toVariant().toStringList();
  // The script turns empty cells from None into empty strings, which lets the rows be compared
  // directly with the service's own table, header row included.
  EXPECT_EQ(read, Service::inventoryRows(sampleProducts()));
}

TEST(InventoryExport, TextsOfTable) {
  // Columns count from 1 and the letters have no zero digit, so the interesting points are the
  // carries: 52 is 1*26+26, "AZ", while 702 is 26*26+26, "ZZ", and 703 needs a third letter.
  const std::vector<std::pair<int, QString>> letters{{1, "A"},   {26, "Z"},  {27, "AA"},  {28, "AB"},
                                                     {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& [column, text] : letters) EXPECT_EQ(Service::columnLetters(column), text) << column;
  // Whole values lose their decimals, others get exactly two, and a value that is not a number
  // still yields a text.
  const std::vector<std::pair<double, QString>> numbers{
      {620.0, "620"},      {0, "0"},
      {18, "18"},          {2.5, "2.50"},
      {1.0 / 3.0, "0.33"}, {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
  for (const auto& [value, text] : numbers) EXPECT_EQ(Service::numberText(value), text) << value;
  EXPECT_EQ(Service::proposedExportName(QDate(2025, 3, 5), "csv"), "storvella-inventory-2025-03-05.csv");
  // Template keys: union over all products, capitals first.
  EXPECT_EQ(Service::inventoryRows(sampleProducts()).first().mid(12),
            (QStringList{"Template: MRP", "Template: brand", "Template: mrp"}));
}

// A guard quote is put before a name that starts with =, +, - or @, and the reader takes one off
// again. Names that already look guarded need another quote: if "'=x" were written unchanged, it
// would come back as "=x". "'plain" has no formula character after its quote, so the reader leaves
// it alone.
TEST(InventoryExport, FormulaLikeTextsAreGuardedInTheCsvAndReadBackUnchanged) {
  const QStringList names{"=SUM(A1)", "+91 98200", "-5 off", "@home", "'=x", "''@y", "'plain", "a=b"};
  QList<StockListItem> products;
  for (const QString& name : names) products << product("id-" + name, name);
  const QString csv = Service().buildInventoryCsv(products);
  EXPECT_TRUE(csv.contains("\"'=SUM(A1)\"")) << "a spreadsheet must not run the name as a formula";
  EXPECT_TRUE(csv.contains("\"a=b\""));
  const QList<QStringList> rows = Service::parseCsv(csv);
  // One row more than there are names, for the header; that is why the loop below reads from i +
  // 1.
  ASSERT_EQ(rows.size(), names.size() + 1);
  for (qsizetype i = 0; i < names.size(); ++i) EXPECT_EQ(rows.at(i + 1).first(), names.at(i));
}

// ---- readers ----

TEST(InventoryImportReaders, CsvCases) {
  // Besides doubled quotes and line feeds inside quotes, these cases fix looser rules: rows whose
  // cells hold nothing but blanks are dropped, a final line end adds no row, a lone carriage
  // return ends a row, and a quote in mid-field switches quoting on or off without appearing in
  // the text.
  const std::vector<std::pair<QString, QList<QStringList>>> cases{
      {"\"a\"\"\",b", {{"a\"", "b"}}},
      {"\"line\nbreak\",x\r\n", {{"line\nbreak", "x"}}},
      {"a,b\r\n\r\n , \nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"x\"y,z\"w,v", {{"xy,zw", "v"}}},
      {"a\rb", {{"a"}, {"b"}}},
      // The guard quote of a formula-like text comes off; any other quote stays.
      {"'=SUM(A1),'-5,'plain,''=x", {{"=SUM(A1)", "-5", "'plain", "'=x"}}},
  };
  for (const auto& [text, rows] : cases) EXPECT_EQ(Service::parseCsv(text), rows) << text.toStdString();
}

TEST(InventoryImportReaders, XlsxCellsSharedAndInlineStrings) {
  QStringList shared;
  // Each shared string is split over two text runs that the reader must join, so index 2 has to
  // give "s2!" and not just "s2".
  QByteArray sst = "<?xml version=\"1.0\"?><sst>";
  for (int i = 0; i < 10; ++i) sst += "<si><r><t>s" + QByteArray::number(i) + "</t></r><r><t>!</t></r></si>";
  sst += "</sst>";
  // In the first row the reference C1 skips a column, which must appear as an empty cell. Cells
  // without a reference simply follow one another. A shared index that is out of range, absent or
  // not a number gives an empty text but keeps its place, so "Rich" stays in the fifth column. Of
  // two values in one cell the first counts, and the last row, holding a single blank, disappears.
  const QByteArray sheet = sheetOf(
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c><c r=\"C1\"><v>C</v></c></row>"
      "<row><c t=\"s\"><v>2</v></c><c t=\"s\"><v>99</v></c><c t=\"s\"/><c t=\"s\"><v>x</v></c>"
      "<c t=\"inlineStr\"><is><r><t>Ri</t></r><r><t>ch</t></r></is></c><c><v>12.5</v><v>9</v></c></row>"
      "<row><c r=\"B3\"><v> </v></c></row>");
  const QList<QStringList> rows =
      Service::parseXlsx(zipOf({{"xl/sharedStrings.xml", sst}, {"xl/worksheets/sheet1.xml", sheet}}));
  EXPECT_EQ(rows, (QList<QStringList>{{"A", "", "C"}, {"s2!", "", "", "", "Rich", "12.5"}}));
}

TEST(InventoryImportReaders, RefusedFilesSayWhy) {
  QTemporaryDir dir;
  const QByteArray sheet = sheetOf("<row><c t=\"inlineStr\"><is><t>Product Name</t></is></c></row>");
  // A small archive whose one entry inflates far past the cap.
  const QByteArray bomb = zipOf({{"xl/worksheets/sheet1.xml", QByteArray(Service::kMaxEntryBytes + 1, ' ')}});
  // Guards the premise of the case: with an archive under 1 MiB, it is the inflated size that has
  // to trigger the refusal.
  ASSERT_LT(bomb.size(), 1024 * 1024);
  // The first case differs from the accepted entry name by one capital letter, so names are
  // matched with case. In bad.csv the byte E9 begins a multi-byte UTF-8 sequence that the line
  // feed then breaks off. The last case is one byte over the file limit and gets the size message
  // although its content is nothing but empty lines.
  const std::vector<std::pair<QString, QByteArray>> cases{
      {"other-sheet.xlsx", zipOf({{"xl/worksheets/Sheet1.xml", sheet}})},
      {"bomb.xlsx", bomb},
      {"bad.csv", QByteArray("Product Name\nCaf\xe9\n")},
      {"dtd.xlsx", zipOf({{"xl/worksheets/sheet1.xml",
                           "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]><worksheet/>"}})},
      {"notzip.xlsx", QByteArray("Product Name\nRice\n")},
      {"broken.xlsx", zipOf({{"xl/worksheets/sheet1.xml", "<worksheet><row></worksheet>"}})},
      {"empty.csv", QByteArray("\n \n")},
      {"huge.csv", QByteArray(Service::kMaxFileBytes + 1, '\n')},
  };
  // Matched to the cases by position, so both lists must be extended together. An empty entry
  // switches to a check of the message's beginning, leaving the detail after it open.
  const QStringList expected{"XLSX file does not contain sheet1.",
                             "The Excel file is too large to import.",
                             "The CSV file is not valid UTF-8 text.",
                             "The Excel file holds a document type declaration and cannot be imported.",
                             "The file is not a valid Excel workbook.",
                             "",
                             "Import file is empty.",
                             "The import file is too large."};
  for (size_t i = 0; i < cases.size(); ++i) {
    const QString path = writeFile(dir, cases[i].first, cases[i].second);
    const QString message = stateErrorOf([&] { Service().planImportFile(kCategories, {}, path); });
    if (expected.at(int(i)).isEmpty()) {
      EXPECT_TRUE(message.startsWith("The Excel file is damaged")) << message.toStdString();
    } else {
      EXPECT_EQ(message, expected.at(int(i))) << cases[i].first.toStdString();
    }
  }
}

// A pipe would hold the planning until something writes to it; a folder is no file either.
TEST(InventoryImportFileTest, AnythingButARegularFileIsRefusedBeforeItIsOpened) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.csv");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The folder carries a .csv ending so that its name alone gives no ground for refusal.
  ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.csv")));
  for (const QString& path : {fifo, dir.filePath("folder.csv")}) {
    // The explicit async policy forces a separate thread. A deferred call would not start until
    // get(), and the timed wait below could not notice that the planner hangs.
    auto planning = std::async(std::launch::async, [path] {
      return stateErrorOf([&] { Service().planImportFile(kCategories, {}, path); });
    });
    // Opening a pipe for reading blocks until a writer appears, so a planner that opened the file
    // first would hang here. Five seconds turns that hang into a failure.
    if (planning.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Let the blocked open go, so the test ends.
      const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
      // A non-blocking open for writing fails when nobody is reading the pipe, hence the check. If
      // it succeeds it has released the blocked reader, and closing then gives that reader an end
      // of file.
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "planning waited on " << path.toStdString();
      planning.wait();
      continue;
    }
    EXPECT_EQ(planning.get(), QStringLiteral("The import file is not a regular file.")) << path.toStdString();
  }
}

// ---- the plan ----

TEST(InventoryImportPlanTest, HeaderVariants) {
  // Case, blanks, underscores, hyphens and a leading byte order mark make no difference to the
  // column lookup; a CSV saved by a spreadsheet often starts with such a mark.
  for (const QString header :
       {"Product Name", "product_name", "PRODUCT NAME", "Product-Name", "\xEF\xBB\xBFproduct name"}) {
    const InventoryImportPlan plan =
        Service().planImportRows(kCategories, {}, {{header, "Sale Price"}, {"Rice", "10"}}, "f.csv");
    ASSERT_EQ(plan.items.size(), 1) << header.toStdString();
    EXPECT_EQ(plan.items[0].draft.name, "Rice");
  }
  // Similar titles are not guessed at: without a product name column the whole import is refused,
  // not just single rows.
  for (const QString header : {"Name", "Selling Price"}) {
    EXPECT_EQ(planError({{header}, {"Rice"}}), "Product Name column is required.");
  }
  EXPECT_EQ(planError({}), "Import file is empty.");
  // A header without products is not an error, unlike no rows at all. It gives an empty plan that
  // cannot be applied.
  const InventoryImportPlan onlyHeader =
      Service().planImportRows(kCategories, {}, {{"Product Name"}}, "f.csv");
  EXPECT_TRUE(onlyHeader.items.isEmpty());
  EXPECT_FALSE(onlyHeader.canApply());
}

TEST(InventoryImportPlanTest, ValuesAndErrors) {
  // One import row and the draft it must produce. An empty error text stands for a row without an
  // error, since the comparison uses value_or("").
  struct Case {
    QStringList row;  // name, category, unit, sale, purchase, hsn
    QString category;
    bool matched;
    QString unit;
    double sale;
    QString error;
  };
  // Category text is trimmed and matched without regard to case. An unknown one becomes "Other"
  // and is flagged as unmatched, while a blank one becomes "Other" without the flag. A blank unit
  // becomes "piece". Grouping commas are accepted, so "1,200.5" is 1200.5, but "₹10", "abc" and
  // "inf" count as 0 and so fail the price rule. Several faults in one row are joined into one
  // text with a blank between them.
  const std::vector<Case> cases{
      {{"Rice", "grocery ", "bag", "1,200.5", "5", ""}, "Grocery", true, "bag", 1200.5, ""},
      {{"Rice", "Snacks", "", "10", "", ""}, "Other", false, "piece", 10, ""},
      {{"Rice", "", "kg", "10", "", ""}, "Other", true, "kg", 10, ""},
      {{"Rice", "", "kg", "0", "", ""}, "Other", true, "kg", 0, "Sale Price must be greater than zero."},
      {{"Rice", "", "kg", "abc", "", ""}, "Other", true, "kg", 0, "Sale Price must be greater than zero."},
      {{"Rice", "", "kg", "₹10", "", ""}, "Other", true, "kg", 0, "Sale Price must be greater than zero."},
      {{"Rice", "", "kg", "inf", "", ""}, "Other", true, "kg", 0, "Sale Price must be greater than zero."},
      {{"Rice", "", "kg", "0", "-5", ""},
       "Other",
       true,
       "kg",
       0,
       "Sale Price must be greater than zero. Price, stock, and GST values cannot be negative."},
      // A row past what a shop holds is marked, not left to fail the whole import.
      {{"Rice", "", "kg", "1e13", "5", ""},
       "Other",
       true,
       "kg",
       1e13,
       "Price, stock, and GST values are too large."},
      {{"R", "", "kg", "5", "", "123456789"},
       "Other",
       true,
       "kg",
       5,
       "Product name is required. Check HSN, SKU, and barcode length."},
  };
  for (const Case& c : cases) {
    const InventoryImportPlan plan = Service().planImportRows(
        kCategories, {},
        {{"Product Name", "Category", "Unit", "Sale Price", "Purchase Price", "HSN Code"}, c.row}, "f.csv");
    const InventoryImportItem& item = plan.items.at(0);
    EXPECT_EQ(item.draft.category, c.category) << c.row.join('|').toStdString();
    EXPECT_EQ(item.draft.categoryMatched, c.matched) << c.row.join('|').toStdString();
    EXPECT_EQ(item.draft.unit, c.unit);
    // The draft keeps the parsed price even on a faulty row: 1e13 is still there next to its
    // error.
    EXPECT_EQ(item.draft.salePrice, c.sale);
    EXPECT_EQ(item.error.value_or(""), c.error) << c.row.join('|').toStdString();
  }
}

TEST(InventoryImportPlanTest, DuplicatesInFileAndCatalogue) {
  const StockListItem a = product("a", "Alpha", "111", "SKU-A");
  const StockListItem b = product("b", "Beta", "222", "SKU-B");
  // Row 2 points at two products: its barcode belongs to Alpha, its name to Beta. Row 3 agrees
  // with Alpha in barcode, SKU and name once blanks and case are ignored. The last three rows
  // share a SKU that the catalogue does not hold.
  const InventoryImportPlan plan = Service().planImportRows(
      kCategories, {a, b},
      {{"Product Name", "Barcode", "SKU", "Sale Price", "Template: Size", "template:"},
       {"beta", "111", "", "5", "XL", "x"},
       {"Alpha", " 111 ", "sku-a", "5", "", ""},
       {},
       {"New one", "", "DUP", "5", "", ""},
       {"Two", "", "dup", "5", "", ""},
       {"Three", "", "DUP", "5", "", ""}},
      "f.csv");
  ASSERT_EQ(plan.items.size(), 5);
  const InventoryImportItem& first = plan.items[0];
  // Row numbers count the header as row 1, so the first product is row 2.
  EXPECT_EQ(first.rowNumber, 2);
  ASSERT_EQ(first.duplicates.size(), 2);
  EXPECT_EQ(first.duplicates[0].type, InventoryDuplicateType::barcode);
  EXPECT_EQ(first.duplicates[1].type, InventoryDuplicateType::productName);
  // With matches on different products the first in the list decides, and the barcode comes before
  // the name. The update therefore goes to Alpha although the row is called "beta".
  EXPECT_EQ(first.existingProduct()->id, "a");
  EXPECT_EQ(first.action, InventoryImportAction::updateExisting);
  EXPECT_EQ(first.draft.templateFields.value("Size"), "XL");
  // Barcode and SKU on the same product: one match, then the repeat of row 2's barcode.
  const InventoryImportItem& second = plan.items[1];
  ASSERT_EQ(second.duplicates.size(), 2);
  EXPECT_EQ(second.duplicates[0].type, InventoryDuplicateType::barcode);
  EXPECT_EQ(second.duplicates[1].type, InventoryDuplicateType::importBarcode);
  EXPECT_EQ(second.duplicates[1].rowNumber, 2);
  // An empty template cell adds no key, rather than a key with an empty value.
  EXPECT_FALSE(second.draft.templateFields.contains("Size"));
  // The blank row does not count; repeats within the file alone keep createNew.
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(plan.items[i].rowNumber, i + 2);
    EXPECT_EQ(plan.items[i].action, InventoryImportAction::createNew);
  }
  EXPECT_TRUE(plan.items[2].duplicates.isEmpty());
  // Both repeats refer to row 4, where the SKU first appeared; row 6 does not point to its
  // neighbour, row 5.
  for (int i = 3; i < 5; ++i) {
    ASSERT_EQ(plan.items[i].duplicates.size(), 1);
    EXPECT_EQ(plan.items[i].duplicates[0].type, InventoryDuplicateType::importSku);
    EXPECT_EQ(plan.items[i].duplicates[0].rowNumber, 4);
  }
  EXPECT_EQ(plan.createRows(), 3);
  EXPECT_EQ(plan.updateRows(), 2);
  // Rows 2, 3, 5 and 6 carry duplicates. Row 4 is the first with its SKU and stays out of the
  // count. Duplicates are not errors, so the plan can still be applied.
  EXPECT_EQ(plan.duplicateRows(), 4);
  EXPECT_EQ(plan.errorRows(), 0);
  EXPECT_TRUE(plan.canApply());
}

TEST(InventoryImportPlanTest, MetricsFollowEdits) {
  const InventoryImportPlan plan = Service().planImportRows(
      kCategories, {}, {{"Product Name", "Sale Price"}, {"Rice", "5"}, {"Dal", "6"}}, "f.csv");
  QList<InventoryImportItem> items = plan.items;
  for (auto& item : items) item = item.withAction(InventoryImportAction::skip);
  // withItems returns a new plan and leaves the original as it was, so the edits below can start
  // from the same plan again. With all rows skipped there is nothing to apply.
  const InventoryImportPlan skipped = plan.withItems(items);
  EXPECT_FALSE(skipped.canApply());
  // A single row to create is enough to make the plan applicable again.
  items[1] = items[1].withAction(InventoryImportAction::createNew);
  EXPECT_TRUE(plan.withItems(items).canApply());
  // An update without a stored product counts as neither create nor update.
  items[0] = items[0].withAction(InventoryImportAction::updateExisting);
  const InventoryImportPlan edited = plan.withItems(items);
  EXPECT_EQ(edited.createRows(), 1);
  EXPECT_EQ(edited.updateRows(), 0);
  // Choosing a category by hand also marks it as matched, so the draft no longer counts as one
  // with an unknown category.
  const InventoryImportItem recategorised = plan.items[0].withCategory("Medicine");
  EXPECT_EQ(recategorised.draft.category, "Medicine");
  EXPECT_TRUE(recategorised.draft.categoryMatched);
}

TEST(InventoryImportPlanTest, RowLimitBoundary) {
  for (const int count : {5000, 5001}) {
    QString csv = "Product Name,Sale Price\n";
    // The blank line after each product doubles the number of lines. With 5000 products the file
    // has some 10,000 lines and must still pass, so the limit counts filled rows.
    for (int i = 0; i < count; ++i) csv += QString("Item %1,5\n\n").arg(i);
    QList<QStringList> rows = Service::parseCsv(csv);
    const QString message = planError(rows);
    EXPECT_EQ(message, count == 5000 ? "<no error>" : "Import supports up to 5000 products at a time.");
  }
  // A huge file stops being read past the limit and is refused with the same message.
  QString huge = "Product Name\n";
  for (int i = 0; i < 50000; ++i) huge += "x\n";
  // 5002 rows are the header plus 5001 products, the fewest that still prove the limit is
  // exceeded. Stopping at 5001 rows would make an oversized file look like a full but valid one
  // and silently drop the rest.
  EXPECT_EQ(Service::parseCsv(huge).size(), 5002);
  EXPECT_EQ(planError(Service::parseCsv(huge)), "Import supports up to 5000 products at a time.");
}

TEST(InventoryImportPlanTest, PriceOnlyFileKeepsTheOtherStoredValues) {
  StockListItem stored = product("a", "Alpha", "111", "SKU-A");
  stored.hsnCode = "1006";
  stored.description = "Kept";
  stored.category = "Medicine";
  stored.templateFields.insert("brand", "Amul");
  stored.templateFields.insert("mrp", "60");
  // "alpha" finds the stored "Alpha" by name, which makes the row an update. Columns that the file
  // lacks are then filled from the stored product instead of the defaults for a new one; its
  // current stock of 12 shows up as the draft's opening stock.
  const InventoryImportPlan plan = Service().planImportRows(
      kCategories, {stored}, {{"Product Name", "Sale Price", "Template: mrp"}, {"alpha", "75", "80"}},
      "f.csv");
  const InventoryProductDraft& d = plan.items.at(0).draft;
  EXPECT_EQ(plan.items[0].action, InventoryImportAction::updateExisting);
  EXPECT_EQ(d.salePrice, 75);
  EXPECT_EQ(d.openingStock, 12);
  EXPECT_EQ(d.purchasePrice, 40);
  EXPECT_EQ(d.gstRate, 5);
  EXPECT_EQ(d.minimumStock, 3);
  EXPECT_EQ(d.unit, "kg");
  EXPECT_EQ(d.category, "Medicine");
  EXPECT_EQ(d.hsnCode, "1006");
  EXPECT_EQ(d.description, "Kept");
  EXPECT_EQ(d.sku, "SKU-A");
  EXPECT_EQ(d.barcode, "111");
  // Template fields are merged key by key: the file replaces "mrp", and "brand", which it does not
  // mention, survives.
  EXPECT_EQ(d.templateFields, (StringMap{{"brand", "Amul"}, {"mrp", "80"}}));
  EXPECT_FALSE(plan.items[0].error);
  // A present column changes the stored value, even to zero.
  const InventoryImportPlan zero = Service().planImportRows(
      kCategories, {stored}, {{"Product Name", "Sale Price", "Opening Stock"}, {"alpha", "75", "0"}},
      "f.csv");
  // A missing column keeps the 12 in stock, while a cell with "0" sets it to zero, so absence and
  // zero must not be treated alike.
  EXPECT_EQ(zero.items.at(0).draft.openingStock, 0);
}

TEST(InventoryImportPlanTest, ExportedFilesReadBackToTheSameProducts) {
  QTemporaryDir dir;
  const QList<StockListItem> products = sampleProducts();
  const QString csvPath = writeFile(dir, "inventory.csv", Service().buildInventoryCsv(products).toUtf8());
  const QString xlsxPath = writeFile(dir, "inventory.xlsx", Service().buildInventoryXlsx(products));
  // Both formats run through the same expectations, so a difference between the two readers or
  // writers shows up here.
  for (const QString& path : {csvPath, xlsxPath}) {
    const InventoryImportPlan plan = Service().planImportFile(kCategories, {}, path);
    ASSERT_EQ(plan.items.size(), 3);
    EXPECT_EQ(plan.fileName, path.section('/', -1));
    EXPECT_EQ(plan.items[0].draft.name, "Rice \"Basmati\" & <Gold>");
    EXPECT_EQ(plan.items[0].draft.description, "Long grain\nbag");
    EXPECT_EQ(plan.items[0].draft.openingStock, 2.5);
    // The export has a column for all three template keys in every row. The tea's empty "mrp" cell
    // must not come back as a key, or the product would gain a field it never had.
    EXPECT_EQ(plan.items[1].draft.templateFields, (StringMap{{"MRP", "99"}, {"brand", "Tata"}}));
    // The formula guard of the CSV does not reach the name.
    EXPECT_EQ(plan.items[2].draft.name, "=HYPERLINK(\"x\")");
    // categoryText holds the text as it stood in the file, so a category outside the known list is
    // still visible after the draft has fallen back to another one.
    EXPECT_EQ(plan.items[2].draft.categoryText, "@home");
  }
  const InventoryImportPlan templ = Service().planImportFile(
      kCategories, {}, writeFile(dir, "template.xlsx", Service().buildTemplateXlsx()));
  // The template brings one example row, which has to be importable as it stands: a user who
  // returns the file unedited gets one valid item.
  ASSERT_EQ(templ.items.size(), 1);
  EXPECT_EQ(templ.items[0].draft.unit, "bag");
  EXPECT_FALSE(templ.items[0].error);
}
