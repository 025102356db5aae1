// The stock workspace on a large business (50,000 products): opening it until the
// list shows, one keystroke in the search, and one stock adjustment with the list's
// update. Each reports the longest UI-thread step (target: 100 ms; the adjustment 30 ms).
// STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <memory>

#include "app/kit/sv_input.h"
#include "app/toolkit/file_dialogs.h"
#include "app/workspace_context.h"
#include "bench_business.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/support/timer_scheduler.h"
#include "features/stock/stock_workspace.h"
#include "ui_step_watch.h"

namespace {

// Stands in for the real dialogs: each request ends at once as if cancelled, so no benchmark can
// hang on a window waiting for a user.
class NoFileDialogs final : public FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> openFile(QWidget*, QString, QString) override {
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<QString>> saveFile(QWidget*, QString, QString, QString) override {
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<QString>> pickFolder(QWidget*, QString) override { co_return std::nullopt; }
  bool openUrl(const QUrl&) override { return false; }
};

// Members are constructed before the constructor body runs, so a new member that needs a running
// QApplication has to be created in the body, after the application.
struct Harness {
  Harness() {
    // QApplication keeps references to argc and argv for its whole life, so they are static;
    // locals would dangle once the constructor returns.
    static int argc = 1;
    static char name[] = "bench_stock_workspace";
    static char* argv[] = {name, nullptr};
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    // Offscreen lets the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the business and the services outlive every widget.
    new QApplication(argc, argv);
    // Touched here so that whatever the first use of the business costs falls outside the timed
    // loops.
    BenchBusiness::instance();
  }
  WorkspaceContext context() {
    BenchBusiness& business = BenchBusiness::instance();
    OnboardingProfile profile;
    profile.businessTemplate = BusinessTemplate::generalRetail;
    return WorkspaceContext{.repository = business.repository(),
                            .changes = business.repository().changes(),
                            .sessionManager = business.sessionManager,
                            .network = network,
                            .crashLog = crashLog,
                            .fileDialogs = fileDialogs,
                            .profile = profile};
  }
  // The probe ignores its URL and timeout and reports no connection, so a check never waits on a
  // real request.
  NetworkStatusService network{TimerScheduler::system(),
                               QUrl(QStringLiteral("http://127.0.0.1:9/manifest.json")),
                               [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; }};
  CrashLogService crashLog;
  NoFileDialogs fileDialogs;
};

// The first call builds everything; later calls return the same object. It is never deleted, so
// nothing in it is torn down at exit.
Harness& harness() {
  static Harness* instance = new Harness;
  return *instance;
}

std::unique_ptr<StockWorkspace> openWorkspace() {
  auto workspace = std::make_unique<StockWorkspace>(harness().context());
  workspace->resize(1280, 720);
  workspace->show();
  // Waits for the whole list, not just the first rows: callers read the catalogue directly, and a
  // late list would land in their timed steps.
  spinUntil([&] { return !workspace->state().loading && !workspace->state().wholeListPending(); });
  return workspace;
}

// Until the first rows show (target 50 ms) and until the whole list, read off the UI
// thread, is there (target 150 ms); the iteration's time is the whole list's.
void BM_StockWorkspace_Open(benchmark::State& state) {
  // Sets up the application and the business before the loop, otherwise the first iteration would
  // pay for them.
  harness();
  // All three are maxima over the iterations, so one slow opening shows even when the mean looks
  // fine.
  double longest = 0;
  double firstRows = 0;
  double wholeList = 0;
  for (auto _ : state) {
    StepWatch watch;
    QElapsedTimer whole;
    watch.start();
    whole.start();
    auto workspace = std::make_unique<StockWorkspace>(harness().context());
    workspace->resize(1280, 720);
    workspace->show();
    spinUntil([&] { return !workspace->state().loading; });
    // The same timer runs on, so the first rows' time is a part of the whole list's, not an
    // addition to it.
    firstRows = std::max(firstRows, millisecondsOf(whole.nsecsElapsed()));
    spinUntil([&] { return !workspace->state().wholeListPending(); });
    wholeList = std::max(wholeList, millisecondsOf(whole.nsecsElapsed()));
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
    watch.stop();
    longest = std::max(longest, watch.longestMilliseconds());
    state.counters["products"] = double(workspace->state().productCount());
  }
  state.counters["longest_ui_step_ms"] = longest;
  state.counters["first_rows_ms"] = firstRows;
  state.counters["whole_list_ms"] = wholeList;
}
// Manual time makes the library report what SetIterationTime received, which leaves out destroying
// the workspace at the end of each iteration.
BENCHMARK(BM_StockWorkspace_Open)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_StockWorkspace_SearchKeystroke(benchmark::State& state) {
  auto workspace = openWorkspace();
  QLineEdit* search = workspace->findChild<SVInput*>(QStringLiteral("stockSearch"))->lineEdit();
  // The last entry clears the search, so each round of five starts again from the full list and
  // every setText really changes the text. Twenty iterations make four rounds.
  const QStringList typed{QStringLiteral("p"), QStringLiteral("pr"), QStringLiteral("pro"),
                          QStringLiteral("prod"), QString()};
  double longest = 0;
  int index = 0;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    search->setText(typed.at(index++ % typed.size()));
    // Runs the events the new text has queued, so they count towards the keystroke.
    QCoreApplication::processEvents();
    const double ms = millisecondsOf(step.nsecsElapsed());
    longest = std::max(longest, ms);
    state.SetIterationTime(ms / 1e3);
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_StockWorkspace_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The facade's adjustment alone, without a screen: the floor under the one above (its
// transaction waits for the disk).
void BM_StockWorkspace_AdjustFacadeAlone(benchmark::State& state) {
  harness();
  OfflineRepository& repository = BenchBusiness::instance().repository();
  // Needs at least one product. The id is fetched before the loop, so the read is not timed.
  const QString productId = repository.loadStockListPage(0, 1).at(0).id;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    // Nothing is undone: each iteration adds another unit to the same product.
    repository.adjustStock({productId, 1, QStringLiteral("purchase")});
    state.SetIterationTime(double(step.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(BM_StockWorkspace_AdjustFacadeAlone)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

void BM_StockWorkspace_AdjustWithReload(benchmark::State& state) {
  auto workspace = openWorkspace();
  // A copy, because the adjustments below update the list this row comes from.
  const StockListItem item = workspace->state().catalog().items.at(0);
  double longest = 0;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    // What the flow does once its dialog has closed with +1.
    workspace->adjust(item, {1, QStringLiteral("purchase"), QString()});
    QCoreApplication::processEvents();
    const double ms = millisecondsOf(step.nsecsElapsed());
    longest = std::max(longest, ms);
    // SetIterationTime takes seconds: a step of 25 ms is passed as 0.025.
    state.SetIterationTime(ms / 1e3);
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_StockWorkspace_AdjustWithReload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
