// The pull half of the sync write repository: the cloud's product and customer changes
// written over rows that carry no local change.
#include <QHash>

#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/drift/storvella_database.h"

namespace {

constexpr int kPullLimit = 100;

enum class MergeStep { inserted, updated, skipped };

// What a received record does to the local row of `localId`.
MergeStep stepFor(StorvellaDatabase& database, const char* statusSql, const QString& localId) {
  const SqlValue status = database.queryValue(statusSql, {localId});
  if (isSqlNull(status)) return MergeStep::inserted;
  const QString* text = std::get_if<QString>(&status);
  return text && *text == QLatin1String("synced") ? MergeStep::updated : MergeStep::skipped;
}

// The local row a record goes to: its mapping's, else one named after the cloud id. None
// when the mapping names no usable local id, so the record cannot land on a wrong row.
std::optional<QString> localIdFor(const QHash<QString, QString>& mapped, const QString& cloudId,
                                  QLatin1String prefix) {
  const auto found = mapped.find(cloudId);
  if (found == mapped.end()) return prefix + cloudId;
  const QString& localId = found.value();
  if (localId.trimmed().isEmpty() || localId.size() > cloud_pull_caps::kId) return std::nullopt;
  return localId;
}

QHash<QString, QString> localIdsByCloudId(const QList<CloudPullMapping>& mappings, const char* entityType) {
  QHash<QString, QString> ids;
  for (const CloudPullMapping& mapping : mappings) {
    if (mapping.entityType == QLatin1String(entityType)) ids.insert(mapping.cloudId, mapping.localId);
  }
  return ids;
}

void count(MergeStep step, int& inserted, int& updated, int& skipped) {
  switch (step) {
    case MergeStep::inserted: ++inserted; break;
    case MergeStep::updated: ++updated; break;
    case MergeStep::skipped: ++skipped; break;
  }
}

}  // namespace

QCoro::Task<DriftSyncPullMutation> DriftSyncWriteRepository::pullCloudChanges(OfflineDatabaseState state) {
  DriftSyncPullMutation outcome;
  const LocalCloudSession session = state.cloudSession;
  std::optional<DateTime> serverTime;
  try {
    QCoro::Task<CloudPullResult> pull =
        cloudClient().pullLatest(state.deviceProfile, kPullLimit, session, session.lastPulledAt);
    const CloudPullResult reply = co_await pull;
    outcome.result = mergeCloudPullResult(reply);
    serverTime = reply.serverTime;
  } catch (...) {
    outcome.error = std::current_exception();
  }

  const DateTime now = clock_.now();
  if (outcome.error) {
    state.cloudSession =
        session.copyWith({.lastErrorMessage = syncErrorText(outcome.error), .updatedAt = now});
  } else {
    QStringList skipped;
    if (outcome.result->skippedLocalPending > 0) {
      skipped << QString::number(outcome.result->skippedLocalPending) +
                     QStringLiteral(" local pending item skipped during pull.");
    }
    if (outcome.result->skippedUnusable > 0) {
      skipped << QString::number(outcome.result->skippedUnusable) +
                     QStringLiteral(" unusable cloud record skipped during pull.");
    }
    // The last pull time still moves on: a record the cloud keeps sending unusable must
    // not hold back every later change.
    std::optional<QString> error;
    if (!skipped.isEmpty()) error = skipped.join(u' ');
    state.cloudSession =
        session.copyWith({.lastPulledAt = serverTime, .lastErrorMessage = error, .updatedAt = now});
  }
  outcome.state = std::move(state);
  co_return outcome;
}

CloudPullMergeResult DriftSyncWriteRepository::mergeCloudPullResult(const CloudPullResult& pull) {
  const QHash<QString, QString> productIds = localIdsByCloudId(pull.mappings, "product");
  const QHash<QString, QString> customerIds = localIdsByCloudId(pull.mappings, "customer");
  CloudPullMergeResult result;
  // In reply order; an unusable record is counted and passed over, the rest of the page
  // is merged.
  const auto mergeAll = [&](const auto& records, const QHash<QString, QString>& localIds,
                            QLatin1String prefix, const char* statusSql, int& inserted, int& updated,
                            const auto& upsert) {
    for (const auto& record : records) {
      const std::optional<QString> localId = localIdFor(localIds, record.id, prefix);
      if (!localId || !record.isStorable()) {
        ++result.skippedUnusable;
        continue;
      }
      const MergeStep step = stepFor(database_, statusSql, *localId);
      count(step, inserted, updated, result.skippedLocalPending);
      if (step != MergeStep::skipped) upsert(*localId, record);
    }
  };
  database_.transaction([&] {
    mergeAll(pull.products, productIds, QLatin1String("cloud-prod-"),
             "SELECT sync_status FROM pos_products WHERE local_id = ?", result.productsInserted,
             result.productsUpdated,
             [this](const QString& localId, const CloudPullProduct& p) { upsertCloudProduct(localId, p); });
    mergeAll(pull.customers, customerIds, QLatin1String("cloud-cust-"),
             "SELECT sync_status FROM pos_customers WHERE local_id = ?", result.customersInserted,
             result.customersUpdated,
             [this](const QString& localId, const CloudPullCustomer& c) { upsertCloudCustomer(localId, c); });
  });
  return result;
}

// Only the columns the cloud sends are written: a local description, SKU, HSN code, GST
// rate, image and template fields survive an update.
void DriftSyncWriteRepository::upsertCloudProduct(const QString& localId, const CloudPullProduct& p) {
  ValueSet<DriftProduct> values;
  values.set(&DriftProduct::localId, localId)
      .set(&DriftProduct::name, p.name)
      .set(&DriftProduct::category, p.category)
      .set(&DriftProduct::unit, p.unit)
      .set(&DriftProduct::purchasePrice, p.purchasePrice)
      .set(&DriftProduct::salePrice, p.salePrice)
      .set(&DriftProduct::currentStock, p.currentStock)
      .set(&DriftProduct::lowStockAlert, p.minimumStock)
      .set(&DriftProduct::barcode, p.barcode)
      .set(&DriftProduct::cloudVersion, p.version)
      .set(&DriftProduct::updatedAt, std::optional<DateTime>(p.updatedAt))
      .set(&DriftProduct::syncStatus, QStringLiteral("synced"));
  database_.posProducts().insertOrUpdate(values);
}

// E-mail, address, city, pincode and GST number stay as they are locally.
void DriftSyncWriteRepository::upsertCloudCustomer(const QString& localId, const CloudPullCustomer& c) {
  ValueSet<DriftCustomer> values;
  values.set(&DriftCustomer::localId, localId)
      .set(&DriftCustomer::name, c.name)
      .set(&DriftCustomer::phone, c.phone)
      .set(&DriftCustomer::outstandingBalance, c.outstandingBalance)
      .set(&DriftCustomer::cloudVersion, c.version)
      .set(&DriftCustomer::syncStatus, QStringLiteral("synced"));
  database_.posCustomers().insertOrUpdate(values);
}
