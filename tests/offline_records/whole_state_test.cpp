/*
 * Checks the offline state as a whole: one sample with a record in each list is written, read
 * back, enlarged and copied. The golden test compares its JSON byte for byte with a stored
 * document, and the round-trip test sends each record through toJson and fromJson. Another test
 * builds a document with tens of thousands of extra keys and expects the same records from it. The
 * last one checks what copyWith keeps. As the tests share sampleState, a change there affects them
 * all and calls for a new golden file.
 */
#include <gtest/gtest.h>

#include "core/offline/offline_database_state.h"
#include "core/values/json.h"
#include "support/temp_data_dir.h"

namespace {

// One record in every list with every field set, so the golden file pins each
// record's key order and which numbers are written as integers or reals.
OfflineDatabaseState sampleState() {
  // Two times are used because their fractions differ: 123000 microseconds is a whole 123
  // milliseconds, while 123456 needs six digits. Both forms thus have to be written and read
  // without loss.
  const DateTime t = DateTime::local(2024, 5, 1, 10, 20, 30, 123000);
  const DateTime tMicros = DateTime::local(2024, 5, 1, 10, 20, 30, 123456);
  OfflineDatabaseState state;
  state.deviceProfile = {QStringLiteral("dev-1"), QStringLiteral("B2"), t};
  state.businessProfile.businessType = BusinessType::retail;
  state.businessProfile.categoryLabel = QStringLiteral("Kirana / Grocery");
  state.businessProfile.businessTemplate = BusinessTemplate::groceryKirana;
  state.businessProfile.businessName = QStringLiteral("Sharma Stores");
  state.businessProfile.ownerName = QStringLiteral("Ravi Sharma");
  state.businessProfile.phone = QStringLiteral("9876543210");
  state.businessProfile.upiId = QStringLiteral("sharma@upi");
  state.hardwareProfile.printerEnabled = true;
  state.hardwareProfile.printerConnection = QStringLiteral("windows");
  state.hardwareProfile.printerName = QStringLiteral("POS-80");
  state.hardwareProfile.paperWidthChars = 42;
  state.hardwareProfile.updatedAt = t;
  state.cloudSession.baseUrl = QStringLiteral("http://127.0.0.1:8787");
  state.cloudSession.tenantId = QStringLiteral("tenant-1");
  state.cloudSession.userId = QStringLiteral("user-1");
  state.cloudSession.role = QStringLiteral("owner");
  state.cloudSession.isConnected = true;
  // This time is in UTC while its neighbours are local, so the document holds both kinds.
  state.cloudSession.lastPulledAt = DateTime::utc(2024, 5, 1, 4, 50, 30);
  state.cloudSession.updatedAt = t;

  LocalProduct product;
  product.localId = QStringLiteral("prod-1714538430123456");
  product.name = QStringLiteral("Basmati Rice 1kg");
  product.category = QStringLiteral("Grocery");
  product.hsnCode = QStringLiteral("1006");
  product.unit = QStringLiteral("kg");
  // A whole amount such as 120 next to 98.5 shows how a real number without a fraction is written.
  product.salePrice = 120;
  product.purchasePrice = 98.5;
  product.gstRate = 5;
  product.currentStock = 40;
  product.minimumStock = 5;
  product.barcode = QStringLiteral("8901234567890");
  // packSize comes before expiryDate, against the alphabet, so sorting the keys on writing would
  // show up in the golden file.
  product.templateFields = {{"packSize", "1 kg"}, {"expiryDate", "2025-01-31"}};
  product.cloudVersion = 3;
  product.syncStatus = LocalSyncStatus::synced;
  product.updatedAt = tMicros;
  state.products = {product};
  // These records are filled by position, so the values follow the order of the struct's members.
  // Swapping two members of the same type would still compile and put the values under the wrong
  // keys. Members left out at the end keep their defaults.
  state.productVariants = {
      {QStringLiteral("var-1"), product.localId, QStringLiteral("Size"), QStringLiteral("XL")}};
  state.productBatches = {{QStringLiteral("batch-1"), product.localId, QStringLiteral("B-17"),
                           DateTime::local(2025, 1, 31), 12.5, LocalSyncStatus::synced}};
  state.productSerials = {{QStringLiteral("serial-1"), product.localId, QStringLiteral("IMEI-1"), 12}};
  state.services = {
      {QStringLiteral("svc-1"), QStringLiteral("Home delivery"), QStringLiteral("Service"), 30}};
  LocalCustomer customer;
  customer.localId = QStringLiteral("cust-1");
  customer.name = QStringLiteral("Asha Patel");
  customer.phone = QStringLiteral("9812345678");
  customer.city = QStringLiteral("Pune");
  customer.outstandingBalance = 126;
  state.customers = {customer};
  LocalInvoice invoice;
  invoice.localId = QStringLiteral("inv-1714538430123456");
  invoice.invoiceNumber = QStringLiteral("INV-24-B2-000001");
  invoice.customerLocalId = customer.localId;
  // The amounts agree across the records: 5 percent of 120 is 6, and the total of 126 returns as
  // the customer's outstanding balance and in the credit entry.
  invoice.subtotal = 120;
  invoice.gstAmount = 6;
  invoice.totalAmount = 126;
  invoice.paymentMethod = LocalPaymentMethod::credit;
  invoice.paymentStatus = QStringLiteral("pending");
  invoice.dueDate = DateTime::local(2024, 5, 16);
  invoice.createdAt = tMicros;
  state.invoices = {invoice};
  state.invoiceItems = {{QStringLiteral("item-1714538430123456-0"), invoice.localId, product.localId,
                         product.name, QStringLiteral("1006"), 1, 120, 5, 6, 0, 126}};
  state.payments = {{QStringLiteral("pay-1"), invoice.localId, 0, LocalPaymentMethod::credit,
                     LocalSyncStatus::pending, tMicros}};
  // A sale is stored as a negative movement, here -1 for the one unit on the invoice item.
  state.stockLedger = {{QStringLiteral("stock-1"), product.localId, QStringLiteral("sale"), -1,
                        LocalSyncStatus::pending, tMicros}};
  state.creditLedger = {{QStringLiteral("credit-1"), customer.localId, QStringLiteral("invoice"), 126,
                         std::nullopt, QStringLiteral("INV-24-B2-000001"), LocalSyncStatus::pending,
                         tMicros}};
  // This record is marked failed, while others in the sample are pending or synced, so three
  // statuses pass through the writer and reader.
  state.expenses = {{QStringLiteral("exp-1"), QStringLiteral("Rent"), 15000, QStringLiteral("Landlord"),
                     std::nullopt, LocalPaymentMethod::upi, LocalSyncStatus::failed, t}};
  LocalPrintJob job;
  job.localId = QStringLiteral("print-1");
  job.invoiceLocalId = invoice.localId;
  job.invoiceNumber = invoice.invoiceNumber;
  job.printerType = QStringLiteral("windows");
  job.printerName = QStringLiteral("POS-80");
  job.receiptText = QStringLiteral("Sharma Stores\n");
  job.status = LocalSyncStatus::synced;
  job.retryCount = 1;
  job.createdAt = t;
  job.lastAttemptAt = t;
  job.completedAt = t;
  state.printJobs = {job};
  LocalSyncQueueItem item;
  item.localId = QStringLiteral("sync-1714538430123456");
  item.operationType = QStringLiteral("create_invoice");
  // The key is the device id, a dash and the invoice id, matching the two ids inside the payload.
  item.idempotencyKey = QStringLiteral("dev-1-inv-1714538430123456");
  item.payload = Json::parse(R"({"invoice":{"localId":"inv-1714538430123456"},"deviceId":"dev-1"})");
  item.createdAt = tMicros;
  item.errorMessage = QStringLiteral("Cloud sync failed.");
  state.syncQueue = {item};
  return state;
}

template <class T>
void expectRoundTrip(const QList<T>& records) {
  for (const T& record : records) EXPECT_EQ(T::fromJson(record.toJson()), record);
}

TEST(WholeState, JsonMatchesTheGoldenDocument) {
  // The file is read first and must not be empty, so a missing document is reported as such and
  // not as one long text difference.
  const QByteArray golden = readTestData(QStringLiteral("offline/whole_state.json"));
  ASSERT_FALSE(golden.isEmpty());
  // The text is indented by two spaces and ends with one line break, which the file must have as
  // well. Any difference in key order, spacing or number form fails.
  EXPECT_EQ(sampleState().toJson().dump(2) + "\n", golden.toStdString());
}

TEST(WholeState, EveryRecordRoundTrips) {
  const OfflineDatabaseState state = sampleState();
  EXPECT_EQ(LocalDeviceProfile::fromJson(state.deviceProfile.toJson()), state.deviceProfile);
  EXPECT_EQ(LocalBusinessProfile::fromJson(state.businessProfile.toJson()), state.businessProfile);
  EXPECT_EQ(LocalHardwareProfile::fromJson(state.hardwareProfile.toJson()), state.hardwareProfile);
  EXPECT_EQ(LocalCloudSession::fromJson(state.cloudSession.toJson()), state.cloudSession);
  expectRoundTrip(state.products);
  expectRoundTrip(state.productVariants);
  expectRoundTrip(state.productBatches);
  expectRoundTrip(state.productSerials);
  expectRoundTrip(state.services);
  expectRoundTrip(state.customers);
  expectRoundTrip(state.invoices);
  expectRoundTrip(state.invoiceItems);
  expectRoundTrip(state.payments);
  expectRoundTrip(state.stockLedger);
  expectRoundTrip(state.creditLedger);
  expectRoundTrip(state.expenses);
  expectRoundTrip(state.printJobs);
  expectRoundTrip(state.syncQueue);
}

// The JSON text of `object` (not empty) with `count` keys of its own ("extra0", ...)
// in front of its keys.
std::string withExtraKeysFirst(const Json& object, int count) {
  std::string text = "{";
  // Each extra entry ends with a comma, which joins it to what follows. With a count of 2 and the
  // object {"a":1}, the result is {"extra0":0,"extra1":1,"a":1}.
  for (int i = 0; i < count; ++i) text += "\"extra" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // The first character of the dump is its opening brace, already written above, so it is cut off.
  // An empty object would leave a comma right before the closing brace, which isn't valid JSON.
  return text + object.dump().substr(1);
}

// A stored document whose records carry tens of thousands of keys (unknown ones, template
// fields, payload keys) decodes to the records it holds, as the legacy store reads them:
// the text parsed, then each record's reader.
TEST(WholeState, RecordsOfVeryManyKeysDecodeToWhatTheyHold) {
  constexpr int keys = 30000;
  OfflineDatabaseState state = sampleState();
  QList<StringMap::Entry> fields;
  for (int i = 0; i < keys; ++i)
    fields.append({QStringLiteral("field%1").arg(i), QStringLiteral("v%1").arg(i)});
  // The fields are numbered in the order they were added, which the check on the last key relies
  // on further down.
  state.products[0].templateFields = StringMap::fromEntries(fields);
  std::string payload = "{";
  for (int i = 0; i < keys; ++i) payload += "\"line" + std::to_string(i) + "\":{\"quantity\":1},";
  // The loop leaves a comma at the end, and this turns it into the closing brace. It needs at
  // least one key, since with none it would overwrite the opening brace.
  payload.back() = '}';
  state.syncQueue[0].payload = SyncPayload::fromStoredText(QByteArray::fromStdString(payload));

  const Json whole = state.toJson();
  // The document is joined as text so that the unknown keys stand before the known ones, and a
  // reader has to get past 30000 of them to find its first field. The queue record gets no such
  // keys, as its load lies inside the payload.
  const std::string text = "{\"businessProfile\":" + withExtraKeysFirst(whole["businessProfile"], keys) +
                           ",\"products\":[" + withExtraKeysFirst(whole["products"][0], keys) +
                           "],\"syncQueue\":" + whole["syncQueue"].dump() + "}";
  const std::optional<Json> parsed = json::parseUtf8(text);
  // The test stops here if the text doesn't parse, because the lines below dereference the
  // optional.
  ASSERT_TRUE(parsed);

  EXPECT_EQ(LocalBusinessProfile::fromJson((*parsed)["businessProfile"]), state.businessProfile);
  const LocalProduct product = LocalProduct::fromJson((*parsed)["products"][0]);
  EXPECT_EQ(product, state.products[0]);
  // The last key must be field29999. A reader that dropped the tail or changed the order would
  // give another one.
  EXPECT_EQ(product.templateFields.keys().last(), QStringLiteral("field%1").arg(keys - 1));
  const LocalSyncQueueItem item = LocalSyncQueueItem::fromJson((*parsed)["syncQueue"][0]);
  EXPECT_EQ(item, state.syncQueue[0]);
  EXPECT_EQ(item.payload.dump(), payload) << "the payload keeps its key order";
}

// An empty list passed to copyWith is a value like any other and clears the products, whereas
// lists that aren't passed stay. The final check compares data pointers and not contents: Qt lists
// share their buffer until one is changed, so equal pointers prove that no invoices were copied.
TEST(WholeState, CopyKeepsTheDeviceAndVariantsAndSharesUnchangedLists) {
  const OfflineDatabaseState state = sampleState();
  const OfflineDatabaseState copy = state.copyWith({.products = QList<LocalProduct>{}});
  EXPECT_TRUE(copy.products.isEmpty());
  EXPECT_EQ(copy.deviceProfile, state.deviceProfile);
  EXPECT_EQ(copy.productVariants, state.productVariants);
  EXPECT_EQ(copy.customers, state.customers);
  // Unchanged lists are shared, not copied.
  EXPECT_EQ(copy.invoices.constData(), state.invoices.constData());
}

}  // namespace
