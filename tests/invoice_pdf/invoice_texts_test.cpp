/*
 * Checks the functions that turn billing values into the words shown on invoices, print job rows
 * and shared messages. The tests hand over plain values and compare the returned text or row list.
 * The share text tests start from the fixture's sample invoice and change only the fields they are
 * about, and one of them compares the result with stored test data.
 */
#include <gtest/gtest.h>

#include "core/billing/invoice_texts.h"
#include "invoice_fixture.h"
#include "support/temp_data_dir.h"

namespace {

using invoice_texts::GstSplitRow;

// The tax amount is passed apart from the rate, so the two need not agree: taxed(5, 10) carries 10
// of tax on a base of 100.
InvoicePreviewLine taxed(double rate, double gst) {
  return {QStringLiteral("Item"), std::nullopt, 1, 100, rate, gst, 100 + gst};
}

TEST(InvoiceTexts, GstSplitsEachRateIntoHalvesInFirstSeenOrder) {
  struct Case {
    const char* name;
    QList<InvoicePreviewLine> lines;
    QList<GstSplitRow> rows;
  };
  // The expected amounts come from the tax on the lines, not from the rates worked out anew. In
  // the first case the 18 % lines carry 90 + 36 = 126, halved to 63 each, and 18 % stays ahead of
  // 5 % because it was seen first.
  const Case cases[] = {
      {"two rates, one repeated",
       {taxed(18, 90), taxed(5, 10), taxed(18, 36)},
       {{"CGST 9%", 63}, {"SGST 9%", 63}, {"CGST 2.50%", 5}, {"SGST 2.50%", 5}}},
      {"untaxed and zero-tax lines add nothing",
       {taxed(0, 5), taxed(12, 0), taxed(12, 24)},
       {{"CGST 6%", 12}, {"SGST 6%", 12}}},
      {"no tax at all", {taxed(0, 0)}, {}},
      {"odd tax is halved unrounded", {taxed(18, 9)}, {{"CGST 9%", 4.5}, {"SGST 9%", 4.5}}},
  };
  // All cases share one loop, so the name is printed to tell which one failed.
  for (const Case& c : cases) EXPECT_EQ(invoice_texts::gstSplit(c.lines), c.rows) << c.name;
}

TEST(InvoiceTexts, LabelsAndForms) {
  EXPECT_EQ(invoice_texts::paymentLabel(LocalPaymentMethod::cash), QStringLiteral("Cash"));
  EXPECT_EQ(invoice_texts::paymentLabel(LocalPaymentMethod::upi), QStringLiteral("UPI"));
  EXPECT_EQ(invoice_texts::paymentLabel(LocalPaymentMethod::card), QStringLiteral("Card"));
  EXPECT_EQ(invoice_texts::paymentLabel(LocalPaymentMethod::credit), QStringLiteral("Credit"));
  EXPECT_EQ(invoice_texts::paymentStatusLabel(QStringLiteral("paid")), QStringLiteral("Paid"));
  EXPECT_EQ(invoice_texts::paymentStatusLabel(QStringLiteral("partial")), QStringLiteral("Partial"));
  EXPECT_EQ(invoice_texts::paymentStatusLabel(QStringLiteral("pending")), QStringLiteral("Pending"));
  // A status without a label of its own comes back unchanged.
  EXPECT_EQ(invoice_texts::paymentStatusLabel(QStringLiteral("refunded")), QStringLiteral("refunded"));
  EXPECT_EQ(invoice_texts::dateLabel(DateTime::local(2026, 3, 7, 23, 59)), QStringLiteral("07/03/2026"));
  EXPECT_EQ(invoice_texts::timeLabel(DateTime::local(2026, 3, 7, 9, 5)), QStringLiteral("09:05"));
}

TEST(InvoiceTexts, PrintJobRowsNameTheirLastAttempt) {
  PrintJobRow job{QStringLiteral("thermal"),
                  QStringLiteral("Counter printer"),
                  LocalSyncStatus::pending,
                  0,
                  DateTime::local(2026, 3, 7, 9, 5),
                  std::nullopt,
                  std::nullopt};
  EXPECT_EQ(invoice_texts::printJobSubtitle(job), QStringLiteral("thermal - Pending - attempts 0"));
  // With no attempt yet, the time comes from the one date the job holds.
  EXPECT_EQ(invoice_texts::printJobTime(job), QStringLiteral("09:05"));
  job.status = LocalSyncStatus::failed;
  job.retryCount = 1;
  job.lastAttemptAt = DateTime::local(2026, 3, 7, 14, 30);
  job.errorMessage = QStringLiteral("Printer offline");
  EXPECT_EQ(invoice_texts::printJobSubtitle(job),
            QStringLiteral("thermal - Failed - attempts 1 - Printer offline"));
  EXPECT_EQ(invoice_texts::printJobTime(job), QStringLiteral("14:30"));
  job.status = LocalSyncStatus::synced;
  // Only the error is cleared: the subtitle loses its last part, while the count of attempts
  // stays.
  job.errorMessage.reset();
  EXPECT_EQ(invoice_texts::printJobSubtitle(job), QStringLiteral("thermal - Sent - attempts 1"));
}

TEST(InvoiceTexts, ShareTextOfAUpiCreditSaleMatchesItsGoldenFile) {
  InvoicePreview preview = sampleInvoice();
  preview.dueDate = DateTime::local(2026, 3, 21);
  // The comparison is made on UTF-8 bytes, so a difference in spacing or line breaks fails as well
  // as one in wording.
  EXPECT_EQ(invoice_texts::shareText(preview).toUtf8(),
            readTestData(QStringLiteral("invoices/share_text_upi.txt")));
}

TEST(InvoiceTexts, ShareTextNamesUpiOnlyForUpiPaymentsAndKeepsAnEmptyBusinessLine) {
  InvoicePreview preview = sampleInvoice();
  preview.paymentMethod = LocalPaymentMethod::cash;
  preview.businessName.clear();
  preview.customerName = QStringLiteral("Walk-in");
  // The cleared business name still takes up its line, hence the two line breaks after the number.
  // A cash payment brings no UPI line.
  EXPECT_EQ(invoice_texts::shareText(preview),
            QStringLiteral("Invoice INV-26-A1-000042\n\nCustomer: Walk-in\nTotal: ₹1000\nPayment: Cash\n"
                           "Invoice attached from Storvella."));
  preview.paymentMethod = LocalPaymentMethod::upi;
  // An id made of spaces alone counts as none, even when the payment is by UPI.
  preview.upiId = QStringLiteral("   ");
  EXPECT_FALSE(invoice_texts::shareText(preview).contains(QStringLiteral("UPI:")));
}

}  // namespace
