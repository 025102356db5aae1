/*
 * Assembles the collaborators a PosShell needs as members of one struct and hands them to the
 * shell through services() and callbacks(). A test calls setUpBusiness() first, changes fields
 * such as update or resetFails if it needs to, and then calls makeShell(), which loads the stored
 * snapshot and lets queued events run. The callbacks count what the shell asks for, and
 * cloudRequests() counts what reached the local server. The lambdas capture this, so the world has
 * to stay in place and outlive the shell built from it.
 */
#pragma once

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <memory>
#include <stdexcept>

#include "app/shell/pos_shell.h"
#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/notifications/fcm_push_notification_service.h"
#include "core/notifications/local_notification_repository.h"
#include "core/notifications/local_os_notification_service.h"
#include "core/security/secure_storage.h"
#include "dev_cloud_server.h"
#include "notifications/recording_toast_platform.h"
#include "support/business_fixture.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"
#include "support/scripted_reachability.h"

// A shell's world: the data core over a temporary directory, a cloud client talking to
// a local cloud on 127.0.0.1 that records what it receives, the notification store,
// toasts on a recording platform, a scripted network monitor and hand-driven timers.
struct ShellWorld {
  ShellWorld() {
    server.script("POST", "/api/pos/notifications",
                  {200, "application/json", R"({"data":{"notifications":[]}})"});
    server.script("PATCH", "/api/pos/notifications", {200, "application/json", R"({"data":{}})"});
    server.start();
  }

  // Members are built in this order and destroyed in reverse: the client needs http, the offline
  // world needs the client, and the services further down take clocks, schedulers and databases
  // declared above them.
  devcloud::DevCloudServer server;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  HttpCloudSyncClient cloud{*http, nullptr};
  OfflineWorld offline{&cloud};
  ManualScheduler scheduler;
  ScriptedReachability reachability;
  NetworkStatusService network{scheduler, QUrl(QStringLiteral("http://127.0.0.1:9/updates/manifest.json")),
                               reachability.probe()};
  CrashLogService crashLog{offline.clock};
  ScriptedFileDialogs fileDialogs;
  LocalNotificationRepository notifications{offline.database, offline.clock};
  RecordingToastPlatform toastPlatform;
  LocalOsNotificationService toasts{toastPlatform};
  FcmPushNotificationService pushHook;
  OnboardingProfile profile = onboardingOf(consistentBusiness());

  // The check coroutine reads this when it runs, so a test can still change it after the shell
  // exists.
  UpdateCheckResult update = UpdateCheckResult::unavailable(QStringLiteral("No update here."));
  // Empty: the real download.
  std::function<QCoro::Task<UpdateInstallResult>(UpdateCheckResult, UpdateService::Progress)> downloadUpdate;
  int resets = 0;
  bool resetFails = false;
  int loginsRequired = 0;
  int closes = 0;

  PosShellServices services() {
    return {
        .repository = offline.repository,
        .notifications = notifications,
        .cloudClient = cloud,
        .toasts = toasts,
        .pushHook = pushHook,
        .sessionManager = offline.sessionManager,
        .network = network,
        .crashLog = crashLog,
        .fileDialogs = fileDialogs,
        .scheduler = scheduler,
        .checkForUpdate = [this]() -> QCoro::Task<UpdateCheckResult> { co_return update; },
        .downloadUpdate = downloadUpdate,
    };
  }

  PosShell::Callbacks callbacks() {
    return {
        .resetDevice = [this]() -> QCoro::Task<> {
          // Counted before the throw, so a failed reset shows up in resets as well.
          ++resets;
          if (resetFails) throw StateError(QStringLiteral("The data folder is locked."));
          co_return;
        },
        .requireCloudLogin = [this] { ++loginsRequired; },
        .closeApplication = [this] { ++closes; },
    };
  }

  // A stored business whose session has `role`; `connected` is the stored flag and
  // `cookie` whether secure storage holds a cookie.
  void setUpBusiness(const QString& role, bool connected = false, bool cookie = false) {
    // Initialising comes first because the next line dereferences what load() returns.
    runTask(offline.repository.ensureInitialized(profile, QStringLiteral("device-7")));
    OfflineDatabaseState stored = *offline.store.load();
    stored.cloudSession.isConnected = connected;
    stored.cloudSession.baseUrl = QString::fromStdString(server.baseUrl());
    stored.cloudSession.role = role;
    offline.store.save(stored);
    // The cookie is only added: passing false leaves one from an earlier call in place.
    if (cookie) offline.secureStorage.set(secure_entry::cloudAuthCookie, QStringLiteral("sid=abc"));
  }

  std::optional<ShellSnapshot> snapshot() { return offline.repository.loadShellSnapshot(); }

  std::unique_ptr<PosShell> makeShell(int width = 1280, int height = 720) {
    // The snapshot is read here, so whatever the test stores has to be in place before this call.
    auto shell = std::make_unique<PosShell>(services(), profile, snapshot(), callbacks());
    shell->resize(width, height);
    settle();
    return shell;
  }

  // Lets the loads and the queued rebuilds run.
  static void settle() {
    // One round can queue work for the next, hence three. processEvents() leaves deferred deletes
    // pending here, so they are sent explicitly; otherwise replaced widgets would still turn up in
    // findChild().
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  std::size_t cloudRequests(const std::string& method, const std::string& path) const {
    std::size_t count = 0;
    for (const devcloud::RecordedRequest& request : server.requests()) {
      // rfind with position 0 is a prefix test, so /api/pos/notifications also counts
      // /api/pos/notifications?limit=5.
      if (request.method == method && request.path.rfind(path, 0) == 0) ++count;
    }
    return count;
  }
};
