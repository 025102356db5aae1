/*
 * Creates the application's services in one initializer list and connects them to each other.
 * Secure storage and the network service come from the options when given; otherwise a system one
 * is made and owned here.
 */
#include "app/root/root_services.h"

#include "core/network/network_status_service.h"
#include "core/security/system_secure_storage.h"
#include "core/storage/app_data_directory.h"

namespace {

// Returns null when the caller supplied a storage, so the owned pointer is filled exactly when the
// constructor has to fall back on it.
std::unique_ptr<SecureStorage> systemStorageUnless(SecureStorage* given) {
  if (given != nullptr) return nullptr;
  return std::make_unique<SystemSecureStorage>();
}

}  // namespace

// Members are built in the order the class declares them, whatever the order of this list, so a
// service must be declared after those it uses while being built.
RootServices::RootServices(const Options& options)
    : ownedSecureStorage_(systemStorageUnless(options.secureStorage)),
      clock(options.clock),
      crashLog(options.clock),
      secureSessionStore(options.secureStorage != nullptr ? *options.secureStorage : *ownedSecureStorage_),
      databaseKeyManager(secureSessionStore),
      deviceIdentity(secureSessionStore),
      sessionManager(secureSessionStore),
      offlineStore(options.clock),
      backupService([this] { return databaseKeyManager.loadOrCreateBackupKey(); }, options.clock),
      // Resolved when the first statement runs, not here.
      database([] { return StorvellaDatabase::pathIn(AppDataDirectory::storvellaDirectory()); }),
      notificationStore(database, options.clock),
      toastService(toastPlatform),
      http(cloud::makeNetworkAccessManager()),
      cloudClient(*http, &deviceIdentity, options.clock),
      dataCore({offlineStore, database, backupService, sessionManager, &cloudClient, options.clock,
                options.messenger, nullptr}),
      repository(dataCore.repository),
      schedulerOverride(options.scheduler),
      checkForUpdate(options.checkForUpdate),
      messenger(options.messenger),
      ownedNetwork_(options.network != nullptr ? nullptr : NetworkStatusService::makeSystem()),
      network(options.network != nullptr ? *options.network : *ownedNetwork_) {}

// The destructor's body runs before any member is destroyed, so the hook is disposed while the
// services still exist.
RootServices::~RootServices() { pushHook.dispose(); }
