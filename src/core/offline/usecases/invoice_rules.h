#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "core/billing/billing_catalog_item.h"
#include "core/offline/offline_database_state.h"

// The rules that turn a sale into records. Each is a pure function of its input, the
// sale's one time and a state; none touches storage and none rounds money.

// One cart line.
struct CreateLocalInvoiceLine {
  BillingItemType itemType = BillingItemType::product;
  QString itemLocalId;
  QString itemName;
  std::optional<QString> hsnCode;
  double quantity = 0;
  double unitPrice = 0;  // rupees per unit before tax
  double gstRate = 0;    // percent

  friend bool operator==(const CreateLocalInvoiceLine&, const CreateLocalInvoiceLine&) = default;
};

// A sale as the billing screen hands it over.
struct CreateLocalInvoiceInput {
  QString customerLocalId;
  LocalPaymentMethod paymentMethod = LocalPaymentMethod::cash;
  QList<CreateLocalInvoiceLine> lines;  // cart order
  double discount = 0;                  // on the whole invoice, rupees
  std::optional<DateTime> dueDate;      // kept for credit sales only
  std::optional<QString> notes;

  friend bool operator==(const CreateLocalInvoiceInput&, const CreateLocalInvoiceInput&) = default;
};

struct InvoiceTotals {
  double subtotal = 0;
  double gstAmount = 0;
  double discountAmount = 0;
  double totalAmount = 0;

  friend bool operator==(const InvoiceTotals&, const InvoiceTotals&) = default;
};

// The product list after the sale (sold products replaced in their places) and the
// stock ledger after it (the given entries, then the new ones).
struct InvoiceStockMutation {
  QList<LocalProduct> products;
  QList<LocalStockLedgerEntry> stockLedger;
};

// The customers after the sale (a credit customer replaced in its place) and the
// payments and credit ledger after it (the given entries, then the new one if any).
struct InvoicePaymentMutation {
  QList<LocalCustomer> customers;
  QList<LocalPayment> payments;
  QList<LocalCreditLedgerEntry> creditLedger;
};

namespace invoice_messages {
inline const QString noLines = QStringLiteral("Add at least one item before billing.");
inline const QString invalidDiscount = QStringLiteral("Enter a valid discount.");
inline const QString totalTooLarge = QStringLiteral("Invoice total is too large.");
inline const QString balanceTooLarge = QStringLiteral("Customer balance is too large.");
// After the product's name: "Rice is in the cart twice. Change its quantity instead."
inline const QString repeatedProductSuffix =
    QStringLiteral(" is in the cart twice. Change its quantity instead.");
}  // namespace invoice_messages

// Every line in order: quantity, price, GST rate, name and id, a service line's service,
// and no product on two lines; then the discount, which must be finite, and the total before the discount,
// which must not overflow. Product lines are checked by the stock rule.
void validateInvoiceInput(const CreateLocalInvoiceInput& input, const OfflineDatabaseState& state);

// The first customer whose local id equals the given one exactly.
LocalCustomer findInvoiceCustomer(const OfflineDatabaseState& state, const QString& customerLocalId);

InvoiceTotals calculateInvoiceTotals(const CreateLocalInvoiceInput& input);

LocalInvoice buildLocalInvoice(const QString& customerLocalId, const CreateLocalInvoiceInput& input,
                               const QString& invoiceLocalId, const QString& invoiceNumber,
                               const DateTime& now, const InvoiceTotals& totals);

// Line i gets the id "item-<µs + i>".
QList<LocalInvoiceItem> buildLocalInvoiceItems(const CreateLocalInvoiceInput& input,
                                               const QString& invoiceLocalId, const DateTime& now);

// Reduces the stock of each sold product; its ledger entry is "stock-<µs + p>", p the
// product's position in the state's product list.
InvoiceStockMutation applyInvoiceStockMutation(const QList<CreateLocalInvoiceLine>& lines,
                                               const DateTime& now, const OfflineDatabaseState& state);
// The same over part of the catalogue: positions[i] is where products[i] stands in the
// whole product list, which decides its ledger id.
InvoiceStockMutation applyInvoiceStockMutation(const QList<CreateLocalInvoiceLine>& lines,
                                               const DateTime& now, const QList<LocalProduct>& products,
                                               const QList<qsizetype>& positions,
                                               const QList<LocalStockLedgerEntry>& stockLedger);

// A payment for cash, UPI and card, a raised balance and a credit entry for credit;
// nothing when the total is 0. A balance that would overflow is refused.
InvoicePaymentMutation applyInvoicePaymentMutation(const CreateLocalInvoiceInput& input,
                                                   const QString& invoiceLocalId, const DateTime& now,
                                                   const LocalCustomer& customer,
                                                   const OfflineDatabaseState& state,
                                                   const InvoiceTotals& totals);

// Products by local id, as the queue item's line details look them up.
QHash<QString, LocalProduct> productsByLocalId(const QList<LocalProduct>& products);

// The one "create_invoice" row that carries the whole sale to the cloud: id "sync-<µs>",
// key "<deviceId>-<invoiceLocalId>". `productsById` holds the products before the sale.
LocalSyncQueueItem buildInvoiceSyncQueueItem(const CreateLocalInvoiceInput& input,
                                             const QString& invoiceLocalId, const QString& invoiceNumber,
                                             const DateTime& now,
                                             const QHash<QString, LocalProduct>& productsById,
                                             const LocalCustomer& customer, const OfflineDatabaseState& state,
                                             const InvoiceTotals& totals);
