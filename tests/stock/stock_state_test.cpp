/*
 * Checks the stock feature's logic without any widgets: the filtered, sorted and paged list, the
 * texts and signs of stock changes, the product form, and the copying of picked images. The list
 * tests build a catalog in memory and then drive one state object through its setters, reading
 * counts and rows after each step. The form tests fill in text fields, validate, and look at the
 * input that would be stored. Only the image tests touch the disk, in temporary folders and with a
 * fixed clock.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/storage/image_asset_files.h"
#include "core/values/clock.h"
#include "features/stock/product_form_rules.h"
#include "features/stock/stock_rules.h"
#include "features/stock/stock_workspace_state.h"

namespace {

// The id is the name behind prod-, so a test can address a row as prod-Oil, and names within one
// catalog have to be distinct. The defaults, stock 10 over a minimum of 2, give a product that is
// neither low nor out.
StockListItem product(const QString& name, double stock = 10, double minimum = 2, double price = 100,
                      const QString& category = QStringLiteral("Grocery")) {
  StockListItem item;
  item.id = QStringLiteral("prod-") + name;
  item.name = name;
  item.category = category;
  item.unit = QStringLiteral("piece");
  item.currentStock = stock;
  item.minimumStock = minimum;
  item.salePrice = price;
  return item;
}

StockWorkspaceState stateWith(QList<StockListItem> items) {
  StockWorkspaceState state;
  state.setCatalog(StockCatalog::build(std::move(items)));
  return state;
}

QStringList namesOf(const QList<StockListItem>& items) {
  QStringList names;
  for (const StockListItem& item : items) names << item.name;
  return names;
}

// ---- the workspace's list ----

TEST(StockWorkspaceState, PillsCountLowAndOutOverEveryProductWhateverTheFilters) {
  // Low means stock at or below the minimum: Zero (0, 0), Negative (-2, 0) and Three (3, 5) count,
  // Plenty (6, 5) does not. Out means a stock of 0 or less, so Zero and Negative are in both
  // counts.
  StockWorkspaceState state = stateWith(
      {product("Zero", 0, 0), product("Negative", -2, 0), product("Three", 3, 5), product("Plenty", 6, 5)});
  EXPECT_EQ(state.productCount(), 4);
  EXPECT_EQ(state.lowCount(), 3);
  EXPECT_EQ(state.outCount(), 2);
  EXPECT_EQ(state.shownText(), "4 shown / 4");
  state.setSearchText(QStringLiteral("plenty"));
  EXPECT_EQ(state.lowCount(), 3);
  // The second number counts the products that pass the filters, not the catalog's 4.
  EXPECT_EQ(state.shownText(), "1 shown / 1");

  const StockWorkspaceState empty = stateWith({});
  EXPECT_EQ(empty.shownText(), "0 shown / 0");
  // An empty list still has one page, never zero.
  EXPECT_EQ(empty.pageCount(), 1);
  EXPECT_EQ(empty.filteredCount(), 0);
}

TEST(StockWorkspaceState, FiltersButtonCountsTabCategoryAndSort) {
  StockWorkspaceState state = stateWith({product("Rice")});
  EXPECT_EQ(state.filtersButtonText(), "Filters");
  state.setTab(StockTab::low);
  state.setCategory(QStringLiteral("Grocery"));
  state.setSort(StockSort::price);
  EXPECT_EQ(state.filtersButtonText(), "Filters (3)");
  // Sorting by name is the default and does not count, which leaves tab and category.
  state.setSort(StockSort::name);
  EXPECT_EQ(state.filtersButtonText(), "Filters (2)");
}

TEST(StockWorkspaceState, FiftyOneRowsMakeTwoPagesAndTheHeldPageMovesNotTheShownOne) {
  QList<StockListItem> items;
  // The number is padded to two digits so that order by name equals order by number; otherwise
  // Item 10 would come before Item 2.
  for (int index = 0; index < 51; ++index)
    items << product(QStringLiteral("Item %1").arg(index, 2, 10, QLatin1Char('0')));
  StockWorkspaceState state = stateWith(items);
  // A page holds 50 rows, so 51 push a single one, Item 50, onto page 2.
  EXPECT_EQ(state.pageCount(), 2);
  EXPECT_EQ(state.pagerText(), "51 products - Page 1 of 2");
  EXPECT_EQ(state.shownText(), "50 shown / 51");
  EXPECT_FALSE(state.hasPreviousPage());
  state.nextPage();
  EXPECT_EQ(state.pagerText(), "51 products - Page 2 of 2");
  EXPECT_EQ(namesOf(state.pagedItems()), QStringList{"Item 50"});
  EXPECT_EQ(state.shownText(), "1 shown / 51");
  EXPECT_FALSE(state.hasNextPage());

  // Fewer rows after a reload: page 3 held, the last page shown, and one "Previous"
  // leaves the shown page where it was.
  state.nextPage();
  // nextPage() moves the held page even when there is no next one: held goes to 3 while the shown
  // page is capped at 2. Going back gives held 2, shown 2, and only the second step reaches page
  // 1.
  EXPECT_EQ(state.heldPage(), 3);
  EXPECT_EQ(state.shownPage(), 2);
  state.previousPage();
  EXPECT_EQ(state.shownPage(), 2);
  state.previousPage();
  EXPECT_EQ(state.shownPage(), 1);

  state.nextPage();
  // A new search goes back to page 1, whatever page was held.
  state.setSearchText(QStringLiteral("item"));
  EXPECT_EQ(state.heldPage(), 1);

  // Exactly 50 rows fill one page and do not open an empty second one.
  items.removeLast();
  const StockWorkspaceState fifty = stateWith(items);
  EXPECT_EQ(fifty.pageCount(), 1);
}

TEST(StockWorkspaceState, SortsByCodeUnitsByLowestStockAndByHighestPrice) {
  // U+FF21 (fullwidth A) sorts after U+1F600 in UTF-8 bytes but before it in UTF-16 units.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80 smile");
  // In UTF-16 the emoji starts with the surrogate D83D, which is below FF21.
  const QString fullwidth = QString::fromUtf8("\xEF\xBC\xA1 wide");
  StockWorkspaceState state = stateWith({product("apple", 5, 0, 30), product("Zebra", 1, 0, 10),
                                         product(fullwidth, 9, 0, 20), product(emoji, 3, 0, 40)});
  // Upper case comes first because code units are compared: Z is 5A and a is 61.
  EXPECT_EQ(namesOf(state.pagedItems()), (QStringList{"Zebra", "apple", emoji, fullwidth}));
  state.setSort(StockSort::stockAsc);
  EXPECT_EQ(namesOf(state.pagedItems()), (QStringList{"Zebra", emoji, "apple", fullwidth}));
  state.setSort(StockSort::price);
  EXPECT_EQ(namesOf(state.pagedItems()), (QStringList{emoji, "apple", fullwidth, "Zebra"}));
}

TEST(StockWorkspaceState, SearchLooksAtNameCategoryUnitSkuBarcodeAndHsnOnly) {
  StockListItem tea = product("Green Tea", 10, 2, 100, QStringLiteral("Food & Beverage"));
  // These fields get texts of their own, so that a query can match only through the field it is
  // meant for.
  tea.sku = QStringLiteral("GT-77");
  tea.barcode = QStringLiteral("890123");
  tea.hsnCode = QStringLiteral("0902");
  tea.description = QStringLiteral("secretword in the description");
  tea.templateFields.insert(QStringLiteral("brand"), QStringLiteral("hiddenbrand"));
  StockWorkspaceState state = stateWith({tea, product("grocery basket", 0, 0, 5, QStringLiteral("grocery"))});
  const struct {
    const char* query;
    int matches;
  } cases[] = {{"  GREEN ", 1}, {"beverage", 1}, {"piece", 2},      {"gt-7", 1},
               {"8901", 1},     {"0902", 1},     {"secretword", 0}, {"hiddenbrand", 0}};
  // The first query shows that case and outer spaces are ignored; gt-7 and 8901 are only parts of
  // the stored values. The query piece finds both products through their shared unit.
  for (const auto& each : cases) {
    state.setSearchText(QString::fromUtf8(each.query));
    EXPECT_EQ(state.filteredCount(), each.matches) << each.query;
  }
  state.setSearchText({});
  state.setCategory(QStringLiteral("Grocery"));
  EXPECT_EQ(state.filteredCount(), 0) << "the category is compared exactly";
  state.setCategory({});
  state.setTab(StockTab::low);
  EXPECT_EQ(namesOf(state.pagedItems()), QStringList{"grocery basket"});
  EXPECT_EQ(state.lowStockChoiceText(), "Low stock 1");
}

TEST(StockWorkspaceState, AnAdjustedRowChangesItsStockTheCountsAndTheLowTabAndStockOrder) {
  StockWorkspaceState state = stateWith({product("Rice", 6, 5), product("Dal", 1, 5), product("Oil", 3, 0)});
  // The letter l is in Dal and Oil but not in Rice, Grocery or piece, so Rice stays out of every
  // list below.
  state.setSearchText(QStringLiteral("l"));
  state.setTab(StockTab::low);
  EXPECT_EQ(namesOf(state.pagedItems()), QStringList{"Dal"});
  // Oil goes from 3 over a minimum of 0 to 0, which is both low and out, so it joins the tab
  // without the filter being set again.
  state.setStock(QStringLiteral("prod-Oil"), 0);
  EXPECT_EQ(state.lowCount(), 2);
  EXPECT_EQ(state.outCount(), 1);
  EXPECT_EQ(namesOf(state.pagedItems()), (QStringList{"Dal", "Oil"}));
  state.setTab(StockTab::all);
  state.setSort(StockSort::stockAsc);
  EXPECT_EQ(namesOf(state.pagedItems()), (QStringList{"Oil", "Dal"}));
  // -1 sorts below Oil's 0, so the two rows swap places.
  state.setStock(QStringLiteral("prod-Dal"), -1);
  EXPECT_EQ(namesOf(state.pagedItems()), (QStringList{"Dal", "Oil"}));
  EXPECT_FALSE(
      state.pagedItems().contains(state.catalog().items.at(state.catalog().rowOfId.value("prod-Rice"))));
  // An unknown id is ignored; it adds no row.
  state.setStock(QStringLiteral("prod-Unknown"), 9);
  EXPECT_EQ(state.productCount(), 3);
}

// ---- rules of the list views ----

TEST(StockRules, StatusQuantityAndTemplateSummary) {
  // Out is decided before low: a stock of 0 with a minimum of 0 meets both conditions.
  EXPECT_EQ(stock_rules::statusText(stock_rules::statusOf(product("a", 0, 0))), "Out of stock");
  EXPECT_EQ(stock_rules::statusText(stock_rules::statusOf(product("a", -2, 0))), "Out of stock");
  EXPECT_EQ(stock_rules::statusText(stock_rules::statusOf(product("a", 3, 5))), "Low stock");
  EXPECT_EQ(stock_rules::statusText(stock_rules::statusOf(product("a", 6, 5))), "In stock");
  // Whole numbers are shown without decimals and others with two. Negative zero prints without its
  // sign.
  EXPECT_EQ(quantityText(12), "12");
  EXPECT_EQ(quantityText(2.5), "2.50");
  EXPECT_EQ(quantityText(-2), "-2");
  EXPECT_EQ(quantityText(-0.0), "0");

  StockListItem medical = product("Paracetamol");
  medical.templateFields = {{"batchNumber", "B12"}, {"mrp", "45"}};
  EXPECT_EQ(stock_rules::templateSummary(medical, BusinessTemplate::medicalExpiry), "B12 / MRP 45");
  StockListItem phone = product("Phone");
  phone.templateFields = {{"warrantyMonths", "12"}};
  EXPECT_EQ(stock_rules::templateSummary(phone, BusinessTemplate::electronicsSerialWarranty), "12m warranty");
  StockListItem shirt = product("Shirt");
  // The garment summary here is the trimmed SKU, or a dash when there is none.
  shirt.sku = QStringLiteral(" TS-01 ");
  EXPECT_EQ(stock_rules::templateSummary(shirt, BusinessTemplate::garmentSizeColor), "TS-01");
  shirt.sku.reset();
  EXPECT_EQ(stock_rules::templateSummary(shirt, BusinessTemplate::garmentSizeColor), "-");
  // The tile joins category, template summary, price and minimum with spaced dashes. The summary
  // itself is a dash here, hence three in a row, and 45.4 is shown as 45.
  EXPECT_EQ(stock_rules::tileLine(product("Soap", 4, 2, 45.4), BusinessTemplate::generalRetail),
            QString::fromUtf8("Grocery - - - \u20B945 sell - Min 2"));
  EXPECT_EQ(stock_rules::templateColumnTitle(BusinessTemplate::groceryKirana), "Pack / expiry");
  EXPECT_EQ(stock_rules::templateColumnTitle(BusinessTemplate::customOther), "SKU / details");
}

TEST(StockRules, DraftsAreSignedAndCarryTheirNotes) {
  // The second argument says whether stock is taken away and gives the quantity its sign: 5
  // becomes -5. The notes are trimmed and follow the reason after a colon.
  const StockAdjustmentDraft damaged = StockAdjustmentDraft::fromInput(
      QStringLiteral("5"), true, QStringLiteral("damage"), QStringLiteral("  broken seal  "));
  EXPECT_EQ(damaged.quantity, -5);
  EXPECT_EQ(damaged.reasonWithNotes(), "damage: broken seal");
  EXPECT_EQ(stock_rules::reasonLabel(damaged.reasonWithNotes()), "Damage: broken seal");
  const struct {
    const char* quantity;
    bool reduce;
    const char* notes;
    double expected;
    const char* reason;
  } cases[] = {{"2.5", false, "", 2.5, "purchase"},
               {"", false, "   ", 0, "purchase"},
               {"1.2.3", true, "", 0, "purchase"},
               {" 7 ", true, "a: b: c", -7, "purchase: a: b: c"}};
  // Input that is no number counts as 0, and blank notes leave the bare reason without a colon.
  // Notes may contain colons themselves.
  for (const auto& each : cases) {
    const StockAdjustmentDraft draft =
        StockAdjustmentDraft::fromInput(QString::fromUtf8(each.quantity), each.reduce,
                                        QStringLiteral("purchase"), QString::fromUtf8(each.notes));
    EXPECT_EQ(draft.quantity, each.expected) << each.quantity;
    EXPECT_EQ(draft.reasonWithNotes(), QString::fromUtf8(each.reason)) << each.quantity;
  }
}

TEST(StockRules, HistoryTexts) {
  // Only the text before the first colon is turned into a label; the rest is kept, as in purchase:
  // a: b. In manual_adjustment just the underscore becomes a space, while customerReturn is split
  // at its capital.
  const std::pair<const char*, const char*> labels[] = {
      {"opening", "Opening stock"},
      {"sale", "Sale"},
      {"manual_adjustment", "manual adjustment"},
      {"inventory_import_update", "inventory import update"},
      {"purchase: a: b", "Purchase: a: b"},
      {"Damage", "Damage"},
      {"customerReturn", "Customer Return"},
      {"return_in", "Customer return"},
  };
  for (const auto& [stored, shown] : labels) EXPECT_EQ(stock_rules::reasonLabel(stored), shown) << stored;
  EXPECT_EQ(stock_rules::historyQuantityText(4), "+4");
  EXPECT_EQ(stock_rules::historyQuantityText(-2), "-2");
  EXPECT_EQ(stock_rules::historyQuantityText(0.5), "+0.50");
  // Zero takes the plus sign as well.
  EXPECT_EQ(stock_rules::historyQuantityText(0), "+0");
  // Seconds are cut, not rounded: 09:07:59 stays 09:07.
  EXPECT_EQ(stock_rules::historyTimeText(DateTime::local(2025, 3, 5, 9, 7, 59)), "05-03-2025 09:07");
}

// ---- the product dialog's rules ----

TEST(ProductForm, ValidationTakesTheFirstBrokenRuleInOrder) {
  // Every case changes a fresh valid form, so a message can only come from a rule that case
  // breaks. The medical template supplies the composition and MRP fields.
  const auto valid = [] {
    ProductFormState form(BusinessTemplate::medicalExpiry, std::nullopt);
    form.name = QStringLiteral("Crocin");
    form.salePrice = QStringLiteral("30");
    return form;
  };
  // One character over the limit of 120, as 1001, 51 and the nine digits are for their fields.
  const QString longText(121, QLatin1Char('x'));
  const struct {
    std::function<void(ProductFormState&)> change;
    const char* message;
  } cases[] = {
      {[](ProductFormState& f) { f.name = QStringLiteral(" a "); },
       "Enter at least 2 characters in product name."},
      {[](ProductFormState& f) { f.hsnCode = QStringLiteral("123456789"); },
       "HSN code cannot be more than 8 characters."},
      {[](ProductFormState& f) { f.description = QString(1001, QLatin1Char('d')); },
       "Description cannot be more than 1000 characters."},
      {[](ProductFormState& f) { f.sku = QString(51, QLatin1Char('s')); },
       "SKU and barcode cannot be more than 50 characters."},
      {[](ProductFormState& f) { f.barcode = QString(51, QLatin1Char('b')); },
       "SKU and barcode cannot be more than 50 characters."},
      {[](ProductFormState& f) { f.salePrice = QStringLiteral("0"); },
       "Selling price must be greater than zero."},
      {[](ProductFormState& f) { f.salePrice.clear(); }, "Selling price must be greater than zero."},
      {[](ProductFormState& f) { f.purchasePrice = QStringLiteral("-1"); },
       "Price and stock values cannot be negative."},
      {[](ProductFormState& f) { f.openingStock = QStringLiteral("-1"); },
       "Price and stock values cannot be negative."},
      {[](ProductFormState& f) { f.minimumStock = QStringLiteral("-1"); },
       "Price and stock values cannot be negative."},
      {[&](ProductFormState& f) { f.templateValues[QStringLiteral("composition")] = longText; },
       "Composition cannot be more than 120 characters."},
      {[](ProductFormState& f) { f.templateValues[QStringLiteral("mrp")] = QStringLiteral("-4"); },
       "MRP cannot be negative."},
      {[](ProductFormState& f) {
         // Two rules are broken at once, and the name is reported because it is checked before the
         // price.
         f.name = QStringLiteral("x");
         f.salePrice.clear();
       },
       "Enter at least 2 characters in product name."},
  };
  EXPECT_EQ(valid().validate(), std::nullopt);
  for (const auto& each : cases) {
    ProductFormState form = valid();
    each.change(form);
    EXPECT_EQ(form.validate(), std::optional<QString>(QString::fromUtf8(each.message))) << each.message;
  }
}

TEST(ProductForm, AddingWithOnlyANameAndAPriceTakesTheDefaults) {
  ProductFormState form(BusinessTemplate::generalRetail, std::nullopt);
  form.name = QStringLiteral("Tv");
  form.salePrice = QStringLiteral("620");
  // Blank stock fields pass validation, and addInput() turns them into 0.
  ASSERT_EQ(form.validate(), std::nullopt);
  const AddProductInput input = form.addInput();
  EXPECT_EQ(input.category, "Grocery");
  EXPECT_EQ(input.unit, "piece");
  EXPECT_EQ(input.gstRate, 0);
  EXPECT_EQ(input.openingStock, 0);
  EXPECT_EQ(input.minimumStock, 0);
  EXPECT_TRUE(input.templateFields.isEmpty());
  EXPECT_TRUE(form.templateFields().isEmpty());
}

TEST(ProductForm, SkuIsTheNamesFirstCapitalsAndTheMillisecondsInBase36) {
  const qint64 millis = 1700000000000;
  // The prefix takes the first four letters in upper case, with spaces and hyphens left out: PREM,
  // ABC. The Devanagari name yields none, so SKU stands in. The suffix is the given time in base
  // 36, so the same name in the same millisecond gives the same code.
  EXPECT_EQ(product_form::generateSku(QStringLiteral(" Premium Rice 5kg "), millis), "PREM-LOYW3V28");
  EXPECT_EQ(product_form::generateSku(QStringLiteral("a-b c"), millis), "ABC-LOYW3V28");
  EXPECT_EQ(product_form::generateSku(QString::fromUtf8("\u091A\u093E\u0935\u0932"), millis), "SKU-LOYW3V28");
  EXPECT_EQ(product_form::generateSku(QStringLiteral("Rice"), millis),
            product_form::generateSku(QStringLiteral("Rice"), millis));
}

TEST(ProductForm, MarginBannerTextsAndWarnings) {
  const struct {
    const char* purchase;
    const char* sale;
    // The percentage is taken from the purchase price: 80 / 540 is 14.8%, whereas 80 / 620 would
    // be 12.9%. A margin of zero or less sets the flag, and a missing price gives the neutral text
    // without it.
    MarginBanner banner;
  } cases[] = {
      {"540", "620", {QString::fromUtf8("Estimated margin: \u20B980 (14.8%)"), false}},
      {"540", "540", {QString::fromUtf8("Estimated margin: \u20B90 (0.0%)"), true}},
      {"540", "500", {QString::fromUtf8("Estimated margin: \u20B9-40 (-7.4%)"), true}},
      {"", "620", {"Margin will appear after price entry", false}},
      {"540", "", {"Margin will appear after price entry", false}},
      {"", "", {"Margin will appear after price entry", false}},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(product_form::marginBanner(QString::fromUtf8(each.purchase), QString::fromUtf8(each.sale)),
              each.banner)
        << each.purchase << " / " << each.sale;
  }
}

// Editing only the name keeps every other stored value, also those outside the fixed lists.
TEST(ProductForm, AnEditOfOnlyTheNameKeepsEveryStoredValue) {
  StockListItem stored = product("Basmati", 7, 2.5, 12.75, QStringLiteral("Pulses & Grains"));
  stored.purchasePrice = 10.1;
  stored.unit = QStringLiteral("bag");
  stored.gstRate = 3;
  stored.sku = QStringLiteral("BAS-1");
  stored.hsnCode = QStringLiteral("1006");
  stored.imagePath = QStringLiteral("/tmp/product_1.png");
  // The form shows packSize as a field of the grocery template but not importedNote, which it has
  // to carry along unseen.
  stored.templateFields = {{"packSize", "5kg"}, {"importedNote", "from cloud"}};
  // Numbers become text here and are read back in updateInput(), so 12.75 and 10.1 must survive
  // the round trip unchanged.
  ProductFormState form(BusinessTemplate::groceryKirana, stored);
  EXPECT_EQ(form.salePrice, "12.75");
  EXPECT_EQ(form.minimumStock, "2.5");
  EXPECT_EQ(form.unit, "bag");
  // The stored unit, category and rate have to be among the choices, or a select could not show
  // and keep them.
  EXPECT_TRUE(form.unitChoices().contains(QStringLiteral("bag")));
  EXPECT_TRUE(form.categoryChoices().contains(QStringLiteral("Pulses & Grains")));
  EXPECT_TRUE(form.gstRateChoices().contains(3));
  EXPECT_EQ(product_form::gstRateLabel(3), "3%");
  form.name = QStringLiteral("Basmati Gold");
  ASSERT_EQ(form.validate(), std::nullopt);
  const UpdateProductInput input = form.updateInput();
  EXPECT_EQ(input.productLocalId, stored.id);
  EXPECT_EQ(input.name, "Basmati Gold");
  EXPECT_EQ(input.category, "Pulses & Grains");
  EXPECT_EQ(input.unit, "bag");
  EXPECT_EQ(input.salePrice, 12.75);
  EXPECT_EQ(input.purchasePrice, 10.1);
  EXPECT_EQ(input.gstRate, 3);
  EXPECT_EQ(input.minimumStock, 2.5);
  EXPECT_EQ(input.sku, "BAS-1");
  EXPECT_EQ(input.hsnCode, "1006");
  EXPECT_EQ(input.imagePath, stored.imagePath);
  EXPECT_EQ(input.templateFields.value(QStringLiteral("packSize")), "5kg");
  EXPECT_EQ(input.templateFields.value(QStringLiteral("importedNote")), "from cloud");

  // A shown template field the user clears is dropped; the unlisted key stays.
  form.templateValues[QStringLiteral("packSize")].clear();
  EXPECT_FALSE(form.updateInput().templateFields.contains(QStringLiteral("packSize")));
  EXPECT_TRUE(form.updateInput().templateFields.contains(QStringLiteral("importedNote")));
}

// ---- image picking ----

class ImageAssetFiles : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = source.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // Neither documents nor product_images exists at first; copying has to create both.
  QString folder() const { return target.filePath(QStringLiteral("documents/product_images")); }

  QTemporaryDir source;
  QTemporaryDir target;
  // 1700000000123456 microseconds are 1700000000123 whole milliseconds, the number in the expected
  // file name.
  FixedClock clock{DateTime::fromMicroseconds(1700000000123456)};
};

const QByteArray kPng = QByteArray::fromHex("89504E470D0A1A0A0000000D");
const QByteArray kJpeg = QByteArray::fromHex("FFD8FFE000104A4649460001");
// The length is given because the text contains zero bytes, at which a plain string would end.
const QByteArray kWebp = QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16);

TEST_F(ImageAssetFiles, ContentCheckAndExtensionRule) {
  EXPECT_TRUE(image_assets::hasValidMagicBytes(kPng));
  EXPECT_TRUE(image_assets::hasValidMagicBytes(kJpeg));
  EXPECT_TRUE(image_assets::hasValidMagicBytes(kWebp));
  // The sample has 12 bytes and passes; its first 11 are refused.
  EXPECT_FALSE(image_assets::hasValidMagicBytes(kJpeg.left(11)));
  // A leading RIFF is not enough; the text after the size bytes has to match too.
  EXPECT_FALSE(image_assets::hasValidMagicBytes(QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16)));
  const struct {
    QByteArray bytes;
    const char* name;
    const char* extension;
  } cases[] = {{kJpeg, "Photo.JPG", ".jpg"}, {kJpeg, "scan.jpeg", ".jpeg"},   {kPng, "scan.jpg", ".jpg"},
               {kPng, "logo.gif", ".png"},   {kWebp, "noextension", ".webp"}, {kJpeg, "noextension", ".jpg"},
               {kPng, ".png", ".png"},       {kJpeg, ".png", ".jpg"}};
  // An accepted extension in the name is kept in lower case, even over other content: PNG bytes in
  // scan.jpg give .jpg. Otherwise the content decides, as for logo.gif. A name that is just .png
  // counts as having no extension, so JPEG bytes give .jpg.
  for (const auto& each : cases)
    EXPECT_EQ(image_assets::storedExtension(each.bytes, QString::fromUtf8(each.name)), each.extension)
        << each.name;
}

TEST_F(ImageAssetFiles, RefusalsWriteNothingAndTheCopyIsNamedByPrefixAndMilliseconds) {
  QByteArray exact = kPng;
  // Padding behind the header keeps the image recognisable at exactly the limit, which passes; the
  // byte appended next is one too many.
  exact.resize(image_assets::kMaxImageBytes, 'x');
  const QString atLimit = write(QStringLiteral("big.png"), exact);
  exact.append('x');
  const QString overLimit = write(QStringLiteral("bigger.png"), exact);
  const QString notImage = write(QStringLiteral(".png"), QByteArray("just some text here"));

  const auto refusal = [&](const QString& path) -> QString {
    // Only a refusal is turned into text; an exception of another type would fail the test. An
    // empty result means that the copy was made.
    try {
      image_assets::copyPickedImage(path, folder(), QStringLiteral("product"), clock);
    } catch (const image_assets::ImagePickRefused& refused) {
      return refused.message();
    }
    return {};
  };
  EXPECT_EQ(refusal(overLimit), "Image must be 5MB or smaller.");
  EXPECT_EQ(refusal(notImage), "Only JPG, PNG, or WebP images allowed.");
  EXPECT_FALSE(QFileInfo::exists(folder())) << "no folder for a refused pick";

  const QString copy = image_assets::copyPickedImage(atLimit, folder(), QStringLiteral("product"), clock);
  EXPECT_EQ(copy, QDir(folder()).filePath(QStringLiteral("product_1700000000123.png")));
  EXPECT_EQ(QFileInfo(copy).size(), image_assets::kMaxImageBytes);
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"product_1700000000123.png"})
      << "no temporary file left";
  // A missing file raises an error of its own type instead of a refusal with a message for the
  // user.
  EXPECT_THROW(image_assets::copyPickedImage(source.filePath("missing.png"), folder(),
                                             QStringLiteral("product"), clock),
               image_assets::ImageFileError);
}

}  // namespace
