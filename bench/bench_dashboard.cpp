// The home screen on the large business (50,000 products, 5,000 customers, 500,000
// invoices), the clock standing at its newest sale. It is opened on a connection that
// has never reported (its report cache still to build, as on the first open after
// start) and on one that has. The counter longest_ui_step_ms is the longest time the
// event loop went without a turn (target: 100 ms). STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QUrl>

#include <memory>

#include "app/toolkit/file_dialogs.h"
#include "bench_business.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/support/timer_scheduler.h"
#include "features/dashboard/dashboard_home.h"
#include "screen_bench_services.h"
#include "ui_step_watch.h"

namespace {

QApplication& application() { return offscreenApplication("bench_dashboard"); }

struct DashboardBusiness : ScreenBenchServices {
  DashboardBusiness() {
    application();
    StorvellaDatabase& db = *business.database;
    clock.set(
        DateTime::fromSeconds(std::get<qint64>(db.queryValue("SELECT max(created_at) FROM pos_invoices"))));
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
  }

  WorkspaceContext context(OfflineRepository& repository) {
    return ScreenBenchServices::context(repository, ShellRole::owner);
  }

  static DashboardBusiness& instance() {
    static DashboardBusiness dashboard;
    return dashboard;
  }
};

void openDashboard(benchmark::State& state, bool coldCache, int width) {
  DashboardBusiness& world = DashboardBusiness::instance();
  std::unique_ptr<StorvellaDatabase> connection;
  std::unique_ptr<OfflineDataCore> core = world.freshCore(connection);
  if (!coldCache)
    core->repository.loadDashboardReport(DateTime::local(2000, 1, 1), DateTime::local(2000, 1, 2));
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (coldCache) core = world.freshCore(connection);
    StepWatch watch;
    state.ResumeTiming();
    watch.start();
    auto home = std::make_unique<DashboardHome>(world.context(core->repository));
    home->resize(width, 720);
    home->show();
    spinUntil([&] { return home->state().phase() != DashboardState::Phase::loading; });
    QCoreApplication::processEvents();
    watch.stop();
    if (home->state().phase() != DashboardState::Phase::ready)
      state.SkipWithError("the dashboard did not load");
    longest = std::max(longest, watch.longestMilliseconds());
  }
  state.counters["longest_ui_step_ms"] = longest;
}

void BM_DashboardOpenFirstOfSession(benchmark::State& state) { openDashboard(state, true, 1280); }
BENCHMARK(BM_DashboardOpenFirstOfSession)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DashboardOpen(benchmark::State& state) { openDashboard(state, false, 1280); }
BENCHMARK(BM_DashboardOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DashboardOpenMobile(benchmark::State& state) { openDashboard(state, false, 400); }
BENCHMARK(BM_DashboardOpenMobile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
