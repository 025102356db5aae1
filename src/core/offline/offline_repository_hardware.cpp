/*
 * Forwards hardware, printing and preview requests to the hardware repository. Reads go there
 * directly, while the setup is reported as a Settings change and the print operations as
 * PrintQueue changes, both through changes_.afterWrite.
 */
#include "core/offline/offline_repository.h"

// Hardware setup, the print queue, previews and scans: passed unchanged to the hardware area.

HardwareSummary OfflineRepository::loadHardwareSummary() { return hardwareRepository_.loadHardwareSummary(); }

HardwareSummary OfflineRepository::saveHardwareSetup(const HardwareSetupInput& input) {
  return changes_.afterWrite(DataArea::Settings,
                             [&] { return hardwareRepository_.saveHardwareSetup(input); });
}

CreatePrintJobResult OfflineRepository::queuePrintJob(const QString& invoiceLocalId) {
  return changes_.afterWrite(DataArea::PrintQueue,
                             [&] { return hardwareRepository_.queuePrintJob(invoiceLocalId); });
}

// The task is moved into afterWrite because a QCoro::Task cannot be copied. The caller has to
// await the task that afterWrite returns, since the first one is spent.
QCoro::Task<PrintDispatchResult> OfflineRepository::dispatchPendingPrintJobs() {
  QCoro::Task<PrintDispatchResult> printing = hardwareRepository_.dispatchPendingPrintJobs();
  return changes_.afterWrite(DataArea::PrintQueue, std::move(printing));
}

QCoro::Task<PrintDispatchResult> OfflineRepository::retryFailedPrintJobs() {
  QCoro::Task<PrintDispatchResult> printing = hardwareRepository_.retryFailedPrintJobs();
  return changes_.afterWrite(DataArea::PrintQueue, std::move(printing));
}

InvoicePreview OfflineRepository::loadInvoicePreview(const QString& invoiceLocalId) {
  return hardwareRepository_.loadInvoicePreview(invoiceLocalId);
}

QList<InvoicePreview> OfflineRepository::loadRecentInvoicePreviews() {
  return hardwareRepository_.loadRecentInvoicePreviews();
}
QList<InvoiceHistoryEntry> OfflineRepository::loadRecentInvoiceHistory() {
  return hardwareRepository_.loadRecentInvoiceHistory();
}

// The answer may be empty, so a caller has to test it before using the item.
std::optional<BillingCatalogItem> OfflineRepository::findCatalogItemByScan(const QString& scannedText) {
  return hardwareRepository_.findCatalogItemByScan(scannedText);
}
