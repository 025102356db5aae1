// Starting the counter on the realistic business: the shell's first read and the sync
// summary at the moments that used to count the queue afresh, the start up to the home
// dashboard's figures, and the first opening of a file that an older program left
// without the indexes and counts this one keeps.
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "realistic_business.h"

namespace {

void shellSnapshot(RealisticCounter& counter) {
  benchmark::DoNotOptimize(counter.repository().loadShellSnapshot());
}
void syncSummary(RealisticCounter& counter) {
  benchmark::DoNotOptimize(counter.repository().loadSyncSummary());
}

// BM_Realistic_StartReadAt/<read>_<moment>: the shell's read right after another
// connection's commit, and the sync summary as the first of a session and after such a
// commit. (The shell's first read of a session is BM_Realistic_SessionStart.)
const bool startReadsRegistered = [] {
  struct Read {
    const char* name;
    void (*read)(RealisticCounter&);
    CallMoment moment;
  };
  for (const Read read :
       {Read{"shell_snapshot_after_another_commit", shellSnapshot, CallMoment::afterAnotherCommit},
        Read{"sync_summary_first_of_session", syncSummary, CallMoment::firstOfSession},
        Read{"sync_summary_after_another_commit", syncSummary, CallMoment::afterAnotherCommit}}) {
    benchmark::RegisterBenchmark(
        (std::string("BM_Realistic_StartReadAt/") + read.name).c_str(),
        [read](benchmark::State& state) { measureAt(state, read.moment, read.read); })
        ->Apply(realisticTiming);
  }
  return true;
}();

// The home dashboard's two ranges at `now`: this calendar month and today.
std::pair<DateTime, DateTime> thisMonth(const DateTime& now) {
  const DateTime local = now.toLocal();
  const DateTime first = DateTime::local(local.year(), local.month(), 1);
  return {first, local.month() == 12 ? DateTime::local(local.year() + 1, 1, 1)
                                     : DateTime::local(local.year(), local.month() + 1, 1)};
}
std::pair<DateTime, DateTime> today(const DateTime& now) {
  const DateTime start = now.toLocal().startOfDay();
  return {start, start.addDays(1)};
}

// What the program does from its start to the home dashboard's figures: a new connection
// on the file, the start-up's preparation of the business and the shell's first read,
// then the dashboard's month and today, each on a connection of its own, as the home
// screen asks for them before the warm-up has built the caches.
void BM_Realistic_StartToDashboard(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  OnboardingProfile onboarding;
  onboarding.businessName = QStringLiteral("Realistic Kirana");
  onboarding.businessTemplate = BusinessTemplate::generalRetail;
  onboarding.ownerName = QStringLiteral("Asha");
  onboarding.categoryLabel = QStringLiteral("Kirana / Grocery");
  double shellMs = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto session = std::make_unique<RealisticCounter>(business->databasePath(), business->clock());
    QCoro::Task<OfflineDatabaseState> start =
        session->repository().ensureInitialized(onboarding, "device-bench");
    QCoro::waitFor(start);
    benchmark::DoNotOptimize(session->repository().loadShellSnapshot());
    shellMs = timer.nsecsElapsed() / 1e6;
    const DateTime now = business->clock().now();
    const auto [monthStart, monthEnd] = thisMonth(now);
    const auto [dayStart, dayEnd] = today(now);
    QCoro::Task<DashboardReport> month = session->repository().loadDashboardReportApart(monthStart, monthEnd);
    QCoro::Task<DashboardReport> day = session->repository().loadDashboardReportApart(dayStart, dayEnd);
    benchmark::DoNotOptimize(QCoro::waitFor(month));
    benchmark::DoNotOptimize(QCoro::waitFor(day));
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.counters["to_shell_ms"] = shellMs;
}
BENCHMARK(BM_Realistic_StartToDashboard)->Apply(realisticTiming);

// The first opening after an upgrade: the file as an older program left it (without the
// read indexes and the sync queue's counts), brought up to date on a thread of its own
// as the start-up does behind the loading screen. `longest_report_gap_ms` is the longest
// wait between two moves of the progress shown; `ui_open_ms` the UI thread's own opening
// of the file afterwards, the one step it takes in the upgrade.
void BM_Realistic_FirstOpenAfterUpgrade(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  double longestGapMs = 0, uiOpenMs = 0, lastShare = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StorvellaDatabase& database = business->database();
    for (const char* statement : storvella_schema::readIndexStatements()) {
      const std::string text(statement);
      const auto start = text.find("idx_");
      database.execute("DROP INDEX IF EXISTS " + text.substr(start, text.find(' ', start) - start));
    }
    for (const char* drop : {"DROP TRIGGER IF EXISTS pos_sync_queue_counts_insert",
                             "DROP TRIGGER IF EXISTS pos_sync_queue_counts_delete",
                             "DROP TRIGGER IF EXISTS pos_sync_queue_counts_update",
                             "DROP TABLE IF EXISTS pos_sync_queue_counts"})
      database.execute(drop);
    database.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    state.ResumeTiming();

    std::atomic<qint64> lastReport{0};
    std::atomic<qint64> longestGap{0};
    std::atomic<double> share{0};
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
      StorvellaDatabase::prepareFile(business->databasePath(), [&](double done) {
        const qint64 at = clock.nsecsElapsed();
        if (done <= share.load()) return;
        share = done;
        longestGap = std::max(longestGap.load(), at - lastReport.exchange(at));
      });
    });
    worker.join();
    longestGap = std::max(longestGap.load(), clock.nsecsElapsed() - lastReport.load());
    QElapsedTimer opening;
    opening.start();
    StorvellaDatabase uiConnection(business->databasePath());
    uiConnection.queryValue("SELECT 1");
    uiOpenMs = opening.nsecsElapsed() / 1e6;
    longestGapMs = longestGap.load() / 1e6;
    lastShare = share.load();
  }
  state.counters["longest_report_gap_ms"] = longestGapMs;
  state.counters["ui_open_ms"] = uiOpenMs;
  state.counters["last_share"] = lastShare;
}
BENCHMARK(BM_Realistic_FirstOpenAfterUpgrade)->Apply(realisticTiming)->Iterations(1);

}  // namespace
