/*
 * Checks product, stock and import changes made through the offline repository against a real
 * database. A change to a product writes the product row and a sync queue row, with a ledger row
 * when stock is opened or moved, and the tests read all three tables back. Ids are derived from
 * the world's clock, so a test notes the time before a call to know the id it will produce, and
 * moves the clock on before the next change. A refused change must leave every table as it was,
 * which is checked with row counts and whole-product comparisons.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

#include "core/offline/drift/drift_barcode_lookup.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/offline_helpers.h"
#include "core/values/state_error.h"
#include "support/business_fixture.h"

namespace {

// Turns the outcome of a call into text, so a refusal and its wording are checked in one
// comparison. Only StateError is caught, so any other exception still fails the test.
template <class F>
QString errorOf(F&& call) {
  try {
    call();
  } catch (const StateError& error) {
    return error.message();
  }
  // A marker that no real message equals, so a call that wrongly succeeds fails the comparison
  // with a readable text.
  return QStringLiteral("<no error>");
}

// The blanks around the name and the template field, and the field with a blank value, are
// deliberate: what is stored must be "Rice" and the single pair expiryDate = 2025-12-31.
AddProductInput riceInput() {
  return {.name = " Rice ",
          .category = "Grocery",
          .hsnCode = "1006",
          .unit = "kg",
          .salePrice = 55,
          .purchasePrice = 48,
          .gstRate = 5,
          .openingStock = 40,
          .minimumStock = 5,
          .templateFields = {{" expiryDate ", " 2025-12-31 "}, {"empty", " "}}};
}

// Leaves barcode, SKU, HSN code, image and template fields unset, which lets the edit tests see
// which of them survive an edit that does not mention them.
UpdateProductInput editOf(const QString& id) {
  return {.productLocalId = id,
          .name = "Rice Gold",
          .category = "Grocery",
          .unit = "kg",
          .salePrice = 60,
          .purchasePrice = 50,
          .gstRate = 5,
          .minimumStock = 8};
}

class InventoryTest : public ::testing::Test {
 protected:
  // Must come before facade, which refers to the repository inside it. GoogleTest builds a new
  // fixture for each test, so no rows carry over.
  OfflineWorld world;
  OfflineRepository& facade = world.repository;

  void SetUp() override {
    world.store.save(consistentBusiness());  // device-7; the tables start empty
  }

  // Adds a product and moves the clock on, so the next change has its own time.
  QString add(AddProductInput input = riceInput()) {
    // Worked out before the call because the repository derives the product's id from the same
    // clock reading.
    const QString id = offlineId("prod", world.clock.now());
    facade.addProduct(input);
    // One full second, not a few microseconds: ledger times come back in whole seconds, and
    // changes within one second would tie when history is sorted by time.
    world.clock.advanceMicroseconds(1'000'000);
    return id;
  }
  LocalProduct product(const QString& id) {
    return drift_mapping::fromRow(world.database.posProducts().selectSingle("local_id = ?", {id}));
  }
  QList<LocalSyncQueueItem> queue() {
    QList<LocalSyncQueueItem> items;
    // Ordered by time and then by id, so rows written within the same second still come back in a
    // fixed order.
    for (const DriftSyncQueueItem& row :
         world.database.posSyncQueue().select({}, {}, "created_at, local_id")) {
      items.append(drift_mapping::fromRow(row));
    }
    return items;
  }
  LocalSyncQueueItem queueRow(const QString& localId) {
    return drift_mapping::fromRow(world.database.posSyncQueue().selectSingle("local_id = ?", {localId}));
  }
  QList<LocalStockLedgerEntry> ledger() {
    QList<LocalStockLedgerEntry> entries;
    for (const auto& row : world.database.posStockLedger().select({}, {}, "created_at, local_id")) {
      entries.append(drift_mapping::fromRow(row));
    }
    return entries;
  }
  // Stands in for a finished push by setting the status directly. The row stays in the table,
  // which is what lets a later edit reuse it.
  void markSynced(const QString& queueLocalId) {
    world.database.executeUpdate("UPDATE pos_sync_queue SET status = 'synced' WHERE local_id = ?",
                                 {queueLocalId});
  }
};

TEST_F(InventoryTest, AddStoresProductOpeningEntryAndCreateRow) {
  const DateTime t = world.clock.now();
  const QString id = offlineId("prod", t);
  // One row waits to be sent: the opening stock travels inside the product's create row and gets
  // no queue row of its own.
  EXPECT_EQ(facade.addProduct(riceInput()).pendingSyncCount, 1);

  const LocalProduct p = product(id);
  EXPECT_EQ(p.name, "Rice");
  EXPECT_EQ(p.currentStock, 40);
  EXPECT_EQ(p.minimumStock, 5);
  EXPECT_EQ(p.barcode, std::nullopt);
  // The key and value are trimmed, and the field whose value is blank is dropped.
  EXPECT_EQ(p.templateFields, (StringMap{{"expiryDate", "2025-12-31"}}));
  EXPECT_EQ(p.cloudVersion, 0);
  EXPECT_EQ(p.syncStatus, LocalSyncStatus::pending);

  const QList<LocalStockLedgerEntry> entries = ledger();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].localId, offlineId("stock", t));
  EXPECT_EQ(entries[0].changeType, "opening");
  EXPECT_EQ(entries[0].quantityChange, 40);

  // The queue row's id is built from the product's id, so a product has one create or update row,
  // which later edits rewrite.
  const LocalSyncQueueItem row = queueRow("sync-" + id);
  EXPECT_EQ(row.operationType, "create_product");
  // Device id plus local id, so the key stays the same however often the row is sent.
  EXPECT_EQ(row.idempotencyKey, "device-7-" + id);
  QStringList keys;
  for (const auto& [key, value] : row.payload.items()) keys << QString::fromStdString(key);
  // The payload keeps its keys in the order they were written. The first thirteen are skipped
  // here, and the check fixes the order of the three that follow them.
  EXPECT_EQ(keys.mid(13), (QStringList{"templateFields", "openingStock", "deviceId"}));
  EXPECT_EQ(row.payload["openingStock"], 40.0);
}

// A ledger that starts at zero is still a ledger: the first entry is written even though it moves
// nothing.
TEST_F(InventoryTest, AddWithOpeningStockZeroStillWritesTheOpeningEntry) {
  AddProductInput input = riceInput();
  input.openingStock = 0;
  const QString id = add(input);
  ASSERT_EQ(ledger().size(), 1);
  EXPECT_EQ(ledger()[0].quantityChange, 0);
  EXPECT_EQ(queueRow("sync-" + id).payload["openingStock"], 0.0);
}

TEST_F(InventoryTest, RefusedChangesWriteNothing) {
  AddProductInput scanned = riceInput();
  scanned.barcode = "ab12";
  add(scanned);
  // Counted after the one good product is in, so the comparison shows only what the refused calls
  // left behind.
  const qint64 queueBefore = world.count("pos_sync_queue");

  AddProductInput clash = riceInput();
  // Differs from the stored "ab12" in case and in blanks, so the clash is found only if the new
  // code is trimmed and both sides are case-folded.
  clash.barcode = " AB12 ";
  EXPECT_EQ(errorOf([&] { facade.addProduct(clash); }), "Barcode already exists for another product.");
  AddProductInput invalid = riceInput();
  invalid.salePrice = 0;
  EXPECT_EQ(errorOf([&] { facade.addProduct(invalid); }), "Selling price must be greater than zero.");
  EXPECT_EQ(errorOf([&] { facade.updateProduct(editOf("prod-missing")); }), "Product not found.");
  EXPECT_EQ(world.count("pos_products"), 1);
  EXPECT_EQ(world.count("pos_stock_ledger"), 1);
  EXPECT_EQ(world.count("pos_sync_queue"), queueBefore);
}

// The server has not heard of the product yet, so an edit must rewrite the waiting create row: an
// update would name a product that does not exist there.
TEST_F(InventoryTest, EditBeforeTheCreateIsPushedStaysACreate) {
  const QString id = add();
  // Takes the stock from 40 to 36, so the payload below can tell the current stock from the
  // original opening stock.
  facade.adjustStock({id, -4, ""});
  world.clock.advanceMicroseconds(1'000'000);
  const DateTime editTime = world.clock.now();
  facade.updateProduct(editOf(id));

  const LocalSyncQueueItem row = queueRow("sync-" + id);
  EXPECT_EQ(row.operationType, "create_product");
  // The rewritten row takes the time of the edit. Whole seconds are compared, so a fraction lost
  // in storage does not matter.
  EXPECT_EQ(row.createdAt.secondsSinceEpoch(), editTime.secondsSinceEpoch());
  EXPECT_EQ(row.payload["name"], "Rice Gold");
  EXPECT_EQ(row.payload["openingStock"], 36.0);  // the current stock
  // A base version makes sense only for a product the server already holds.
  EXPECT_FALSE(row.payload.contains("baseVersion"));
  EXPECT_EQ(world.count("pos_stock_ledger"), 2);  // an edit adds no movement
  EXPECT_EQ(product(id).currentStock, 36);
}

// Once the create row is marked as synced, an edit reuses it as an update and makes it pending
// again. The version and the old error are planted with SQL to imitate what a past sync left
// behind.
TEST_F(InventoryTest, EditAfterThePushBecomesAPendingUpdateWithBaseVersion) {
  const QString id = add();
  markSynced("sync-" + id);
  world.database.executeUpdate("UPDATE pos_products SET cloud_version = 4 WHERE local_id = ?", {id});
  world.database.executeUpdate("UPDATE pos_sync_queue SET error_message = 'old' WHERE local_id = ?",
                               {"sync-" + id});

  const qint64 pending = facade.updateProduct(editOf(id)).pendingSyncCount;
  const LocalSyncQueueItem row = queueRow("sync-" + id);
  EXPECT_EQ(row.operationType, "update_product");
  EXPECT_EQ(row.status, LocalSyncStatus::pending);
  // The error belonged to the earlier attempt and must not stay on a row that now waits with new
  // content.
  EXPECT_EQ(row.errorMessage, std::nullopt);
  // The cloud version the edit was based on. The edit itself does not raise it, as the product
  // still holds 4 at the end.
  EXPECT_EQ(row.payload["baseVersion"], 4);
  EXPECT_FALSE(row.payload.contains("openingStock"));
  // Still one row: the synced row became pending again and no second one was added.
  EXPECT_EQ(pending, 1);
  EXPECT_EQ(product(id).cloudVersion, 4);
}

TEST_F(InventoryTest, EditKeepsBlankOptionalsAndChecksBarcodesOfOthers) {
  AddProductInput first = riceInput();
  first.barcode = "RICE-1";
  first.sku = "SKU-1";
  first.imagePath = "/img/rice.png";
  const QString rice = add(first);
  AddProductInput second = riceInput();
  second.name = "Dal";
  second.barcode = "dal-1";
  const QString dal = add(second);

  UpdateProductInput edit = editOf(rice);
  // Template fields are not treated like the blank optionals: an empty map replaces the stored one
  // and clears it.
  edit.templateFields = {};
  facade.updateProduct(edit);  // blank barcode, SKU, image: kept
  LocalProduct p = product(rice);
  EXPECT_EQ(p.barcode, std::optional<QString>("RICE-1"));
  EXPECT_EQ(p.sku, std::optional<QString>("SKU-1"));
  EXPECT_EQ(p.hsnCode, std::optional<QString>("1006"));
  EXPECT_EQ(p.imagePath, std::optional<QString>("/img/rice.png"));
  EXPECT_TRUE(p.templateFields.isEmpty());

  // The clash check must leave out the product being edited, or saving a product with its own
  // barcode would be refused.
  edit.barcode = "rice-1";  // its own barcode, other case
  EXPECT_EQ(errorOf([&] { facade.updateProduct(edit); }), "<no error>");
  edit.barcode = "DAL-1";
  EXPECT_EQ(errorOf([&] { facade.updateProduct(edit); }), "Barcode already exists for another product.");
  // The refused edit concerned rice, so the product that owns the barcode must be untouched.
  EXPECT_EQ(product(dal).name, "Dal");
}

TEST_F(InventoryTest, AdjustmentsAddTheirOwnRowsAndRespectZero) {
  const QString id = add();
  // Kept whole for comparison below: an adjustment gets its own queue row and must leave the
  // create row exactly as it was.
  const LocalSyncQueueItem createRow = queueRow("sync-" + id);
  const DateTime t1 = world.clock.now();
  // 40 - 35 = 5 stays above zero. The reason is given with blanks, which must not reach the queue
  // or the ledger.
  EXPECT_EQ(facade.adjustStock({id, -35, "  damaged "}).currentStock, 5);
  world.clock.advanceMicroseconds(1'000'000);
  const DateTime t2 = world.clock.now();
  // Takes the stock to exactly zero, which is allowed; only the next -1 goes below it. A blank
  // reason is stored as "manual_adjustment".
  const AdjustStockResult result = facade.adjustStock({id, -5, "   "});
  EXPECT_EQ(result, (AdjustStockResult{0, 3}));  // the create and two adjustments

  EXPECT_EQ(errorOf([&] { facade.adjustStock({id, -1, ""}); }), "Stock cannot go below zero.");
  EXPECT_EQ(errorOf([&] { facade.adjustStock({id, 0, ""}); }), "Enter stock quantity to adjust.");
  EXPECT_EQ(errorOf([&] { facade.adjustStock({"prod-x", 1, ""}); }), "Product not found.");

  EXPECT_EQ(product(id).currentStock, 0);
  EXPECT_EQ(queueRow("sync-" + id), createRow);
  const LocalSyncQueueItem second = queueRow("sync-" + offlineId("stock-sync", t2));
  EXPECT_EQ(second.operationType, "adjust_stock");
  // Built from the adjustment's own id and not the product's, so two adjustments of one product
  // never share a key.
  EXPECT_EQ(second.idempotencyKey, "device-7-" + offlineId("stock-sync", t2));
  // Compares the serialised text, so the order of the keys and the written form of the numbers,
  // -5.0 and not -5, are fixed too.
  EXPECT_EQ(json::dump(second.payload),
            QString(R"({"productLocalId":"%1","quantityChange":-5.0,"currentStock":0.0,)"
                    R"("reason":"manual_adjustment","deviceId":"device-7"})")
                .arg(id));
  EXPECT_EQ(queueRow("sync-" + offlineId("stock-sync", t1)).payload["reason"], "damaged");

  // Newest first: the second adjustment, the first one, then the opening entry. The three refused
  // calls left no trace.
  const QList<StockLedgerRow> history = facade.loadStockLedger(id);
  ASSERT_EQ(history.size(), 3);
  EXPECT_EQ(history[0].reason, "manual_adjustment");
  EXPECT_EQ(history[0].quantity, -5);
  EXPECT_EQ(history[1].reason, "damaged");
  EXPECT_EQ(history[2].reason, "opening");
}

// The opening entry and 35 adjustments make 36 movements. The newest thirty are r35 down to r6, so
// r1 to r5 and the opening entry fall outside.
TEST_F(InventoryTest, StockHistoryHoldsTheThirtyNewest) {
  const QString id = add();
  for (int i = 1; i <= 35; ++i) {
    facade.adjustStock({id, 1, QString("r%1").arg(i)});
    // Gives each movement its own second, so that newest has one clear meaning.
    world.clock.advanceMicroseconds(1'000'000);
  }
  const QList<StockLedgerRow> history = facade.loadStockLedger(id);
  ASSERT_EQ(history.size(), 30);
  EXPECT_EQ(history.first().reason, "r35");
  EXPECT_EQ(history.last().reason, "r6");
  // An unknown product gives an empty history, not an error.
  EXPECT_TRUE(facade.loadStockLedger("prod-none").isEmpty());
}

// In byte order capitals come before small letters, so "Apple" precedes "apple" and both precede
// "banana", whatever the user's language.
TEST_F(InventoryTest, StockListOrdersByBytesAndReadsOddTemplateText) {
  for (const char* name : {"banana", "Apple", "apple"}) {
    AddProductInput input = riceInput();
    input.name = name;
    add(input);
  }
  const QList<StockListItem> list = facade.searchStockItems();
  QStringList names;
  for (const StockListItem& item : list) names << item.name;
  EXPECT_EQ(names, (QStringList{"Apple", "apple", "banana"}));
  EXPECT_EQ(list[0].templateFields, (StringMap{{"expiryDate", "2025-12-31"}}));

  // The ids are taken in list order, so each stored text below can be matched to its position in
  // the second reading. The names do not change, so neither does the order.
  const QStringList ids{list[0].id, list[1].id, list[2].id};
  world.database.executeUpdate("UPDATE pos_products SET template_fields_json = NULL WHERE local_id = ?",
                               {ids[0]});
  world.database.executeUpdate("UPDATE pos_products SET template_fields_json = '[1]' WHERE local_id = ?",
                               {ids[1]});
  world.database.executeUpdate(
      R"(UPDATE pos_products SET template_fields_json = '{"a":1,"b":"x"}' WHERE local_id = ?)", {ids[2]});
  const QList<StockListItem> again = facade.searchStockItems();
  EXPECT_TRUE(again[0].templateFields.isEmpty());
  EXPECT_TRUE(again[1].templateFields.isEmpty());
  // Only values that are strings are taken: the number under "a" is dropped and "b" stays.
  EXPECT_EQ(again[2].templateFields, (StringMap{{"b", "x"}}));
}

// Names whose byte order differs from other orders: case, a prefix, accents, a character
// beyond the 16-bit range next to one below it (UTF-16 would sort them the other way),
// one name on several ids, and an empty name. The list sorted in memory, the pages read
// with SQL and the plain statement must agree row for row.
TEST_F(InventoryTest, StockListAndItsPagesFollowThePlainStatement) {
  struct Row {
    const char* id;
    const char* name;
    const char* templateJson;  // null: NULL
  };
  const Row rows[] = {
      {"p-09", "Tea", R"({"brand":"Tata","pack":"250g"})"},
      {"p-01", "tea", "{}"},
      {"p-05", "Te", nullptr},
      {"p-02", "Tea", R"({"pack":"1kg","brand":"Wagh","pack":"2kg"})"},
      {"p-03", "Tea", ""},
      {"p-10", "Zucchini \xf0\x9f\x98\x80", "{}"},  // U+1F600
      {"p-11", "Zucchini \xef\xbc\xa1", "{}"},      // U+FF21
      {"p-04",
       "\xc3\x89"
       "clair",
       R"({"a":1,"b":"x"})"},
      {"p-07", "Eclair", "[1]"},
      {"p-08", "", "not json"},
      {"p-06", "Tea ", "{\"a\":\"\xff\"}"},  // invalid UTF-8 inside a string
  };
  // Written with SQL because addProduct makes its own ids and trims names, which would turn "Tea "
  // into "Tea". QString::fromUtf8 replaces an invalid byte, so the one for p-06 has to be set by a
  // separate statement afterwards.
  for (const Row& row : rows) {
    world.database.executeUpdate(
        "INSERT INTO pos_products (local_id, name, category, unit, purchase_price, sale_price, "
        "template_fields_json) VALUES (?, ?, 'Grocery', 'kg', 1, 2, ?)",
        {SqlValue(QString::fromUtf8(row.id)), SqlValue(QString::fromUtf8(row.name)),
         row.templateJson ? SqlValue(QString::fromUtf8(row.templateJson)) : SqlValue(std::monostate{})});
  }
  // The invalid byte is stored as it is, as another program could have written it.
  world.database.execute(
      "UPDATE pos_products SET template_fields_json = CAST(X'7B2261223A22FF227D' AS TEXT) WHERE local_id = "
      "'p-06'");

  // The plain statement is the reference for the order. It is a lambda because it runs again after
  // another row has been added.
  auto plainIds = [&] {
    QStringList ids;
    world.database.query(
        "SELECT local_id FROM pos_products ORDER BY name, local_id", {},
        [&](const SQLite::Statement& row) { ids << QString::fromStdString(row.getColumn(0).getString()); });
    return ids;
  };
  auto idsOf = [](const QList<StockListItem>& items) {
    QStringList ids;
    for (const StockListItem& item : items) ids << item.id;
    return ids;
  };
  const QList<StockListItem> list = facade.searchStockItems();
  EXPECT_EQ(idsOf(list), plainIds());
  // The three rows named "Tea" go by id, and "Tea " follows as the longer text. U+FF21 starts with
  // byte EF and U+1F600 with F0, so p-11 precedes p-10; "tea" comes after all capitals, and É,
  // starting with C3, comes last.
  EXPECT_EQ(idsOf(list), (QStringList{"p-08", "p-07", "p-05", "p-02", "p-03", "p-09", "p-06", "p-11", "p-10",
                                      "p-01", "p-04"}));
  // With eleven rows, sizes 3 and 4 end on a partial page of 2 and 3 rows, 11 fits exactly, and 50
  // asks for more than there is.
  for (const qint64 pageSize : {1, 3, 4, 11, 50}) {
    QList<StockListItem> pages;
    for (qint64 offset = 0; offset < list.size(); offset += pageSize) {
      const QList<StockListItem> page = facade.loadStockListPage(offset, pageSize);
      EXPECT_LE(page.size(), pageSize);
      pages += page;
    }
    // Compares whole items, not just ids, so the list and the pages must also read the template
    // fields alike.
    EXPECT_EQ(pages, list) << "pages of " << pageSize;
  }
  // An offset just past the last row gives an empty page, which is how a caller can tell that the
  // list has ended.
  EXPECT_TRUE(facade.loadStockListPage(list.size(), 20).isEmpty());
  EXPECT_TRUE(facade.loadStockListPage(0, 0).isEmpty());

  auto fieldsOf = [&](const char* id) {
    for (const StockListItem& item : list)
      if (item.id == QLatin1String(id)) return item.templateFields;
    // A marker instead of an empty map: otherwise an id absent from the list would pass the checks
    // that expect no fields.
    return StringMap{{"missing", id}};
  };
  EXPECT_EQ(fieldsOf("p-09"), (StringMap{{"brand", "Tata"}, {"pack", "250g"}}));
  // The first "pack" sets the position and the last one sets the value, so "2kg" stands before
  // "brand".
  EXPECT_EQ(fieldsOf("p-02"), (StringMap{{"pack", "2kg"}, {"brand", "Wagh"}}))
      << "a repeated key keeps its place";
  EXPECT_EQ(fieldsOf("p-04"), (StringMap{{"b", "x"}}));
  for (const char* empty : {"p-01", "p-03", "p-05", "p-07", "p-08"})
    EXPECT_TRUE(fieldsOf(empty).isEmpty()) << empty;
  // The invalid byte is read as the replacement character U+FFFD, and the rest of the object is
  // still used.
  EXPECT_EQ(fieldsOf("p-06"), (StringMap{{"a", QString(QChar(0xFFFD))}}));

  // A name that is not text (never written so) leaves the order to SQLite.
  world.database.execute(
      "INSERT INTO pos_products (local_id, name, category, unit, purchase_price, sale_price) "
      "VALUES ('p-12', X'00', 'Grocery', 'kg', 1, 2)");
  QStringList withBlob = idsOf(facade.searchStockItems());
  // SQLite sorts a BLOB after every text, so p-12 goes last although its single byte is lower than
  // any letter. A comparison of raw bytes would put it near the front.
  EXPECT_EQ(withBlob, plainIds());
  EXPECT_EQ(withBlob.last(), QStringLiteral("p-12"));
}

// Names of one brand share their first eight or sixteen bytes, or are a prefix of each
// other, and equal names go by local id: the list sorted here is SQLite's order.
TEST_F(InventoryTest, StockListOrdersLongSharedPrefixesAsSqliteDoes) {
  // "Kisan Kashmiri S" is exactly sixteen bytes, so k-4 differs from the Saffron names only at the
  // seventeenth. Byte 01 sorts below a blank, which puts k-8 between the bare name k-3 and the
  // names with a weight. k-0, k-1 and k-5 have the same name and go by id.
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"k-1", "Kisan Kashmiri Saffron 5g"},
      {"k-2", "Kisan Kashmiri Saffron 10g"},
      {"k-3", "Kisan Kashmiri Saffron"},
      {"k-4", "Kisan Kashmiri S\xc3\xa9"},
      {"k-5", "Kisan Kashmiri Saffron 5g"},
      {"k-0", "Kisan Kashmiri Saffron 5g"},
      {"k-6", "Kisan Kashmiri Saffron 5g "},
      {"k-7", "Kisan Kashmiri"},
      {"k-8", "Kisan Kashmiri Saffron\x01"},
      {"k-9", "Kisan Ka"},
      {"k-a", "Kisan Kb"},
      {"k-b", "kisan Kashmiri Saffron 5g"},
  };
  for (const auto& [id, name] : rows) {
    world.database.executeUpdate(
        "INSERT INTO pos_products (local_id, name, category, unit, purchase_price, sale_price) "
        "VALUES (?, ?, 'Grocery', 'kg', 1, 2)",
        {SqlValue(QString::fromUtf8(id)), SqlValue(QString::fromUtf8(name))});
  }
  // The expected order is asked from SQLite and not written out, so the test follows the
  // database's own comparison.
  QStringList expected;
  world.database.query("SELECT local_id FROM pos_products ORDER BY name, local_id", {},
                       [&](const SQLite::Statement& row) { expected << readSqlText(row.getColumn(0)); });
  QStringList ids;
  for (const StockListItem& item : facade.searchStockItems()) ids << item.id;
  EXPECT_EQ(ids, expected);
}

// A change needs the stored business, and without it both writes fail with the same message.
// Reading the list needs only the tables, which are empty here.
TEST_F(InventoryTest, WritesNeedAStoredBusinessReadsDoNot) {
  world.store.clear();
  EXPECT_EQ(errorOf([&] { facade.addProduct(riceInput()); }), "Offline database is not initialized.");
  EXPECT_EQ(errorOf([&] { facade.adjustStock({"prod-1", 1, ""}); }), "Offline database is not initialized.");
  EXPECT_TRUE(facade.searchStockItems().isEmpty());
}

// ---- Barcode look-up -----------------------------------------------------------------

TEST_F(InventoryTest, BarcodeLookupMatchesTheCaseFoldingOfSqlite) {
  struct Stored {
    const char* id;
    QString barcode;
  };
  const QList<Stored> stored = {{"p-digits", "8901234567890"},
                                {"p-mixed", "AbC-12x"},
                                {"p-letters", "QWERTYUIOP"},
                                {"p-accent", "ÄB1"},
                                {"p-space", "a b"}};
  for (const Stored& s : stored) {
    // Inserted straight into the table, so the ids can be chosen and the barcodes are stored just
    // as they are written here.
    LocalProduct p;
    p.localId = s.id;
    p.name = s.id;
    p.category = "c";
    p.unit = "u";
    p.barcode = s.barcode;
    world.database.posProducts().insert(drift_mapping::valueSet(p));
  }
  // The third argument names a product to leave out of the search, as an edit does with the
  // product it is changing.
  const auto find = [&](const QString& code, const QString& except = {}) {
    return drift_barcode::findProductWithBarcode(world.database, code, except).value_or("<none>");
  };
  EXPECT_EQ(find("8901234567890"), "p-digits");
  EXPECT_EQ(find("890123456789"), "<none>");  // a prefix is not a match
  EXPECT_EQ(find("abc-12x"), "p-mixed");
  EXPECT_EQ(find("qwertyuiop"), "p-letters");  // letters beyond the folded prefix
  // Differs from the stored code only in its last letter, so a match on the leading part alone
  // would be wrong.
  EXPECT_EQ(find("qwertyuiox"), "<none>");
  EXPECT_EQ(find("äb1"), "<none>");  // SQLite folds A to Z only
  EXPECT_EQ(find("a b"), "p-space");
  EXPECT_EQ(find("ab"), "<none>");
  // The only product with this code is the one left out, so nothing is found.
  EXPECT_EQ(find("abc-12x", "p-mixed"), "<none>");
  // An empty code finds nothing, so products without a barcode never clash with each other.
  EXPECT_EQ(find(""), "<none>");

  // Every answer agrees with the plain comparison over the whole table.
  for (const QString code : {"8901234567890", "abc-12x", "qwertyuiop", "äb1", "a b", "zz"}) {
    // This statement folds and compares every row without any range on the barcode, which makes it
    // slow but simple enough to serve as the reference. The codes are already in lower case, as
    // the comparison needs.
    const SqlValue plain = world.database.queryValue(
        "SELECT local_id FROM pos_products WHERE lower(coalesce(barcode, '')) = ? LIMIT 1", {code});
    EXPECT_EQ(find(code), isSqlNull(plain) ? "<none>" : std::get<QString>(plain)) << code.toStdString();
  }
}

// The range runs from the prefix up to the prefix followed by byte FF. That byte never occurs in
// UTF-8, so every barcode starting with the prefix lies inside the range. The statement is spelled
// out here, so it has to be kept in step with the lookup by hand.
TEST_F(InventoryTest, BarcodeLookupUsesTheIndex) {
  QString plan;
  world.database.query(
      "EXPLAIN QUERY PLAN SELECT local_id FROM pos_products WHERE barcode >= ?1 AND barcode < ?1 || x'ff' "
      "AND lower(coalesce(barcode, '')) = ?2 AND local_id != ?3 LIMIT 1",
      {QString("ab"), QString("ab"), QString()},
      [&](const SQLite::Statement& row) { plan += readSqlText(row.getColumn(3)); });
  EXPECT_TRUE(plan.contains("idx_pos_products_barcode")) << plan.toStdString();
}

}  // namespace

// ---- Import ------------------------------------------------------------------------------

namespace {

// A valid draft that the tests spoil one field at a time. The blanks around the template field
// check that an import trims it as addProduct does.
InventoryProductDraft draft(const QString& name, double openingStock, const QString& barcode = {}) {
  InventoryProductDraft d;
  d.name = name;
  d.category = "Grocery";
  d.categoryText = "grocery";
  d.unit = "kg";
  d.barcode = barcode;
  d.salePrice = 20;
  d.purchasePrice = 15;
  d.gstRate = 5;
  d.openingStock = openingStock;
  d.minimumStock = 1;
  d.templateFields = {{" origin ", " Punjab "}};
  return d;
}

InventoryImportItem createRow(qint64 row, InventoryProductDraft d) {
  return {row, std::move(d), {}, InventoryImportAction::createNew, std::nullopt};
}

// The first duplicate names no stored product, only another row of the file. The importer has to
// look past it to the second one to find the product to update.
InventoryImportItem updateRow(qint64 row, InventoryProductDraft d, const QString& existingId) {
  StockListItem existing;
  existing.id = existingId;
  return {row,
          std::move(d),
          {{InventoryDuplicateType::importSku, std::nullopt, 1},
           {InventoryDuplicateType::productName, existing, std::nullopt}},
          InventoryImportAction::updateExisting,
          std::nullopt};
}

}  // namespace

TEST_F(InventoryTest, ImportCreatesUpdatesAndSkips) {
  const QString rice = add();  // stock 40, its create row still pending
  const DateTime t = world.clock.now();
  InventoryImportItem failed = createRow(3, draft("Broken", 1));
  failed.error = "Missing price";
  // Points to a product id that is not in the table. The import counts such a row as skipped
  // instead of failing as a whole.
  InventoryImportItem unknown = updateRow(5, draft("Ghost", 1), "prod-gone");
  InventoryImportItem noMatch = updateRow(6, draft("Nobody", 1), "x");
  // Leaves only the duplicate without a stored product, so the row asks for an update but has
  // nothing to update.
  noMatch.duplicates.removeLast();
  const InventoryImportPlan plan{{createRow(2, draft("Sugar", 12, "SUG-1")),
                                  failed,
                                  updateRow(4, draft("Rice Premium", 25), rice),
                                  {7, draft("Skipped", 1), {}, InventoryImportAction::skip, std::nullopt},
                                  unknown,
                                  noMatch}};
  // Six rows go in: sugar is created and rice updated, and the other four are skipped for an
  // error, a skip action, an unknown product and no match.
  const InventoryImportApplyResult result = facade.applyProductImport(plan);
  // Pending: sugar's create, rice's update (replacing its create) and rice's stock row.
  EXPECT_EQ(result, (InventoryImportApplyResult{1, 1, 4, 3}));

  // Sugar is the first row, so its id uses the clock time itself, with no microseconds added.
  const QString sugar = offlineId("prod", t);
  const LocalProduct s = product(sugar);
  EXPECT_EQ(s.currentStock, 12);
  EXPECT_EQ(s.imagePath, std::nullopt);
  EXPECT_EQ(s.templateFields, (StringMap{{"origin", "Punjab"}}));
  const LocalSyncQueueItem sugarRow = queueRow("sync-" + sugar);
  EXPECT_EQ(sugarRow.operationType, "create_product");
  EXPECT_EQ(sugarRow.payload["openingStock"], 12.0);

  // Rice is the third row: its time is t + 2 microseconds.
  const DateTime riceTime = t.addMicroseconds(2);
  const LocalProduct r = product(rice);
  EXPECT_EQ(r.name, "Rice Premium");
  EXPECT_EQ(r.currentStock, 25);
  EXPECT_EQ(r.hsnCode, std::optional<QString>("1006"));  // blank in the file: kept
  EXPECT_EQ(queueRow("sync-" + rice).operationType, "update_product");
  const LocalSyncQueueItem stockRow = queueRow("sync-" + offlineId("stock-sync", riceTime));
  EXPECT_EQ(stockRow.operationType, "adjust_stock");
  // The file gives the new stock, not a change: 25 - 40 = -15 is what goes into the movement.
  EXPECT_EQ(stockRow.payload["quantityChange"], -15.0);
  EXPECT_EQ(stockRow.payload["currentStock"], 25.0);
  EXPECT_EQ(stockRow.payload["reason"], "inventory_import_update");
  const QList<StockLedgerRow> history = facade.loadStockLedger(rice);
  ASSERT_EQ(history.size(), 2);
  // The ledger keeps whole seconds, so the two microseconds that tell the row's id apart are gone
  // when it is read back.
  EXPECT_EQ(history[0], (StockLedgerRow{"inventory_import_update", -15,
                                        DateTime::fromSeconds(riceTime.secondsSinceEpoch())}));
  EXPECT_EQ(world.count("pos_products"), 2);
}

// The draft's stock of 40 equals the stored stock, so the difference is zero and there is nothing
// to move. The product's own queue row is rewritten, which keeps the queue at one row.
TEST_F(InventoryTest, ImportUpdateWithUnchangedStockAddsNoMovement) {
  const QString rice = add();
  markSynced("sync-" + rice);
  const qint64 ledgerBefore = world.count("pos_stock_ledger");
  const InventoryImportApplyResult result =
      facade.applyProductImport({{updateRow(2, draft("Rice", 40), rice)}});
  EXPECT_EQ(result, (InventoryImportApplyResult{0, 1, 0, 1}));
  EXPECT_EQ(world.count("pos_stock_ledger"), ledgerBefore);
  EXPECT_EQ(world.count("pos_sync_queue"), 1);
}

// An import is applied as a whole or not at all. Each plan starts with a good row, so a row left
// behind by a failed import would show in the counts.
TEST_F(InventoryTest, ABadRowOrBarcodeClashRollsTheWholeImportBack) {
  AddProductInput scanned = riceInput();
  scanned.barcode = "8901";
  const QString rice = add(scanned);
  const qint64 queueBefore = world.count("pos_sync_queue");

  InventoryProductDraft invalid = draft("Oil", 3);
  invalid.salePrice = 0;
  // " 8901 " clashes with the stored product once trimmed, and "t-1" clashes with "T-1" once
  // folded, even though that one comes from the same plan.
  const QList<std::pair<InventoryImportPlan, QString>> cases = {
      {{{createRow(2, draft("Tea", 5)), updateRow(3, draft("Rice", 9), rice), createRow(4, invalid)}},
       "Selling price must be greater than zero."},
      {{{createRow(2, draft("Tea", 5)), createRow(3, draft("Coffee", 1, " 8901 "))}},
       "Barcode already exists for another product."},
      // An earlier row of the same import counts as stored.
      {{{createRow(2, draft("Tea", 5, "T-1")), createRow(3, draft("Green tea", 1, "t-1"))}},
       "Barcode already exists for another product."},
  };
  for (const auto& [plan, message] : cases) {
    EXPECT_EQ(errorOf([&] { facade.applyProductImport(plan); }), message);
    EXPECT_EQ(world.count("pos_products"), 1) << message.toStdString();
    EXPECT_EQ(world.count("pos_stock_ledger"), 1);
    EXPECT_EQ(world.count("pos_sync_queue"), queueBefore);
    // The first plan would have set rice to 9, so 40 shows that its update did not survive either.
    EXPECT_EQ(product(rice).currentStock, 40);
  }
}

TEST_F(InventoryTest, NumbersThatAreNotFiniteOrOverflowAreRefusedAndWriteNothing) {
  const QString rice = add();  // stock 40
  AddProductInput hoardInput = riceInput();
  hoardInput.name = "Hoard";
  hoardInput.openingStock = 1e12;  // as much as a shop holds: one more delivery is too much
  const QString hoard = add(hoardInput);
  // Whole products are kept, so the comparison at the end notices a change in any field and not
  // only in the stock.
  const LocalProduct riceBefore = product(rice);
  const LocalProduct hoardBefore = product(hoard);
  const std::array<qint64, 3> rows = {world.count("pos_products"), world.count("pos_stock_ledger"),
                                      world.count("pos_sync_queue")};

  // Pointers to members let one loop put a bad number into the same field of all three input types
  // and expect the same message from each.
  struct Field {
    const char* name;
    double AddProductInput::*added;
    double UpdateProductInput::*edited;  // null: an edit has no such field
    double InventoryProductDraft::*imported;
    QString message;
  };
  const Field fields[] = {
      {"sale price", &AddProductInput::salePrice, &UpdateProductInput::salePrice,
       &InventoryProductDraft::salePrice, "Enter a valid selling price."},
      {"purchase price", &AddProductInput::purchasePrice, &UpdateProductInput::purchasePrice,
       &InventoryProductDraft::purchasePrice, "Enter a valid purchase price."},
      {"GST rate", &AddProductInput::gstRate, &UpdateProductInput::gstRate, &InventoryProductDraft::gstRate,
       "Enter a valid GST rate."},
      {"opening stock", &AddProductInput::openingStock, nullptr, &InventoryProductDraft::openingStock,
       "Enter a valid opening stock."},
      {"minimum stock", &AddProductInput::minimumStock, &UpdateProductInput::minimumStock,
       &InventoryProductDraft::minimumStock, "Enter a valid minimum stock."},
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Past what a shop holds counts as not a number at all: 1e300 units would be stored.
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1.000001e12}) {
    for (const Field& f : fields) {
      const std::string what = std::string(f.name) + " " + std::to_string(bad);
      AddProductInput added = riceInput();
      added.name = "Fresh";
      added.*f.added = bad;
      EXPECT_EQ(errorOf([&] { facade.addProduct(added); }), f.message) << "add " << what;
      if (f.edited) {
        UpdateProductInput edited = editOf(rice);
        edited.*f.edited = bad;
        EXPECT_EQ(errorOf([&] { facade.updateProduct(edited); }), f.message) << "edit " << what;
      }
      // A bad row after a good one rolls the good one back too.
      InventoryProductDraft row = draft("Sugar", 12);
      row.*f.imported = bad;
      EXPECT_EQ(errorOf([&] {
                  facade.applyProductImport({{createRow(2, draft("Tea", 5)), createRow(3, row)}});
                }),
                f.message)
          << "import new " << what;
      // An import update reads the opening stock as the new stock, so it is checked too.
      EXPECT_EQ(errorOf([&] {
                  facade.applyProductImport({{createRow(2, draft("Tea", 5)), updateRow(3, row, rice)}});
                }),
                f.message)
          << "import update " << what;
    }
    // An adjustment can be negative, so its limit holds in both directions and -1.000001e12 is
    // refused as well.
    EXPECT_EQ(errorOf([&] {
                facade.adjustStock({rice, bad, "count"});
              }),
              "Enter a valid stock quantity.")
        << bad;
  }
  // The quantity 1 is valid by itself; it is the sum, 1e12 + 1, that passes the limit, so this
  // case has its own message.
  EXPECT_EQ(errorOf([&] { facade.adjustStock({hoard, 1, "delivery"}); }), "Stock is too large.");

  EXPECT_EQ(product(rice), riceBefore);
  EXPECT_EQ(product(hoard), hoardBefore);
  // Covers every refused add, edit, import and adjustment above in one comparison, as none of them
  // may leave a row.
  EXPECT_EQ(rows, (std::array<qint64, 3>{world.count("pos_products"), world.count("pos_stock_ledger"),
                                         world.count("pos_sync_queue")}));
  // Large values within it are still taken.
  EXPECT_EQ(facade.adjustStock({hoard, -1e12, "count"}).currentStock, 0);
  // The limit itself is still accepted, both as a quantity and as the resulting stock: 0 + 1e12 =
  // 1e12.
  EXPECT_EQ(facade.adjustStock({hoard, 1e12, "delivery"}).currentStock, 1e12);
}
