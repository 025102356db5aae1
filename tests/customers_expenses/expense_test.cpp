/*
 * Checks expense validation and the payload text as plain functions, then adds, edits and deletes
 * expenses through the repository of an OfflineWorld. The results are read straight from the
 * expense and queue tables, not through the repository. Ids come from the world's clock, so the
 * helpers move it forward before each change. An expense has at most one queue row, found as
 * "sync-" plus its id, and the main test follows how that row changes.
 */
#include <gtest/gtest.h>

#include "core/offline/offline_helpers.h"
#include "customers_expenses/message_of.h"

#include <cmath>
#include <limits>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/usecases/expense_rules.h"
#include "support/business_fixture.h"
#include "support/run_task.h"

namespace {

TEST(ExpenseRules, ValidationMessagesInOrder) {
  const QString amount = "Enter expense category and amount.";
  // Vendor and description stay blank, which is allowed, so a message can only come from the three
  // values passed in.
  const auto check = [](const QString& category, double value, LocalPaymentMethod method) {
    return messageOf([&] { validateExpenseInput(category, value, method, "", ""); });
  };
  for (double bad : {0.0, -1.0, double(INFINITY), -double(INFINITY), std::nan("")}) {
    EXPECT_EQ(check("Rent", bad, LocalPaymentMethod::cash), amount) << bad;
  }
  EXPECT_EQ(check("   ", 10, LocalPaymentMethod::cash), amount);
  // Category and method are both wrong; the category message must come first.
  EXPECT_EQ(check("   ", 10, LocalPaymentMethod::credit), amount);
  EXPECT_EQ(check("Rent", 10, LocalPaymentMethod::credit), "Expense payment method cannot be credit.");
  // Texts are trimmed, and one that is blank after trimming, like the vendor here, becomes null.
  const ValidExpenseFields fields =
      validateExpenseInput(" Rent ", 10, LocalPaymentMethod::upi, "  ", " May ");
  EXPECT_EQ(fields.category, "Rent");
  EXPECT_EQ(fields.vendorName, std::nullopt);
  EXPECT_EQ(fields.description, "May");
}

TEST(ExpenseRules, PayloadKeepsKeyOrderAndNulls) {
  const LocalExpense expense{"exp-1",
                             "Rent",
                             5000.5,
                             std::nullopt,
                             QStringLiteral("May"),
                             LocalPaymentMethod::card,
                             LocalSyncStatus::pending,
                             DateTime::utc(2025, 5, 1, 0, 0, 0)};
  // Null fields stay in the text as null, and the time is written in UTC with milliseconds. There
  // is no deviceId here, although the payload stored in the queue has one.
  EXPECT_EQ(json::dump(expensePayload(expense)),
            R"({"expenseLocalId":"exp-1","category":"Rent","amount":5000.5,"vendorName":null,)"
            R"("description":"May","paymentMethod":"card","createdAt":"2025-05-01T00:00:00.000Z"})");
}

// Gives each test its own world, set up with a stored business. The helpers return ids or pending
// counts, so a test can chain changes and check the queue after each one.
class ExpenseDriftTest : public ::testing::Test {
 protected:
  OfflineWorld world;
  // Refers into world, so world must stay declared above it: members are built in the order of
  // declaration.
  OfflineRepository& repo = world.repository;

  void SetUp() override {
    // Changes are refused without a stored business, so this has to run first. The device id given
    // here returns in the idempotency keys and payloads.
    runTask(world.repository.ensureInitialized(onboardingOf(consistentBusiness()), "device-7"));
  }
  AddExpenseInput input(double amount = 100) {
    return {"Transport", amount, LocalPaymentMethod::cash, DateTime::local(2025, 3, 30), "Auto", ""};
  }
  // Moves the clock before adding, so two adds never share an id. The id is then rebuilt from the
  // same clock reading, which holds only while nothing moves the clock between the two calls.
  QString add(double amount = 100) {
    world.clock.advanceMicroseconds(1'000'000);
    repo.addExpense(input(amount));
    return offlineId("exp", world.clock.now());
  }
  // Clears the vendor and sets a description with blanks around it, so trimming can be seen in the
  // payload. Returns the number of pending rows in the whole queue, not just those of this
  // expense.
  qint64 edit(const QString& id, double amount) {
    world.clock.advanceMicroseconds(1'000'000);
    const AddExpenseInput in = input(amount);
    return repo.updateExpense({id, in.category, amount, in.paymentMethod, in.expenseDate, "", " fuel "})
        .pendingSyncCount;
  }
  qint64 remove(const QString& id) {
    world.clock.advanceMicroseconds(1'000'000);
    return repo.deleteExpense(id).pendingSyncCount;
  }
  // The expense's queue row as "operation/status", or "none".
  QString queueRow(const QString& id) {
    const auto row = world.database.posSyncQueue().selectSingleOrNull("local_id = ?", {"sync-" + id});
    return row ? row->operationType + "/" + row->status : QStringLiteral("none");
  }
  // Writes the status directly to the table to stand for the outcome of a sync, since no sync runs
  // in these tests.
  void markQueueRow(const QString& id, const char* status) {
    world.database.executeUpdate("UPDATE pos_sync_queue SET status = ? WHERE local_id = ?",
                                 {QString(status), "sync-" + id});
  }
};

TEST_F(ExpenseDriftTest, AddWritesExpenseAndCreateRow) {
  const QString first = add(250);
  const QString second = add(75);
  EXPECT_NE(first, second);
  const LocalExpense stored =
      drift_mapping::fromRow(world.database.posExpenses().selectSingle("local_id = ?", {first}));
  EXPECT_EQ(stored.amount, 250);
  EXPECT_EQ(stored.vendorName, "Auto");
  EXPECT_EQ(stored.description, std::nullopt);
  // The creation time is the expense date from the input, not the clock time that made the id.
  EXPECT_TRUE(stored.createdAt.isAtSameMomentAs(DateTime::local(2025, 3, 30)));
  const auto row = world.database.posSyncQueue().selectSingle("local_id = ?", {"sync-" + first});
  EXPECT_EQ(row.operationType, "create_expense");
  EXPECT_EQ(row.idempotencyKey, "device-7-" + first);
  const Json payload = drift_mapping::readJsonMap(row.payloadJson);
  EXPECT_EQ(payload["amount"], Json(250.0));
  EXPECT_EQ(payload["deviceId"], Json("device-7"));
  EXPECT_EQ(queueRow(second), "create_expense/pending");
  EXPECT_EQ(world.count("pos_sync_queue"), 2);
}

TEST_F(ExpenseDriftTest, QueueRowFollowsTheStateTable) {
  // Edit while the create is pending: still one create row, with the new values.
  const QString a = add();
  // One pending row before and after: the edit rewrites the create row instead of adding a second
  // one.
  EXPECT_EQ(edit(a, 300), 1);
  EXPECT_EQ(queueRow(a), "create_expense/pending");
  const auto row = world.database.posSyncQueue().selectSingle("local_id = ?", {"sync-" + a});
  EXPECT_EQ(drift_mapping::readJsonMap(row.payloadJson)["description"], Json("fuel"));
  EXPECT_EQ(world.count("pos_sync_queue"), 1);

  // After sync an edit turns the same row into a pending update; a delete then replaces it.
  markQueueRow(a, "synced");
  // The synced row no longer counted as pending; the edit makes it pending again, so the count is
  // back to 1.
  EXPECT_EQ(edit(a, 310), 1);
  EXPECT_EQ(queueRow(a), "update_expense/pending");
  EXPECT_EQ(edit(a, 320), 1);
  EXPECT_EQ(queueRow(a), "update_expense/pending");
  EXPECT_EQ(remove(a), 1);
  EXPECT_EQ(queueRow(a), "delete_expense/pending");
  // The expense itself is gone, but its delete row stays in the queue to be sent.
  EXPECT_EQ(world.count("pos_expenses"), 0);

  // A failed create counts as sent: an edit updates, a delete is sent.
  const QString b = add();
  // Only a create that is still pending can be rewritten or dropped; failed is treated like
  // synced.
  markQueueRow(b, "failed");
  edit(b, 5);
  EXPECT_EQ(queueRow(b), "update_expense/pending");
  const QString c = add();
  markQueueRow(c, "synced");
  remove(c);
  EXPECT_EQ(queueRow(c), "delete_expense/pending");

  // Deleting while the create is pending removes both rows; the count drops by one.
  const QString d = add();
  // Despite its name, this holds the count after the delete. Rows a, b, c and d were pending, and
  // dropping d leaves 3.
  const qint64 before = world.repository.deleteExpense(d).pendingSyncCount;  // counts a, b, c
  EXPECT_EQ(queueRow(d), "none");
  EXPECT_EQ(before, 3);
  const auto edited = world.database.posSyncQueue().selectSingle("local_id = ?", {"sync-" + b});
  EXPECT_EQ(edited.errorMessage, std::nullopt);
}

TEST_F(ExpenseDriftTest, UnknownIdsAreRefusedWithoutTouchingTheQueue) {
  // Puts in a pending row that belongs to no expense, to show that refused calls leave it alone
  // and that it is included in the pending count.
  world.database.posSyncQueue().insert(drift_mapping::valueSet(
      LocalSyncQueueItem{"sync-inv-1", "create_invoice", "device-7-inv-1", Json::object(),
                         LocalSyncStatus::pending, world.clock.now()}));
  const AddExpenseInput in = input();
  EXPECT_EQ(messageOf([&] {
              repo.updateExpense({"exp-missing", in.category, 10, in.paymentMethod, in.expenseDate, "", ""});
            }),
            "Expense not found.");
  EXPECT_EQ(messageOf([&] { repo.deleteExpense("exp-missing"); }), "Expense not found.");
  // Both the id and the amount are wrong; the amount message shows that validation runs before the
  // lookup.
  EXPECT_EQ(messageOf([&] {
              repo.updateExpense({"exp-missing", in.category, 0, in.paymentMethod, in.expenseDate, "", ""});
            }),
            "Enter expense category and amount.");
  const QString id = add();
  // Ids are not trimmed, so a leading blank makes a stored expense unknown.
  EXPECT_EQ(messageOf([&] { repo.deleteExpense(" " + id); }), "Expense not found.");
  // The invoice row and the create row of the new expense; the refused calls added nothing.
  EXPECT_EQ(world.count("pos_sync_queue"), 2);
  // Every pending row of the queue is counted, not only the expense rows.
  EXPECT_EQ(edit(id, 20), 2);
}

TEST_F(ExpenseDriftTest, AmountsThatAreNotFiniteAreRefusedAndWriteNothing) {
  const QString id = add(100);
  // Reads the row anew on each call, so the last check sees the table as it is after the refused
  // edits.
  const auto expenseRow = [&] { return world.database.posExpenses().selectSingle("local_id = ?", {id}); };
  const auto before = expenseRow();
  const double inf = std::numeric_limits<double>::infinity();
  // Past what a shop holds counts as not a number at all.
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, 1.000001e12}) {
    AddExpenseInput in = input(bad);
    EXPECT_EQ(messageOf([&] { repo.addExpense(in); }), "Enter expense category and amount.") << bad;
    EXPECT_EQ(messageOf([&] {
                repo.updateExpense({id, in.category, bad, in.paymentMethod, in.expenseDate, "", ""});
              }),
              "Enter expense category and amount.")
        << bad;
  }
  // Still just the expense and queue row from the first add, whose amount must remain 100.
  EXPECT_EQ(world.count("pos_expenses"), 1);
  EXPECT_EQ(world.count("pos_sync_queue"), 1);
  EXPECT_EQ(expenseRow().amount, before.amount);
}

TEST_F(ExpenseDriftTest, ChangesNeedAStoredBusiness) {
  // The input below is valid, so the refusal comes from the missing business and not from
  // validation.
  world.repository.clear();
  EXPECT_EQ(messageOf([&] { repo.addExpense(input()); }), "Offline database is not initialized.");
  EXPECT_EQ(world.count("pos_expenses"), 0);
}

}  // namespace
