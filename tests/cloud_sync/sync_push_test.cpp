/*
 * Runs runOnlineSync against a scripted push endpoint and checks which queue rows go out, in what
 * order, and what the reply does to them. An item result finds its row through the idempotency
 * key, "key-" plus the local id, and its status word decides whether the row becomes synced,
 * failed or pending, or stays as it was. The session separately records the sync time and an error
 * taken from the reply's failed count or from a push that threw. Product and customer rows follow
 * the queue: they become synced once no unsent change mentions them.
 */
#include <gtest/gtest.h>

#include "core/offline/drift/drift_sync_read_repository.h"
#include "sync_world.h"

namespace {

class SyncPush : public ::testing::Test {
 protected:
  // One queue row together with the cloud's answer to it, so a table of cases can fill the queue
  // and the reply in one pass.
  struct Queued {
    const char* localId;
    LocalSyncStatus status;  // a failed row holds the error "Earlier"
    std::string fields;      // of its item result, after the key
  };
  // Queues the rows and answers the next push with one item result per row.
  void queueAndAnswer(const std::vector<Queued>& rows) {
    // The rows share creation time 0, so they are sent in order of local id. The reply's own
    // counts say that everything synced, whatever the item results say, so these tests see the
    // effect of the item results alone.
    std::string results = "[";
    for (const Queued& r : rows) {
      world.queue(
          r.localId, r.status, 0,
          r.status == LocalSyncStatus::failed ? std::optional(QStringLiteral("Earlier")) : std::nullopt);
      // A length above 1 means an item already follows the opening bracket, so a comma is due.
      if (results.size() > 1) results += ",";
      // The key's value is followed by a comma, so the fields text must not be empty or the reply
      // would not be valid JSON.
      results += R"({"idempotencyKey":"key-)" + std::string(r.localId) + R"(",)" + r.fields + "}";
    }
    world.server.script("POST", "/api/pos/sync/push", pushReply(int(rows.size()), 0, results + "]"));
  }

  SyncWorld world;
};

TEST_F(SyncPush, EmptyQueueMakesNoRequestAndLeavesTheSessionAlone) {
  // There is no connection and no cookie here, yet the sync does not fail: with nothing to send it
  // returns before it looks at the session.
  const LocalCloudSession before = world.storedSession();  // not even connected
  const CloudSyncPushResult result = runTask(world.repository.runOnlineSync());
  EXPECT_EQ(result.synced, 0);
  EXPECT_EQ(result.failed, 0);
  EXPECT_TRUE(result.results.isEmpty());
  EXPECT_TRUE(world.server.requests().empty());
  EXPECT_EQ(world.storedSession(), before);
}

TEST_F(SyncPush, SendsAtMostFiftyPendingRowsOldestFirstAndMarksThemFromTheReply) {
  // Rows are queued from 59 down to 0, and i / 2 gives neighbours such as row-48 and row-49 the
  // same time. Neither insertion order nor time alone yields 00 to 59; the tie has to be broken by
  // local id. The two-digit padding makes text order match number order.
  world.connect();
  // Equal creation times go in local-id order.
  for (int i = 59; i >= 0; --i)
    world.queue(QStringLiteral("row-%1").arg(i, 2, 10, QLatin1Char('0')), LocalSyncStatus::pending, i / 2);
  // A route instead of a fixed script, because the reply has to name the keys that were really
  // sent, and they differ between the two pushes. The counts stay at 50 even for the second push
  // of 10 rows; the rows are marked from the item results.
  world.server.route("POST", "/api/pos/sync/push", [](const devcloud::RecordedRequest& request) {
    std::string results = "[";
    const Json body = Json::parse(request.body);
    for (const Json& item : body["items"]) {
      if (results.size() > 1) results += ",";
      results +=
          R"({"idempotencyKey":")" + item["idempotencyKey"].get<std::string>() + R"(","status":"synced"})";
    }
    return pushReply(50, 0, results + "]");
  });

  const CloudSyncPushResult result = runTask(world.repository.runOnlineSync());
  EXPECT_EQ(result.synced, 50);
  const QStringList sent = world.pushedIds();
  ASSERT_EQ(sent.size(), 50);
  // The first push takes row-00 to row-49, which leaves row-50 as the oldest one waiting.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(sent[i], QStringLiteral("row-%1").arg(i, 2, 10, QLatin1Char('0')));
  EXPECT_EQ(world.queueRow("row-49").status, LocalSyncStatus::synced);
  EXPECT_EQ(world.queueRow("row-50").status, LocalSyncStatus::pending);
  EXPECT_EQ(world.storedSession().lastSyncedAt, world.clock.now());

  runTask(world.repository.runOnlineSync());
  // pushedIds covers the latest push, so this is the remainder, 60 - 50 = 10.
  EXPECT_EQ(world.pushedIds().size(), 10);
  EXPECT_EQ(world.repository.loadSyncSummary().pendingCount, 0);
}

// The cloud refusing old rows again and again must not keep newer sales from it.
TEST_F(SyncPush, PendingRowsGoBeforeRowsTheCloudKeepsRefusing) {
  world.connect();
  // These fifty rows fill a whole push and are older than the new one. By age alone, "fresh" would
  // be number 51 and miss this push, and later ones too while the refusals last.
  for (int i = 0; i < 50; ++i) {
    world.queue(QStringLiteral("refused-%1").arg(i, 2, 10, QLatin1Char('0')), LocalSyncStatus::failed, i,
                QStringLiteral("Invalid payload"));
  }
  world.queue(QStringLiteral("fresh"), LocalSyncStatus::pending, 100);
  world.server.script("POST", "/api/pos/sync/push", pushReply(0, 0, "[]"));

  runTask(world.repository.runOnlineSync());
  const QStringList sent = world.pushedIds();
  // With "fresh" first there is room for 49 of the refused rows, so refused-49 waits.
  ASSERT_EQ(sent.size(), 50);
  EXPECT_EQ(sent.first(), QStringLiteral("fresh"));
  EXPECT_EQ(sent[1], QStringLiteral("refused-00"));  // oldest first among the failed
}

TEST_F(SyncPush, StockConflictsAndUnknownStatusesAreHeldBackOtherFailuresAreRetried) {
  world.connect();
  // This is the text the owner review accepts. Such a row waits for a release or a void, since
  // sending it again by itself would bypass that decision.
  world.queue("stock", LocalSyncStatus::failed, 1, QStringLiteral("CONFLICT_STOCK_INSUFFICIENT: Rice"));
  world.queue("other-conflict", LocalSyncStatus::failed, 2, QStringLiteral("CONFLICT_VERSION"));
  world.queue("empty-error", LocalSyncStatus::failed, 3, QString());
  world.queue("no-error", LocalSyncStatus::failed, 4);
  world.queue("done", LocalSyncStatus::synced, 5);
  // Not a stock conflict the review accepts, so not held back either.
  world.queue("lower-case", LocalSyncStatus::failed, 6, QStringLiteral("conflict_stock_insufficient"));
  // Written with plain SQL because the status is not one the enum can express. Its creation time
  // of 0 would put it at the front if it were sent.
  world.database.executeUpdate(
      "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, "
      "payload_json, status, created_at) VALUES ('odd', 'x', 'key-odd', '{}', 'held', 0)");
  world.server.script("POST", "/api/pos/sync/push", pushReply(0, 0, "[]"));

  runTask(world.repository.runOnlineSync());
  // What remains goes out by creation time: 2, 3, 4 and 6. A failed row with an empty error, or
  // with none, is retried like other failures.
  EXPECT_EQ(world.pushedIds(), (QStringList{"other-conflict", "empty-error", "no-error", "lower-case"}));
}

TEST_F(SyncPush, ReplyStatusesMarkRowsAndCloudResultsJoinThePayload) {
  world.connect();
  // The payload already holds a cloudResult, so the test shows that the new one replaces it and
  // leaves "name" alone.
  world.queue("a", LocalSyncStatus::pending, 1, std::nullopt, Json{{"name", "A"}, {"cloudResult", "old"}});
  world.queue("b", LocalSyncStatus::failed, 2, QStringLiteral("Earlier"));
  world.queue("c", LocalSyncStatus::pending, 3);
  world.queue("d", LocalSyncStatus::pending, 4);
  // The status is trimmed and compared without case, so " CONFLICT " marks its row failed.
  // "accepted" counts as success although it is not the word "synced". The key key-zz belongs to
  // no row and must change nothing.
  world.server.script("POST", "/api/pos/sync/push",
                      pushReply(3, 0,
                                R"([{"idempotencyKey":"key-a","status":" CONFLICT ","message":"Stale",)"
                                R"("cloudResult":{"cloudId":"c-1"}},)"
                                R"({"idempotencyKey":"key-b","status":"accepted"},)"
                                R"({"idempotencyKey":"key-c","status":""},)"
                                R"({"idempotencyKey":"key-zz","status":"failed","message":"Unknown"}])"));

  const CloudSyncPushResult result = runTask(world.repository.runOnlineSync());
  // The result for the unknown key is still handed to the caller, which makes four results for
  // three known rows.
  EXPECT_EQ(result.results.size(), 4);
  const LocalSyncQueueItem a = world.queueRow("a");
  EXPECT_EQ(a.status, LocalSyncStatus::failed);
  EXPECT_EQ(a.errorMessage, QStringLiteral("Stale"));
  // The cloud result joins the payload even though the row itself was refused.
  EXPECT_EQ(a.payload, (Json{{"name", "A"}, {"cloudResult", {{"cloudId", "c-1"}}}}));
  EXPECT_EQ(world.queueRow("b").status, LocalSyncStatus::synced);
  // Success also removes the error of the earlier attempt.
  EXPECT_EQ(world.queueRow("b").errorMessage, std::nullopt);
  EXPECT_EQ(world.queueRow("c").status, LocalSyncStatus::pending);  // no status: no verdict
  EXPECT_EQ(world.queueRow("d").status, LocalSyncStatus::pending);  // no result: next push
  // The reply's own failed count decides the session's error, not the item results.
  EXPECT_EQ(world.storedSession().lastErrorMessage, std::nullopt);
}

// Words that name a failure are no success: the change would never reach the cloud.
TEST_F(SyncPush, WordsThatNameAFailureKeepTheirRowsPendingWithTheWordAsError) {
  world.connect();
  // One status word with the row's state before and after the push. An empty error means the row
  // must end up without one.
  struct Case {
    const char* localId;
    LocalSyncStatus before;
    const char* status;
    const char* message;
    LocalSyncStatus after;
    std::optional<QString> error;
  };
  const std::optional<QString> none;
  // The stored error is the trimmed word in the cloud's own spelling, followed by a colon and the
  // message if there is one: " Rejected " with "Bad GST number" gives "Rejected: Bad GST number".
  // The row "retry" starts as failed and still becomes pending, its old error replaced.
  // "error_free" shows that the whole word is compared and not its beginning.
  const Case cases[] = {
      {"error", LocalSyncStatus::pending, "error", "", LocalSyncStatus::pending, QStringLiteral("error")},
      {"rejected", LocalSyncStatus::pending, " Rejected ", "Bad GST number", LocalSyncStatus::pending,
       QStringLiteral("Rejected: Bad GST number")},
      {"retry", LocalSyncStatus::failed, "RETRY", "", LocalSyncStatus::pending, QStringLiteral("RETRY")},
      {"later", LocalSyncStatus::pending, "retry_later", "", LocalSyncStatus::pending,
       QStringLiteral("retry_later")},
      {"invalid", LocalSyncStatus::pending, "invalid", "", LocalSyncStatus::pending,
       QStringLiteral("invalid")},
      {"denied", LocalSyncStatus::pending, "denied", "", LocalSyncStatus::pending, QStringLiteral("denied")},
      // Every other word keeps its meaning of success.
      {"duplicate", LocalSyncStatus::pending, "duplicate", "", LocalSyncStatus::synced, none},
      {"errors", LocalSyncStatus::failed, "error_free", "", LocalSyncStatus::synced, none},
  };
  std::vector<Queued> rows;
  for (const Case& c : cases) {
    // The message is sent even when empty, and an empty one must not leave a trailing colon in the
    // stored error.
    rows.push_back({c.localId, c.before,
                    std::string(R"("status":")") + c.status + R"(","message":")" + c.message + R"(")"});
  }
  queueAndAnswer(rows);

  runTask(world.repository.runOnlineSync());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localId);
    const LocalSyncQueueItem row = world.queueRow(c.localId);
    EXPECT_EQ(row.status, c.after);
    EXPECT_EQ(row.errorMessage, c.error);
  }
  // The second push shows that the rows really are still queued: the six failure words go out
  // again in local-id order, while "duplicate" and "errors" are done.
  runTask(world.repository.runOnlineSync());
  EXPECT_EQ(world.pushedIds(), (QStringList{"denied", "error", "invalid", "later", "rejected", "retry"}))
      << "sent again by the next push";
}

// A malformed reply must not pass for a verdict: a result without a status leaves its row
// exactly as it was (cloud result included), and the next push sends it again.
TEST_F(SyncPush, ResultsWithoutAStatusLeaveTheirRowsToBeSentAgain) {
  world.connect();
  struct Case {
    const char* localId;
    LocalSyncStatus status;  // before the push
    const char* result;      // the item result's fields after its key
  };
  // The status is absent, empty, blank, a number or null. "missing" and "retried" also carry a
  // cloudResult, which would show up in the payload if the result were applied in part.
  const Case cases[] = {
      {"missing", LocalSyncStatus::pending, R"("cloudResult":{"id":"1"})"},
      {"empty", LocalSyncStatus::pending, R"("status":"","message":"x")"},
      {"blank", LocalSyncStatus::pending, R"("status":"  ")"},
      {"not-text", LocalSyncStatus::pending, R"("status":1)"},
      {"null", LocalSyncStatus::pending, R"("status":null)"},
      {"retried", LocalSyncStatus::failed, R"("status":"","cloudResult":{"id":"2"})"},
  };
  std::vector<Queued> rows;
  for (const Case& c : cases) rows.push_back({c.localId, c.status, c.result});
  queueAndAnswer(rows);

  runTask(world.repository.runOnlineSync());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localId);
    const LocalSyncQueueItem row = world.queueRow(c.localId);
    EXPECT_EQ(row.status, c.status);
    // This is the payload the queue helper gives a row when the test passes none, so nothing was
    // joined to it.
    EXPECT_EQ(row.payload, (Json{{"n", 1}}));
  }
  // The failed row keeps its old error too, so it is neither cleared nor replaced by an empty
  // text.
  EXPECT_EQ(world.queueRow("retried").errorMessage, QStringLiteral("Earlier"));

  world.server.script("POST", "/api/pos/sync/push", pushReply(0, 0, "[]"));
  runTask(world.repository.runOnlineSync());
  // All six rows are sent, the failed one included, because "Earlier" is not a stock conflict.
  EXPECT_EQ(world.pushedIds().size(), std::size(cases));
}

// What the cloud says about a row is stored with it and sent back with it: a huge message
// or cloud result must not grow the queue (and every later push) without bound.
TEST_F(SyncPush, StoredMessagesAreCutAndHugeCloudResultsAreNotKept) {
  world.connect();
  world.queue("a");
  world.queue("b");
  // The code and its space take 28 characters, so the stored 500 are those plus 472 times "m". The
  // start is what has to survive the cut: the row is recognised as a stock conflict by its prefix.
  const std::string message = "CONFLICT_STOCK_INSUFFICIENT " + std::string(100'000, 'm');
  // Large enough to be dropped whole. Unlike the message it is not cut, since a shortened JSON
  // value could no longer be read.
  const std::string big = std::string(20'000, 'x');
  world.server.script("POST", "/api/pos/sync/push",
                      pushReply(1, 1,
                                R"([{"idempotencyKey":"key-a","status":"conflict","message":")" + message +
                                    R"("},{"idempotencyKey":"key-b","status":"synced","cloudResult":{"x":")" +
                                    big + R"("}}])"));

  runTask(world.repository.runOnlineSync());
  const LocalSyncQueueItem a = world.queueRow("a");
  EXPECT_EQ(a.status, LocalSyncStatus::failed);
  EXPECT_EQ(a.errorMessage, QString::fromStdString(message.substr(0, 500)));
  const LocalSyncQueueItem b = world.queueRow("b");
  EXPECT_EQ(b.status, LocalSyncStatus::synced);  // the verdict still counts
  // The payload is as it was queued, with no cloudResult added.
  EXPECT_EQ(b.payload, (Json{{"n", 1}}));
}

TEST_F(SyncPush, ReplyFailedCountSetsTheSessionErrorAndZeroClearsIt) {
  world.connect();
  world.queue("a");
  // The count says one item failed while the only item result says synced. The count sets the
  // session's error and the item result marks the row, without affecting each other.
  world.server.script("POST", "/api/pos/sync/push",
                      pushReply(1, 1, R"([{"idempotencyKey":"key-a","status":"synced"}])"));
  runTask(world.repository.runOnlineSync());
  EXPECT_EQ(world.storedSession().lastErrorMessage, QStringLiteral("Some items failed."));
  EXPECT_EQ(world.queueRow("a").status, LocalSyncStatus::synced);

  world.queue("b");
  // A failed count of 0 clears the session's error even though this reply holds no item results.
  world.server.script("POST", "/api/pos/sync/push", pushReply(1, 0, "[]"));
  runTask(world.repository.runOnlineSync());
  EXPECT_EQ(world.storedSession().lastErrorMessage, std::nullopt);
}

// A row edited while its push was out now holds content the cloud never saw.
TEST_F(SyncPush, RowEditedWhileItsPushIsOutIsNotMarkedByThatReply) {
  world.connect();
  world.queue("edited", LocalSyncStatus::pending, 1, std::nullopt, Json{{"name", "Old"}});
  world.queue("steady", LocalSyncStatus::pending, 2);
  // The reply is fixed beforehand and calls both rows synced, so it speaks of the content "edited"
  // had when it was sent.
  world.server.script(
      "POST", "/api/pos/sync/push",
      pushReply(2, 0,
                R"([{"idempotencyKey":"key-edited","status":"synced","cloudResult":{"id":"9"}},)"
                R"({"idempotencyKey":"key-steady","status":"synced"}])"));
  // The hook runs between sending the rows and applying the reply, which is the gap in which a
  // cashier could save another change.
  world.cloud.whileRequestOut = [&] {
    world.queue("edited", LocalSyncStatus::pending, 3, std::nullopt, Json{{"name", "New"}});
  };

  runTask(world.repository.runOnlineSync());
  const LocalSyncQueueItem edited = world.queueRow("edited");
  // Marking this row synced would drop the new name, as synced rows are not sent again. The
  // cloudResult belongs to the old content and is not joined either.
  EXPECT_EQ(edited.status, LocalSyncStatus::pending);
  EXPECT_EQ(edited.payload, (Json{{"name", "New"}}));
  // The edit of one row does not hold back the verdict on the others in the same reply.
  EXPECT_EQ(world.queueRow("steady").status, LocalSyncStatus::synced);

  runTask(world.repository.runOnlineSync());
  EXPECT_EQ(world.pushedIds(), QStringList{"edited"});
}

TEST_F(SyncPush, UnreachableCloudKeepsRowsAndStoresTheError) {
  world.connect();
  world.queue("a");
  world.server.script("POST", "/api/pos/sync/push",
                      pushReply(1, 0, R"([{"idempotencyKey":"key-a","status":"synced"}])"));
  // A successful push first, so there is a sync time that the failing one can be shown to leave
  // alone.
  runTask(world.repository.runOnlineSync());
  const std::optional<DateTime> lastSynced = world.storedSession().lastSyncedAt;
  world.queue("b");
  // Five seconds pass so that a time written by the failing push would differ from the earlier
  // one.
  world.clock.advanceMicroseconds(5'000'000);
  world.server.stop();

  // The wording of a connection error depends on the system, so the test asks for an exception
  // and, below, for some stored text.
  EXPECT_THROW(runTask(world.repository.runOnlineSync()), std::exception);
  EXPECT_EQ(world.queueRow("b").status, LocalSyncStatus::pending);
  const LocalCloudSession session = world.storedSession();
  EXPECT_EQ(session.lastSyncedAt, lastSynced);
  EXPECT_TRUE(session.lastErrorMessage && !session.lastErrorMessage->isEmpty());
  // The session row was written at the time of the failure, though lastSyncedAt still names the
  // last success.
  EXPECT_EQ(session.updatedAt, world.clock.now());
}

TEST_F(SyncPush, WithoutASecureCookieThePushRunsDisconnectedAndSaysSo) {
  world.connect();
  runTask(world.secureStorage.remove(SyncWorld::cookieKey));
  // A row has to be waiting: with an empty queue the sync would return before it noticed the
  // missing cookie.
  world.queue("a");
  EXPECT_EQ(stateErrorOf(world.repository.runOnlineSync()), QStringLiteral("Cloud sync is not connected."));
  const LocalCloudSession session = world.storedSession();
  EXPECT_FALSE(session.isConnected);
  EXPECT_EQ(session.lastErrorMessage, QStringLiteral("Bad state: Cloud sync is not connected."));
  // The refusal comes before the request, so the cloud never sees a push without a cookie.
  EXPECT_EQ(world.requestCount("/api/pos/sync/push"), 0);
}

TEST_F(SyncPush, SummaryCountsRowsAndListsTheNewestWithTitles) {
  // The summary can be read before a connection exists and with an empty queue.
  EXPECT_EQ(world.repository.loadSyncSummary().totalCount, 0);
  EXPECT_TRUE(world.repository.loadSyncSummary().recentItems.isEmpty());

  world.queue("inv", LocalSyncStatus::pending, 1, std::nullopt, Json{{"invoiceNumber", "INV-1"}},
              "create_invoice");
  // The empty name is used as it is, which gives the title "Product " with its trailing space.
  world.queue("prod", LocalSyncStatus::synced, 2, std::nullopt, Json{{"name", ""}}, "create_product");
  // The name is a number and not text, so the title is the bare word "Customer".
  world.queue("cust", LocalSyncStatus::failed, 3, QStringLiteral("conflict_x"), Json{{"name", 5}});
  world.queue("stock", LocalSyncStatus::failed, 4, QStringLiteral("CONFLICT_STOCK_INSUFFICIENT"),
              Json::object(), "adjust_stock");
  world.queue("pay", LocalSyncStatus::failed, 5, QStringLiteral("Other"), Json::object(),
              "record_credit_payment");
  // Same creation time as "pay", to fix the order of a tie in the list. This operation has no
  // title of its own, so its underscore is replaced by a space.
  world.queue("exp", LocalSyncStatus::pending, 5, std::nullopt, Json::object(), "update_expense");
  // The payload is not JSON and the status is unknown. The row must still be listed, with a title
  // made from its operation type, and must not make the summary fail.
  world.database.executeUpdate(
      "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, "
      "payload_json, status, created_at) VALUES ('odd', 'x_y', 'key-odd', 'oops', 'held', 0)");
  world.connect(QStringLiteral("manager"));

  const LocalSyncSummary summary = world.repository.loadSyncSummary();
  // The total is 7, but the three states add up to 2 + 3 + 1 = 6: the row with status "held" is in
  // none of them.
  EXPECT_EQ(summary.totalCount, 7);
  EXPECT_EQ(summary.pendingCount, 2);
  EXPECT_EQ(summary.failedCount, 3);
  EXPECT_EQ(summary.syncedCount, 1);
  EXPECT_EQ(summary.conflictCount, 2);  // "CONFLICT" and one more character, any case
  EXPECT_EQ(summary.counterCode, QStringLiteral("A1"));
  EXPECT_TRUE(summary.isConnected);
  EXPECT_EQ(summary.role, QStringLiteral("manager"));
  QStringList titles;
  for (const SyncQueueRow& row : summary.recentItems) titles.append(row.localId + ": " + row.title);
  // Newest first, and at equal times by descending local id, so "pay" comes before "exp". This is
  // the reverse of the order in which pushes take their rows.
  EXPECT_EQ(titles, (QStringList{"pay: Credit payment", "exp: update expense", "stock: Stock adjustment",
                                 "cust: Customer", "prod: Product ", "inv: Invoice INV-1", "odd: x y"}));
  // In the list the unknown status is shown as pending, although the pending count leaves the row
  // out.
  EXPECT_EQ(summary.recentItems.last().status, LocalSyncStatus::pending);
}

}  // namespace

namespace {

// A push that brings a product or customer level with the cloud marks its row synced, so
// later pulls bring it other counters' edits; a row some unsent change still mentions
// stays pending until that change is through too.
TEST_F(SyncPush, RecordsThePushBroughtLevelWithTheCloudAreSyncedAgain) {
  world.connect();
  // No syncStatus is given, so products and customer start as pending, which is the state the push
  // has to lift.
  for (const char* id : {"prod-1", "prod-2"}) {
    world.database.posProducts().insert(drift_mapping::valueSet(
        LocalProduct{.localId = id, .name = id, .category = "Grocery", .unit = "kg"}));
  }
  world.database.posCustomers().insert(
      drift_mapping::valueSet(LocalCustomer{.localId = "cust-1", .name = "Anil", .phone = "1"}));
  world.queue("a", LocalSyncStatus::pending, 1, std::nullopt, Json{{"productLocalId", "prod-1"}},
              QStringLiteral("create_product"));
  world.queue("b", LocalSyncStatus::pending, 2, std::nullopt, Json{{"productLocalId", "prod-2"}},
              QStringLiteral("update_product"));
  world.queue("c", LocalSyncStatus::pending, 3, std::nullopt, Json{{"customerLocalId", "cust-1"}});
  // The sale mentions records in two places: the customer at the top level and the product inside
  // a line marked as a product. Both have to be found when looking for unsent changes.
  const Json sale{{"customerLocalId", "cust-1"},
                  {"lines", Json::array({Json{{"itemType", "product"}, {"itemLocalId", "prod-1"}}})}};
  world.queue("d", LocalSyncStatus::pending, 4, std::nullopt, sale, QStringLiteral("create_invoice"));
  // A table name cannot be bound as an SQL parameter, so it is joined into the text, while the id
  // is bound. std::get throws if the column does not hold text.
  const auto status = [&](const char* table, const char* localId) {
    return std::get<QString>(
        world.database.queryValue(std::string("SELECT sync_status FROM ") + table + " WHERE local_id = ?",
                                  {QString::fromLatin1(localId)}));
  };

  // The first reply refuses the product edit and gives no verdict on the sale: the sale
  // still mentions prod-1 and cust-1, and prod-2's own change failed.
  world.server.script("POST", "/api/pos/sync/push",
                      pushReply(2, 1,
                                R"([{"idempotencyKey":"key-a","status":"synced"},)"
                                R"({"idempotencyKey":"key-b","status":"failed","message":"Bad"},)"
                                R"({"idempotencyKey":"key-c","status":"synced"},)"
                                R"({"idempotencyKey":"key-d","status":""}])"));
  runTask(world.repository.runOnlineSync());
  // The creation of prod-1 and the change to cust-1 both went through, but row "d" still mentions
  // them. Marking them synced now would let a pull overwrite stock or a balance that the unsent
  // sale has yet to report.
  EXPECT_EQ(status("pos_products", "prod-1"), QStringLiteral("pending"));
  EXPECT_EQ(status("pos_products", "prod-2"), QStringLiteral("pending"));
  EXPECT_EQ(status("pos_customers", "cust-1"), QStringLiteral("pending"));

  // Once the rest is through, every record it touched is level with the cloud.
  world.server.script("POST", "/api/pos/sync/push",
                      pushReply(2, 0,
                                R"([{"idempotencyKey":"key-b","status":"synced"},)"
                                R"({"idempotencyKey":"key-d","status":"synced"}])"));
  // This push takes the failed "b" again along with "d". prod-1 and cust-1 become synced through
  // "d", although their own rows were already done in the push before.
  runTask(world.repository.runOnlineSync());
  EXPECT_EQ(status("pos_products", "prod-1"), QStringLiteral("synced"));
  EXPECT_EQ(status("pos_products", "prod-2"), QStringLiteral("synced"));
  EXPECT_EQ(status("pos_customers", "cust-1"), QStringLiteral("synced"));
}

}  // namespace
