/*
 * Checks rules that work on plain values in memory: marketing campaigns, the threshold for AI
 * insights and the texts of the cloud panel's tiles. The marketing tests turn customer rows into a
 * MarketingAudience measured against a fixed time and hand it to a MarketingState. Its mode,
 * selection, search and message then decide who is counted, who is shown, what is previewed and
 * whether the campaign can be saved or sent. Call order matters there, because applying a campaign
 * type overwrites the message and can move the recipient mode. Where many inputs share one rule, a
 * table of cases holds them and a loop checks each row.
 */
#include <gtest/gtest.h>

#include "features/growth/growth_state.h"
#include "features/growth/marketing_state.h"

namespace {

// The audience rules take the current time as an argument, so day counts measured from this
// instant are the same whenever the tests run.
const DateTime now = DateTime::local(2025, 4, 16, 12, 0, 0);

// Leaving out `newest` makes a customer with no purchase at all, which the audience treats as long
// overdue rather than as unknown.
CustomerNewestInvoiceRow customer(const QString& id, const QString& name, const QString& phone,
                                  std::optional<DateTime> newest = std::nullopt, double due = 0) {
  // The row is filled by position, and there the due amount stands before the invoice time, the
  // reverse of the parameters above.
  return {id, name, phone, due, newest};
}

// Keeps the row order, so comparing the result checks the sorting as well as who is in the list.
QStringList idsOf(const QList<CustomerNewestInvoiceRow>& rows) {
  QStringList ids;
  for (const CustomerNewestInvoiceRow& row : rows) ids.append(row.id);
  return ids;
}

// A loaded page state over `customers`, connected unless told otherwise.
MarketingState loaded(const QList<CustomerNewestInvoiceRow>& customers, bool connected = true) {
  // The onboarding names differ from the audience's names below, so a message with Sharma Kirana
  // in it proves that the loaded audience took over.
  MarketingState state(QStringLiteral("Onboarded"), QStringLiteral("Retail"));
  // `of` sorts the customers into its lists; the names and the connection are filled in separately
  // before the state receives the audience.
  MarketingAudience audience = MarketingAudience::of(customers, now);
  audience.businessName = QStringLiteral("Sharma Kirana");
  audience.categoryLabel = QStringLiteral("Kirana / Grocery");
  audience.connected = connected;
  state.setAudience(std::move(audience));
  return state;
}

TEST(MarketingRules, TemplatesNameTheBusinessAndTheCategory) {
  const QString b = QStringLiteral("Sharma Kirana");
  const QString c = QStringLiteral("Kirana / Grocery");
  // The rows stand in the order campaignTypeOrder() must return, since the loop reads both by the
  // same index. Moving a row here without moving the type there fails the test.
  const struct {
    WhatsAppCampaignType type;
    const char* chip;
    const char* wire;
    const char* text;
  } cases[] = {
      {WhatsAppCampaignType::festivalOffer, "Festival offer", "festival_offer",
       "Hello, festival special offers are live at Sharma Kirana. Visit today for special pricing on "
       "selected "
       "items. Thank you, Sharma Kirana"},
      {WhatsAppCampaignType::reEngagement, "No purchase 30 days", "re_engagement",
       "Hello, we have not seen you at Sharma Kirana recently. A special offer is ready for you on selected "
       "items. Visit or call us today. Thank you, Sharma Kirana"},
      {WhatsAppCampaignType::categoryOffer, "Product/category offer", "category_offer",
       "Hello, Sharma Kirana has special offers on selected Kirana / Grocery products. Stock is limited. "
       "Thank "
       "you, Sharma Kirana"},
      {WhatsAppCampaignType::birthdayOffer, "Birthday offer", "birthday_offer",
       "Hello, Sharma Kirana has a special offer ready for your special day. Visit the store to claim it. "
       "Thank "
       "you, Sharma Kirana"},
      {WhatsAppCampaignType::newStockAlert, "New stock alert", "new_stock_alert",
       "Hello, new stock has arrived at Sharma Kirana. Visit the store to see the latest products. Thank "
       "you, "
       "Sharma Kirana"},
  };
  // Stops the test on a different length, because the loop would otherwise index past the end of
  // the list.
  ASSERT_EQ(campaignTypeOrder().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Adds the wire name to each failure message, which would otherwise not tell which row failed.
    SCOPED_TRACE(cases[i].wire);
    EXPECT_EQ(campaignTypeOrder()[i], cases[i].type);
    EXPECT_EQ(campaignTypeLabel(cases[i].type), QString::fromLatin1(cases[i].chip));
    EXPECT_EQ(wireText(cases[i].type), QString::fromLatin1(cases[i].wire));
    // Both names are passed for each type, though only the category offer has the category in its
    // text.
    EXPECT_EQ(marketingTemplate(cases[i].type, b, c), QString::fromLatin1(cases[i].text));
  }
  const QList<WhatsAppRecipientMode> modes{WhatsAppRecipientMode::selected,
                                           WhatsAppRecipientMode::allWithPhone,
                                           WhatsAppRecipientMode::reEngagement};
  EXPECT_EQ(recipientModeOrder(), modes);
  EXPECT_EQ(recipientModeLabel(WhatsAppRecipientMode::selected), "Selected");
  EXPECT_EQ(recipientModeLabel(WhatsAppRecipientMode::allWithPhone), "All with phone");
  EXPECT_EQ(wireText(WhatsAppRecipientMode::allWithPhone), "all_with_phone");
  EXPECT_EQ(recipientModeLabel(WhatsAppRecipientMode::reEngagement), "No purchase 30 days");
}

TEST(MarketingRules, AudienceTakesUsablePhonesAndCountsWholeDaysWithoutPurchase) {
  // Being due for re-engagement needs a usable phone too: the two nine-digit rows have no purchase
  // and still stay out of both lists. The last row has no purchase either, but its ten digits
  // bring it in. In the 29-day row, 30 * 24 - 1 gives 719 hours, and the LL suffix keeps its
  // microseconds from overflowing a 32-bit int.
  const struct {
    const char* phone;
    std::optional<DateTime> newest;
    bool withPhone;
    bool reEngagement;
  } cases[] = {
      // Punctuation does not count against ten digits; nine never qualify.
      {"98765-43 210", now.addDays(-1), true, false},
      {"+91 98765 43210", now.addDays(-1), true, false},
      {"98765-4321", std::nullopt, false, false},
      {"(987) 654-321", std::nullopt, false, false},
      // 29 days and 23 hours is 29 whole days: not yet.
      {"9000000001",
       DateTime::fromMicroseconds(now.microsecondsSinceEpoch() - (30LL * 24 - 1) * 3600 * 1000000), true,
       false},
      {"9000000002", now.addDays(-30), true, true},
      {"9000000003", now.addDays(-400), true, true},
      {"9000000004", std::nullopt, true, true},
  };
  QList<CustomerNewestInvoiceRow> rows;
  QStringList wantPhone;
  QStringList wantDue;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The ids run from c0 to c7 by row, so a failing comparison shows which row is wrong.
    const QString id = QStringLiteral("c%1").arg(i);
    rows.append(customer(id, id, QString::fromLatin1(cases[i].phone), cases[i].newest));
    // Expected ids are added in row order, so the audience must keep its input order: c0, c1 and
    // c4 to c7 with a phone, c5 to c7 due.
    if (cases[i].withPhone) wantPhone.append(id);
    if (cases[i].reEngagement) wantDue.append(id);
  }
  const MarketingAudience audience = MarketingAudience::of(rows, now);
  EXPECT_EQ(idsOf(audience.withPhone), wantPhone);
  EXPECT_EQ(idsOf(audience.reEngagement), wantDue);
}

TEST(MarketingRules, RecipientsAndShownListFollowTheMode) {
  QList<CustomerNewestInvoiceRow> rows;
  for (int i = 0; i < 120; ++i) {
    // Ids are padded to three digits and phones to ten, but names are not, so that a search for a
    // number behaves as it would on real names. The first 100 customers bought two days ago and
    // the last 20 never did.
    rows.append(customer(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')),
                         QStringLiteral("Customer %1").arg(i),
                         QStringLiteral("90000%1").arg(i, 5, 10, QLatin1Char('0')),
                         i < 100 ? std::optional<DateTime>(now.addDays(-2)) : std::nullopt));
  }
  // Five digits make no usable phone, so Rekha can be selected but belongs to neither of the other
  // modes' lists.
  rows.append(customer(QStringLiteral("nophone"), QStringLiteral("Rekha"), QStringLiteral("12345")));
  rows.append(
      customer(QStringLiteral("meera"), QStringLiteral("MEERA Stores"), QStringLiteral("9811122233")));
  MarketingState state = loaded(rows);

  // The selection keeps its order; an id without a usable phone does not count.
  EXPECT_EQ(state.mode(), WhatsAppRecipientMode::selected);
  EXPECT_EQ(state.recipientCount(), 0);
  for (const char* id : {"meera", "nophone", "c005"}) state.toggleCustomer(QString::fromLatin1(id));
  // Toggling appends to the end and does not check the phone, so the selection holds three ids
  // while only two count as recipients.
  EXPECT_EQ(state.selection(), QStringList({"meera", "nophone", "c005"}));
  EXPECT_EQ(state.recipientCount(), 2);
  // A second toggle removes the id and leaves the others in place.
  state.toggleCustomer(QStringLiteral("meera"));
  EXPECT_EQ(state.selection(), QStringList({"nophone", "c005"}));
  EXPECT_FALSE(state.isTicked(QStringLiteral("meera")));

  // The counts are not limited by the shown list of 80.
  state.setMode(WhatsAppRecipientMode::allWithPhone);
  // 120 numbered customers and meera; nophone is left out.
  EXPECT_EQ(state.recipientCount(), 121);
  EXPECT_EQ(state.shownCustomers().size(), 80);
  // Outside the selected mode a tick follows the mode's list, not the selection: meera was toggled
  // off above and is ticked all the same.
  EXPECT_TRUE(state.isTicked(QStringLiteral("meera")));
  state.setMode(WhatsAppRecipientMode::reEngagement);
  // The 20 customers without a purchase and meera, who has none either.
  EXPECT_EQ(state.recipientCount(), 21);
  EXPECT_EQ(state.shownCustomers().size(), 21);

  // Search: trimmed, case-blind on the name, as typed on the phone; within the mode's list.
  state.setMode(WhatsAppRecipientMode::allWithPhone);
  state.setSearch(QStringLiteral("  meera "));
  EXPECT_EQ(idsOf(state.shownCustomers()), QStringList({"meera"}));
  // Only 9811122233 contains these digits; the numbered customers' phones begin with 90000.
  state.setSearch(QStringLiteral("98111"));
  EXPECT_EQ(idsOf(state.shownCustomers()), QStringList({"meera"}));
  // The match may end anywhere in the name, so Customer 11 is found together with Customer 110 to
  // 119.
  state.setSearch(QStringLiteral("customer 11"));
  EXPECT_EQ(idsOf(state.shownCustomers()), QStringList({"c011", "c110", "c111", "c112", "c113", "c114",
                                                        "c115", "c116", "c117", "c118", "c119"}));
  // The search text survives a change of mode. c011 drops out because it bought two days ago.
  state.setMode(WhatsAppRecipientMode::reEngagement);
  EXPECT_EQ(state.shownCustomers().size(), 10);  // c110..c119 only
  state.setSearch(QStringLiteral("rekha"));
  EXPECT_TRUE(state.shownCustomers().isEmpty());
}

TEST(MarketingRules, ChoosingATypeMovesTheModeAndReplacesTheMessage) {
  MarketingState state = loaded({customer("a", "Anil", "9000000001")});
  // A message of the owner's own, to show that applying a type discards it.
  state.setMessage(QStringLiteral("My own words"));
  state.applyCampaignType(WhatsAppCampaignType::reEngagement);
  EXPECT_EQ(state.mode(), WhatsAppRecipientMode::reEngagement);
  // The category can be empty here because the re-engagement text does not contain it.
  EXPECT_EQ(state.message(), marketingTemplate(WhatsAppCampaignType::reEngagement, "Sharma Kirana", ""));

  // Leaving re-engagement falls back to the selected mode, so a list meant for lapsed customers
  // does not carry over to another kind of campaign.
  state.applyCampaignType(WhatsAppCampaignType::birthdayOffer);
  EXPECT_EQ(state.mode(), WhatsAppRecipientMode::selected);
  EXPECT_EQ(state.message(), marketingTemplate(WhatsAppCampaignType::birthdayOffer, "Sharma Kirana", ""));

  // Another type leaves a mode other than re-engagement alone.
  state.setMode(WhatsAppRecipientMode::allWithPhone);
  state.applyCampaignType(WhatsAppCampaignType::categoryOffer);
  EXPECT_EQ(state.mode(), WhatsAppRecipientMode::allWithPhone);
  EXPECT_TRUE(state.message().contains(QStringLiteral("selected Kirana / Grocery products")));

  // An empty message previews and saves the template; the message is kept to 1000.
  state.setMessage(QStringLiteral("   "));
  // White space alone counts as empty, and the template is that of the type applied last. The
  // campaign input has to carry the same text, so that what was previewed is what gets saved.
  EXPECT_EQ(state.previewText(),
            marketingTemplate(WhatsAppCampaignType::categoryOffer, "Sharma Kirana", "Kirana / Grocery"));
  EXPECT_EQ(state.campaignInput().message, state.previewText());
  // A longer message is cut, not refused.
  state.setMessage(QString(1200, QLatin1Char('x')));
  EXPECT_EQ(state.message().size(), 1000);

  // Before a load the onboarding profile names the business.
  MarketingState fresh(QStringLiteral("Onboarded Shop"), QStringLiteral("Retail"));
  // Each of the five templates names the business, so this holds whichever type a new state starts
  // with.
  EXPECT_TRUE(fresh.previewText().contains(QStringLiteral("Onboarded Shop")));
}

TEST(MarketingRules, SavingAndSendingAreEnabledOnlyWhenTheCampaignCanGo) {
  const QList<CustomerNewestInvoiceRow> one{customer("a", "Anil", "9000000001")};
  // An empty message is valid because the template stands in for it. Length is measured after
  // trimming: "Sale now!!" has ten characters and passes, while " Sale now! " has eleven with its
  // spaces but only nine without them. A missing connection blocks sending but not saving, and a
  // save in progress blocks both.
  const struct {
    const char* name;
    bool loaded;
    bool connected;
    WhatsAppRecipientMode mode;
    bool select;
    const char* message;
    bool saving;
    bool canSave;
    bool canSend;
  } cases[] = {
      {"not loaded", false, true, WhatsAppRecipientMode::allWithPhone, false, "", false, false, false},
      {"nobody selected", true, true, WhatsAppRecipientMode::selected, false, "", false, false, false},
      {"one selected", true, true, WhatsAppRecipientMode::selected, true, "", false, true, true},
      {"ten characters", true, true, WhatsAppRecipientMode::allWithPhone, false, "  Sale now!!  ", false,
       true, true},
      {"nine characters", true, true, WhatsAppRecipientMode::allWithPhone, false, " Sale now! ", false, false,
       false},
      {"not connected", true, false, WhatsAppRecipientMode::allWithPhone, false, "", false, true, false},
      {"saving", true, true, WhatsAppRecipientMode::allWithPhone, false, "", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The state that is not loaded has no audience, hence no recipients in any mode.
    MarketingState state = c.loaded ? loaded(one, c.connected) : MarketingState("Shop", "Retail");
    state.setMode(c.mode);
    if (c.select) state.toggleCustomer(QStringLiteral("a"));
    state.setMessage(QString::fromLatin1(c.message));
    // Set directly, standing in for a save that is still running.
    state.saving = c.saving;
    EXPECT_EQ(state.canSave(), c.canSave);
    EXPECT_EQ(state.canSendNow(), c.canSend);
  }
  EXPECT_EQ(campaignQueuedText(3, 5), "Campaign queued for 3 customers. Waiting to back up: 5.");
  EXPECT_EQ(campaignSentText(4, 1), "Campaign queued and backed up. Done: 4, needs attention: 1.");
}

TEST(AiInsightsRules, ReadyWithThreeInvoicesFiveProductsOrFiveCustomers) {
  const struct {
    // One threshold is enough. The row 2, 4, 4 lies one below each of them, and each row after it
    // raises a single count to its limit.
    qint64 invoices, products, customers;
    bool ready;
  } cases[] = {{0, 0, 0, false}, {2, 4, 4, false}, {3, 4, 4, true}, {2, 5, 4, true}, {2, 4, 5, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(aiInsightsReady(c.invoices, c.products, c.customers), c.ready)
        << c.invoices << " " << c.products << " " << c.customers;
  }
}

TEST(CloudPanelTexts, CountsTilesAndPayoutReadAsTheOwnerExpects) {
  EXPECT_EQ(countFoundText(1, "referral"), "1 referral found");
  EXPECT_EQ(countFoundText(0, "referral"), "0 referrals found");
  EXPECT_EQ(countFoundText(12, "transaction"), "12 transactions found");

  // Single-digit day, month, hour and minute show both the zero padding and the day-first order.
  const DateTime at = DateTime::local(2025, 4, 3, 9, 5);
  CloudReferralHistoryItem item;
  item.businessName = QString();
  item.ownerName = QStringLiteral("Ravi");
  item.city = QStringLiteral("Pune");
  // A blank part is skipped like a missing one, so no empty separator appears in the subtitle.
  item.state = QStringLiteral("  ");
  item.rewardAmount = 250;
  item.status = QStringLiteral("pending_first_bill");
  item.createdAt = at;
  GrowthTileTexts tile = referralHistoryTile(item);
  // The fallback title for a referral without a business name.
  EXPECT_EQ(tile.title, "Referred business");
  EXPECT_EQ(tile.subtitle, "Ravi - Pune - 03/04/2025 09:05");
  EXPECT_EQ(tile.trailing, QStringLiteral("pending first bill ₹250"));
  // Without review notes a tap shows the status, with its underscores turned into spaces.
  EXPECT_EQ(tile.tapMessage, "pending first bill");
  item.ownerName.clear();
  item.city.reset();
  item.state.reset();
  item.reviewNotes = QStringLiteral("Checked by team");
  tile = referralHistoryTile(item);
  // With owner, city and state gone, the time stands alone without a leading dash.
  EXPECT_EQ(tile.subtitle, "03/04/2025 09:05");
  EXPECT_EQ(tile.tapMessage, "Checked by team");

  CloudWalletTransaction transaction;
  transaction.transactionType = QStringLiteral("payout_request");
  transaction.direction = QStringLiteral("Credit");  // anything but "credit" is a debit
  transaction.amount = 120;
  transaction.createdAt = at;
  tile = walletTransactionTile(transaction);
  EXPECT_EQ(tile.icon, "remove_circle_outline");
  // With no description the title falls back to the raw type, while the subtitle shows the same
  // type with spaces.
  EXPECT_EQ(tile.title, "payout_request");
  EXPECT_EQ(tile.subtitle, "payout request - 03/04/2025 09:05");
  EXPECT_EQ(tile.trailing, QStringLiteral("-₹120"));
  EXPECT_EQ(tile.tapMessage, "payout_request");
  transaction.direction = QStringLiteral("credit");
  transaction.description = QStringLiteral("Reward");
  tile = walletTransactionTile(transaction);
  EXPECT_EQ(tile.icon, "add_circle_outline");
  EXPECT_EQ(tile.title, "Reward");
  EXPECT_EQ(tile.trailing, QStringLiteral("+₹120"));

  CloudWalletSummary summary;
  summary.minPayoutAmount = 500;
  tile = payoutTile(summary);
  EXPECT_EQ(tile.title, "Payout availability");
  EXPECT_EQ(tile.subtitle, QStringLiteral("Minimum payout ₹500"));
  EXPECT_EQ(tile.trailing, "Ready");
  // Once locked, the reason takes the place of the minimum amount and the release time that of
  // "Ready".
  summary.isPayoutLocked = true;
  summary.payoutLockReason = QStringLiteral("KYC pending");
  summary.payoutAvailableAt = at;
  tile = payoutTile(summary);
  EXPECT_EQ(tile.icon, "lock_clock");
  EXPECT_EQ(tile.title, "Payout locked");
  EXPECT_EQ(tile.subtitle, "KYC pending");
  EXPECT_EQ(tile.trailing, "03/04/2025 09:05");
}

}  // namespace
