// The dashboard report of the last 30 days and of all time: the first of a session, on
// a warm connection, and right after one sale committed by another connection.
#include "realistic_business.h"

namespace {

enum class Span { last30Days, allTime };

void BM_Realistic_Dashboard(benchmark::State& state, Span span, CallMoment moment) {
  RealisticBusiness* business = RealisticBusiness::instance();
  measureAt(state, moment, [&](RealisticCounter& counter) {
    std::optional<DateTime> start;
    std::optional<DateTime> end;
    if (span == Span::last30Days) {
      const DateTime now = business->clock().now();
      start = now.addDays(-30);
      end = now.addSeconds(1);
    }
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

}  // namespace
