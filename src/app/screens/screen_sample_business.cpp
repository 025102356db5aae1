/*
 * Builds one sample shop on first use and hands out workspace contexts over it. The constructor
 * points the data directory at a temporary folder, creates the services, initialises the
 * repository and then adds customers while moving the clock through early 2025. Contexts share
 * that one shop and differ only in their language code.
 */
#include "app/screens/screen_sample_business.h"

#include <QTemporaryDir>

#include <QCoroTask>

#include <memory>

#include "app/root/root_services.h"
#include "app/toolkit/file_dialogs.h"
#include "core/network/network_status_service.h"
#include "core/offline/offline_repository.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/support/timer_scheduler.h"

namespace {

// Members are destroyed in reverse order, so the services go before the secure storage whose
// address they were given, and the temporary directory goes last. Keep that order when adding
// members.
struct SampleBusiness {
  QTemporaryDir directory;
  FixedClock clock{DateTime::local(2025, 4, 1, 12, 0, 0)};
  InMemorySecureStorage secureStorage;
  std::unique_ptr<RootServices> services;
  // Never online: the probe says no at once.
  NetworkStatusService network{TimerScheduler::system(), QUrl(QStringLiteral("http://127.0.0.1:9/")),
                               [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; }};
  DesktopFileDialogs fileDialogs;
  OnboardingProfile profile;

  SampleBusiness() {
    // Set before the services are made, so that a path read from the variable during their
    // construction leads to the temporary directory.
    qputenv("STORVELLA_POS_DATA_DIR", directory.path().toUtf8());
    services = std::make_unique<RootServices>(
        RootServices::Options{.secureStorage = &secureStorage, .clock = clock});
    profile.businessType = BusinessType::retail;
    profile.categoryLabel = QStringLiteral("Grocery");
    profile.businessTemplate = BusinessTemplate::generalRetail;
    profile.businessName = QStringLiteral("Sharma General Store");
    profile.ownerName = QStringLiteral("Rakesh Sharma");
    profile.city = QStringLiteral("Pune");
    // Blocks until the initialising task has finished; only then are customers added.
    QCoro::waitFor(services->repository.ensureInitialized(profile, QStringLiteral("device-sample")));
    addCustomers();
  }

  // The time is 11:00 whatever the date, so this also replaces the 12:00 the clock starts with.
  void at(int year, int month, int day) { clock.set(DateTime::local(year, month, day, 11, 0, 0)); }

  QString add(const QString& name, const QString& phone, const QString& city, double opening) {
    CreateCustomerInput input;
    input.name = name;
    input.phone = phone;
    input.city = city;
    input.openingBalance = opening;
    // One millisecond per customer, so that two added after the same at() call meet different
    // clock times.
    clock.advanceMicroseconds(1000);
    return services->repository.createCustomer(input).customerLocalId;
  }

  // Credit of different ages: some more than 30 days overdue, one paid in part.
  void addCustomers() {
    OfflineRepository& repository = services->repository;
    at(2025, 1, 10);
    const QString ravi =
        add(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"), QStringLiteral("Pune"), 1250);
    at(2025, 2, 20);
    add(QStringLiteral("Sunita Devi"), QStringLiteral("9812345678"), QStringLiteral("Nashik"), 640);
    at(2025, 3, 1);
    // Of the 1250 opened on 10 January, 1000 stays due, 81 days old on 1 April.
    repository.recordCustomerPayment({ravi, 250, LocalPaymentMethod::upi, QStringLiteral("Part payment")});
    at(2025, 3, 25);
    add(QStringLiteral("Arjun Mehta"), QStringLiteral("9988776655"), QString(), 300);
    add(QStringLiteral("Priya Sharma"), QStringLiteral("9090909090"), QStringLiteral("Mumbai"), 0);
    const QStringList more{"Anita Joshi",  "Bharat Patil", "Chetan Rao",   "Deepa Nair",     "Farhan Ali",
                           "Geeta Iyer",   "Harish Gupta", "Imran Khan",   "Jaya Menon",     "Kavita Singh",
                           "Lokesh Yadav", "Meera Pillai", "Naveen Reddy", "Omkar Kulkarni", "Pooja Desai",
                           "Rahul Verma",  "Sneha Kapoor", "Tarun Bose",   "Usha Rani",      "Vikram Sethi"};
    // Phones run from 7000000000 to 7000000019. Every fourth customer opens with 150 times its
    // position: index 0 gets 150, index 4 gets 750 and index 16 gets 2550; the others open at
    // zero.
    for (qsizetype i = 0; i < more.size(); ++i) {
      add(more[i], QStringLiteral("70000000%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Pune"),
          i % 4 == 0 ? 150.0 * (i + 1) : 0.0);
    }
    at(2025, 4, 1);
  }
};

// Built on the first call and kept until the program exits.
SampleBusiness& sampleBusiness() {
  static SampleBusiness business;
  return business;
}

}  // namespace

WorkspaceContext sampleWorkspaceContext(const QString& languageCode) {
  SampleBusiness& b = sampleBusiness();
  RootServices& s = *b.services;
  return WorkspaceContext{.repository = s.repository,
                          .changes = s.repository.changes(),
                          .cloudClient = &s.cloudClient,
                          .sessionManager = s.sessionManager,
                          .network = b.network,
                          .crashLog = s.crashLog,
                          .fileDialogs = b.fileDialogs,
                          .profile = b.profile,
                          .role = ShellRole::owner,
                          .languageCode = languageCode};
}
