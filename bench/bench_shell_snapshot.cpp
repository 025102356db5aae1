// What the shell pays around every screen, and what the legacy store's leftover lists
// cost the operations that need only its profiles.
//
// BM_ShellSnapshot_LargeBusiness: the shell snapshot over the large generated business
// (50,000 products, 5,000 customers, 500,000 invoices).
//
// The others run over a business whose legacy store held 100,000 invoices (one line
// each, 2,000 products, 500 customers, one queue row per invoice) and was migrated into
// the tables at its first start. "kept": the legacy store still holds those lists, as
// the migration leaves them; "profiles_only": the same tables beside a store that holds
// only the profiles. A sale, a catalogue search and the auto-sync summary on each, and
// the two reads of the stored state side by side (the whole state is what every
// operation read before the profile read existed).
//
// STORVELLA_BENCH_SCALE=0.1 runs a tenth of both businesses.

#include <benchmark/benchmark.h>

#include "bench_business.h"
#include "core/offline/offline_store.h"
#include "core/onboarding/onboarding_profile.h"

namespace {

double benchScale() {
  bool ok = false;
  const double scale = qEnvironmentVariable("STORVELLA_BENCH_SCALE").toDouble(&ok);
  return ok && scale > 0 ? scale : 1.0;
}

qint64 scaled(qint64 n) { return std::max<qint64>(1, static_cast<qint64>(n * benchScale())); }

// A legacy business: every invoice refers to a stored customer and product.
OfflineDatabaseState legacyBusiness(qint64 invoices, qint64 products, qint64 customers) {
  const DateTime start = DateTime::local(2024, 4, 1, 9, 0, 0);
  OfflineDatabaseState s;
  s.deviceProfile = {QStringLiteral("device-bench"), QStringLiteral("A1"), start};
  s.businessProfile.businessName = QStringLiteral("Legacy Kirana");
  s.businessProfile.ownerName = QStringLiteral("Asha");
  s.businessProfile.businessTemplate = BusinessTemplate::generalRetail;
  for (qint64 i = 0; i < products; ++i) {
    s.products.append({.localId = QStringLiteral("prod-%1").arg(i),
                       .name = QStringLiteral("Item %1").arg(i),
                       .category = QStringLiteral("Grocery"),
                       .unit = QStringLiteral("piece"),
                       .salePrice = double(10 + i % 500),
                       .currentStock = 1'000'000,
                       .minimumStock = double(i % 50 == 0 ? 2'000'000 : 5),
                       .updatedAt = start});
  }
  for (qint64 i = 0; i < customers; ++i) {
    s.customers.append({.localId = QStringLiteral("cust-%1").arg(i),
                        .name = QStringLiteral("Customer %1").arg(i),
                        .phone = QStringLiteral("9%1").arg(i, 9, 10, QLatin1Char('0'))});
  }
  for (qint64 i = 0; i < invoices; ++i) {
    const QString id = QStringLiteral("legacy-inv-%1").arg(i);
    const QString number = QStringLiteral("INV-24-A1-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    const DateTime at = start.addSeconds(i * 60);
    const double price = double(10 + i % 500);
    s.invoices.append({.localId = id,
                       .invoiceNumber = number,
                       .customerLocalId = QStringLiteral("cust-%1").arg(i % customers),
                       .subtotal = price,
                       .totalAmount = price,
                       .createdAt = at});
    s.invoiceItems.append({QStringLiteral("legacy-item-%1").arg(i), id,
                           QStringLiteral("prod-%1").arg(i % products), QStringLiteral("Item"), std::nullopt,
                           1, price, 0, 0, 0, price});
    s.syncQueue.append({QStringLiteral("sync-%1").arg(id), QStringLiteral("create_invoice"),
                        QStringLiteral("device-bench-%1").arg(id),
                        Json{{"invoiceNumber", number.toStdString()}},
                        i % 100 == 0 ? LocalSyncStatus::pending : LocalSyncStatus::synced, at, std::nullopt});
  }
  return s;
}

// One migrated legacy business in a data directory of its own.
struct MigratedLegacy {
  QTemporaryDir dir;
  FixedClock clock{DateTime::local(2025, 6, 1, 10, 0, 0)};
  std::unique_ptr<OfflineStore> store;
  std::unique_ptr<StorvellaDatabase> database;
  OfflineBackupService backups{[]() -> QCoro::Task<QString> { co_return QStringLiteral("bench-backup-key"); },
                               clock};
  InMemorySecureStorage secureStorage;
  SecureSessionStore sessionStore{secureStorage};
  PosSessionManager sessionManager{sessionStore};
  std::unique_ptr<OfflineDataCore> core;
  qint64 products = scaled(2'000);
  qint64 customers = scaled(500);
  qint64 sales = 0;

  explicit MigratedLegacy(bool keepLists) {
    qputenv("STORVELLA_POS_DATA_DIR", dir.path().toUtf8());
    store = std::make_unique<OfflineStore>(clock);
    database = std::make_unique<StorvellaDatabase>(StorvellaDatabase::pathIn(dir.path()));
    const OfflineDatabaseState legacy = legacyBusiness(scaled(100'000), products, customers);
    store->save(legacy);
    core = std::make_unique<OfflineDataCore>(
        OfflineDataCore::Services{*store, *database, backups, sessionManager, nullptr, clock});
    OnboardingProfile onboarding;
    onboarding.businessName = legacy.businessProfile.businessName;
    onboarding.businessTemplate = legacy.businessProfile.businessTemplate;
    onboarding.ownerName = legacy.businessProfile.ownerName;
    QCoro::Task<OfflineDatabaseState> start = core->repository.ensureInitialized(onboarding, "device-bench");
    QCoro::waitFor(start);
    if (!keepLists) store->save(*store->loadProfiles());
  }

  CreateLocalInvoiceInput nextSale() {
    clock.advanceMicroseconds(1'000'000);
    const qint64 n = sales++;
    CreateLocalInvoiceInput input;
    input.customerLocalId = QStringLiteral("cust-%1").arg(n % customers);
    input.paymentMethod = LocalPaymentMethod::cash;
    input.lines.append({BillingItemType::product, QStringLiteral("prod-%1").arg((n * 7919) % products),
                        QStringLiteral("Item"), std::nullopt, 1, 25, 5});
    return input;
  }

  static MigratedLegacy& instance(bool keepLists) {
    if (keepLists) {
      static MigratedLegacy kept(true);
      return kept;
    }
    static MigratedLegacy profilesOnly(false);
    return profilesOnly;
  }
};

void BM_ShellSnapshot_LargeBusiness(benchmark::State& state) {
  OfflineRepository& repository = BenchBusiness::instance().repository();
  for (auto _ : state) benchmark::DoNotOptimize(repository.loadShellSnapshot());
}
BENCHMARK(BM_ShellSnapshot_LargeBusiness)->Unit(benchmark::kMicrosecond)->MinTime(1);

void BM_Sale(benchmark::State& state, bool keepLists) {
  MigratedLegacy& b = MigratedLegacy::instance(keepLists);
  for (auto _ : state) benchmark::DoNotOptimize(b.core->repository.createLocalInvoice(b.nextSale()));
}
BENCHMARK_CAPTURE(BM_Sale, kept, true)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_Sale, profiles_only, false)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_CatalogueSearch(benchmark::State& state, bool keepLists) {
  MigratedLegacy& b = MigratedLegacy::instance(keepLists);
  for (auto _ : state)
    benchmark::DoNotOptimize(b.core->repository.searchCatalogItems(QStringLiteral("item 12")));
}
BENCHMARK_CAPTURE(BM_CatalogueSearch, kept, true)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_CatalogueSearch, profiles_only, false)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_AutoSyncSummary(benchmark::State& state, bool keepLists) {
  MigratedLegacy& b = MigratedLegacy::instance(keepLists);
  for (auto _ : state) benchmark::DoNotOptimize(b.core->repository.loadAutoSyncSummary());
}
BENCHMARK_CAPTURE(BM_AutoSyncSummary, kept, true)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_AutoSyncSummary, profiles_only, false)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_ShellSnapshot(benchmark::State& state, bool keepLists) {
  MigratedLegacy& b = MigratedLegacy::instance(keepLists);
  for (auto _ : state) benchmark::DoNotOptimize(b.core->repository.loadShellSnapshot());
}
BENCHMARK_CAPTURE(BM_ShellSnapshot, kept, true)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_ShellSnapshot, profiles_only, false)->Unit(benchmark::kMillisecond)->MinTime(1);

// The stored state as every operation read it before (all lists) and as it reads it now.
void BM_StoredState_Whole(benchmark::State& state) {
  MigratedLegacy& b = MigratedLegacy::instance(true);
  for (auto _ : state) benchmark::DoNotOptimize(requireOfflineState(*b.store));
}
BENCHMARK(BM_StoredState_Whole)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StoredState_Profiles(benchmark::State& state) {
  MigratedLegacy& b = MigratedLegacy::instance(true);
  for (auto _ : state) benchmark::DoNotOptimize(requireProfiles(*b.store));
}
BENCHMARK(BM_StoredState_Profiles)->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace
