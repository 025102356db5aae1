#pragma once

#include <QTemporaryDir>

#include <memory>

#include "business_generator.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_store.h"

// One generated business per benchmark process, in a data directory of its own, shared
// by every benchmark of the process.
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
