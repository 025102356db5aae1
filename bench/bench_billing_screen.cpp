// The billing screen on a large business (50,000 products, 500,000 invoices): the
// invoice history's first page from the panel's construction to the drawn rows, the
// older read that built a full preview of each of the 500 invoices for comparison, and
// one keystroke in the catalogue search of the new-bill view with the picker's redraw.
// Each reports the longest UI-thread step (target: 100 ms).
// STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <memory>

#include "app/kit/sv_input.h"
#include "app/toolkit/file_dialogs.h"
#include "app/workspace_context.h"
#include "bench_business.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/support/timer_scheduler.h"
#include "features/billing/billing_workspace.h"
#include "features/billing/invoice_history_panel.h"

namespace {

double millisecondsOf(qint64 nanoseconds) { return double(nanoseconds) / 1e6; }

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

struct Harness {
  Harness() {
    static int argc = 1;
    static char name[] = "bench_billing_screen";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the business and the services outlive every widget.
    new QApplication(argc, argv);
    BenchBusiness& business = BenchBusiness::instance();
    // The caches are warmed first, as the root does while its loading screen shows.
    while (business.core->cacheWarmup.step()) {
    }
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
  NetworkStatusService network{TimerScheduler::system(),
                               QUrl(QStringLiteral("http://127.0.0.1:9/manifest.json")),
                               [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; }};
  CrashLogService crashLog;
  NoFileDialogs fileDialogs;
};

Harness& harness() {
  static Harness* instance = new Harness;
  return *instance;
}

void BM_BillingHistory_FirstPage(benchmark::State& state) {
  harness();
  double longest = 0;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    auto panel = std::make_unique<InvoiceHistoryPanel>(InvoiceHistoryPanel::Inputs{
        .repository = BenchBusiness::instance().repository(), .dateFilter = InvoiceDateFilter::all});
    panel->resize(1280, 720);
    panel->show();
    QCoreApplication::processEvents();
    const double ms = millisecondsOf(step.nsecsElapsed());
    longest = std::max(longest, ms);
    state.SetIterationTime(ms / 1e3);
    state.counters["rows"] = double(panel->model().entries().size());
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_BillingHistory_FirstPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The read the history used before: a whole preview (lines, receipt, print jobs) per row.
void BM_BillingHistory_PreviewsRead(benchmark::State& state) {
  harness();
  for (auto _ : state) {
    benchmark::DoNotOptimize(BenchBusiness::instance().repository().loadRecentInvoicePreviews().size());
  }
}
BENCHMARK(BM_BillingHistory_PreviewsRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BillingScreen_CatalogKeystroke(benchmark::State& state) {
  harness();
  auto workspace = std::make_unique<BillingWorkspace>(harness().context());
  workspace->resize(1280, 720);
  workspace->show();
  QCoreApplication::processEvents();
  QLineEdit* search = workspace->findChild<SVInput*>(QStringLiteral("catalogSearch"))->lineEdit();
  const QStringList typed{QStringLiteral("p"),    QStringLiteral("pr"),   QStringLiteral("pro"),
                          QStringLiteral("prod"), QStringLiteral("zzzz"), QString()};
  double longest = 0;
  int index = 0;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    search->setText(typed.at(index++ % typed.size()));
    QCoreApplication::processEvents();
    const double ms = millisecondsOf(step.nsecsElapsed());
    longest = std::max(longest, ms);
    state.SetIterationTime(ms / 1e3);
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_BillingScreen_CatalogKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(24);

}  // namespace
