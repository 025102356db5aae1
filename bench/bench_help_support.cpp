// The help and support page on the large business (50,000 products, 5,000 customers,
// 500,000 invoices): opening it reads the profiles, the three record counts of its
// support details and the crash log, all on the UI thread. Opened on a fresh connection
// (a cold page cache, as on the first open after start) and on a warm one. The counter
// longest_ui_step_ms is the longest time the event loop went without a turn (target:
// 100 ms); BM_RecordCounts is the counts alone. STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QUrl>

#include <memory>

#include "app/toolkit/file_dialogs.h"
#include "bench_business.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/support/timer_scheduler.h"
#include "features/support/help_support_page.h"
#include "screen_bench_services.h"
#include "ui_step_watch.h"

namespace {

QApplication& application() { return offscreenApplication("bench_help_support"); }

struct HelpBusiness : ScreenBenchServices {
  HelpBusiness() {
    application();
    business.database->execute("PRAGMA wal_checkpoint(TRUNCATE)");
  }

  WorkspaceContext context(OfflineRepository& repository) {
    return ScreenBenchServices::context(repository, ShellRole::cashier);
  }

  static HelpBusiness& instance() {
    static HelpBusiness help;
    return help;
  }
};

void openHelp(benchmark::State& state, bool freshConnection) {
  HelpBusiness& world = HelpBusiness::instance();
  std::unique_ptr<StorvellaDatabase> connection;
  std::unique_ptr<OfflineDataCore> core = world.freshCore(connection);
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (freshConnection) core = world.freshCore(connection);
    StepWatch watch;
    state.ResumeTiming();
    watch.start();
    auto page = std::make_unique<HelpSupportPage>(world.context(core->repository));
    page->resize(1280, 720);
    page->show();
    QCoreApplication::processEvents();
    watch.stop();
    if (!page->state().hasState()) state.SkipWithError("the page read no stored business");
    longest = std::max(longest, watch.longestMilliseconds());
  }
  state.counters["longest_ui_step_ms"] = longest;
}

void BM_HelpPageOpenFreshConnection(benchmark::State& state) { openHelp(state, true); }
BENCHMARK(BM_HelpPageOpenFreshConnection)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HelpPageOpen(benchmark::State& state) { openHelp(state, false); }
BENCHMARK(BM_HelpPageOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RecordCounts(benchmark::State& state) {
  HelpBusiness& world = HelpBusiness::instance();
  std::unique_ptr<StorvellaDatabase> connection;
  std::unique_ptr<OfflineDataCore> core = world.freshCore(connection);
  for (auto _ : state) benchmark::DoNotOptimize(core->repository.loadRecordCounts());
}
BENCHMARK(BM_RecordCounts)->Unit(benchmark::kMillisecond);

}  // namespace
