/*
 * Fixes what the product rules accept, reject and produce. Validation is driven by a table: a
 * fresh valid product is changed, validated, and the message of the StateError it throws is
 * compared with the expected text, so both the wording and the order of the rules count. The other
 * tests check results directly: the trimmed values, the template fields with their order, the
 * dumped JSON of the payload, and fields copied into a list item.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/offline/offline_helpers.h"
#include "core/offline/stock_list_item.h"
#include "core/offline/usecases/product_rules.h"
#include "core/values/state_error.h"

namespace {

// Passes in both modes, so a case that is rejected is rejected for its own change. The optional
// texts are left unset.
ProductValues validValues() {
  return {.name = "Rice",
          .category = "Grocery",
          .unit = "kg",
          .salePrice = 55,
          .purchasePrice = 48,
          .gstRate = 5,
          .openingStock = 10,
          .minimumStock = 2};
}

// Turns a throw into a plain value, so accepted and rejected products go through the same
// comparison. Only StateError is caught; another exception leaves here and fails the test.
QString errorOf(const ProductValues& values, ProductValidationMode mode) {
  try {
    validateProductValues(values, mode);
  } catch (const StateError& error) {
    return error.message();
  }
  return QStringLiteral("<no error>");
}

const QString namesMessage = "Enter product name, category, and unit.";
const QString lengthsMessage = "Check HSN, description, SKU, and barcode length.";
const QString negativeMessage = "Price and stock values cannot be negative.";
const QString salePriceMessage = "Selling price must be greater than zero.";
const QString updateMessage = "Check price, GST, and minimum stock values.";
// Must stay equal to the fallback text in errorOf, or every case that expects acceptance would
// fail.
const QString ok = "<no error>";

struct ValidationCase {
  const char* label;
  // A plain function pointer, so the lambdas in the table cannot capture anything and work on
  // their argument alone.
  void (*change)(ProductValues&);
  ProductValidationMode mode;
  QString expected;
};

TEST(ValidateProductValues, EachRuleInOrderWithItsBoundaries) {
  using M = ProductValidationMode;
  // Some cases break two rules at once to fix the order: a name of "A" with a 60-letter SKU must
  // report the names, and a sale price of -1 with a NaN purchase price must report the bad number.
  // Limits count after trimming: "  A  " is five characters but one letter, and " 12345678 " still
  // fits the HSN limit of 8. The mode matters too: a sale price of 0 gives the selling price
  // message on create and the general one on update.
  const QList<ValidationCase> cases = {
      {"two-letter name", [](ProductValues& v) { v.name = " Ab "; }, M::create, ok},
      {"one letter with spaces", [](ProductValues& v) { v.name = "  A  "; }, M::create, namesMessage},
      {"blank category", [](ProductValues& v) { v.category = "   "; }, M::update, namesMessage},
      {"blank unit", [](ProductValues& v) { v.unit = "\t"; }, M::create, namesMessage},
      {"hsn of 8", [](ProductValues& v) { v.hsnCode = " 12345678 "; }, M::create, ok},
      {"hsn of 9", [](ProductValues& v) { v.hsnCode = "123456789"; }, M::create, lengthsMessage},
      {"description of 1000", [](ProductValues& v) { v.description = QString(1000, 'd'); }, M::create, ok},
      {"description of 1001", [](ProductValues& v) { v.description = QString(1001, 'd'); }, M::update,
       lengthsMessage},
      {"sku of 51", [](ProductValues& v) { v.sku = QString(51, 's'); }, M::create, lengthsMessage},
      {"barcode of 50 in spaces", [](ProductValues& v) { v.barcode = " " + QString(50, '1') + " "; },
       M::create, ok},
      {"barcode of 51", [](ProductValues& v) { v.barcode = QString(51, '1'); }, M::update, lengthsMessage},
      {"names before lengths", [](ProductValues& v) { v.name = "A", v.sku = QString(60, 's'); }, M::create,
       namesMessage},
      {"create sale price 0", [](ProductValues& v) { v.salePrice = 0; }, M::create, salePriceMessage},
      {"create sale price -1: negative first", [](ProductValues& v) { v.salePrice = -1; }, M::create,
       negativeMessage},
      {"create negative opening stock", [](ProductValues& v) { v.openingStock = -0.5; }, M::create,
       negativeMessage},
      {"create zeros", [](ProductValues& v) { v.gstRate = 0, v.minimumStock = 0, v.openingStock = 0; },
       M::create, ok},
      {"update sale price 0", [](ProductValues& v) { v.salePrice = 0; }, M::update, updateMessage},
      {"update negative gst", [](ProductValues& v) { v.gstRate = -1; }, M::update, updateMessage},
      {"update ignores opening stock", [](ProductValues& v) { v.openingStock = -5; }, M::update, ok},
      {"update zeros", [](ProductValues& v) { v.gstRate = 0, v.minimumStock = 0, v.purchasePrice = 0; },
       M::update, ok},
      // Every number must be finite before the sign rules, which NaN would slip through.
      {"names before numbers", [](ProductValues& v) { v.name = "A", v.salePrice = NAN; }, M::create,
       namesMessage},
      {"numbers before negatives", [](ProductValues& v) { v.salePrice = -1, v.purchasePrice = NAN; },
       M::create, "Enter a valid purchase price."},
      {"first bad number wins", [](ProductValues& v) { v.gstRate = INFINITY, v.minimumStock = NAN; },
       M::update, "Enter a valid GST rate."},
      {"update with an opening stock given", [](ProductValues& v) { v.openingStock = -INFINITY; }, M::update,
       "Enter a valid opening stock."},
      {"update with no opening stock", [](ProductValues& v) { v.openingStock = std::nullopt; }, M::update,
       ok},
      {"largest values a shop holds",
       [](ProductValues& v) { v.salePrice = v.purchasePrice = v.gstRate = v.minimumStock = 1e12; }, M::create,
       ok},
      {"sale price past what a shop holds", [](ProductValues& v) { v.salePrice = 1.000001e12; }, M::create,
       "Enter a valid selling price."},
      {"opening stock past what a shop holds", [](ProductValues& v) { v.openingStock = 1e300; }, M::create,
       "Enter a valid opening stock."},
      {"minimum stock far below zero", [](ProductValues& v) { v.minimumStock = -1e13; }, M::update,
       "Enter a valid minimum stock."},
  };
  for (const ValidationCase& c : cases) {
    // Built anew for each case, so one case's change cannot reach the next.
    ProductValues values = validValues();
    c.change(values);
    EXPECT_EQ(errorOf(values, c.mode), c.expected) << c.label;
  }
}

TEST(ValidateProductValues, TrimsAndDropsBlankOptionalTexts) {
  ProductValues values = validValues();
  values.name = "  Basmati Rice ";
  values.category = " Grocery ";
  values.unit = " kg ";
  values.hsnCode = "  ";
  values.description = " Long grain ";
  values.sku = "";
  values.barcode = " 8901 ";
  // Filled by position: barcode, category, description, HSN code, name, SKU, unit. The two nullopt
  // entries are the HSN code of spaces and the empty SKU, which both count as not given.
  const ValidatedProductValues expected{"8901",         "Grocery",    "Long grain", std::nullopt,
                                        "Basmati Rice", std::nullopt, "kg"};
  EXPECT_EQ(validateProductValues(values, ProductValidationMode::create), expected);
}

TEST(CleanTemplateFields, TrimsDropsCutsAndKeepsFirstPlace) {
  // The first and last entries have the same key once trimmed, so the later "L" replaces "M". A
  // blank key or value drops its entry. A key of 41 characters is dropped whole, while a value of
  // 121 is cut to 120.
  const StringMap cleaned = cleanTemplateFields({{" size ", " M "},
                                                 {"color", "   "},
                                                 {"", "x"},
                                                 {QString(41, 'k'), "dropped"},
                                                 {QString(40, 'k'), "kept"},
                                                 {"Long", QString(121, 'v')},
                                                 {"size", "L"}});
  const StringMap expected{{"size", "L"}, {QString(40, 'k'), "kept"}, {"Long", QString(120, 'v')}};
  EXPECT_EQ(cleaned, expected);
  // Compares the order of the keys: size stays first although its value came from the last entry.
  EXPECT_EQ(cleaned.keys(), expected.keys());
}

TEST(ProductPayload, FourteenKeysInOrderWithNullsAndReals) {
  LocalProduct p;
  p.localId = "prod-1";
  p.name = "Rice";
  p.category = "Grocery";
  p.unit = "kg";
  p.salePrice = 55;
  p.purchasePrice = 48.5;
  p.gstRate = 5;
  p.minimumStock = 2;
  // Current stock and the cloud version are set but have no key in the expected JSON, so a payload
  // that starts to carry them fails.
  p.currentStock = 40;
  p.barcode = "8901";
  p.templateFields = {{"expiryDate", "2025-12-31"}};
  p.cloudVersion = 3;
  const Json payload = productPayload(p);
  // Comparing the dumped text also fixes the key order, null for unset texts, and whole numbers
  // written as reals, 55.0 and not 55.
  EXPECT_EQ(
      json::dump(payload),
      R"({"productLocalId":"prod-1","name":"Rice","category":"Grocery","hsnCode":null,"description":null,)"
      R"("sku":null,"unit":"kg","salePrice":55.0,"purchasePrice":48.5,"gstRate":5.0,"minimumStock":2.0,)"
      R"("barcode":"8901","imagePath":null,"templateFields":{"expiryDate":"2025-12-31"}})");
}

TEST(StockListItem, FromProductCarriesTheListFields) {
  LocalProduct p;
  p.localId = "prod-9";
  p.name = "Soap";
  p.category = "Personal care";
  p.sku = "SK-1";
  p.unit = "piece";
  p.salePrice = 30;
  p.currentStock = 4;
  p.minimumStock = 5;
  p.imagePath = "/img/soap.png";
  p.templateFields = {{"brand", "Neem"}};
  p.cloudVersion = 7;
  const StockListItem item = StockListItem::fromProduct(p);
  EXPECT_EQ(item.id, "prod-9");
  EXPECT_EQ(item.sku, std::optional<QString>("SK-1"));
  // Never set on the product, so it must arrive as nullopt and not as an empty text.
  EXPECT_EQ(item.hsnCode, std::nullopt);
  EXPECT_EQ(item.currentStock, 4);
  EXPECT_EQ(item.minimumStock, 5);
  EXPECT_EQ(item.imagePath, std::optional<QString>("/img/soap.png"));
  EXPECT_EQ(item.templateFields, p.templateFields);
}

}  // namespace
