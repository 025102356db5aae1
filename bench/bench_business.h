#pragma once

#include <QTemporaryDir>

#include <memory>

#include "business_generator.h"
#include "core/offline/offline_data_core.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/security/pos_session_manager.h"

// One generated business per benchmark process, in a data directory of its own, shared
// by every benchmark of the process, with the data core (repositories and facade) over it.
struct BenchBusiness {
  QTemporaryDir dir;
  BusinessSize size = BusinessSize::fromEnvironment();
  std::unique_ptr<OfflineStore> store;
  std::unique_ptr<StorvellaDatabase> database;
  GeneratedBusiness generated;
  double residentAfterGenerationMiB = 0;
  OfflineBackupService backups{
      []() -> QCoro::Task<QString> { co_return QStringLiteral("bench-backup-key"); }};
  InMemorySecureStorage secureStorage;
  SecureSessionStore sessionStore{secureStorage};
  PosSessionManager sessionManager{sessionStore};
  std::unique_ptr<OfflineDataCore> core;

  BenchBusiness() {
    qputenv("STORVELLA_POS_DATA_DIR", dir.path().toUtf8());
    store = std::make_unique<OfflineStore>();
    database = std::make_unique<StorvellaDatabase>(StorvellaDatabase::pathIn(dir.path()));
    generated = generateBusiness(*database, *store, size);
    residentAfterGenerationMiB = peakResidentMiB();
    core = std::make_unique<OfflineDataCore>(
        OfflineDataCore::Services{*store, *database, backups, sessionManager});
  }

  OfflineRepository& repository() { return core->repository; }

  static BenchBusiness& instance() {
    static BenchBusiness business;
    return business;
  }
};
