/*
 * Checks which customer rows a workspace shows, in what order and on which page, and the rules and
 * labels of the customer forms. Rows enter through finishLoad; the filter, search and sort then
 * shape filteredCustomers, and pagedCustomers cuts a page from that. The summary and the reminders
 * go back to all loaded rows, so a search does not change them. The mode decides whether the
 * credit filter counts and which summary is given. The form rules are free functions that hold no
 * state between calls.
 */
#include <gtest/gtest.h>

#include "features/customers/customer_form_rules.h"
#include "features/customers/customers_workspace_state.h"

namespace {

const DateTime kNow = DateTime::local(2025, 4, 1, 12, 0, 0);

// The phone is 98765 and five digits from the name's hash, padded with zeros so that a remainder
// of 42 becomes 00042 and the number keeps ten digits. Tests that search by phone set their own.
CustomerCreditRow customer(const QString& name, double balance, qint64 days = 0,
                           std::optional<DateTime> lastPurchase = std::nullopt, double spent = 0) {
  CustomerCreditRow row;
  row.id = QStringLiteral("cust-") + name;
  row.name = name;
  row.phone =
      QStringLiteral("98765") + QString::number(qHash(name) % 100000).rightJustified(5, QLatin1Char('0'));
  row.outstandingBalance = balance;
  row.daysOutstanding = days;
  row.lastPurchase = lastPurchase;
  row.totalPurchases = spent;
  return row;
}

QStringList names(const QList<CustomerCreditRow>& rows) {
  QStringList out;
  for (const CustomerCreditRow& row : rows) out << row.name;
  return out;
}

CustomersWorkspaceState loaded(CustomersWorkspaceMode mode, QList<CustomerCreditRow> rows) {
  CustomersWorkspaceState state(mode);
  state.finishLoad(std::move(rows));
  return state;
}

// A row exactly at the limit is left out: 7 days fails sevenDays and 8 passes. In the ledger even
// the filter all drops balances of zero or less, so Negative stays hidden despite its 90 days.
TEST(CustomersState, CreditFiltersAreStrictlyMoreThanTheirDaysAndKeepOnlyWhoOwes) {
  const QList<CustomerCreditRow> rows{customer("Seven", 10, 7),   customer("Eight", 10, 8),
                                      customer("Thirty", 10, 30), customer("ThirtyOne", 10, 31),
                                      customer("Zero", 0, 0),     customer("Negative", -5, 90)};
  struct Case {
    CreditFilter filter;
    QStringList kept;
  };
  for (const auto& [filter, kept] : {Case{CreditFilter::all, {"Seven", "Eight", "Thirty", "ThirtyOne"}},
                                     Case{CreditFilter::sevenDays, {"Eight", "Thirty", "ThirtyOne"}},
                                     Case{CreditFilter::thirtyDays, {"ThirtyOne"}}}) {
    CustomersWorkspaceState credit = loaded(CustomersWorkspaceMode::creditLedger, rows);
    credit.setFilter(filter);
    EXPECT_EQ(names(credit.filteredCustomers()), kept) << static_cast<int>(filter);
    // The customer list ignores both tests whatever the filter says.
    CustomersWorkspaceState all = loaded(CustomersWorkspaceMode::customers, rows);
    all.setFilter(filter);
    EXPECT_EQ(all.filteredCustomers().size(), rows.size());
  }
}

// The query is trimmed and matched without regard to case anywhere inside a field, so abcde finds
// a GST number. Every id here starts with "cust-", so the "-" case finding nothing also shows that
// ids are not searched.
TEST(CustomersState, SearchLooksInNamePhoneCityEmailAndGstInLowerCase) {
  CustomerCreditRow withCity = customer("Asha", 0);
  withCity.city = QStringLiteral("Pune");
  withCity.email = QStringLiteral("asha@shop.in");
  CustomerCreditRow withGst = customer("Bala", 0);
  withGst.gstNumber = QStringLiteral("27ABCDE1234F1Z5");
  CustomerCreditRow plain = customer("Chandra", 0);
  plain.phone = QStringLiteral("9123400000");
  CustomersWorkspaceState state = loaded(CustomersWorkspaceMode::customers, {withCity, withGst, plain});
  struct Case {
    QString query;
    QStringList found;
  };
  for (const auto& [query, found] :
       {Case{"  pune ", {"Asha"}}, Case{"SHOP.IN", {"Asha"}}, Case{"abcde", {"Bala"}},
        Case{"91234", {"Chandra"}}, Case{"", {"Asha", "Bala", "Chandra"}}, Case{"-", {}},
        Case{"chan", {"Chandra"}}}) {
    state.setSearch(query);
    EXPECT_EQ(names(state.filteredCustomers()), found) << query.toStdString();
  }
}

// Ties must keep the loaded order, which needs a stable sort: A-never and D-never both owe 50, and
// C-new and D-never have both spent 100.
TEST(CustomersState, SortsPutNeverBoughtLastAndKeepLoadedOrderForTies) {
  const QList<CustomerCreditRow> rows{
      customer("A-never", 50, 0, std::nullopt, 0), customer("B-old", 10, 0, kNow.addSeconds(-86400 * 9), 900),
      customer("C-new", 300, 0, kNow.addSeconds(-60), 100), customer("D-never", 50, 0, std::nullopt, 100)};
  CustomersWorkspaceState state = loaded(CustomersWorkspaceMode::customers, rows);
  // No sort has been set, so this is the default, latest purchase first: C-new bought 60 seconds
  // before kNow and B-old nine days before.
  EXPECT_EQ(names(state.filteredCustomers()), QStringList({"C-new", "B-old", "A-never", "D-never"}));
  // Here a missing purchase date carries no weight: D-never with 100 spent stands above A-never
  // with 0.
  state.setSort(CustomerSort::mostSpent);
  EXPECT_EQ(names(state.filteredCustomers()), QStringList({"B-old", "C-new", "D-never", "A-never"}));
  state.setSort(CustomerSort::outstanding);
  EXPECT_EQ(names(state.filteredCustomers()), QStringList({"C-new", "A-never", "D-never", "B-old"}));
}

TEST(CustomersState, PagesOfTwentyClampTheStoredPageWhereItIsUsed) {
  QList<CustomerCreditRow> rows;
  // 41 rows make two full pages and one row over. The two-digit names matter for the later search:
  // C1 matches C10 to C19, ten rows, while an unpadded C1 would add an eleventh. With no purchase
  // dates all rows tie, so C40 stays last.
  for (int i = 0; i < 41; ++i)
    rows.append(customer(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), 1));
  CustomersWorkspaceState state = loaded(CustomersWorkspaceMode::customers, rows);
  EXPECT_EQ(state.pagedCustomers().summary(), "41 records - Page 1 of 3");
  EXPECT_FALSE(state.pagedCustomers().hasPrevious());
  state.nextPage();
  state.nextPage();
  auto page = state.pagedCustomers();
  EXPECT_EQ(page.summary(), "41 records - Page 3 of 3");
  ASSERT_EQ(page.rows.size(), 1);
  EXPECT_EQ(page.rows[0].name, "C40");
  EXPECT_FALSE(page.hasNext());
  EXPECT_TRUE(page.hasPrevious());

  // A search leaves fewer rows: the stored page is clamped when shown, then reset.
  state.nextPage();  // stored 4, shown 3
  EXPECT_EQ(state.pagedCustomers().number, 3);
  state.previousPage();  // back from the stored value: 3
  EXPECT_EQ(state.storedPage(), 3);
  state.setSearch(QStringLiteral("C1"));
  EXPECT_EQ(state.storedPage(), 1);
  EXPECT_EQ(state.pagedCustomers().summary(), "10 records - Page 1 of 1");

  // Reloading keeps the stored page; nothing matching gives one empty page.
  state.setSearch({});
  // Clearing the search has put the stored page back to 1, so this makes it 2, the value the
  // reload must leave alone.
  state.nextPage();
  state.finishLoad(rows);
  EXPECT_EQ(state.storedPage(), 2);
  state.setSearch(QStringLiteral("nobody"));
  page = state.pagedCustomers();
  EXPECT_EQ(page.filteredCount, 0);
  // Zero rows would divide into zero pages; the count is held at 1 so that page 1 still exists.
  EXPECT_EQ(page.count, 1);
  EXPECT_TRUE(page.rows.isEmpty());
}

// The total is 100.4 + 0 - 20 + 50 = 130.4, shown in whole rupees as ₹130. The negative balance
// lowers the total but does not count as a customer with credit, which leaves two. Overdue means
// more than 30 days, so A at 31 counts and D at 30 does not.
TEST(CustomersState, SummaryCountsEveryLoadedRowNotTheFilteredOnes) {
  const QList<CustomerCreditRow> rows{customer("A", 100.4, 31), customer("B", 0, 0), customer("C", -20, 0),
                                      customer("D", 50, 30)};
  CustomersWorkspaceState credit = loaded(CustomersWorkspaceMode::creditLedger, rows);
  credit.setSearch(QStringLiteral("nobody"));
  const QColor red(0xDC, 0x26, 0x26);
  const QColor dark(0x11, 0x18, 0x27);
  const QColor amber(0xD9, 0x77, 0x06);
  EXPECT_EQ(credit.summaryMetrics(), (QList<CustomerSummaryMetric>{{"Total Outstanding", "₹130", red},
                                                                   {"Customers with Credit", "2", dark},
                                                                   {"30+ Days Overdue", "1", amber}}));
  // The customer list has its own metrics in its own order, and colours its count of two red where
  // the ledger shows it dark.
  CustomersWorkspaceState all = loaded(CustomersWorkspaceMode::customers, rows);
  EXPECT_EQ(all.summaryMetrics(), (QList<CustomerSummaryMetric>{{"Total Customers", "4", dark},
                                                                {"With Outstanding", "2", red},
                                                                {"Total Outstanding", "₹130", red}}));
}

TEST(CustomersState, RemindersTakeOnlyRowsMoreThanThirtyDaysOverdueWhateverTheSearch) {
  CustomersWorkspaceState state =
      loaded(CustomersWorkspaceMode::creditLedger,
             {customer("Ravi", 1250.5, 45), customer("Thirty", 80, 30), customer("Meena", 99.49, 31)});
  state.setSearch(QStringLiteral("thirty"));
  state.setFilter(CreditFilter::sevenDays);
  EXPECT_EQ(customerReminderText(state.rows()[0]),
            "Hello Ravi, your Storvella outstanding is ₹1251. Please clear the payment at your convenience.");
  EXPECT_EQ(state.allRemindersText(),
            "Hello Ravi, your Storvella outstanding is ₹1251. Please clear the payment at your convenience."
            "\n\n---\n\n"
            "Hello Meena, your Storvella outstanding is ₹99. Please clear the payment at your convenience.");
  // With nobody overdue the text is empty, without a stray separator.
  EXPECT_EQ(loaded(CustomersWorkspaceMode::creditLedger, {customer("Thirty", 80, 30)}).allRemindersText(),
            "");
}

TEST(CustomersState, RecordLabelIsClientForAServiceBusiness) {
  EXPECT_EQ(
      CustomersWorkspaceState(CustomersWorkspaceMode::customers, BusinessTemplate::service).recordLabel(),
      "Client");
  EXPECT_EQ(CustomersWorkspaceState(CustomersWorkspaceMode::creditLedger).recordLabel(), "Customer");
}

// Fields are checked in the order name, phone, email, pincode, GST number, opening balance, and
// the first failure wins: the second case breaks both phone and email but reports the phone. Name
// and phone are trimmed first, so " A " counts as one character. Email, pincode and GST number may
// be blank; a GST number may be in lower case.
TEST(CustomerFormRules, CustomerValidationGivesTheFirstBrokenRule) {
  struct Case {
    QString name, phone, email, pincode, gst;
    double opening;
    QString message;  // empty: accepted
  };
  const QString ok;
  const QList<Case> cases{
      {" A ", "9876543210", "", "", "", 0, "Enter at least 2 characters in name."},
      {"Al", "5876543210", "x", "", "", 0, "Please enter a valid 10-digit phone number."},
      {"Al", "987654321", "", "", "", 0, "Please enter a valid 10-digit phone number."},
      {"Al", " 9876543210 ", "no-at", "", "", 0, "Enter a valid email address."},
      {"Al", "9876543210", "  ", "41100", "", 0, "Please enter a valid 6-digit pincode."},
      {"Al", "9876543210", "", "", "27ABCDE1234F0Z5", 0,
       "Please enter a valid GST number (format: 22AAAAA0000A1Z5)."},
      {"Al", "9876543210", "", "", "", -1, "Opening balance cannot be negative."},
      {"Al", "9876543210", "a@b", "411001", "27abcde1234f1z5", 0, ok},
      {"Al", "6000000000", "", "", "", 0, ok},
  };
  for (const Case& c : cases) {
    // An accepted form gives no message, which value_or turns into an empty string so that one
    // column serves both outcomes.
    EXPECT_EQ(validateCustomer(c.name, c.phone, c.email, c.pincode, c.gst, c.opening).value_or(QString()),
              c.message)
        << c.name.toStdString() << " " << c.phone.toStdString();
  }
}

// Text that cannot be read gives 0, the same as an empty field, and so does 1e400, which is too
// large for a double. A payment typed as 1.2.3 therefore becomes 0 and is refused with "Enter
// payment amount."
TEST(CustomerFormRules, DecimalFieldsAndPaymentChecks) {
  struct Case {
    QString text;
    double value;
  };
  for (const auto& [text, value] : {Case{"", 0}, Case{"0", 0}, Case{".", 0}, Case{"1.2.3", 0},
                                    Case{" 12.5 ", 12.5}, Case{".5", 0.5}, Case{"5.", 5}, Case{"1e400", 0}}) {
    EXPECT_EQ(readDecimalField(text), value) << text.toStdString();
  }
  EXPECT_EQ(validatePayment(0, 100), "Enter payment amount.");
  EXPECT_EQ(validatePayment(-1, 100), "Enter payment amount.");
  EXPECT_EQ(validatePayment(100.01, 100), "Payment cannot exceed outstanding.");
  // The limit is inclusive: paying the whole outstanding amount is accepted.
  EXPECT_EQ(validatePayment(100, 100), std::nullopt);
}

// Codes without a label of their own are still shown: an unknown credit type with its underscores
// turned into spaces, the unknown payment status as it stands.
TEST(CustomerFormRules, DetailSheetLabelsAndLines) {
  EXPECT_EQ(creditTypeLabel("opening"), "Opening balance");
  EXPECT_EQ(creditTypeLabel("invoice"), "Invoice credit");
  EXPECT_EQ(creditTypeLabel("payment"), "Payment received");
  EXPECT_EQ(creditTypeLabel("adjustment"), "Adjustment");
  EXPECT_EQ(creditTypeLabel("write_off_bad_debt"), "write off bad debt");
  EXPECT_EQ(paymentStatusLabel("partial"), "Partial");
  EXPECT_EQ(paymentStatusLabel("voided"), "voided");

  const DateTime at = DateTime::local(2025, 3, 5, 18, 30);
  EXPECT_EQ(invoiceSubtitle({"INV-1", 10, LocalPaymentMethod::card, "partial", at}),
            "05-03-2025 - Card - Partial");
  EXPECT_EQ(
      creditMovementSubtitle({"payment", -200, LocalPaymentMethod::upi, QStringLiteral("cheque 12"), at}),
      "05-03-2025 - UPI - cheque 12");
  // A missing payment method and an empty note drop out together with their separators, leaving
  // just the date.
  EXPECT_EQ(creditMovementSubtitle({"opening", 500, std::nullopt, QString(), at}), "05-03-2025");
  // Zero counts as an increase and gets the plus sign, which stands before the rupee sign, while a
  // minus comes after it.
  EXPECT_EQ(creditMovementAmount(500), "+₹500");
  EXPECT_EQ(creditMovementAmount(0), "+₹0");
  EXPECT_EQ(creditMovementAmount(-200), "₹-200");
  EXPECT_EQ(customerDateLabel(std::nullopt), "-");
}

}  // namespace
