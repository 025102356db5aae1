#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "core/billing/billing_catalog_item.h"
#include "core/hardware/hardware_records.h"
#include "core/offline/invoice_preview.h"
#include "core/offline/offline_store.h"
#include "core/offline/usecases/hardware_rules.h"

class DriftHardwareReadRepository;
class DriftPrintJobRepository;

// Tells a waiting print run that the one before it has ended.
class PrintDispatchTurn final : public QObject {
  Q_OBJECT

 signals:
  void released();
};

// Hardware setup, the receipt print queue, invoice previews and the scan look-up. The
// setup lives in the legacy store's hardware profile, print jobs in pos_print_jobs;
// nothing here adds a sync-queue row. Every operation needs the stored business.
class HardwareRepository {
 public:
  static constexpr int minScanCodeLength = 4;
  static constexpr int maxScanCodeLength = 64;

  HardwareRepository(OfflineStore& store, const SaveHardwareSetupUseCase& saveHardwareSetup,
                     DriftHardwareReadRepository& hardwareRead, DriftPrintJobRepository& printJobs,
                     const DispatchPrintJobsUseCase& dispatchPrintJobs, const Clock& clock)
      : store_(store),
        saveHardwareSetup_(saveHardwareSetup),
        hardwareRead_(hardwareRead),
        printJobs_(printJobs),
        dispatchPrintJobs_(dispatchPrintJobs),
        clock_(clock) {}

  HardwareSummary loadHardwareSummary();
  // Saves the profile to the legacy store and returns the summary after it.
  HardwareSummary saveHardwareSetup(const HardwareSetupInput& input);
  // Queues the invoice's receipt for the current printer; sends nothing.
  CreatePrintJobResult queuePrintJob(const QString& invoiceLocalId);
  // Sends the pending jobs; the retry takes the failed ones too. Each job's outcome is
  // stored as soon as its attempt is over. Runs take turns: one asked for while another
  // awaits the printer starts when that one has ended.
  QCoro::Task<PrintDispatchResult> dispatchPendingPrintJobs();
  QCoro::Task<PrintDispatchResult> retryFailedPrintJobs();
  // With the print history read from the table.
  InvoicePreview loadInvoicePreview(const QString& invoiceLocalId);
  QList<InvoicePreview> loadRecentInvoicePreviews();
  // The history list of the same invoices, without building their previews.
  QList<InvoiceHistoryEntry> loadRecentInvoiceHistory();
  std::optional<BillingCatalogItem> findCatalogItemByScan(const QString& scannedText);

  // Trimmed, without any run of CR, LF, tab or space, upper-cased; valid at 4..64
  // UTF-16 code units.
  static ScanDecodeResult decodeScanCode(const QString& scannedText);

 private:
  QCoro::Task<PrintDispatchResult> dispatch(bool retry);
  QCoro::Task<PrintDispatchResult> dispatchInTurn(bool retry);
  QList<InvoicePreview> withDriftPrintJobs(QList<InvoicePreview> previews);

  OfflineStore& store_;
  const SaveHardwareSetupUseCase& saveHardwareSetup_;
  DriftHardwareReadRepository& hardwareRead_;
  DriftPrintJobRepository& printJobs_;
  const DispatchPrintJobsUseCase& dispatchPrintJobs_;
  const Clock& clock_;
  bool dispatching_ = false;
  PrintDispatchTurn turn_;
};
