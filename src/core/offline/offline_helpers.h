#pragma once

#include <QList>
#include <QString>

#include "core/business/business_template.h"
#include "core/offline/offline_database_state.h"

struct OnboardingProfile;
class Clock;
class OfflineStore;

// The helpers every rule of the data core shares. (The stored-state guard,
// requireOfflineState, sits with the store in offline_store.h.)

// "inv-5": the prefix, a dash and the time's microseconds since the epoch.
QString offlineId(const QString& prefix, const DateTime& time);

// The queue envelope of a change to one record: local id "sync-<entityId>", key
// "<deviceId>-<entityId>", the payload with deviceId set (last, or in place), pending.
LocalSyncQueueItem syncQueueItem(const LocalDeviceProfile& device, const QString& entityId,
                                 const DateTime& time, const QString& operationType, const Json& payload);

// How many of the items are pending.
qsizetype pendingSyncCount(const QList<LocalSyncQueueItem>& items);

// A new business from the onboarding answers: the given device id trimmed (or
// "device-<micros>" when blank), counter A1, default hardware and session, empty lists.
OfflineDatabaseState seedOfflineState(const OnboardingProfile& profile, const QString& deviceId,
                                      const Clock& clock);

// Key of the record that keeps the business name and template given at onboarding
// beside the stored profiles, so a business renamed in the settings is still known as
// the onboarded one at the next start.
inline constexpr const char* onboardingIdentityRecordKey = "onboardingIdentity";
void saveOnboardingIdentity(OfflineStore& store, const QString& businessName,
                            BusinessTemplate businessTemplate);
