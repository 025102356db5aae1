#pragma once

#include <QString>

#include <optional>

#include "core/customers/customer_records.h"
#include "core/offline/local_enums.h"

// The checks and texts of the create-customer and collect-payment dialogs and of the
// customer detail sheet, apart from their widgets.

// A decimal field's text, trimmed, as a number; 0 when it is empty, not a number
// ("1.2.3", ".") or not finite.
double readDecimalField(const QString& text);

// The first rule the typed texts break, as the message the dialog shows; nothing when
// they are all fine. The name, phone, e-mail, pincode and GST number are tested trimmed,
// the GST number in capitals.
std::optional<QString> validateCustomer(const QString& name, const QString& phone, const QString& email,
                                        const QString& pincode, const QString& gstNumber,
                                        double openingBalance);

// "Enter payment amount." for an amount of 0 or less, "Payment cannot exceed
// outstanding." above the balance as loaded; nothing when it may be recorded.
std::optional<QString> validatePayment(double amount, double outstandingBalance);

// "Opening balance", "Invoice credit", "Payment received", "Adjustment", or the type
// with its underscores as spaces.
QString creditTypeLabel(const QString& type);
// "Cash", "UPI", "Card", "Credit".
QString paymentMethodLabel(LocalPaymentMethod method);
// "Paid", "Partial", "Pending", or the status as stored.
QString paymentStatusLabel(const QString& status);

// The detail sheet's line texts (looked up in the translation table by the sheet).
QString invoiceSubtitle(const CustomerInvoiceHistoryRow& row);
// Shown as written: the date, the method when there is one, the notes when not empty.
QString creditMovementSubtitle(const CustomerCreditLedgerRow& row);
// "+₹500" for a raise, "₹-200" for a payment.
QString creditMovementAmount(double amount);
