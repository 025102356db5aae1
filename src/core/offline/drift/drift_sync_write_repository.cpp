#include "core/offline/drift/drift_sync_write_repository.h"

#include <QHash>
#include <QSet>

#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/storvella_database.h"

namespace {

constexpr int kPushLimit = 50;

// Pending rows go first so that rows the cloud keeps refusing cannot hold back newer
// changes; stock-conflict failures wait for the owner's review and are never sent. The
// conflict test is case-sensitive (GLOB, not LIKE), as the review's is: a row held back
// here must be one the review can release or void, or it would wait for ever.
const char* const kSelectPendingSql =
    "SELECT local_id, operation_type, idempotency_key, payload_json, status, created_at, error_message "
    "FROM pos_sync_queue WHERE status = 'pending' ORDER BY created_at, local_id LIMIT ?";
const char* const kSelectRetryableSql =
    "SELECT local_id, operation_type, idempotency_key, payload_json, status, created_at, error_message "
    "FROM pos_sync_queue WHERE status = 'failed' AND ("
    "error_message IS NULL OR error_message NOT GLOB 'CONFLICT_STOCK_INSUFFICIENT*'"
    ") ORDER BY created_at, local_id LIMIT ?";

// The row is marked only while it still holds what was sent: an edit made while the
// push was in flight stays pending for the next push.
const char* const kMarkResultSql =
    "UPDATE pos_sync_queue SET status = ?, error_message = ?, payload_json = ? "
    "WHERE idempotency_key = ? AND operation_type = ? AND payload_json = ?";

const char* const kMarkRetrySql =
    "UPDATE pos_sync_queue SET status = 'pending', error_message = ? "
    "WHERE idempotency_key = ? AND operation_type = ? AND payload_json = ?";

// The cloud's word on one pushed row. A result without a status is no verdict: the row
// stays as it was and goes again with the next push, which the idempotency key makes safe.
// A word that plainly names a failure the cloud may get over is not taken for success:
// the row stays pending, with the word as its error, and goes again.
enum class Verdict { none, synced, failed, retry };

Verdict verdictOf(const QString& status) {
  static const QStringList retryWords{QStringLiteral("error"),   QStringLiteral("rejected"),
                                      QStringLiteral("retry"),   QStringLiteral("retry_later"),
                                      QStringLiteral("invalid"), QStringLiteral("denied")};
  const QString normalized = status.trimmed().toLower();
  if (normalized.isEmpty()) return Verdict::none;
  if (normalized == QLatin1String("failed") || normalized == QLatin1String("conflict"))
    return Verdict::failed;
  if (retryWords.contains(normalized)) return Verdict::retry;
  return Verdict::synced;
}

// What of a result is kept on the row is what the sync queue screen shows and the next
// push sends back: a longer message is cut, a larger cloud result is not kept.
constexpr qsizetype kMaxStoredMessage = 500;
constexpr std::size_t kMaxStoredCloudResult = 16 * 1024;  // bytes of compact JSON

// The message cut to the cap, never between the two halves of a character.
QString storedMessage(const QString& message) {
  if (message.size() <= kMaxStoredMessage) return message;
  const qsizetype end =
      message.at(kMaxStoredMessage - 1).isHighSurrogate() ? kMaxStoredMessage - 1 : kMaxStoredMessage;
  return message.left(end);
}

// A product or customer row that a push has brought level with the cloud is marked
// synced, so that later pulls bring it other counters' edits again. It stays pending
// while any queue row not yet synced still mentions it (an edit made since, a sale not
// yet sent): the id is looked for as a JSON string anywhere in the payload, which can
// only hold a row back, never release one too early.
const char* const kUnsyncedMentionSql =
    "SELECT 1 FROM pos_sync_queue WHERE status IN ('pending', 'failed') AND instr(payload_json, ?) > 0 LIMIT "
    "1";
const char* const kMarkProductSyncedSql =
    "UPDATE pos_products SET sync_status = 'synced' WHERE local_id = ? AND sync_status <> 'synced'";
const char* const kMarkCustomerSyncedSql =
    "UPDATE pos_customers SET sync_status = 'synced' WHERE local_id = ? AND sync_status <> 'synced'";

struct PushedRecords {
  QSet<QString> products;
  QSet<QString> customers;

  // The records a pushed change carries: the product or customer it names, and for a
  // sale its customer and the products of its lines.
  void collect(const Json& payload) {
    const auto add = [](QSet<QString>& ids, const Json& value) {
      if (value.is_string() && !value.get_ref<const std::string&>().empty())
        ids.insert(json::readText(value));
    };
    add(products, json::field(payload, "productLocalId"));
    add(customers, json::field(payload, "customerLocalId"));
    const Json& lines = json::field(payload, "lines");
    if (!lines.is_array()) return;
    for (const Json& line : lines) {
      if (json::field(line, "itemType") == Json("product")) add(products, json::field(line, "itemLocalId"));
    }
  }
};

}  // namespace

Json decodeSyncPayload(const QString& text) {
  const std::optional<Json> value = json::parse(text);
  return value && value->is_object() ? *value : Json::object();
}

LocalSyncQueueItem syncQueueItemOf(const DriftSyncQueueItem& row) {
  return {row.localId,
          row.operationType,
          row.idempotencyKey,
          decodeSyncPayload(row.payloadJson),
          drift_mapping::readSyncStatus(row.status),
          row.createdAt,
          row.errorMessage};
}

void DriftSyncWriteRepository::insertSyncQueueItems(const QList<LocalSyncQueueItem>& items) {
  if (items.isEmpty()) return;
  database_.transaction([&] {
    for (const LocalSyncQueueItem& item : items) drift_sync_queue::upsert(database_, item);
  });
}

void DriftSyncWriteRepository::insertMissingSyncQueueItems(const QList<LocalSyncQueueItem>& items) {
  if (items.isEmpty()) return;
  database_.transaction([&] {
    for (const LocalSyncQueueItem& item : items) {
      const SqlValue found =
          database_.queryValue("SELECT 1 FROM pos_sync_queue WHERE local_id = ?", {SqlValue(item.localId)});
      if (isSqlNull(found)) drift_sync_queue::upsert(database_, item);
    }
  });
}

qint64 DriftSyncWriteRepository::pendingSyncRowCount() { return drift_sync_queue::pendingCount(database_); }

CloudSyncGateway& DriftSyncWriteRepository::cloudClient() const {
  if (cloudClient_ == nullptr)
    throw StateError(QStringLiteral("Cloud sync is not available on this counter."));
  return *cloudClient_;
}

QList<DriftSyncWriteRepository::PendingItem> DriftSyncWriteRepository::pendingItems(int limit) {
  QList<PendingItem> items;
  const auto collect = [&](const char* sql) {
    const qint64 remaining = limit - items.size();
    if (remaining <= 0) return;
    database_.query(sql, {SqlValue(remaining)}, [&](const SQLite::Statement& statement) {
      const DriftSyncQueueItem row = Table<DriftSyncQueueItem>::readRow(statement);
      items.append({{row.localId, row.operationType, row.idempotencyKey, decodeSyncPayload(row.payloadJson),
                     row.createdAt},
                    row.payloadJson});
    });
  };
  collect(kSelectPendingSql);
  collect(kSelectRetryableSql);
  return items;
}

QCoro::Task<DriftSyncPushMutation> DriftSyncWriteRepository::runOnlineSync(OfflineDatabaseState state) {
  const QList<PendingItem> pending = pendingItems(kPushLimit);
  if (pending.isEmpty()) co_return DriftSyncPushMutation{std::nullopt, CloudSyncPushResult{}, nullptr};

  DriftSyncPushMutation outcome;
  try {
    QList<CloudSyncPushItem> items;
    items.reserve(pending.size());
    for (const PendingItem& p : pending) items.append(p.item);
    QCoro::Task<CloudSyncPushResult> push =
        cloudClient().pushPending(state.deviceProfile, items, state.cloudSession);
    CloudSyncPushResult result = co_await push;
    markPushResults(result, pending);
    outcome.result = std::move(result);
  } catch (...) {
    outcome.error = std::current_exception();
  }

  const DateTime now = clock_.now();
  const LocalCloudSession& session = state.cloudSession;
  if (outcome.error) {
    state.cloudSession =
        session.copyWith({.lastErrorMessage = syncErrorText(outcome.error), .updatedAt = now});
  } else {
    std::optional<QString> error;
    if (outcome.result->failed >= 1) error = QStringLiteral("Some items failed.");
    state.cloudSession = session.copyWith({.lastSyncedAt = now, .lastErrorMessage = error, .updatedAt = now});
  }
  outcome.state = std::move(state);
  co_return outcome;
}

void DriftSyncWriteRepository::markPushResults(const CloudSyncPushResult& result,
                                               const QList<PendingItem>& sent) {
  QHash<QString, PendingItem> sentByKey;
  for (const PendingItem& p : sent) sentByKey.insert(p.item.idempotencyKey, p);

  PushedRecords pushed;
  database_.transaction([&] {
    for (const CloudSyncItemResult& itemResult : result.results) {
      const auto found = sentByKey.find(itemResult.idempotencyKey);
      if (found == sentByKey.end()) continue;  // not sent by this push: not ours to mark
      PendingItem& item = found.value();

      const Verdict verdict = verdictOf(itemResult.status);
      if (verdict == Verdict::none) continue;
      if (verdict == Verdict::retry) {
        const QString word = itemResult.status.trimmed();
        const QString error = itemResult.message.trimmed().isEmpty()
                                  ? word
                                  : word + QStringLiteral(": ") + itemResult.message.trimmed();
        database_.executeUpdate(kMarkRetrySql, {storedMessage(error), item.item.idempotencyKey,
                                                item.item.operationType, item.payloadText});
        continue;
      }

      QString payloadText = item.payloadText;
      if (itemResult.cloudResult.is_object() && !itemResult.cloudResult.empty() &&
          itemResult.cloudResult.dump().size() <= kMaxStoredCloudResult) {
        Json payload = decodeSyncPayload(item.payloadText);
        payload["cloudResult"] = itemResult.cloudResult;
        payloadText = json::dump(payload);
      }
      const bool failed = verdict == Verdict::failed;
      const SqlValue status = failed ? QStringLiteral("failed") : QStringLiteral("synced");
      const SqlValue error =
          failed ? SqlValue(storedMessage(itemResult.message)) : SqlValue(std::monostate{});
      const int changed = database_.executeUpdate(
          kMarkResultSql,
          {status, error, payloadText, item.item.idempotencyKey, item.item.operationType, item.payloadText});
      if (changed > 0) item.payloadText = payloadText;
      if (changed > 0 && !failed) pushed.collect(item.item.payload);
    }
    markRecordsSynced(pushed.products, kMarkProductSyncedSql);
    markRecordsSynced(pushed.customers, kMarkCustomerSyncedSql);
  });
}

void DriftSyncWriteRepository::markRecordsSynced(const QSet<QString>& localIds, const char* markSql) {
  for (const QString& localId : localIds) {
    const QString mention = json::dump(json::fromText(localId));
    bool mentioned = false;
    database_.query(kUnsyncedMentionSql, {mention}, [&](const SQLite::Statement&) { mentioned = true; });
    if (!mentioned) database_.executeUpdate(markSql, {localId});
  }
}
