/*
 * Checks the rules that turn the lines of a sale into totals, items, a stock change, a payment or
 * credit entry, an invoice header and a sync queue entry. The functions take a shop state and a
 * time and hand back new values, so results are compared directly, without a database or a running
 * clock. Totals are worked out first and then handed to the payment, header and queue steps. Ids
 * are built from the microseconds of the fixed time plus an offset, which is why the expected ids
 * can be written down in advance.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/offline/usecases/invoice_rules.h"
#include "core/values/state_error.h"

namespace {

// The last argument is microseconds. Since it is not zero, a time cut to whole milliseconds on its
// way into an id or a createdAt would no longer match.
const DateTime kNow = DateTime::local(2026, 1, 5, 10, 0, 0, 250);
const qint64 kMicros = kNow.microsecondsSinceEpoch();
// With prefix "stock" and offset 4 this gives "stock-" followed by kMicros + 4. The offset is what
// keeps apart entries made at the same moment.
QString idAt(const char* prefix, qint64 offset) {
  return QStringLiteral("%1-%2").arg(prefix).arg(kMicros + offset);
}

// The line's name comes from its id ("Item prod-1") and differs from the stored name ("Product
// 1"), so a message or payload shows which of the two it was built from.
CreateLocalInvoiceLine productLine(const QString& id, double quantity, double price, double gst) {
  return {BillingItemType::product, id, QStringLiteral("Item ") + id, std::nullopt, quantity, price, gst};
}

// Each call builds the state afresh. The products start out synced, at cloud version 4 and with
// stock 10, so a sale's switch to pending is visible and the version can be seen to stay.
OfflineDatabaseState smallShop() {
  OfflineDatabaseState s;
  s.deviceProfile = {QStringLiteral("device-7"), QStringLiteral("A1"), kNow};
  for (int i = 0; i < 5; ++i) {
    LocalProduct p;
    p.localId = QStringLiteral("prod-%1").arg(i);
    p.name = QStringLiteral("Product %1").arg(i);
    p.category = QStringLiteral("Grocery");
    p.unit = QStringLiteral("kg");
    p.currentStock = 10;
    p.cloudVersion = 4;
    p.syncStatus = LocalSyncStatus::synced;
    s.products.append(p);
  }
  // Anil already owes 50, which tells adding to a balance apart from overwriting it.
  s.customers = {
      {.localId = "cust-1", .name = "Anil", .phone = "900", .outstandingBalance = 50},
      {.localId = "cust-2", .name = "Bina", .phone = "901", .syncStatus = LocalSyncStatus::synced}};
  s.services = {{"svc-1", "Repair", "General", 300, LocalSyncStatus::pending}};
  // One older payment is on file, so a new payment has to land at index 1 behind it.
  s.payments = {{"pay-old", "inv-old", 1, LocalPaymentMethod::cash, LocalSyncStatus::synced, kNow}};
  return s;
}

TEST(InvoiceRules, TotalsAreSummedAndTheDiscountClampedWithoutRounding) {
  struct Case {
    QList<CreateLocalInvoiceLine> lines;
    double discount;
    InvoiceTotals expected;
  };
  // Lines a and b give 2 * 50 + 100 = 200 before tax and 18 of GST, so 218 is the most a discount
  // can take. A discount of 10 leaves 208, -5 counts as 0, and 1000 is cut to 218 and leaves 0.
  const QList<Case> cases = {
      {{productLine("a", 2, 50, 18), productLine("b", 1, 100, 0)}, 10, {200, 18, 10, 208}},
      {{productLine("a", 2, 50, 18), productLine("b", 1, 100, 0)}, -5, {200, 18, 0, 218}},
      {{productLine("a", 2, 50, 18), productLine("b", 1, 100, 0)}, 1000, {200, 18, 218, 0}},
      {{productLine("a", 3, 33.33, 5)}, 0, {3 * 33.33, 3 * 33.33 * 0.05, 0, 3 * 33.33 + 3 * 33.33 * 0.05}},
  };
  for (const Case& c : cases) {
    CreateLocalInvoiceInput input;
    input.lines = c.lines;
    input.discount = c.discount;
    EXPECT_EQ(calculateInvoiceTotals(input), c.expected) << c.discount;
  }
  CreateLocalInvoiceInput odd;
  odd.lines = {productLine("a", 3, 33.33, 5)};
  EXPECT_DOUBLE_EQ(calculateInvoiceTotals(odd).subtotal, 99.99);
  // The tax is 99.99 * 5% = 4.9995. Times 100 that is 499.95, which differs from its rounded value
  // 500; a tax rounded to two decimals would make both sides equal or nearly so.
  EXPECT_NE(calculateInvoiceTotals(odd).gstAmount * 100,
            std::round(calculateInvoiceTotals(odd).gstAmount * 100));

  // Item ids take the position in the list as their offset, and each item's total includes its own
  // tax: 2 * 50 + 18 = 118.
  const QList<LocalInvoiceItem> items = buildLocalInvoiceItems(
      {.lines = {productLine("a", 2, 50, 18), productLine("b", 1, 100, 0), productLine("c", 1, 1, 0)}},
      "inv-x", kNow);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].localId, idAt("item", 0));
  EXPECT_EQ(items[2].localId, idAt("item", 2));
  EXPECT_EQ(items[0].gstAmount, 18);
  EXPECT_EQ(items[0].totalPrice, 118);
  EXPECT_EQ(items[1].totalPrice, 100);
  EXPECT_EQ(items[0].discount, 0);
}

TEST(InvoiceRules, ValidationReportsTheFirstBrokenRuleInOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  const auto service = [](const QString& id, const QString& name) {
    return CreateLocalInvoiceLine{BillingItemType::service, id, name, std::nullopt, 1, 300, 0};
  };
  struct Case {
    QList<CreateLocalInvoiceLine> lines;
    QString message;
  };
  // Within a line, the quantity is tested before the price and the price before the GST rate: a
  // price of 0 with a rate of -1 reports the price. Infinity is refused with the same text as
  // zero. Names that are only spaces count as missing, but a name quoted in a message keeps its
  // spaces. An unknown service is refused here, while an unknown product passes and is only
  // refused by applyInvoiceStockMutation.
  const QList<Case> cases = {
      {{productLine("a", 0, 10, 5)}, "Item quantity must be greater than zero."},
      {{productLine("a", -1, 10, 5)}, "Item quantity must be greater than zero."},
      {{productLine("a", inf, 10, 5)}, "Item quantity must be greater than zero."},
      {{productLine("a", 1, 0, -1)}, "Item price must be greater than zero."},
      {{productLine("a", 1, 10, -0.5)}, "GST rate cannot be negative."},
      {{{BillingItemType::product, "a", "   ", std::nullopt, 1, 10, 0}}, "Invoice item is invalid."},
      {{{BillingItemType::product, "  ", "Rice", std::nullopt, 1, 10, 0}}, "Invoice item is invalid."},
      {{service("svc-9", " Wash ")}, "Service not found:  Wash "},
      // The first line decides even when a later one is worse.
      {{productLine("a", 1, 10, -1), productLine("b", 0, 0, 0)}, "GST rate cannot be negative."},
      {{productLine("missing", 1, 10, 0), service("svc-1", "Repair")}, "<no error>"},
  };
  for (const Case& c : cases) {
    // Stays as it is when nothing is thrown, so a rule that fails to fire shows up as a text
    // mismatch.
    QString message = "<no error>";
    try {
      validateInvoiceInput({.lines = c.lines}, smallShop());
    } catch (const StateError& error) {
      message = error.message();
    }
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(findInvoiceCustomer(smallShop(), "cust-2").name, "Bina");
  // Customer ids are matched with their case.
  EXPECT_THROW(findInvoiceCustomer(smallShop(), "CUST-2"), StateError);
}

TEST(InvoiceRules, StockFallsPerSoldProductWithLedgerIdsByListPosition) {
  const OfflineDatabaseState shop = smallShop();
  // Ledger entries follow the order of the sale, but their id offsets come from the product's
  // index in the shop: prod-4 gets 4 although it is sold first. The service line takes no stock
  // and leaves no entry, hence two entries for three lines.
  const InvoiceStockMutation result =
      applyInvoiceStockMutation({productLine("prod-4", 10, 5, 0),
                                 {BillingItemType::service, "svc-1", "Repair", {}, 1, 300, 0},
                                 productLine("prod-1", 2.5, 5, 0)},
                                kNow, shop);
  EXPECT_EQ(result.products[4].currentStock, 0);  // all the stock may go
  EXPECT_EQ(result.products[4].syncStatus, LocalSyncStatus::pending);
  EXPECT_EQ(result.products[4].updatedAt, kNow);
  // Only the sync status marks the local change; the cloud version stays what it was.
  EXPECT_EQ(result.products[4].cloudVersion, 4);
  EXPECT_EQ(result.products[1].currentStock, 7.5);
  EXPECT_EQ(result.products[0], shop.products[0]);
  ASSERT_EQ(result.stockLedger.size(), 2);
  EXPECT_EQ(result.stockLedger[0],
            (LocalStockLedgerEntry{idAt("stock", 4), "prod-4", "sale", -10, LocalSyncStatus::pending, kNow}));
  EXPECT_EQ(result.stockLedger[1].localId, idAt("stock", 1));
  EXPECT_EQ(shop.products[4].currentStock, 10);  // the given state is left alone

  // Positions given for part of the list decide the ids the same way.
  const InvoiceStockMutation part =
      applyInvoiceStockMutation({productLine("prod-4", 1, 5, 0)}, kNow, {shop.products[4]}, {4}, {});
  // The list passed in holds a single product at index 0, so the offset 4 can only come from the
  // positions argument.
  EXPECT_EQ(part.stockLedger[0].localId, idAt("stock", 4));

  const auto errorOf = [&](const CreateLocalInvoiceLine& line) {
    try {
      applyInvoiceStockMutation({line}, kNow, shop);
    } catch (const StateError& error) {
      return error.message();
    }
    return QStringLiteral("<no error>");
  };
  // 10.5 is more than the 10 in stock. The text names the stored product, "Product 2", not the
  // line's "Item prod-2"; with no stored product to name, the next check gets the line's own name.
  EXPECT_EQ(errorOf(productLine("prod-2", 10.5, 5, 0)), "Low stock for Product 2.");
  EXPECT_EQ(errorOf({BillingItemType::product, "prod-9", " Ghost ", {}, 1, 5, 0}),
            "Product not found:  Ghost ");
}

TEST(InvoiceRules, CashPaysCreditRaisesTheBalanceAndAZeroTotalDoesNeither) {
  const OfflineDatabaseState shop = smallShop();
  const LocalCustomer anil = shop.customers[0];
  // Any method but credit is expected to be settled at once; UPI stands in for them here. The
  // returned payments are the whole list with the new one added, not just the addition.
  const InvoicePaymentMutation cash = applyInvoicePaymentMutation(
      {.paymentMethod = LocalPaymentMethod::upi}, "inv-x", kNow, anil, shop, {100, 5, 0, 105});
  ASSERT_EQ(cash.payments.size(), 2);
  EXPECT_EQ(cash.payments[1], (LocalPayment{idAt("pay", 0), "inv-x", 105, LocalPaymentMethod::upi,
                                            LocalSyncStatus::pending, kNow}));
  EXPECT_EQ(cash.customers, shop.customers);
  EXPECT_EQ(cash.creditLedger.size(), 0);

  const InvoicePaymentMutation credit = applyInvoicePaymentMutation(
      {.paymentMethod = LocalPaymentMethod::credit}, "inv-x", kNow, anil, shop, {100, 5, 0, 105});
  EXPECT_EQ(credit.payments, shop.payments);
  // 50 owed before plus the total of 105. No payment is recorded for a credit sale, and the other
  // customer stays equal to the stored one, sync status included.
  EXPECT_EQ(credit.customers[0].outstandingBalance, 155);
  EXPECT_EQ(credit.customers[0].syncStatus, LocalSyncStatus::pending);
  EXPECT_EQ(credit.customers[1], shop.customers[1]);
  ASSERT_EQ(credit.creditLedger.size(), 1);
  EXPECT_EQ(credit.creditLedger[0],
            (LocalCreditLedgerEntry{idAt("credit", 0), "cust-1", "invoice", 105, std::nullopt, std::nullopt,
                                    LocalSyncStatus::pending, kNow}));

  // A discount of 218 on 200 + 18 leaves nothing to pay, so neither a payment nor a credit entry
  // of 0 may be written.
  for (LocalPaymentMethod method : {LocalPaymentMethod::cash, LocalPaymentMethod::credit}) {
    const InvoicePaymentMutation none =
        applyInvoicePaymentMutation({.paymentMethod = method}, "inv-x", kNow, anil, shop, {200, 18, 218, 0});
    EXPECT_EQ(none.payments, shop.payments);
    EXPECT_EQ(none.customers, shop.customers);
    EXPECT_TRUE(none.creditLedger.isEmpty());
  }
}

TEST(InvoiceRules, HeaderAndQueueItemCarryTheSaleAsTheCloudExpectsIt) {
  const OfflineDatabaseState shop = smallShop();
  const DateTime due = DateTime::local(2026, 2, 1);
  CreateLocalInvoiceInput input{.customerLocalId = "cust-1",
                                .paymentMethod = LocalPaymentMethod::credit,
                                .lines = {productLine("prod-1", 3, 10, 5),
                                          {BillingItemType::service, "svc-1", "Repair", "9987", 2, 300, 0}},
                                .discount = 5,
                                .dueDate = due,
                                .notes = "  Deliver Monday "};
  // 3 * 10 + 2 * 300 = 630, plus 5% of 30 = 1.5, less the discount of 5, gives the 626.5 in the
  // payload below.
  const InvoiceTotals totals = calculateInvoiceTotals(input);
  const LocalInvoice invoice = buildLocalInvoice("cust-1", input, "inv-x", "INV-26-A1-000001", kNow, totals);
  EXPECT_EQ(invoice.paymentStatus, "pending");
  EXPECT_EQ(invoice.dueDate, due);
  EXPECT_EQ(invoice.notes, QStringLiteral("Deliver Monday"));
  EXPECT_EQ(invoice.createdAt, kNow);

  const LocalSyncQueueItem item =
      buildInvoiceSyncQueueItem(input, idAt("inv", 0), "INV-26-A1-000001", kNow,
                                productsByLocalId(shop.products), shop.customers[0], shop, totals);
  EXPECT_EQ(item.localId, idAt("sync", 0));
  // The key joins the device id and the invoice's local id, so it does not depend on the queue
  // entry's own id.
  EXPECT_EQ(item.idempotencyKey, "device-7-" + idAt("inv", 0));
  EXPECT_EQ(item.operationType, "create_invoice");
  // Unit, category and opening stock of a product come from the shop, the stock being the 10 from
  // before the sale. A service has no such record: it gets the unit "piece", a null category and
  // its own quantity, 2, as opening stock.
  const Json expected =
      Json::parse(QStringLiteral(R"({"invoiceLocalId":"%1","invoiceNumber":"INV-26-A1-000001",
    "customerLocalId":"cust-1","customerName":"Anil","customerPhone":"900","deviceId":"device-7",
    "totalAmount":626.5,"subtotal":630.0,"gstAmount":1.5,"paymentMethod":"credit","paymentStatus":"pending",
    "discountAmount":5.0,"dueDate":"2026-02-01T00:00:00.000","notes":"Deliver Monday","lineCount":2,"lines":[
    {"itemType":"product","itemLocalId":"prod-1","itemName":"Item prod-1","hsnCode":null,"quantity":3.0,
     "unitPrice":10.0,"gstRate":5.0,"gstAmount":1.5,"totalPrice":31.5,"unit":"kg","category":"Grocery",
     "openingStock":10.0},
    {"itemType":"service","itemLocalId":"svc-1","itemName":"Repair","hsnCode":"9987","quantity":2.0,
     "unitPrice":300.0,"gstRate":0.0,"gstAmount":0.0,"totalPrice":600.0,"unit":"piece","category":null,
     "openingStock":2.0}]})")
                      .arg(idAt("inv", 0))
                      .toStdString());
  EXPECT_EQ(json::dump(item.payload), json::dump(expected));

  // A cash sale keeps no due date; blank notes are none.
  input.paymentMethod = LocalPaymentMethod::cash;
  // The input still holds the due date from the credit sale above, so the builders have to drop it
  // because of the payment method.
  input.notes = "   ";
  const LocalInvoice cash = buildLocalInvoice("cust-1", input, "inv-x", "N", kNow, totals);
  EXPECT_EQ(cash.dueDate, std::nullopt);
  EXPECT_EQ(cash.notes, std::nullopt);
  EXPECT_EQ(cash.paymentStatus, "paid");
  const Json payload =
      buildInvoiceSyncQueueItem(input, "inv-x", "N", kNow, {}, shop.customers[0], shop, totals).payload;
  EXPECT_TRUE(payload["dueDate"].is_null());
  EXPECT_TRUE(payload["notes"].is_null());
}

}  // namespace
