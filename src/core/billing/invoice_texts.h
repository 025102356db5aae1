#pragma once

#include <QList>
#include <QString>

#include "core/offline/invoice_preview.h"

// The words and number forms a saved invoice is shown with, shared by the preview
// sheet and the invoice PDF so both read the same. None of them is translated.
namespace invoice_texts {

// "Cash", "UPI", "Card", "Credit".
QString paymentLabel(LocalPaymentMethod method);
// "Paid", "Partial", "Pending"; any other status as it stands.
QString paymentStatusLabel(const QString& status);
// DD/MM/YYYY (7 March 2026 gives 07/03/2026): the billing screens' date form.
QString dateLabel(const DateTime& value);
// HH:MM on the 24-hour clock.
QString timeLabel(const DateTime& value);

// One CGST or SGST row of the tax split.
struct GstSplitRow {
  QString label;  // "CGST 9%", "SGST 2.50%"
  double amount = 0;

  friend bool operator==(const GstSplitRow&, const GstSplitRow&) = default;
};

// The GST of the taxed lines (rate and GST amount both above 0) summed per rate, in the
// order the rates first occur, each rate as a CGST and an SGST half; no IGST row. The
// halves are not rounded here.
QList<GstSplitRow> gstSplit(const QList<InvoicePreviewLine>& lines);

// "Pending", "Sent", "Failed".
QString printJobStatusWord(LocalSyncStatus status);
// "<type> - <status> - attempts <n>[ - <error>]".
QString printJobSubtitle(const PrintJobRow& job);
// The time of the last attempt, or of the job's creation when none was made.
QString printJobTime(const PrintJobRow& job);

// The short text the cashier pastes into a chat: invoice, business, customer, total,
// payment, the UPI id only for a UPI payment, the due date when there is one, and the
// closing line; lines joined by "\n", no final line break.
QString shareText(const InvoicePreview& preview);

}  // namespace invoice_texts
