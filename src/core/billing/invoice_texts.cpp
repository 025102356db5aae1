/*
 * Builds the labels, dates, tax rows and share text for a saved invoice and its print jobs. The
 * functions keep no state and only read their arguments; shareText() and the print job texts are
 * put together from the smaller label functions.
 */
#include "core/billing/invoice_texts.h"

#include "core/support/format_routines.h"

namespace invoice_texts {

namespace {

// Pads with a zero on the left: 7 gives "07", 12 stays "12".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString paymentLabel(LocalPaymentMethod method) {
  switch (method) {
    case LocalPaymentMethod::cash: return QStringLiteral("Cash");
    case LocalPaymentMethod::upi: return QStringLiteral("UPI");
    case LocalPaymentMethod::card: return QStringLiteral("Card");
    case LocalPaymentMethod::credit: return QStringLiteral("Credit");
  }
  // Reached only by a value outside the enum, which then reads as cash.
  return QStringLiteral("Cash");
}

// The match is exact, so "PAID" comes back unchanged.
QString paymentStatusLabel(const QString& status) {
  if (status == QLatin1String("paid")) return QStringLiteral("Paid");
  if (status == QLatin1String("partial")) return QStringLiteral("Partial");
  if (status == QLatin1String("pending")) return QStringLiteral("Pending");
  return status;
}

QString dateLabel(const DateTime& value) {
  return twoDigits(value.day()) + QLatin1Char('/') + twoDigits(value.month()) + QLatin1Char('/') +
         QString::number(value.year());
}

QString timeLabel(const DateTime& value) {
  return twoDigits(value.hour()) + QLatin1Char(':') + twoDigits(value.minute());
}

// Two parallel lists keep the rates in order of first use, with the sum for each at the same
// index. Lines at 18% with GST of 90 and 18 and one at 5% with 10 give two rows of 54 at 9%, then
// two rows of 5 at half of 5%.
QList<GstSplitRow> gstSplit(const QList<InvoicePreviewLine>& lines) {
  QList<double> rates;
  QList<double> sums;
  for (const InvoicePreviewLine& line : lines) {
    // Written as a negated comparison so that a value that is not a number is skipped as well.
    if (!(line.gstRate > 0) || !(line.gstAmount > 0)) continue;
    // Rates are compared exactly, so only equal values share a sum.
    const qsizetype at = rates.indexOf(line.gstRate);
    if (at < 0) {
      rates.append(line.gstRate);
      sums.append(line.gstAmount);
    } else {
      sums[at] += line.gstAmount;
    }
  }
  QList<GstSplitRow> rows;
  for (qsizetype index = 0; index < rates.size(); ++index) {
    const QString half = quantityText(rates.at(index) / 2) + QLatin1Char('%');
    rows.append({QStringLiteral("CGST ") + half, sums.at(index) / 2});
    rows.append({QStringLiteral("SGST ") + half, sums.at(index) / 2});
  }
  return rows;
}

QString printJobStatusWord(LocalSyncStatus status) {
  switch (status) {
    case LocalSyncStatus::pending: return QStringLiteral("Pending");
    case LocalSyncStatus::synced: return QStringLiteral("Sent");
    case LocalSyncStatus::failed: return QStringLiteral("Failed");
  }
  return QStringLiteral("Pending");
}

QString printJobSubtitle(const PrintJobRow& job) {
  QString text = job.printerType + QStringLiteral(" - ") + printJobStatusWord(job.status) +
                 QStringLiteral(" - attempts ") + QString::number(job.retryCount);
  if (job.errorMessage) text += QStringLiteral(" - ") + *job.errorMessage;
  return text;
}

// Shows the time without a date.
QString printJobTime(const PrintJobRow& job) { return timeLabel(job.lastAttemptAt.value_or(job.createdAt)); }

QString shareText(const InvoicePreview& preview) {
  QString text;
  // Every line ends with a break, and the final trimmed() removes the last one.
  const auto line = [&](const QString& value) { text += value + QLatin1Char('\n'); };
  line(QStringLiteral("Invoice ") + preview.invoiceNumber);
  line(preview.businessName);
  line(QStringLiteral("Customer: ") + preview.customerName);
  line(QStringLiteral("Total: ") + money(preview.totalAmount));
  line(QStringLiteral("Payment: ") + paymentLabel(preview.paymentMethod));
  const QString upi = preview.upiId.value_or(QString()).trimmed();
  // The id is added only when the customer pays by UPI and it is not blank.
  if (preview.paymentMethod == LocalPaymentMethod::upi && !upi.isEmpty()) line(QStringLiteral("UPI: ") + upi);
  if (preview.dueDate) line(QStringLiteral("Due date: ") + dateLabel(*preview.dueDate));
  line(QStringLiteral("Invoice attached from Storvella."));
  return text.trimmed();
}

}  // namespace invoice_texts
