// The facade's settings and marketing operations: each passes through to its area
// repository unchanged.
#include "core/offline/offline_repository.h"

// Names SyncQueue beside Settings, unlike saveHardwareSetup, which names Settings alone.
qint64 OfflineRepository::updateBusinessProfile(const UpdateBusinessProfileInput& input) {
  return changes_.afterWrite(DataArea::Settings | DataArea::SyncQueue,
                             [&] { return settingsRepository_.updateBusinessProfile(input); });
}

qint64 OfflineRepository::updateLanguagePreference(const QString& languageCode) {
  return changes_.afterWrite(DataArea::Settings | DataArea::SyncQueue,
                             [&] { return settingsRepository_.updateLanguagePreference(languageCode); });
}

// Names SyncQueue alone: queueing a campaign is not reported as a change to Customers or Settings.
QueueWhatsAppCampaignResult OfflineRepository::queueWhatsAppCampaign(
    const QueueWhatsAppCampaignInput& input) {
  return changes_.afterWrite(DataArea::SyncQueue,
                             [&] { return marketingRepository_.queueWhatsAppCampaign(input); });
}
