/*
 * Drives the notification sheet as a user would, from stored rows to clicks, and checks what ends
 * up on screen, in the store and at the cloud. Two plain tests first cover the relative time text
 * and the filtering without any window. The fixture then joins a local development server, a
 * signed-in session, a real store and an HTTP client. Tests add rows, open the sheet, press a
 * button and wait for the action's signal before they look at the results, because the action may
 * have to wait for the network. A row that came from the cloud owes it a receipt, and a local row
 * does not.
 */
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/kit/sv_button.h"
#include "app/kit/sv_icon_button.h"
#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/notifications/local_notification_repository.h"
#include "dev_cloud_server.h"
#include "features/notifications/notification_centre_sheet.h"
#include "support/workspace_world.h"

namespace {

TEST(NotificationCentreStateTest, RelativeTimesCountWholeUnits) {
  const DateTime now = DateTime::local(2025, 4, 1, 12, 0, 0);
  const struct {
    qint64 secondsAgo;
    const char* text;
  } cases[] = {
      {-300, "Just now"},  // a creation time in the future
      {0, "Just now"},
      {59, "Just now"},
      {60, "1m ago"},
      {61 * 60 - 1, "1h ago"},
      {59 * 60 + 59, "59m ago"},
      {61 * 60, "1h ago"},
      {24 * 3600 - 1, "23h ago"},
      {25 * 3600, "1d ago"},
      {49 * 3600, "2d ago"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondsAgo);
    EXPECT_EQ(NotificationCentreState::relativeTime(now, now.addSeconds(-c.secondsAgo)), c.text);
  }
}

TEST(NotificationCentreStateTest, FiltersKeepTheLoadedOrder) {
  auto item = [](const char* id, PosNotificationSeverity severity, PosNotificationReadState read) {
    PosNotificationItem i;
    i.localId = QString::fromLatin1(id);
    i.severity = severity;
    i.readState = read;
    return i;
  };
  using S = PosNotificationSeverity;
  using R = PosNotificationReadState;
  NotificationCentreState state;
  state.setRows({item("a", S::critical, R::read), item("b", S::info, R::unread),
                 item("c", S::critical, R::unread), item("d", S::warning, R::read)});
  const auto ids = [&] {
    QStringList out;
    for (const PosNotificationItem& i : state.filtered()) out.append(i.localId);
    return out.join(',');
  };
  EXPECT_EQ(ids(), "a,b,c,d");
  state.setFilter(NotificationFilter::unread);
  EXPECT_EQ(ids(), "b,c");
  // A new filter replaces the old one instead of adding to it: row a is read, so the unread filter
  // hid it, yet it appears again here.
  state.setFilter(NotificationFilter::critical);
  EXPECT_EQ(ids(), "a,c");
}

class NotificationCentreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The standing answer is success, so receipts are accepted unless a test scripts another
    // reply.
    server.route("PATCH", "/api/pos/notifications",
                 [](const devcloud::RecordedRequest&) { return devcloud::dataReply("{}"); });
    // The server has to be running before the session is saved, because the session stores its
    // base URL.
    server.start();
    saveSession(true);
    runTask(world.offline.sessionManager.persistCloudAuthCookie(QStringLiteral("sid=counter-7")));
    window.resize(900, 700);
    window.show();
  }

  // May be called again within a test: the later save overrides the connection state that SetUp
  // stored. It should happen before the sheet is opened.
  void saveSession(bool connected) {
    OfflineDatabaseState business = consistentBusiness();
    business.cloudSession.baseUrl = QString::fromStdString(server.baseUrl());
    business.cloudSession.tenantId = QStringLiteral("tenant-1");
    business.cloudSession.isConnected = connected;
    world.offline.store.save(business);
  }

  // A row created `minutesAgo` before the clock's now; a cloud row when `cloudId` is given.
  PosNotificationItem add(const QString& key, PosNotificationSeverity severity, std::optional<QString> target,
                          std::optional<QString> cloudId = std::nullopt, int minutesAgo = 5) {
    PosNotificationDraft draft;
    // Whether a cloud id is given decides the type, the source and the metadata together, so a row
    // is either wholly local or wholly from the cloud.
    draft.type = cloudId ? PosNotificationType::announcement : PosNotificationType::lowStock;
    draft.severity = severity;
    draft.title = QStringLiteral("Title ") + key;
    draft.message = QStringLiteral("Message of ") + key;
    draft.actionTarget = target;
    draft.source = cloudId ? QStringLiteral("cloud") : QStringLiteral("local_inventory");
    draft.dedupeKey = key;
    // This is the id that comes back as notificationId in the receipt.
    if (cloudId) draft.metadata = Json{{"cloudNotificationId", cloudId->toStdString()}};
    draft.createdAt = world.offline.clock.now().addSeconds(-60 * minutesAgo);
    return store.upsertNotification(draft);
  }

  NotificationCentreServices services() {
    return {store,          world.offline.repository, &client, world.offline.sessionManager,
            world.crashLog, world.offline.clock};
  }

  // Rows a test wants to see must be added before this call. The window is the Qt parent, but the
  // returned pointer owns the sheet: it dies at the end of the test, before the window, and takes
  // itself off the parent's child list, so it is not deleted twice.
  std::unique_ptr<NotificationCentreSheet> openSheet() {
    auto sheet = std::make_unique<NotificationCentreSheet>(
        services(), [this](const QString& target) { routed.append(target); }, &window);
    sheet->open();
    return sheet;
  }

  // Looked up afresh for each question, because filters and actions change which tiles exist.
  static QList<QWidget*> tiles(const NotificationCentreSheet& sheet) {
    return sheet.findChildren<QWidget*>(QStringLiteral("notificationTile"));
  }
  // Gives null when no tile has the id; the dismissal test relies on that to show that a row is
  // gone.
  static QWidget* tileOf(const NotificationCentreSheet& sheet, const QString& localId) {
    for (QWidget* tile : tiles(sheet))
      if (tile->property("localId").toString() == localId) return tile;
    return nullptr;
  }
  // A failed assertion here leaves only this helper. The failure is recorded, but the calling test
  // carries on with its next line.
  static void press(QWidget* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  static void pressIn(QWidget* tile, const char* name) {
    ASSERT_NE(tile, nullptr);
    press(tile->findChild<QWidget*>(QString::fromLatin1(name)));
  }
  // Runs the event loop while it waits, which lets network replies arrive; ten seconds is the
  // ceiling, not the usual wait. The spy has to exist before the button is pressed, or an early
  // signal would be missed.
  static bool waitFor(const QSignalSpy& spy, int count = 1) {
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 10000);
  }

  // The receipts the cloud received: (id, dismissed).
  QList<std::pair<QString, bool>> receipts() const {
    // Other requests to the server are skipped and the order of arrival is kept. A body without an
    // id gives an empty one, and a missing dismissed flag counts as false.
    QList<std::pair<QString, bool>> out;
    for (const devcloud::RecordedRequest& request : server.requests()) {
      if (request.method != "PATCH") continue;
      const Json body = Json::parse(request.body);
      out.append({QString::fromStdString(body.value("notificationId", std::string())),
                  body.value("dismissed", false)});
    }
    return out;
  }
  Json metadataOf(const QString& localId) {
    for (const PosNotificationItem& item : store.listNotifications())
      if (item.localId == localId) return item.metadata;
    // A null value has no keys, so a test that expects a certain key also fails when the row
    // itself was not found.
    return Json();
  }

  devcloud::DevCloudServer server;
  WorkspaceWorld world;
  // Built from the world's database and clock, as the client below is built from the network
  // manager. Keep each user after what it uses, since destruction runs in reverse.
  LocalNotificationRepository store{world.offline.database, world.offline.clock};
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  HttpCloudSyncClient client{*http, nullptr};
  QWidget window;
  QStringList routed;
};

TEST_F(NotificationCentreTest, FilterNarrowsTheLoadedRowsWithoutReadingAgain) {
  add("low_stock:rice", PosNotificationSeverity::critical, "stock");
  const PosNotificationItem read = add("sync_failed", PosNotificationSeverity::warning, "sync");
  // One of the three rows is now read, which leaves two unread dots and two tiles under the unread
  // filter.
  store.markRead(read.localId);
  add("cloud:cn-1", PosNotificationSeverity::info, std::nullopt, "cn-1");
  auto sheet = openSheet();
  EXPECT_DOUBLE_EQ(sheet->heightFraction(), 0.85);
  EXPECT_EQ(tiles(*sheet).size(), 3);
  EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("unreadDot")).size(), 2);

  press(sheet->findChild<QPushButton*>(QStringLiteral("filterUnread")));
  EXPECT_EQ(tiles(*sheet).size(), 2);
  press(sheet->findChild<QPushButton*>(QStringLiteral("filterCritical")));
  ASSERT_EQ(tiles(*sheet).size(), 1);
  EXPECT_EQ(tiles(*sheet).first()->findChild<QLabel*>(QStringLiteral("severityPill"))->text(), "critical");
  EXPECT_EQ(tiles(*sheet).first()->findChild<QLabel*>(QStringLiteral("notificationTime"))->text(), "5m ago");

  add("low_stock:dal", PosNotificationSeverity::critical, "stock");  // not read until an action
  press(sheet->findChild<QPushButton*>(QStringLiteral("filterAll")));
  // The store holds four rows by now, but switching filters only narrows the three loaded on
  // opening.
  EXPECT_EQ(tiles(*sheet).size(), 3);
  EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("filterAll"))->isChecked());
}

TEST_F(NotificationCentreTest, OpeningARowWithATargetMarksItReadAndHandsTheTargetOn) {
  for (const char* target : {"stock", "sync", "backup", "billing", "settings", "update", "reports"}) {
    SCOPED_TRACE(target);
    routed.clear();
    const PosNotificationItem row =
        add(QStringLiteral("local:") + target, PosNotificationSeverity::warning, QString::fromLatin1(target));
    auto sheet = openSheet();
    // Each pass opens a sheet of its own, because following a target closes the sheet as accepted.
    QSignalSpy finished(sheet.get(), &NotificationCentreSheet::actionFinished);
    QWidget* open = tileOf(*sheet, row.localId)->findChild<SVIconButton*>(QStringLiteral("openNotification"));
    EXPECT_EQ(open->toolTip(), "Open");
    press(open);
    ASSERT_TRUE(waitFor(finished));

    EXPECT_EQ(routed, QStringList{QString::fromLatin1(target)});
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
  }
  // Zero after seven passes shows that every one of the rows was marked read in the store.
  EXPECT_EQ(store.unreadCount(), 0);
  EXPECT_TRUE(receipts().isEmpty());  // local rows owe the cloud nothing
}

TEST_F(NotificationCentreTest, OpeningACloudRowWithoutTargetSendsItsReceiptAndStaysOpen) {
  const PosNotificationItem row = add("cloud:cn-7", PosNotificationSeverity::info, std::nullopt, "cn-7");
  auto sheet = openSheet();
  QSignalSpy finished(sheet.get(), &NotificationCentreSheet::actionFinished);
  QWidget* open = tileOf(*sheet, row.localId)->findChild<SVIconButton*>(QStringLiteral("openNotification"));
  // Without a target there is nowhere to go, so the same button offers to mark the row read
  // instead.
  EXPECT_EQ(open->toolTip(), "Mark read");
  press(open);
  ASSERT_TRUE(waitFor(finished));

  // The flag is false because the row was read, not dismissed. Once the cloud has accepted it, the
  // pending mark gives way to the time of sending.
  EXPECT_EQ(receipts(), (QList<std::pair<QString, bool>>{{"cn-7", false}}));
  const Json metadata = metadataOf(row.localId);
  EXPECT_FALSE(metadata.contains(LocalNotificationRepository::cloudReceiptPendingKey));
  EXPECT_TRUE(metadata.contains(LocalNotificationRepository::cloudReceiptSyncedAtKey));
  EXPECT_TRUE(routed.isEmpty());
  EXPECT_TRUE(sheet->isVisible());
  ASSERT_NE(tileOf(*sheet, row.localId), nullptr);
  EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("unreadDot")).size(), 0);
}

TEST_F(NotificationCentreTest, DismissingWhileNotConnectedKeepsTheReceiptWaiting) {
  saveSession(false);
  const PosNotificationItem row = add("cloud:cn-9", PosNotificationSeverity::warning, "sync", "cn-9");
  // This second row must stay, so the single tile left shows that only the chosen one was removed.
  add("low_stock:rice", PosNotificationSeverity::warning, "stock");
  auto sheet = openSheet();
  QSignalSpy finished(sheet.get(), &NotificationCentreSheet::actionFinished);
  pressIn(tileOf(*sheet, row.localId), "dismissNotification");
  ASSERT_TRUE(waitFor(finished));

  EXPECT_EQ(tileOf(*sheet, row.localId), nullptr);
  EXPECT_EQ(tiles(*sheet).size(), 1);
  EXPECT_TRUE(receipts().isEmpty());
  // The row is hidden from the list but kept in the store, together with the fact that it was
  // dismissed, so the waiting receipt does not pass for a mere reading.
  const QList<PosNotificationItem> waiting = store.pendingCloudReceipts();
  ASSERT_EQ(waiting.size(), 1);
  EXPECT_EQ(waiting.first().localId, row.localId);
  EXPECT_EQ(waiting.first().metadata.value(LocalNotificationRepository::cloudReceiptDismissedKey, false),
            true);
}

TEST_F(NotificationCentreTest, DismissingWhenTheCloudRefusesKeepsTheReceiptWaiting) {
  // Takes the place of the success reply from SetUp. The request does reach the server, unlike in
  // the test without a connection.
  server.script("PATCH", "/api/pos/notifications", devcloud::messageReply(500, "Down for maintenance"));
  const PosNotificationItem row = add("cloud:cn-3", PosNotificationSeverity::info, std::nullopt, "cn-3");
  auto sheet = openSheet();
  QSignalSpy finished(sheet.get(), &NotificationCentreSheet::actionFinished);
  pressIn(tileOf(*sheet, row.localId), "dismissNotification");
  ASSERT_TRUE(waitFor(finished));

  // One request is recorded, so the refusal is not tried again within the same action. The row
  // disappears locally whatever the cloud said.
  EXPECT_EQ(receipts(), (QList<std::pair<QString, bool>>{{"cn-3", true}}));
  ASSERT_EQ(store.pendingCloudReceipts().size(), 1);
  EXPECT_TRUE(tiles(*sheet).isEmpty());
  EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("noNotifications")), nullptr);
}

TEST_F(NotificationCentreTest, MarkAllReadSendsAReceiptForEveryCloudRowItMarks) {
  // Two cloud rows older than the fifty the list shows, one cloud row already read, and
  // a screenful of newer local rows.
  add("cloud:cn-old-1", PosNotificationSeverity::info, std::nullopt, "cn-old-1", 600);
  add("cloud:cn-old-2", PosNotificationSeverity::warning, "update", "cn-old-2", 590);
  const PosNotificationItem seen =
      add("cloud:cn-seen", PosNotificationSeverity::info, std::nullopt, "cn-seen", 580);
  store.markRead(seen.localId);
  // These rows are 0 to 51 minutes old, so they alone fill the fifty places and push the rows that
  // are about ten hours old off the list.
  for (int i = 0; i < 52; ++i)
    add(QStringLiteral("low_stock:p") + QString::number(i), PosNotificationSeverity::warning, "stock",
        std::nullopt, i);
  add("cloud:cn-new", PosNotificationSeverity::critical, "sync", "cn-new", 0);

  auto sheet = openSheet();
  // Only one tile is visible under this filter, yet marking all read must reach the hidden rows
  // and those beyond the list.
  press(sheet->findChild<QPushButton*>(QStringLiteral("filterCritical")));
  EXPECT_EQ(tiles(*sheet).size(), 1);
  QSignalSpy finished(sheet.get(), &NotificationCentreSheet::actionFinished);
  press(sheet->findChild<SVButton*>(QStringLiteral("markAllRead")));
  ASSERT_TRUE(waitFor(finished));

  EXPECT_EQ(store.unreadCount(), 0);
  QStringList sent;
  for (const auto& [id, dismissed] : receipts()) {
    EXPECT_FALSE(dismissed) << id.toStdString();
    sent.append(id);
  }
  // Sorted because the order of sending is not part of the promise.
  sent.sort();
  // The row that was read beforehand is missing: marking it through the store sent nothing, and
  // the check below shows that it left nothing waiting either.
  EXPECT_EQ(sent, (QStringList{"cn-new", "cn-old-1", "cn-old-2"}));
  EXPECT_TRUE(store.pendingCloudReceipts().isEmpty());

  press(sheet->findChild<QPushButton*>(QStringLiteral("filterUnread")));
  EXPECT_TRUE(tiles(*sheet).isEmpty());
  EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("noNotifications")), nullptr);
}

}  // namespace
