/*
 * Normalizes the chosen code once and uses that same text for both the changed business profile
 * and the queued payload, so the local state and the synced change cannot disagree.
 */
#include "core/offline/usecases/update_language_preference_use_case.h"

#include "core/offline/offline_helpers.h"
#include "core/support/text_routines.h"

SettingsMutation UpdateLanguagePreferenceUseCase::execute(const QString& languageCode,
                                                          const OfflineDatabaseState& current) const {
  const QString code = normalizeLanguageCode(languageCode);
  const LocalBusinessProfile profile = current.businessProfile.copyWith(code);
  const DateTime now = clock_.now().toLocal();
  // The id and the queue item share one clock reading, so both carry the same moment.
  const QString entityId = offlineId(QStringLiteral("language-") + current.deviceProfile.deviceId, now);
  Json payload = Json::object();
  payload["preferredLanguage"] = json::fromText(code);
  return settingsMutation(current, profile,
                          syncQueueItem(current.deviceProfile, entityId, now,
                                        QStringLiteral("update_language_preference"), payload));
}
