#include "core/offline/repositories/hardware_repository.h"

#include <QRegularExpression>

#include <QCoroSignal>

#include <exception>

#include "core/offline/drift/drift_hardware_read_repository.h"
#include "core/offline/drift/drift_print_job_repository.h"
#include "core/offline/offline_helpers.h"

HardwareSummary HardwareRepository::loadHardwareSummary() {
  const OfflineDatabaseState state = requireProfiles(store_);
  // Counts and the newest rows come from the status index and a bounded read, so the
  // summary costs the same however many receipts were ever printed.
  const DriftPrintJobRepository::QueueSnapshot queue =
      printJobs_.loadQueueSnapshot(HardwareSummary::recentJobLimit);
  HardwareSummary summary{state.hardwareProfile, queue.pending, queue.failed, queue.synced, {}};
  for (const LocalPrintJob& job : queue.recentJobs) {
    summary.recentJobs.append({job.invoiceNumber, job.printerName, job.status, job.retryCount, job.createdAt,
                               job.lastAttemptAt, job.errorMessage});
  }
  return summary;
}

HardwareSummary HardwareRepository::saveHardwareSetup(const HardwareSetupInput& input) {
  const OfflineDatabaseState state = requireProfiles(store_);
  store_.saveMetadata(saveHardwareSetup_.execute(input, state).state);
  return loadHardwareSummary();
}

CreatePrintJobResult HardwareRepository::queuePrintJob(const QString& invoiceLocalId) {
  const OfflineDatabaseState state = requireProfiles(store_);
  const InvoicePreview preview = hardwareRead_.loadInvoicePreview(invoiceLocalId, state);
  printJobs_.insertNewPrintJob(clock_.now(), [&](const DateTime& t) {
    return buildPrintJobFromPreview(state.hardwareProfile, preview, t);
  });
  return {preview.invoiceNumber, printJobs_.pendingPrintJobCount()};
}

QCoro::Task<PrintDispatchResult> HardwareRepository::dispatchPendingPrintJobs() {
  return dispatchInTurn(false);
}

QCoro::Task<PrintDispatchResult> HardwareRepository::retryFailedPrintJobs() { return dispatchInTurn(true); }

// Two runs at once would both send the jobs they read as pending, printing those
// receipts twice; a later run reads the queue only after the one before has stored
// its outcomes.
QCoro::Task<PrintDispatchResult> HardwareRepository::dispatchInTurn(bool retry) {
  while (dispatching_) {
    auto released = qCoro(&turn_, &PrintDispatchTurn::released);
    co_await released;
  }
  dispatching_ = true;
  std::exception_ptr failure;
  PrintDispatchResult result;
  try {
    QCoro::Task<PrintDispatchResult> running = dispatch(retry);
    result = co_await running;
  } catch (...) {
    failure = std::current_exception();
  }
  dispatching_ = false;
  emit turn_.released();
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

QCoro::Task<PrintDispatchResult> HardwareRepository::dispatch(bool retry) {
  OfflineDatabaseState state = requireProfiles(store_);
  // Only the jobs that take part: synced ones are never sent again.
  state.printJobs = printJobs_.loadDispatchableJobs(retry);
  // Each outcome is stored before the next receipt goes out, so a run that stops part
  // way (the printer channel throws, the program ends) never prints a receipt twice.
  QCoro::Task<PrintDispatchMutation> running = dispatchPrintJobs_.execute(
      retry, std::move(state), [this](const LocalPrintJob& job) { printJobs_.upsertPrintJobs({job}); });
  const PrintDispatchMutation mutation = co_await running;
  co_return mutation.result;
}

InvoicePreview HardwareRepository::loadInvoicePreview(const QString& invoiceLocalId) {
  const OfflineDatabaseState state = requireProfiles(store_);
  return withDriftPrintJobs({hardwareRead_.loadInvoicePreview(invoiceLocalId, state)}).first();
}

QList<InvoicePreview> HardwareRepository::loadRecentInvoicePreviews() {
  const OfflineDatabaseState state = requireProfiles(store_);
  return withDriftPrintJobs(hardwareRead_.loadRecentInvoicePreviews(state));
}

QList<InvoiceHistoryEntry> HardwareRepository::loadRecentInvoiceHistory() {
  requireProfiles(store_);
  return hardwareRead_.loadRecentInvoiceHistory();
}

QList<InvoicePreview> HardwareRepository::withDriftPrintJobs(QList<InvoicePreview> previews) {
  for (InvoicePreview& preview : previews) {
    QList<PrintJobRow> rows;
    for (const LocalPrintJob& job : printJobs_.loadPrintJobsForInvoice(preview.invoiceLocalId)) {
      rows.append(PrintJobRow::fromPrintJob(job));
    }
    preview.printJobs = std::move(rows);
  }
  return previews;
}

std::optional<BillingCatalogItem> HardwareRepository::findCatalogItemByScan(const QString& scannedText) {
  OfflineDatabaseState state = requireProfiles(store_);
  const ScanDecodeResult decoded = decodeScanCode(scannedText);
  if (!decoded.isValid) return std::nullopt;
  // A service business scans against the stored service list.
  if (state.businessProfile.businessTemplate == BusinessTemplate::service)
    state.services = store_.loadServices();
  return hardwareRead_.findCatalogItemByScan(decoded.code, state);
}

ScanDecodeResult HardwareRepository::decodeScanCode(const QString& scannedText) {
  static const QRegularExpression whiteSpaceRuns(QStringLiteral("[\\r\\n\\t ]+"));
  const QString code = scannedText.trimmed().remove(whiteSpaceRuns).toUpper();
  return {code, code.size() >= minScanCodeLength && code.size() <= maxScanCodeLength};
}
