#include "core/offline/repositories/marketing_repository.h"

QueueWhatsAppCampaignResult MarketingRepository::queueWhatsAppCampaign(
    const QueueWhatsAppCampaignInput& input) {
  const OfflineDatabaseState stored = requireOfflineState(store_);
  const QueueWhatsAppCampaignMutation mutation =
      queueCampaign_.execute(input, stored, audience_.audienceFor(stored));
  syncWrite_.insertSyncQueueItems(mutation.state.syncQueue.mid(stored.syncQueue.size()));
  store_.saveMetadata(mutation.state);
  return mutation.result;
}
