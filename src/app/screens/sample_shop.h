#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "app/toolkit/file_dialogs.h"
#include "app/workspace_context.h"
#include "core/network/network_status_service.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/values/clock.h"

class CrashLogService;
class RootServices;

// A small grocery with a few weeks of sales, credit, payments and expenses, kept in a
// temporary data directory for the whole run, so the workspace screens can be drawn from
// the real data core. Its clock stands still on Wednesday 16 April 2025, 15:30.
class SampleShop {
 public:
  static SampleShop& instance();
  ~SampleShop();

  WorkspaceContext context(const QString& languageCode);
  const Clock& clock() const { return clock_; }
  const CrashLogService& crashLog() const;

 private:
  SampleShop();
  void store();

  QTemporaryDir dir_;
  FixedClock clock_;
  InMemorySecureStorage secureStorage_;
  std::unique_ptr<RootServices> services_;
  std::unique_ptr<NetworkStatusService> network_;
  DesktopFileDialogs fileDialogs_;
  OnboardingProfile profile_;
};
