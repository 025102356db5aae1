/*
 * Builds the sync status summary from two sources: the queue in the database, and the cloud
 * session and counter code copied from the state the caller passes in. The counts come ready-made
 * from the shared queue helpers, while the recent rows are read from the queue itself, decoded,
 * and titled from their payloads.
 */
#include "core/offline/drift/drift_sync_read_repository.h"

#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/drift/storvella_database.h"

namespace {

constexpr qint64 kRecentRowLimit = 20;

// The local id breaks ties between rows created at the same time, so which rows fall inside the
// limit does not vary from read to read.
const char* const kRecentRowsSql =
    "SELECT local_id, operation_type, idempotency_key, payload_json, status, created_at, error_message "
    "FROM pos_sync_queue ORDER BY created_at DESC, local_id DESC LIMIT ?";

// "Product " + name when the payload's key holds text (even empty), else the bare word.
QString titledByText(const QString& word, const Json& payload, const char* key) {
  // A number under the key gives the bare word too, since get<std::string> would throw on it.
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
  // Types not listed above still get a readable title: "void_invoice" becomes "void invoice". The
  // copy is needed because replace works in place.
  return QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
}

LocalSyncSummary DriftSyncReadRepository::loadSyncSummary(const OfflineDatabaseState& state) {
  LocalSyncSummary summary;
  const drift_sync_queue::Counts counts = drift_sync_queue::counts(database_);
  summary.totalCount = counts.total;
  summary.pendingCount = counts.pending;
  summary.failedCount = counts.failed;
  summary.syncedCount = counts.synced;
  // Conflicts are failed rows too: three failed rows of which one is a conflict give 3 and 1, so
  // adding the two would count that row twice.
  summary.conflictCount = counts.conflict;
  // The newest rows come from the creation-time index, so this reads 20 rows, not the queue.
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
  // A push that came back sets this time even when some of its rows failed, so a fresh value can
  // stand beside a failedCount above zero.
  summary.lastSyncedAt = session.lastSyncedAt;
  summary.lastPulledAt = session.lastPulledAt;
  summary.offlineAuthExpiresAt = session.offlineAuthExpiresAt;
  summary.lastErrorMessage = session.lastErrorMessage;
  return summary;
}

// Stock conflicts are included although a push leaves them out, so a count above zero does not by
// itself mean there is a row to send.
qint64 DriftSyncReadRepository::failedSyncRowCount() { return drift_sync_queue::counts(database_).failed; }
