/*
 * Sends desktop toasts over a real D-Bus session bus to a recording server that lives in the same
 * process, and checks the fields that arrive. The engine turns a shell snapshot or a cloud item
 * into a stored notification and a toast, and the platform turns the toast into a Notify call.
 * Other tests leave the server or the bus away: stored rows must still appear, and the failure is
 * reported once. The fixture's tests are skipped outside a private bus, while the plain ones run
 * everywhere.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QVariantMap>

#include "core/notifications/freedesktop_toast_platform.h"
#include "core/notifications/local_notification_engine.h"
#include "core/offline/drift/storvella_database.h"
#include "support/run_task.h"
#include "support/temp_data_dir.h"

namespace {

// A notification server of our own on the session bus: it records every Notify call.
class RecordingNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Call {
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    QVariantMap hints;
    int timeout = -1;
  };
  QList<Call> calls;

 public slots:
  // The slot's name and parameter types form the D-Bus signature callers use, so changing either
  // would make their calls miss it. The returned id is the number of calls so far and starts at 1,
  // since 0 in replacesId means that nothing is replaced.
  uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
    calls.append({appName, replacesId, summary, body, hints, timeout});
    return uint(calls.size());
  }
  QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// These run on a private bus of their own: ctest starts them under dbus-run-session.
class DesktopToastDbusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariable("STORVELLA_PRIVATE_SESSION_BUS") != QLatin1String("1")) {
      // Skipping here keeps the test body from running, so nothing is registered on, or sent to,
      // the desktop's own bus.
      GTEST_SKIP() << "needs the private session bus of dbus-run-session";
    }
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  }
  void TearDown() override {
    // TearDown also runs after a skip and after tests that never served, so only a finished
    // registration is undone. The named connection outlives the fixture, and without the release
    // the test that needs an unowned service name would find it taken.
    if (serving_) {
      serverBus().unregisterObject(QLatin1String(FreedesktopToastPlatform::path));
      serverBus().unregisterService(QLatin1String(FreedesktopToastPlatform::service));
    }
  }
  // The server has a connection of its own, so the call really crosses the bus.
  static QDBusConnection serverBus() {
    // Asking again with the same name gives the same connection, so TearDown undoes the
    // registrations where serve made them.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notification-server"));
  }
  void serve() {
    QDBusConnection bus = serverBus();
    // The object is exported before the name is claimed, so whoever sees the name can already call
    // it.
    ASSERT_TRUE(bus.registerObject(QLatin1String(FreedesktopToastPlatform::path), &server_,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QLatin1String(FreedesktopToastPlatform::service)));
    serving_ = true;
  }

  TempDataDir dir_;
  StorvellaDatabase db_{StorvellaDatabase::pathIn(dir_.path())};
  FixedClock clock_{DateTime::local(2025, 3, 1, 10, 0, 0)};
  LocalNotificationRepository repo_{db_, clock_};
  QStringList reports_;
  // The callback appends to the list declared just above, which therefore has to be constructed
  // first. The service and the engine below depend on this member in the same way.
  FreedesktopToastPlatform platform_{QDBusConnection::sessionBus(),
                                     [this](const QString& text) { reports_.append(text); }};
  LocalOsNotificationService toasts_{platform_};
  LocalNotificationEngine engine_{repo_, toasts_};
  RecordingNotificationServer server_;
  bool serving_ = false;
};

TEST_F(DesktopToastDbusTest, ACriticalSyncFailureReachesTheNotificationServer) {
  serve();
  ShellSnapshot state;
  state.failedSyncCount = 2;
  runTask(engine_.refreshFromState(state));

  ASSERT_EQ(server_.calls.size(), 1);
  const RecordingNotificationServer::Call call = server_.calls.first();
  EXPECT_EQ(call.appName, QStringLiteral("Storvella POS"));
  // Zero asks for a new notification instead of replacing one already shown.
  EXPECT_EQ(call.replacesId, 0u);
  EXPECT_EQ(call.summary, QStringLiteral("Sync needs attention"));
  EXPECT_EQ(call.body,
            QStringLiteral("2 local updates could not sync. Review Sync status before closing the counter."));
  // The notification specification wants urgency as a byte. The type is checked apart from the
  // value, because an int of 2 would convert to the same number below.
  EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).typeId(), QMetaType::UChar);
  EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).toUInt(), 2u);
  EXPECT_EQ(call.hints.value(QStringLiteral("x-storvella-category")).toString(),
            QStringLiteral("Sync status"));
  EXPECT_EQ(call.hints.value(QStringLiteral("x-storvella-payload")).toString(), QStringLiteral("sync"));
  EXPECT_EQ(call.timeout, FreedesktopToastPlatform::urgentTimeoutMs);
  EXPECT_TRUE(reports_.isEmpty());

  // A warning from the cloud: normal urgency, the short duration.
  CloudNotificationItem item;
  item.id = QStringLiteral("w1");
  item.severity = QStringLiteral("warning");
  item.title = QStringLiteral("Printer offline");
  item.message = QStringLiteral("Check the cable");
  runTask(engine_.refreshFromCloudNotifications({item}, state));
  // The snapshot still holds two failed updates, yet only the cloud item adds a call: the sync
  // failure is not shown a second time.
  ASSERT_EQ(server_.calls.size(), 2);
  EXPECT_EQ(server_.calls.last().hints.value(QStringLiteral("urgency")).toUInt(), 1u);
  EXPECT_EQ(server_.calls.last().timeout, FreedesktopToastPlatform::shortTimeoutMs);
  // An item without a target leaves the payload hint out altogether instead of sending an empty
  // one.
  EXPECT_FALSE(server_.calls.last().hints.contains(QStringLiteral("x-storvella-payload")));
}

TEST_F(DesktopToastDbusTest, WithoutANotificationServerTheEngineCompletesAndSaysSoOnce) {
  // The test means nothing if some server already owns the name, so that is ruled out first.
  ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
      QLatin1String(FreedesktopToastPlatform::service)));
  ShellSnapshot state;
  state.failedSyncCount = 1;
  runTask(engine_.refreshFromState(state));
  CloudNotificationItem item;
  item.id = QStringLiteral("w1");
  item.severity = QStringLiteral("critical");
  runTask(engine_.refreshFromCloudNotifications({item}, state));

  // Both notifications are stored although neither could be shown; two failed toasts still give a
  // single report.
  EXPECT_TRUE(repo_.hasDedupeKey(QStringLiteral("sync_failed")));
  EXPECT_TRUE(repo_.hasDedupeKey(QStringLiteral("cloud:w1")));
  ASSERT_EQ(reports_.size(), 1);
  EXPECT_TRUE(reports_.first().startsWith(QStringLiteral("Desktop notifications are not available: ")));
}

// No bus at all: runs everywhere.
TEST(FreedesktopToastPlatform, WithoutASessionBusToastsAreDroppedAndReportedOnce) {
  QStringList reports;
  // Naming a connection that was never opened gives a disconnected object, which stands for a
  // machine with no bus.
  FreedesktopToastPlatform platform(QDBusConnection(QStringLiteral("no-such-connection")),
                                    [&](const QString& text) { reports.append(text); });
  ToastRequest request;
  request.title = QStringLiteral("t");
  runTask(platform.initialize(LocalOsNotificationService::identity()));
  runTask(platform.show(request));
  runTask(platform.show(request));
  EXPECT_EQ(reports, QStringList{QStringLiteral("Desktop notifications are not available: no session bus")});
}

TEST(FreedesktopToastPlatform, DurationsAndUrgencyFollowTheToast) {
  const struct {
    bool longDuration;
    bool urgent;
    int timeout;
    uchar urgency;
  } cases[] = {{false, false, 7000, 1}, {true, false, 25000, 1}, {true, true, 0, 2}};
  for (const auto& c : cases) {
    ToastRequest request;
    request.longDuration = c.longDuration;
    request.urgent = c.urgent;
    EXPECT_EQ(FreedesktopToastPlatform::timeoutFor(request), c.timeout);
    EXPECT_EQ(FreedesktopToastPlatform::urgencyFor(request), c.urgency);
  }
}

}  // namespace

#include "desktop_toast_dbus_test.moc"
