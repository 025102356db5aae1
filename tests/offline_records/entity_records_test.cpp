/*
 * Checks how single offline records are read from JSON that is incomplete or of the wrong type,
 * and how their copies are made. Readers don't fail on the bad values tried here: they derive a
 * value from other fields, use a default or drop the entry. Each test feeds a small literal to
 * fromJson and looks at the field concerned. The copyWith tests cover the other way a record
 * changes, where an edit marks it as pending while its identity and cloud version stay.
 */
#include <gtest/gtest.h>

#include "core/offline/local_records.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

// The total stands in when the subtotal is absent or can't be read as a number, as with "abc".
// Numbers held as text are accepted, so "99.5" gives 99.5 for both. A readable subtotal is kept
// even when it differs from the total.
TEST(InvoiceRecord, SubtotalFallsBackToTheTotal) {
  EXPECT_DOUBLE_EQ(LocalInvoice::fromJson(parse(R"({"totalAmount":250})")).subtotal, 250);
  EXPECT_DOUBLE_EQ(LocalInvoice::fromJson(parse(R"({"totalAmount":250,"subtotal":"abc"})")).subtotal, 250);
  EXPECT_DOUBLE_EQ(LocalInvoice::fromJson(parse(R"({"totalAmount":"99.5"})")).subtotal, 99.5);
  EXPECT_DOUBLE_EQ(LocalInvoice::fromJson(parse(R"({"totalAmount":250,"subtotal":200})")).subtotal, 200);
}

// A credit sale is still owed, so it defaults to pending, and the other methods default to paid.
// An empty object counts as paid because its method reads as cash. The number 5 is treated like an
// absent status, while a text such as "voided" is kept even though no default would produce it.
TEST(InvoiceRecord, MissingPaymentStatusFollowsTheMethod) {
  struct Case {
    const char* json;
    const char* status;
  };
  const Case cases[] = {{R"({"paymentMethod":"credit"})", "pending"},
                        {R"({"paymentMethod":"upi"})", "paid"},
                        {R"({"paymentMethod":"card"})", "paid"},
                        {R"({"paymentMethod":"cash"})", "paid"},
                        {R"({})", "paid"},
                        {R"({"paymentMethod":"credit","paymentStatus":5})", "pending"},
                        {R"({"paymentMethod":"credit","paymentStatus":"voided"})", "voided"}};
  for (const Case& c : cases) {
    EXPECT_EQ(LocalInvoice::fromJson(parse(c.json)).paymentStatus, QString::fromLatin1(c.status)) << c.json;
  }
}

// 2 times 12.5 gives 25 when the total is absent or unreadable. A stored total of 20 wins over the
// product, so it isn't recalculated on reading.
TEST(InvoiceItemRecord, TotalFallsBackToQuantityTimesPrice) {
  EXPECT_DOUBLE_EQ(LocalInvoiceItem::fromJson(parse(R"({"quantity":"2","unitPrice":12.5})")).totalPrice, 25);
  EXPECT_DOUBLE_EQ(
      LocalInvoiceItem::fromJson(parse(R"({"quantity":2,"unitPrice":12.5,"totalPrice":"x"})")).totalPrice,
      25);
  EXPECT_DOUBLE_EQ(
      LocalInvoiceItem::fromJson(parse(R"({"quantity":2,"unitPrice":12.5,"totalPrice":20})")).totalPrice, 20);
}

// Absent or null means that the entry has no method. A value that is present but unknown, such as
// "cheque" or 7, becomes cash instead, so the two situations stay apart.
TEST(CreditLedgerRecord, PaymentMethodIsOptional) {
  EXPECT_EQ(LocalCreditLedgerEntry::fromJson(parse(R"({"paymentMethod":"upi"})")).paymentMethod,
            LocalPaymentMethod::upi);
  EXPECT_EQ(LocalCreditLedgerEntry::fromJson(parse(R"({"paymentMethod":"cheque"})")).paymentMethod,
            LocalPaymentMethod::cash);
  EXPECT_EQ(LocalCreditLedgerEntry::fromJson(parse(R"({"paymentMethod":7})")).paymentMethod,
            LocalPaymentMethod::cash);
  EXPECT_EQ(LocalCreditLedgerEntry::fromJson(parse(R"({})")).paymentMethod, std::nullopt);
  EXPECT_EQ(LocalCreditLedgerEntry::fromJson(parse(R"({"paymentMethod":null})")).paymentMethod, std::nullopt);
  EXPECT_TRUE(LocalCreditLedgerEntry{}.toJson()["paymentMethod"].is_null());
}

// A payment stores its method under "method", whereas an invoice uses "paymentMethod". The wrong
// key is ignored and the default, cash, applies.
TEST(PaymentRecord, MethodIsReadOnlyFromItsOwnKey) {
  EXPECT_EQ(LocalPayment::fromJson(parse(R"({"paymentMethod":"upi"})")).method, LocalPaymentMethod::cash);
  EXPECT_EQ(LocalPayment::fromJson(parse(R"({"method":"upi"})")).method, LocalPaymentMethod::upi);
  EXPECT_TRUE(LocalPayment{}.toJson().contains("method"));
}

// The number and the nested object are dropped without affecting their neighbours. The order is
// that of the text, not of the alphabet, so expiryDate stays ahead of batch when written back.
TEST(ProductRecord, TemplateFieldsKeepOnlyTextEntriesInOrder) {
  const auto product = LocalProduct::fromJson(
      parse(R"({"templateFields":{"expiryDate":"2027-01-31","n":3,"o":{"a":"b"},"batch":"B1"}})"));
  EXPECT_EQ(product.templateFields, (StringMap{{"expiryDate", "2027-01-31"}, {"batch", "B1"}}));
  EXPECT_TRUE(LocalProduct::fromJson(parse(R"({"templateFields":"x"})")).templateFields.isEmpty());
  EXPECT_EQ(product.toJson()["templateFields"].dump(), R"({"expiryDate":"2027-01-31","batch":"B1"})");
}

TEST(ProductRecord, CopyWithMakesAPendingChangeKeepingIdentity) {
  LocalProduct product;
  product.localId = QStringLiteral("prod-1");
  product.name = QStringLiteral("Rice");
  product.salePrice = 50;
  product.barcode = QStringLiteral("890");
  product.cloudVersion = 4;
  product.syncStatus = LocalSyncStatus::synced;
  const DateTime later = DateTime::local(2024, 6, 1, 10, 0);
  // The time of the change is passed in, so the caller decides what updatedAt becomes. The status
  // goes from synced to pending, but cloud version 4 stays, because the edit is local and hasn't
  // reached the cloud.
  const LocalProduct copy = product.copyWith(later, {.salePrice = 55.5});
  EXPECT_EQ(copy.localId, product.localId);
  EXPECT_EQ(copy.cloudVersion, 4);
  EXPECT_EQ(copy.syncStatus, LocalSyncStatus::pending);
  EXPECT_DOUBLE_EQ(copy.salePrice, 55.5);
  EXPECT_EQ(copy.name, product.name);
  EXPECT_EQ(copy.barcode, product.barcode);  // an absent argument never clears
  EXPECT_EQ(copy.updatedAt, later);
}

TEST(CustomerRecord, CopyWithChangesOnlyTheBalance) {
  LocalCustomer customer{.localId = QStringLiteral("cust-1"),
                         .name = QStringLiteral("Asha"),
                         .phone = QStringLiteral("98"),
                         .outstandingBalance = 100,
                         .cloudVersion = 2,
                         .syncStatus = LocalSyncStatus::synced};
  // The argument is the new balance and not a difference: 100 becomes 40, not 140 or 60. The
  // whole-record comparison below fails if anything else but the status changes.
  const LocalCustomer copy = customer.copyWith(40);
  LocalCustomer expected = customer;
  expected.outstandingBalance = 40;
  expected.syncStatus = LocalSyncStatus::pending;
  EXPECT_EQ(copy, expected);
}

// An array can't serve as a payload and reads as an empty object. For a real object the text is
// compared, since that shows that b stays before a.
TEST(SyncQueueRecord, NonObjectPayloadReadsEmpty) {
  EXPECT_EQ(LocalSyncQueueItem::fromJson(parse(R"({"payload":[1,2]})")).payload, Json::object());
  EXPECT_EQ(LocalSyncQueueItem::fromJson(parse(R"({"payload":{"b":1,"a":2}})")).payload.dump(),
            R"({"b":1,"a":2})");
}

// A job read from an empty object still names a printer type and a printer, and waits as pending.
// The missing attempt time stays absent and isn't replaced by the epoch.
TEST(PrintJobRecord, DefaultsForMissingTexts) {
  const auto job = LocalPrintJob::fromJson(Json::object());
  EXPECT_EQ(job.printerType, QStringLiteral("thermal_58mm"));
  EXPECT_EQ(job.printerName, QStringLiteral("Thermal printer"));
  EXPECT_EQ(job.status, LocalSyncStatus::pending);
  EXPECT_EQ(job.lastAttemptAt, std::nullopt);
}

}  // namespace
