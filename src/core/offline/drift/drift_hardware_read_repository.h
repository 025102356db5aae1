#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/billing/billing_catalog_item.h"
#include "core/offline/invoice_preview.h"
#include "core/offline/offline_database_state.h"

class StorvellaDatabase;

// Invoice previews (with their receipt text) and the catalogue item behind a scanned code.
class DriftHardwareReadRepository {
 public:
  static constexpr int recentPreviewLimit = 500;

  explicit DriftHardwareReadRepository(StorvellaDatabase& database) : database_(database) {}

  // The invoice with its lines, customer, the business of `state` and the receipt for
  // the state's paper width; the print history is the state's jobs of the invoice.
  // "Invoice not found." when no invoice has the id.
  InvoicePreview loadInvoicePreview(const QString& invoiceLocalId, const OfflineDatabaseState& state);
  // The previews of the 500 newest invoices, newest first (same second: local id descending).
  QList<InvoicePreview> loadRecentInvoicePreviews(const OfflineDatabaseState& state);
  // The same invoices in the same order as the previews above, read in one query.
  QList<InvoiceHistoryEntry> loadRecentInvoiceHistory();
  // `code` is a decoded scan (upper case, no white space). A business of the service
  // template finds a service of the state by local id or name, ignoring case; any other
  // finds a product by barcode, ignoring the case of A to Z.
  std::optional<BillingCatalogItem> findCatalogItemByScan(const QString& code,
                                                          const OfflineDatabaseState& state);

 private:
  StorvellaDatabase& database_;
};
