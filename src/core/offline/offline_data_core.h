#pragma once

#include "core/hardware/hardware_print_gateway.h"
#include "core/offline/drift/drift_billing_read_repository.h"
#include "core/offline/drift/drift_billing_write_repository.h"
#include "core/offline/drift/drift_cache_warmup.h"
#include "core/offline/drift/drift_campaign_audience_repository.h"
#include "core/offline/drift/drift_customer_read_repository.h"
#include "core/offline/drift/drift_customer_write_repository.h"
#include "core/offline/drift/drift_expense_write_repository.h"
#include "core/offline/drift/drift_hardware_read_repository.h"
#include "core/offline/drift/drift_inventory_read_repository.h"
#include "core/offline/drift/drift_inventory_write_repository.h"
#include "core/offline/drift/drift_print_job_repository.h"
#include "core/offline/drift/drift_reports_read_repository.h"
#include "core/offline/drift/drift_service_repository.h"
#include "core/offline/drift/drift_state_export_repository.h"
#include "core/offline/drift/drift_sync_read_repository.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/drift/legacy_to_drift_migration_service.h"
#include "core/offline/drift/offline_state_drift_writer.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_backup_service.h"
#include "core/offline/offline_repository.h"
#include "core/offline/offline_store.h"

// The data core over one legacy store and one database: every database repository, the
// state writer, the legacy migration and the facade, wired once in the order they need
// each other. The root state, the tests and the benchmarks build this instead of wiring
// the facade by hand. The services handed in must outlive it.
class OfflineDataCore {
 public:
  struct Services {
    OfflineStore& store;
    StorvellaDatabase& database;
    OfflineBackupService& backups;
    PosSessionManager& sessionManager;
    CloudSyncGateway* cloudClient = nullptr;
    const Clock& clock = SystemClock::instance();
    // The host's channels (may be null: no host, so every real print finds no driver).
    ChannelMessenger* messenger = nullptr;
    // Replaces the gateway over `messenger` (tests hand in a recording one).
    HardwarePrintGateway* printGateway = nullptr;
  };

  explicit OfflineDataCore(const Services& services);
  OfflineDataCore(const OfflineDataCore&) = delete;
  OfflineDataCore& operator=(const OfflineDataCore&) = delete;

  // What the facade is built from (tests take one out to see it refused).
  OfflineRepositoryDependencies dependencies();

  DriftStateExportRepository stateExport;
  OfflineStateDriftWriter writer;
  LegacyToDriftMigrationService migration;
  DriftCustomerReadRepository customerReads;
  DriftCustomerWriteRepository customerWrites;
  DriftExpenseWriteRepository expenseWrites;
  DriftBillingReadRepository billingRead;
  DriftBillingWriteRepository billingWrite;
  DriftServiceRepository services;
  DriftInventoryReadRepository inventoryRead;
  DriftInventoryWriteRepository inventoryWrite;
  DriftSyncReadRepository syncRead;
  DriftSyncWriteRepository syncWrite;
  DriftCampaignAudienceRepository campaignAudience;
  DriftReportsReadRepository reportsRead;
  DriftHardwareReadRepository hardwareRead;
  DriftPrintJobRepository printJobs;
  HardwarePrintGateway hostPrintGateway;
  // Run step by step while the loading screen shows (see DriftCacheWarmup).
  DriftCacheWarmup cacheWarmup;

 private:
  Services services_;

 public:
  OfflineRepository repository;
};
