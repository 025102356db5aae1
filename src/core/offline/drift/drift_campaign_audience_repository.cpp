/*
 * Gathers a campaign's customers, newest invoice times and pending sync count from two sources:
 * the tables and a stored state passed in. For invoices and queue items the table decides, and a
 * stored record adds something only when missingLocalIds finds its id absent there. The customers
 * and the count are read at once, while the invoice times wait in a callback that queries for the
 * customers it is given.
 */
#include "core/offline/drift/drift_campaign_audience_repository.h"

#include "core/offline/drift/drift_state_export_repository.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/drift/storvella_database.h"

namespace {

// Ids travel as one bound JSON array that the statements read with json_each.
QString jsonIdList(const QStringList& ids) {
  // One bound value, however many ids there are, keeps the SQL text the same and clear of SQLite's
  // limit on bound variables. No ids give an empty array, from which json_each yields no rows.
  Json list = Json::array();
  for (const QString& id : ids) list.push_back(json::fromText(id));
  return json::dump(list);
}

// The last record of each local id, as the merge keeps it.
template <class Record>
QHash<QString, Record> lastById(const QList<Record>& records) {
  QHash<QString, Record> byId;
  for (const Record& record : records) byId.insert(record.localId, record);
  return byId;
}

}  // namespace

WhatsAppCampaignAudience DriftCampaignAudienceRepository::audienceFor(const OfflineDatabaseState& stored) {
  WhatsAppCampaignAudience audience;
  audience.customers = mergeByLocalId(stateExport_.loadCustomers(), stored.customers);
  // The lambda also holds this repository by pointer, so the repository must live until the last
  // call.
  audience.latestInvoiceTimes = [this, &stored](const QList<LocalCustomer>& customers) {
    return latestInvoiceTimes(stored.invoices, customers);
  };
  audience.pendingSyncCount = pendingSyncCount(stored.syncQueue);
  return audience;
}

// Takes each customer's maximum from the table, then raises it with stored invoices. If the table
// gives 100, a stored invoice at 90 is dropped before any id lookup, and one at 150 sets the time
// to 150 if its id is not in the table. A customer without invoices in either source gets no
// entry.
QHash<QString, DateTime> DriftCampaignAudienceRepository::latestInvoiceTimes(
    const QList<LocalInvoice>& storedInvoices, const QList<LocalCustomer>& customers) {
  QStringList customerIds;
  for (const LocalCustomer& customer : customers) customerIds.append(customer.localId);

  // One index seek per customer on (customer_local_id, created_at).
  QHash<QString, DateTime> latest;
  database_.query(
      "SELECT j.value AS customer_local_id, "
      "(SELECT MAX(i.created_at) FROM pos_invoices AS i WHERE i.customer_local_id = j.value) AS latest "
      "FROM json_each(?) AS j",
      {jsonIdList(customerIds)}, [&](const SQLite::Statement& row) {
        const SQLite::Column time = row.getColumn("latest");
        // MAX over no rows is NULL; skipping it keeps a customer without invoices from getting a
        // time of zero seconds.
        if (time.isNull()) return;
        latest.insert(readSqlText(row.getColumn("customer_local_id")),
                      DateTime::fromSeconds(time.getInt64()));
      });

  // A stored invoice counts only when the table has no invoice with its id, and it can
  // only matter when it is newer than what the table gave for its customer.
  const QSet<QString> wanted(customerIds.cbegin(), customerIds.cend());
  QList<LocalInvoice> newer;
  for (const LocalInvoice& invoice : lastById(storedInvoices)) {
    if (!wanted.contains(invoice.customerLocalId)) continue;
    const auto known = latest.constFind(invoice.customerLocalId);
    if (known == latest.constEnd() || *known < invoice.createdAt) newer.append(invoice);
  }
  if (newer.isEmpty()) return latest;
  QStringList newerIds;
  for (const LocalInvoice& invoice : newer) newerIds.append(invoice.localId);
  const QSet<QString> storedOnly = missingLocalIds<DriftInvoice>(newerIds);
  // One customer can have several invoices here, in no fixed order, so each is compared with the
  // time reached so far: 150 followed by 120 stays 150.
  for (const LocalInvoice& invoice : newer) {
    if (!storedOnly.contains(invoice.localId)) continue;
    auto known = latest.find(invoice.customerLocalId);
    if (known == latest.end()) {
      latest.insert(invoice.customerLocalId, invoice.createdAt);
    } else if (*known < invoice.createdAt) {
      *known = invoice.createdAt;
    }
  }
  return latest;
}

qint64 DriftCampaignAudienceRepository::pendingSyncCount(const QList<LocalSyncQueueItem>& storedQueue) {
  QStringList storedPending;
  // The status is tested on the last record of each id, so an item stored first as pending and
  // later with another status is not counted.
  for (const LocalSyncQueueItem& item : lastById(storedQueue)) {
    if (item.status == LocalSyncStatus::pending) storedPending.append(item.localId);
  }
  const qint64 tablePending = drift_sync_queue::pendingCount(database_);
  if (storedPending.isEmpty()) return tablePending;
  // With 3 pending in the table and stored pending items a and b, of which the table holds a in
  // whatever status, the result is 3 + 1 = 4.
  return tablePending + missingLocalIds<DriftSyncQueueItem>(storedPending).size();
}

template <class Row>
QSet<QString> DriftCampaignAudienceRepository::missingLocalIds(const QStringList& ids) {
  const std::string sql =
      "SELECT j.value AS local_id FROM json_each(?) AS j WHERE NOT EXISTS (SELECT 1 FROM " +
      tableSchema<Row>().name + " AS t WHERE t.local_id = j.value)";
  QSet<QString> missing;
  database_.query(sql, {jsonIdList(ids)}, [&](const SQLite::Statement& row) {
    missing.insert(readSqlText(row.getColumn("local_id")));
  });
  return missing;
}
