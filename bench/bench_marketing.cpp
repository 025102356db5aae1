// The marketing page on the large business (50,000 products, 5,000 customers, 500,000
// invoices), the clock standing at its newest sale:
//
// BM_MarketingOpen: from creating the page to its first frame with the audience loaded
//   (every customer with the time of their newest invoice, the two audiences, the list).
// BM_MarketingAudienceSwitch: the "No purchase 30 days" type chip, then the
//   "All with phone" segment, then a search typed letter by letter, each redrawn.
//
// The counter longest_ui_step_ms is the longest time the event loop went without a turn
// (target: 100 ms). STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <memory>

#include "app/kit/sv_input.h"
#include "app/toolkit/file_dialogs.h"
#include "bench_business.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/support/timer_scheduler.h"
#include "features/growth/growth_pages.h"
#include "screen_bench_services.h"
#include "ui_step_watch.h"

namespace {

QApplication& application() { return offscreenApplication("bench_marketing"); }

struct MarketingBusiness : ScreenBenchServices {
  std::unique_ptr<OfflineDataCore> core;

  MarketingBusiness() {
    application();
    clock.set(DateTime::fromSeconds(
        std::get<qint64>(business.database->queryValue("SELECT max(created_at) FROM pos_invoices"))));
    core = std::make_unique<OfflineDataCore>(OfflineDataCore::Services{
        *business.store, *business.database, business.backups, business.sessionManager, nullptr, clock});
  }

  WorkspaceContext context() { return ScreenBenchServices::context(core->repository, ShellRole::owner); }

  std::unique_ptr<MarketingPage> openPage() {
    auto page = std::make_unique<MarketingPage>(context());
    page->resize(1280, 720);
    page->show();
    // Loaded once the list holds its rows (before, it says that nobody is found).
    spinUntil([&] {
      return page->findChild<QWidget*>(QStringLiteral("lastCustomerRow")) != nullptr ||
             !page->state().errorText.isEmpty();
    });
    QCoreApplication::processEvents();
    return page;
  }

  static MarketingBusiness& instance() {
    static MarketingBusiness marketing;
    return marketing;
  }
};

void BM_MarketingOpen(benchmark::State& state) {
  MarketingBusiness& world = MarketingBusiness::instance();
  double longest = 0;
  qsizetype withPhone = 0;
  qsizetype reEngagement = 0;
  for (auto _ : state) {
    StepWatch watch;
    watch.start();
    std::unique_ptr<MarketingPage> page = world.openPage();
    benchmark::DoNotOptimize(page->grab());
    watch.stop();
    if (!page->state().isLoaded()) state.SkipWithError("the marketing page did not load");
    withPhone = page->state().audience().withPhone.size();
    reEngagement = page->state().audience().reEngagement.size();
    longest = std::max(longest, watch.longestMilliseconds());
    state.PauseTiming();
    page.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["longest_ui_step_ms"] = longest;
  state.counters["customers_with_phone"] = double(withPhone);
  state.counters["re_engagement"] = double(reEngagement);
}
BENCHMARK(BM_MarketingOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// The facade's read alone: every customer with the time of their newest invoice.
void BM_CustomersWithNewestInvoice(benchmark::State& state) {
  MarketingBusiness& world = MarketingBusiness::instance();
  qsizetype rows = 0;
  for (auto _ : state) rows = world.core->repository.loadCustomersWithNewestInvoice().size();
  state.counters["customers"] = double(rows);
}
BENCHMARK(BM_CustomersWithNewestInvoice)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MarketingAudienceSwitch(benchmark::State& state) {
  MarketingBusiness& world = MarketingBusiness::instance();
  std::unique_ptr<MarketingPage> page = world.openPage();
  auto* chip = page->findChild<QPushButton*>(QStringLiteral("type-re_engagement"));
  auto* segment = page->findChild<QPushButton*>(QStringLiteral("mode-all_with_phone"));
  QLineEdit* search = page->findChild<SVInput*>(QStringLiteral("customerSearch"))->lineEdit();
  double longest = 0;
  for (auto _ : state) {
    StepWatch watch;
    watch.start();
    QTest::mouseClick(chip, Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mouseClick(segment, Qt::LeftButton);
    QCoreApplication::processEvents();
    search->clear();
    QCoreApplication::processEvents();
    // One letter per turn of the loop, as typing comes.
    for (QChar letter : QStringLiteral("cust 12")) {
      QTest::keyClick(search, letter.toLatin1());
      QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(page->grab());
    watch.stop();
    longest = std::max(longest, watch.longestMilliseconds());
  }
  state.counters["longest_ui_step_ms"] = longest;
}
BENCHMARK(BM_MarketingAudienceSwitch)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
