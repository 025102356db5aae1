#pragma once

#include <QString>

#include <optional>

#include "core/offline/local_enums.h"
#include "core/values/date_time.h"

// The records the customers screen hands the data core and gets back from it.

// A credit collection from the payment dialog.
struct RecordCustomerPaymentInput {
  QString customerLocalId;
  double amount = 0;
  LocalPaymentMethod paymentMethod = LocalPaymentMethod::cash;
  QString notes;
};

struct CreateCustomerResult {
  QString customerLocalId;
  qint64 pendingSyncCount = 0;

  friend bool operator==(const CreateCustomerResult&, const CreateCustomerResult&) = default;
};

struct RecordCustomerPaymentResult {
  QString customerLocalId;
  double outstandingBalance = 0;
  qint64 pendingSyncCount = 0;

  friend bool operator==(const RecordCustomerPaymentResult&, const RecordCustomerPaymentResult&) = default;
};

// One invoice of a customer's history.
struct CustomerInvoiceHistoryRow {
  QString invoiceNumber;
  double totalAmount = 0;
  LocalPaymentMethod paymentMethod = LocalPaymentMethod::cash;
  QString paymentStatus;  // "paid", "pending" or another stored status
  DateTime createdAt;

  friend bool operator==(const CustomerInvoiceHistoryRow&, const CustomerInvoiceHistoryRow&) = default;
};

// One movement of a customer's credit; amounts are signed (a payment is negative).
struct CustomerCreditLedgerRow {
  QString type;  // "opening", "invoice", "payment" or another stored type
  double amount = 0;
  std::optional<LocalPaymentMethod> paymentMethod;
  std::optional<QString> notes;
  DateTime createdAt;

  friend bool operator==(const CustomerCreditLedgerRow&, const CustomerCreditLedgerRow&) = default;
};

// One line of the customers screen with the customer's credit facts.
struct CustomerCreditRow {
  QString id;
  QString name;
  QString phone;
  std::optional<QString> email;
  std::optional<QString> address;
  std::optional<QString> city;
  std::optional<QString> pincode;
  std::optional<QString> gstNumber;
  // Every invoice counts, whatever its payment status.
  double totalPurchases = 0;
  std::optional<DateTime> lastPurchase;
  // Age in whole days of the oldest credit entry that payments have not settled (they
  // settle the oldest first); 0 when nothing is owed.
  qint64 daysOutstanding = 0;
  double outstandingBalance = 0;

  friend bool operator==(const CustomerCreditRow&, const CustomerCreditRow&) = default;
};

// A customer as a campaign's audience sees them, with the creation time of their newest
// invoice (none when they never bought).
struct CustomerNewestInvoiceRow {
  QString id;
  QString name;
  QString phone;
  double outstandingBalance = 0;
  std::optional<DateTime> newestInvoiceAt;

  friend bool operator==(const CustomerNewestInvoiceRow&, const CustomerNewestInvoiceRow&) = default;
};
