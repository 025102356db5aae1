#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/workspace_context.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "support/business_fixture.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"
#include "support/scripted_reachability.h"

// What a screen test builds a WorkspaceContext from: the data core over a temporary data
// directory (OfflineWorld), a network monitor on a scripted probe and hand-driven timers,
// the crash log in that directory, scripted file choosers, and the shell's callbacks,
// which only record what they were asked. Screen tests link app_code.
struct WorkspaceWorld {
  WorkspaceWorld() = default;
  // A screen that talks to the cloud gets the client the facade uses.
  explicit WorkspaceWorld(CloudSyncGateway* cloud) : offline(cloud) {}

  OfflineWorld offline;
  ManualScheduler scheduler;
  ScriptedReachability reachability;
  NetworkStatusService network{scheduler, QUrl(QStringLiteral("http://127.0.0.1:9/updates/manifest.json")),
                               reachability.probe()};
  CrashLogService crashLog{offline.clock};
  ScriptedFileDialogs fileDialogs;

  OnboardingProfile profile = onboardingOf(consistentBusiness());
  ShellRole role = ShellRole::owner;
  QString languageCode = QStringLiteral("en");

  // What the screen asked the shell for.
  int dataChangedCalls = 0;
  int syncStatusCalls = 0;
  QStringList appliedLanguages;
  QStringList openedModules;
  int logOutCalls = 0;
  int resetCalls = 0;

  // Stores the onboarded business (as the root does at start), so the facade's
  // writes find it.
  void initializeBusiness() {
    runTask(offline.repository.ensureInitialized(profile, QStringLiteral("device-7")));
  }

  WorkspaceContext context() {
    return WorkspaceContext{
        .repository = offline.repository,
        .changes = offline.repository.changes(),
        .cloudClient = offline.cloudClient,
        .sessionManager = offline.sessionManager,
        .network = network,
        .crashLog = crashLog,
        .fileDialogs = fileDialogs,
        .profile = profile,
        .role = role,
        .languageCode = languageCode,
        .dataChanged = [this] { ++dataChangedCalls; },
        .showSyncStatus = [this] { ++syncStatusCalls; },
        .applyLanguage = [this](const QString& code) { appliedLanguages.append(code); },
        .openModule = [this](const QString& key) { openedModules.append(key); },
        .logOut = [this] { ++logOutCalls; },
        .resetDeviceData = [this] { ++resetCalls; },
    };
  }
};
