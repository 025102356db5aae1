// The notification engine as the shell runs it at every state load, on the large
// generated business (50,000 products, 500,000 invoices) with 30 products at or below
// their minimum, 5 failed queue rows and 2,000 low-stock rows of earlier days in the
// inbox. Target: one engine run within 20 ms.
//
// BM_NotificationEngine_Run: refreshFromState given the shell snapshot, its rows
//   already stored (the run at every reload).
// BM_NotificationEngine_FirstRun: the same on an empty inbox (20 low-stock rows and the
//   sync-failure row written, one toast).
// BM_NotificationEngine_SnapshotAndRun: the shell snapshot read and the run together.
//
// STORVELLA_BENCH_SCALE=0.1 runs a tenth of the business.

#include <benchmark/benchmark.h>

#include <QCoroTask>

#include <cstdlib>

#include "bench_business.h"
#include "core/notifications/local_notification_engine.h"

namespace {

// Toasts go nowhere: the benchmark measures the rules and the store.
class SilentToastPlatform final : public ToastPlatform {
 public:
  QCoro::Task<void> initialize(ToastIdentity) override { co_return; }
  QCoro::Task<void> show(ToastRequest) override { co_return; }
};

struct NotificationBench {
  BenchBusiness& business = BenchBusiness::instance();
  LocalNotificationRepository repository{*business.database};
  SilentToastPlatform platform;
  LocalOsNotificationService toasts{platform};
  LocalNotificationEngine engine{repository, toasts};
  ShellSnapshot snapshot;

  NotificationBench() {
    StorvellaDatabase& db = *business.database;
    db.transaction([&] {
      for (int i = 0; i < 30; ++i) {
        db.executeUpdate("UPDATE pos_products SET current_stock = ? WHERE local_id = ?",
                         {double(i % 6), QStringLiteral("prod-%1").arg(i * 997)});
      }
      db.executeUpdate(
          "UPDATE pos_sync_queue SET status = 'failed', error_message = 'rejected' "
          "WHERE rowid IN (SELECT rowid FROM pos_sync_queue LIMIT 5)");
    });
    seedHistory();
    snapshot = business.repository().loadShellSnapshot().value();
  }

  // Low-stock rows of products that were restocked since.
  void seedHistory() {
    StorvellaDatabase& db = *business.database;
    db.transaction([&] {
      for (int i = 0; i < 2000; ++i) {
        PosNotificationDraft draft;
        draft.userRole = QStringLiteral("owner");
        draft.type = PosNotificationType::lowStock;
        draft.severity = PosNotificationSeverity::warning;
        draft.title = QStringLiteral("Low stock");
        draft.source = QStringLiteral("local_inventory");
        draft.dedupeKey = QStringLiteral("low_stock:prod-%1").arg(40'000 + i);
        repository.upsertNotification(draft);
      }
    });
    repository.markRestockedLowStockResolved();
  }

  void run(const ShellSnapshot& state) {
    // Nothing here waits (the toasts go nowhere), so the run is complete when it returns.
    QCoro::Task<void> running = engine.refreshFromState(state);
    if (!running.isReady()) std::abort();
  }

  static NotificationBench& instance() {
    static NotificationBench bench;
    return bench;
  }
};

void BM_NotificationEngine_Run(benchmark::State& state) {
  NotificationBench& bench = NotificationBench::instance();
  bench.run(bench.snapshot);
  for (auto _ : state) bench.run(bench.snapshot);
  state.counters["lowStockRows"] = double(bench.snapshot.lowStockItems.size());
}
BENCHMARK(BM_NotificationEngine_Run)->Unit(benchmark::kMillisecond);

void BM_NotificationEngine_FirstRun(benchmark::State& state) {
  NotificationBench& bench = NotificationBench::instance();
  for (auto _ : state) {
    state.PauseTiming();
    bench.business.database->execute("DELETE FROM pos_notifications");
    state.ResumeTiming();
    bench.run(bench.snapshot);
  }
  bench.seedHistory();
}
BENCHMARK(BM_NotificationEngine_FirstRun)->Unit(benchmark::kMillisecond);

void BM_NotificationEngine_SnapshotAndRun(benchmark::State& state) {
  NotificationBench& bench = NotificationBench::instance();
  for (auto _ : state) {
    const std::optional<ShellSnapshot> snapshot = bench.business.repository().loadShellSnapshot();
    bench.run(*snapshot);
  }
}
BENCHMARK(BM_NotificationEngine_SnapshotAndRun)->Unit(benchmark::kMillisecond);

}  // namespace
