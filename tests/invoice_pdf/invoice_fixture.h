#pragma once

#include <QString>

#include "core/offline/invoice_preview.h"

// A small saved invoice as the facade hands it to the preview and the PDF: two lines at
// 18 % and one at 5 %, paid by UPI, for a named customer with phone and GST number.
inline InvoicePreview sampleInvoice() {
  InvoicePreview preview;
  preview.businessName = QStringLiteral("Sharma General Store");
  preview.ownerName = QStringLiteral("Ravi Sharma");
  preview.upiId = QStringLiteral("  sharma@upi ");
  preview.invoiceLocalId = QStringLiteral("inv-42");
  preview.invoiceNumber = QStringLiteral("INV-26-A1-000042");
  preview.customerName = QStringLiteral("Anil Kumar");
  preview.customerPhone = QStringLiteral("9000000001");
  preview.customerGstNumber = QStringLiteral("27ABCDE1234F1Z5");
  preview.paymentMethod = LocalPaymentMethod::upi;
  preview.paymentStatus = QStringLiteral("paid");
  preview.createdAt = DateTime::local(2026, 3, 7, 9, 5);
  preview.lines = {
      {QStringLiteral("Basmati Rice 1kg"), QStringLiteral("1006"), 2, 250, 18, 90, 590},
      {QStringLiteral("Amul Butter 500g"), std::nullopt, 1, 200, 18, 36, 236},
      {QStringLiteral("Tata Salt 1kg"), QStringLiteral("2501"), 1.5, 133.33, 5, 10, 210},
  };
  preview.subtotal = 900;
  preview.gstAmount = 136;
  preview.discountAmount = 36;
  preview.totalAmount = 1000;
  preview.receiptText = QStringLiteral("Sharma General Store\nINV-26-A1-000042\nTotal: Rs 1000");
  return preview;
}
