#pragma once

#include <QSet>
#include <QStringList>

#include "core/offline/offline_database_state.h"
#include "core/offline/usecases/queue_whatsapp_campaign_use_case.h"

class DriftStateExportRepository;
class StorvellaDatabase;

// Reads what a WhatsApp campaign needs of the business without merging every table:
// the customers, the newest invoice time of the customers that may receive it and the
// pending queue count. The audience equals the one taken from the stored state with
// the table rows laid over it (DriftStateExportRepository::mergeInto).
class DriftCampaignAudienceRepository {
 public:
  DriftCampaignAudienceRepository(StorvellaDatabase& database, DriftStateExportRepository& stateExport)
      : database_(database), stateExport_(stateExport) {}

  // `stored` is the state read from the legacy store; its lists count only where the
  // tables hold no record with the same local id. The invoice lookup it returns reads
  // the tables when called and must not outlive `stored`.
  WhatsAppCampaignAudience audienceFor(const OfflineDatabaseState& stored);

 private:
  QHash<QString, DateTime> latestInvoiceTimes(const QList<LocalInvoice>& storedInvoices,
                                              const QList<LocalCustomer>& customers);
  qint64 pendingSyncCount(const QList<LocalSyncQueueItem>& storedQueue);
  // The ids of `ids` that the table of Row does not hold.
  template <class Row>
  QSet<QString> missingLocalIds(const QStringList& ids);

  StorvellaDatabase& database_;
  DriftStateExportRepository& stateExport_;
};
