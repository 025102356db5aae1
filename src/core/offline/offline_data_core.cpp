/*
 * Builds the data core's members over the shared store and database, then hands the facade
 * pointers to them. The pointers lead into this object itself, so it has to stay in place for as
 * long as the facade is used.
 */
#include "core/offline/offline_data_core.h"

// Members are built in the header's declaration order, not this list's. stateExport must precede
// campaignAudience, which receives it, and services_ must precede repository, because
// dependencies() reads services_ while the facade is being built.
OfflineDataCore::OfflineDataCore(const Services& s)
    : stateExport(s.database),
      writer(s.database),
      migration(s.store, s.database, s.backups, s.clock),
      customerReads(s.database, s.clock),
      customerWrites(s.database, s.clock),
      expenseWrites(s.database, s.clock),
      billingRead(s.database),
      billingWrite(s.database, s.clock),
      services(s.database),
      inventoryRead(s.database),
      inventoryWrite(s.database, s.clock),
      syncRead(s.database),
      syncWrite(s.database, s.cloudClient, s.clock),
      campaignAudience(s.database, stateExport),
      reportsRead(s.database, s.clock),
      services_(s),
      repository(dependencies()) {}

// Each call builds a new struct, but its pointers lead to the same members. cloudClient is passed
// on as it came, so null stays null.
OfflineRepositoryDependencies OfflineDataCore::dependencies() {
  return {.store = &services_.store,
          .backupService = &services_.backups,
          .cloudClient = services_.cloudClient,
          .sessionManager = &services_.sessionManager,
          .stateExportRepository = &stateExport,
          .stateWriter = &writer,
          .legacyToDriftMigrationService = &migration,
          .customerReadRepository = &customerReads,
          .customerWriteRepository = &customerWrites,
          .expenseWriteRepository = &expenseWrites,
          .reportsReadRepository = &reportsRead,
          .billingReadRepository = &billingRead,
          .billingWriteRepository = &billingWrite,
          .serviceRepository = &services,
          .inventoryReadRepository = &inventoryRead,
          .inventoryWriteRepository = &inventoryWrite,
          .syncReadRepository = &syncRead,
          .syncWriteRepository = &syncWrite,
          .campaignAudienceRepository = &campaignAudience,
          .clock = &services_.clock};
}
