#pragma once

#include <QString>

#include "core/billing/create_local_invoice_result.h"
#include "core/offline/drift/drift_product_name_order.h"
#include "core/offline/offline_database_state.h"
#include "core/offline/usecases/invoice_rules.h"
#include "core/values/clock.h"

class StorvellaDatabase;

// Saves a sale: loads what the sale touches from the tables, runs the invoice rules,
// numbers the invoice and writes everything in one transaction.
//
// A sale costs what it sells, not the size of the catalogue: only the sold products and
// the billed customer are read and written back. What is stored is what a sale over
// the whole name-ordered product and customer lists would store, ledger ids included
// (they take the product's position in that order, which the connection keeps in
// memory, not loaded).
class DriftBillingWriteRepository {
 public:
  explicit DriftBillingWriteRepository(StorvellaDatabase& database,
                                       const Clock& clock = SystemClock::instance());

  // The stored state gives the device (counter code, device id) and the services.
  CreateLocalInvoiceResult createLocalInvoice(const CreateLocalInvoiceInput& input,
                                              const OfflineDatabaseState& stored);

  // "INV-<yy>-<counter>-<serial>": one more than the highest serial of the prefix by its
  // number, at least six digits. Never a number that already exists.
  QString nextInvoiceNumber(const OfflineDatabaseState& stored, const DateTime& time);

  // Pending rows of the sync queue.
  qint64 pendingSyncCount();

  // Where the product stands in the list of all products ordered by name, then local id.
  qsizetype productPosition(const LocalProduct& product);

 private:
  bool invoiceNumberExists(const QString& number);

  StorvellaDatabase& database_;
  const Clock& clock_;
  // The sold products' places, kept for this connection instead of counted per sale.
  DriftProductNameOrder nameOrder_;
};
