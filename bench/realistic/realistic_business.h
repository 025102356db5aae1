#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>

#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_data_core.h"
#include "core/offline/offline_store.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/security/pos_session_manager.h"

// One counter program over a data directory: its own legacy store, its own connection to
// the database file (with the connection's TEMP caches) and the facade over them. Two
// counters on one directory are two sessions of the program on the same file.
class RealisticCounter {
 public:
  RealisticCounter(const QString& databasePath, FixedClock& clock)
      : store_(clock),
        database_(databasePath),
        core_(OfflineDataCore::Services{store_, database_, backups_, sessionManager_, nullptr, clock}) {}
  RealisticCounter(const RealisticCounter&) = delete;
  RealisticCounter& operator=(const RealisticCounter&) = delete;

  OfflineRepository& repository() { return core_.repository; }
  OfflineDataCore& core() { return core_; }
  StorvellaDatabase& database() { return database_; }
  OfflineStore& store() { return store_; }

 private:
  OfflineStore store_;
  StorvellaDatabase database_;
  OfflineBackupService backups_{
      []() -> QCoro::Task<QString> { co_return QStringLiteral("bench-backup-key"); }};
  InMemorySecureStorage secureStorage_;
  SecureSessionStore sessionStore_{secureStorage_};
  PosSessionManager sessionManager_{sessionStore_};
  OfflineDataCore core_;
};

// The realistic large business (50,000 products with real names and template fields,
// 500,000 invoices over three years, 1.2 KB queue payloads), made by the business-floor
// generator, opened as the database of a data directory of its own, as a shop's counter
// would open it. The source file is never written: each process works on a copy.
//
// STORVELLA_REALISTIC_DB names the generated file (scripts/bench-realistic makes it).
// Without it, every benchmark of this program reports that it was skipped.
class RealisticBusiness {
 public:
  static std::optional<QString> sourcePath() {
    const QString path = qEnvironmentVariable("STORVELLA_REALISTIC_DB");
    if (path.isEmpty() || !QFile::exists(path)) return std::nullopt;
    return path;
  }

  // The one business of this process, opened on first use; null when no file is set.
  static RealisticBusiness* instance() {
    static std::unique_ptr<RealisticBusiness> business = open();
    return business.get();
  }

  QString dataDirectory() const { return dir_.path(); }
  QString databasePath() const { return inPlace_ ? source_ : StorvellaDatabase::pathIn(dir_.path()); }
  // The counter every benchmark measures; its caches stay warm between benchmarks.
  RealisticCounter& counter() { return *counter_; }
  OfflineRepository& repository() { return counter_->repository(); }
  OfflineDataCore& core() { return counter_->core(); }
  StorvellaDatabase& database() { return counter_->database(); }
  FixedClock& clock() { return clock_; }

  // A new session of the program on the same file: a connection of its own, opened and
  // past the shell's first read (what the counter shows before any screen), with none
  // of the measured caches of the main counter.
  std::unique_ptr<RealisticCounter> openSession() {
    auto session = std::make_unique<RealisticCounter>(databasePath(), clock_);
    benchmark::DoNotOptimize(session->repository().loadShellSnapshot());
    return session;
  }

  // One five-line cash sale committed by a second counter on the same file: what the
  // main counter sees as another connection's (another program's) commit. The second
  // counter is a connection in this process; SQLite treats it as any other writer.
  void saleFromAnotherConnection() {
    if (!other_) other_ = openSession();
    other_->repository().createLocalInvoice(nextSale());
  }

  // A five-line cash sale to the walk-in customer one second after the last one: five
  // distinct products drawn from the whole catalogue, each as likely as another. Only
  // products with 200 or more in stock are drawn (the sale refuses what is not in stock),
  // enough for every sale of a run.
  CreateLocalInvoiceInput nextSale() {
    readSaleMaterial();
    clock_.advanceMicroseconds(1'000'000);
    std::uniform_int_distribution<qsizetype> pick(0, soldProducts_.size() - 1);
    CreateLocalInvoiceInput input;
    input.customerLocalId = walkInCustomer_;
    input.paymentMethod = LocalPaymentMethod::cash;
    while (input.lines.size() < 5) {
      const CreateLocalInvoiceLine& line = soldProducts_[pick(random_)];
      const bool taken = std::any_of(input.lines.cbegin(), input.lines.cend(), [&](const auto& other) {
        return other.itemLocalId == line.itemLocalId;
      });
      // Long runs sell the popular products out; the sale would then be refused.
      if (!taken && inStock(line.itemLocalId, 1 + input.lines.size() % 2)) input.lines.append(line);
    }
    for (qsizetype i = 0; i < input.lines.size(); ++i) input.lines[i].quantity = 1 + i % 2;
    return input;
  }

  // Whether the product holds `quantity` now, whichever counter sold from it.
  bool inStock(const QString& productLocalId, double quantity) {
    const SqlValue stock =
        database().queryValue("SELECT current_stock FROM pos_products WHERE local_id = ?", {productLocalId});
    if (const auto* real = std::get_if<double>(&stock)) return *real >= quantity;
    if (const auto* whole = std::get_if<qint64>(&stock)) return double(*whole) >= quantity;
    return false;
  }

  // Barcodes of the catalogue in a fixed shuffled order, for scans that hit.
  const QStringList& barcodes() {
    readSaleMaterial();
    return barcodes_;
  }

 private:
  static std::unique_ptr<RealisticBusiness> open() {
    const std::optional<QString> source = sourcePath();
    if (!source) return nullptr;
    return std::unique_ptr<RealisticBusiness>(new RealisticBusiness(*source));
  }

  // STORVELLA_REALISTIC_IN_PLACE=1 works on the named file itself, for a business too
  // large to copy (the 5,000,000-invoice one): the benchmarks then add their sales to it.
  explicit RealisticBusiness(const QString& source)
      : source_(source), inPlace_(qEnvironmentVariableIntValue("STORVELLA_REALISTIC_IN_PLACE") == 1) {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "bench_realistic";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
    qputenv("STORVELLA_POS_DATA_DIR", dir_.path().toUtf8());
    if (!inPlace_ && !QFile::copy(source, databasePath())) {
      std::fprintf(stderr, "bench_realistic: cannot copy %s\n", qPrintable(source));
      std::abort();
    }
    counter_ = std::make_unique<RealisticCounter>(databasePath(), clock_);
    OnboardingProfile onboarding;
    onboarding.businessName = QStringLiteral("Realistic Kirana");
    onboarding.businessTemplate = BusinessTemplate::generalRetail;
    onboarding.ownerName = QStringLiteral("Asha");
    onboarding.categoryLabel = QStringLiteral("Kirana / Grocery");
    QCoro::Task<OfflineDatabaseState> start = repository().ensureInitialized(onboarding, "device-bench");
    QCoro::waitFor(start);
  }

  // What the sales and scans draw from, read once with plain statements (not measured),
  // at the first sale or scan: a load measured in a fresh process does not carry it.
  void readSaleMaterial() {
    if (saleMaterialRead_) return;
    saleMaterialRead_ = true;
    StorvellaDatabase& db = database();
    walkInCustomer_ = std::get<QString>(db.queryValue(
        "SELECT local_id FROM pos_customers WHERE name = 'Walk-in Customer' ORDER BY local_id LIMIT 1"));
    // Every product with stock for a run, so a sale meets rarely sold products (their
    // pages cold) as often as popular ones.
    db.query(
        "SELECT local_id, name, hsn_code, sale_price, gst_rate FROM pos_products WHERE current_stock >= 200 "
        "ORDER BY rowid",
        {}, [&](const SQLite::Statement& row) {
          CreateLocalInvoiceLine sold;
          sold.itemType = BillingItemType::product;
          sold.itemLocalId = QString::fromStdString(row.getColumn(0).getString());
          sold.itemName = QString::fromStdString(row.getColumn(1).getString());
          if (!row.getColumn(2).isNull()) sold.hsnCode = QString::fromStdString(row.getColumn(2).getString());
          sold.unitPrice = row.getColumn(3).getDouble();
          sold.gstRate = row.getColumn(4).getDouble();
          soldProducts_.append(sold);
        });
    db.query("SELECT barcode FROM pos_products WHERE barcode IS NOT NULL", {},
             [&](const SQLite::Statement& row) {
               barcodes_.append(QString::fromStdString(row.getColumn(0).getString()));
             });
    std::shuffle(barcodes_.begin(), barcodes_.end(), random_);
  }

  QString source_;
  bool inPlace_ = false;
  QTemporaryDir dir_;
  // The generator ends its history an hour before it ran; the clock starts at the time of
  // the copy and moves only when a benchmark moves it.
  FixedClock clock_{SystemClock::instance().now()};
  std::unique_ptr<RealisticCounter> counter_;
  std::unique_ptr<RealisticCounter> other_;
  std::mt19937_64 random_{20261218};
  QString walkInCustomer_;
  bool saleMaterialRead_ = false;
  QList<CreateLocalInvoiceLine> soldProducts_;  // what sales draw from
  QStringList barcodes_;
};

// Skips the benchmark when no realistic business is set; else the business.
inline RealisticBusiness* realisticBusinessOrSkip(benchmark::State& state) {
  RealisticBusiness* business = RealisticBusiness::instance();
  if (business == nullptr)
    state.SkipWithError("STORVELLA_REALISTIC_DB is not set (run scripts/bench-realistic)");
  return business;
}

// When a screen's read is made: on a connection that has made it before, as the first
// read of a new session, or on a warm connection right after another connection (another
// program on the same file) committed one sale.
enum class CallMoment { warm, firstOfSession, afterAnotherCommit };

// Measures `call(counter)` at the given moment; opening the session and the other
// connection's sale are not measured.
template <class F>
void measureAt(benchmark::State& state, CallMoment moment, F call) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  if (moment != CallMoment::firstOfSession) call(business->counter());
  for (auto _ : state) {
    if (moment == CallMoment::firstOfSession) {
      state.PauseTiming();
      std::unique_ptr<RealisticCounter> session = business->openSession();
      state.ResumeTiming();
      call(*session);
      state.PauseTiming();
      session.reset();
      state.ResumeTiming();
      continue;
    }
    if (moment == CallMoment::afterAnotherCommit) {
      state.PauseTiming();
      try {
        business->saleFromAnotherConnection();
      } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        break;
      }
      state.ResumeTiming();
    }
    call(business->counter());
  }
}

// Every realistic benchmark: wall time in milliseconds, as the shop waits for it.
inline void realisticTiming(benchmark::internal::Benchmark* b) {
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}
