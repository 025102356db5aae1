// The dashboard report of the last 30 days and of all time: the first of a session, on
// a warm connection, and right after one sale committed by another connection. The home
// dashboard's own ranges, today and this calendar month, as the first of a session.
#include "realistic_business.h"

#include <algorithm>
#include <chrono>

namespace {

enum class Span { last30Days, allTime, today, thisMonth };

// The range a report of `span` asks for at `now` (none for all time).
std::pair<std::optional<DateTime>, std::optional<DateTime>> rangeOf(Span span, const DateTime& now) {
  const DateTime local = now.toLocal();
  switch (span) {
    case Span::last30Days: return {now.addDays(-30), now.addSeconds(1)};
    case Span::allTime: return {std::nullopt, std::nullopt};
    case Span::today: return {local.startOfDay(), local.startOfDay().addDays(1)};
    case Span::thisMonth: {
      const DateTime first = DateTime::local(local.year(), local.month(), 1);
      return {first, local.month() == 12 ? DateTime::local(local.year() + 1, 1, 1)
                                         : DateTime::local(local.year(), local.month() + 1, 1)};
    }
  }
  return {};
}

void BM_Realistic_Dashboard(benchmark::State& state, Span span, CallMoment moment) {
  RealisticBusiness* business = RealisticBusiness::instance();
  measureAt(state, moment, [&](RealisticCounter& counter) {
    const auto [start, end] = rangeOf(span, business->clock().now());
    benchmark::DoNotOptimize(counter.repository().loadDashboardReport(start, end));
  });
}
BENCHMARK_CAPTURE(BM_Realistic_Dashboard, 30_days_first_of_session, Span::last30Days,
                  CallMoment::firstOfSession)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_Dashboard, 30_days_warm, Span::last30Days, CallMoment::warm)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_Dashboard, 30_days_after_another_commit, Span::last30Days,
                  CallMoment::afterAnotherCommit)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_Dashboard, all_time_first_of_session, Span::allTime,
                  CallMoment::firstOfSession)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_Dashboard, all_time_warm, Span::allTime, CallMoment::warm)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_Dashboard, all_time_after_another_commit, Span::allTime,
                  CallMoment::afterAnotherCommit)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_Dashboard, today_first_of_session, Span::today, CallMoment::firstOfSession)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_Dashboard, this_month_first_of_session, Span::thisMonth,
                  CallMoment::firstOfSession)
    ->Apply(realisticTiming);

// The first report of a session through the entry a screen awaits: the figures are
// built in the thread pool on a connection of their own. Wall time to the figures;
// `ui_ms` is the longest single hold of the UI thread (the call up to its wait; taking
// the result back after it is a move).
void BM_Realistic_DashboardApart(benchmark::State& state, Span span) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  double longestUiMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<RealisticCounter> session = business->openSession();
    const auto [start, end] = rangeOf(span, business->clock().now());
    state.ResumeTiming();
    const auto called = std::chrono::steady_clock::now();
    QCoro::Task<DashboardReport> report = session->repository().loadDashboardReportApart(start, end);
    longestUiMs = std::max(
        longestUiMs,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - called).count());
    benchmark::DoNotOptimize(QCoro::waitFor(report));
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.counters["ui_ms"] = longestUiMs;
}
BENCHMARK_CAPTURE(BM_Realistic_DashboardApart, 30_days_first_of_session, Span::last30Days)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_DashboardApart, all_time_first_of_session, Span::allTime)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_DashboardApart, this_month_first_of_session, Span::thisMonth)
    ->Apply(realisticTiming);

}  // namespace
