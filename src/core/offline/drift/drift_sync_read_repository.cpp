#include "core/offline/drift/drift_sync_read_repository.h"

#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/drift/storvella_database.h"

namespace {

constexpr qint64 kRecentRowLimit = 20;

const char* const kCountsSql =
    "SELECT count(*) AS total_count, "
    "sum(CASE WHEN status = 'pending' THEN 1 ELSE 0 END) AS pending_count, "
    "sum(CASE WHEN status = 'failed' THEN 1 ELSE 0 END) AS failed_count, "
    "sum(CASE WHEN status = 'synced' THEN 1 ELSE 0 END) AS synced_count, "
    "sum(CASE WHEN status = 'failed' AND error_message LIKE 'CONFLICT_%' THEN 1 ELSE 0 END) AS "
    "conflict_count "
    "FROM pos_sync_queue";
const char* const kRecentRowsSql =
    "SELECT local_id, operation_type, idempotency_key, payload_json, status, created_at, error_message "
    "FROM pos_sync_queue ORDER BY created_at DESC, local_id DESC LIMIT ?";

qint64 countOf(const SQLite::Statement& statement, const char* column) {
  const SQLite::Column value = statement.getColumn(column);
  return value.isNull() ? 0 : value.getInt64();
}

// "Product " + name when the payload's key holds text (even empty), else the bare word.
QString titledByText(const QString& word, const Json& payload, const char* key) {
  const auto value = payload.find(key);
  if (value == payload.end() || !value->is_string()) return word;
  return word + QLatin1Char(' ') + QString::fromStdString(value->get<std::string>());
}

}  // namespace

QString syncQueueTitle(const LocalSyncQueueItem& item) {
  const QString& type = item.operationType;
  if (type == QLatin1String("create_invoice"))
    return titledByText(QStringLiteral("Invoice"), item.payload, "invoiceNumber");
  if (type == QLatin1String("create_product"))
    return titledByText(QStringLiteral("Product"), item.payload, "name");
  if (type == QLatin1String("adjust_stock")) return QStringLiteral("Stock adjustment");
  if (type == QLatin1String("create_customer"))
    return titledByText(QStringLiteral("Customer"), item.payload, "name");
  if (type == QLatin1String("record_credit_payment")) return QStringLiteral("Credit payment");
  return QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
}

LocalSyncSummary DriftSyncReadRepository::loadSyncSummary(const OfflineDatabaseState& state) {
  LocalSyncSummary summary;
  database_.query(kCountsSql, {}, [&](const SQLite::Statement& statement) {
    summary.totalCount = countOf(statement, "total_count");
    summary.pendingCount = countOf(statement, "pending_count");
    summary.failedCount = countOf(statement, "failed_count");
    summary.syncedCount = countOf(statement, "synced_count");
    summary.conflictCount = countOf(statement, "conflict_count");
  });
  database_.query(kRecentRowsSql, {SqlValue(kRecentRowLimit)}, [&](const SQLite::Statement& statement) {
    const DriftSyncQueueItem row = Table<DriftSyncQueueItem>::readRow(statement);
    const LocalSyncQueueItem item = syncQueueItemOf(row);
    summary.recentItems.append(
        {item.localId, item.status, item.createdAt, item.errorMessage, syncQueueTitle(item)});
  });

  const LocalCloudSession& session = state.cloudSession;
  summary.counterCode = state.deviceProfile.counterCode;
  summary.isConnected = session.isConnected;
  summary.baseUrl = session.baseUrl;
  summary.tenantId = session.tenantId;
  summary.userId = session.userId;
  summary.role = session.role;
  summary.lastSyncedAt = session.lastSyncedAt;
  summary.lastPulledAt = session.lastPulledAt;
  summary.offlineAuthExpiresAt = session.offlineAuthExpiresAt;
  summary.lastErrorMessage = session.lastErrorMessage;
  return summary;
}

qint64 DriftSyncReadRepository::failedSyncRowCount() {
  const SqlValue count = database_.queryValue("SELECT count(*) FROM pos_sync_queue WHERE status = 'failed'");
  const qint64* number = std::get_if<qint64>(&count);
  return number ? *number : 0;
}
