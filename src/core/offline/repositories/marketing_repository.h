#pragma once

#include "core/offline/drift/drift_campaign_audience_repository.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/offline_store.h"
#include "core/offline/usecases/queue_whatsapp_campaign_use_case.h"

// WhatsApp campaign queueing: the rules run on the stored state and the audience read
// from the tables; the campaign's queue row goes to the table. The campaign changes no
// profile, so the legacy store is written only should a rule ever change one.
class MarketingRepository {
 public:
  MarketingRepository(OfflineStore& store, DriftCampaignAudienceRepository& audience,
                      DriftSyncWriteRepository& syncWrite, const QueueWhatsAppCampaignUseCase& queueCampaign)
      : store_(store), audience_(audience), syncWrite_(syncWrite), queueCampaign_(queueCampaign) {}

  QueueWhatsAppCampaignResult queueWhatsAppCampaign(const QueueWhatsAppCampaignInput& input);

 private:
  OfflineStore& store_;
  DriftCampaignAudienceRepository& audience_;
  DriftSyncWriteRepository& syncWrite_;
  const QueueWhatsAppCampaignUseCase& queueCampaign_;
};
