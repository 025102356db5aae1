/*
 * Runs the profile, language and campaign calls of the repository against real storage, which has
 * two sides: the database tables and the legacy store that holds a whole state. A successful call
 * adds a pending row to the queue table, and the two settings calls also save the changed profile
 * in the legacy store. Tests start the business, make a call, then look at both sides and at the
 * returned pending count. Row ids are built from the clock's microseconds, so tests move the clock
 * between saves that must stay separate. The last test compares the audience read from storage
 * with the one computed from the merged state.
 */
#include <gtest/gtest.h>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/values/state_error.h"
#include "support/business_fixture.h"
#include "support/run_task.h"
#include "support/state_error_of.h"

namespace {

// Sets just enough for the save to be accepted, so a test can spoil a single field, such as the
// pincode, and know which rule refused it.
UpdateBusinessProfileInput profileInput(const QString& businessName) {
  UpdateBusinessProfileInput input;
  input.businessName = businessName;
  input.ownerName = "Asha";
  input.phone = "9000000000";
  input.enabledPaymentMethods = {LocalPaymentMethod::cash};
  input.preferredLanguage = "gu";
  return input;
}

class SettingsMarketingFacadeTest : public ::testing::Test {
 protected:
  OfflineWorld world;
  OnboardingProfile profile = onboardingOf(consistentBusiness());

  // A started business whose records live in the tables, as after some days of sales.
  void startWithRecords() {
    runTask(world.repository.ensureInitialized(profile, "device-7"));
    // This leaves two rows in the queue table, one of them pending. The expected counts below
    // build on that: one successful save gives two pending rows and three in total.
    world.writer.replaceCoreState(consistentBusiness());
  }
  QList<LocalSyncQueueItem> queueRows() { return world.stateExport.loadSyncQueue(); }
  // Counts in SQL on the stored status text, independently of the count that the repository
  // returns. std::get throws if the query yields something other than an integer.
  qint64 pendingRows() {
    return std::get<qint64>(
        world.database.queryValue("SELECT COUNT(*) FROM pos_sync_queue WHERE status = 'pending'"));
  }
  // Returns the first match, so a test that queues the same operation twice must delete the
  // earlier row before looking again. When nothing matches, the failure is recorded and an empty
  // item returned, because gtest's fatal assertions cannot be used in a function that returns a
  // value.
  LocalSyncQueueItem rowWithOperation(const QString& operation) {
    for (const LocalSyncQueueItem& item : queueRows()) {
      if (item.operationType == operation) return item;
    }
    ADD_FAILURE() << "no row " << operation.toStdString();
    return {};
  }
};

TEST_F(SettingsMarketingFacadeTest, WithoutABusinessNothingIsWritten) {
  const QString message = "Offline database is not initialized.";
  // The inputs here are acceptable in themselves, so the refusal comes from the missing business
  // and not from validation.
  EXPECT_EQ(stateErrorOf([&] { world.repository.updateBusinessProfile(profileInput("Shop")); }), message);
  EXPECT_EQ(stateErrorOf([&] { world.repository.updateLanguagePreference("hi"); }), message);
  EXPECT_EQ(stateErrorOf([&] {
              world.repository.queueWhatsAppCampaign({WhatsAppCampaignType::festivalOffer,
                                                      WhatsAppRecipientMode::allWithPhone,
                                                      "Diwali sale today",
                                                      {}});
            }),
            message);
  EXPECT_EQ(world.count("pos_sync_queue"), 0);
  // The refused calls must not create a stored state as a side effect either.
  EXPECT_FALSE(world.store.load().has_value());
}

TEST_F(SettingsMarketingFacadeTest, ProfileSaveQueuesItsRowThenSavesTheProfile) {
  startWithRecords();
  // A snapshot from before the save, used below to show that the legacy store's own queue did not
  // change.
  const OfflineDatabaseState before = *world.store.load();

  // One row was pending at the start and the save adds another, so the call returns 2. The spaces
  // around the name are trimmed before it reaches the row and the store.
  EXPECT_EQ(world.repository.updateBusinessProfile(profileInput(" Sharma Super Mart ")), 2);
  EXPECT_EQ(pendingRows(), 2);
  const LocalSyncQueueItem row = rowWithOperation("update_business_profile");
  const QString entity =
      QStringLiteral("business-profile-device-7-%1").arg(world.clock.now().microsecondsSinceEpoch());
  EXPECT_EQ(row.localId, "sync-" + entity);
  EXPECT_EQ(row.idempotencyKey, "device-7-" + entity);
  EXPECT_EQ(row.status, LocalSyncStatus::pending);
  EXPECT_EQ(row.payload["businessName"], "Sharma Super Mart");
  EXPECT_EQ(row.payload["preferredLanguage"], "gu");
  EXPECT_EQ(row.payload["deviceId"], "device-7");

  // The legacy store gets the new profile; its lists stay as they were.
  const OfflineDatabaseState after = *world.store.load();
  EXPECT_EQ(after.businessProfile.businessName, QStringLiteral("Sharma Super Mart"));
  EXPECT_EQ(after.businessProfile.preferredLanguage, QStringLiteral("gu"));
  // The new row lives in the queue table alone; the queue inside the legacy store does not receive
  // a copy.
  EXPECT_EQ(after.syncQueue, before.syncQueue);

  // A second save a moment later is a row of its own.
  world.clock.advanceMicroseconds(5);
  // The language code is trimmed and lowercased, so " MR" becomes "mr". The count is now 3: the
  // row pending from the start, the profile save and this one.
  EXPECT_EQ(world.repository.updateLanguagePreference(" MR"), 3);
  EXPECT_EQ(world.store.load()->businessProfile.preferredLanguage, QStringLiteral("mr"));
  EXPECT_EQ(rowWithOperation("update_language_preference").payload,
            (Json{{"preferredLanguage", "mr"}, {"deviceId", "device-7"}}));
  EXPECT_EQ(world.count("pos_sync_queue"), 4);
}

TEST_F(SettingsMarketingFacadeTest, RefusedSaveWritesNothing) {
  startWithRecords();
  const OfflineDatabaseState before = *world.store.load();
  UpdateBusinessProfileInput input = profileInput("Sharma Super Mart");
  // Four digits instead of six. The rest of the input is valid, so this field alone causes the
  // refusal.
  input.pincode = "4110";
  EXPECT_EQ(stateErrorOf([&] { world.repository.updateBusinessProfile(input); }),
            "Enter a valid 6 digit pincode.");
  // These are the two rows from the start. Neither the queue table nor the legacy store may hold a
  // part of the refused save.
  EXPECT_EQ(world.count("pos_sync_queue"), 2);
  EXPECT_EQ(*world.store.load(), before);
}

TEST_F(SettingsMarketingFacadeTest, RenamedBusinessKeepsItsRecordsAcrossRestarts) {
  startWithRecords();
  world.repository.updateBusinessProfile(profileInput("Sharma Super Mart"));
  // Without this step both renames would get the same id, since it is built from the device id and
  // the microseconds of the clock.
  world.clock.advanceMicroseconds(1);
  world.repository.updateBusinessProfile(profileInput("Sharma Mega Mart"));

  // The next start still passes the name given at onboarding.
  runTask(world.repository.ensureInitialized(profile, "device-7"));
  // The onboarding profile still carries the old name. Were the business recognised by its current
  // name, this start would take the renamed one for a different business and put its records at
  // risk.
  const OfflineDatabaseState loaded = *world.repository.load();
  EXPECT_EQ(loaded.businessProfile.businessName, QStringLiteral("Sharma Mega Mart"));
  EXPECT_EQ(world.count("pos_invoices"), 2);
  EXPECT_EQ(world.count("pos_customers"), 2);
  // Two rows from the start plus one for each rename.
  EXPECT_EQ(world.count("pos_sync_queue"), 4);
  EXPECT_TRUE(world.backupFiles().size() == 1) << "no replacement backup was made";
}

TEST_F(SettingsMarketingFacadeTest, RenameOfABusinessStoredBeforeTheOnboardingRecordExistedKeepsIt) {
  // A store written by an older version: the business and its tables, no onboarding record.
  world.store.save(consistentBusiness());
  // Fills the tables from the saved state, which is where the invoices and customers counted at
  // the end come from.
  runTask(world.migration.migrateIfNeeded());
  // Guards the setup: if the record already existed, the test would no longer cover a business
  // that lacks it, so it stops here.
  ASSERT_FALSE(world.store.loadRecord(OfflineRepository::onboardingIdentityKey).has_value());

  // The rename comes before the first start with an onboarding profile, so the stored name and the
  // onboarding name already differ when ensureInitialized has to decide whether they are the same
  // business.
  world.repository.updateBusinessProfile(profileInput("Sharma Super Mart"));
  runTask(world.repository.ensureInitialized(profile, "device-7"));
  EXPECT_EQ(world.store.load()->businessProfile.businessName, QStringLiteral("Sharma Super Mart"));
  EXPECT_EQ(world.count("pos_invoices"), 2);
  EXPECT_EQ(world.count("pos_customers"), 2);
}

TEST_F(SettingsMarketingFacadeTest, CampaignQueuesItsRowAndCountsThePendingQueue) {
  startWithRecords();
  const QueueWhatsAppCampaignResult result = world.repository.queueWhatsAppCampaign(
      {WhatsAppCampaignType::festivalOffer, WhatsAppRecipientMode::allWithPhone, "Holi offer: 5% off", {}});
  // Both customers are reached, and two rows are pending: the one from the start and this
  // campaign.
  EXPECT_EQ(result, (QueueWhatsAppCampaignResult{2, 2}));
  EXPECT_EQ(pendingRows(), 2);
  const LocalSyncQueueItem row = rowWithOperation("send_whatsapp_campaign");
  EXPECT_EQ(row.payload["recipientCount"], 2);
  EXPECT_EQ(row.payload["businessName"], "Sharma Kirana");
  // The customers come in the tables' order (by name): Anil, then Bina.
  EXPECT_EQ(row.payload["recipients"][0]["customerLocalId"], "cust-1");
  EXPECT_EQ(row.payload["recipients"][1]["outstandingBalance"], 120.5);

  // Gives the second campaign an id of its own, so it is added as a fourth row beside the first.
  world.clock.advanceMicroseconds(1);
  world.repository.queueWhatsAppCampaign({WhatsAppCampaignType::reEngagement,
                                          WhatsAppRecipientMode::selected,
                                          "We miss you at the shop",
                                          {"cust-2"}});
  EXPECT_EQ(world.count("pos_sync_queue"), 4);
}

// The audience read with queries must be the one of the merged state: stored records
// count where the tables lack them, table rows win where both hold one.
TEST_F(SettingsMarketingFacadeTest, AudienceFromTheTablesEqualsTheMergedState) {
  startWithRecords();
  const DateTime now = world.clock.now();
  const qint64 day = qint64(86400) * 1000000;
  // Starts from the loaded state so that the device and business profiles stay valid; the
  // customers, invoices and queue are then replaced to make the two sides disagree.
  OfflineDatabaseState stored = *world.store.load();
  stored.customers = {
      {.localId = "cust-stored", .name = "Zoya", .phone = "9111111111"},
      {.localId = "cust-2", .name = "Bina (old)", .phone = "123"},  // the table row wins
      {.localId = "cust-quiet", .name = "Quiet", .phone = "9222222222"},
      {.localId = "cust-old-row", .name = "Old row", .phone = "9333333333"},
  };
  stored.invoices = {
      // Only in the legacy store: a recent sale of cust-stored keeps it out of re-engagement.
      {.localId = "inv-stored", .customerLocalId = "cust-stored", .createdAt = now.addMicroseconds(-day)},
      // The table's inv-1 (cust-1, March) replaces this recent one.
      {.localId = "inv-1", .customerLocalId = "cust-1", .createdAt = now.addMicroseconds(-day)},
      {.localId = "inv-quiet", .customerLocalId = "cust-quiet", .createdAt = now.addMicroseconds(-40 * day)},
  };
  // sync-stored exists only here and must be counted as pending. sync-cust-2 is pending here too,
  // but the table's row with that id wins and is not pending, so it adds nothing to the count.
  stored.syncQueue = {
      {"sync-stored",
       "create_customer",
       "device-7-stored",
       Json::object(),
       LocalSyncStatus::pending,
       now,
       {}},
      {"sync-cust-2",
       "create_customer",
       "device-7-cust-2",
       Json::object(),
       LocalSyncStatus::pending,
       now,
       {}},
  };
  world.store.save(stored);
  // Written straight into the tables, past the repository. This customer is on both sides while
  // the invoice is in the table only, so the 31 days can be found only by joining a customer with
  // a table invoice.
  world.database.posCustomers().insert(drift_mapping::valueSet(
      LocalCustomer{.localId = "cust-old-row", .name = "Old row", .phone = "9333333333"}));
  world.database.posInvoices().insert(
      drift_mapping::valueSet(LocalInvoice{.localId = "inv-old-row",
                                           .invoiceNumber = "X-1",
                                           .customerLocalId = "cust-old-row",
                                           .createdAt = now.addMicroseconds(-31 * day)}));

  // Taken before a campaign is queued, so it is the common starting point for all the modes below.
  const OfflineDatabaseState merged = world.stateExport.mergeInto(*world.store.load());
  // Shares the world's clock, so the campaign ids in both payloads agree and the payloads can be
  // compared whole.
  QueueWhatsAppCampaignUseCase reference{world.clock};
  for (WhatsAppRecipientMode mode : {WhatsAppRecipientMode::allWithPhone, WhatsAppRecipientMode::reEngagement,
                                     WhatsAppRecipientMode::selected}) {
    // The selection is passed in all three modes, though it should matter in selected mode alone.
    // There cust-2 is reachable only through its table row, since the stored phone "123" is
    // unusable.
    const QueueWhatsAppCampaignInput input{WhatsAppCampaignType::reEngagement,
                                           mode,
                                           "We miss you at the shop",
                                           {"cust-stored", "cust-2", "cust-quiet"}};
    const QueueWhatsAppCampaignMutation expected = reference.execute(input, merged);
    const QueueWhatsAppCampaignResult result = world.repository.queueWhatsAppCampaign(input);
    EXPECT_EQ(result, expected.result) << wireText(mode).toStdString();
    EXPECT_EQ(rowWithOperation("send_whatsapp_campaign").payload, expected.state.syncQueue.last().payload)
        << wireText(mode).toStdString();
    // Puts the queue back to what the merged state saw. If the row stayed, the next mode would
    // count one pending item too many, and rowWithOperation could return the earlier campaign.
    world.database.posSyncQueue().deleteWhere("operation_type = ?",
                                              {QStringLiteral("send_whatsapp_campaign")});
  }
  // What the merge gives for re-engagement: Bina (table row over the stored copy, last
  // bought 30 days ago), the stored customer quiet for 40 days, the customer whose only
  // invoice is a 31-day-old table row, and Anil, whose March invoice in the table wins over
  // the recent stored copy of it; Zoya's recent stored-only sale keeps her out.
  const QueueWhatsAppCampaignMutation reEngage = reference.execute({WhatsAppCampaignType::reEngagement,
                                                                    WhatsAppRecipientMode::reEngagement,
                                                                    "We miss you at the shop",
                                                                    {}},
                                                                   merged);
  QStringList ids;
  for (const Json& r : reEngage.state.syncQueue.last().payload["recipients"]) {
    ids << QString::fromStdString(r["customerLocalId"].get<std::string>());
  }
  // Spelled out as literal ids because the loop above only shows that both ways agree, which they
  // would also do if both were wrong. The order is part of the check.
  EXPECT_EQ(ids, (QStringList{"cust-2", "cust-old-row", "cust-quiet", "cust-1"}));
  EXPECT_EQ(reEngage.result.pendingSyncCount,
            3);  // table's sync-inv-1, stored-only sync-stored, the campaign
}

}  // namespace
