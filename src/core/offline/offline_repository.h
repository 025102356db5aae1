#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

#include "core/offline/data_changes.h"
#include "core/offline/offline_database_state.h"
#include "core/offline/offline_helpers.h"
#include "core/offline/repositories/billing_repository.h"
#include "core/offline/repositories/customer_repository.h"
#include "core/offline/repositories/hardware_repository.h"
#include "core/offline/repositories/inventory_repository.h"
#include "core/offline/repositories/marketing_repository.h"
#include "core/offline/repositories/reports_repository.h"
#include "core/offline/repositories/settings_repository.h"
#include "core/offline/repositories/sync_repository.h"
#include "core/offline/shell_snapshot.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/sync/auto_sync_target.h"
#include "core/values/clock.h"

class CloudSyncGateway;
class DriftCustomerReadRepository;
class DriftCustomerWriteRepository;
class DriftExpenseWriteRepository;
class DriftReportsReadRepository;
class DriftBillingReadRepository;
class DriftBillingWriteRepository;
class DriftServiceRepository;
class DriftInventoryReadRepository;
class DriftInventoryWriteRepository;
class DriftCampaignAudienceRepository;
class DriftHardwareReadRepository;
class DriftPrintJobRepository;
class HardwarePrintGateway;
class DriftStateExportRepository;
class DriftSyncReadRepository;
class DriftSyncWriteRepository;
class LegacyToDriftMigrationService;
class OfflineBackupService;
class OfflineStateDriftWriter;
class OfflineStore;
class PosSessionManager;

// What the root state hands the facade. Everything is owned by the root state and must
// outlive the facade; every pointer but the cloud client is required.
struct OfflineRepositoryDependencies {
  OfflineStore* store = nullptr;
  OfflineBackupService* backupService = nullptr;
  CloudSyncGateway* cloudClient = nullptr;
  PosSessionManager* sessionManager = nullptr;
  DriftStateExportRepository* stateExportRepository = nullptr;
  OfflineStateDriftWriter* stateWriter = nullptr;
  LegacyToDriftMigrationService* legacyToDriftMigrationService = nullptr;
  DriftCustomerReadRepository* customerReadRepository = nullptr;
  DriftCustomerWriteRepository* customerWriteRepository = nullptr;
  DriftExpenseWriteRepository* expenseWriteRepository = nullptr;
  DriftReportsReadRepository* reportsReadRepository = nullptr;
  DriftBillingReadRepository* billingReadRepository = nullptr;
  DriftBillingWriteRepository* billingWriteRepository = nullptr;
  DriftServiceRepository* serviceRepository = nullptr;
  DriftInventoryReadRepository* inventoryReadRepository = nullptr;
  DriftInventoryWriteRepository* inventoryWriteRepository = nullptr;
  DriftSyncReadRepository* syncReadRepository = nullptr;
  DriftSyncWriteRepository* syncWriteRepository = nullptr;
  DriftCampaignAudienceRepository* campaignAudienceRepository = nullptr;
  DriftHardwareReadRepository* hardwareReadRepository = nullptr;
  DriftPrintJobRepository* printJobRepository = nullptr;
  HardwarePrintGateway* printGateway = nullptr;
  const Clock* clock = &SystemClock::instance();
};

// The one object through which screens and background services read and change the
// business's data. It keeps nothing between calls: every operation starts from the
// legacy store (profiles, session) and the tables (business records). Every write
// tells its areas through changes() once it has committed.
class OfflineRepository final : public AutoSyncTarget {
 public:
  // Key of the record that keeps the business name and template given at onboarding
  // beside the stored profiles.
  static constexpr const char* onboardingIdentityKey = onboardingIdentityRecordKey;

  // Throws std::invalid_argument naming a missing dependency.
  explicit OfflineRepository(const OfflineRepositoryDependencies& dependencies);

  // Keeps the stored business when it is the onboarded one (also after a rename in the
  // settings) and migrates it into the tables once; otherwise seeds a new business,
  // replacing the stored one and emptying the tables, after writing the replaced
  // business (with its table records) to a backup of its own. When the legacy store is missing
  // but the tables hold records, they are kept and only the profiles are rebuilt. An
  // unreadable legacy store is refused with a state error and nothing is changed.
  QCoro::Task<OfflineDatabaseState> ensureInitialized(OnboardingProfile profile, QString deviceId);
  // The stored state with the table rows laid over it; none when nothing is stored.
  // Reads every record: for backup and export. Screens read what they show.
  std::optional<OfflineDatabaseState> load();
  // The root's and the shell's view: profiles, session, role, queue counts and the
  // first low-stock rows; none when nothing is stored. Reads no list of the legacy store.
  std::optional<ShellSnapshot> loadShellSnapshot();
  // How many products, customers and invoices are stored: the help page's support details.
  LocalRecordCounts loadRecordCounts();
  // Device reset: deletes the legacy store's file, empties the tables, drops the marker.
  void clear();
  // The change hub every write of this facade emits through; it lives as long as the facade.
  DataChanges& changes() { return changes_; }
  // The clock every rule of this facade reads; screens take their ranges and dates from it too.
  const Clock& clock() const { return clock_; }

  // ---- Customers, credit collections and expenses ----
  // Table reads: they work without a stored business.
  QList<CustomerCreditRow> searchCustomerCredits();
  QList<CustomerInvoiceHistoryRow> loadCustomerInvoiceHistory(const QString& customerLocalId);
  QList<CustomerCreditLedgerRow> loadCustomerCreditLedger(const QString& customerLocalId);
  // A campaign audience's read: every customer by name with their newest invoice time,
  // without reading the invoices themselves.
  QList<CustomerNewestInvoiceRow> loadCustomersWithNewestInvoice();
  // Changes: "Offline database is not initialized." without a stored business, else the
  // rule's message when a check fails; the pending count is read from the queue table.
  CreateCustomerResult createCustomer(const CreateCustomerInput& input);
  RecordCustomerPaymentResult recordCustomerPayment(const RecordCustomerPaymentInput& input);
  AddExpenseResult addExpense(const AddExpenseInput& input);
  ExpenseMutationResult updateExpense(const UpdateExpenseInput& input);
  ExpenseMutationResult deleteExpense(const QString& expenseId);
  // ---- Billing ----------------------------------------------------------------------
  // Customers by name, phone, city, e-mail or GST number; at most 20, by name.
  QList<LocalCustomer> searchCustomers(const QString& query);
  // Products, or services in a business of the service template; at most 20, by name.
  QList<BillingCatalogItem> searchCatalogItems(const QString& query);
  // Saves a sale with its stock, payment or credit and its queue row.
  CreateLocalInvoiceResult createLocalInvoice(const CreateLocalInvoiceInput& input);
  // ---- Stock and products -----------------------------------------------------------
  // Reads need no stored business; writes fail with "Offline database is not
  // initialized." without one. Each returns the pending queue count after its change.
  // Every product by name (byte order), then local id.
  QList<StockListItem> searchStockItems();
  // The same list read off the UI thread on a read-only connection of its own.
  QCoro::Task<QList<StockListItem>> searchStockItemsApart();
  // The rows of that list from `offset` on, at most `limit`: a screenful at a time.
  QList<StockListItem> loadStockListPage(qint64 offset, qint64 limit);
  QList<StockLedgerRow> loadStockLedger(const QString& productLocalId);
  AddProductResult addProduct(const AddProductInput& input);
  UpdateProductResult updateProduct(const UpdateProductInput& input);
  AdjustStockResult adjustStock(const AdjustStockInput& input);
  InventoryImportApplyResult applyProductImport(const InventoryImportPlan& plan);
  // ---- Settings and marketing -------------------------------------------------------
  // Each saves the stored state's business profile with the change, queues one row and
  // returns the number of pending queue rows.
  qint64 updateBusinessProfile(const UpdateBusinessProfileInput& input);
  qint64 updateLanguagePreference(const QString& languageCode);
  // Queues one WhatsApp campaign to the chosen customers.
  QueueWhatsAppCampaignResult queueWhatsAppCampaign(const QueueWhatsAppCampaignInput& input);
  // ---- Cloud sync ---------------------------------------------------------------------
  // The session cookie is kept only in secure storage. Operations that talk to the cloud
  // save the new session (last error included) before they raise a failure. Built
  // without a cloud client, they refuse with "Cloud sync is not available on this
  // counter."; disconnecting then completes locally.
  QCoro::Task<LocalSyncSummary> connectCloudSync(QString baseUrl, QString email, QString password);
  QCoro::Task<LocalSyncSummary> connectCloudSyncWithOtp(QString baseUrl, QString mobile, QString otp);
  QCoro::Task<LocalSyncSummary> connectCloudSyncWithVerifiedLogin(QString baseUrl, CloudLoginResult login);
  QCoro::Task<LocalSyncSummary> disconnectCloudSync();
  QCoro::Task<CloudSyncPushResult> runOnlineSync() override;
  QCoro::Task<CloudPullMergeResult> pullCloudChanges() override;
  LocalSyncSummary loadSyncSummary();
  QCoro::Task<CloudReconciliationResult> runReconciliation();
  // Owner or manager only.
  LocalSyncSummary voidStockConflictInvoice(const QString& syncLocalId);
  LocalSyncSummary releaseStockConflictForRetry(const QString& syncLocalId);
  // Automatic sync's view; the pull interval is kept in the legacy store (see SyncRepository).
  AutoSyncSummary loadAutoSyncSummary() override;
  int loadSyncIntervalSeconds() override;
  void saveSyncIntervalSeconds(int seconds);
  // ---- Reports dashboard ------------------------------------------------------------
  // Sales, profit, collections, credit, expenses, stock alerts and best sellers of a
  // range (start inclusive, end exclusive; an absent bound is open). Needs a stored
  // business ("Offline database is not initialized." otherwise); writes nothing.
  DashboardReport loadDashboardReport(std::optional<DateTime> startDate = std::nullopt,
                                      std::optional<DateTime> endDate = std::nullopt);
  // The same for screens: when this connection's figures still need building (a first
  // report before the warm-up ended), they are computed away from the UI thread on a
  // read-only connection of their own, so no step holds the counter.
  QCoro::Task<DashboardReport> loadDashboardReportApart(std::optional<DateTime> startDate = std::nullopt,
                                                        std::optional<DateTime> endDate = std::nullopt);
  // The newest `limit` invoices of all time, newest first, as a report lists its recent
  // ones. Needs a stored business; a bounded read of the creation-time index.
  QList<ReportInvoiceRow> loadNewestReportInvoices(qsizetype limit);
  // ---- Hardware setup, print queue, previews and scans --------------------------------
  // All need the stored business. Setup is kept in the legacy store, print jobs in their
  // table; none of them queues anything for the cloud.
  HardwareSummary loadHardwareSummary();
  HardwareSummary saveHardwareSetup(const HardwareSetupInput& input);
  CreatePrintJobResult queuePrintJob(const QString& invoiceLocalId);
  // Await the printer through the host, off the window thread.
  QCoro::Task<PrintDispatchResult> dispatchPendingPrintJobs();
  QCoro::Task<PrintDispatchResult> retryFailedPrintJobs();
  InvoicePreview loadInvoicePreview(const QString& invoiceLocalId);
  QList<InvoicePreview> loadRecentInvoicePreviews();
  QList<InvoiceHistoryEntry> loadRecentInvoiceHistory();
  std::optional<BillingCatalogItem> findCatalogItemByScan(const QString& scannedText);

 private:
  QCoro::Task<OfflineDatabaseState> initialize(OnboardingProfile profile, QString deviceId);
  std::optional<OfflineDatabaseState> loadStoredForStart();
  bool isOnboardedBusiness(const OfflineDatabaseState& stored, const OnboardingProfile& profile);
  void rememberOnboardingIdentity(const OnboardingProfile& profile);

  OfflineStore& store_;
  OfflineBackupService& backupService_;
  DriftSyncReadRepository& syncRead_;
  DriftSyncWriteRepository& syncWrite_;
  DriftReportsReadRepository& reportsRead_;
  DriftStateExportRepository& stateExportRepository_;
  LegacyToDriftMigrationService& legacyToDriftMigrationService_;
  const Clock& clock_;
  DataChanges changes_;

  // Stateless rules, one instance each for the whole run.
  const UpdateBusinessProfileUseCase updateBusinessProfileUseCase_;
  const UpdateLanguagePreferenceUseCase updateLanguagePreferenceUseCase_;
  const QueueWhatsAppCampaignUseCase queueWhatsAppCampaignUseCase_;
  const SaveHardwareSetupUseCase saveHardwareSetupUseCase_;
  const DispatchPrintJobsUseCase dispatchPrintJobsUseCase_;

  // Built once with the facade and never replaced.
  BillingRepository billingRepository_;
  CustomerRepository customerRepository_;
  HardwareRepository hardwareRepository_;
  InventoryRepository inventoryRepository_;
  MarketingRepository marketingRepository_;
  ReportsRepository reportsRepository_;
  SettingsRepository settingsRepository_;
  SyncRepository syncRepository_;
};
