/*
 * Gives one workspace its own small shop to be drawn over, apart from the SampleShop instance. The
 * constructor redirects the data directory, creates the services, waits for the repository to
 * start and then adds products and customers. context hands out those services, and setWorkspace
 * places the widget that uses them. The destructor takes things down in a fixed order: workspace,
 * services, environment variable.
 */
#include "app/screens/sample_workspace_host.h"

#include <QEventLoop>
#include <QVBoxLayout>

#include "core/support/timer_scheduler.h"

namespace {

// The tool is not a screen: it may wait here for the start-up steps to end.
void waitFor(QCoro::Task<OfflineDatabaseState> task) {
  // Turns the asynchronous start into a plain call by running a local event loop. The done flag
  // matters when the task ends before exec is reached: quit on a loop that is not running has no
  // effect, and exec would then never return. Failures are swallowed, so the loop ends in that
  // case too.
  QEventLoop loop;
  bool done = false;
  auto driver = [&]() -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (...) {
    }
    done = true;
    loop.quit();
  };
  QCoro::Task<> running = driver();
  if (!done) loop.exec();
}

}  // namespace

SampleWorkspaceHost::SampleWorkspaceHost() {
  // Every store of the services resolves its file in this directory.
  hadDataDir_ = qEnvironmentVariableIsSet("STORVELLA_POS_DATA_DIR");
  previousDataDir_ = qgetenv("STORVELLA_POS_DATA_DIR");
  qputenv("STORVELLA_POS_DATA_DIR", dir_.path().toUtf8());
  services_ = std::make_unique<RootServices>(RootServices::Options{.secureStorage = &secureStorage_});
  network_ = std::make_unique<NetworkStatusService>(
      TimerScheduler::system(), QUrl(QStringLiteral("http://127.0.0.1:9/")),
      [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; });

  profile_.categoryLabel = QStringLiteral("Kirana / Grocery");
  profile_.businessTemplate = BusinessTemplate::groceryKirana;
  profile_.businessName = QStringLiteral("Sharma Kirana");
  profile_.ownerName = QStringLiteral("Asha Sharma");
  OfflineRepository& repository = services_->repository;
  waitFor(repository.ensureInitialized(profile_, QStringLiteral("device-sample")));
  struct Sample {
    const char* name;
    const char* category;
    const char* unit;
    double price;
    double gstRate;
    double stock;
  };
  const Sample products[] = {
      {"Basmati Rice 5 kg", "Grocery", "bag", 545, 5, 24},
      {"Toor Dal 1 kg", "Grocery", "pack", 162, 5, 40},
      {"Sunflower Oil 1 L", "Grocery", "bottle", 148, 5, 18},
      {"Bathing Soap", "Personal care", "piece", 38, 18, 60},
      {"Tea Powder 250 g", "Beverages", "pack", 135, 12, 30},
  };
  int barcode = 1;
  // A throw ends the filling there: later products and both customers are skipped.
  try {
    for (const Sample& p : products) {
      repository.addProduct({.name = QString::fromUtf8(p.name),
                             .category = QString::fromUtf8(p.category),
                             .barcode = QStringLiteral("8901%1").arg(barcode++, 4, 10, QLatin1Char('0')),
                             .unit = QString::fromUtf8(p.unit),
                             .salePrice = p.price,
                             .purchasePrice = p.price * 0.8,
                             .gstRate = p.gstRate,
                             .openingStock = p.stock});
    }
    repository.createCustomer({.name = QStringLiteral("Anil Verma"), .phone = QStringLiteral("9876543210")});
    repository.createCustomer({.name = QStringLiteral("Bina Patel"), .phone = QStringLiteral("9123456780")});
  } catch (...) {
    // A sample that cannot be stored draws an empty shop.
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

// ~QWidget would delete the children only after this class's members are gone, so they are deleted
// here by hand.
SampleWorkspaceHost::~SampleWorkspaceHost() {
  // The workspace uses the services: it goes first.
  qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  services_.reset();
  if (hadDataDir_) {
    qputenv("STORVELLA_POS_DATA_DIR", previousDataDir_);
  } else {
    qunsetenv("STORVELLA_POS_DATA_DIR");
  }
}

// Refers to this host's services and network, so it must not outlive the host. cloudClient and
// languageCode keep their defaults.
WorkspaceContext SampleWorkspaceHost::context() {
  return WorkspaceContext{.repository = services_->repository,
                          .changes = services_->repository.changes(),
                          .sessionManager = services_->sessionManager,
                          .network = *network_,
                          .crashLog = services_->crashLog,
                          .fileDialogs = fileDialogs_,
                          .profile = profile_,
                          .role = ShellRole::owner};
}

// addWidget makes the workspace a child of the host, which is how the destructor finds it.
void SampleWorkspaceHost::setWorkspace(QWidget* workspace) { layout()->addWidget(workspace); }
