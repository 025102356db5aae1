/*
 * Builds a complete offline data core over a temporary data directory, along with a sample state
 * to feed it. consistentBusiness() returns that state by value, and onboardingOf() takes from it a
 * profile with the same business name, owner and template. OfflineWorld constructs storage,
 * backups and sessions, hands them to core, and then binds references to core's own parts, so a
 * test works on the same objects the core uses. The world doesn't load the sample state by itself.
 */
#pragma once

#include <QDir>

#include <memory>

#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_backup_service.h"
#include "core/offline/offline_data_core.h"
#include "core/offline/offline_repository.h"
#include "core/offline/offline_store.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/security/pos_session_manager.h"
#include "support/recording_print_gateway.h"
#include "support/temp_data_dir.h"

// A small business whose lists all refer to each other correctly, with every kind of
// record, optional values both present and absent, and times with sub-second parts.
inline OfflineDatabaseState consistentBusiness() {
  // The fraction of t2 has digits below the millisecond, so storage that keeps only milliseconds
  // changes it (.123456 becomes .123) while t1's .750000 comes through intact.
  const DateTime t1 = DateTime::local(2025, 3, 1, 10, 20, 30, 750000);
  const DateTime t2 = DateTime::local(2025, 3, 2, 9, 0, 0, 123456);
  OfflineDatabaseState s;
  // Other records repeat these values as literals: A1 is part of both invoice numbers, and
  // device-7 begins the third string of both sync queue entries, so change them together.
  s.deviceProfile = {QStringLiteral("device-7"), QStringLiteral("A1"), t1};
  s.businessProfile.businessName = QStringLiteral("Sharma Kirana");
  s.businessProfile.ownerName = QStringLiteral("Asha");
  s.businessProfile.businessTemplate = BusinessTemplate::generalRetail;
  // cust-2 stands before cust-1, so a reader that sorts by id gives back a different order from
  // this list.
  s.customers = {
      {.localId = "cust-2",
       .name = "Bina",
       .phone = "9000000002",
       .email = "b@example.test",
       .outstandingBalance = 120.5,
       .cloudVersion = 3,
       .syncStatus = LocalSyncStatus::synced},
      {.localId = "cust-1", .name = "Anil", .phone = "9000000001", .gstNumber = "27ABCDE1234F1Z5"},
  };
  s.products = {
      {.localId = "prod-1",
       .name = "Rice",
       .category = "Grocery",
       .hsnCode = "1006",
       .unit = "kg",
       .salePrice = 55,
       .purchasePrice = 48.25,
       .gstRate = 5,
       .currentStock = 40,
       .minimumStock = 5,
       .barcode = "8901",
       .templateFields = {{"expiryDate", "2025-12-31"}},
       .cloudVersion = 2,
       .syncStatus = LocalSyncStatus::failed,
       .updatedAt = t1},
      {.localId = "prod-2",
       .name = "Phone",
       .category = "Electronics",
       .unit = "piece",
       .salePrice = 9999,
       .updatedAt = t2},
  };
  s.services = {{"svc-1", "Repair", "General", 300, LocalSyncStatus::pending}};
  s.productVariants = {{"var-1", "prod-1", "Size", "5 kg", LocalSyncStatus::synced}};
  s.productBatches = {{"batch-1", "prod-1", "B-7", t2, 10, LocalSyncStatus::pending},
                      {"batch-2", "prod-1", "B-8", std::nullopt, 4, LocalSyncStatus::pending}};
  s.productSerials = {{"serial-1", "prod-2", "IMEI-1", 12, LocalSyncStatus::synced}};
  s.invoices = {
      {.localId = "inv-1",
       .invoiceNumber = "INV-25-A1-000001",
       .customerLocalId = "cust-1",
       .subtotal = 110,
       .gstAmount = 5.5,
       .totalAmount = 115.5,
       .paymentMethod = LocalPaymentMethod::credit,
       .paymentStatus = "pending",
       .dueDate = t2,
       .notes = "Monthly",
       .createdAt = t1},
      {.localId = "inv-2",
       .invoiceNumber = "INV-25-A1-000002",
       .customerLocalId = "cust-2",
       .subtotal = 9999,
       .totalAmount = 9999,
       .paymentMethod = LocalPaymentMethod::upi,
       .createdAt = t2},
  };
  // The amounts agree with the invoices: item-1 is 2 x 55 = 110, 5% GST adds 5.5, and 115.5 is the
  // total of inv-1; item-2 is 1 x 9999 with no tax.
  s.invoiceItems = {
      {"item-1", "inv-1", "prod-1", "Rice", QStringLiteral("1006"), 2, 55, 5, 5.5, 0, 115.5},
      {"item-2", "inv-2", "prod-2", "Phone", std::nullopt, 1, 9999, 0, 0, 0, 9999},
  };
  s.payments = {{"pay-1", "inv-2", 9999, LocalPaymentMethod::upi, LocalSyncStatus::pending, t2}};
  s.stockLedger = {{"stock-1", "prod-1", "sale", -2, LocalSyncStatus::pending, t1}};
  // Amounts are signed: the invoice entry is +115.5 and the payment entry -10. credit-1 names its
  // invoice by number, not by local id.
  s.creditLedger = {
      {"credit-1", "cust-1", "invoice", 115.5, std::nullopt, QStringLiteral("INV-25-A1-000001"),
       LocalSyncStatus::pending, t1},
      {"credit-2", "cust-2", "payment", -10, LocalPaymentMethod::cash, std::nullopt, LocalSyncStatus::synced,
       t2},
  };
  s.expenses = {{"exp-1", "Rent", 5000, QStringLiteral("Landlord"), std::nullopt, LocalPaymentMethod::card,
                 LocalSyncStatus::pending, t2}};
  LocalPrintJob job;
  job.localId = "print-1";
  job.invoiceLocalId = "inv-1";
  job.invoiceNumber = "INV-25-A1-000001";
  job.printerAddress = "usb://1";
  job.receiptText = "Sharma Kirana\nTotal 115.50";
  job.status = LocalSyncStatus::failed;
  job.retryCount = 2;
  job.createdAt = t1;
  job.lastAttemptAt = t2;
  job.errorMessage = QStringLiteral("Paper out");
  s.printJobs = {job};
  // One entry is pending with a payload and no error; the other has failed, with an empty payload
  // and an error text.
  s.syncQueue = {{"sync-inv-1", "create_invoice", "device-7-inv-1",
                  Json{{"invoiceNumber", "INV-25-A1-000001"}}, LocalSyncStatus::pending, t1, std::nullopt},
                 {"sync-cust-2", "create_customer", "device-7-cust-2", Json::object(),
                  LocalSyncStatus::failed, t2, QStringLiteral("Rejected")}};
  return s;
}

inline OnboardingProfile onboardingOf(const OfflineDatabaseState& state) {
  OnboardingProfile profile;
  profile.categoryLabel = QStringLiteral("Kirana / Grocery");
  profile.businessTemplate = state.businessProfile.businessTemplate;
  profile.businessName = state.businessProfile.businessName;
  profile.ownerName = state.businessProfile.ownerName;
  return profile;
}

// Everything the root state would build over one data directory, with a fixed clock
// and in-memory secure storage; without a cloud client unless one is given.
struct OfflineWorld {
  OfflineWorld() = default;
  // The world doesn't own the client, which must outlive it, since core is built with this
  // pointer.
  explicit OfflineWorld(CloudSyncGateway* cloud) : cloudClient(cloud) {}
  // The same counter started again on the files of an earlier world (or process).
  explicit OfflineWorld(const QString& existingDataDirectory) : dir(existingDataDirectory) {}

  // Members are built in declaration order, so the order here matters: database reads its path
  // from dir, core takes the objects above it, and the references at the end bind to parts of
  // core. Moving one above what it uses would read an object not yet constructed. Destruction runs
  // in reverse, so dir goes after database and core.
  CloudSyncGateway* cloudClient = nullptr;
  TempDataDir dir;
  FixedClock clock{DateTime::local(2025, 4, 1, 12, 0, 0)};
  OfflineStore store{clock};
  StorvellaDatabase database{StorvellaDatabase::pathIn(dir.path())};
  // The key is the same on each call and in each world, so a second world started on the same
  // files is given the key the first one had.
  OfflineBackupService backups{[]() -> QCoro::Task<QString> { co_return QStringLiteral("test-backup-key"); },
                               clock};
  InMemorySecureStorage secureStorage;
  SecureSessionStore sessionStore{secureStorage};
  PosSessionManager sessionManager{sessionStore};
  // Receipts go to a recording gateway instead of a host.
  RecordingPrintGateway printGateway;
  // The print gateway goes in by address, so answers scripted or a hold set on printGateway after
  // construction still apply to what core prints.
  OfflineDataCore core{
      {store, database, backups, sessionManager, cloudClient, clock, nullptr, &printGateway}};
  // Short names for what the tests reach into.
  DriftStateExportRepository& stateExport = core.stateExport;
  OfflineStateDriftWriter& writer = core.writer;
  LegacyToDriftMigrationService& migration = core.migration;
  DriftCustomerReadRepository& customerReads = core.customerReads;
  DriftCustomerWriteRepository& customerWrites = core.customerWrites;
  DriftExpenseWriteRepository& expenseWrites = core.expenseWrites;
  DriftBillingReadRepository& billingRead = core.billingRead;
  DriftBillingWriteRepository& billingWrite = core.billingWrite;
  DriftServiceRepository& services = core.services;
  DriftInventoryReadRepository& inventoryRead = core.inventoryRead;
  DriftInventoryWriteRepository& inventoryWrite = core.inventoryWrite;
  DriftSyncWriteRepository& syncWrite = core.syncWrite;
  DriftCampaignAudienceRepository& campaignAudience = core.campaignAudience;
  DriftHardwareReadRepository& hardwareRead = core.hardwareRead;
  DriftPrintJobRepository& printJobs = core.printJobs;
  OfflineRepository& repository = core.repository;

  // File names without their path, sorted by name; the list is empty when the backups folder
  // doesn't exist.
  QStringList backupFiles() const {
    return QDir(dir.filePath(QStringLiteral("backups"))).entryList(QDir::Files, QDir::Name);
  }
  // The table name is pasted into the SQL because an identifier can't be a bound parameter, so
  // pass a literal table name. std::get throws if the result isn't an integer.
  qint64 count(const char* table) {
    return std::get<qint64>(database.queryValue(std::string("SELECT COUNT(*) FROM ") + table));
  }
};
