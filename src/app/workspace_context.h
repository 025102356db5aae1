#pragma once

#include <QString>

#include <functional>

#include "app/shell_role.h"
#include "core/onboarding/onboarding_profile.h"

class ChannelMessenger;
class CloudSyncGateway;
class CrashLogService;
class DataChanges;
class FileDialogs;
class NetworkStatusService;
class OfflineRepository;
class PosSessionManager;

// What the shell hands every screen it builds: the long-lived services the root owns,
// who is signed in and in which language, and the shell's callbacks. A screen reaches
// nothing else. The services outlive every screen; the shell builds a new context
// (with the current role and language) each time it builds a module.
struct WorkspaceContext {
  OfflineRepository& repository;
  // The facade's change hub: which areas to reload after a write.
  DataChanges& changes;
  // Null on a counter built without the cloud.
  CloudSyncGateway* cloudClient = nullptr;
  PosSessionManager& sessionManager;
  NetworkStatusService& network;
  const CrashLogService& crashLog;
  FileDialogs& fileDialogs;
  // The host program's channels (the billing beep); null without a host.
  ChannelMessenger* hostChannels = nullptr;

  OnboardingProfile profile;
  ShellRole role = ShellRole::cashier;
  // "en", "hi", "mr" or "gu".
  QString languageCode = QStringLiteral("en");

  // The shell's callbacks; any may be left empty (the calls below then do nothing).
  // After a change of business data: the shell reloads and nudges automatic sync.
  std::function<void()> dataChanged;
  std::function<void()> showSyncStatus;
  // A language code; the shell re-labels itself in it.
  std::function<void(const QString& languageCode)> applyLanguage;
  // A module's key as the navigation names it ("catalog", "notificationSettings", ...).
  std::function<void(const QString& moduleKey)> openModule;
  std::function<void()> logOut;
  std::function<void()> resetDeviceData;

  bool isOwnerOrManager() const { return role == ShellRole::owner || role == ShellRole::manager; }

  void notifyDataChanged() const { call(dataChanged); }
  void requestSyncStatus() const { call(showSyncStatus); }
  void requestLanguage(const QString& code) const { call(applyLanguage, code); }
  void requestModule(const QString& moduleKey) const { call(openModule, moduleKey); }
  void requestLogOut() const { call(logOut); }
  void requestDeviceReset() const { call(resetDeviceData); }

 private:
  template <class F, class... Args>
  static void call(const F& callback, const Args&... args) {
    if (callback) callback(args...);
  }
};
