/*
 * Drives the state behind the billing screen without a window, against an offline store built for
 * each test. The tests act as the cashier: they add or scan items, edit lines, choose a customer
 * and a payment method, then check out or save. Results are read from the cart, the error text and
 * the stored rows. The fixture also writes callbacks and signals into one list of events, so a
 * test can compare both what was announced and in which order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "billing_test_support.h"
#include "features/billing/billing_beep.h"

namespace {

// Shared by the tests that need a stored business. Tests that start from an empty store or from a
// service business build their own WorkspaceWorld instead.
class BillingStateTest : public ::testing::Test {
 protected:
  // Declared before the state, so it is destroyed after it; the state is given a pointer to the
  // crash log in here.
  WorkspaceWorld world;
  std::unique_ptr<BillingWorkspaceState> state;
  // What the state asked of the shell and the screen, in order.
  QStringList events;

  void SetUp() override {
    // The business has to be stored before makeState, which loads the billing data at once.
    storeBusiness(world);
    state = makeState();
  }

  // Makes a state that is wired to the event list and already loaded. Tests call it again for a
  // fresh cart over the same stored business; the events of such extra states go into the same
  // list.
  std::unique_ptr<BillingWorkspaceState> makeState(BillingBeep* beep = nullptr) {
    // dataChanged reads the fixture's state member, not the object being made here. It therefore
    // must not fire while that member is null, which is the case during SetUp and after a test has
    // reset it.
    auto made = std::make_unique<BillingWorkspaceState>(
        world.profile,
        BillingWorkspaceState::Services{
            .repository = world.offline.repository,
            .crashLog = &world.crashLog,
            .dataChanged =
                [this] { events << QStringLiteral("dataChanged cart=%1").arg(state->cart().size()); },
            .beep = beep});
    // Connected before loadBillingData, so a signal raised by the load would be recorded too. The
    // connections end when the state they listen to is destroyed.
    QObject::connect(made.get(), &BillingWorkspaceState::snackRequested,
                     [this](const QString& text) { events << "snack " + text; });
    QObject::connect(made.get(), &BillingWorkspaceState::previewRequested,
                     [this](const QString& id) { events << "preview " + id; });
    QObject::connect(made.get(), &BillingWorkspaceState::scanFailed,
                     [this](const QString& text) { events << "scanFailed " + text; });
    QObject::connect(made.get(), &BillingWorkspaceState::itemAdded,
                     [this](const BillingCatalogItem& item, double qty) {
                       events << "added " + item.name + " " + quantityText(qty);
                     });
    made->loadBillingData();
    return made;
  }

  // An absent error reads as an empty text, which lets a test compare with a plain string.
  QString error() const { return state->errorText().value_or(QString()); }

  void enableAutoPrint() {
    world.offline.repository.saveHardwareSetup({.printerEnabled = true,
                                                .connection = HardwarePrinterConnection::usb,
                                                .printerName = QStringLiteral("Counter printer"),
                                                .autoPrintAfterInvoice = true});
  }

  // A cart Anil can pay for in cash.
  void fillCart() {
    // Two scans of one code give a single line of Rice with quantity 2. A failed ASSERT only
    // leaves this helper, not the test that called it.
    ASSERT_TRUE(state->scanAndAdd(QStringLiteral("8901")));
    ASSERT_TRUE(state->scanAndAdd(QStringLiteral("8901")));
    // Drops the "added" events of the scans, so what follows starts from an empty list.
    events.clear();
  }
};

TEST_F(BillingStateTest, LoadSelectsTheFirstCustomerAndTheProfilesDefaultMethod) {
  ASSERT_EQ(state->customers().size(), 2);
  EXPECT_EQ(state->customers().first().name, "Anil");  // by name
  EXPECT_EQ(state->selectedCustomerId(), "cust-1");
  EXPECT_EQ(state->enabledPaymentMethods(), allPaymentMethods());
  EXPECT_EQ(state->selectedPaymentMethod(), LocalPaymentMethod::cash);
  EXPECT_FALSE(state->isLoading());
  EXPECT_FALSE(state->errorText().has_value());

  // Duplicates are dropped and the result has a fixed order: credit, upi, credit becomes upi,
  // credit. An empty list and no list at all both mean that every method is enabled.
  EXPECT_EQ(normalizedPaymentMethods(
                QList{LocalPaymentMethod::credit, LocalPaymentMethod::upi, LocalPaymentMethod::credit}),
            (QList{LocalPaymentMethod::upi, LocalPaymentMethod::credit}));
  EXPECT_EQ(normalizedPaymentMethods(QList<LocalPaymentMethod>{}), allPaymentMethods());
  EXPECT_EQ(normalizedPaymentMethods(std::nullopt), allPaymentMethods());
  // The preferred method counts only if it is enabled. Cash is not, so upi, the first of the
  // enabled ones, is taken; in the next check card is enabled and wins over that first place.
  EXPECT_EQ(
      defaultPaymentMethod({LocalPaymentMethod::upi, LocalPaymentMethod::card}, LocalPaymentMethod::cash),
      LocalPaymentMethod::upi);
  EXPECT_EQ(
      defaultPaymentMethod({LocalPaymentMethod::upi, LocalPaymentMethod::card}, LocalPaymentMethod::card),
      LocalPaymentMethod::card);
}

TEST_F(BillingStateTest, CartRulesRefuseWithTheirTextsAndLeaveTheCartAlone) {
  const BillingCatalogItem none = productItem("p-0", "Soap", 40, 0, 0);
  EXPECT_FALSE(state->addItem(none));
  EXPECT_EQ(error(), "Low stock for Soap.");
  EXPECT_TRUE(state->cart().isEmpty());

  // Stock 2 allows two additions. The third would make 3 and is refused with the line left at 2.
  const BillingCatalogItem two = productItem("p-2", "Oil", 150, 5, 2);
  EXPECT_TRUE(state->addItem(two));
  EXPECT_FALSE(state->errorText().has_value());
  EXPECT_TRUE(state->addItem(two));
  EXPECT_FALSE(state->addItem(two));  // the cart holds exactly its stock
  EXPECT_EQ(error(), "Low stock for Oil.");
  ASSERT_EQ(state->cart().size(), 1);
  EXPECT_EQ(state->cart()[0].quantity, 2);

  const BillingCatalogItem repair = serviceItem("svc-9", "Repair", 300);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(state->addItem(repair));  // no stock: never refused
  ASSERT_EQ(state->cart().size(), 2);
  EXPECT_EQ(state->cart()[1].quantity, 50);
  // Same id, other type: a line of its own.
  EXPECT_TRUE(state->addItem(productItem("svc-9", "Repair kit", 20, 0, std::nullopt)));
  EXPECT_EQ(state->cart().size(), 3);
  // Keys join the type and the id, so a product and a service that share the id svc-9 are counted
  // apart.
  EXPECT_EQ(state->selectedCatalogQuantities(),
            (QMap<QString, double>{{"product:p-2", 2}, {"service:svc-9", 50}, {"product:svc-9", 1}}));

  struct Edit {
    const char* what;
    std::function<void()> run;
    const char* expectedError;
  };
  // NaN compares false with everything, so a check written as "quantity <= 0" would let it
  // through; it has to be refused like zero.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The line edited is Oil, at quantity 2 with a stock of 2. Both 2.5 and one more step to 3 go
  // over the stock, while the other edits break the rule that quantity and price are above zero
  // and, for the price, finite.
  const Edit refused[] = {
      {"quantity 0", [&] { state->updateLineQuantity(0, 0); }, "Quantity must be greater than zero."},
      {"quantity NaN", [&] { state->updateLineQuantity(0, nan); }, "Quantity must be greater than zero."},
      {"quantity -1", [&] { state->updateLineQuantity(0, -1); }, "Quantity must be greater than zero."},
      {"quantity above stock", [&] { state->updateLineQuantity(0, 2.5); }, "Low stock for Oil."},
      {"plus above stock", [&] { state->incrementLine(0); }, "Low stock for Oil."},
      {"price 0", [&] { state->updateLinePrice(0, 0); }, "Price must be greater than zero."},
      {"price infinite", [&] { state->updateLinePrice(0, std::numeric_limits<double>::infinity()); },
       "Price must be greater than zero."},
  };
  // Taken before the refused edits, to show that a refusal changes neither the number of lines nor
  // the first line's quantity or price.
  const QList<BillingCartLine> before = state->cart();
  for (const Edit& edit : refused) {
    edit.run();
    EXPECT_EQ(error(), edit.expectedError) << edit.what;
    ASSERT_EQ(state->cart().size(), before.size()) << edit.what;
    EXPECT_EQ(state->cart()[0].quantity, before[0].quantity) << edit.what;
    EXPECT_EQ(state->cart()[0].unitPrice, before[0].unitPrice) << edit.what;
  }

  // A valid edit clears the error left by the last refused one. Fractions are allowed, and so is a
  // quantity equal to the stock.
  state->updateLineQuantity(0, 1.5);
  EXPECT_FALSE(state->errorText().has_value());
  state->updateLineQuantity(0, 2);  // equal to the stock
  EXPECT_EQ(state->cart()[0].quantity, 2);
  state->updateLinePrice(0, 149.5);
  EXPECT_EQ(state->cart()[0].unitPrice, 149.5);
}

TEST_F(BillingStateTest, MinusDropsALineOfOneOrLessAndStepsLargerOnesDown) {
  struct Case {
    double quantity;
    std::optional<double> after;  // none: the line is gone
  };
  // Minus takes off 1, and a line that would reach zero or less is removed: 2.5 becomes 1.5 and 2
  // becomes 1, but 1 and 0.5 are gone.
  for (const Case c : {Case{1, std::nullopt}, Case{0.5, std::nullopt}, Case{2.5, 1.5}, Case{2, 1}}) {
    auto fresh = makeState();
    // A service has no stock limit, so each starting quantity in the table can be set.
    fresh->addItem(serviceItem("svc-1", "Repair", 300));
    fresh->updateLineQuantity(0, c.quantity);
    fresh->decrementLine(0);
    if (c.after) {
      ASSERT_EQ(fresh->cart().size(), 1) << c.quantity;
      EXPECT_EQ(fresh->cart()[0].quantity, *c.after) << c.quantity;
    } else {
      EXPECT_TRUE(fresh->cart().isEmpty()) << c.quantity;
    }
  }
}

TEST_F(BillingStateTest, TotalsKeepFullPrecisionAndClampTheDiscount) {
  // The discount cannot exceed the bill. With an empty cart that limit is 0, so the 50 typed in
  // counts for nothing and the total does not go negative.
  state->discountText = "50";
  EXPECT_EQ(state->subtotal(), 0);
  EXPECT_EQ(state->discount(), 0);  // nothing to discount
  EXPECT_EQ(state->total(), 0);

  state->addItem(productItem("p-1", "Tea", 400, 5, std::nullopt));  // 400 + 20 GST
  struct Case {
    const char* text;
    double discount;
  };
  // The bill is 420, so 500 is cut to 420 and the total is 0. Spaces around a number are ignored,
  // giving 409.5 for " 10.5 ". Text that is no number, and a negative one, count as no discount
  // and are not reported as an error.
  for (const Case c : {Case{"500", 420}, Case{"", 0}, Case{".", 0}, Case{"1.2.3", 0}, Case{" 10.5 ", 10.5},
                       Case{"-30", 0}, Case{"abc", 0}}) {
    state->discountText = c.text;
    EXPECT_DOUBLE_EQ(state->discount(), c.discount) << c.text;
    EXPECT_DOUBLE_EQ(state->total(), 420 - c.discount) << c.text;
  }

  auto precise = makeState();
  // 3 * 3.333 = 9.999, with tax 1.79982. Rounding to two decimals along the way would give 10.00
  // and 1.80, and these checks would fail.
  precise->addItem(productItem("p-3", "Pen", 3.333, 18, std::nullopt));
  precise->updateLineQuantity(0, 3);
  EXPECT_DOUBLE_EQ(precise->subtotal(), 9.999);
  EXPECT_DOUBLE_EQ(precise->gstAmount(), 9.999 * 0.18);
  EXPECT_DOUBLE_EQ(precise->cart()[0].grossTotal(), 9.999 * 1.18);
}

TEST_F(BillingStateTest, GstBreakdownFollowsTheOrderRatesFirstAppear) {
  state->addItem(productItem("a", "A", 100, 5, std::nullopt));
  state->addItem(productItem("b", "B", 200, 12, std::nullopt));
  state->addItem(productItem("c", "C", 50, 5, std::nullopt));
  state->addItem(productItem("d", "D", 70, 0, std::nullopt));
  // Lines A and C share the rate 5 and are joined: 100 + 50 = 150 taxable, 7.5 tax. B makes the
  // second row with 24. D is taxed at 0 and gets no row, so the two rows add up to the whole tax
  // of 31.5.
  const QList<GstBreakdownEntry> rows = state->gstBreakdown();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].rate, 5);
  EXPECT_DOUBLE_EQ(rows[0].taxable, 150);
  EXPECT_DOUBLE_EQ(rows[0].tax, 7.5);
  EXPECT_EQ(rows[1].rate, 12);
  EXPECT_DOUBLE_EQ(rows[1].tax, 24);
  EXPECT_DOUBLE_EQ(state->gstAmount(), 31.5);

  auto untaxed = makeState();
  untaxed->addItem(productItem("d", "D", 70, 0, std::nullopt));
  EXPECT_TRUE(untaxed->gstBreakdown().isEmpty());
  EXPECT_EQ(untaxed->gstAmount(), 0);

  // Whole quantities are shown without decimals, others with exactly two, so 0.333 reads 0.33.
  // This affects the text only; the cart keeps the full value.
  EXPECT_EQ(quantityText(3), "3");
  EXPECT_EQ(quantityText(2.5), "2.50");
  EXPECT_EQ(quantityText(0.333), "0.33");
}

TEST_F(BillingStateTest, CheckoutChecksRunInOrderAndTheFirstFailureWins) {
  struct Case {
    const char* what;
    std::function<void(BillingWorkspaceState&)> setUp;
    const char* expected;
  };
  // A fresh state has the first customer selected, so the selection has to be emptied on purpose.
  const auto noCustomer = [this](BillingWorkspaceState& s) {
    // A search that finds nobody leaves nobody selected.
    s.searchCustomers("nobody-at-all");
  };
  // The first case breaks two rules at once, and the customer is reported before the empty cart.
  // The second keeps the customer selected at load, so only the cart is at fault. The third passes
  // both and fails on the date.
  const Case cases[] = {
      {"no customer, empty cart", noCustomer, "Select a customer before billing."},
      {"empty cart", [](BillingWorkspaceState&) {}, "Add at least one item before billing."},
      {"credit, day first",
       [](BillingWorkspaceState& s) {
         s.addItem(serviceItem("svc-1", "Repair", 300));
         s.selectPaymentMethod(LocalPaymentMethod::credit);
         s.dueDateText = "31-03-2025";
       },
       "Enter due date as YYYY-MM-DD."},
  };
  for (const Case& c : cases) {
    auto fresh = makeState();
    c.setUp(*fresh);
    EXPECT_FALSE(fresh->checkedInvoiceInput().has_value()) << c.what;
    EXPECT_EQ(fresh->errorText().value_or(QString()), c.expected) << c.what;
    EXPECT_FALSE(fresh->isSaving()) << c.what;
  }

  // A method the business turned off after the screen loaded.
  world.offline.repository.updateBusinessProfile({.businessName = "Sharma Kirana",
                                                  .ownerName = "Asha",
                                                  .enabledPaymentMethods = {LocalPaymentMethod::upi},
                                                  .defaultPaymentMethod = LocalPaymentMethod::upi});
  state->addItem(serviceItem("svc-1", "Repair", 300));
  // The reload brings in the changed profile. Cash, selected until now, is no longer enabled, so
  // the selection moves to upi.
  state->loadBillingData();
  EXPECT_EQ(state->selectedPaymentMethod(), LocalPaymentMethod::upi);
  // Asking for the disabled method by hand must still not get past checkout.
  state->selectPaymentMethod(LocalPaymentMethod::cash);
  EXPECT_FALSE(state->checkedInvoiceInput().has_value());
  EXPECT_EQ(error(), "Selected payment method is disabled.");
}

TEST(BillingDueDate, ReadsIsoDatesYearFirstAndRollsFieldsOver) {
  struct Case {
    const char* text;
    std::optional<DateTime> expected;
  };
  // Fields out of range carry over: February 30 is two days past the 28th in 2025, so March 2, but
  // one day past the 29th in 2024, so March 1. Month 13 is the next January, month 0 the previous
  // December, and 10:61 is 11:01. A given offset is taken off to reach UTC: 10:20 at +05:30 is
  // 04:50, and 23:00 at -02 is 01:00 the next day. Without an offset the time is local. Months
  // need two digits, and so do hours.
  const Case cases[] = {
      {"2025-03-31", DateTime::local(2025, 3, 31)},
      {"20250331", DateTime::local(2025, 3, 31)},
      {" 2025-03-31 ", DateTime::local(2025, 3, 31)},
      {"2025-02-30", DateTime::local(2025, 3, 2)},  // rolls into March
      {"2024-02-30", DateTime::local(2024, 3, 1)},  // leap year
      {"2025-13-01", DateTime::local(2026, 1, 1)},
      {"2025-00-10", DateTime::local(2024, 12, 10)},
      {"2025-03-31T24:00", DateTime::local(2025, 4, 1)},
      {"2025-03-31 10:61", DateTime::local(2025, 3, 31, 11, 1)},
      {"2025-03-31T10:20:30,5", DateTime::local(2025, 3, 31, 10, 20, 30, 500000)},
      {"2025-03-31T10:20:30.25Z", DateTime::utc(2025, 3, 31, 10, 20, 30, 250000)},
      {"2025-03-31T10:20+05:30", DateTime::utc(2025, 3, 31, 4, 50)},
      {"2025-03-31T102030-0100", DateTime::utc(2025, 3, 31, 11, 20, 30)},
      {"2025-03-31T23:00-02", DateTime::utc(2025, 4, 1, 1, 0)},
      {"+002025-03-31", DateTime::local(2025, 3, 31)},
      {"31-03-2025", std::nullopt},  // day first
      {"03/31/2025", std::nullopt},
      {"2025-3-31", std::nullopt},
      {"2025-03-31T1", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<DateTime> read = readDueDate(QString::fromLatin1(c.text));
    EXPECT_EQ(read, c.expected) << c.text;
  }
  // The stored readers keep refusing what does not exist.
  EXPECT_FALSE(DateTime::parseIso8601(u"2025-02-30").has_value());
}

TEST_F(BillingStateTest, TheFacadeGetsTheCartTheClampedDiscountAndTheCreditFields) {
  const BillingCatalogItem rice = productItem("prod-1", "Rice", 55, 5, 40);
  // The copy adds the HSN code, which the productItem call above does not set.
  BillingCatalogItem hsnRice = rice;
  hsnRice.hsnCode = QStringLiteral("1006");
  state->addItem(hsnRice);
  state->addItem(serviceItem("svc-1", "Repair", 300));
  // The price on the cart line replaces the item's 55 for this sale; the tax and the invoice line
  // follow the edited 50.5.
  state->updateLinePrice(0, 50.5);
  state->discountText = "99999";
  state->notesText = "  Deliver by noon  ";
  state->dueDateText = "2025-04-30";
  state->selectCustomer("cust-2");

  // Cash: no due date, but the notes stay.
  std::optional<CreateLocalInvoiceInput> input = state->checkedInvoiceInput();
  ASSERT_TRUE(input.has_value());
  // The discount typed as 99999 is cut to the cart's full value, 50.5 * 1.05 + 300 = 353.025. The
  // due date text is filled in, yet a cash sale leaves it out.
  const CreateLocalInvoiceInput expectedCash{
      .customerLocalId = "cust-2",
      .paymentMethod = LocalPaymentMethod::cash,
      .lines = {{BillingItemType::product, "prod-1", "Rice", QStringLiteral("1006"), 1, 50.5, 5},
                {BillingItemType::service, "svc-1", "Repair", std::nullopt, 1, 300, 0}},
      .discount = 50.5 * 1.05 + 300,
      .dueDate = std::nullopt,
      .notes = QStringLiteral("Deliver by noon")};
  EXPECT_EQ(*input, expectedCash);

  state->selectPaymentMethod(LocalPaymentMethod::credit);
  input = state->checkedInvoiceInput();
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->dueDate, DateTime::local(2025, 4, 30));
  // On a credit sale a blank due date is allowed and means none. That differs from text that
  // cannot be read as a date, which stops the checkout.
  state->dueDateText = "   ";
  state->notesText = "  ";
  input = state->checkedInvoiceInput();
  ASSERT_TRUE(input.has_value());
  EXPECT_FALSE(input->dueDate.has_value());
  EXPECT_FALSE(input->notes.has_value());
}

TEST_F(BillingStateTest, ASavedSaleClearsReloadsTellsTheShellThenConfirmsAndOpensThePreview) {
  fillCart();
  state->discountText = "10";
  state->selectPaymentMethod(LocalPaymentMethod::credit);
  state->dueDateText = "2025-04-30";
  state->notesText = "Monthly";
  state->customerSearchText = "";
  runTask(state->saveInvoice());

  ASSERT_EQ(world.offline.count("pos_invoices"), 3);
  // Fetches the newest invoice, number and id in one value, since the messages below must name
  // exactly this sale.
  const auto stored = world.offline.database.queryValue(
      "SELECT invoice_number || '|' || local_id FROM pos_invoices ORDER BY created_at DESC, local_id DESC "
      "LIMIT 1");
  const QStringList numberAndId = std::get<QString>(stored).split('|');
  const qint64 pending = world.offline.repository.loadShellSnapshot()->pendingSyncCount;
  // The cart is already empty when the shell is told. The confirmation and the preview come after
  // it, and the pending count in the text equals the stored one after the sale.
  EXPECT_EQ(events, (QStringList{"dataChanged cart=0",
                                 "snack " + numberAndId[0] +
                                     " saved offline. Pending sync: " + QString::number(pending),
                                 "preview " + numberAndId[1]}));
  EXPECT_TRUE(state->cart().isEmpty());
  EXPECT_TRUE(state->discountText.isEmpty());
  EXPECT_TRUE(state->dueDateText.isEmpty());
  EXPECT_TRUE(state->notesText.isEmpty());
  // The customer and the payment method outlast the sale; only the cart and the typed discount,
  // due date and notes are cleared.
  EXPECT_EQ(state->selectedCustomerId(), "cust-1");
  EXPECT_EQ(state->selectedPaymentMethod(), LocalPaymentMethod::credit);
  EXPECT_FALSE(state->isSaving());
  EXPECT_FALSE(state->isLoading());
  // The reload shows the stock the sale took.
  EXPECT_EQ(state->catalogItems().first().name, "Phone");
  const auto rice = std::find_if(state->catalogItems().cbegin(), state->catalogItems().cend(),
                                 [](const BillingCatalogItem& item) { return item.id == "prod-1"; });
  ASSERT_NE(rice, state->catalogItems().cend());
  // The sale took 2 of the 40 in stock.
  EXPECT_EQ(rice->stock, 38);
}

TEST_F(BillingStateTest, AutomaticPrintingFollowsTheConfirmationWhateverThePrinterSays) {
  enableAutoPrint();
  struct Case {
    const char* what;
    std::function<void(RecordingPrintGateway&)> script;
    const char* printText;
  };
  const Case cases[] = {
      {"printed", [](RecordingPrintGateway& g) { g.answerOk(); }, "1 print job sent."},
      {"printer refused", [](RecordingPrintGateway& g) { g.answerFailure(QStringLiteral("Paper out")); },
       "1 print job needs printer attention."},
      // The sale is saved and the cart is empty: the confirmation still shows, so the
      // cashier does not bill the same sale again.
      {"channel broke", [](RecordingPrintGateway& g) { g.answerThrow(); },
       "Printing failed: print channel broke"},
  };
  qint64 invoices = world.offline.count("pos_invoices");
  for (const Case& c : cases) {
    // Without the step forward, the next sale would be made at the same time and its ids would
    // collide with those of the one before.
    world.offline.clock.advanceMicroseconds(1'000'000);  // ids are made from the time
    fillCart();
    c.script(world.offline.printGateway);
    runTask(state->saveInvoice());
    EXPECT_EQ(world.offline.count("pos_invoices"), ++invoices) << c.what;
    // Three events whatever the printer does: dataChanged, the confirmation and the preview.
    // fillCart emptied the list, so none are left from the round before.
    ASSERT_EQ(events.size(), 3) << c.what << events.join(" / ").toStdString();
    EXPECT_TRUE(events[1].endsWith(QStringLiteral(". ") + c.printText)) << events[1].toStdString();
    EXPECT_TRUE(events[1].contains(" saved offline. Pending sync: ")) << c.what;
    EXPECT_TRUE(events[2].startsWith("preview ")) << c.what;
    EXPECT_TRUE(state->cart().isEmpty()) << c.what;
    EXPECT_FALSE(state->errorText().has_value()) << c.what;
  }
  // Three sales but two jobs: the round in which the gateway throws records none.
  EXPECT_EQ(world.offline.printGateway.sent.size(), 2);
}

TEST_F(BillingStateTest, AScreenClosedWhilePrintingWaitsIsLeftAlone) {
  enableAutoPrint();
  fillCart();
  // Holds back the printer's answer, so saveInvoice stays suspended after the sale is stored and
  // the cart cleared.
  world.offline.printGateway.hold = true;
  QCoro::Task<void> saving = state->saveInvoice();
  EXPECT_FALSE(saving.isReady());
  EXPECT_TRUE(state->cart().isEmpty());  // saved before the printer was asked
  // Destroys the state while its own coroutine is still waiting. When release lets the coroutine
  // go on, it must not touch the state again; the missing snack and preview events show that it
  // stopped there.
  state.reset();
  world.offline.printGateway.hold = false;
  world.offline.printGateway.release();
  runTask(std::move(saving));
  EXPECT_EQ(world.offline.printGateway.sent.size(), 1);
  EXPECT_EQ(events, QStringList{"dataChanged cart=0"});  // no confirmation, no preview
}

TEST_F(BillingStateTest, AFailedSaveKeepsTheCartAndShowsTheRefusal) {
  fillCart();
  // The id is not in the store, and selecting it is not refused. The save itself finds out, so
  // this goes through the error path of saveInvoice rather than a checkout check.
  state->selectCustomer("cust-gone");
  state->discountText = "5";
  runTask(state->saveInvoice());
  EXPECT_EQ(error(), "Bad state: Select a valid customer before billing.");
  EXPECT_EQ(state->cart().size(), 1);
  EXPECT_EQ(state->discountText, "5");
  EXPECT_FALSE(state->isSaving());
  // Nothing was stored, so the shell is not told to reload and no confirmation appears.
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(BillingStateTest, ScansAddFindNothingOrMeetTheStockLimit) {
  EXPECT_TRUE(state->scanAndAdd(QStringLiteral(" 89 01\n")));  // spaces and breaks are dropped
  EXPECT_EQ(state->scanStatusText(), "Scanned: Rice added to cart.");
  EXPECT_TRUE(state->scanStatusIsSuccess());
  EXPECT_TRUE(state->scanAndAdd(QStringLiteral("8901")));
  EXPECT_EQ(state->cart().size(), 1);
  EXPECT_EQ(state->cart()[0].quantity, 2);
  // The number is the line's new quantity, not the amount added by this scan.
  EXPECT_EQ(events.last(), "added Rice 2");

  events.clear();
  // The code is quoted without the spaces around it, with the same text in the error, the scan
  // status and the signal.
  EXPECT_FALSE(state->scanAndAdd(QStringLiteral(" 12345 ")));
  EXPECT_EQ(error(), "No item found for scan: 12345");
  EXPECT_EQ(state->scanStatusText(), "No item found for scan: 12345");
  EXPECT_FALSE(state->scanStatusIsSuccess());
  EXPECT_EQ(events, QStringList{"scanFailed No item found for scan: 12345"});

  events.clear();
  // Brings the line up to the full stock of 40, so one more scan has to fail. It ends in
  // scanFailed alone, without an "added" event.
  state->updateLineQuantity(0, 40);
  EXPECT_FALSE(state->scanAndAdd(QStringLiteral("8901")));
  EXPECT_EQ(state->scanStatusText(), "Low stock for Rice.");
  EXPECT_EQ(events, QStringList{"scanFailed Low stock for Rice."});  // no toast
  // A blank scan adds nothing and must not leave the state marked as scanning.
  EXPECT_FALSE(state->scanAndAdd(QStringLiteral("   ")));
  EXPECT_FALSE(state->isScanning());
}

TEST(BillingStateScan, ALookupThatThrowsEndsTheScanAndShowsTheError) {
  WorkspaceWorld world;  // nothing stored yet: the lookup refuses
  BillingWorkspaceState state(world.profile,
                              {.repository = world.offline.repository, .crashLog = &world.crashLog});
  QStringList failures;
  QObject::connect(&state, &BillingWorkspaceState::scanFailed,
                   [&](const QString& text) { failures << text; });
  // The lookup throws, and scanAndAdd turns that into a return value, an error text and a signal.
  // The exception does not reach the caller.
  EXPECT_FALSE(state.scanAndAdd(QStringLiteral("8901")));
  EXPECT_FALSE(state.isScanning());
  EXPECT_EQ(state.errorText(), "Bad state: Offline database is not initialized.");
  EXPECT_EQ(failures, QStringList{"Bad state: Offline database is not initialized."});

  storeBusiness(world);
  // Succeeds only if the failed scan cleared the scanning mark. The test has not called
  // loadBillingData, so scanning does not depend on the caller having done so.
  EXPECT_TRUE(state.scanAndAdd(QStringLiteral("8901")));  // the next scan is taken
  EXPECT_EQ(state.cart().size(), 1);
}

TEST_F(BillingStateTest, TheBeepGoesToTheHostAndFallsBackToTheSystemSound) {
  struct Case {
    const char* what;
    bool withHost;
    std::optional<ChannelReply> reply;
    int systemBeeps;
  };
  // The system sound is the fallback for a host that refuses, that has no handler or that is
  // absent. It must stay silent when the host plays the beep, or the cashier would hear two.
  const Case cases[] = {
      {"host plays it", true, std::nullopt, 0},
      {"host refuses", true, ChannelReply::error("BEEP_FAILED", "no sound"), 1},
      {"no handler", true, ChannelReply::notImplemented(), 1},
      {"no host", false, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    RecordingMessenger host;
    if (c.reply) host.replies.append(*c.reply);
    int systemBeeps = 0;
    // Declared before the state that gets its address, so it is destroyed after that state.
    BillingBeep beep(c.withHost ? &host : nullptr, [&] { ++systemBeeps; });
    auto withBeep = makeState(&beep);
    withBeep->addItem(serviceItem("svc-1", "Repair", 300));
    EXPECT_EQ(systemBeeps, c.systemBeeps) << c.what;
    if (c.withHost) {
      // The host is asked once per added item, even when its answer leads to the fallback.
      ASSERT_EQ(host.calls.size(), 1) << c.what;
      EXPECT_EQ(host.calls[0], std::make_pair(QStringLiteral("storvella_pos/billing_feedback"),
                                              QStringLiteral("playBillingBeep")));
    }
  }
}

TEST_F(BillingStateTest, ANewCustomerIsSelectedEvenWhenNotListedFirst) {
  state->customerSearchText = "bina";
  // Zeenat sorts after Anil and Bina, so picking the first customer again after the reload would
  // select the wrong one.
  std::optional<QString> snack = state->createCustomer({.name = "Zeenat", .phone = "9876500011"});
  ASSERT_TRUE(snack.has_value());
  EXPECT_TRUE(snack->startsWith("Customer saved offline. Pending sync: ")) << snack->toStdString();
  // The confirmation is handed back to the caller instead of being signalled, so the list holds no
  // snack event.
  EXPECT_EQ(events, QStringList{"dataChanged cart=0"});
  EXPECT_TRUE(state->customerSearchText.isEmpty());
  ASSERT_TRUE(state->selectedCustomerId().has_value());
  EXPECT_TRUE(state->selectedCustomerId()->startsWith("cust-"));
  EXPECT_NE(state->selectedCustomerId(), "cust-1");

  // A phone that is taken: the facade's refusal, the selection stays.
  const std::optional<QString> selected = state->selectedCustomerId();
  // The refusal comes back as an empty result with the error text set, and the customer chosen
  // before stays selected.
  EXPECT_FALSE(state->createCustomer({.name = "Other", .phone = "9876500011"}).has_value());
  EXPECT_EQ(error(), "Bad state: A customer with this phone already exists.");
  EXPECT_EQ(state->selectedCustomerId(), selected);
}

TEST(BillingStateService, AServiceBusinessSpeaksOfClientsAndScansServicesByName) {
  WorkspaceWorld world;
  OfflineDatabaseState business = consistentBusiness();
  // The template is changed before the profile is derived from the business and before the
  // business is saved, so the screen's profile and the store agree that this is a service
  // business.
  business.businessProfile.businessTemplate = BusinessTemplate::service;
  world.profile = onboardingOf(business);
  world.offline.store.save(business);
  world.initializeBusiness();
  BillingWorkspaceState state(world.profile, {.repository = world.offline.repository});
  state.loadBillingData();
  EXPECT_TRUE(state.isService());
  EXPECT_EQ(state.partyLabel(), "Client");
  // Only the service is offered, although the same business data is used.
  ASSERT_EQ(state.catalogItems().size(), 1);
  EXPECT_EQ(state.catalogItems()[0].itemType, BillingItemType::service);

  // A service is found by its name in any case and also by its id. Both scans reach the same item,
  // so they raise one line to 2 instead of making two lines.
  EXPECT_TRUE(state.scanAndAdd(QStringLiteral("rEpAiR")));
  EXPECT_TRUE(state.scanAndAdd(QStringLiteral("svc-1")));
  ASSERT_EQ(state.cart().size(), 1);
  EXPECT_EQ(state.cart()[0].quantity, 2);
  EXPECT_EQ(state.cart()[0].item.stock, std::nullopt);
  std::optional<QString> snack = state.createCustomer({.name = "Kiran", .phone = "9811122233"});
  ASSERT_TRUE(snack.has_value());
  EXPECT_TRUE(snack->startsWith("Client saved offline. Pending sync: ")) << snack->toStdString();
}

}  // namespace
