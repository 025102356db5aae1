// The customers screen on a large business (5,000 customers, 500,000 invoices): opening
// it (the credit list read and the first page drawn), a keystroke in its search, a
// change of the credit filter. Each is timed whole and by its longest UI-thread step
// (target: every step at most 100 ms). STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "app/kit/pos_theme.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"
#include "app/toolkit/file_dialogs.h"
#include "bench_business.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/support/timer_scheduler.h"
#include "features/customers/customers_workspace.h"
#include "ui_step_watch.h"

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "bench_customers_screen";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  static const bool themed = [] {
    installPosTheme(app);
    return true;
  }();
  (void)themed;
  return app;
}

// The services a shell would hand the screen, over the generated business.
struct ScreenWorld {
  BenchBusiness& business = BenchBusiness::instance();
  NetworkStatusService network{TimerScheduler::system(), QUrl(QStringLiteral("http://127.0.0.1:9/")),
                               [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; }};
  CrashLogService crashLog;
  DesktopFileDialogs fileDialogs;

  WorkspaceContext context() {
    return WorkspaceContext{.repository = business.repository(),
                            .changes = business.repository().changes(),
                            .sessionManager = business.sessionManager,
                            .network = network,
                            .crashLog = crashLog,
                            .fileDialogs = fileDialogs};
  }
};

// The program's start warms the connection's caches (the customers' purchase totals
// among them) while its loading screen shows; the screen opens after that.
ScreenWorld& world() {
  application();
  static ScreenWorld w;
  static const bool warmed = [] {
    w.business.repository().searchCustomerCredits();
    return true;
  }();
  (void)warmed;
  return w;
}

// A shown screen at the desktop size, loaded.
std::unique_ptr<CustomersWorkspace> openScreen(CustomersWorkspaceMode mode) {
  auto screen = std::make_unique<CustomersWorkspace>(world().context(), nullptr, mode);
  screen->setAttribute(Qt::WA_DontShowOnScreen);
  screen->resize(1280, 720);
  screen->show();
  while (screen->state().isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
  return screen;
}

void BM_CustomersScreenOpen(benchmark::State& state) {
  const auto mode = static_cast<CustomersWorkspaceMode>(state.range(0));
  world();
  // Over every run of the benchmark, its estimating runs included.
  static double longestOf[2] = {0, 0};
  double& longest = longestOf[state.range(0)];
  for (auto _ : state) {
    StepWatch watch;
    watch.start();
    auto screen = openScreen(mode);
    watch.stop();
    longest = std::max(longest, watch.longestMilliseconds());
    state.PauseTiming();
    screen.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_CustomersScreenOpen)
    ->Arg(static_cast<int>(CustomersWorkspaceMode::customers))
    ->Arg(static_cast<int>(CustomersWorkspaceMode::creditLedger))
    ->Unit(benchmark::kMillisecond);

// A reload on an open screen, as after a collection: the read, the page drawn again.
void BM_CustomersScreenReload(benchmark::State& state) {
  auto screen = openScreen(CustomersWorkspaceMode::creditLedger);
  double longest = 0;
  for (auto _ : state) {
    StepWatch watch;
    watch.start();
    screen->load();
    QCoreApplication::processEvents();
    watch.stop();
    longest = std::max(longest, watch.longestMilliseconds());
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_CustomersScreenReload)->Unit(benchmark::kMillisecond);

// One character typed into the search: filter, sort and page in memory, the page drawn.
void BM_CustomersSearchKeystroke(benchmark::State& state) {
  auto screen = openScreen(CustomersWorkspaceMode::customers);
  QLineEdit* search = screen->findChild<SVInput*>(QStringLiteral("customerSearch"))->lineEdit();
  static const QString keys = QStringLiteral("cust-1");
  qsizetype n = 0;
  for (auto _ : state) {
    if (n % keys.size() == 0) search->clear();
    QTest::keyClick(search, keys[n % keys.size()].toLatin1());
    QCoreApplication::processEvents();
    ++n;
  }
  state.counters["rows"] = static_cast<double>(screen->state().rows().size());
}
BENCHMARK(BM_CustomersSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_CreditFilterChange(benchmark::State& state) {
  auto screen = openScreen(CustomersWorkspaceMode::creditLedger);
  QComboBox* filter = screen->findChild<SVSelectInput*>(QStringLiteral("creditFilter"))->comboBox();
  int n = 0;
  for (auto _ : state) {
    // As a choice from the list does it.
    filter->setCurrentIndex(++n % 3);
    emit filter->activated(n % 3);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_CreditFilterChange)->Unit(benchmark::kMillisecond);

}  // namespace
