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

#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_data_core.h"
#include "core/offline/offline_store.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/security/pos_session_manager.h"
#include "core/onboarding/onboarding_profile.h"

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
  QString databasePath() const { return StorvellaDatabase::pathIn(dir_.path()); }
  OfflineRepository& repository() { return core_->repository; }
  OfflineDataCore& core() { return *core_; }
  StorvellaDatabase& database() { return *database_; }
  FixedClock& clock() { return clock_; }

 private:
  static std::unique_ptr<RealisticBusiness> open() {
    const std::optional<QString> source = sourcePath();
    if (!source) return nullptr;
    return std::unique_ptr<RealisticBusiness>(new RealisticBusiness(*source));
  }

  explicit RealisticBusiness(const QString& source) {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "bench_realistic";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
    qputenv("STORVELLA_POS_DATA_DIR", dir_.path().toUtf8());
    if (!QFile::copy(source, databasePath())) {
      std::fprintf(stderr, "bench_realistic: cannot copy %s\n", qPrintable(source));
      std::abort();
    }
    store_ = std::make_unique<OfflineStore>(clock_);
    database_ = std::make_unique<StorvellaDatabase>(databasePath());
    core_ = std::make_unique<OfflineDataCore>(
        OfflineDataCore::Services{*store_, *database_, backups_, sessionManager_, nullptr, clock_});
    OnboardingProfile onboarding;
    onboarding.businessName = QStringLiteral("Realistic Kirana");
    onboarding.businessTemplate = BusinessTemplate::generalRetail;
    onboarding.ownerName = QStringLiteral("Asha");
    onboarding.categoryLabel = QStringLiteral("Kirana / Grocery");
    QCoro::Task<OfflineDatabaseState> start = core_->repository.ensureInitialized(onboarding, "device-bench");
    QCoro::waitFor(start);
  }

  QTemporaryDir dir_;
  // The generator ends its history an hour before it ran; the clock starts at the time of
  // the copy and moves only when a benchmark moves it.
  FixedClock clock_{SystemClock::instance().now()};
  std::unique_ptr<OfflineStore> store_;
  std::unique_ptr<StorvellaDatabase> database_;
  OfflineBackupService backups_{
      []() -> QCoro::Task<QString> { co_return QStringLiteral("bench-backup-key"); }};
  InMemorySecureStorage secureStorage_;
  SecureSessionStore sessionStore_{secureStorage_};
  PosSessionManager sessionManager_{sessionStore_};
  std::unique_ptr<OfflineDataCore> core_;
};

// Skips the benchmark when no realistic business is set; else the business.
inline RealisticBusiness* realisticBusinessOrSkip(benchmark::State& state) {
  RealisticBusiness* business = RealisticBusiness::instance();
  if (business == nullptr)
    state.SkipWithError("STORVELLA_REALISTIC_DB is not set (run scripts/bench-realistic)");
  return business;
}
