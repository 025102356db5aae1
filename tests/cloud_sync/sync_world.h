#pragma once

#include <QFile>
#include <QNetworkAccessManager>

#include <functional>

#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "dev_cloud_server.h"
#include "support/business_fixture.h"
#include "support/run_task.h"
#include "support/state_error_of.h"

// The real cloud client, with a hook that runs once a sync reply has arrived and before
// the data core sees it: whatever the hook changes was changed while the request was out.
class HookedCloudClient final : public HttpCloudSyncClient {
 public:
  using HttpCloudSyncClient::HttpCloudSyncClient;

  std::function<void()> whileRequestOut;

  QCoro::Task<CloudSyncPushResult> pushPending(LocalDeviceProfile device, QList<CloudSyncPushItem> items,
                                               LocalCloudSession session) override {
    QCoro::Task<CloudSyncPushResult> push = HttpCloudSyncClient::pushPending(device, items, session);
    CloudSyncPushResult result = co_await push;
    runHook();
    co_return result;
  }
  QCoro::Task<CloudPullResult> pullLatest(LocalDeviceProfile device, int limit, LocalCloudSession session,
                                          std::optional<DateTime> since) override {
    QCoro::Task<CloudPullResult> pull = HttpCloudSyncClient::pullLatest(device, limit, session, since);
    CloudPullResult result = co_await pull;
    runHook();
    co_return result;
  }
  QCoro::Task<CloudReconciliationResult> reconcile(LocalDeviceProfile device,
                                                   LocalCloudSession session) override {
    QCoro::Task<CloudReconciliationResult> check = HttpCloudSyncClient::reconcile(device, session);
    CloudReconciliationResult result = co_await check;
    runHook();
    co_return result;
  }

 private:
  void runHook() {
    if (!whileRequestOut) return;
    std::function<void()> hook = std::move(whileRequestOut);
    whileRequestOut = nullptr;
    hook();
  }
};

// One counter with a seeded business, its data core wired to the real cloud client, and
// the local cloud on 127.0.0.1 answering scripted routes.
struct SyncWorld {
  SyncWorld() {
    server.start();
    runTask(repository.ensureInitialized(onboardingOf(consistentBusiness()), QStringLiteral("device-1")));
  }

  devcloud::DevCloudServer server;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  FixedClock cloudClock{DateTime::local(2025, 4, 1, 12, 0, 0)};
  HookedCloudClient cloud{*http, nullptr, cloudClock};
  OfflineWorld offline{&cloud};
  FixedClock& clock = offline.clock;
  OfflineStore& store = offline.store;
  StorvellaDatabase& database = offline.database;
  InMemorySecureStorage& secureStorage = offline.secureStorage;
  OfflineRepository& repository = offline.repository;
  DriftSyncWriteRepository& syncWrite = offline.syncWrite;

  static constexpr const char* cookieKey = "storvella.cloud.auth_cookie";

  QString baseUrl() const { return QString::fromStdString(server.baseUrl()); }

  // Signs in without a request, as after a login the sign-in gate verified.
  void connect(const QString& role = QStringLiteral("owner"),
               const QString& cookie = QStringLiteral("sid=s1")) {
    CloudLoginResult login{QStringLiteral("u1"), QStringLiteral("t1"), role, cookie,
                           std::nullopt,         std::nullopt};
    runTask(repository.connectCloudSyncWithVerifiedLogin(baseUrl(), login));
  }

  LocalCloudSession storedSession() { return requireOfflineState(store).cloudSession; }

  void queue(const QString& localId, LocalSyncStatus status = LocalSyncStatus::pending, qint64 second = 0,
             std::optional<QString> error = std::nullopt, Json payload = Json{{"n", 1}},
             const QString& operationType = QStringLiteral("create_customer")) {
    syncWrite.insertSyncQueueItems(
        {{localId, operationType, QStringLiteral("key-") + localId, std::move(payload), status,
          DateTime::fromSeconds(1'700'000'000 + second), std::move(error)}});
  }
  LocalSyncQueueItem queueRow(const QString& localId) {
    return drift_mapping::fromRow(database.posSyncQueue().selectSingle("local_id = ?", {localId}));
  }

  // Local ids of the items of the last push, in order.
  QStringList pushedIds() {
    QStringList ids;
    for (const auto& request : server.requests()) {
      if (request.path != "/api/pos/sync/push") continue;
      ids.clear();
      const Json body = Json::parse(request.body);
      for (const Json& item : body["items"]) {
        ids.append(QString::fromStdString(item["localId"].get<std::string>()));
      }
    }
    return ids;
  }
  qint64 count(const char* table) { return offline.count(table); }
  int requestCount(const std::string& path) {
    int n = 0;
    for (const auto& request : server.requests()) n += request.path == path ? 1 : 0;
    return n;
  }

  // The raw bytes of the legacy store and its journal files.
  QByteArray legacyStoreBytes() {
    QByteArray bytes;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
      QFile file(store.path() + suffix);
      if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
    }
    return bytes;
  }
};

// A push reply: `results` is the JSON text of the results array.
inline devcloud::Reply pushReply(int synced, int failed, const std::string& results) {
  return devcloud::dataReply(R"({"synced":)" + std::to_string(synced) + R"(,"failed":)" +
                             std::to_string(failed) + R"(,"results":)" + results + "}");
}
