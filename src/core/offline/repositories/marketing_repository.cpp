#include "core/offline/repositories/marketing_repository.h"

QueueWhatsAppCampaignResult MarketingRepository::queueWhatsAppCampaign(
    const QueueWhatsAppCampaignInput& input) {
  // The whole stored state: the audience lays the stored customers, invoices and queue
  // rows over the tables' (campaigns are rare; every other change reads the profiles only).
  const OfflineDatabaseState stored = requireOfflineState(store_);
  const QueueWhatsAppCampaignMutation mutation =
      queueCampaign_.execute(input, stored, audience_.audienceFor(stored));
  syncWrite_.insertSyncQueueItems(mutation.state.syncQueue.mid(stored.syncQueue.size()));
  // A committed campaign is never reported as failed by a write that changes nothing.
  store_.saveMetadataIfChanged(stored, mutation.state);
  return mutation.result;
}
