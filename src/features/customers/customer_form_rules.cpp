/*
 * Checks the values typed into the customer and payment forms and turns stored invoice and ledger
 * values into display text. Each validator returns at the first broken rule, so the order of its
 * tests decides which message appears when several fields are wrong. The two subtitle functions
 * are put together from the label functions, and nothing is kept between calls.
 */
#include "features/customers/customer_form_rules.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

#include "core/support/format_routines.h"
#include "core/support/text_routines.h"

namespace {

bool fullMatch(const QString& text, const char* pattern) {
  // Anchoring makes the pattern cover the whole text; without it 98765432101 would pass the phone
  // rule on its first ten digits.
  const QRegularExpression expression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
  return expression.match(text).hasMatch();
}

}  // namespace

double readDecimalField(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0.0;
}

std::optional<QString> validateCustomer(const QString& name, const QString& phone, const QString& email,
                                        const QString& pincode, const QString& gstNumber,
                                        double openingBalance) {
  if (name.trimmed().size() < 2) return QStringLiteral("Enter at least 2 characters in name.");
  // The phone is required, unlike the e-mail, pincode and GST number, which are tested only when
  // filled in.
  if (!fullMatch(phone.trimmed(), "[6-9][0-9]{9}")) {
    return QStringLiteral("Please enter a valid 10-digit phone number.");
  }
  const QString mail = email.trimmed();
  if (!mail.isEmpty() && !mail.contains(QLatin1Char('@')))
    return QStringLiteral("Enter a valid email address.");
  const QString pin = pincode.trimmed();
  if (!pin.isEmpty() && !fullMatch(pin, "[0-9]{6}"))
    return QStringLiteral("Please enter a valid 6-digit pincode.");
  const QString gst = gstNumber.trimmed().toUpper();
  // The sample 22AAAAA0000A1Z5 splits into 22, AAAAA, 0000, A, 1, Z and 5. The capitals made above
  // let a lower-case entry pass.
  if (!gst.isEmpty() && !fullMatch(gst, "[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]")) {
    return QStringLiteral("Please enter a valid GST number (format: 22AAAAA0000A1Z5).");
  }
  if (openingBalance < 0) return QStringLiteral("Opening balance cannot be negative.");
  return std::nullopt;
}

std::optional<QString> validatePayment(double amount, double outstandingBalance) {
  if (amount <= 0) return QStringLiteral("Enter payment amount.");
  // Paying exactly the balance is allowed: 500 against 500 passes, 500.01 does not.
  if (amount > outstandingBalance) return QStringLiteral("Payment cannot exceed outstanding.");
  return std::nullopt;
}

QString creditTypeLabel(const QString& type) {
  if (type == QLatin1String("opening")) return QStringLiteral("Opening balance");
  if (type == QLatin1String("invoice")) return QStringLiteral("Invoice credit");
  if (type == QLatin1String("payment")) return QStringLiteral("Payment received");
  if (type == QLatin1String("adjustment")) return QStringLiteral("Adjustment");
  // replace() changes the string it is called on, so it works on a copy: credit_note becomes
  // "credit note".
  return QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString paymentMethodLabel(LocalPaymentMethod method) {
  switch (method) {
    case LocalPaymentMethod::cash: return QStringLiteral("Cash");
    case LocalPaymentMethod::upi: return QStringLiteral("UPI");
    case LocalPaymentMethod::card: return QStringLiteral("Card");
    case LocalPaymentMethod::credit: return QStringLiteral("Credit");
  }
  return QStringLiteral("Cash");
}

QString paymentStatusLabel(const QString& status) {
  if (status == QLatin1String("paid")) return QStringLiteral("Paid");
  if (status == QLatin1String("partial")) return QStringLiteral("Partial");
  if (status == QLatin1String("pending")) return QStringLiteral("Pending");
  return status;
}

QString invoiceSubtitle(const CustomerInvoiceHistoryRow& row) {
  return dateLabel(row.createdAt) + QStringLiteral(" - ") + paymentMethodLabel(row.paymentMethod) +
         QStringLiteral(" - ") + paymentStatusLabel(row.paymentStatus);
}

QString creditMovementSubtitle(const CustomerCreditLedgerRow& row) {
  QStringList parts{dateLabel(row.createdAt)};
  if (row.paymentMethod) parts.append(paymentMethodLabel(*row.paymentMethod));
  if (row.notes && !row.notes->isEmpty()) parts.append(*row.notes);
  return parts.join(QStringLiteral(" - "));
}

QString creditMovementAmount(double amount) {
  // money() brings its own minus sign, so only the plus is added here; 0 also gets one.
  return (amount >= 0 ? QStringLiteral("+") : QString()) + money(amount);
}
