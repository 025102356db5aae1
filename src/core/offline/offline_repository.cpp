#include "core/offline/offline_repository.h"

#include <SQLiteCpp/Exception.h>

#include <stdexcept>

#include "core/offline/drift/drift_reports_read_repository.h"
#include "core/offline/drift/drift_state_export_repository.h"
#include "core/offline/drift/drift_sync_read_repository.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/drift/legacy_to_drift_migration_service.h"
#include "core/offline/offline_backup_service.h"
#include "core/offline/offline_helpers.h"
#include "core/offline/offline_store.h"
#include "core/values/state_error.h"

namespace {

template <class T>
T& required(T* dependency, const char* name) {
  if (dependency == nullptr) throw std::invalid_argument(std::string("OfflineRepository needs ") + name);
  return *dependency;
}

}  // namespace

OfflineRepository::OfflineRepository(const OfflineRepositoryDependencies& d)
    : store_(required(d.store, "the legacy store")),
      backupService_(required(d.backupService, "the backup service")),
      syncRead_(required(d.syncReadRepository, "the sync read repository")),
      syncWrite_(required(d.syncWriteRepository, "the sync write repository")),
      reportsRead_(required(d.reportsReadRepository, "the reports read repository")),
      stateExportRepository_(required(d.stateExportRepository, "the state export")),
      legacyToDriftMigrationService_(required(d.legacyToDriftMigrationService, "the migration service")),
      clock_(required(d.clock, "a clock")),
      updateBusinessProfileUseCase_(clock_),
      updateLanguagePreferenceUseCase_(clock_),
      queueWhatsAppCampaignUseCase_(clock_),
      saveHardwareSetupUseCase_(clock_),
      dispatchPrintJobsUseCase_(required(d.printGateway, "the print gateway"), clock_),
      billingRepository_(store_, required(d.billingReadRepository, "the billing read repository"),
                         required(d.billingWriteRepository, "the billing write repository"),
                         required(d.serviceRepository, "the service repository")),
      customerRepository_(store_, required(d.customerReadRepository, "the customer reads"),
                          required(d.customerWriteRepository, "the customer writes")),
      hardwareRepository_(store_, saveHardwareSetupUseCase_,
                          required(d.hardwareReadRepository, "the hardware read repository"),
                          required(d.printJobRepository, "the print job repository"),
                          dispatchPrintJobsUseCase_, clock_),
      inventoryRepository_(store_, required(d.inventoryReadRepository, "the inventory read repository"),
                           required(d.inventoryWriteRepository, "the inventory write repository")),
      marketingRepository_(store_, required(d.campaignAudienceRepository, "the campaign audience repository"),
                           required(d.syncWriteRepository, "the sync write repository"),
                           queueWhatsAppCampaignUseCase_),
      reportsRepository_(store_, required(d.reportsReadRepository, "the reports read repository"),
                         required(d.expenseWriteRepository, "the expense writes")),
      settingsRepository_(store_, required(d.syncWriteRepository, "the sync write repository"),
                          updateBusinessProfileUseCase_, updateLanguagePreferenceUseCase_),
      syncRepository_(d.cloudClient, required(d.sessionManager, "the session manager"), store_,
                      required(d.syncReadRepository, "the sync read repository"),
                      required(d.syncWriteRepository, "the sync write repository"), clock_) {
  // Accepted for the root state's wiring; the tables are written by the migration.
  required(d.stateWriter, "the state writer");
}

// A start may seed, replace or migrate the whole business: every area is told.
QCoro::Task<OfflineDatabaseState> OfflineRepository::ensureInitialized(OnboardingProfile profile,
                                                                       QString deviceId) {
  QCoro::Task<OfflineDatabaseState> start = initialize(std::move(profile), std::move(deviceId));
  return changes_.afterWrite(kEveryDataArea, std::move(start));
}

QCoro::Task<OfflineDatabaseState> OfflineRepository::initialize(OnboardingProfile profile, QString deviceId) {
  const std::optional<OfflineDatabaseState> stored = loadStoredForStart();
  if (stored && isOnboardedBusiness(*stored, profile)) {
    if (!store_.loadRecord(onboardingIdentityKey)) rememberOnboardingIdentity(profile);
    QCoro::Task<LegacyToDriftMigrationResult> migration = legacyToDriftMigrationService_.migrateIfNeeded();
    co_await migration;
    settingsRepository_.queueUnqueuedRows();
    co_return *stored;
  }

  const OfflineDatabaseState seed = seedOfflineState(profile, deviceId, clock_);
  // A lost legacy store must not take the business records with it: the tables stay
  // and the profiles are rebuilt around them.
  if (!stored && legacyToDriftMigrationService_.coreTablesHoldRecords()) {
    store_.save(seed);
    rememberOnboardingIdentity(profile);
    legacyToDriftMigrationService_.keepCoreTables();
    co_return seed;
  }

  // Another business takes this counter: the one it replaces goes to a backup of its
  // own first, so its sales are never lost. A failed backup stops the replacement.
  if (stored) {
    settingsRepository_.queueUnqueuedRows();  // so the backup holds them
    QCoro::Task<LocalBackupRecord> backup =
        backupService_.createBackup(stateExportRepository_.mergeInto(*stored), QStringLiteral("replaced"));
    co_await backup;
  }
  store_.save(seed);
  rememberOnboardingIdentity(profile);
  legacyToDriftMigrationService_.clearMigratedState();
  QCoro::Task<LegacyToDriftMigrationResult> migration = legacyToDriftMigrationService_.migrateIfNeeded();
  co_await migration;
  co_return seed;
}

std::optional<OfflineDatabaseState> OfflineRepository::load() {
  const std::optional<OfflineDatabaseState> stored = store_.load();
  if (!stored) return std::nullopt;
  return stateExportRepository_.mergeInto(*stored);
}

std::optional<ShellSnapshot> OfflineRepository::loadShellSnapshot() {
  const std::optional<OfflineDatabaseState> stored = store_.loadProfiles();
  if (!stored) return std::nullopt;
  ShellSnapshot snapshot;
  snapshot.deviceProfile = stored->deviceProfile;
  snapshot.businessProfile = stored->businessProfile;
  snapshot.hardwareProfile = stored->hardwareProfile;
  snapshot.cloudSession = stored->cloudSession;
  snapshot.role = stored->cloudSession.role.trimmed().toLower();
  snapshot.pendingSyncCount = syncWrite_.pendingSyncRowCount();
  snapshot.failedSyncCount = syncRead_.failedSyncRowCount();
  DriftReportsReadRepository::LowStockRead lowStock = reportsRead_.loadLowStock(ShellSnapshot::lowStockLimit);
  snapshot.lowStockItems = std::move(lowStock.items);
  snapshot.lowStockCount = lowStock.count;
  snapshot.creditCustomerCount = reportsRead_.countCustomersWithBalance();
  return snapshot;
}

LocalRecordCounts OfflineRepository::loadRecordCounts() { return reportsRead_.countRecords(); }

void OfflineRepository::clear() {
  changes_.afterWrite(kEveryDataArea, [this] {
    store_.clear();
    legacyToDriftMigrationService_.clearMigratedState();
  });
}

// A file that is not a database, rows that are not JSON, or profile rows of another
// shape would otherwise read as "another business" and empty the tables; refusing
// keeps both stores as they are.
std::optional<OfflineDatabaseState> OfflineRepository::loadStoredForStart() {
  try {
    return store_.load();
  } catch (const SQLite::Exception&) {
  } catch (const Json::exception&) {
  } catch (const UnreadableStoreError&) {
  }
  throw StateError(
      QStringLiteral("The saved business file storvella_pos.sqlite could not be read. Nothing was changed."));
}

// The same template, and the name either as it is now or as it was given at onboarding
// (the settings may have renamed the business since).
bool OfflineRepository::isOnboardedBusiness(const OfflineDatabaseState& stored,
                                            const OnboardingProfile& profile) {
  if (stored.businessProfile.businessTemplate != profile.businessTemplate) return false;
  if (stored.businessProfile.businessName == profile.businessName) return true;
  const std::optional<Json> identity = store_.loadRecord(onboardingIdentityKey);
  return identity && json::readText(json::field(*identity, "businessName")) == profile.businessName;
}

// Written with every seed (replacing the last business's) and once for a business
// stored before the record existed.
void OfflineRepository::rememberOnboardingIdentity(const OnboardingProfile& profile) {
  saveOnboardingIdentity(store_, profile.businessName, profile.businessTemplate);
}
