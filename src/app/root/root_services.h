#pragma once

#include <QNetworkAccessManager>

#include <memory>

#include "app/toolkit/file_dialogs.h"
#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/notifications/fcm_push_notification_service.h"
#include "core/notifications/local_notification_repository.h"
#include "core/notifications/local_os_notification_service.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_backup_service.h"
#include "core/offline/offline_data_core.h"
#include "core/offline/offline_store.h"
#include "core/onboarding/onboarding_store.h"
#include "core/security/device_identity_service.h"
#include "core/security/local_database_key_manager.h"
#include "core/security/pos_session_manager.h"
#include "core/security/secure_storage.h"
#include "core/update/update_service.h"
#include "core/values/clock.h"

class ChannelMessenger;
class NetworkStatusService;
class TimerScheduler;

// Every long-lived service of the application, made once and in the order they need
// each other. Construction touches no file, database, secure storage or network: the
// database opens on its first statement and the data directory is resolved on first use.
class RootServices {
 public:
  struct Options {
    // The secure storage to use; null takes the system's (keychain or owner-only file).
    SecureStorage* secureStorage = nullptr;
    const Clock& clock = SystemClock::instance();
    // The host's channels; null without a host.
    ChannelMessenger* messenger = nullptr;
    // The shell's network monitor and timers; null makes the program's own monitor and
    // takes the system's timers.
    NetworkStatusService* network = nullptr;
    TimerScheduler* scheduler = nullptr;
    // The shell's update check; empty: the real check against the manifest address.
    std::function<QCoro::Task<UpdateCheckResult>()> checkForUpdate;
  };

  explicit RootServices(const Options& options);
  ~RootServices();
  RootServices(const RootServices&) = delete;
  RootServices& operator=(const RootServices&) = delete;

 private:
  std::unique_ptr<SecureStorage> ownedSecureStorage_;

 public:
  const Clock& clock;
  CrashLogService crashLog;
  OnboardingStore onboardingStore;
  SecureSessionStore secureSessionStore;
  LocalDatabaseKeyManager databaseKeyManager;
  DeviceIdentityService deviceIdentity;
  PosSessionManager sessionManager;
  OfflineStore offlineStore;
  OfflineBackupService backupService;
  StorvellaDatabase database;
  LocalNotificationRepository notificationStore;
  // Made at the first toast, not here.
  DeferredToastPlatform toastPlatform;
  LocalOsNotificationService toastService;
  FcmPushNotificationService pushHook;
  // No cookie jar, TLS verified, the cloud's time limits (see makeNetworkAccessManager).
  std::unique_ptr<QNetworkAccessManager> http;
  HttpCloudSyncClient cloudClient;
  // The database repositories, the state writer, the migration and the facade.
  OfflineDataCore dataCore;
  OfflineRepository& repository;
  DesktopFileDialogs fileDialogs;
  TimerScheduler* schedulerOverride;
  std::function<QCoro::Task<UpdateCheckResult>()> checkForUpdate;
  // The host's channels (the beep, printing); null when run without the host.
  ChannelMessenger* messenger;

 private:
  std::unique_ptr<NetworkStatusService> ownedNetwork_;

 public:
  // The network monitor: the one given in the options, else the program's own.
  NetworkStatusService& network;
};
