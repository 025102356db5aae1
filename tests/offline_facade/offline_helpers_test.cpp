/*
 * Checks the small functions that build ids, wrap changes for the sync queue, count waiting
 * entries and seed the state of a new business. Clock values are fixed, so ids and times can be
 * compared exactly.
 */
#include <gtest/gtest.h>

#include "core/offline/drift/legacy_to_drift_migration_service.h"
#include "core/offline/offline_helpers.h"
#include "core/onboarding/onboarding_profile.h"

namespace {

TEST(OfflineHelpersTest, OfflineIdIsPrefixDashAndMicroseconds) {
  EXPECT_EQ(offlineId("inv", DateTime::fromMicroseconds(42)), QStringLiteral("inv-42"));
  // Midnight of 1 January 2025 UTC is 1735689600 seconds after the epoch. In microseconds, with
  // the last argument adding 5, that gives 1735689600000005.
  EXPECT_EQ(offlineId("cust", DateTime::utc(2025, 1, 1, 0, 0, 0, 5)),
            QStringLiteral("cust-1735689600000005"));
}

TEST(OfflineHelpersTest, SyncQueueItemWrapsThePayload) {
  const LocalDeviceProfile device{QStringLiteral("D1"), QStringLiteral("A1"), DateTime()};
  const DateTime time = DateTime::fromSeconds(100);
  const Json payload = {{"name", "Anil"}};
  // The entity id ends up in two places: behind "sync-" as the local id of the entry, and behind
  // the device id as the idempotency key, here D1-cust-5.
  const LocalSyncQueueItem item = syncQueueItem(device, "cust-5", time, "create_customer", payload);
  EXPECT_EQ(item.localId, QStringLiteral("sync-cust-5"));
  EXPECT_EQ(item.idempotencyKey, QStringLiteral("D1-cust-5"));
  EXPECT_EQ(item.operationType, QStringLiteral("create_customer"));
  EXPECT_EQ(item.payload.dump(), R"({"name":"Anil","deviceId":"D1"})");
  EXPECT_EQ(item.status, LocalSyncStatus::pending);
  EXPECT_EQ(item.createdAt, time);
  EXPECT_FALSE(item.errorMessage.has_value());
  EXPECT_EQ(payload.dump(), R"({"name":"Anil"})");  // the caller's payload is untouched

  // A device id already in the payload is overwritten where it stands and keeps its place at the
  // front. One that is missing is appended at the end, as above.
  const Json withDevice = {{"deviceId", "old"}, {"name", "Anil"}};
  EXPECT_EQ(syncQueueItem(device, "cust-5", time, "create_customer", withDevice).payload.dump(),
            R"({"deviceId":"D1","name":"Anil"})");
}

TEST(OfflineHelpersTest, PendingSyncCountCountsPendingOnly) {
  // Default items are pending, so marking the second failed and the third synced leaves two to
  // count.
  QList<LocalSyncQueueItem> items(4);
  items[1].status = LocalSyncStatus::failed;
  items[2].status = LocalSyncStatus::synced;
  EXPECT_EQ(pendingSyncCount(items), 2);
}

TEST(OfflineHelpersTest, SeedTakesTheTrimmedDeviceIdOrMakesOne) {
  OnboardingProfile profile;
  profile.businessName = QStringLiteral("Sharma Kirana");
  profile.businessTemplate = BusinessTemplate::groceryKirana;
  profile.ownerName = QStringLiteral("Asha");
  const FixedClock clock(DateTime::local(2025, 5, 1, 9, 0, 0, 17));

  // The blanks and the newline around the id must go, since the id becomes part of other keys.
  const OfflineDatabaseState seeded = seedOfflineState(profile, "  abc \n", clock);
  EXPECT_EQ(seeded.deviceProfile.deviceId, QStringLiteral("abc"));
  EXPECT_EQ(seeded.deviceProfile.counterCode, QStringLiteral("A1"));
  EXPECT_EQ(seeded.deviceProfile.createdAt, clock.now());
  EXPECT_EQ(seeded.businessProfile, LocalBusinessProfile::fromOnboarding(profile));
  EXPECT_EQ(seeded.hardwareProfile, LocalHardwareProfile::defaults());
  EXPECT_EQ(seeded.cloudSession, LocalCloudSession::defaults());
  EXPECT_EQ(LegacyToDriftMigrationService::entityCount(seeded), 0);  // all fourteen lists empty

  // A null string and one of blanks alone count as no id, and one is made from the clock instead.
  for (const QString& blank : {QString(), QStringLiteral("   ")}) {
    EXPECT_EQ(seedOfflineState(profile, blank, clock).deviceProfile.deviceId,
              QStringLiteral("device-%1").arg(clock.now().microsecondsSinceEpoch()));
  }
}

}  // namespace
