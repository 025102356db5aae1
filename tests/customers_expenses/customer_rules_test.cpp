/*
 * Runs the rules for creating a customer and for collecting a payment on an in-memory
 * OfflineDatabaseState, without a database. Each execute call takes a state and a fixed time and
 * returns a mutation, which holds the new state and a small result. Refusals are compared as text
 * through messageOf, which gives "<no error>" when the rule accepts the input. Accepted calls are
 * checked in the customer list, the credit ledger and the sync queue, which have to agree with
 * each other.
 */
#include <gtest/gtest.h>

#include "customers_expenses/message_of.h"

#include <cmath>

#include "core/offline/usecases/create_customer_use_case.h"
#include "core/offline/usecases/record_customer_payment_use_case.h"
#include "core/values/state_error.h"

namespace {

// Ids are built from this time, so the expected strings below end in 1700000000123456. The last
// digits are not zero, so an id cut to milliseconds would fail the tests.
const DateTime kNow = DateTime::fromMicroseconds(1'700'000'000'123'456);

// Builds a fresh state on each call, so no test sees another's changes. The blanks around the
// stored phone matter to the duplicate check, and the balance of 500 is the limit for the payment
// tests.
OfflineDatabaseState business() {
  OfflineDatabaseState state;
  state.deviceProfile = {QStringLiteral("D1"), QStringLiteral("A1"), kNow};
  state.customers = {
      {.localId = "cust-1", .name = "Anil", .phone = " 9876543210 ", .outstandingBalance = 500}};
  return state;
}

// Passes every check as it stands, and its phone differs from the stored one. A case that changes
// one field therefore fails for that field alone.
CreateCustomerInput validInput() {
  CreateCustomerInput input;
  input.name = QStringLiteral("Bina Shah");
  input.phone = QStringLiteral("9123456789");
  return input;
}

QString createError(const CreateCustomerInput& input) {
  return messageOf([&] { CreateCustomerUseCase().execute(kNow, input, business()); });
}

// Each row changes a valid input and names the message expected. Rows with two faults fix the
// order of the checks: the message shown belongs to the check that runs first. Minus infinity must
// give the "valid opening balance" message and not the negative one, so the finite test has to
// come before the sign test.
TEST(CreateCustomerRule, ChecksInOrderWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(CreateCustomerInput&)> change;
    QString message;
  };
  const QString namePhone = "Enter valid customer name and phone.";
  const std::vector<Case> cases = {
      {"one-letter name", [](auto& in) { in.name = " A "; }, namePhone},
      {"phone starting with 5", [](auto& in) { in.phone = "5123456789"; }, namePhone},
      {"blank inside the phone", [](auto& in) { in.phone = "91234 56789"; }, namePhone},
      {"country prefix", [](auto& in) { in.phone = "+919123456789"; }, namePhone},
      {"nine digits", [](auto& in) { in.phone = "912345678"; }, namePhone},
      {"digits of another script", [](auto& in) { in.phone = QString::fromUtf8("९१२३४५६७८९"); }, namePhone},
      {"name checked before e-mail",
       [](auto& in) {
         // Both fields are wrong here, and the name message must win.
         in.name = "A";
         in.email = "x";
       },
       namePhone},
      {"e-mail without at", [](auto& in) { in.email = "bina.example.com"; }, "Enter a valid email address."},
      {"five-digit pincode", [](auto& in) { in.pincode = "40001"; }, "Enter a valid 6 digit pincode."},
      {"GST fourteenth not Z", [](auto& in) { in.gstNumber = "27ABCDE1234F1Y5"; },
       "Enter a valid 15 character GST number."},
      {"GST thirteenth is 0", [](auto& in) { in.gstNumber = "27ABCDE1234F0Z5"; },
       "Enter a valid 15 character GST number."},
      {"negative opening", [](auto& in) { in.openingBalance = -1; }, "Opening balance cannot be negative."},
      {"opening not a number", [](auto& in) { in.openingBalance = std::nan(""); },
       "Enter a valid opening balance."},
      {"infinite opening", [](auto& in) { in.openingBalance = INFINITY; }, "Enter a valid opening balance."},
      {"minus infinite opening", [](auto& in) { in.openingBalance = -INFINITY; },
       "Enter a valid opening balance."},
      {"phone of a customer stored with blanks", [](auto& in) { in.phone = " 9876543210"; },
       "A customer with this phone already exists."},
      {"opening checked before duplicate",
       [](auto& in) {
         // This phone is already taken and the balance is negative, so the duplicate search has to
         // come after the balance check.
         in.phone = "9876543210";
         in.openingBalance = -5;
       },
       "Opening balance cannot be negative."},
      {"short e-mail with at passes", [](auto& in) { in.email = "@"; }, "<no error>"},
      {"six-digit pincode passes", [](auto& in) { in.pincode = "400001"; }, "<no error>"},
      {"lower-case GST passes", [](auto& in) { in.gstNumber = "27abcde1234f1z5"; }, "<no error>"},
  };
  for (const Case& c : cases) {
    // Starts again from valid input, so a change made by one row does not leak into the next.
    CreateCustomerInput input = validInput();
    c.change(input);
    EXPECT_EQ(createError(input), c.message) << c.what;
  }
}

TEST(CreateCustomerRule, BuildsCustomerOpeningEntryAndQueueRow) {
  CreateCustomerInput input = validInput();
  // The blanks here, and the lower-case GST number below, must be gone from the stored customer
  // and from the queued payload alike.
  input.name = "  Bina Shah ";
  input.phone = " 9123456789 ";
  input.city = " Pune ";
  input.gstNumber = "27abcde1234f1z5";
  input.openingBalance = 500;
  const OfflineDatabaseState before = business();
  const CreateCustomerMutation m = CreateCustomerUseCase().execute(kNow, input, before);

  // Compared with a newly built state, because execute must return its changes in m.state and
  // leave its argument alone.
  EXPECT_EQ(before, business());  // the given state is not changed
  const QString id = "cust-1700000000123456";
  // ASSERT stops the test here, since last() and the index reads below need the element to exist.
  ASSERT_EQ(m.state.customers.size(), 2);
  const LocalCustomer expected{id,
                               "Bina Shah",
                               "9123456789",
                               std::nullopt,
                               std::nullopt,
                               "Pune",
                               std::nullopt,
                               "27ABCDE1234F1Z5",
                               500,
                               0,
                               LocalSyncStatus::pending};
  EXPECT_EQ(m.state.customers.last(), expected);
  ASSERT_EQ(m.state.creditLedger.size(), 1);
  // The ledger entry takes its digits from the same time as the customer id and points to the
  // customer through that id.
  EXPECT_EQ(m.state.creditLedger[0],
            (LocalCreditLedgerEntry{"credit-1700000000123456", id, "opening", 500, std::nullopt, std::nullopt,
                                    LocalSyncStatus::pending, kNow}));
  ASSERT_EQ(m.state.syncQueue.size(), 1);
  const LocalSyncQueueItem& row = m.state.syncQueue[0];
  // The row id comes from the customer id, and the idempotency key puts the device id D1 in front
  // of it.
  EXPECT_EQ(row.localId, "sync-" + id);
  EXPECT_EQ(row.idempotencyKey, "D1-" + id);
  EXPECT_EQ(row.operationType, "create_customer");
  // Compared as text, so key order, explicit nulls for empty fields and the form 500.0 for a whole
  // number are all part of what is checked.
  EXPECT_EQ(json::dump(row.payload),
            R"({"customerLocalId":"cust-1700000000123456","name":"Bina Shah","phone":"9123456789",)"
            R"("email":null,"address":null,"city":"Pune","pincode":null,"gstNumber":"27ABCDE1234F1Z5",)"
            R"("openingBalance":500.0,"deviceId":"D1"})");
  EXPECT_EQ(m.result.customerLocalId, id);
  EXPECT_EQ(m.result.pendingSyncCount, 1);
}

// A zero opening balance skips the ledger entry, but the customer is still queued and the payload
// still carries 0.0.
TEST(CreateCustomerRule, NoOpeningBalanceMakesNoLedgerEntry) {
  const CreateCustomerMutation m = CreateCustomerUseCase().execute(kNow, validInput(), business());
  EXPECT_TRUE(m.state.creditLedger.isEmpty());
  EXPECT_EQ(m.state.customers.last().outstandingBalance, 0);
  EXPECT_EQ(m.state.syncQueue[0].payload["openingBalance"], Json(0.0));
}

QString paymentError(RecordCustomerPaymentInput input) {
  return messageOf([&] { RecordCustomerPaymentUseCase().execute(input, kNow, business()); });
}

// The order is amount, payment method, customer, then limit. An amount of -5 with credit reports
// the amount, and an unknown customer with credit reports the method.
TEST(RecordCustomerPaymentRule, ChecksInOrderWithTheirMessages) {
  const auto cash = LocalPaymentMethod::cash;
  EXPECT_EQ(paymentError({"cust-1", 0, cash, ""}), "Enter payment amount.");
  EXPECT_EQ(paymentError({"cust-1", -5, LocalPaymentMethod::credit, ""}), "Enter payment amount.");
  EXPECT_EQ(paymentError({"cust-1", std::nan(""), cash, ""}), "Enter payment amount.");
  EXPECT_EQ(paymentError({"cust-1", INFINITY, cash, ""}), "Enter payment amount.");
  EXPECT_EQ(paymentError({"cust-1", -INFINITY, cash, ""}), "Enter payment amount.");
  EXPECT_EQ(paymentError({"cust-9", 10, LocalPaymentMethod::credit, ""}),
            "Credit cannot be used for credit collection.");
  EXPECT_EQ(paymentError({"cust-9", 10, cash, ""}), "Customer not found.");
  // Ids are matched with regard to case.
  EXPECT_EQ(paymentError({"CUST-1", 10, cash, ""}), "Customer not found.");
  // The stored balance is 500, so 501 is refused while exactly 500 on the next line is accepted.
  EXPECT_EQ(paymentError({"cust-1", 501, cash, ""}), "Payment cannot exceed outstanding amount.");
  EXPECT_EQ(paymentError({"cust-1", 500, cash, ""}), "<no error>");
}

// Collecting 300 from a balance of 500 leaves 200, which must show in the result, the customer and
// the payload.
TEST(RecordCustomerPaymentRule, LowersBalanceAddsPaymentEntryAndOwnQueueRow) {
  const RecordCustomerPaymentMutation m = RecordCustomerPaymentUseCase().execute(
      {"cust-1", 300, LocalPaymentMethod::upi, "  part paid "}, kNow, business());
  EXPECT_EQ(m.result.customerLocalId, "cust-1");
  EXPECT_EQ(m.result.outstandingBalance, 200);
  EXPECT_EQ(m.state.customers[0].outstandingBalance, 200);
  EXPECT_EQ(m.state.customers[0].syncStatus, LocalSyncStatus::pending);
  // The ledger amount is signed: a collection is stored as -300, while the queued payload sends it
  // as a positive 300.0.
  EXPECT_EQ(
      m.state.creditLedger.last(),
      (LocalCreditLedgerEntry{"credit-1700000000123456", "cust-1", "payment", -300, LocalPaymentMethod::upi,
                              QStringLiteral("part paid"), LocalSyncStatus::pending, kNow}));
  const LocalSyncQueueItem& row = m.state.syncQueue.last();
  // This row id is built from the time and not from the customer id, so several collections from
  // one customer each keep a row of their own.
  EXPECT_EQ(row.localId, "sync-credit-sync-1700000000123456");
  EXPECT_EQ(row.idempotencyKey, "D1-credit-sync-1700000000123456");
  EXPECT_EQ(row.operationType, "record_credit_payment");
  EXPECT_EQ(json::dump(row.payload),
            R"({"customerLocalId":"cust-1","amount":300.0,"paymentMethod":"upi","notes":"part paid",)"
            R"("outstandingBalance":200.0,"deviceId":"D1"})");
  // A collection is recorded in the credit ledger alone and adds nothing to the payments list.
  EXPECT_TRUE(m.state.payments.isEmpty());
}

TEST(RecordCustomerPaymentRule, BlankNotesAndSecondCollection) {
  const RecordCustomerPaymentUseCase rule;
  const RecordCustomerPaymentMutation first =
      rule.execute({"cust-1", 100, LocalPaymentMethod::cash, "   "}, kNow, business());
  // Blank notes become null in the ledger but an empty string in the payload.
  EXPECT_EQ(first.state.creditLedger.last().notes, std::nullopt);
  EXPECT_EQ(first.state.syncQueue.last().payload["notes"], Json(""));
  // Continues from first.state, so the balance goes 500, 400, 0. The time moves on by one
  // microsecond because the row ids are made from it; with the same time both rows would be called
  // sync-credit-sync-1700000000123456.
  const RecordCustomerPaymentMutation second =
      rule.execute({"cust-1", 400, LocalPaymentMethod::card, ""}, kNow.addMicroseconds(1), first.state);
  EXPECT_EQ(second.result.outstandingBalance, 0);
  ASSERT_EQ(second.state.syncQueue.size(), 2);
  EXPECT_NE(second.state.syncQueue[0].localId, second.state.syncQueue[1].localId);
  EXPECT_EQ(second.result.pendingSyncCount, 2);
}

}  // namespace
