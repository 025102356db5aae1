// The expenses workspace and the reports dashboard on the large business (50,000
// products, 5,000 customers, 500,000 invoices) with 3,000 expenses over its last months,
// the clock standing at its newest sale. Each screen is opened on a connection that has
// never reported (its report cache still to build) and on one that has; the dashboard
// also changes its preset, and the expenses screen takes a search keystroke. The
// counter longest_ui_step_ms is the longest time the event loop went without a turn
// (target: 100 ms); "This month" through the facade on a ready connection is timed
// on its own (target: 100 ms). STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "app/kit/sv_input.h"
#include "app/toolkit/file_dialogs.h"
#include "bench_business.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/reports/report_ranges.h"
#include "core/support/timer_scheduler.h"
#include "features/expenses/expenses_workspace.h"
#include "features/reports/reports_workspace.h"
#include "screen_bench_services.h"
#include "ui_step_watch.h"

namespace {

QApplication& application() { return offscreenApplication("bench_money_screens"); }

// The large business with expenses, and what a screen needs around the data core.
struct MoneyBusiness : ScreenBenchServices {
  qint64 expenses = 3000;

  MoneyBusiness() {
    application();
    StorvellaDatabase& db = *business.database;
    const DateTime newest =
        DateTime::fromSeconds(std::get<qint64>(db.queryValue("SELECT max(created_at) FROM pos_invoices")));
    clock.set(newest);
    static const char* categories[] = {"rent",      "salary",      "electricity", "transport",
                                       "packaging", "maintenance", "other"};
    db.transaction([&] {
      for (qint64 i = 0; i < expenses; ++i) {
        LocalExpense expense{QStringLiteral("exp-bench-%1").arg(i),
                             QString::fromLatin1(categories[i % 7]),
                             double(100 + (i * 37) % 5000),
                             QStringLiteral("Vendor %1").arg(i % 40),
                             std::nullopt,
                             i % 3 == 0 ? LocalPaymentMethod::upi : LocalPaymentMethod::cash,
                             LocalSyncStatus::synced,
                             newest.addSeconds(-i * 3600)};
        db.posExpenses().insert(drift_mapping::valueSet(expense));
      }
    });
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
  }

  WorkspaceContext context(OfflineRepository& repository) {
    return ScreenBenchServices::context(repository, ShellRole::owner);
  }

  static MoneyBusiness& instance() {
    static MoneyBusiness money;
    return money;
  }
};

template <class Workspace, class Ready>
void openScreen(benchmark::State& state, bool coldCache, Ready ready) {
  MoneyBusiness& money = MoneyBusiness::instance();
  std::unique_ptr<StorvellaDatabase> connection;
  std::unique_ptr<OfflineDataCore> core = money.freshCore(connection);
  if (!coldCache)
    core->repository.loadDashboardReport(DateTime::local(2000, 1, 1), DateTime::local(2000, 1, 2));
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (coldCache) core = money.freshCore(connection);
    StepWatch watch;
    state.ResumeTiming();
    watch.start();
    auto screen = std::make_unique<Workspace>(money.context(core->repository));
    screen->resize(1280, 720);
    screen->show();
    spinUntil([&] { return ready(*screen); });
    watch.stop();
    longest = std::max(longest, watch.longestMilliseconds());
  }
  state.counters["longest_ui_step_ms"] = longest;
}

bool expensesReady(const ExpensesWorkspace& screen) { return screen.state().phase() != LoadPhase::loading; }
bool reportsReady(const ReportsWorkspace& screen) {
  return screen.state().phase() != ReportsState::Phase::loading;
}

void BM_ExpensesOpenFirstReportOfSession(benchmark::State& state) {
  openScreen<ExpensesWorkspace>(state, true, expensesReady);
}
BENCHMARK(BM_ExpensesOpenFirstReportOfSession)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ExpensesOpen(benchmark::State& state) { openScreen<ExpensesWorkspace>(state, false, expensesReady); }
BENCHMARK(BM_ExpensesOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReportsOpenFirstReportOfSession(benchmark::State& state) {
  openScreen<ReportsWorkspace>(state, true, reportsReady);
}
BENCHMARK(BM_ReportsOpenFirstReportOfSession)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReportsOpen(benchmark::State& state) { openScreen<ReportsWorkspace>(state, false, reportsReady); }
BENCHMARK(BM_ReportsOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every preset in turn on an open dashboard, through its buttons.
void BM_ReportsPresetChange(benchmark::State& state) {
  MoneyBusiness& money = MoneyBusiness::instance();
  std::unique_ptr<StorvellaDatabase> connection;
  std::unique_ptr<OfflineDataCore> core = money.freshCore(connection);
  core->repository.loadDashboardReport(DateTime::local(2000, 1, 1), DateTime::local(2000, 1, 2));
  ReportsWorkspace screen(money.context(core->repository));
  screen.resize(1280, 720);
  screen.show();
  spinUntil([&] { return reportsReady(screen); });
  screen.findChild<QPushButton*>(QStringLiteral("periodToggle"))->click();
  double longest = 0;
  int preset = 0;
  for (auto _ : state) {
    StepWatch watch;
    watch.start();
    screen.findChild<QPushButton*>(QStringLiteral("reportPreset-%1").arg(preset++ % 4))->click();
    spinUntil([&] { return reportsReady(screen); });
    QCoreApplication::processEvents();
    watch.stop();
    longest = std::max(longest, watch.longestMilliseconds());
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_ReportsPresetChange)->Unit(benchmark::kMillisecond)->Iterations(8);

// One keystroke in the expenses search over the 200 rows of the month.
void BM_ExpensesSearchKeystroke(benchmark::State& state) {
  MoneyBusiness& money = MoneyBusiness::instance();
  std::unique_ptr<StorvellaDatabase> connection;
  std::unique_ptr<OfflineDataCore> core = money.freshCore(connection);
  core->repository.loadDashboardReport(DateTime::local(2000, 1, 1), DateTime::local(2000, 1, 2));
  ExpensesWorkspace screen(money.context(core->repository));
  screen.resize(1280, 720);
  screen.show();
  spinUntil([&] { return expensesReady(screen); });
  QLineEdit* search = screen.findChild<SVInput*>(QStringLiteral("expenseSearch"))->lineEdit();
  const QString keys = QStringLiteral("vendor 1");
  int key = 0;
  for (auto _ : state) {
    if (key == keys.size()) {
      state.PauseTiming();
      search->clear();
      key = 0;
      state.ResumeTiming();
    }
    QTest::keyClick(search, keys.at(key++).toLatin1());
  }
  state.counters["rows"] = double(screen.state().loadedRows().size());
}
BENCHMARK(BM_ExpensesSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);

// "This month" as the dashboard asks for it, on a connection whose cache is ready.
void BM_ReportThisMonth(benchmark::State& state) {
  MoneyBusiness& money = MoneyBusiness::instance();
  std::unique_ptr<StorvellaDatabase> connection;
  std::unique_ptr<OfflineDataCore> core = money.freshCore(connection);
  const DateRange range =
      reportRange(RangePreset::thisMonth, money.clock.now(), CustomDates::initial(money.clock.now()));
  DashboardReport report = core->repository.loadDashboardReport(range.start, range.end);
  for (auto _ : state) report = core->repository.loadDashboardReport(range.start, range.end);
  state.counters["invoices"] = double(report.invoiceCount);
  state.counters["expense_rows"] = double(report.expenseRows.size());
}
BENCHMARK(BM_ReportThisMonth)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
