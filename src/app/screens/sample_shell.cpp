#include "app/screens/sample_shell.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

#include "app/root/root_services.h"
#include "app/shell/pos_shell.h"
#include "core/network/network_status_service.h"
#include "core/offline/offline_repository.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/support/timer_scheduler.h"

namespace {

struct SampleWorld {
  SampleWorld() {
    // Everything the services write goes to the temporary folder.
    qputenv("STORVELLA_POS_DATA_DIR", directory.path().toUtf8());
    services = std::make_unique<RootServices>(RootServices::Options{
        .secureStorage = &storage,
        .network = &network,
        .checkForUpdate = []() -> QCoro::Task<UpdateCheckResult> {
          co_return UpdateCheckResult::unavailable(QStringLiteral("No update check while drawing."));
        }});
    profile.businessName = QStringLiteral("Sharma Kirana Store");
    profile.ownerName = QStringLiteral("Asha Sharma");
    profile.businessTemplate = BusinessTemplate::groceryKirana;
    profile.phone = QStringLiteral("9876543210");
    profile.city = QStringLiteral("Pune");
    services->onboardingStore.save(profile);
    QCoro::waitFor(services->repository.ensureInitialized(profile, QStringLiteral("device-sample")));
    for (const auto& [name, balance] : {std::pair{QStringLiteral("Ravi Traders"), 1250.0},
                                        {QStringLiteral("Meena Stores"), 480.0},
                                        {QStringLiteral("Walk-in Anil"), 0.0}}) {
      CreateCustomerInput customer;
      customer.name = name;
      customer.phone = QStringLiteral("98%1").arg(qHash(name) % 100000000, 8, 10, QLatin1Char('0'));
      customer.openingBalance = balance;
      services->repository.createCustomer(customer);
    }
  }

  void signIn(const QString& role) {
    OfflineDatabaseState stored = *services->offlineStore.load();
    stored.cloudSession.isConnected = true;
    stored.cloudSession.baseUrl = QStringLiteral("http://127.0.0.1:9");
    stored.cloudSession.role = role;
    services->offlineStore.save(stored);
  }

  QTemporaryDir directory;
  InMemorySecureStorage storage;
  NetworkStatusService network{TimerScheduler::system(), QUrl(QStringLiteral("http://127.0.0.1:9/")),
                               [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; }};
  std::unique_ptr<RootServices> services;
  OnboardingProfile profile;
};

SampleWorld* world = nullptr;

SampleWorld& sampleWorld() {
  if (world == nullptr) {
    world = new SampleWorld;
    // Gone with the application, before the objects it relies on.
    qAddPostRoutine([] {
      delete world;
      world = nullptr;
    });
  }
  return *world;
}

}  // namespace

PosShell* buildSampleShell(const QString& role, const QString& languageCode,
                           std::optional<PosModule> module) {
  SampleWorld& sample = sampleWorld();
  sample.signIn(role);
  RootServices& services = *sample.services;
  PosShellServices shellServices{
      .repository = services.repository,
      .notifications = services.notificationStore,
      .cloudClient = services.cloudClient,
      .toasts = services.toastService,
      .pushHook = services.pushHook,
      .sessionManager = services.sessionManager,
      .network = sample.network,
      .crashLog = services.crashLog,
      .fileDialogs = services.fileDialogs,
      .scheduler = TimerScheduler::system(),
      .checkForUpdate = services.checkForUpdate,
  };
  auto* shell =
      new PosShell(std::move(shellServices), sample.profile, services.repository.loadShellSnapshot(), {});
  shell->state().applyShellLanguage(languageCode);
  if (module) shell->state().selectModule(*module);
  return shell;
}
