/*
 * Checks the notification repository directly on a temporary database, without the engine or
 * toasts. Tests hand it drafts, move the clock by hand, and look at the returned items, the inbox
 * list or the raw table. The dedupe key is the thread through it all: it finds the existing row,
 * supplies the local id of a new one, and decides whether a returning condition is new. The later
 * tests cover receipts for cloud rows, which are marked as pending in the metadata until they are
 * sent, and rows holding values the code does not know.
 */
#include <gtest/gtest.h>

#include "core/notifications/local_notification_repository.h"
#include "core/offline/drift/storvella_database.h"
#include "support/temp_data_dir.h"

namespace {

class NotificationStoreTest : public ::testing::Test {
 protected:
  PosNotificationDraft draft(const QString& key, const QString& title = QStringLiteral("Title"),
                             Json metadata = Json::object()) {
    PosNotificationDraft d;
    // Padded on purpose: the upsert test expects the stored tenant to be "tenant-1".
    d.tenantId = QStringLiteral(" tenant-1 ");
    d.userRole = QStringLiteral("owner");
    d.type = PosNotificationType::lowStock;
    d.severity = PosNotificationSeverity::warning;
    d.title = title;
    d.message = QStringLiteral("Message");
    d.actionTarget = QStringLiteral("stock");
    d.source = QStringLiteral("local_inventory");
    d.dedupeKey = key;
    d.metadata = std::move(metadata);
    return d;
  }
  // A cloud row differs from a local one in two ways, its source and the cloudNotificationId in
  // its metadata. Receipts are tracked for rows made this way.
  PosNotificationDraft cloudDraft(const QString& key, const QString& cloudId) {
    PosNotificationDraft d =
        draft(key, QStringLiteral("From the cloud"), Json{{"cloudNotificationId", cloudId.toStdString()}});
    d.source = QStringLiteral("cloud");
    return d;
  }
  // The condition is joined into the SQL text, so pass literals only. The default "1" is true for
  // each row and counts the whole table.
  qint64 count(const char* where = "1") {
    return std::get<qint64>(
        db_.queryValue(std::string("SELECT COUNT(*) FROM pos_notifications WHERE ") + where));
  }
  // SQLite's total_changes() adds up the rows inserted, updated or deleted since the connection
  // was opened. Two equal readings therefore show that nothing was written in between.
  qint64 totalChanges() { return std::get<qint64>(db_.queryValue("SELECT total_changes()")); }
  // The clock stands still until a test moves it, so rows stored without this call in between
  // share the same time.
  void later(int seconds) { clock_.set(clock_.now().addSeconds(seconds)); }

  TempDataDir dir_;
  StorvellaDatabase db_{StorvellaDatabase::pathIn(dir_.path())};
  FixedClock clock_{DateTime::local(2025, 1, 10, 9, 0, 0)};
  LocalNotificationRepository repo_{db_, clock_};
};

TEST_F(NotificationStoreTest, NewRowIdsAreFormedFromTheKey) {
  // A run of characters other than ASCII letters, digits and underscores becomes one underscore,
  // so "a::--b" turns into "a_b" and "ü" into "_". Underscores already in the key are not merged:
  // "notif_" plus "__x__" gives "notif___x__".
  const struct {
    const char* key;
    const char* id;
  } cases[] = {
      {"low_stock:prod-17", "notif_low_stock_prod_17"},
      {"update_available:1.0.15", "notif_update_available_1_0_15"},
      {"sync_failed", "notif_sync_failed"},
      {"cloud:a::--b", "notif_cloud_a_b"},
      {"low_stock:dükan", "notif_low_stock_d_kan"},
      {"__x__", "notif___x__"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(LocalNotificationRepository::notificationLocalId(QString::fromUtf8(c.key)),
              QString::fromUtf8(c.id));
    EXPECT_EQ(repo_.upsertNotification(draft(QString::fromUtf8(c.key))).localId, QString::fromUtf8(c.id));
  }
  // The key is stored trimmed; the id comes from the key as given.
  EXPECT_EQ(repo_.upsertNotification(draft(QStringLiteral(" padded "))).localId,
            QStringLiteral("notif__padded_"));
  EXPECT_TRUE(repo_.hasDedupeKey(QStringLiteral("padded")));
  // The lookup does not trim its argument, so callers must ask with the trimmed key.
  EXPECT_FALSE(repo_.hasDedupeKey(QStringLiteral(" padded ")));
}

TEST_F(NotificationStoreTest, KeysThatDifferOnlyInPunctuationKeepRowsOfTheirOwn) {
  // These three keys all reduce to "notif_low_stock_prod_1". The first keeps that id and the next
  // two get "_2" and "_3", so one product's row is not overwritten by another's. Rows have to be
  // found by key, as the id alone does not reveal it.
  const PosNotificationItem dash =
      repo_.upsertNotification(draft(QStringLiteral("low_stock:prod-1"), QStringLiteral("Dash")));
  const PosNotificationItem under =
      repo_.upsertNotification(draft(QStringLiteral("low_stock:prod_1"), QStringLiteral("Under")));
  const PosNotificationItem dot =
      repo_.upsertNotification(draft(QStringLiteral("low_stock:prod.1"), QStringLiteral("Dot")));
  EXPECT_EQ(dash.localId, QStringLiteral("notif_low_stock_prod_1"));
  EXPECT_EQ(under.localId, QStringLiteral("notif_low_stock_prod_1_2"));
  EXPECT_EQ(dot.localId, QStringLiteral("notif_low_stock_prod_1_3"));
  EXPECT_EQ(count(), 3);

  // Each key goes on finding its own row.
  EXPECT_EQ(
      repo_.upsertNotification(draft(QStringLiteral("low_stock:prod_1"), QStringLiteral("Under 2"))).localId,
      under.localId);
  EXPECT_EQ(
      repo_.upsertNotification(draft(QStringLiteral("low_stock:prod-1"), QStringLiteral("Dash 2"))).localId,
      dash.localId);
  QStringList titles;
  for (const PosNotificationItem& item : repo_.listNotifications()) titles << item.title;
  // The rows share one creation time, so the titles are sorted to keep the check independent of
  // the list order.
  titles.sort();
  EXPECT_EQ(titles, (QStringList{"Dash 2", "Dot", "Under 2"}));
}

TEST_F(NotificationStoreTest, AnUpsertReplacesContentAndKeepsIdentityAndInboxState) {
  const PosNotificationItem first =
      repo_.upsertNotification(draft(QStringLiteral("k"), QStringLiteral("Old"), Json{{"a", 1}, {"b", 2}}));
  repo_.markRead(first.localId);
  later(600);
  PosNotificationDraft second = draft(QStringLiteral("k"), QStringLiteral("New"), Json{{"c", 3}});
  second.severity = PosNotificationSeverity::critical;
  // A blank target is stored as no target, replacing the old "stock".
  second.actionTarget = QStringLiteral("  ");
  second.createdAt = clock_.now();
  const PosNotificationItem item = repo_.upsertNotification(second);

  EXPECT_EQ(count(), 1);
  EXPECT_EQ(item.localId, first.localId);
  EXPECT_EQ(item.title, QStringLiteral("New"));
  EXPECT_EQ(item.severity, PosNotificationSeverity::critical);
  EXPECT_EQ(item.actionTarget, std::nullopt);
  // Metadata is replaced and not merged: "a" and "b" are gone.
  EXPECT_EQ(item.metadata, (Json{{"c", 3}}));
  EXPECT_EQ(item.readState, PosNotificationReadState::read);
  // The second draft asked for 9:10, but an existing row keeps its first creation time of 9:00,
  // and it stays read as well.
  EXPECT_EQ(item.createdAt, DateTime::local(2025, 1, 10, 9, 0, 0));
  EXPECT_EQ(std::get<QString>(db_.queryValue("SELECT tenant_id FROM pos_notifications")),
            QStringLiteral("tenant-1"));

  // The same content again writes nothing.
  const qint64 before = totalChanges();
  repo_.upsertNotification(second);
  EXPECT_EQ(totalChanges(), before);
}

TEST_F(NotificationStoreTest, DismissedRowsStayDismissedAndOutOfTheInbox) {
  const PosNotificationItem item = repo_.upsertNotification(draft(QStringLiteral("k")));
  repo_.dismiss(item.localId);
  // New content does not bring a dismissed row back into the inbox; the row is updated and remains
  // dismissed.
  EXPECT_EQ(repo_.upsertNotification(draft(QStringLiteral("k"), QStringLiteral("Again"))).readState,
            PosNotificationReadState::dismissed);
  EXPECT_TRUE(repo_.listNotifications().isEmpty());
  EXPECT_TRUE(repo_.hasDedupeKey(QStringLiteral("k")));
  // "Open" refers to the condition and not to the inbox: a dismissed row still counts as open
  // until its condition is resolved.
  EXPECT_TRUE(repo_.hasOpenDedupeKey(QStringLiteral("k")));
  EXPECT_EQ(repo_.unreadCount(), 0);
  // Unknown ids change nothing.
  repo_.markRead(QStringLiteral("missing"));
  repo_.dismiss(QStringLiteral("missing"));
  repo_.markCloudReceiptPending(QStringLiteral("missing"), true);
  repo_.markCloudReceiptSynced(QStringLiteral("missing"));
  EXPECT_EQ(count(), 1);
}

TEST_F(NotificationStoreTest, AResolvedConditionThatReturnsIsUnreadAndNewAgain) {
  const PosNotificationItem first = repo_.upsertNotification(draft(QStringLiteral("sync_failed")));
  repo_.dismiss(first.localId);
  // Resolving keeps the row and its key but closes the condition, so the two lookups below give
  // different answers.
  repo_.markConditionResolved(QStringLiteral("sync_failed"));
  EXPECT_TRUE(repo_.hasDedupeKey(QStringLiteral("sync_failed")));
  EXPECT_FALSE(repo_.hasOpenDedupeKey(QStringLiteral("sync_failed")));

  // The hour makes the new creation time distinguishable. A reopened row takes the current time,
  // unlike an ordinary update, which keeps the old one.
  later(3600);
  const PosNotificationItem back =
      repo_.upsertNotification(draft(QStringLiteral("sync_failed"), QStringLiteral("Back")));
  EXPECT_EQ(back.localId, first.localId);
  EXPECT_EQ(back.readState, PosNotificationReadState::unread);
  EXPECT_EQ(back.createdAt, clock_.now());
  EXPECT_FALSE(back.metadata.contains("conditionResolved"));
  EXPECT_TRUE(repo_.hasOpenDedupeKey(QStringLiteral("sync_failed")));
  EXPECT_EQ(repo_.listNotifications().size(), 1);
  // The two timestamps must be cleared along with the read state, or the row would contradict
  // itself.
  EXPECT_EQ(count("dismissed_at IS NULL AND read_at IS NULL"), 1);
}

TEST_F(NotificationStoreTest, CloudRowsKeepTheirFirstCreationTime) {
  PosNotificationDraft cloud = cloudDraft(QStringLiteral("cloud:1"), QStringLiteral("1"));
  cloud.createdAt = DateTime::local(2025, 1, 1, 8, 0, 0);
  repo_.upsertNotification(cloud);
  // The cloud now reports 5 January for the same key, but the row keeps 1 January from the first
  // fetch.
  cloud.createdAt = DateTime::local(2025, 1, 5, 8, 0, 0);
  EXPECT_EQ(repo_.upsertNotification(cloud).createdAt, DateTime::local(2025, 1, 1, 8, 0, 0));
}

TEST_F(NotificationStoreTest, TheInboxListsTheFiftyNewestAndCountsEveryUnreadRow) {
  for (int i = 0; i < 60; ++i) {
    PosNotificationDraft d = draft(QStringLiteral("k%1").arg(i));
    // Tenant and role vary from row to row, and still the list is full and the count is 60:
    // neither is filtered by them.
    d.tenantId = i % 2 ? QStringLiteral("other-tenant") : QString();
    d.userRole = i % 3 ? QStringLiteral("cashier") : QStringLiteral("owner");
    // One second apart, so k59 is the newest and the fifty listed rows end at k10. The unread
    // count is not bound by that limit.
    d.createdAt = DateTime::local(2025, 1, 1).addSeconds(i);
    repo_.upsertNotification(d);
  }
  const QList<PosNotificationItem> list = repo_.listNotifications();
  ASSERT_EQ(list.size(), 50);
  EXPECT_EQ(list.first().localId, QStringLiteral("notif_k59"));
  EXPECT_EQ(list.last().localId, QStringLiteral("notif_k10"));
  EXPECT_EQ(repo_.unreadCount(), 60);

  // Both rows lie outside the listed fifty, which shows that changes by id and markAllRead reach
  // the whole table.
  repo_.dismiss(QStringLiteral("notif_k0"));
  repo_.markRead(QStringLiteral("notif_k1"));
  const qint64 readAtBefore =
      std::get<qint64>(db_.queryValue("SELECT read_at FROM pos_notifications WHERE local_id = 'notif_k1'"));
  // Moving the clock would expose a rewritten read_at. Marking everything read must leave the time
  // of rows already read alone, and must not turn the dismissed row into a read one: 59 read plus
  // 1 dismissed.
  later(60);
  repo_.markAllRead();
  EXPECT_EQ(repo_.unreadCount(), 0);
  EXPECT_EQ(count("read_state = 'dismissed'"), 1);
  EXPECT_EQ(count("read_state = 'read'"), 59);
  EXPECT_EQ(
      std::get<qint64>(db_.queryValue("SELECT read_at FROM pos_notifications WHERE local_id = 'notif_k1'")),
      readAtBefore);
}

TEST_F(NotificationStoreTest, WaitingReceiptsSurviveARefetchUntilTheyAreSent) {
  const PosNotificationItem local = repo_.upsertNotification(draft(QStringLiteral("low_stock:p1")));
  // A local row has no cloud id to report to, so the call leaves its metadata empty.
  repo_.markCloudReceiptPending(local.localId, false);
  EXPECT_EQ(repo_.listNotifications().first().metadata, Json::object());

  const PosNotificationItem cloud =
      repo_.upsertNotification(cloudDraft(QStringLiteral("cloud:7"), QStringLiteral("7")));
  // The second argument says whether the receipt reports a dismissal; it comes back below as
  // cloudReceiptDismissed.
  repo_.markCloudReceiptPending(cloud.localId, true);
  // The next fetch brings the cloud's metadata again, without the marks.
  repo_.upsertNotification(cloudDraft(QStringLiteral("cloud:7"), QStringLiteral("7")));
  QList<PosNotificationItem> pending = repo_.pendingCloudReceipts();
  ASSERT_EQ(pending.size(), 1);
  EXPECT_EQ(pending.first().metadata.value("cloudReceiptPending", false), true);
  EXPECT_EQ(pending.first().metadata.value("cloudReceiptDismissed", false), true);
  EXPECT_EQ(pending.first().metadata.value("cloudNotificationId", ""), "7");

  repo_.markCloudReceiptSynced(cloud.localId);
  EXPECT_TRUE(repo_.pendingCloudReceipts().isEmpty());
  // Once the receipt is sent, another fetch must neither revive the pending marks nor lose the
  // time of sending, which is taken from the repository's clock.
  const Json metadata =
      repo_.upsertNotification(cloudDraft(QStringLiteral("cloud:7"), QStringLiteral("7"))).metadata;
  EXPECT_FALSE(metadata.contains("cloudReceiptPending"));
  EXPECT_FALSE(metadata.contains("cloudReceiptDismissed"));
  EXPECT_EQ(metadata.value("cloudReceiptSyncedAt", ""), "2025-01-10T09:00:00.000");
}

TEST_F(NotificationStoreTest, PendingReceiptsComeOldestFirstTwentyAtATime) {
  for (int i = 0; i < 21; ++i) {
    PosNotificationDraft d = cloudDraft(QStringLiteral("cloud:%1").arg(i), QString::number(i));
    d.createdAt = DateTime::local(2025, 1, 1).addSeconds(100 - i);  // the last is the oldest
    repo_.markCloudReceiptPending(repo_.upsertNotification(d).localId, false);
  }
  QList<PosNotificationItem> pending = repo_.pendingCloudReceipts();
  // Row 20 is the oldest, at 80 seconds, and row 0 the newest, at 100. A batch of twenty therefore
  // runs from cloud_20 to cloud_1 and leaves cloud_0 waiting.
  ASSERT_EQ(pending.size(), 20);
  EXPECT_EQ(pending.first().localId, QStringLiteral("notif_cloud_20"));
  EXPECT_EQ(pending.last().localId, QStringLiteral("notif_cloud_1"));
  // Sending one receipt frees a place in the batch, and cloud_0 moves up. A caller working through
  // a backlog has to ask again after each batch.
  repo_.markCloudReceiptSynced(QStringLiteral("notif_cloud_20"));
  pending = repo_.pendingCloudReceipts();
  ASSERT_EQ(pending.size(), 20);
  EXPECT_EQ(pending.last().localId, QStringLiteral("notif_cloud_0"));
}

TEST_F(NotificationStoreTest, RowsWithUnknownNamesOrDamagedMetadataStillRead) {
  // Written with plain SQL because a draft takes enums and parsed JSON and could not carry such
  // values. The creation times 0 and 1 put n2 first in the list.
  db_.executeUpdate(
      "INSERT INTO pos_notifications (local_id, user_role, type, severity, title, message, source, "
      "read_state, "
      "metadata_json, created_at) VALUES (?, 'owner', 'weird', 'loud', 't', 'm', 's', 'odd', ?, 0)",
      {QStringLiteral("n1"), QStringLiteral("{not json")});
  // This metadata is valid JSON but an array. It has to read as an empty object, just like the
  // broken text in n1, since callers look up keys in it.
  db_.executeUpdate(
      "INSERT INTO pos_notifications (local_id, user_role, type, severity, title, message, source, "
      "metadata_json, "
      "created_at) VALUES (?, 'owner', 'system', 'critical', 't', 'm', 's', ?, 1)",
      {QStringLiteral("n2"), QStringLiteral("[1, 2]")});
  const QList<PosNotificationItem> list = repo_.listNotifications();
  ASSERT_EQ(list.size(), 2);
  // Unknown names fall back instead of failing: the type to lowStock, the severity to info and the
  // read state to unread. This differs from the engine's cloudType, which turns an unknown type
  // into system.
  EXPECT_EQ(list[1].type, PosNotificationType::lowStock);
  EXPECT_EQ(list[1].severity, PosNotificationSeverity::info);
  EXPECT_EQ(list[1].readState, PosNotificationReadState::unread);
  EXPECT_EQ(list[1].metadata, Json::object());
  EXPECT_EQ(list[0].severity, PosNotificationSeverity::critical);
  EXPECT_EQ(list[0].metadata, Json::object());
}

TEST_F(NotificationStoreTest, UnreadCloudRowsAreFoundBeyondTheListedFifty) {
  repo_.upsertNotification(cloudDraft("cloud:old", "cn-old"));
  later(1);
  const PosNotificationItem read = repo_.upsertNotification(cloudDraft("cloud:read", "cn-read"));
  repo_.markRead(read.localId);
  const PosNotificationItem gone = repo_.upsertNotification(cloudDraft("cloud:gone", "cn-gone"));
  repo_.dismiss(gone.localId);
  // Neither of these two may turn up below. They have the metadata key, but with a blank and a
  // numeric id, and their source stays local_inventory.
  repo_.upsertNotification(draft("cloud:blank", "Blank id", Json{{"cloudNotificationId", ""}}));
  repo_.upsertNotification(draft("cloud:number", "Number id", Json{{"cloudNotificationId", 7}}));
  // As many newer local rows as the list can hold push "cloud:old" out of listNotifications, so a
  // search through that list would miss it.
  for (int i = 0; i < LocalNotificationRepository::listLimit; ++i) {
    later(1);
    repo_.upsertNotification(draft(QStringLiteral("low_stock:p") + QString::number(i)));
  }
  later(1);
  repo_.upsertNotification(cloudDraft("cloud:new", "cn-new"));

  QStringList ids;
  for (const PosNotificationItem& item : repo_.unreadCloudNotifications()) ids.append(item.localId);
  // The result is ordered newest first, without the read and the dismissed row.
  EXPECT_EQ(ids, (QStringList{"notif_cloud_new", "notif_cloud_old"}));
}

}  // namespace
