/*
 * Builds the ids, queue rows and first state that the data core's rules share. Time comes in from
 * the caller or the given clock, so the same inputs give the same result. Only
 * saveOnboardingIdentity writes to the store.
 */
#include "core/offline/offline_helpers.h"

#include "core/offline/offline_database_state.h"
#include "core/offline/offline_store.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/values/clock.h"

// Nothing here makes ids unique beyond the time: one prefix and one microsecond give the same id
// twice.
QString offlineId(const QString& prefix, const DateTime& time) {
  return prefix + QLatin1Char('-') + QString::number(time.microsecondsSinceEpoch());
}

// For device "d1" and entity "inv-5" the id is "sync-inv-5" and the key "d1-inv-5". The operation
// type is in neither, so two changes with the same entity id share both.
LocalSyncQueueItem syncQueueItem(const LocalDeviceProfile& device, const QString& entityId,
                                 const DateTime& time, const QString& operationType, const Json& payload) {
  // A payload that is not an object is dropped: [1,2] becomes just {"deviceId": ...}.
  Json body = payload.is_object() ? payload : Json::object();
  body["deviceId"] = json::fromText(device.deviceId);  // ordered_json: replaced in place, else appended
  return {QStringLiteral("sync-") + entityId,
          operationType,
          device.deviceId + QLatin1Char('-') + entityId,
          std::move(body),
          LocalSyncStatus::pending,
          time,
          std::nullopt};
}

qsizetype pendingSyncCount(const QList<LocalSyncQueueItem>& items) {
  return std::count_if(items.cbegin(), items.cend(), [](const LocalSyncQueueItem& item) {
    return item.status == LocalSyncStatus::pending;
  });
}

OfflineDatabaseState seedOfflineState(const OnboardingProfile& profile, const QString& deviceId,
                                      const Clock& clock) {
  // Read once, so a generated device id and createdAt name the same instant.
  const DateTime now = clock.now().toLocal();
  const QString trimmed = deviceId.trimmed();
  OfflineDatabaseState state;
  state.deviceProfile.deviceId = trimmed.isEmpty() ? offlineId(QStringLiteral("device"), now) : trimmed;
  state.deviceProfile.counterCode = QStringLiteral("A1");
  state.deviceProfile.createdAt = now;
  state.businessProfile = LocalBusinessProfile::fromOnboarding(profile);
  state.hardwareProfile = LocalHardwareProfile::defaults();
  state.cloudSession = LocalCloudSession::defaults();
  return state;
}

void saveOnboardingIdentity(OfflineStore& store, const QString& businessName,
                            BusinessTemplate businessTemplate) {
  // One fixed key holds this record. The name is compared at the next start when the stored
  // profile's name no longer matches.
  Json identity = Json::object();
  identity["businessName"] = json::fromText(businessName);
  identity["template"] = json::fromText(enumName(businessTemplate));
  store.saveRecord(onboardingIdentityRecordKey, identity);
}
