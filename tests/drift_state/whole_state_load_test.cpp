#include <gtest/gtest.h>

#include <future>

#include "core/offline/drift/drift_record_mapping.h"
#include "support/business_fixture.h"

namespace {

// A table read the way every whole-state load read it before records came straight
// from the statements: typed rows in SQL's ORDER BY, each through the one mapping.
template <class Row>
auto rowsInSqlOrder(StorvellaDatabase& database, const char* orderBy) {
  QList<decltype(drift_mapping::fromRow(std::declval<const Row&>()))> records;
  for (const Row& row : database.table<Row>().select({}, {}, orderBy))
    records.append(drift_mapping::fromRow(row));
  return records;
}

class WholeStateLoadTest : public ::testing::Test {
 protected:
  OfflineWorld world;

  void SetUp() override { world.writer.replaceCoreState(consistentBusiness()); }
  void run(const std::string& sql, const SqlParams& params = {}) {
    world.database.executeUpdate(sql, params);
  }
  // The bytes as they are, even those that are not UTF-8 (bound as a blob, kept as text).
  void storePayload(const std::string& bytes) {
    DriftConnection::StatementLease update = world.database.prepare(
        "UPDATE pos_sync_queue SET payload_json = CAST(? AS TEXT) WHERE local_id = 'sync-inv-1'");
    update->bind(1, bytes.data(), static_cast<int>(bytes.size()));
    update->exec();
  }
  OfflineDatabaseState load() {
    OfflineDatabaseState profiles;
    profiles.businessProfile.businessName = "Only profiles";
    return world.stateExport.mergeInto(profiles);
  }
  void expectEveryListAsSqlGivesIt(const char* name) {
    StorvellaDatabase& db = world.database;
    const OfflineDatabaseState state = load();
    EXPECT_EQ(state.products, rowsInSqlOrder<DriftProduct>(db, "name, local_id")) << name;
    EXPECT_EQ(state.customers, rowsInSqlOrder<DriftCustomer>(db, "name, local_id")) << name;
    EXPECT_EQ(state.invoices, rowsInSqlOrder<DriftInvoice>(db, "created_at, local_id")) << name;
    EXPECT_EQ(state.invoiceItems, rowsInSqlOrder<DriftInvoiceItem>(db, "invoice_local_id, local_id")) << name;
    EXPECT_EQ(state.payments, rowsInSqlOrder<DriftPayment>(db, "created_at, local_id")) << name;
    EXPECT_EQ(state.stockLedger, rowsInSqlOrder<DriftStockLedgerEntry>(db, "created_at, local_id")) << name;
    EXPECT_EQ(state.creditLedger, rowsInSqlOrder<DriftCreditLedgerEntry>(db, "created_at, local_id")) << name;
    EXPECT_EQ(state.expenses, rowsInSqlOrder<DriftExpense>(db, "created_at, local_id")) << name;
    EXPECT_EQ(state.syncQueue, rowsInSqlOrder<DriftSyncQueueItem>(db, "created_at, local_id")) << name;
    EXPECT_EQ(state.services, world.stateExport.loadServices()) << name;
    EXPECT_EQ(state.printJobs, world.stateExport.loadPrintJobs()) << name;
  }
};

// Rows stored out of their order, with equal first keys, names whose UTF-16 order is not
// their byte order (U+FF32 against an emoji), and keys SQLite sorts apart from text and
// integers: every list still comes out as the ORDER BY gives it.
TEST_F(WholeStateLoadTest, EveryListComesInTheOrderOfItsSql) {
  const char* productSql =
      "INSERT INTO pos_products (local_id, name, category, unit, purchase_price, sale_price, current_stock, "
      "low_stock_alert, gst_rate, cloud_version, sync_status, template_fields_json) "
      "VALUES (?, ?, 'Grocery', 'kg', 1, 2, 3, 0, 5, 0, 'synced', '{}')";
  for (const auto& [id, name] :
       std::initializer_list<std::pair<const char*, const char*>>{{"prod-9", "Rice"},
                                                                  {"prod-0", "Rice"},
                                                                  {"prod-5", "\xF0\x9F\x98\x80 Snacks"},
                                                                  {"prod-4", "\xEF\xBC\xB2ice"},
                                                                  {"prod-3",
                                                                   "\xC3\x89"
                                                                   "clair"},
                                                                  {"prod-10", "Apple"}}) {
    run(productSql, {QString::fromLatin1(id), QString::fromUtf8(name)});
  }
  const char* stockSql =
      "INSERT INTO pos_stock_ledger (local_id, product_local_id, change_type, quantity_change, sync_status, "
      "created_at) VALUES (?, 'prod-1', 'sale', -1, 'synced', ?)";
  for (const auto& [id, at] :
       std::initializer_list<std::pair<const char*, qint64>>{{"stock-9", 1700000500},
                                                             {"stock-3", 1700000100},
                                                             {"stock-8", 1700000100},
                                                             {"stock-2", 1600000000}}) {
    run(stockSql, {QString::fromLatin1(id), at});
  }
  const char* invoiceSql =
      "INSERT INTO pos_invoices (local_id, invoice_number, customer_local_id, subtotal, gst_amount, "
      "discount_amount, total_amount, payment_method, payment_status, sync_status, created_at) "
      "VALUES (?, ?, 'cust-1', 10, 0, 0, 10, 'cash', 'paid', 'synced', ?)";
  run(invoiceSql, {QStringLiteral("inv-0"), QStringLiteral("N-0"), qint64(1600000000)});
  run(invoiceSql, {QStringLiteral("inv-00"), QStringLiteral("N-00"), qint64(1600000000)});
  const char* itemSql =
      "INSERT INTO pos_invoice_items (local_id, invoice_local_id, item_local_id, item_name, quantity, "
      "unit_price, "
      "gst_rate, gst_amount, discount, total_price) VALUES (?, ?, 'prod-1', 'Rice', 1, 10, 0, 0, 0, 10)";
  for (const auto& [id, invoice] : std::initializer_list<std::pair<const char*, const char*>>{
           {"item-7", "inv-00"}, {"item-0", "inv-2"}, {"item-5", "inv-0"}, {"item-4", "inv-0"}}) {
    run(itemSql, {QString::fromLatin1(id), QString::fromLatin1(invoice)});
  }
  expectEveryListAsSqlGivesIt("out of order");

  struct Case {
    const char* name;
    const char* sql;
  };
  const Case cases[] = {
      {"a time stored as text", "UPDATE pos_stock_ledger SET created_at = '17x' WHERE local_id = 'stock-3'"},
      {"a time stored as a real",
       "UPDATE pos_invoices SET created_at = 1600000000.5 WHERE local_id = 'inv-00'"},
      {"a name that is not UTF-8",
       "UPDATE pos_products SET name = CAST(X'52FF' AS TEXT) WHERE local_id = 'prod-0'"},
      {"a name stored as a number", "UPDATE pos_customers SET name = 7 WHERE local_id = 'cust-2'"},
      {"a time before 1970", "UPDATE pos_stock_ledger SET created_at = -86401 WHERE local_id = 'stock-8'"},
      {"the last second of the year 9999",
       "UPDATE pos_invoices SET created_at = 253402300799 WHERE local_id = 'inv-0'"},
      {"a time past what a date-time holds",
       "UPDATE pos_payments SET created_at = 5000000000000 WHERE local_id = 'pay-1'"},
  };
  for (const Case& c : cases) {
    run(c.sql);
    expectEveryListAsSqlGivesIt(c.name);
  }
}

// A stored payload is kept as its text until read, and then reads, compares and is
// written out (record JSON, whole state JSON, the table row) exactly as parsing it at
// load did; a text that does not parse still fails the load.
TEST_F(WholeStateLoadTest, PayloadsReadAsTheyParsedAtLoad) {
  struct Case {
    const char* name;
    const char* text;
    bool keptAsText;
  };
  const Case cases[] = {
      {"compact", R"({"invoiceNumber":"INV-1","lines":[{"qty":2,"price":55.5}],"notes":null,"ok":true})",
       true},
      {"spaces and lines", "{ \"a\" : [ 1 , -2.50 ] ,\n \"b\" : { } }", true},
      {"raw Devanagari and an emoji", "{\"name\":\"\xE0\xA4\xA8\xE0\xA4\xAE\xF0\x9F\x98\x80\"}", true},
      {"escapes", R"({"name":"\u00e9\ud83d\ude00","q":"a\"b\\c\/d\n"})", false},
      {"exponent", R"({"big":1e3,"small":-2.5E-3})", false},
      {"not an object", "[1, 2]", true},
      {"a byte that is not UTF-8", "{\"name\":\"R\xFFice\"}", false},
      {"trailing text after a value", "{\"a\":1} x", false},
  };
  for (const Case& c : cases) {
    storePayload(c.text);
    const bool parses = json::parseUtf8(QString::fromUtf8(c.text).toStdString()).has_value();
    if (!parses) {
      EXPECT_THROW(load(), Json::parse_error) << c.name;
      continue;
    }
    const OfflineDatabaseState state = load();
    const LocalSyncQueueItem& item = state.syncQueue[0];
    EXPECT_EQ(item.payload.isUnparsedText(), c.keptAsText) << c.name;

    const Json before = drift_mapping::readJsonMap(QString::fromUtf8(c.text));
    LocalSyncQueueItem parsedAtLoad = item;
    parsedAtLoad.payload = before;
    EXPECT_EQ(item.payload.json(), before) << c.name;
    EXPECT_EQ(item, parsedAtLoad) << c.name;
    EXPECT_EQ(item.toJson().dump(), parsedAtLoad.toJson().dump()) << c.name;
    OfflineDatabaseState parsedState = state;
    parsedState.syncQueue[0] = parsedAtLoad;
    EXPECT_EQ(state.toJson().dump(), parsedState.toJson().dump()) << c.name;
    EXPECT_EQ(drift_mapping::toRow(item).payloadJson, drift_mapping::toRow(parsedAtLoad).payloadJson)
        << c.name;
  }

  for (const std::string& text :
       {std::string("{broken"), std::string(65, '[') + std::string(65, ']'), std::string("{\"a\":1e999}")}) {
    storePayload(text);
    EXPECT_THROW(load(), Json::exception) << text;
  }
}

// Ids are kept side by side in shared blocks: each still reads, compares and changes as a
// text of its own, also once the rest of its block is gone.
TEST_F(WholeStateLoadTest, IdsReadAndChangeAsTextsOfTheirOwn) {
  const char* stockSql =
      "INSERT INTO pos_stock_ledger (local_id, product_local_id, change_type, quantity_change, sync_status, "
      "created_at) VALUES (?, 'prod-1', 'sale', -1, 'synced', ?)";
  for (int i = 0; i < 3000; ++i)
    run(stockSql, {QStringLiteral("stock-%1").arg(i, 6, 10, QChar('0')), qint64(i)});
  QString first;
  QString second;
  {
    OfflineDatabaseState state = load();
    ASSERT_EQ(state.stockLedger,
              rowsInSqlOrder<DriftStockLedgerEntry>(world.database, "created_at, local_id"));
    const auto found =
        std::find_if(state.stockLedger.cbegin(), state.stockLedger.cend(),
                     [](const auto& entry) { return entry.localId == QLatin1String("stock-000010"); });
    ASSERT_NE(found, state.stockLedger.cend());
    const qsizetype at = found - state.stockLedger.cbegin();
    // Changed in place in the list: only this id changes.
    state.stockLedger[at].localId.append(QStringLiteral("-changed"));
    EXPECT_EQ(state.stockLedger[at].localId, QStringLiteral("stock-000010-changed"));
    EXPECT_EQ(state.stockLedger[at + 1].localId, QStringLiteral("stock-000011"));
    EXPECT_EQ(state.stockLedger[at + 1].localId.utf16()[12], u'\0');
    first = state.stockLedger[at + 2].localId;
    second = state.stockLedger[at + 3].localId;
  }
  // The only texts left of their block, each changed on its own.
  first.append(QStringLiteral("-a"));
  EXPECT_EQ(first, QStringLiteral("stock-000012-a"));
  EXPECT_EQ(second, QStringLiteral("stock-000013"));
  second.append(QChar('b'));
  EXPECT_EQ(second, QStringLiteral("stock-000013b"));
  EXPECT_EQ(first, QStringLiteral("stock-000012-a"));
}

// Lines and payments hold their invoice's own id text, not a copy of it, and lines and
// stock entries their product's id and name; an id of no invoice, one that only starts
// like another, one that differs in case and one outside ASCII still read exactly as their
// rows hold them.
TEST_F(WholeStateLoadTest, RowsShareTheTextsOfTheRowsTheyPointAt) {
  const char* invoiceSql =
      "INSERT INTO pos_invoices (local_id, invoice_number, customer_local_id, subtotal, gst_amount, "
      "discount_amount, total_amount, payment_method, payment_status, sync_status, created_at) "
      "VALUES (?, ?, 'cust-1', 10, 0, 0, 10, 'cash', 'paid', 'synced', ?)";
  const char* invoiceIds[] = {"inv-a", "inv-ab", "INV-A", "inv-\xC3\xA9", ""};
  qint64 at = 1600000000;
  for (const char* id : invoiceIds)
    run(invoiceSql, {QString::fromUtf8(id), QString::fromUtf8(id) + "-N", at++});
  const char* itemSql =
      "INSERT INTO pos_invoice_items (local_id, invoice_local_id, item_local_id, item_name, quantity, "
      "unit_price, gst_rate, gst_amount, discount, total_price) "
      "VALUES (?, ?, 'prod-1', 'Rice', 1, 10, 0, 0, 0, 10)";
  const char* paymentSql =
      "INSERT INTO pos_payments (local_id, invoice_local_id, amount, created_at) VALUES (?, ?, 5, ?)";
  const char* pointedAt[] = {"inv-a", "inv-ab", "INV-A", "inv-\xC3\xA9", "", "inv-abc", "inv-", "inv-zz"};
  int n = 0;
  world.database.execute("PRAGMA foreign_keys = OFF");  // rows of a file mended by hand
  for (const char* id : pointedAt) {
    for (int copy = 0; copy < 2; ++copy, ++n) {
      run(itemSql, {QStringLiteral("line-%1").arg(n), QString::fromUtf8(id)});
      run(paymentSql, {QStringLiteral("payment-%1").arg(n), QString::fromUtf8(id), qint64(1600000000 + n)});
    }
  }
  world.database.execute("PRAGMA foreign_keys = ON");
  expectEveryListAsSqlGivesIt("ids pointing at invoices");

  const OfflineDatabaseState state = load();
  QHash<QString, const QChar*> invoiceTexts;
  for (const LocalInvoice& invoice : state.invoices)
    invoiceTexts.insert(invoice.localId, invoice.localId.constData());
  int shared = 0;
  const auto check = [&](const QString& id, const QString& what) {
    const auto found = invoiceTexts.constFind(id);
    const bool ascii = std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (found == invoiceTexts.constEnd() || id.isEmpty() || !ascii) return;
    EXPECT_EQ(id.constData(), *found) << what.toStdString();
    ++shared;
  };
  for (const LocalInvoiceItem& line : state.invoiceItems) check(line.invoiceLocalId, line.localId);
  for (const LocalPayment& payment : state.payments) check(payment.invoiceLocalId, payment.localId);
  EXPECT_GE(shared, 12);  // every line and payment of the three ASCII ids above

  QHash<QString, const QChar*> productIds;
  QHash<QString, const QChar*> productNames;
  for (const LocalProduct& product : state.products) {
    productIds.insert(product.localId, product.localId.constData());
    productNames.insert(product.name, product.name.constData());
  }
  int sharedWithProducts = 0;
  const auto checkProduct = [&](const QHash<QString, const QChar*>& texts, const QString& text) {
    const auto found = texts.constFind(text);
    if (found == texts.constEnd()) return;
    EXPECT_EQ(text.constData(), *found) << text.toStdString();
    ++sharedWithProducts;
  };
  for (const LocalInvoiceItem& line : state.invoiceItems) {
    checkProduct(productIds, line.itemLocalId);
    checkProduct(productNames, line.itemName);
  }
  for (const LocalStockLedgerEntry& entry : state.stockLedger) checkProduct(productIds, entry.productLocalId);
  EXPECT_GE(sharedWithProducts, 20);
}

// A whole read while another connection holds the write lock (so no snapshot of several
// connections can be taken) reads on the connection itself, and gives the same state.
TEST_F(WholeStateLoadTest, AWholeReadWhileAnotherConnectionWritesGivesTheSameState) {
  const OfflineDatabaseState before = load();
  StorvellaDatabase other(world.database.filePath());
  other.execute("BEGIN IMMEDIATE");
  other.executeUpdate("DELETE FROM pos_stock_ledger");
  const OfflineDatabaseState during = load();
  other.execute("ROLLBACK");
  EXPECT_EQ(during.toJson().dump(), before.toJson().dump());
  EXPECT_FALSE(before.stockLedger.isEmpty());
}

// Payloads packed in a whole read read exactly as the stored texts do, whatever they hold,
// from several threads at once and after the packer is gone.
TEST(SyncPayloadTest, PackedPayloadsReadAsTheirStoredTexts) {
  std::vector<std::string> texts;
  for (int i = 0; i < 2500; ++i) {
    texts.push_back(R"({"invoiceLocalId":"inv-)" + std::to_string(1700000000000000 + i * 7919) +
                    R"(","customerName":"Neha )" + std::to_string(i % 37) + R"(","totalAmount":)" +
                    std::to_string(i * 13.25) + R"(,"lines":[{"itemName":"Rice )" + std::to_string(i % 11) +
                    R"(kg","quantity":)" + std::to_string(1 + i % 5) + R"(.0}],"notes":null})");
  }
  // Texts the quick check leaves to the parser, spread over the learnt and the packed part.
  const std::vector<std::string> unusual = {
      R"({"name":"\u00e9\ud83d\ude00"})",           R"({"big":1e3})", "[1, 2]", "{\"name\":\"R\xFFice\"}", "",
      "{\"name\":\"\xE0\xA4\xA8\xF0\x9F\x98\x80\"}"};
  for (std::size_t i = 0; i < unusual.size(); ++i) {
    texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(i * 400 + 3), unusual[i]);
  }
  texts.back() = R"({"a":{}})";

  std::vector<SyncPayload> packed;
  std::vector<std::string> kept;
  {
    SyncPayload::Packer packer;
    for (const std::string& text : texts) {
      if (text.empty()) {
        EXPECT_THROW(packer.pack(text.data(), 0), Json::parse_error);
        continue;
      }
      packed.push_back(packer.pack(text.data(), static_cast<qsizetype>(text.size())));
      kept.push_back(text);
    }
  }
  const auto readAll = [&](std::size_t from) {
    for (std::size_t i = from; i < packed.size(); i += 3) {
      const SyncPayload stored = SyncPayload::fromStoredText(QByteArray::fromStdString(kept[i]));
      const SyncPayload copy = packed[i];
      if (!(copy == stored) || copy.dump() != stored.dump() || copy.json() != stored.json()) return false;
    }
    return true;
  };
  std::vector<std::future<bool>> readers;
  for (std::size_t from = 0; from < 3; ++from)
    readers.push_back(std::async(std::launch::async, readAll, from));
  for (auto& reader : readers) EXPECT_TRUE(reader.get());
  EXPECT_FALSE(packed[0].isPacked());
  EXPECT_TRUE(packed[1500].isPacked());
  EXPECT_TRUE(packed[1500].isUnparsedText());
  EXPECT_EQ(packed[1500], packed[1500]);
  EXPECT_FALSE(packed[1500] == packed[1501]);
  EXPECT_EQ(packed.back(), (Json{{"a", Json::object()}}));
}

TEST(SyncPayloadTest, CopiesAndComparisons) {
  const SyncPayload text = SyncPayload::fromStoredText(R"({"n":1})");
  const SyncPayload copy = text;
  EXPECT_TRUE(copy.isUnparsedText());
  EXPECT_EQ(copy, text);
  EXPECT_EQ(text, (Json{{"n", 1}}));
  EXPECT_EQ(text["n"], 1);
  EXPECT_TRUE(text.contains("n"));
  EXPECT_EQ(SyncPayload::fromStoredText(R"({ "n" : 1 })"), text);  // different text, same object
  EXPECT_FALSE(SyncPayload::fromStoredText(R"({"n":2})") == text);
  EXPECT_EQ(SyncPayload(), Json::object());

  SyncPayload built = Json{{"a", "b"}};
  SyncPayload moved = std::move(built);
  EXPECT_EQ(moved.dump(), R"({"a":"b"})");
  moved = text;
  EXPECT_EQ(moved, text);
}

}  // namespace
