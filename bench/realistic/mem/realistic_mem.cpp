// One load of the realistic business in a fresh process: its time and the peak resident
// memory while it runs, printed as one JSON object.
//
//   realistic_mem load|stocklist|start      (STORVELLA_REALISTIC_DB names the generated file)
//
// The peak is the kernel's high-water mark of this process, reset after the business is
// opened, so it covers the load and what the process already held, not the opening.
// `start` is a fresh counter's start instead, peak from the process's own start: the
// shell's first read, the cache warm-up to its end and the home dashboard's figures;
// `held_rss_kb` is what the process still holds after it, `sqlite_kb` SQLite's share.
#include <QElapsedTimer>

#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/support/memory_release.h"
#include "realistic_business.h"

namespace {

long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what != "load" && what != "stocklist" && what != "start") {
    std::fprintf(stderr, "usage: realistic_mem load|stocklist|start\n");
    return 2;
  }
  RealisticBusiness* business = RealisticBusiness::instance();
  if (business == nullptr) {
    std::fprintf(stderr, "realistic_mem: STORVELLA_REALISTIC_DB is not set\n");
    return 2;
  }
  const bool reset = what != "start" && resetPeak();
  const long before = statusKb("VmRSS");
  QElapsedTimer timer;
  timer.start();
  qsizetype rows = 0;
  long peak = 0;
  double seconds = 0;
  if (what == "load") {
    const std::optional<OfflineDatabaseState> state = business->repository().load();
    seconds = timer.nsecsElapsed() / 1e9;
    peak = statusKb("VmHWM");
    rows = state ? state->products.size() + state->invoices.size() + state->syncQueue.size() : 0;
  } else if (what == "start") {
    OfflineRepository& repository = business->repository();
    benchmark::DoNotOptimize(repository.loadShellSnapshot());
    const long beforeWarmup = statusKb("VmRSS");
    const long long sqliteBeforeWarmup = sqlite3_memory_used() / 1024;
    while (business->core().cacheWarmup.step(std::chrono::milliseconds(50))) ++rows;
    // As the program does when its warm-up ends (one step of the UI thread).
    // The release runs on a thread of its own, as in the program: `release_ms` is its
    // length, `longest_wait_ms` the longest this thread waited for memory meanwhile.
    QElapsedTimer releasing;
    releasing.start();
    std::atomic<bool> released{false};
    std::thread worker([&released] {
      releaseFreedMemory();
      released = true;
    });
    double longestWaitMs = 0;
    std::mt19937 sizes(5);
    std::vector<std::unique_ptr<char[]>> kept(64);
    for (std::size_t i = 0; !released; ++i) {
      QElapsedTimer one;
      one.start();
      kept[i % kept.size()] = std::make_unique<char[]>(16 + sizes() % 2000);
      longestWaitMs = std::max(longestWaitMs, one.nsecsElapsed() / 1e6);
    }
    worker.join();
    const double releaseMs = releasing.nsecsElapsed() / 1e6;
    const long afterWarmup = statusKb("VmRSS");
    const DateTime now = business->clock().now().toLocal();
    const DateTime month = DateTime::local(now.year(), now.month(), 1);
    QCoro::Task<DashboardReport> monthReport = repository.loadDashboardReportApart(month, now.addDays(1));
    QCoro::Task<DashboardReport> todayReport =
        repository.loadDashboardReportApart(now.startOfDay(), now.startOfDay().addDays(1));
    benchmark::DoNotOptimize(QCoro::waitFor(monthReport));
    benchmark::DoNotOptimize(QCoro::waitFor(todayReport));
    seconds = timer.nsecsElapsed() / 1e9;
    peak = statusKb("VmHWM");
    const long held = statusKb("VmRSS");
    const long long sqliteKb = sqlite3_memory_used() / 1024;
    // Then the screens a shop opens next: the credit list and the all-time report.
    benchmark::DoNotOptimize(repository.searchCustomerCredits());
    QCoro::Task<DashboardReport> allTime = repository.loadDashboardReportApart(std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(QCoro::waitFor(allTime));
    benchmark::DoNotOptimize(repository.loadDashboardReport(std::nullopt, std::nullopt));
    // Where SQLite's share lies: the pages of each temporary table (the caches).
    try {
      business->database().query(
          "SELECT name, sum(pgsize) FROM dbstat('temp') GROUP BY name ORDER BY 2 DESC LIMIT 8", {},
          [](const SQLite::Statement& row) {
            std::fprintf(stderr, "temp %s: %lld KiB\n", row.getColumn(0).getString().c_str(),
                         (long long)(row.getColumn(1).getInt64() / 1024));
          });
    } catch (const std::exception&) {
      // No dbstat in this SQLite.
    }
    const long afterScreensPeak = statusKb("VmHWM");
    const long afterScreens = statusKb("VmRSS");
    const long long heapInUse = (long long)(mallinfo2().uordblks / 1024);
    malloc_trim(0);
    std::printf(
        "{\"what\": \"start\", \"warmup_steps\": %lld, \"seconds\": %.4f, \"peak_rss_kb\": %ld, "
        "\"held_rss_kb\": %ld, \"sqlite_kb\": %lld, \"before_warmup_rss_kb\": %ld, "
        "\"before_warmup_sqlite_kb\": %lld, \"after_screens_peak_rss_kb\": %ld, "
        "\"after_screens_held_rss_kb\": %ld, \"after_screens_sqlite_kb\": %lld, \"heap_in_use_kb\": %lld, "
        "\"held_after_trim_kb\": %ld, \"release_ms\": %.1f, \"longest_wait_ms\": %.2f, "
        "\"after_warmup_rss_kb\": %ld}\n",
        (long long)rows, seconds, peak, held, sqliteKb, beforeWarmup, sqliteBeforeWarmup, afterScreensPeak,
        afterScreens, (long long)(sqlite3_memory_used() / 1024), heapInUse, statusKb("VmRSS"), releaseMs,
        afterWarmup);
    return 0;
  } else {
    rows = business->repository().searchStockItems().size();
    seconds = timer.nsecsElapsed() / 1e9;
    peak = statusKb("VmHWM");
  }
  std::printf(
      "{\"what\": \"%s\", \"rows\": %lld, \"seconds\": %.4f, \"rss_before_kb\": %ld, "
      "\"peak_rss_kb\": %ld, \"peak_reset\": %s}\n",
      what.c_str(), (long long)rows, seconds, before, peak, reset ? "true" : "false");
  // Returning lets the business remove its copy of the file.
  return 0;
}
