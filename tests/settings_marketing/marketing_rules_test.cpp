/*
 * Checks the rules that turn a campaign request into one pending item on the offline sync queue,
 * with no database involved. The state is a plain value that a test fills in and passes to the use
 * case, which works from a fixed clock. The use case hands back a mutation with a new state and a
 * result, so tests read the queued payload from the returned state while the fixture's own state
 * stays as it was. Refusals surface as state errors and are compared by their exact text.
 */
#include <gtest/gtest.h>

#include "core/offline/usecases/queue_whatsapp_campaign_use_case.h"
#include "core/values/state_error.h"
#include "support/business_fixture.h"
#include "support/state_error_of.h"

namespace {

LocalCustomer customer(const QString& id, const QString& phone, double balance = 0) {
  return {.localId = id, .name = "Name " + id, .phone = phone, .outstandingBalance = balance};
}

LocalInvoice invoiceOf(const QString& id, const QString& customerId, const DateTime& createdAt,
                       const QString& status = "paid") {
  return {.localId = id,
          .invoiceNumber = "N-" + id,
          .customerLocalId = customerId,
          .paymentStatus = status,
          .createdAt = createdAt};
}

// The default message has 20 characters, inside the accepted 10 to 1000, so tests about recipients
// get past the message check. The selection defaults to empty, which matters in selected mode.
QueueWhatsAppCampaignInput campaign(WhatsAppRecipientMode mode,
                                    const QString& message = "Diwali sale: 10% off",
                                    QStringList selected = {}) {
  return {WhatsAppCampaignType::festivalOffer, mode, message, std::move(selected)};
}

class MarketingRulesTest : public ::testing::Test {
 protected:
  // Must stay declared before useCase, which takes it in its constructor, because members are
  // initialised in declaration order.
  FixedClock clock{DateTime::local(2025, 4, 1, 12, 0, 0, 7)};
  QueueWhatsAppCampaignUseCase useCase{clock};
  // Built by a lambda because a C++ designated initialiser cannot reach nested fields such as
  // deviceProfile.deviceId. Both values come back in the payload, and the device id is also part
  // of the queue ids.
  OfflineDatabaseState state = [] {
    OfflineDatabaseState s;
    s.deviceProfile.deviceId = "D1";
    s.businessProfile.businessName = "Sharma Kirana";
    return s;
  }();

  // Gives the text of the state error, or "<no error>" when the campaign is accepted. The mutation
  // is dropped, so a call leaves state unchanged.
  QString errorOf(const QueueWhatsAppCampaignInput& input) {
    return stateErrorOf([&] { useCase.execute(input, state); });
  }
  // Reads the ids back from the last queue item, where the use case appends the campaign. The
  // mutation is kept in a named variable so that the payload outlives the loop over it.
  QStringList recipientIds(const QueueWhatsAppCampaignInput& input) {
    QStringList ids;
    const QueueWhatsAppCampaignMutation mutation = useCase.execute(input, state);
    for (const Json& r : mutation.state.syncQueue.last().payload["recipients"]) {
      ids << QString::fromStdString(r["customerLocalId"].get<std::string>());
    }
    return ids;
  }
};

TEST_F(MarketingRulesTest, MessageLengthIsCheckedAfterTrimming) {
  state.customers = {customer("c1", "9876543210")};
  // The pairs sit on both sides of the limits. Nine characters padded to 13 are refused while ten
  // padded to 13 pass, and 1000 characters padded to 1002 pass while 1001 bare ones do not.
  const std::vector<std::pair<QString, QString>> cases = {
      {"  123456789  ", "Enter a clear campaign message."},
      {"", "Enter a clear campaign message."},
      {"  1234567890 ", "<no error>"},
      {QString(1000, 'x'), "<no error>"},
      {" " + QString(1000, 'x') + "\n", "<no error>"},
      {QString(1001, 'x'), "Message must be 1000 characters or fewer."},
  };
  for (const auto& [message, expected] : cases) {
    EXPECT_EQ(errorOf(campaign(WhatsAppRecipientMode::allWithPhone, message)), expected) << message.size();
  }
  // The message is checked before the recipients.
  state.customers.clear();
  EXPECT_EQ(errorOf(campaign(WhatsAppRecipientMode::allWithPhone, "short")),
            "Enter a clear campaign message.");
}

TEST_F(MarketingRulesTest, RecipientsAreCustomersWithUsablePhonesInListOrder) {
  // Formatting characters do not count towards a usable phone: c1 has 12 digits and c4 has 11 once
  // the signs are ignored, while c2 has nine and is left out.
  state.customers = {customer("c1", "+91 98765-43210"), customer("c2", "987654321"), customer("c3", ""),
                     customer("c4", "(020) 2345 6789")};
  EXPECT_EQ(recipientIds(campaign(WhatsAppRecipientMode::allWithPhone)), (QStringList{"c1", "c4"}));
  // Selection order and unknown or unusable ids do not matter.
  EXPECT_EQ(recipientIds(
                campaign(WhatsAppRecipientMode::selected, "Diwali sale: 10% off", {"c4", "c2", "zz", "c1"})),
            (QStringList{"c1", "c4"}));
  EXPECT_EQ(errorOf(campaign(WhatsAppRecipientMode::selected, "Diwali sale: 10% off", {"c2", "c3"})),
            "No eligible customers found for this campaign.");
  // An empty selection is refused; it does not fall back to all customers.
  EXPECT_EQ(errorOf(campaign(WhatsAppRecipientMode::selected)),
            "No eligible customers found for this campaign.");
  state.customers = {customer("c2", "12345")};
  EXPECT_EQ(errorOf(campaign(WhatsAppRecipientMode::allWithPhone)),
            "No eligible customers found for this campaign.");
}

TEST_F(MarketingRulesTest, AtMostOneHundredRecipients) {
  // The hundred customers share one phone number and still count as 100 recipients, so duplicates
  // are not merged by phone. The extra customer without digits in the phone must not push the
  // count over the limit.
  for (int i = 0; i < 100; ++i) state.customers.append(customer(QString("c%1").arg(i), "9000000000"));
  state.customers.append(customer("no-phone", "none"));
  const auto result = useCase.execute(campaign(WhatsAppRecipientMode::allWithPhone), state).result;
  EXPECT_EQ(result.recipientCount, 100);
  // The 101st usable customer crosses the limit, and the campaign is refused as a whole, not cut
  // down to 100.
  state.customers.append(customer("c100", "9000000100"));
  EXPECT_EQ(errorOf(campaign(WhatsAppRecipientMode::allWithPhone)),
            "Send at most 100 customers in one campaign.");
  // Selecting fewer of them passes.
  EXPECT_EQ(recipientIds(campaign(WhatsAppRecipientMode::selected, "Diwali sale: 10% off", {"c100", "c5"})),
            (QStringList{"c5", "c100"}));
}

TEST_F(MarketingRulesTest, ReEngagementTakesCustomersWhoseNewestInvoiceIsThirtyWholeDaysOld) {
  const DateTime now = clock.now();
  // Widened to 64 bits before multiplying, since a day is 86,400,000,000 microseconds and would
  // overflow a 32-bit int.
  const qint64 day = qint64(86400) * 1000000;
  state.customers = {customer("never", "9000000001"),       customer("d29", "9000000002"),
                     customer("d30", "9000000003"),         customer("d29h23", "9000000004"),
                     customer("old-and-new", "9000000005"), customer("voided", "9000000006"),
                     customer("future", "9000000007")};
  // d29h23 is one hour short of 30 days, so it counts as 29 whole days and stays out. The newest
  // invoice of old-and-new, two days old, sits between those of 90 and 60 days, so taking the
  // first or the last in the list would wrongly let the customer in.
  state.invoices = {
      invoiceOf("i1", "d29", now.addMicroseconds(-29 * day)),
      invoiceOf("i2", "d30", now.addMicroseconds(-30 * day)),
      invoiceOf("i3", "d29h23", now.addMicroseconds(-30 * day + 3600LL * 1000000)),
      invoiceOf("i4", "old-and-new", now.addMicroseconds(-90 * day)),
      invoiceOf("i5", "old-and-new", now.addMicroseconds(-2 * day)),
      invoiceOf("i6", "old-and-new", now.addMicroseconds(-60 * day)),
      // Every invoice counts, whatever its status.
      invoiceOf("i7", "voided", now.addMicroseconds(-day), "voided"),
      invoiceOf("i8", "future", now.addMicroseconds(day)),
  };
  // A customer with no invoice at all qualifies, and one whose newest invoice lies in the future
  // does not.
  EXPECT_EQ(recipientIds(campaign(WhatsAppRecipientMode::reEngagement)), (QStringList{"never", "d30"}));
}

TEST_F(MarketingRulesTest, CampaignIsOneQueueItemWithTheFullRecipientList) {
  state.customers = {customer("c1", "+91 98765-43210", 250.5), customer("c2", "9000000002")};
  state.syncQueue = {{"sync-a", "create_customer", "D1-a", Json::object(), LocalSyncStatus::pending, {}, {}},
                     {"sync-b", "create_customer", "D1-b", Json::object(), LocalSyncStatus::synced, {}, {}}};
  QueueWhatsAppCampaignInput input =
      campaign(WhatsAppRecipientMode::allWithPhone, "  Fresh mangoes arrived!  ");
  input.campaignType = WhatsAppCampaignType::newStockAlert;
  const QueueWhatsAppCampaignMutation mutation = useCase.execute(input, state);

  // Two recipients, and two pending items: sync-a plus the new campaign. sync-b is already synced
  // and is not counted.
  EXPECT_EQ(mutation.result, (QueueWhatsAppCampaignResult{2, 2}));
  ASSERT_EQ(mutation.state.syncQueue.size(), 3);
  // With the new item taken off, the returned state must equal the input, which proves that the
  // use case touches nothing else.
  OfflineDatabaseState rest = mutation.state;
  rest.syncQueue.removeLast();
  EXPECT_EQ(rest, state);

  const LocalSyncQueueItem& item = mutation.state.syncQueue.last();
  // The id joins the device id and the clock's microseconds, so two campaigns from one device at
  // the same microsecond would share it.
  const QString id = QStringLiteral("whatsapp-campaign-D1-%1").arg(clock.now().microsecondsSinceEpoch());
  EXPECT_EQ(item.localId, "sync-" + id);
  EXPECT_EQ(item.idempotencyKey, "D1-" + id);
  EXPECT_EQ(item.operationType, QStringLiteral("send_whatsapp_campaign"));
  EXPECT_EQ(item.status, LocalSyncStatus::pending);
  EXPECT_EQ(item.createdAt, clock.now());
  // Comparing the dumped text also fixes the key order and number format: a zero balance is
  // written as 0.0. The message is trimmed, but the phone keeps the punctuation it was stored
  // with.
  EXPECT_EQ(
      item.payload.dump(),
      R"({"campaignLocalId":")" + id.toStdString() +
          R"(","campaignType":"new_stock_alert","recipientMode":"all_with_phone",)"
          R"("businessName":"Sharma Kirana","message":"Fresh mangoes arrived!","recipientCount":2,)"
          R"("recipients":[{"customerLocalId":"c1","name":"Name c1","phone":"+91 98765-43210",)"
          R"("outstandingBalance":250.5},{"customerLocalId":"c2","name":"Name c2","phone":"9000000002",)"
          R"("outstandingBalance":0.0}],"deviceId":"D1"})");
}

// Both enums have a member written as "re_engagement"; in the payload the keys campaignType and
// recipientMode keep them apart.
TEST_F(MarketingRulesTest, WireTextsOfEveryMember) {
  EXPECT_EQ(wireText(WhatsAppCampaignType::festivalOffer), "festival_offer");
  EXPECT_EQ(wireText(WhatsAppCampaignType::reEngagement), "re_engagement");
  EXPECT_EQ(wireText(WhatsAppCampaignType::categoryOffer), "category_offer");
  EXPECT_EQ(wireText(WhatsAppCampaignType::birthdayOffer), "birthday_offer");
  EXPECT_EQ(wireText(WhatsAppCampaignType::newStockAlert), "new_stock_alert");
  EXPECT_EQ(wireText(WhatsAppRecipientMode::allWithPhone), "all_with_phone");
  EXPECT_EQ(wireText(WhatsAppRecipientMode::selected), "selected");
  EXPECT_EQ(wireText(WhatsAppRecipientMode::reEngagement), "re_engagement");
}

}  // namespace
