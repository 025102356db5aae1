#include "core/offline/offline_repository.h"

// Hardware setup, the print queue, previews and scans: passed unchanged to the hardware area.

HardwareSummary OfflineRepository::loadHardwareSummary() { return hardwareRepository_.loadHardwareSummary(); }

HardwareSummary OfflineRepository::saveHardwareSetup(const HardwareSetupInput& input) {
  return hardwareRepository_.saveHardwareSetup(input);
}

CreatePrintJobResult OfflineRepository::queuePrintJob(const QString& invoiceLocalId) {
  return hardwareRepository_.queuePrintJob(invoiceLocalId);
}

PrintDispatchResult OfflineRepository::dispatchPendingPrintJobs() {
  return hardwareRepository_.dispatchPendingPrintJobs();
}

PrintDispatchResult OfflineRepository::retryFailedPrintJobs() {
  return hardwareRepository_.retryFailedPrintJobs();
}

InvoicePreview OfflineRepository::loadInvoicePreview(const QString& invoiceLocalId) {
  return hardwareRepository_.loadInvoicePreview(invoiceLocalId);
}

QList<InvoicePreview> OfflineRepository::loadRecentInvoicePreviews() {
  return hardwareRepository_.loadRecentInvoicePreviews();
}

std::optional<BillingCatalogItem> OfflineRepository::findCatalogItemByScan(const QString& scannedText) {
  return hardwareRepository_.findCatalogItemByScan(scannedText);
}
