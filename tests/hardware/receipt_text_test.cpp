/*
 * Checks the receipt text builder, first against stored files for whole receipts and then row by
 * row for width, centring, rounding and optional lines. Three sample sales feed the tests, which
 * alter a copy where they need an edge case. Many checks split the text at newlines and read rows
 * by index, so they depend on how many header lines the chosen sale produces.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "core/offline/usecases/receipt_text.h"

namespace {

// The file is opened without text mode, so line endings reach the comparison untranslated. If
// opening fails the test carries on with an empty string, and the comparison fails as well.
QString golden(const QString& name) {
  QFile file(QStringLiteral(STORVELLA_TEST_DATA_DIR "/receipts/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(file.readAll());
}

// The total is passed in rather than computed, so a test may give a total that does not match
// quantity times price.
InvoicePreviewLine line(const QString& name, double quantity, double unitPrice, double total) {
  return {name, std::nullopt, quantity, unitPrice, 5, 0, total};
}

// The figures agree: 100 + 63.75 = 163.75, and 163.75 + 8.19 - 10 = 161.94.
InvoicePreview customerUpiSale() {
  InvoicePreview p;
  p.businessName = "Sharma Kirana Store";
  p.invoiceNumber = "INV-25-A1-000042";
  p.customerName = "Anil Kumar";
  p.customerPhone = "9000000001";
  p.paymentMethod = LocalPaymentMethod::upi;
  p.upiId = " sharma@upi ";
  p.lines = {line("Basmati Rice 5kg", 2, 50, 100), line("Loose Sugar", 1.5, 42.5, 63.75)};
  p.subtotal = 163.75;
  p.gstAmount = 8.19;
  p.discountAmount = 10;
  p.totalAmount = 161.94;
  return p;
}

// With no phone and no UPI line, the first rule is row 5, the item's quantity row is 7 and the
// subtotal is row 9. The tests below use these indexes, so adding a header field here would shift
// them.
InvoicePreview walkInCashSale() {
  InvoicePreview p;
  p.businessName = "Sharma Kirana Store";
  p.invoiceNumber = "INV-25-A1-000043";
  p.customerName = "Walk-in";
  p.paymentMethod = LocalPaymentMethod::cash;
  p.upiId = "sharma@upi";  // never printed for cash
  p.lines = {line("Tea 250g", 3, 120, 360)};
  p.subtotal = 360;
  p.gstAmount = 18;
  p.totalAmount = 378;
  return p;
}

// Name wider than the paper, a blank UPI id, no phone, an item name wider than the paper.
InvoicePreview noPhoneBlankUpiSale() {
  InvoicePreview p;
  p.businessName = "Mehta Electronics and Mobile Accessories Hub";
  p.invoiceNumber = "INV-25-B2-000007";
  p.customerName = "Bina";
  p.paymentMethod = LocalPaymentMethod::upi;
  p.upiId = "   ";
  p.lines = {line("USB-C Charger 25W fast charging with braided cable", 1, 999.5, 999.5),
             line("Screen guard", 0.5, 199, 99.5)};
  p.subtotal = 1099;
  p.gstAmount = 197.82;
  p.discountAmount = 96.82;
  p.totalAmount = 1200;
  return p;
}

TEST(ReceiptText, MatchesGoldenFilesByteForByte) {
  struct Case {
    const char* file;
    InvoicePreview preview;
    int width;
  };
  const Case cases[] = {
      {"receipt_32_customer_upi.txt", customerUpiSale(), 32},
      {"receipt_48_customer_upi.txt", customerUpiSale(), 48},
      {"receipt_32_walkin_cash.txt", walkInCashSale(), 32},
      {"receipt_48_no_phone_blank_upi.txt", noPhoneBlankUpiSale(), 48},
  };
  for (const Case& c : cases) {
    const QString text = buildReceiptText(c.preview, c.width);
    EXPECT_EQ(text.toUtf8(), golden(QString::fromLatin1(c.file)).toUtf8()) << c.file;
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
  }
}

// Widths are held to 32 to 48, so 20 and -5 both give 32 columns and 60 gives 48. Row 5 is the
// rule, whose dashes show the width in use.
TEST(ReceiptText, ClampsThePaperWidth) {
  for (const auto& [given, columns] : {std::pair{20, 32}, {31, 32}, {40, 40}, {60, 48}, {-5, 32}}) {
    const QStringList lines = buildReceiptText(walkInCashSale(), given).split('\n');
    EXPECT_EQ(lines.at(5), QString(columns, '-')) << given;
    EXPECT_EQ(lines.at(1).size(), columns) << given;
    EXPECT_EQ(lines.at(9).size(), columns) << given;  // Subtotal line
  }
}

TEST(ReceiptText, CentresCutsAndFillsAsThePrinterNeeds) {
  InvoicePreview p = walkInCashSale();
  p.businessName = QString();
  QStringList lines = buildReceiptText(p, 32).split('\n');
  EXPECT_EQ(lines.at(0), QString(32, ' '));
  // The text ends in a newline, so the split leaves an empty last element and the two closing
  // lines sit at size - 3 and size - 2.
  EXPECT_EQ(lines.at(lines.size() - 3), QString(6, ' ') + "Authorized signature" + QString(6, ' '));
  // "Thank you" has 9 characters, leaving 23 blanks at width 32: 11 go left and the odd one goes
  // right.
  EXPECT_EQ(lines.at(lines.size() - 2), QString(11, ' ') + "Thank you" + QString(12, ' '));

  // A name longer than the paper is cut on the right: 40 letters become 32.
  p.businessName = QString(40, 'B');
  EXPECT_EQ(buildReceiptText(p, 32).split('\n').at(0), QString(32, 'B'));

  // Label and amount columns grow rather than cut.
  p.lines = {line("Gold", 1234567.25, 99999999999.0, 99999999999.0)};
  lines = buildReceiptText(p, 32).split('\n');
  // The label takes 27 characters and the amount 14, so the row is 41 wide on 32-column paper,
  // with no gap between them.
  EXPECT_EQ(lines.at(7).toStdString(), "1234567.25 x Rs.99999999999Rs.99999999999");
}

// Whole quantities print without decimals and others with two, while amounts round to whole
// rupees. The choice is made before rounding, so 9.999 prints as 10.00, not 10. A tiny negative
// quantity keeps its sign as -0.00, but an amount of -0.4 prints as plain 0.
TEST(ReceiptText, NumbersRoundHalvesAwayFromZero) {
  struct Case {
    double quantity;
    double amount;
    const char* expected;
  };
  const Case cases[] = {
      {2, 50, "2 x Rs.50"},
      {0.5, 99.5, "0.50 x Rs.100"},
      {1.125, 0.49, "1.13 x Rs.0"},
      {0.125, 2.5, "0.13 x Rs.3"},
      {-1.5, -2.5, "-1.50 x Rs.-3"},
      {-0.001, -0.4, "-0.00 x Rs.0"},
      {9.999, 1e6, "10.00 x Rs.1000000"},
  };
  for (const Case& c : cases) {
    InvoicePreview p = walkInCashSale();
    p.lines = {line("Item", c.quantity, c.amount, 0)};
    const QString row = buildReceiptText(p, 32).split('\n').at(7);
    // The label column is 20 characters wide on this paper, so this takes the label without the
    // amount and trims its padding.
    EXPECT_EQ(row.left(20).trimmed().toStdString(), c.expected) << c.quantity << " " << c.amount;
  }
}

// The phone line depends on the text being non-empty, so a single space still prints it. The UPI
// line needs both an id and UPI as the payment method.
TEST(ReceiptText, OptionalHeaderLines) {
  InvoicePreview p = customerUpiSale();
  p.customerPhone = " ";  // not trimmed for the test
  EXPECT_TRUE(buildReceiptText(p, 32).contains("\nPhone:  \n"));
  p.customerPhone.clear();
  EXPECT_FALSE(buildReceiptText(p, 32).contains("Phone:"));
  p.upiId.reset();
  EXPECT_FALSE(buildReceiptText(p, 32).contains("UPI:"));
  p.upiId = "x@upi";
  p.paymentMethod = LocalPaymentMethod::card;
  const QString text = buildReceiptText(p, 32);
  EXPECT_FALSE(text.contains("UPI:"));
  EXPECT_TRUE(text.contains("\nPayment: CARD\n"));

  // With no items, the rules that enclose the item list follow each other directly.
  p.lines.clear();
  EXPECT_TRUE(buildReceiptText(p, 32).contains(QString(32, '-') + '\n' + QString(32, '-') + '\n'));
}

}  // namespace
