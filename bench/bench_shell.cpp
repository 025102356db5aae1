// The shell on a large business (50,000 products, 5,000 customers, 500,000 invoices):
//
// BM_ShellStartToFirstFrame: from creating the shell to its first frame drawn with the
//   loaded data (the snapshot, the notification rules and the unread count), at
//   1280x720 in the desktop layout.
// BM_RefreshAfterSale: one sale through the facade, then the shell's refresh (the
//   reload with its notification rules, the nudge to automatic sync and the rebuilt
//   chrome) until the frame is drawn again; the sale itself is not timed.
// BM_ModuleSwitch: a switch between the catalogue and another module (a stand-in
//   workspace, the More page) until the new one is drawn.
//
// Each also reports the longest gap between two turns of the event loop while it ran:
// the longest single UI-thread step (target: under 100 ms; a refresh: 30 ms in all).
// STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

#include "app/root/root_services.h"
#include "app/shell/pos_shell.h"
#include "bench_business.h"
#include "core/network/network_status_service.h"
#include "ui_step_watch.h"

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "bench_shell";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// The shell's services over the generated business, the owner signed in, no network
// and no update check.
struct ShellBench {
  BenchBusiness& business = BenchBusiness::instance();
  InMemorySecureStorage secureStorage;
  NetworkStatusService network{TimerScheduler::system(), QUrl(QStringLiteral("http://127.0.0.1:9/")),
                               [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; }};
  std::unique_ptr<RootServices> services;
  OnboardingProfile profile;
  qint64 sales = 0;

  ShellBench() {
    application();
    services = std::make_unique<RootServices>(RootServices::Options{
        .secureStorage = &secureStorage,
        .network = &network,
        .checkForUpdate = []() -> QCoro::Task<UpdateCheckResult> {
          co_return UpdateCheckResult::unavailable(QStringLiteral("No update check here."));
        }});
    OfflineDatabaseState stored = business.generated.profiles;
    stored.cloudSession.role = QStringLiteral("owner");
    services->offlineStore.save(stored);
    profile.businessName = stored.businessProfile.businessName;
    profile.ownerName = stored.businessProfile.ownerName;
    profile.businessTemplate = stored.businessProfile.businessTemplate;
    // The caches the root warms while its loading screen shows.
    while (services->dataCore.cacheWarmup.step()) {
    }
  }

  static ShellBench& instance() {
    static ShellBench bench;
    return bench;
  }

  std::unique_ptr<PosShell> makeShell() {
    PosShellServices shellServices{
        .repository = services->repository,
        .notifications = services->notificationStore,
        .cloudClient = services->cloudClient,
        .toasts = services->toastService,
        .pushHook = services->pushHook,
        .sessionManager = services->sessionManager,
        .network = network,
        .crashLog = services->crashLog,
        .fileDialogs = services->fileDialogs,
        .scheduler = TimerScheduler::system(),
        .checkForUpdate = services->checkForUpdate,
    };
    return std::make_unique<PosShell>(std::move(shellServices), profile,
                                      services->repository.loadShellSnapshot(), PosShell::Callbacks{});
  }

  void sell() {
    const BusinessSize& size = business.size;
    CreateLocalInvoiceInput input;
    input.customerLocalId = QStringLiteral("cust-%1").arg(sales % size.customers);
    input.paymentMethod = LocalPaymentMethod::cash;
    for (qint64 j = 0; j < 3; ++j) {
      const qint64 i = (sales * 7919 + j * (size.products / 3)) % size.products;
      input.lines.append({BillingItemType::product, QStringLiteral("prod-%1").arg(i), QStringLiteral("Item"),
                          std::nullopt, 1, double(10 + (i % 500)), 5});
    }
    ++sales;
    services->repository.createLocalInvoice(input);
  }
};

// Draws the shell as the screen would.
void drawFrame(PosShell& shell) { benchmark::DoNotOptimize(shell.grab()); }

void BM_ShellStartToFirstFrame(benchmark::State& state) {
  ShellBench& bench = ShellBench::instance();
  double longest = 0;
  for (auto _ : state) {
    StepWatch watch;
    watch.start();
    QElapsedTimer whole;
    whole.start();
    std::unique_ptr<PosShell> shell = bench.makeShell();
    shell->setAttribute(Qt::WA_DontShowOnScreen);
    shell->resize(1280, 720);
    shell->show();
    spinUntil([&] { return shell->state().runningLoads() == 0; });
    QCoreApplication::processEvents();
    drawFrame(*shell);
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
    watch.stop();
    longest = std::max(longest, watch.longestMilliseconds());
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_ShellStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_RefreshAfterSale(benchmark::State& state) {
  ShellBench& bench = ShellBench::instance();
  std::unique_ptr<PosShell> shell = bench.makeShell();
  shell->setAttribute(Qt::WA_DontShowOnScreen);
  shell->resize(1280, 720);
  shell->show();
  spinUntil([&] { return shell->state().runningLoads() == 0; });
  double longest = 0;
  for (auto _ : state) {
    bench.sell();
    QCoreApplication::processEvents();
    StepWatch watch;
    watch.start();
    QElapsedTimer whole;
    whole.start();
    shell->state().refreshShell();
    spinUntil([&] { return shell->state().runningLoads() == 0; });
    QCoreApplication::processEvents();
    drawFrame(*shell);
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
    watch.stop();
    longest = std::max(longest, watch.longestMilliseconds());
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_RefreshAfterSale)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Between the catalogue and the module given by the benchmark's argument.
void BM_ModuleSwitch(benchmark::State& state) {
  const auto other = static_cast<PosModule>(state.range(0));
  state.SetLabel(moduleKey(other).toStdString());
  ShellBench& bench = ShellBench::instance();
  std::unique_ptr<PosShell> shell = bench.makeShell();
  shell->setAttribute(Qt::WA_DontShowOnScreen);
  shell->resize(1280, 720);
  shell->show();
  spinUntil([&] { return shell->state().runningLoads() == 0; });
  double longest = 0;
  bool toCatalog = true;
  for (auto _ : state) {
    StepWatch watch;
    watch.start();
    QElapsedTimer whole;
    whole.start();
    shell->state().selectModule(toCatalog ? PosModule::catalog : other);
    toCatalog = !toCatalog;
    QCoreApplication::processEvents();
    drawFrame(*shell);
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
    watch.stop();
    longest = std::max(longest, watch.longestMilliseconds());
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_ModuleSwitch)
    ->Arg(int(PosModule::credit))
    ->Arg(int(PosModule::more))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

}  // namespace
