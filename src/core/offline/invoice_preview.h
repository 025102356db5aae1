#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/offline/local_enums.h"
#include "core/offline/local_records.h"
#include "core/values/date_time.h"

// One line of an invoice as the preview, the PDF and the receipt show it.
struct InvoicePreviewLine {
  QString itemName;
  std::optional<QString> hsnCode;
  double quantity = 0;
  double unitPrice = 0;
  double gstRate = 0;
  double gstAmount = 0;
  double totalPrice = 0;

  friend bool operator==(const InvoicePreviewLine&, const InvoicePreviewLine&) = default;
};

// One print attempt record of an invoice.
struct PrintJobRow {
  QString printerType;
  QString printerName;
  LocalSyncStatus status = LocalSyncStatus::pending;
  qint64 retryCount = 0;
  DateTime createdAt;
  std::optional<DateTime> lastAttemptAt;
  std::optional<QString> errorMessage;

  static PrintJobRow fromPrintJob(const LocalPrintJob& job) {
    return {job.printerType, job.printerName,   job.status,      job.retryCount,
            job.createdAt,   job.lastAttemptAt, job.errorMessage};
  }

  friend bool operator==(const PrintJobRow&, const PrintJobRow&) = default;
};

// An invoice with its business and customer details, lines, receipt text and print
// history, ready for the preview sheet, the PDF, the invoice history and the print queue.
struct InvoicePreview {
  QString businessName;
  QString ownerName;
  std::optional<QString> upiId;
  std::optional<QString> logoUrl;
  std::optional<QString> signatureUrl;
  QString invoiceLocalId;
  QString invoiceNumber;
  QString customerName;   // "Walk-in" without a customer
  QString customerPhone;  // empty without one
  std::optional<QString> customerGstNumber;
  LocalPaymentMethod paymentMethod = LocalPaymentMethod::cash;
  QString paymentStatus;
  std::optional<DateTime> dueDate;
  std::optional<QString> notes;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;
  DateTime createdAt;
  QList<InvoicePreviewLine> lines;
  double subtotal = 0;
  double gstAmount = 0;
  double discountAmount = 0;
  double totalAmount = 0;
  QString receiptText;
  QList<PrintJobRow> printJobs;  // newest first

  friend bool operator==(const InvoicePreview&, const InvoicePreview&) = default;
};

// What the invoice history lists of one invoice: the columns of its table, without the
// lines, the receipt or the print history a preview carries.
struct InvoiceHistoryEntry {
  QString invoiceLocalId;
  QString invoiceNumber;
  QString customerName;  // "Walk-in" without a customer
  LocalPaymentMethod paymentMethod = LocalPaymentMethod::cash;
  QString paymentStatus;
  DateTime createdAt;
  int lineCount = 0;
  double totalAmount = 0;

  friend bool operator==(const InvoiceHistoryEntry&, const InvoiceHistoryEntry&) = default;
};
