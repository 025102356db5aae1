// Start-up of the root on a large business (50,000 products, 500,000 invoices): from
// starting the root's load to the first screen's data being ready (profile, session,
// the shell's snapshot), then the cache warm-up that runs while the loading screen
// shows. The longest gap between two turns of the event loop over the whole start is
// the longest single UI-thread step (target: under 100 ms).
// STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <memory>

#include "app/root/root_services.h"
#include "app/root/root_state.h"
#include "bench_business.h"
#include "ui_step_watch.h"

namespace {

// The loading screen's minimum is left out: it passes at the next turn of the event
// loop, so only the work is timed.
class ImmediateScheduler final : public TimerScheduler {
 public:
  std::unique_ptr<ScheduledTimer> once(std::chrono::milliseconds, std::function<void()> fire) override {
    auto handle = std::make_unique<Handle>();
    QTimer::singleShot(0, &handle->context, std::move(fire));
    return handle;
  }
  std::unique_ptr<ScheduledTimer> every(std::chrono::milliseconds, std::function<void()>) override {
    return nullptr;
  }
  const Clock& clock() const override { return SystemClock::instance(); }

 private:
  struct Handle final : ScheduledTimer {
    QObject context;  // the shot is dropped with it
  };
};

void BM_RootStartToFirstScreen(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench_root_start";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  BenchBusiness& business = BenchBusiness::instance();
  business.database->execute("PRAGMA wal_checkpoint(TRUNCATE)");
  InMemorySecureStorage secureStorage;
  // A counter that was started before: its onboarding file and its first preparation.
  {
    RootServices services({.secureStorage = &secureStorage});
    ImmediateScheduler scheduler;
    RootState root(services, scheduler);
    root.start();
    spinUntil([&] { return !root.loading(); });
  }
  double firstScreenMs = 0, warmupMs = 0, longestStep = 0;
  for (auto _ : state) {
    ImmediateScheduler scheduler;
    StepWatch watch;
    watch.start();
    QElapsedTimer whole;
    whole.start();
    RootServices services({.secureStorage = &secureStorage});
    RootState root(services, scheduler);
    root.start();
    spinUntil([&] { return !root.loading(); });
    firstScreenMs = millisecondsOf(whole.nsecsElapsed());
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
    // In the program the warm-up begins while the loading screen still shows.
    spinUntil([&] { return !root.warmingUp(); });
    warmupMs = millisecondsOf(whole.nsecsElapsed()) - firstScreenMs;
    watch.stop();
    longestStep = watch.longestMilliseconds();
  }
  state.counters["first_screen_data_ms"] = firstScreenMs;
  state.counters["warmup_after_ms"] = warmupMs;
  state.counters["longest_ui_step_ms"] = longestStep;
}
BENCHMARK(BM_RootStartToFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
