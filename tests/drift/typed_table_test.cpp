/*
 * Exercises the typed tables end to end: companions hold the values to write, a write check
 * refuses bad ones before SQL runs, and rows come back as plain structs. Static builders supply
 * valid companions that a test then alters with set, unset or setNull, so each case differs from a
 * good row in one respect. Two layers of failure are kept apart: InvalidDataError comes from the
 * write check, SQLite::Exception from the database's own keys, indexes and foreign keys. Parent
 * rows must be inserted before the rows that refer to them, and raw SQL is used where the test
 * needs to see or store what the typed layer would hide.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include <cmath>

#include "core/offline/drift/storvella_database.h"
#include "support/temp_data_dir.h"

namespace {

class TypedTableTest : public ::testing::Test {
 protected:
  TypedTableTest() : db_(StorvellaDatabase::pathIn(dir_.path())) {}

  // Sets just the values an insert cannot do without, so a test can see which defaults the
  // remaining columns take.
  static PosProductsCompanion product(const QString& id) {
    return PosProductsCompanion()
        .set(&DriftProduct::localId, id)
        .set(&DriftProduct::name, QStringLiteral("Tea 250g"))
        .set(&DriftProduct::category, QStringLiteral("Grocery"))
        .set(&DriftProduct::unit, QStringLiteral("pcs"))
        .set(&DriftProduct::purchasePrice, 80.0)
        .set(&DriftProduct::salePrice, 95.0);
  }
  static PosCustomersCompanion customer(const QString& id) {
    return PosCustomersCompanion()
        .set(&DriftCustomer::localId, id)
        .set(&DriftCustomer::name, QStringLiteral("Asha"))
        .set(&DriftCustomer::phone, QStringLiteral("9800000001"));
  }
  // The customer must already be stored, or the insert fails on its foreign key. The invoice
  // number must differ between invoices too, which is why callers pass both.
  static PosInvoicesCompanion invoice(const QString& id, const QString& number, const QString& customerId) {
    return PosInvoicesCompanion()
        .set(&DriftInvoice::localId, id)
        .set(&DriftInvoice::invoiceNumber, number)
        .set(&DriftInvoice::customerLocalId, customerId)
        .set(&DriftInvoice::subtotal, 100.0)
        .set(&DriftInvoice::totalAmount, 105.0)
        .set(&DriftInvoice::paymentMethod, QStringLiteral("cash"))
        .set(&DriftInvoice::paymentStatus, QStringLiteral("paid"))
        .set(&DriftInvoice::createdAt, DateTime::local(2024, 5, 1, 10, 15, 30, 750000));
  }
  // The table name is joined into the SQL text because a bound parameter cannot stand for a table
  // name; pass fixed names only. SQLite integers arrive as qint64, hence the std::get type.
  int count(const std::string& table) {
    return static_cast<int>(std::get<qint64>(db_.queryValue("SELECT count(*) FROM " + table)));
  }
  // Runs `write` and returns the failure text of the write check, or "" when it passed.
  template <class F>
  static QString checkFailure(F&& write) {
    // Only InvalidDataError is turned into text. A database error passes through and fails the
    // test, so a refusal by SQLite cannot be mistaken for one by the write check.
    try {
      write();
    } catch (const InvalidDataError& error) {
      return QString::fromStdString(error.what());
    }
    return {};
  }

  // Declared before db_ because db_ opens a path inside it; in reverse, db_ is destroyed first,
  // while the directory object still exists.
  TempDataDir dir_;
  StorvellaDatabase db_;
};

TEST_F(TypedTableTest, InsertWithOnlyRequiredValuesTakesTheDefaults) {
  db_.posProducts().insert(product(QStringLiteral("prod-1")));
  const DriftProduct row = db_.posProducts().selectSingle("local_id = ?", {QStringLiteral("prod-1")});
  EXPECT_EQ(row.currentStock, 0.0);
  EXPECT_EQ(row.lowStockAlert, 0.0);
  EXPECT_EQ(row.gstRate, 0.0);
  EXPECT_EQ(row.cloudVersion, 0);
  EXPECT_EQ(row.syncStatus, QStringLiteral("pending"));
  // Optional columns left out of the insert read back as empty optionals, not as empty strings or
  // zeros.
  EXPECT_FALSE(row.description || row.sku || row.barcode || row.hsnCode || row.imagePath ||
               row.templateFieldsJson);
  EXPECT_FALSE(row.updatedAt.has_value());

  db_.posCustomers().insert(customer(QStringLiteral("cust-1")));
  // The customer, the invoice and the payment go in parent first, since each later row names the
  // one before it.
  db_.posInvoices().insert(
      invoice(QStringLiteral("inv-1"), QStringLiteral("INV-1"), QStringLiteral("cust-1")));
  db_.posPayments().insert(PosPaymentsCompanion()
                               .set(&DriftPayment::localId, QStringLiteral("pay-1"))
                               .set(&DriftPayment::invoiceLocalId, QStringLiteral("inv-1"))
                               .set(&DriftPayment::amount, 105.0)
                               .set(&DriftPayment::createdAt, DateTime::local(2024, 5, 1)));
  // The payment was written without a method, so "cash" here is the column default and not a copy
  // of the invoice's payment method.
  EXPECT_EQ(db_.posPayments().select().first().method, QStringLiteral("cash"));

  db_.posNotifications().insert(PosNotificationsCompanion()
                                    .set(&DriftNotification::localId, QStringLiteral("n-1"))
                                    .set(&DriftNotification::userRole, QStringLiteral("owner"))
                                    .set(&DriftNotification::type, QStringLiteral("lowStock"))
                                    .set(&DriftNotification::severity, QStringLiteral("warning"))
                                    .set(&DriftNotification::title, QStringLiteral("Low stock"))
                                    .set(&DriftNotification::message, QStringLiteral("Tea is low"))
                                    .set(&DriftNotification::source, QStringLiteral("local"))
                                    .set(&DriftNotification::createdAt, DateTime::local(2024, 5, 1)));
  const DriftNotification note = db_.posNotifications().select().first();
  // The read state and the metadata were left out above as well; the first falls back to "unread"
  // and the second to an empty JSON object, so readers get parseable text.
  EXPECT_EQ(note.readState, QStringLiteral("unread"));
  EXPECT_EQ(note.metadataJson, QStringLiteral("{}"));
  EXPECT_FALSE(note.readAt.has_value());
}

TEST_F(TypedTableTest, WriteCheckNamesTheFailingFieldsBeforeAnySql) {
  PosProductsCompanion withoutId = product(QStringLiteral("x"));
  // unset makes the value absent, which is different from setNull: an absent value may be filled
  // by a default, or reported as missing if it is required.
  withoutId.unset(&DriftProduct::localId);
  const QString missing = checkFailure([&] { db_.posProducts().insert(withoutId); });
  EXPECT_TRUE(missing.contains(QStringLiteral("PosProductsCompanion"))) << missing.toStdString();
  EXPECT_TRUE(missing.contains(QStringLiteral("localId: is required, but not present")))
      << missing.toStdString();
  // The name was supplied, so listing it would mean the check reports more than the fields that
  // failed.
  EXPECT_FALSE(missing.contains(QStringLiteral("name"))) << missing.toStdString();
  // The same companion that an insert refuses is accepted here, because an update leaves absent
  // columns as they are. The table is empty, so no row changes either way.
  EXPECT_TRUE(checkFailure([&] {
                db_.posProducts().update(withoutId, "local_id = ?", {QStringLiteral("x")});
              }).isEmpty())
      << "an update requires nothing";

  PosProductsCompanion nullName = product(QStringLiteral("prod-1"));
  nullName.setNull(&DriftProduct::name);
  // std::function gives the three lambdas one common type, which the braced list needs. An
  // explicit NULL is refused by an update too, although an absent value is not.
  for (const auto& write : {std::function<void()>([&] { db_.posProducts().insert(nullName); }),
                            std::function<void()>([&] { db_.posProducts().insertOrUpdate(nullName); }),
                            std::function<void()>([&] { db_.posProducts().update(nullName); })}) {
    EXPECT_TRUE(checkFailure(write).contains(QStringLiteral("name: is not NULL-able")));
  }
  // None of the refused writes may have left a row behind, nor may the accepted update have
  // created one.
  EXPECT_EQ(count("pos_products"), 0);

  // Every failing field is listed, by its row field name.
  const QString several = checkFailure([] {
    // Calls the check directly with the states of an empty companion, so no database is involved
    // and every required field is missing at once.
    checkWrite(tableSchema<DriftExpense>(), PosExpensesCompanion().cellStates(), WriteKind::insert);
  });
  for (const char* field : {"localId", "category", "amount", "paymentMethod", "createdAt"}) {
    EXPECT_TRUE(several.contains(QLatin1String(field))) << field;
  }
  // Fields that may be left out of an insert, through a default or because they may be empty, must
  // not be reported.
  EXPECT_FALSE(several.contains(QStringLiteral("vendorName")));
  EXPECT_FALSE(several.contains(QStringLiteral("syncStatus")));

  // A NULL in a NULL-able column is a value like any other.
  PosProductsCompanion nullBarcode = product(QStringLiteral("prod-2"));
  nullBarcode.setNull(&DriftProduct::barcode);
  EXPECT_TRUE(checkFailure([&] { db_.posProducts().insert(nullBarcode); }).isEmpty());
}

TEST_F(TypedTableTest, UpdateWritesOnlyPresentValuesAndEmptySetChangesNothing) {
  // The email is set here so that the later update, which does not mention it, can be seen to
  // leave it alone.
  db_.posCustomers().insert(
      customer(QStringLiteral("cust-1")).set(&DriftCustomer::email, QStringLiteral("a@x.in")));
  const int changed = db_.posCustomers().update(
      PosCustomersCompanion().set(&DriftCustomer::syncStatus, QStringLiteral("synced")), "local_id = ?",
      {QStringLiteral("cust-1")});
  EXPECT_EQ(changed, 1);
  // The condition matches a stored row, yet the result is 0: with no values present there is
  // nothing to write, and matching rows are not counted as changed.
  EXPECT_EQ(db_.posCustomers().update(PosCustomersCompanion(), "local_id = ?", {QStringLiteral("cust-1")}),
            0);
  const DriftCustomer row = db_.posCustomers().select().first();
  EXPECT_EQ(row.syncStatus, QStringLiteral("synced"));
  EXPECT_EQ(row.email, QStringLiteral("a@x.in"));
  EXPECT_EQ(row.name, QStringLiteral("Asha"));
}

TEST_F(TypedTableTest, InsertOrUpdateKeepsAbsentColumnsOfAnExistingRow) {
  db_.posCustomers().insert(
      customer(QStringLiteral("cust-1")).set(&DriftCustomer::email, QStringLiteral("a@x.in")));
  // The second set of the name replaces the builder's value. The email is absent from this
  // companion and must survive; a write that deleted the row and inserted it again would lose it.
  db_.posCustomers().insertOrUpdate(
      customer(QStringLiteral("cust-1")).set(&DriftCustomer::name, QStringLiteral("Asha K")));
  // No row has this id yet, so the same call takes the insert path.
  db_.posCustomers().insertOrUpdate(customer(QStringLiteral("cust-2")));
  const QList<DriftCustomer> rows = db_.posCustomers().select({}, {}, "local_id");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].name, QStringLiteral("Asha K"));
  EXPECT_EQ(rows[0].email, QStringLiteral("a@x.in"));
  EXPECT_FALSE(rows[1].email.has_value());
  EXPECT_EQ(rows[1].phone, rows[0].phone) << "phone numbers are not unique";

  // A plain insert stays strict: an existing key is an error from the database and never turns
  // into an update.
  EXPECT_THROW(db_.posCustomers().insert(customer(QStringLiteral("cust-1"))), SQLite::Exception);
}

TEST_F(TypedTableTest, DateTimesAreWholeSecondsReadBackAsLocalTime) {
  db_.posCustomers().insert(customer(QStringLiteral("cust-1")));
  db_.posInvoices().insert(
      invoice(QStringLiteral("inv-1"), QStringLiteral("INV-1"), QStringLiteral("cust-1")));
  // The same instant as the builder's 10:15:30 local time only where the local zone is five and a
  // half hours ahead of UTC (4:45 + 5:30 = 10:15), so this test depends on the zone of the
  // process.
  const DateTime utc = DateTime::utc(2024, 5, 1, 4, 45, 30, 999999);
  db_.posInvoices().insert(invoice(QStringLiteral("inv-2"), QStringLiteral("INV-2"), QStringLiteral("cust-1"))
                               .set(&DriftInvoice::createdAt, utc)
                               .set(&DriftInvoice::dueDate, DateTime::local(2024, 6, 1)));
  const QList<DriftInvoice> rows = db_.posInvoices().select({}, {}, "local_id");
  // The builder's extra 750000 microseconds are gone, and the 999999 of the second invoice below
  // do not round up to second 31: fractions are cut, not rounded.
  EXPECT_EQ(rows[0].createdAt, DateTime::local(2024, 5, 1, 10, 15, 30));
  // Stored times carry no zone, so a value written as UTC comes back as local time and the isUtc
  // flag does not survive a round trip.
  EXPECT_FALSE(rows[0].createdAt.isUtc());
  EXPECT_FALSE(rows[0].dueDate.has_value());
  EXPECT_EQ(rows[1].createdAt, DateTime::local(2024, 5, 1, 10, 15, 30)) << "same instant, now local";
  EXPECT_EQ(rows[1].dueDate, DateTime::local(2024, 6, 1));

  // A negative time drops its fraction towards the past as well.
  db_.posMetaEntries().insert(PosMetaEntriesCompanion()
                                  .set(&DriftMetaEntry::key, QStringLiteral("k"))
                                  .set(&DriftMetaEntry::payloadJson, QStringLiteral("{}"))
                                  .set(&DriftMetaEntry::updatedAt, DateTime::fromMicroseconds(-1500000)));
  // Minus 1.5 seconds becomes -2, the next whole second down; cutting towards zero would give -1.
  // The raw column is read to see the stored number itself.
  EXPECT_EQ(std::get<qint64>(db_.queryValue("SELECT updated_at FROM pos_meta_entries")), -2);
}

TEST_F(TypedTableTest, RowsCompareHashPrintAndWriteJsonByField) {
  db_.posProducts().insert(product(QStringLiteral("tee")));
  // fromRow takes a whole row in field order, so every value is given, including those that have
  // defaults. Adding or moving a field means changing these lists.
  db_.posProductVariants().insert(PosProductVariantsCompanion::fromRow(
      {QStringLiteral("tee-size-l"), QStringLiteral("tee"), QStringLiteral("Size"), QStringLiteral("L"),
       QStringLiteral("pending")}));
  // Two separate reads give two distinct objects, so equality and hash are shown to depend on the
  // field values.
  const DriftProductVariant first = db_.posProductVariants().select().first();
  const DriftProductVariant second = db_.posProductVariants().select().first();
  EXPECT_TRUE(first == second);
  EXPECT_EQ(qHash(first), qHash(second));
  EXPECT_EQ(rowToString(first),
            QStringLiteral("DriftProductVariant(localId: tee-size-l, productLocalId: tee, "
                           "name: Size, value: L, syncStatus: pending)"));
  DriftProductVariant other = first;
  other.value = QStringLiteral("XL");
  EXPECT_FALSE(first == other);

  // From here on this local hides the fixture's product builder of the same name.
  const DriftProduct product = db_.posProducts().select().first();
  EXPECT_FALSE(product.barcode.has_value());
  EXPECT_TRUE(product == db_.posProducts().select().first());
  DriftProduct withNan = product;
  // NaN is unequal to itself, and rows follow the same rule because fields are compared one by
  // one. Such a row cannot be found again by equality.
  withNan.gstRate = std::nan("");
  EXPECT_FALSE(withNan == withNan);

  const DriftMetaEntry entry{QStringLiteral("k"), QStringLiteral("{}"), DateTime::fromSeconds(1714550000)};
  db_.posMetaEntries().insert(PosMetaEntriesCompanion::fromRow(entry));
  const DriftMetaEntry read = db_.posMetaEntries().select().first();
  EXPECT_EQ(read.updatedAt, DateTime::fromSeconds(1714550000));
  // Times become milliseconds in JSON although the column holds seconds: 1714550000 turns into
  // 1714550000000. The payload stays a string and is not nested as an object.
  EXPECT_EQ(rowToJson(read).dump(), R"({"key":"k","payloadJson":"{}","updatedAt":1714550000000})");
  EXPECT_EQ(rowToJson(product)["barcode"], nullptr);
}

// CREATE TABLE AS copies column names but neither NOT NULL nor defaults, and WHERE 0 copies no
// rows. The odd table therefore accepts a NULL name, and columns left out of the insert are NULL
// too. Reading such a row as a product must throw instead of inventing values.
TEST_F(TypedTableTest, NullInANotNullColumnFailsTheRead) {
  // Only a file written by another program can hold this; the raw table allows it.
  db_.execute("CREATE TABLE odd_products AS SELECT * FROM pos_products WHERE 0");
  db_.executeUpdate(
      "INSERT INTO odd_products (local_id, name, category, unit, purchase_price, sale_price) "
      "VALUES ('p', NULL, 'c', 'u', 1, 1)");
  EXPECT_THROW(db_.query("SELECT * FROM odd_products", {},
                         [](const SQLite::Statement& row) { Table<DriftProduct>::readRow(row); }),
               InvalidRowError);
}

TEST_F(TypedTableTest, RowReaderReadsPrefixedColumnsOfAJoin) {
  db_.posCustomers().insert(customer(QStringLiteral("cust-1")));
  db_.posInvoices().insert(
      invoice(QStringLiteral("inv-1"), QStringLiteral("INV-1"), QStringLiteral("cust-1")));
  QList<DriftCustomer> customers;
  // Both tables have a local_id, so the customer's columns are renamed with the prefix "c." that
  // readRow is given below. The aliases need quotes because of the dot. A new customer column has
  // to be added to this list as well.
  db_.query(R"(SELECT i.local_id, c.local_id AS "c.local_id", c.name AS "c.name", c.phone AS "c.phone",
                 c.email AS "c.email", c.address AS "c.address", c.city AS "c.city", c.pincode AS "c.pincode",
                 c.gst_number AS "c.gst_number", c.outstanding_balance AS "c.outstanding_balance",
                 c.cloud_version AS "c.cloud_version", c.sync_status AS "c.sync_status"
               FROM pos_invoices i JOIN pos_customers c ON c.local_id = i.customer_local_id)",
            {}, [&](const SQLite::Statement& row) { customers << Table<DriftCustomer>::readRow(row, "c."); });
  ASSERT_EQ(customers.size(), 1);
  EXPECT_EQ(customers[0].name, QStringLiteral("Asha"));
}

// Deletes that the foreign keys cascade or refuse.
TEST_F(TypedTableTest, ForeignKeysCascadeAndRestrict) {
  // One product gets a variant, a batch, a serial and a stock ledger row. The first three are to
  // go with it, the last is to hold it in place.
  db_.posProducts().insert(product(QStringLiteral("prod-1")));
  db_.posProductVariants().insert(PosProductVariantsCompanion::fromRow(
      {QStringLiteral("v"), QStringLiteral("prod-1"), QStringLiteral("Size"), QStringLiteral("L"),
       QStringLiteral("pending")}));
  db_.posProductBatches().insert(PosProductBatchesCompanion::fromRow(
      {QStringLiteral("b"), QStringLiteral("prod-1"), QStringLiteral("B1"), std::nullopt, 4.0,
       QStringLiteral("pending")}));
  db_.executeUpdate(
      "INSERT INTO pos_product_serials (local_id, product_local_id, serial_number, sync_status) "
      "VALUES (?, ?, ?, ?)",
      {QStringLiteral("s"), QStringLiteral("prod-1"), QStringLiteral("SN-1"), QStringLiteral("pending")});
  // Kept in a variable because the identical row is inserted again after the product is gone.
  const auto ledgerRow = PosStockLedgerCompanion::fromRow(
      {QStringLiteral("st"), QStringLiteral("prod-1"), QStringLiteral("opening"), 4.0,
       QStringLiteral("pending"), DateTime::local(2024, 5, 1)});
  db_.posStockLedger().insert(ledgerRow);

  const std::string byId = "local_id = ?";
  // The ledger row blocks the delete, and the refused statement leaves the product stored.
  EXPECT_THROW(db_.posProducts().deleteWhere(byId, {QStringLiteral("prod-1")}), SQLite::Exception);
  EXPECT_EQ(count("pos_products"), 1);
  // Without a condition deleteWhere empties the table, which lifts the block on the product.
  db_.posStockLedger().deleteWhere();
  EXPECT_EQ(db_.posProducts().deleteWhere(byId, {QStringLiteral("prod-1")}), 1);
  // Counts cannot be negative, so a sum of 0 means that each of the three tables is empty.
  EXPECT_EQ(count("pos_product_variants") + count("pos_product_batches") + count("pos_product_serials"), 0);
  EXPECT_THROW(db_.posStockLedger().insert(ledgerRow), SQLite::Exception)
      << "ledger row for a missing product";

  db_.posCustomers().insert(customer(QStringLiteral("cust-1")));
  db_.posInvoices().insert(
      invoice(QStringLiteral("inv-1"), QStringLiteral("INV-1"), QStringLiteral("cust-1")));
  // This product id matches no product and the insert still succeeds, so an invoice line can
  // outlive the product it names. Only its invoice has to exist.
  db_.posInvoiceItems().insert(PosInvoiceItemsCompanion::fromRow(
      {QStringLiteral("it"), QStringLiteral("inv-1"), QStringLiteral("no-such-product"),
       QStringLiteral("Loose tea"), std::nullopt, 1, 100, 0, 0, 0, 100}));
  db_.posPayments().insert(PosPaymentsCompanion::fromRow(
      {QStringLiteral("pay"), QStringLiteral("inv-1"), 105.0, QStringLiteral("upi"),
       QStringLiteral("pending"), DateTime::local(2024, 5, 1)}));
  db_.posCreditLedger().insert(PosCreditLedgerCompanion::fromRow(
      {QStringLiteral("cr"), QStringLiteral("cust-1"), QStringLiteral("opening"), 50.0, std::nullopt,
       std::nullopt, QStringLiteral("pending"), DateTime::local(2024, 5, 1)}));
  // Both an invoice and a credit entry refer to the customer at this point; the second attempt
  // further down shows that the credit entry is enough to refuse the delete.
  EXPECT_THROW(db_.posCustomers().deleteWhere(byId, {QStringLiteral("cust-1")}), SQLite::Exception);
  // Removing the invoice takes its line and its payment along but must not touch the credit
  // ledger.
  db_.posInvoices().deleteWhere(byId, {QStringLiteral("inv-1")});
  EXPECT_EQ(count("pos_invoice_items") + count("pos_payments"), 0);
  EXPECT_EQ(count("pos_credit_ledger"), 1) << "ledger entries belong to the customer";
  EXPECT_THROW(db_.posCustomers().deleteWhere(byId, {QStringLiteral("cust-1")}), SQLite::Exception);
  db_.posCreditLedger().deleteWhere();
  // Returns 1 only now that the credit entry is gone too, so code that removes a customer has to
  // clear the ledger first.
  EXPECT_EQ(db_.posCustomers().deleteWhere(byId, {QStringLiteral("cust-1")}), 1);
}

TEST_F(TypedTableTest, UniqueIndexesAndConstraintsRefuseDuplicates) {
  db_.posProducts().insert(product(QStringLiteral("p1")).set(&DriftProduct::barcode, QStringLiteral("890")));
  // A shared barcode is allowed, so a lookup by barcode must be ready for more than one product.
  db_.posProducts().insert(product(QStringLiteral("p2")).set(&DriftProduct::barcode, QStringLiteral("890")));
  const std::string serialInsert =
      "INSERT INTO pos_product_serials (local_id, product_local_id, serial_number, sync_status) VALUES (?, "
      "?, ?, ?)";
  db_.executeUpdate(serialInsert, {QStringLiteral("s1"), QStringLiteral("p1"), QStringLiteral("SN"),
                                   QStringLiteral("pending")});
  // Both the id and the product differ from the first serial; the repeated serial number alone
  // causes the refusal, even across products.
  EXPECT_THROW(db_.executeUpdate(serialInsert, {QStringLiteral("s2"), QStringLiteral("p2"),
                                                QStringLiteral("SN"), QStringLiteral("pending")}),
               SQLite::Exception);

  db_.posCustomers().insert(customer(QStringLiteral("c")));
  db_.posInvoices().insert(invoice(QStringLiteral("i1"), QStringLiteral("INV-1"), QStringLiteral("c")));
  // A new id does not help here, because the invoice number has to be unique by itself.
  EXPECT_THROW(
      db_.posInvoices().insert(invoice(QStringLiteral("i2"), QStringLiteral("INV-1"), QStringLiteral("c"))),
      SQLite::Exception);
  // Id and number are both new, which leaves the unknown customer as the reason for the failure.
  EXPECT_THROW(db_.posInvoices().insert(
                   invoice(QStringLiteral("i3"), QStringLiteral("INV-3"), QStringLiteral("nobody"))),
               SQLite::Exception);
  EXPECT_EQ(count("pos_invoices"), 1);

  const auto queued = [](const char* id, const char* key) {
    return PosSyncQueueCompanion()
        .set(&DriftSyncQueueItem::localId, QString::fromLatin1(id))
        .set(&DriftSyncQueueItem::operationType, QStringLiteral("create_customer"))
        .set(&DriftSyncQueueItem::idempotencyKey, QString::fromLatin1(key))
        .set(&DriftSyncQueueItem::payloadJson, QStringLiteral("{}"))
        .set(&DriftSyncQueueItem::createdAt, DateTime::local(2024, 5, 1));
  };
  db_.posSyncQueue().insert(queued("sync-1", "dev-c"));
  // The helper sets no status, so a queued item starts as "pending" by default.
  EXPECT_EQ(db_.posSyncQueue().select().first().status, QStringLiteral("pending"));
  // A second item under the same idempotency key is refused even with another id, so one operation
  // cannot be queued twice under one key.
  EXPECT_THROW(db_.posSyncQueue().insert(queued("sync-2", "dev-c")), SQLite::Exception);

  const auto notification = [](const char* id, std::optional<QString> dedupe) {
    return PosNotificationsCompanion::fromRow(
        {QString::fromLatin1(id), std::nullopt, QStringLiteral("owner"), QStringLiteral("sync"),
         QStringLiteral("info"), QStringLiteral("t"), QStringLiteral("m"), std::nullopt,
         QStringLiteral("local"), dedupe, QStringLiteral("unread"), QStringLiteral("{}"),
         DateTime::local(2024, 5, 1), std::nullopt, std::nullopt});
  };
  // SQLite treats NULLs in a unique index as distinct, so notifications without a dedupe key never
  // clash. Only n4, which repeats the key of n3, is refused, leaving three rows.
  db_.posNotifications().insert(notification("n1", std::nullopt));
  db_.posNotifications().insert(notification("n2", std::nullopt));
  db_.posNotifications().insert(notification("n3", QStringLiteral("low-stock-p1")));
  EXPECT_THROW(db_.posNotifications().insert(notification("n4", QStringLiteral("low-stock-p1"))),
               SQLite::Exception);
  EXPECT_EQ(count("pos_notifications"), 3);

  // An insert without a column list needs one value for each column in table order. std::monostate
  // stands for NULL here, and the row must be refused.
  EXPECT_THROW(db_.executeUpdate("INSERT INTO pos_services VALUES (?, ?, ?, ?, ?)",
                                 {QStringLiteral("svc"), QStringLiteral("Fit"), QStringLiteral("Tailor"),
                                  std::monostate{}, QStringLiteral("pending")}),
               SQLite::Exception);
  // retry_count is left out to show its default. The time is bound as raw milliseconds, unlike the
  // invoice times above, so the 123 milliseconds survive and show up as the remainder by 1000.
  db_.executeUpdate(
      "INSERT INTO pos_print_jobs (local_id, invoice_local_id, invoice_number, printer_type, "
      "printer_name, printer_address, receipt_text, status, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {QStringLiteral("print-1"), QStringLiteral("i1"), QStringLiteral("INV-1"), QStringLiteral("usb"),
       QStringLiteral("Counter"), QStringLiteral("POS-58"), QStringLiteral("TOTAL"),
       QStringLiteral("pending"), DateTime::local(2024, 5, 1, 10, 0, 0, 123000).millisecondsSinceEpoch()});
  EXPECT_EQ(std::get<qint64>(db_.queryValue("SELECT retry_count FROM pos_print_jobs")), 0);
  EXPECT_EQ(std::get<qint64>(db_.queryValue("SELECT created_at FROM pos_print_jobs")) % 1000, 123);
}

}  // namespace
