/*
 * Builds the receipt as a list of lines and joins them at the end. The paper width is clamped
 * first and the rule, the centred lines and the label column all derive from it. Header, items,
 * totals and footer follow in that order. Money is rounded to whole rupees for display only, while
 * fractional quantities show two decimals.
 */
#include "core/offline/usecases/receipt_text.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/offline/local_profiles.h"
#include "core/values/enum_names.h"

namespace {

// Includes the "Rs." prefix, so amounts of up to nine digits stay in the column; a longer one
// makes its line wider than the paper.
constexpr qsizetype amountWidth = 12;

// Rounded to a whole number, halves away from zero, without grouping; never "-0".
QString wholeNumber(double value) {
  const double rounded = std::round(value);
  // Also catches -0.4, which rounds to -0.0 and compares equal to 0.
  if (rounded == 0) return QStringLiteral("0");
  return QString::number(rounded, 'f', 0);
}

QString money(double amount) { return QStringLiteral("Rs.") + wholeNumber(amount); }

// Two decimals, halves away from zero on the double's exact decimal value (0.125 gives
// 0.13, while 1.005, stored a little below, gives 1.00).
QString twoDecimals(double value) {
  // Large enough for any finite double: at most 309 digits, the point, 80 decimals and the closing
  // zero make 391.
  char exact[400];
  std::snprintf(exact, sizeof exact, "%.80f", std::fabs(value));
  QString digits = QString::fromLatin1(exact);
  const qsizetype point = digits.indexOf(QLatin1Char('.'));
  // Holds the digits without the point, so rounding can carry across it. For 9.996 this is "999"
  // and the next digit rounds up: the nines become "000", a "1" goes in front, and "1000" is split
  // into 10.00.
  QString kept = digits.left(point) + digits.mid(point + 1, 2);
  const bool roundUp = digits.at(point + 3) >= QLatin1Char('5');
  if (roundUp) {
    qsizetype i = kept.size() - 1;
    while (i >= 0 && kept.at(i) == QLatin1Char('9')) kept[i--] = QLatin1Char('0');
    if (i < 0) {
      kept.prepend(QLatin1Char('1'));
    } else {
      kept[i] = QChar(kept.at(i).unicode() + 1);
    }
  }
  QString text = kept.left(kept.size() - 2) + QLatin1Char('.') + kept.right(2);
  // The sign stays even when the digits round to zero (-0.001 gives -0.00).
  if (value < 0) text.prepend(QLatin1Char('-'));
  return text;
}

QString quantityText(double quantity) {
  // The finite test comes first because infinity equals its own truncation and would pass as a
  // whole number. Non-finite values must also stay out of twoDecimals, whose text search needs a
  // decimal point. So 3 prints as "3" and 2.5 as "2.50".
  if (std::isfinite(quantity) && quantity == std::trunc(quantity)) return wholeNumber(quantity);
  if (!std::isfinite(quantity)) return QString::number(quantity);
  return twoDecimals(quantity);
}

// Cuts text that is too long and pads the rest to the full width. An odd spare space goes to the
// right: 9 characters in 32 columns get 11 before and 12 after.
QString center(const QString& text, qsizetype width) {
  if (text.size() >= width) return text.left(width);
  const qsizetype before = (width - text.size()) / 2;
  return (QString(before, QLatin1Char(' ')) + text).leftJustified(width, QLatin1Char(' '));
}

// A label column filled to `labelWidth` and a right-aligned amount column; neither cuts.
QString columns(const QString& label, const QString& amount, qsizetype labelWidth) {
  return label.leftJustified(labelWidth, QLatin1Char(' ')) +
         amount.rightJustified(amountWidth, QLatin1Char(' '));
}

}  // namespace

QString buildReceiptText(const InvoicePreview& preview, qint64 paperWidthChars) {
  const qsizetype width = std::clamp<qint64>(paperWidthChars, LocalHardwareProfile::kMinPaperWidth,
                                             LocalHardwareProfile::kMaxPaperWidth);
  const qsizetype labelWidth = width - amountWidth;
  const QString rule(width, QLatin1Char('-'));

  QStringList lines;
  lines << center(preview.businessName, width) << center(QStringLiteral("Storvella"), width)
        << QStringLiteral("Invoice: ") + preview.invoiceNumber
        << QStringLiteral("Customer: ") + preview.customerName;
  if (!preview.customerPhone.isEmpty()) lines << QStringLiteral("Phone: ") + preview.customerPhone;
  lines << QStringLiteral("Payment: ") + enumName(preview.paymentMethod).toUpper();
  const QString upiId = preview.upiId.value_or(QString()).trimmed();
  if (preview.paymentMethod == LocalPaymentMethod::upi && !upiId.isEmpty()) {
    lines << QStringLiteral("UPI: ") + upiId;
  }
  lines << rule;

  // Each item takes two lines: the name alone and uncut, then for example "2 x Rs.50" with Rs.100
  // on the right.
  for (const InvoicePreviewLine& line : preview.lines) {
    lines << line.itemName;
    lines << columns(quantityText(line.quantity) + QStringLiteral(" x ") + money(line.unitPrice),
                     money(line.totalPrice), labelWidth);
  }
  lines << rule;

  lines << columns(QStringLiteral("Subtotal"), money(preview.subtotal), labelWidth)
        << columns(QStringLiteral("GST"), money(preview.gstAmount), labelWidth)
        << columns(QStringLiteral("Discount"), money(preview.discountAmount), labelWidth)
        << columns(QStringLiteral("Total"), money(preview.totalAmount), labelWidth);
  // The empty last entry makes join end the text with a LF; without it the receipt would stop
  // right after the closing line.
  lines << QString() << center(QStringLiteral("Authorized signature"), width)
        << center(QStringLiteral("Thank you"), width) << QString();
  return lines.join(QLatin1Char('\n'));
}
