#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPromise>

#include <QCoroFuture>

#include <chrono>
#include <memory>

#include "app/root/root_services.h"
#include "app/root/root_state.h"
#include "core/security/in_memory_secure_storage.h"
#include "support/business_fixture.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/scripted_reachability.h"
#include "support/temp_data_dir.h"

// Secure storage whose reads wait until the test opens it: a load that takes longer
// than the loading screen's minimum.
class GatedSecureStorage final : public SecureStorage {
 public:
  explicit GatedSecureStorage(SecureStorage& inner) : inner_(inner) {}

  void close() {
    promise_ = std::make_unique<QPromise<void>>();
    promise_->start();
  }
  void open() {
    if (promise_) promise_->finish();
  }

  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (promise_) {
      QFuture<void> opened = promise_->future();
      co_await opened;
    }
    QCoro::Task<std::optional<QString>> reading = inner_.read(key);
    co_return co_await reading;
  }
  QCoro::Task<> write(QString key, QString value) override { return inner_.write(key, value); }
  QCoro::Task<> remove(QString key) override { return inner_.remove(key); }

 private:
  SecureStorage& inner_;
  // Reads pass straight through while there is none.
  std::unique_ptr<QPromise<void>> promise_;
};

// The root over a temporary data directory, with secure storage in memory and the
// loading screen's minimum time on a hand-driven timer.
struct RootWorld {
  RootWorld() = default;
  // With other secure storage in front of the in-memory one.
  explicit RootWorld(SecureStorage& storage) : storageInUse(&storage) {}

  TempDataDir dir;
  InMemorySecureStorage secureStorage;
  SecureStorage* storageInUse = &secureStorage;
  ManualScheduler scheduler;
  // The shell's monitor asks a scripted probe, its timers are the manual ones and its
  // update check finds nothing.
  ScriptedReachability reachability;
  NetworkStatusService network{scheduler, QUrl(QStringLiteral("http://127.0.0.1:9/updates/manifest.json")),
                               reachability.probe()};
  RootServices services{{.secureStorage = storageInUse,
                         .network = &network,
                         .scheduler = &scheduler,
                         .checkForUpdate = []() -> QCoro::Task<UpdateCheckResult> {
                           co_return UpdateCheckResult::unavailable(QStringLiteral("No update check here."));
                         }}};
  RootState state{services, scheduler};

  OnboardingProfile profile = onboardingOf(consistentBusiness());

  QString onboardingFile() const { return dir.filePath(QStringLiteral("onboarding_profile.json")); }

  // A counter set up for `profile`, as a previous run left it.
  void setUpBusiness(bool sessionConnected, bool cookieStored) {
    services.onboardingStore.save(profile);
    runTask(services.repository.ensureInitialized(profile, QStringLiteral("device-7")));
    OfflineDatabaseState stored = *services.offlineStore.load();
    stored.cloudSession.isConnected = sessionConnected;
    stored.cloudSession.baseUrl = QStringLiteral("http://127.0.0.1:9");
    stored.cloudSession.role = QStringLiteral("owner");
    services.offlineStore.save(stored);
    if (cookieStored) secureStorage.set(secure_entry::cloudAuthCookie, QStringLiteral("sid=abc"));
  }

  // Runs the start-up load through its minimum time.
  void loadToFirstScreen() {
    runTask(state.loadProfile());
    scheduler.advance(RootState::minimumLoadingTime);
  }

  void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};
