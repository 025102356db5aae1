/*
 * Runs the notification engine against a database in a temporary directory, with a clock that
 * stands still and a platform double that records toasts. A test fills state_ with a snapshot of
 * the shop, drives one of the engine's refresh calls to its end, and then checks two outcomes: the
 * rows in pos_notifications and the starts and toasts held by platform_. Rows outlive a refresh,
 * so the later steps of a test build on what the earlier ones stored. The last test leaves the
 * engine out and checks when the deferred platform gets built.
 */
#include <gtest/gtest.h>

#include "core/notifications/local_notification_engine.h"
#include "core/offline/drift/storvella_database.h"
#include "notifications/recording_toast_platform.h"
#include "support/run_task.h"
#include "support/temp_data_dir.h"

namespace {

// Builds one entry for the snapshot's low stock list. Nothing is written to pos_products, so tests
// about restocking also need storeProduct.
StockListItem product(const QString& id, const QString& name, double stock, double minimum,
                      const QString& unit = QStringLiteral("pcs")) {
  StockListItem item;
  item.id = id;
  item.name = name;
  item.unit = unit;
  item.currentStock = stock;
  item.minimumStock = minimum;
  return item;
}

// GoogleTest makes a new fixture object for each test, so the database, the recorded toasts and
// the snapshot start afresh and no test depends on another.
class NotificationEngineTest : public ::testing::Test {
 protected:
  NotificationEngineTest() {
    // The spaces and the capital letter are deliberate. The low stock test expects "tenant-9" and
    // "owner" in the stored row, which proves that both values are cleaned on their way from the
    // snapshot to the table.
    state_.cloudSession.tenantId = QStringLiteral(" tenant-9 ");
    state_.cloudSession.role = QStringLiteral(" Owner ");
  }

  // Waits for the coroutine to finish, so a test may check rows and toasts on the next line. An
  // exception thrown inside the run comes out here, which the failing toast test relies on.
  void refresh() { runTask(engine_.refreshFromState(state_)); }
  void refreshCloud(QList<CloudNotificationItem> items) {
    runTask(engine_.refreshFromCloudNotifications(std::move(items), state_));
  }
  // Searches the inbox list, not the table. A dismissed row, or one beyond the list's limit of
  // fifty, gives nullopt although it is still stored; use rows() or hasDedupeKey to learn whether
  // a row exists.
  std::optional<PosNotificationItem> row(const QString& localId) {
    for (const PosNotificationItem& item : repo_.listNotifications()) {
      if (item.localId == localId) return item;
    }
    return std::nullopt;
  }
  // Reads a column straight from the table. A column name cannot be bound as an SQL parameter, so
  // it is joined into the text and must be a literal from a test; the id is bound. A column
  // holding something other than text makes std::get throw.
  QString column(const char* name, const QString& localId) {
    const SqlValue value = db_.queryValue(
        std::string("SELECT ") + name + " FROM pos_notifications WHERE local_id = ?", {localId});
    return isSqlNull(value) ? QStringLiteral("<null>") : std::get<QString>(value);
  }
  qint64 rows() { return std::get<qint64>(db_.queryValue("SELECT COUNT(*) FROM pos_notifications")); }
  // Puts a product into the table that the restock test changes later. The id doubles as the name,
  // and the category and prices are filler that no test here checks.
  void storeProduct(const QString& id, double stock, double minimum) {
    db_.posProducts().insert(PosProductsCompanion()
                                 .set(&DriftProduct::localId, id)
                                 .set(&DriftProduct::name, id)
                                 .set(&DriftProduct::category, QStringLiteral("Grocery"))
                                 .set(&DriftProduct::unit, QStringLiteral("pcs"))
                                 .set(&DriftProduct::salePrice, 10.0)
                                 .set(&DriftProduct::purchasePrice, 8.0)
                                 .set(&DriftProduct::currentStock, stock)
                                 .set(&DriftProduct::lowStockAlert, minimum));
  }
  // Changes the stored stock and leaves state_ alone, so a test can let the table and the snapshot
  // disagree.
  void setStock(const QString& id, double stock) {
    db_.executeUpdate("UPDATE pos_products SET current_stock = ? WHERE local_id = ?", {stock, id});
  }

  // Declaration order matters: members are built from top to bottom, and the later ones take
  // references to the earlier ones. Destruction runs the other way, so the database goes before
  // its directory does.
  TempDataDir dir_;
  StorvellaDatabase db_{StorvellaDatabase::pathIn(dir_.path())};
  FixedClock clock_{DateTime::local(2025, 3, 1, 10, 0, 0)};
  LocalNotificationRepository repo_{db_, clock_};
  RecordingToastPlatform platform_;
  LocalOsNotificationService toasts_{platform_};
  LocalNotificationEngine engine_{repo_, toasts_};
  ShellSnapshot state_;
};

TEST_F(NotificationEngineTest, LowStockRowsCarryTheRuleTextsAndNeverToast) {
  // Tea (2 against 2.5) and Rice (5 against 5) get rows, so the minimum itself counts as low. Salt
  // (6 against 5) does not, and neither does Oil, whose NaN stock compares false with any number.
  // That leaves two rows.
  state_.lowStockItems = {product(QStringLiteral("p-1"), QStringLiteral("Tea"), 2, 2.5, QStringLiteral("kg")),
                          product(QStringLiteral("p-2"), QStringLiteral("Rice"), 5, 5),
                          product(QStringLiteral("p-3"), QStringLiteral("Salt"), 6, 5),
                          product(QStringLiteral("p-4"), QStringLiteral("Oil"), std::nan(""), 5)};
  refresh();

  EXPECT_EQ(rows(), 2);
  const std::optional<PosNotificationItem> tea = row(QStringLiteral("notif_low_stock_p_1"));
  ASSERT_TRUE(tea);
  EXPECT_EQ(tea->type, PosNotificationType::lowStock);
  EXPECT_EQ(tea->severity, PosNotificationSeverity::warning);
  EXPECT_EQ(tea->title, QStringLiteral("Low stock: Tea"));
  // Whole numbers are printed without decimals and others with two, so 2 stays "2" while 2.5
  // becomes "2.50". The metadata below keeps the plain numbers.
  EXPECT_EQ(tea->message, QStringLiteral("Tea stock is 2 kg. Minimum stock is 2.50."));
  EXPECT_EQ(tea->actionTarget, QStringLiteral("stock"));
  EXPECT_EQ(tea->metadata,
            (Json{{"productLocalId", "p-1"}, {"currentStock", 2.0}, {"minimumStock", 2.5}, {"unit", "kg"}}));
  EXPECT_EQ(column("source", tea->localId), QStringLiteral("local_inventory"));
  EXPECT_EQ(column("dedupe_key", tea->localId), QStringLiteral("low_stock:p-1"));
  EXPECT_EQ(column("tenant_id", tea->localId), QStringLiteral("tenant-9"));
  EXPECT_EQ(column("user_role", tea->localId), QStringLiteral("owner"));
  EXPECT_TRUE(row(QStringLiteral("notif_low_stock_p_2")));
  // Low stock stays in the inbox: no toast is shown, and the toast service is not even started.
  EXPECT_TRUE(platform_.shown.isEmpty());
  EXPECT_TRUE(platform_.starts.isEmpty());
}

TEST_F(NotificationEngineTest, OnlyTheFirstTwentyLowProductsGetRowsAndOldRowsRemain) {
  // The ids run from p0 to p24. The cap of twenty keeps the first ones in list order, so p19 is
  // the last with a row and p20 the first without.
  for (int i = 0; i < 25; ++i) {
    state_.lowStockItems.append(
        product(QStringLiteral("p%1").arg(i), QStringLiteral("Item %1").arg(i), 0, 1));
  }
  refresh();
  EXPECT_EQ(rows(), 20);
  EXPECT_TRUE(repo_.hasDedupeKey(QStringLiteral("low_stock:p19")));
  EXPECT_FALSE(repo_.hasDedupeKey(QStringLiteral("low_stock:p20")));
  // An empty list does not clear the inbox. The count stays at 20 after the next run because rows
  // are kept, not rebuilt from the snapshot.
  state_.lowStockItems.clear();
  refresh();
  EXPECT_EQ(rows(), 20);
}

TEST_F(NotificationEngineTest, SyncFailureTextsAndMetadata) {
  // The failed count decides the text when both causes are present, as in the first case, yet the
  // error still reaches the metadata. A count of 1 takes the singular wording. Errors are trimmed,
  // and a blank one counts as no error, so the last two cases produce no row.
  const struct {
    qint64 failed;
    std::optional<QString> error;
    const char* message;  // nullptr: no row
    Json cloudError;
  } cases[] = {
      {3, QStringLiteral("Server said no"),
       "3 local updates could not sync. Review Sync status before closing the counter.", "Server said no"},
      {1, std::nullopt, "1 local update could not sync. Review Sync status before closing the counter.",
       nullptr},
      {0, QStringLiteral("  Cookie expired "), "Cloud sync needs attention: Cookie expired",
       "Cookie expired"},
      {0, QStringLiteral("   "), nullptr, nullptr},
      {0, std::nullopt, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failed);
    // Without this the row of an earlier case would remain, and the two cases that expect no row
    // would find it.
    db_.execute("DELETE FROM pos_notifications");
    state_.failedSyncCount = c.failed;
    state_.cloudSession.lastErrorMessage = c.error;
    refresh();
    const std::optional<PosNotificationItem> item = row(QStringLiteral("notif_sync_failed"));
    if (!c.message) {
      EXPECT_FALSE(item);
      continue;
    }
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, QStringLiteral("Sync needs attention"));
    EXPECT_EQ(item->message, QString::fromUtf8(c.message));
    EXPECT_EQ(item->severity, PosNotificationSeverity::critical);
    EXPECT_EQ(item->type, PosNotificationType::syncFailed);
    EXPECT_EQ(item->actionTarget, QStringLiteral("sync"));
    // The cloudError key is present even without an error and then holds JSON null, because the
    // case table passes nullptr for it.
    EXPECT_EQ(item->metadata, (Json{{"failedCount", c.failed}, {"cloudError", c.cloudError}}));
  }
}

TEST_F(NotificationEngineTest, ASyncFailureToastsOnceAndAgainOnlyAfterSyncRecovered) {
  state_.failedSyncCount = 2;
  refresh();
  ASSERT_EQ(platform_.shown.size(), 1);
  const ToastRequest toast = platform_.shown.first();
  EXPECT_EQ(toast.title, QStringLiteral("Sync needs attention"));
  EXPECT_EQ(toast.category, QStringLiteral("Sync status"));
  EXPECT_TRUE(toast.longDuration);
  EXPECT_TRUE(toast.urgent);
  EXPECT_EQ(toast.payload, QStringLiteral("sync"));
  // The toast id is derived from the row's local id, so the same row yields the same toast id each
  // time.
  EXPECT_EQ(toast.id, LocalOsNotificationService::toastId(QStringLiteral("notif_sync_failed")));
  ASSERT_EQ(platform_.starts.size(), 1);
  EXPECT_EQ(platform_.starts.first().appUserModelId, QStringLiteral("Storvella.POS"));

  // The same failure, evaluated again, even after the row was dismissed: nothing new.
  state_.failedSyncCount = 3;
  // The count rises from 2 to 3, but the key "sync_failed" carries no number, so this is still the
  // same condition.
  refresh();
  repo_.dismiss(QStringLiteral("notif_sync_failed"));
  refresh();
  EXPECT_EQ(platform_.shown.size(), 1);
  // The dismissed row is missing from the inbox list, though it stays in the table and keeps the
  // condition from toasting again.
  EXPECT_FALSE(row(QStringLiteral("notif_sync_failed")));

  // A successful sync, then a new failure: the row is back, unread, and toasts again.
  state_.failedSyncCount = 0;
  // With no failures and no error message this run finds the sync recovered. It shows nothing
  // itself, but it is what lets the next failure count as new.
  refresh();
  EXPECT_EQ(platform_.shown.size(), 1);
  // The cause is now an error message and no longer a count, yet it reopens the same row, since
  // both causes share one key.
  state_.cloudSession.lastErrorMessage = QStringLiteral("Timed out");
  refresh();
  ASSERT_EQ(platform_.shown.size(), 2);
  const std::optional<PosNotificationItem> back = row(QStringLiteral("notif_sync_failed"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->readState, PosNotificationReadState::unread);
  EXPECT_EQ(back->message, QStringLiteral("Cloud sync needs attention: Timed out"));
  EXPECT_EQ(platform_.starts.size(), 1);  // the toast service started once per run
}

TEST_F(NotificationEngineTest, ALowStockRowComesBackUnreadOnlyAfterTheProductWasRestocked) {
  storeProduct(QStringLiteral("p-1"), 1, 5);
  storeProduct(QStringLiteral("p-2"), 2, 5);
  state_.lowStockItems = {product(QStringLiteral("p-1"), QStringLiteral("p-1"), 1, 5),
                          product(QStringLiteral("p-2"), QStringLiteral("p-2"), 2, 5)};
  refresh();
  repo_.markAllRead();
  // Running again while both products are still low must not turn read rows back to unread.
  refresh();
  EXPECT_EQ(repo_.unreadCount(), 0);

  // p-1 is restocked; p-2 is still low but left out of this run's rows.
  setStock(QStringLiteral("p-1"), 9);
  // Both products are now absent from the snapshot, and only the table tells them apart: p-1 has 9
  // against a minimum of 5, p-2 still has 2. Absence from the list alone must not pass for a
  // restock.
  state_.lowStockItems.clear();
  refresh();
  EXPECT_EQ(repo_.unreadCount(), 0);

  setStock(QStringLiteral("p-1"), 3);
  state_.lowStockItems = {product(QStringLiteral("p-1"), QStringLiteral("p-1"), 3, 5),
                          product(QStringLiteral("p-2"), QStringLiteral("p-2"), 2, 5)};
  refresh();
  // p-1 rose to 9 and fell to 3, so its row is news again. The stock of p-2 stayed at 2
  // throughout, so its row remains read.
  EXPECT_EQ(row(QStringLiteral("notif_low_stock_p_1"))->readState, PosNotificationReadState::unread);
  EXPECT_EQ(row(QStringLiteral("notif_low_stock_p_2"))->readState, PosNotificationReadState::read);
  EXPECT_TRUE(platform_.shown.isEmpty());
}

TEST_F(NotificationEngineTest, OverlappingRunsToastAConditionOnce) {
  platform_.slowShows = true;
  state_.failedSyncCount = 1;
  // Both runs are created before either is waited for, so they overlap. The second must notice
  // that the first has already claimed the condition, even though its toast may not be finished.
  QCoro::Task<void> first = engine_.refreshFromState(state_);
  QCoro::Task<void> second = engine_.refreshFromState(state_);
  runTask(std::move(first));
  runTask(std::move(second));
  EXPECT_EQ(platform_.shown.size(), 1);
}

TEST_F(NotificationEngineTest, AFailingToastFailsTheRunAfterTheRowIsStoredAndStartsAreRetried) {
  platform_.failStarts = 1;
  state_.failedSyncCount = 1;
  // The row is stored before the toast is tried, so the failure reaches the caller while the key
  // is already in the table.
  EXPECT_THROW(refresh(), std::runtime_error);
  EXPECT_TRUE(repo_.hasDedupeKey(QStringLiteral("sync_failed")));

  // The failed start is tried again with the next toast, and only then counts as done.
  runTask(toasts_.show(*row(QStringLiteral("notif_sync_failed"))));
  // Of three toast attempts the first died at the start. The second started the service again and
  // was shown, and the third needed no start. That makes two recorded starts and two toasts.
  runTask(toasts_.show(*row(QStringLiteral("notif_sync_failed"))));
  EXPECT_EQ(platform_.starts.size(), 2);
  EXPECT_EQ(platform_.shown.size(), 2);

  // This time the start is already done and showing itself fails. The item is a warning because an
  // informational one would not toast, and having no key of its own it is stored under "cloud:"
  // plus its id.
  platform_.failShows = true;
  CloudNotificationItem item;
  item.id = QStringLiteral("c1");
  item.severity = QStringLiteral("warning");
  EXPECT_THROW(refreshCloud({item}), std::runtime_error);
  EXPECT_TRUE(repo_.hasDedupeKey(QStringLiteral("cloud:c1")));
}

TEST_F(NotificationEngineTest, AnUpdateGivesOneInformationRowPerVersionAndNoToast) {
  UpdateCheckResult result;
  result.currentVersion = QStringLiteral("1.0.14");
  result.latestVersion = QStringLiteral("1.0.15");
  result.downloadUrl = QStringLiteral("http://127.0.0.1:9/storvella-1.0.15.exe");
  result.sha256 = QStringLiteral("ABC123");
  ASSERT_TRUE(result.isUpdateAvailable());
  runTask(engine_.refreshFromUpdateCheck(state_, result));
  // The key contains the version, so a second check with the same result finds the existing row
  // and the count stays at one.
  runTask(engine_.refreshFromUpdateCheck(state_, result));
  EXPECT_EQ(rows(), 1);
  const std::optional<PosNotificationItem> item = row(QStringLiteral("notif_update_available_1_0_15"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->title, QStringLiteral("Storvella 1.0.15 is ready"));
  EXPECT_EQ(
      item->message,
      QStringLiteral("Update when billing is not in progress. The installer is verified before it opens."));
  EXPECT_EQ(item->severity, PosNotificationSeverity::info);
  EXPECT_EQ(item->actionTarget, QStringLiteral("update"));
  EXPECT_EQ(item->metadata, (Json{{"currentVersion", "1.0.14"},
                                  {"latestVersion", "1.0.15"},
                                  {"downloadUrl", "http://127.0.0.1:9/storvella-1.0.15.exe"},
                                  {"sha256", "ABC123"}}));
  EXPECT_TRUE(platform_.shown.isEmpty());

  // A result with an error is ignored even though it names a newer version, so no row for 1.0.16
  // appears.
  result.errorMessage = QStringLiteral("offline");
  result.latestVersion = QStringLiteral("1.0.16");
  runTask(engine_.refreshFromUpdateCheck(state_, result));
  EXPECT_EQ(rows(), 1);
}

TEST_F(NotificationEngineTest, CloudItemsAreMappedAndToastWhenNewAndNotInformational) {
  CloudNotificationItem critical;
  critical.id = QStringLiteral("a");
  critical.type = QStringLiteral("announcement");
  critical.severity = QStringLiteral("Critical");
  critical.title = QStringLiteral("Shop closed Sunday");
  critical.message = QStringLiteral("Festival");
  critical.createdAt = DateTime::local(2025, 2, 1, 8, 0, 0);

  CloudNotificationItem warning;
  warning.id = QStringLiteral("b");
  warning.type = QStringLiteral("mystery");
  warning.severity = QStringLiteral("warning");
  warning.title = QStringLiteral("Check devices");
  warning.dedupeKey = QStringLiteral("devices:1");
  warning.actionHref = QStringLiteral("/settings/invoice-sync");
  // The item's own metadata claims another cloud id. The stored row must carry the real one, "b",
  // while the unrelated "extra" entry is kept.
  warning.metadata = Json{{"cloudNotificationId", "spoofed"}, {"extra", 1}};
  warning.createdAt = DateTime::local(2025, 2, 2, 8, 0, 0);

  // The copy shares the key of the warning, so storing it would overwrite that row. The title
  // checked below, "Check devices", shows that an item already dismissed in the cloud is skipped.
  CloudNotificationItem dismissed = warning;
  dismissed.id = QStringLiteral("c");
  dismissed.dedupeKey = QStringLiteral("devices:1");
  dismissed.title = QStringLiteral("Dismissed copy");
  dismissed.dismissedAt = DateTime::local(2025, 2, 3);

  refreshCloud({critical, warning, dismissed});

  const std::optional<PosNotificationItem> a = row(QStringLiteral("notif_cloud_a"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->type, PosNotificationType::announcement);
  EXPECT_EQ(a->severity, PosNotificationSeverity::info);  // "Critical" is not "critical"
  EXPECT_EQ(a->actionTarget, std::nullopt);
  EXPECT_EQ(a->createdAt, critical.createdAt);
  EXPECT_EQ(a->metadata, (Json{{"cloudNotificationId", "a"}}));
  EXPECT_EQ(column("source", a->localId), QStringLiteral("cloud"));

  // A key supplied by the cloud is used as it stands, without the "cloud:" prefix that item "a"
  // received.
  const std::optional<PosNotificationItem> b = row(QStringLiteral("notif_devices_1"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->type, PosNotificationType::system);
  EXPECT_EQ(b->title, QStringLiteral("Check devices"));
  EXPECT_EQ(b->actionTarget, QStringLiteral("sync"));
  EXPECT_EQ(b->metadata,
            (Json{{"cloudNotificationId", "b"}, {"extra", 1}, {"actionHref", "/settings/invoice-sync"}}));

  // One toast from three items: "a" ended up informational, the dismissed copy was skipped, and
  // the warning remains. It is neither long nor urgent, unlike the critical sync failure.
  ASSERT_EQ(platform_.shown.size(), 1);
  EXPECT_EQ(platform_.shown.first().title, QStringLiteral("Check devices"));
  EXPECT_EQ(platform_.shown.first().category, QStringLiteral("System alerts"));
  EXPECT_FALSE(platform_.shown.first().longDuration);
  EXPECT_FALSE(platform_.shown.first().urgent);

  // A row without a target is shown with no payload.
  warning.actionHref.reset();
  // A new key is needed here, because "devices:1" is already stored and would not toast a second
  // time.
  warning.dedupeKey = QStringLiteral("devices:2");
  refreshCloud({warning});
  ASSERT_EQ(platform_.shown.size(), 2);
  EXPECT_EQ(platform_.shown.last().payload, std::nullopt);
}

TEST_F(NotificationEngineTest, CloudLinksMapToModules) {
  // No link or a blank one gives no target, while an unknown link falls back to the dashboard.
  // Sync is matched ahead of billing, so "/invoices/sync" opens sync but "/invoice/7" opens
  // billing. Matching respects case, which sends "/Stock" to the dashboard.
  const struct {
    std::optional<QString> link;
    std::optional<QString> target;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {QStringLiteral("   "), std::nullopt},
      {QStringLiteral("/inventory/items"), QStringLiteral("stock")},
      {QStringLiteral("/invoices/sync"), QStringLiteral("sync")},
      {QStringLiteral("/devices"), QStringLiteral("sync")},
      {QStringLiteral("/invoice/7"), QStringLiteral("billing")},
      {QStringLiteral("/settings"), QStringLiteral("settings")},
      {QStringLiteral("/Stock"), QStringLiteral("dashboard")},
      {QStringLiteral("https://example.invalid/news"), QStringLiteral("dashboard")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link.value_or(QStringLiteral("<none>")).toStdString());
    EXPECT_EQ(LocalNotificationEngine::actionTarget(c.link), c.target);
  }
  EXPECT_EQ(LocalNotificationEngine::cloudType(QStringLiteral("backup_failed")),
            PosNotificationType::backupFailed);
  // Type names must match exactly, so the capitals make this an unknown type, and unknown types
  // become system.
  EXPECT_EQ(LocalNotificationEngine::cloudType(QStringLiteral("Low_Stock")), PosNotificationType::system);
}

}  // namespace

namespace {

// The application's services are built before anything may open the session bus: the
// deferred platform makes the real one at the first toast, once, and passes calls on.
TEST(DeferredToastPlatformTest, MakesThePlatformAtTheFirstToastOnly) {
  int made = 0;
  // Points at the platform that the deferred object owns, so it may be used only while that object
  // lives. It stays null until the factory has run.
  RecordingToastPlatform* recording = nullptr;
  DeferredToastPlatform deferred([&]() -> std::unique_ptr<ToastPlatform> {
    ++made;
    auto platform = std::make_unique<RecordingToastPlatform>();
    recording = platform.get();
    return platform;
  });
  // Building the service must not trigger the factory, which is why the count is checked before
  // any toast.
  LocalOsNotificationService toasts(deferred);
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(deferred.isMade());

  PosNotificationItem item;
  item.localId = QStringLiteral("notif_sync_failed");
  item.title = QStringLiteral("Sync failed");
  runTask(toasts.show(item));
  // The second toast reuses the platform and its finished start: one platform, one start, two
  // toasts.
  runTask(toasts.show(item));
  EXPECT_EQ(made, 1);
  ASSERT_NE(recording, nullptr);
  EXPECT_EQ(recording->starts.size(), 1);
  EXPECT_EQ(recording->shown.size(), 2);
}

}  // namespace
