// What the screens' state costs: the facade's load over a large business (50,000
// products, 5,000 customers, 500,000 invoices with 1.5 million lines, their ledgers,
// payments and queue rows). STORVELLA_BENCH_SCALE=0.1 runs a tenth of it.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "business_generator.h"
#include "core/offline/drift/drift_campaign_audience_repository.h"
#include "core/offline/drift/drift_state_export_repository.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/drift/legacy_to_drift_migration_service.h"
#include "core/offline/drift/offline_state_drift_writer.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_backup_service.h"
#include "core/offline/offline_repository.h"
#include "core/offline/offline_store.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/security/pos_session_manager.h"

namespace {

// One generated business per process, shared by every benchmark below.
struct BenchBusiness {
  QTemporaryDir dir;
  std::unique_ptr<OfflineStore> store;
  std::unique_ptr<StorvellaDatabase> database;
  GeneratedBusiness generated;
  double residentAfterGenerationMiB = 0;

  BenchBusiness() {
    qputenv("STORVELLA_POS_DATA_DIR", dir.path().toUtf8());
    store = std::make_unique<OfflineStore>();
    database = std::make_unique<StorvellaDatabase>(StorvellaDatabase::pathIn(dir.path()));
    generated = generateBusiness(*database, *store, BusinessSize::fromEnvironment());
    residentAfterGenerationMiB = peakResidentMiB();
  }

  static BenchBusiness& instance() {
    static BenchBusiness business;
    return business;
  }
};

void BM_FacadeLoad(benchmark::State& state) {
  BenchBusiness& business = BenchBusiness::instance();
  OfflineBackupService backups([]() -> QCoro::Task<QString> { co_return QString(); });
  DriftStateExportRepository stateExport(*business.database);
  OfflineStateDriftWriter writer(*business.database);
  LegacyToDriftMigrationService migration(*business.store, *business.database, backups);
  DriftSyncWriteRepository syncWrite(*business.database);
  DriftCampaignAudienceRepository campaignAudience(*business.database, stateExport);
  InMemorySecureStorage secureStorage;
  SecureSessionStore sessionStore(secureStorage);
  PosSessionManager sessionManager(sessionStore);
  OfflineRepository repository({.store = business.store.get(),
                                .backupService = &backups,
                                .sessionManager = &sessionManager,
                                .stateExportRepository = &stateExport,
                                .stateWriter = &writer,
                                .legacyToDriftMigrationService = &migration,
                                .syncWriteRepository = &syncWrite,
                                .campaignAudienceRepository = &campaignAudience});
  qint64 records = 0;
  for (auto _ : state) {
    const std::optional<OfflineDatabaseState> loaded = repository.load();
    records = LegacyToDriftMigrationService::entityCount(*loaded);
    benchmark::DoNotOptimize(records);
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["table_rows"] = static_cast<double>(business.generated.rows);
  state.counters["generate_s"] = business.generated.seconds;
  state.counters["rss_after_generate_MiB"] = business.residentAfterGenerationMiB;
  state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_FacadeLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
