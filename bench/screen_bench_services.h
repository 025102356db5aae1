#pragma once

#include <QApplication>
#include <QUrl>

#include <chrono>
#include <memory>

#include "app/toolkit/file_dialogs.h"
#include "app/workspace_context.h"
#include "bench_business.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/support/timer_scheduler.h"
#include "core/values/clock.h"

// The offscreen application of a screen benchmark, made once.
inline QApplication& offscreenApplication(const char* programName) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(programName), nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: the GUI's devices must not outlive it during the exit handlers.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The large business and what a shell hands a screen besides the data core: a fixed
// clock, the crash log, the file dialogs and a network monitor that never reaches anything.
struct ScreenBenchServices {
  BenchBusiness& business = BenchBusiness::instance();
  FixedClock clock;
  CrashLogService crashLog{clock};
  DesktopFileDialogs fileDialogs;
  NetworkStatusService network{TimerScheduler::system(), QUrl(QStringLiteral("http://127.0.0.1:9/")),
                               [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; }};

  // A data core on a connection of its own, whose caches are still to build.
  std::unique_ptr<OfflineDataCore> freshCore(std::unique_ptr<StorvellaDatabase>& connection) {
    connection = std::make_unique<StorvellaDatabase>(StorvellaDatabase::pathIn(business.dir.path()));
    return std::make_unique<OfflineDataCore>(OfflineDataCore::Services{
        *business.store, *connection, business.backups, business.sessionManager, nullptr, clock});
  }

  WorkspaceContext context(OfflineRepository& repository, ShellRole role) {
    return WorkspaceContext{.repository = repository,
                            .changes = repository.changes(),
                            .sessionManager = business.sessionManager,
                            .network = network,
                            .crashLog = crashLog,
                            .fileDialogs = fileDialogs,
                            .role = role};
  }
};
