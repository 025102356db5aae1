/*
 * Runs pullCloudChanges against scripted replies and checks how a page of cloud records is merged
 * into the local product and customer tables. A mapping in the reply ties a cloud id to a local
 * row; without one, the row is named after the cloud id. Rows with unsent edits and unusable
 * records are left out and counted, and the stored session reports those counts. The session also
 * keeps the pull cursor, taken from the reply's server time and sent back as "since" by the next
 * pull. Failed pulls must leave that cursor where it was and store their error.
 */
#include <gtest/gtest.h>

#include "sync_world.h"

namespace {

class SyncPull : public ::testing::Test {
 protected:
  void SetUp() override { world.connect(); }

  // A scripted reply keeps answering until another is scripted: the first test pulls twice on one
  // script and gets the same records both times.
  void scriptPull(const std::string& data) {
    world.server.script("POST", "/api/pos/sync/pull", devcloud::dataReply(data));
  }
  DriftProduct product(const QString& id) {
    return world.database.posProducts().selectSingle("local_id = ?", {id});
  }
  DriftCustomer customer(const QString& id) {
    return world.database.posCustomers().selectSingle("local_id = ?", {id});
  }
  // Later requests overwrite earlier ones, so the newest pull's body is returned, or a null Json
  // when no pull was made.
  Json lastPullBody() {
    Json body;
    for (const auto& request : world.server.requests()) {
      if (request.path == "/api/pos/sync/pull") body = Json::parse(request.body);
    }
    return body;
  }

  SyncWorld world;
};

TEST_F(SyncPull, UnmappedRecordsAreInsertedUnderCloudIdsThenUpdated) {
  // The page names p1 twice, so its second record has to find the row the first one has just
  // inserted. Prices come once as text and once as a number, and both forms are accepted.
  scriptPull(R"({"serverTime":"2025-04-01T06:00:00.000Z","products":[)"
             R"({"id":"p1","name":"Dal","salePrice":"90","currentStock":7,"version":2},)"
             R"({"id":"p1","name":"Dal 2","salePrice":95,"currentStock":6,"version":3}],)"
             R"("customers":[{"id":"c1","name":"Ravi","phone":"98","outstandingBalance":40,"version":1}]})");
  const CloudPullMergeResult result = runTask(world.repository.pullCloudChanges());
  // The counts run: products inserted, products updated, customers inserted, customers updated,
  // rows skipped for local changes. A sixth, for unusable records, is left at its default here.
  // The two p1 records give one insert and one update.
  EXPECT_EQ(result, (CloudPullMergeResult{1, 1, 1, 0, 0}));
  const DriftProduct dal = product("cloud-prod-p1");
  EXPECT_EQ(dal.name, QStringLiteral("Dal 2"));
  // The reply sends neither category nor unit, so a new row gets these defaults.
  EXPECT_EQ(dal.category, QStringLiteral("General"));
  EXPECT_EQ(dal.unit, QStringLiteral("piece"));
  EXPECT_EQ(dal.syncStatus, QStringLiteral("synced"));
  EXPECT_EQ(dal.cloudVersion, 3);
  EXPECT_EQ(customer("cloud-cust-c1").outstandingBalance, 40);
  EXPECT_EQ(lastPullBody()["limit"], 100);
  // With no earlier pull there is no cursor to send.
  EXPECT_FALSE(lastPullBody().contains("since"));
  EXPECT_EQ(world.storedSession().lastPulledAt->secondsSinceEpoch(),
            DateTime::parseIso8601(u"2025-04-01T06:00:00.000Z")->secondsSinceEpoch());

  // The same page again: both p1 records and the customer now find their rows, giving 2 and 1
  // updates and no inserts.
  EXPECT_EQ(runTask(world.repository.pullCloudChanges()), (CloudPullMergeResult{0, 2, 0, 1, 0}));
  EXPECT_EQ(lastPullBody()["since"], "2025-04-01T06:00:00.000Z");
}

TEST_F(SyncPull, RowsWithLocalChangesAreSkippedAndTheCountIsReported) {
  // No syncStatus is given, so the row has the record's default, which the merge treats as an
  // unsent local change.
  world.database.posProducts().insert(drift_mapping::valueSet(
      LocalProduct{.localId = "prod-9", .name = "Local edit", .category = "Grocery", .unit = "kg"}));
  // Three mappings name p9. The one to prod-9 is what counts: following prod-0, or the invoice
  // mapping, would have led to an insert instead of a skip.
  scriptPull(R"({"products":[{"id":"p9","name":"Cloud"}],)"
             R"("mappings":[{"entityType":"product","localId":"prod-0","cloudId":"p9"},)"
             R"({"entityType":"product","localId":"prod-9","cloudId":"p9"},)"
             R"({"entityType":"invoice","localId":"cloud-prod-p9","cloudId":"p9"}]})");
  EXPECT_EQ(runTask(world.repository.pullCloudChanges()), (CloudPullMergeResult{0, 0, 0, 0, 1}));
  EXPECT_EQ(product("prod-9").name, QStringLiteral("Local edit"));
  EXPECT_EQ(world.storedSession().lastErrorMessage,
            QStringLiteral("1 local pending item skipped during pull."));
  // No server time: the next pull asks for everything since the epoch.
  EXPECT_EQ(world.storedSession().lastPulledAt->secondsSinceEpoch(), 0);

  // A page without skips clears the text left by the pull before it.
  scriptPull(R"({"products":[]})");
  runTask(world.repository.pullCloudChanges());
  EXPECT_EQ(world.storedSession().lastErrorMessage, std::nullopt);
}

// The parentheses select the constructor that takes a count and a character. n must not be
// negative, since the cast would turn it into a huge size.
std::string repeated(char c, int n) { return std::string(std::size_t(n), c); }

// One unusable record must neither stop the good ones of its page nor hold the pull
// cursor back: before, a NaN price failed the whole merge, and every later pull with it.
TEST_F(SyncPull, UnusableRecordsAreCountedAndSkippedAndTheRestOfThePageLands) {
  // Each case fills either product or customer and leaves the other empty, so it adds one record
  // to the page and one to the skip count.
  struct Bad {
    const char* label;    // what makes it unusable
    std::string product;  // JSON object text; empty when the case is a customer
    std::string customer;
  };
  // The over-long fields are one character past what the good records below hold: 201 against 200
  // for names, 65 against 64 for barcode and phone, 101 against 100 for category, 41 against 40
  // for unit.
  const std::string name201 = repeated('n', 201);
  // Numbers may arrive as text, so "NaN", "inf" and "-Infinity" can reach the number parsing, and
  // "1e999" is beyond the range of a double. None of them may be stored as a price, cost, stock or
  // balance.
  const std::vector<Bad> bad = {
      {"NaN price", R"({"id":"b1","name":"X","salePrice":"NaN"})", ""},
      {"infinite stock", R"({"id":"b2","name":"X","currentStock":"inf"})", ""},
      {"out-of-range cost", R"({"id":"b3","name":"X","purchasePrice":"1e999"})", ""},
      {"negative infinity alert", R"({"id":"b4","name":"X","minimumStock":"-Infinity"})", ""},
      {"no id", R"({"name":"X"})", ""},
      {"blank name", R"({"id":"b6","name":"  "})", ""},
      {"no name", R"({"id":"b7"})", ""},
      {"long name", R"({"id":"b8","name":")" + name201 + R"("})", ""},
      {"long barcode", R"({"id":"b9","name":"X","barcode":")" + repeated('9', 65) + R"("})", ""},
      {"long category", R"({"id":"b10","name":"X","category":")" + repeated('c', 101) + R"("})", ""},
      {"long unit", R"({"id":"b11","name":"X","unit":")" + repeated('u', 41) + R"("})", ""},
      {"long id", R"({"id":")" + repeated('i', 129) + R"(","name":"X"})", ""},
      {"mapped to an empty local id", R"({"id":"b13","name":"X"})", ""},
      {"NaN balance", "", R"({"id":"k1","name":"X","outstandingBalance":"nan"})"},
      {"long phone", "", R"({"id":"k2","name":"X","phone":")" + repeated('7', 65) + R"("})"},
      {"no customer name", "", R"({"id":"k3","phone":"9"})"},
      {"long customer name", "", R"({"id":"k4","name":")" + name201 + R"("})"},
  };
  // At every cap exactly, and next to the bad ones in the same page.
  const std::string goodProduct = R"({"id":"g1","name":")" + repeated('n', 200) + R"(","barcode":")" +
                                  repeated('9', 64) + R"(","category":")" + repeated('c', 100) +
                                  R"(","unit":")" + repeated('u', 40) + R"(","salePrice":"1e3"})";
  const std::string goodCustomer = R"({"id":"g2","name":"Asha","phone":")" + repeated('7', 64) + R"("})";

  // The good records come first, so a comma before each bad one is correct. It also means a bad
  // record meets a page that already has a good row merged, which must not be undone.
  std::string products = goodProduct, customers = goodCustomer;
  for (const Bad& b : bad) {
    if (!b.product.empty()) products += "," + b.product;
    if (!b.customer.empty()) customers += "," + b.customer;
  }
  // This mapping is what makes b13 unusable: its own fields are fine, but an empty local id cannot
  // name a row.
  scriptPull(R"({"serverTime":"2025-04-01T06:00:00.000Z","products":[)" + products + R"(],"customers":[)" +
             customers + R"(],"mappings":[{"entityType":"product","localId":"","cloudId":"b13"}]})");

  const CloudPullMergeResult result = runTask(world.repository.pullCloudChanges());
  // One product and one customer are inserted; the bad records, 13 products and 4 customers,
  // appear in the sixth count as 17.
  EXPECT_EQ(result, (CloudPullMergeResult{1, 0, 1, 0, 0, int(bad.size())}));
  // On failure the ids name the case that got in.
  EXPECT_EQ(world.database.queryValue("SELECT group_concat(local_id, ' ') FROM pos_products"),
            SqlValue(QStringLiteral("cloud-prod-g1")));
  EXPECT_EQ(world.database.queryValue("SELECT group_concat(local_id, ' ') FROM pos_customers"),
            SqlValue(QStringLiteral("cloud-cust-g2")));
  // "1e3" is read as 1000, so the exponent form alone does not make a number unusable.
  EXPECT_DOUBLE_EQ(product("cloud-prod-g1").salePrice, 1000);
  EXPECT_EQ(world.storedSession().lastErrorMessage,
            QString::number(bad.size()) + QStringLiteral(" unusable cloud record skipped during pull."));

  // The cursor moved past the page: the next pull asks only for what came after it.
  scriptPull(R"({"serverTime":"2025-04-01T07:00:00.000Z","products":[]})");
  EXPECT_EQ(runTask(world.repository.pullCloudChanges()), CloudPullMergeResult{});
  EXPECT_EQ(lastPullBody()["since"], "2025-04-01T06:00:00.000Z");
  EXPECT_EQ(world.storedSession().lastErrorMessage, std::nullopt);
}

TEST_F(SyncPull, BothSkipCountsShareTheSessionErrorText) {
  world.database.posProducts().insert(drift_mapping::valueSet(
      LocalProduct{.localId = "prod-9", .name = "Local edit", .category = "Grocery", .unit = "kg"}));
  // p9 is mapped to a row with a local edit and p10 has a bad price, so one page causes a skip of
  // each kind.
  scriptPull(R"({"products":[{"id":"p9","name":"Cloud"},{"id":"p10","name":"Bad","salePrice":"NaN"}],)"
             R"("mappings":[{"entityType":"product","localId":"prod-9","cloudId":"p9"}]})");
  EXPECT_EQ(runTask(world.repository.pullCloudChanges()), (CloudPullMergeResult{0, 0, 0, 0, 1, 1}));
  // The skip for local changes is named first and the two sentences are joined by a space.
  EXPECT_EQ(world.storedSession().lastErrorMessage,
            QStringLiteral("1 local pending item skipped during pull. "
                           "1 unusable cloud record skipped during pull."));
}

TEST_F(SyncPull, UpdatesKeepTheColumnsTheCloudDoesNotSend) {
  // The fields set here but absent from the reply, such as sku, gstRate and imagePath, are the
  // ones an update must leave alone. The synced status is needed, since a row with unsent changes
  // would be skipped altogether.
  LocalProduct rice{.localId = "prod-1",
                    .name = "Rice",
                    .category = "Grocery",
                    .hsnCode = "1006",
                    .description = "Basmati",
                    .sku = "R-1",
                    .unit = "kg",
                    .gstRate = 5,
                    .currentStock = 40,
                    .imagePath = "rice.png",
                    .templateFields = {{"expiryDate", "2025-12-31"}},
                    .syncStatus = LocalSyncStatus::synced};
  world.database.posProducts().insert(drift_mapping::valueSet(rice));
  world.database.posCustomers().insert(
      drift_mapping::valueSet(LocalCustomer{.localId = "cust-1",
                                            .name = "Anil",
                                            .phone = "1",
                                            .email = "a@example.test",
                                            .address = "Lane 1",
                                            .city = "Pune",
                                            .pincode = "411001",
                                            .gstNumber = "27ABCDE1234F1Z5",
                                            .syncStatus = LocalSyncStatus::synced}));
  // The product arrives with an empty barcode, which has to end up as no barcode and not as empty
  // text.
  scriptPull(R"({"products":[{"id":"x","name":"Rice 5kg","currentStock":12,"barcode":"","version":4}],)"
             R"("customers":[{"id":"y","name":"Anil K","phone":"2","outstandingBalance":15,"version":6}],)"
             R"("mappings":[{"entityType":"product","localId":"prod-1","cloudId":"x"},)"
             R"({"entityType":"customer","localId":"cust-1","cloudId":"y"}]})");
  // The mappings lead both records to the seeded rows, so there is one update of each kind and no
  // new row under a cloud id.
  EXPECT_EQ(runTask(world.repository.pullCloudChanges()), (CloudPullMergeResult{0, 1, 0, 1, 0}));

  const LocalProduct merged = drift_mapping::fromRow(product("prod-1"));
  EXPECT_EQ(merged.name, QStringLiteral("Rice 5kg"));
  EXPECT_EQ(merged.currentStock, 12);
  EXPECT_EQ(merged.barcode, std::nullopt);
  EXPECT_EQ(merged.description, QStringLiteral("Basmati"));
  EXPECT_EQ(merged.sku, QStringLiteral("R-1"));
  EXPECT_EQ(merged.hsnCode, QStringLiteral("1006"));
  EXPECT_EQ(merged.gstRate, 5);
  EXPECT_EQ(merged.imagePath, QStringLiteral("rice.png"));
  EXPECT_EQ(merged.templateFields, rice.templateFields);
  const LocalCustomer anil = drift_mapping::fromRow(customer("cust-1"));
  EXPECT_EQ(anil.name, QStringLiteral("Anil K"));
  EXPECT_EQ(anil.phone, QStringLiteral("2"));
  EXPECT_EQ(anil.outstandingBalance, 15);
  EXPECT_EQ(anil.cloudVersion, 6);
  EXPECT_EQ(anil.email, QStringLiteral("a@example.test"));
  EXPECT_EQ(anil.city, QStringLiteral("Pune"));
  EXPECT_EQ(anil.gstNumber, QStringLiteral("27ABCDE1234F1Z5"));
}

TEST_F(SyncPull, FailingPullChangesNoTableAndStoresTheError) {
  // A successful pull first, so there is a cursor for the failing one to leave unchanged.
  scriptPull(R"({"serverTime":"2025-04-01T06:00:00Z","products":[]})");
  runTask(world.repository.pullCloudChanges());
  const std::optional<DateTime> lastPulled = world.storedSession().lastPulledAt;
  world.server.script("POST", "/api/pos/sync/pull", devcloud::messageReply(503, "Maintenance"));

  // The caller gets the bare message, while the session stores it with the prefix "Bad state: ".
  EXPECT_EQ(stateErrorOf(world.repository.pullCloudChanges()), QStringLiteral("Maintenance"));
  EXPECT_EQ(world.storedSession().lastErrorMessage, QStringLiteral("Bad state: Maintenance"));
  EXPECT_EQ(world.storedSession().lastPulledAt, lastPulled);
  EXPECT_EQ(world.count("pos_products"), 0);
}

TEST_F(SyncPull, WithoutASecureCookieThePullIsRefusedAndTheSessionSaysDisconnected) {
  // Only the cookie is removed; the session row still says connected until the pull finds the
  // cookie gone and corrects it.
  runTask(world.secureStorage.remove(SyncWorld::cookieKey));
  EXPECT_EQ(stateErrorOf(world.repository.pullCloudChanges()),
            QStringLiteral("Cloud sync is not connected."));
  EXPECT_FALSE(world.storedSession().isConnected);
  EXPECT_EQ(world.storedSession().lastErrorMessage,
            QStringLiteral("Bad state: Cloud sync is not connected."));
}

}  // namespace
