/*
 * Stores the inbox in one SQLite table and keeps the state of conditions and cloud receipts as
 * marks inside each row's JSON metadata. A row is decoded into StoredRow, which carries all
 * columns for merging and comparing, and leaves as the smaller PosNotificationItem. An upsert
 * finds the row by its key, merges the marks and writes only on a difference. Read and dismissed
 * states are columns of their own; changing them does not queue a receipt, which takes a separate
 * call to markCloudReceiptPending and later markCloudReceiptSynced.
 */
#include "core/notifications/local_notification_repository.h"

#include <QRegularExpression>

#include "core/offline/drift/storvella_database.h"

namespace {

// Rows are read by column name through the table's own row type.
constexpr const char* rowColumns = "SELECT * FROM pos_notifications ";

const std::string byIdSql = std::string(rowColumns) + "WHERE local_id = ?";
const std::string byKeySql = std::string(rowColumns) + "WHERE dedupe_key = ?";
// The id breaks ties between rows of the same second, so the order is the same on each read.
const std::string listSql = std::string(rowColumns) +
                            "WHERE read_state <> 'dismissed' ORDER BY created_at DESC, local_id DESC LIMIT ?";
// The LIKE only narrows the rows; the decoded metadata decides.
// Cloud rows still unread, over the whole table (not only the listed newest ones).
const std::string unreadCloudSql = std::string(rowColumns) +
                                   "WHERE read_state = 'unread' AND json_valid(metadata_json) "
                                   "AND json_type(metadata_json, '$.cloudNotificationId') = 'text' "
                                   "ORDER BY created_at DESC, local_id DESC";
// Oldest first, so under the limit the receipts of the oldest rows come up before newer ones.
const std::string pendingSql =
    std::string(rowColumns) + "WHERE metadata_json LIKE ? ORDER BY created_at ASC, local_id ASC LIMIT ?";

// A product's low-stock row ends when the product is above its minimum again. The
// product's id is the key after "low_stock:".
constexpr const char* restockedSql =
    "UPDATE pos_notifications SET metadata_json = json_set(metadata_json, '$.conditionResolved', "
    "json('true')) "
    "WHERE type = 'lowStock' AND substr(dedupe_key, 1, 10) = 'low_stock:' AND json_valid(metadata_json) "
    "AND json_type(metadata_json) = 'object' "
    "AND json_extract(metadata_json, '$.conditionResolved') IS NOT 1 "
    "AND EXISTS (SELECT 1 FROM pos_products p WHERE p.local_id = substr(pos_notifications.dedupe_key, 11) "
    "AND p.current_stock > p.low_stock_alert)";

// Missing, empty and blank text all become NULL, so they compare as equal when an upsert looks for
// changes.
std::optional<QString> blankToNull(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Anything but a JSON object gives an empty map: one damaged row must not empty the inbox.
Json metadataOf(const QString& text) {
  std::optional<Json> parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return Json::object();
  return std::move(*parsed);
}

// Only a JSON boolean counts. A missing entry, the number 1 or the text "true" all give false.
bool isTrue(const Json& metadata, const char* key) {
  const auto found = metadata.find(key);
  return found != metadata.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

// The full row with its metadata decoded, used inside this class only.
struct LocalNotificationRepository::StoredRow {
  QString localId;
  std::optional<QString> tenantId;
  QString userRole;
  QString type;
  QString severity;
  QString title;
  QString message;
  std::optional<QString> actionTarget;
  QString source;
  std::optional<QString> dedupeKey;
  QString readState;
  Json metadata;
  DateTime createdAt;
  std::optional<DateTime> readAt;
  std::optional<DateTime> dismissedAt;

  // The values are matched to the members by position. Many neighbours share a type, so reordering
  // members without this list would still compile and swap their contents.
  static StoredRow read(const SQLite::Statement& statement) {
    DriftNotification row = Table<DriftNotification>::readRow(statement);
    return {std::move(row.localId),
            std::move(row.tenantId),
            std::move(row.userRole),
            std::move(row.type),
            std::move(row.severity),
            std::move(row.title),
            std::move(row.message),
            std::move(row.actionTarget),
            std::move(row.source),
            std::move(row.dedupeKey),
            std::move(row.readState),
            metadataOf(row.metadataJson),
            row.createdAt,
            row.readAt,
            row.dismissedAt};
  }

  DriftNotification toRow() const {
    return {.localId = localId,
            .tenantId = tenantId,
            .userRole = userRole,
            .type = type,
            .severity = severity,
            .title = title,
            .message = message,
            .actionTarget = actionTarget,
            .source = source,
            .dedupeKey = dedupeKey,
            .readState = readState,
            .metadataJson = json::dump(metadata),
            .createdAt = createdAt,
            .readAt = readAt,
            .dismissedAt = dismissedAt};
  }

  // Leaves out tenant, role, source, key and the read and dismissal times, which callers of the
  // inbox don't receive. Here too the order must follow the item's members.
  PosNotificationItem item() const {
    return {localId,
            notificationTypeFromName(type),
            notificationSeverityFromName(severity),
            title,
            message,
            actionTarget,
            notificationReadStateFromName(readState),
            metadata,
            createdAt};
  }

  // Lets an upsert detect that nothing changed. Metadata is compared decoded, so the spacing of
  // the stored text plays no part.
  friend bool operator==(const StoredRow&, const StoredRow&) = default;
};

// Each run of other characters becomes one underscore: "low_stock:p-7" gives
// "notif_low_stock_p_7". Different keys can meet in one id, as "a:b" and "a--b" do, which is why
// new rows go through freeLocalId.
QString LocalNotificationRepository::notificationLocalId(const QString& key) {
  static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_]+"));
  QString id = key;
  return QStringLiteral("notif_") + id.replace(others, QStringLiteral("_"));
}

// Expects a statement that selects all columns and has one placeholder. Gives nothing when no row
// matches.
std::optional<LocalNotificationRepository::StoredRow> LocalNotificationRepository::rowWhere(
    const char* sql, const QString& value) {
  std::optional<StoredRow> found;
  database_.query(sql, {value}, [&](const SQLite::Statement& row) { found = StoredRow::read(row); });
  return found;
}

// Keys that differ only in punctuation share a plain id; a later key takes the first
// free numbered id instead of overwriting the row of the earlier one.
QString LocalNotificationRepository::freeLocalId(const QString& key) {
  const QString plain = notificationLocalId(key);
  const auto taken = [&](const QString& id) {
    return !isSqlNull(database_.queryValue("SELECT 1 FROM pos_notifications WHERE local_id = ?", {id}));
  };
  if (!taken(plain)) return plain;
  // The plain id counts as the first, so numbering starts at 2: with "notif_a_b" taken, the next
  // is "notif_a_b_2", then "notif_a_b_3".
  for (int suffix = 2;; ++suffix) {
    const QString candidate = plain + QLatin1Char('_') + QString::number(suffix);
    if (!taken(candidate)) return candidate;
  }
}

QList<PosNotificationItem> LocalNotificationRepository::listNotifications() {
  QList<PosNotificationItem> items;
  database_.query(listSql, {qint64(listLimit)},
                  [&](const SQLite::Statement& row) { items.append(StoredRow::read(row).item()); });
  return items;
}

PosNotificationItem LocalNotificationRepository::upsertNotification(const PosNotificationDraft& draft) {
  // Lookup, choice of id and write belong together; the free id found here must still be free at
  // the insert.
  return database_.transaction([&] {
    const DateTime now = clock_.now();
    const QString key = draft.dedupeKey.trimmed();
    // A blank key matches no row, so each such draft is inserted as a new one.
    const std::optional<StoredRow> existing = key.isEmpty() ? std::nullopt : rowWhere(byKeySql.c_str(), key);
    // Read before the metadata is rebuilt. The resolved mark is not carried over below, so this
    // upsert opens the condition again.
    const bool returned = existing && isTrue(existing->metadata, conditionResolvedKey);

    // Starts from the draft's metadata alone; an old entry survives only if it is copied
    // explicitly.
    Json metadata = draft.metadata.is_object() ? draft.metadata : Json::object();
    if (existing) {
      // Receipt marks are this store's own: a re-fetch of the cloud's content must not
      // lose a read or dismissal that has not reached the cloud yet.
      const Json& old = existing->metadata;
      if (isTrue(old, cloudReceiptPendingKey)) {
        metadata[cloudReceiptPendingKey] = true;
        // Tells whether the waiting receipt is a dismissal or a read, so it has meaning only
        // together with the pending mark.
        if (old.contains(cloudReceiptDismissedKey))
          metadata[cloudReceiptDismissedKey] = old[cloudReceiptDismissedKey];
      }
      // A send time that the draft brings itself wins over the stored one.
      if (old.contains(cloudReceiptSyncedAtKey) && !metadata.contains(cloudReceiptSyncedAtKey)) {
        metadata[cloudReceiptSyncedAtKey] = old[cloudReceiptSyncedAtKey];
      }
    }

    StoredRow row;
    // An existing row keeps its id even if the id carries a number, since callers use it to mark
    // the row read or dismissed.
    row.localId = existing ? existing->localId : freeLocalId(draft.dedupeKey);
    row.tenantId = blankToNull(draft.tenantId);
    row.userRole = draft.userRole;
    row.type = notificationTypeName(draft.type);
    row.severity = notificationSeverityName(draft.severity);
    row.title = draft.title;
    row.message = draft.message;
    row.actionTarget = blankToNull(draft.actionTarget);
    row.source = draft.source;
    row.dedupeKey = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
    row.metadata = std::move(metadata);
    // A condition that ended and came back is a new occurrence: unread, and dated now so
    // it shows among the newest.
    if (existing && !returned) {
      // A dismissed row therefore stays hidden while its condition lasts, however often the rule
      // runs; its content is still updated.
      row.readState = existing->readState;
      row.createdAt = existing->createdAt;
      row.readAt = existing->readAt;
      row.dismissedAt = existing->dismissedAt;
    } else {
      row.readState = notificationReadStateName(PosNotificationReadState::unread);
      // A draft's own time, as cloud items bring, is used before the clock. Cutting to whole
      // seconds matches the precision of the other times written here.
      row.createdAt = DateTime::fromSeconds(draft.createdAt.value_or(now).secondsSinceEpoch());
    }
    // A condition evaluated again with nothing new writes nothing.
    if (existing && *existing == row) return row.item();

    database_.posNotifications().insertOrUpdate(ValueSet<DriftNotification>::fromRow(row.toRow()));
    // Read back so that the caller gets the row as the table holds it. A missing row makes value()
    // throw.
    return rowWhere(byIdSql.c_str(), row.localId).value().item();
  });
}

// Resolved and dismissed rows count as well, unlike resolved ones in hasOpenDedupeKey. The key is
// compared as given, without trimming.
bool LocalNotificationRepository::hasDedupeKey(const QString& key) {
  return !isSqlNull(database_.queryValue("SELECT 1 FROM pos_notifications WHERE dedupe_key = ?", {key}));
}

// A dismissed row is still open, so a lasting condition the user has put away is not taken for a
// new one.
bool LocalNotificationRepository::hasOpenDedupeKey(const QString& key) {
  const std::optional<StoredRow> row = rowWhere(byKeySql.c_str(), key);
  return row && !isTrue(row->metadata, conditionResolvedKey);
}

// Counts the whole table, so the number can exceed what the limited list shows.
qint64 LocalNotificationRepository::unreadCount() {
  const SqlValue count =
      database_.queryValue("SELECT COUNT(*) FROM pos_notifications WHERE read_state = 'unread'");
  const qint64* value = std::get_if<qint64>(&count);
  return value ? *value : 0;
}

// An unknown id changes nothing. A repeated call moves the read time forward.
void LocalNotificationRepository::markRead(const QString& localId) {
  database_.executeUpdate("UPDATE pos_notifications SET read_state = 'read', read_at = ? WHERE local_id = ?",
                          {clock_.now().secondsSinceEpoch(), localId});
}

// Rows already read keep their time, and dismissed ones stay dismissed. Collect
// unreadCloudNotifications before this call; afterwards no row is unread and the receipts owed
// can't be found that way.
void LocalNotificationRepository::markAllRead() {
  database_.executeUpdate(
      "UPDATE pos_notifications SET read_state = 'read', read_at = ? WHERE read_state = 'unread'",
      {clock_.now().secondsSinceEpoch()});
}

QList<PosNotificationItem> LocalNotificationRepository::unreadCloudNotifications() {
  QList<PosNotificationItem> items;
  database_.query(unreadCloudSql, {}, [&](const SQLite::Statement& row) {
    PosNotificationItem item = StoredRow::read(row).item();
    const auto cloudId = item.metadata.find(cloudNotificationIdKey);
    // The query has checked that the id is text; this also drops an empty one. The lookup points
    // into the item, so it must be done before the item is moved.
    if (cloudId != item.metadata.end() && cloudId->is_string() && !cloudId->get<std::string>().empty())
      items.append(std::move(item));
  });
  return items;
}

// The row is kept, not deleted: its key must go on matching, or the next run of the rule would
// insert the same condition as unread.
void LocalNotificationRepository::dismiss(const QString& localId) {
  database_.executeUpdate(
      "UPDATE pos_notifications SET read_state = 'dismissed', dismissed_at = ? WHERE local_id = ?",
      {clock_.now().secondsSinceEpoch(), localId});
}

// Replaces the whole column, so callers read the metadata and write it back within one transaction
// to keep the other entries.
void LocalNotificationRepository::writeMetadata(const QString& localId, const Json& metadata) {
  database_.executeUpdate("UPDATE pos_notifications SET metadata_json = ? WHERE local_id = ?",
                          {json::dump(metadata), localId});
}

void LocalNotificationRepository::markCloudReceiptPending(const QString& localId, bool dismissed) {
  database_.transaction([&] {
    const std::optional<StoredRow> row = rowWhere(byIdSql.c_str(), localId);
    if (!row) return;
    const auto cloudId = row->metadata.find(cloudNotificationIdKey);
    // A row of a local rule has no cloud id and is left unchanged.
    if (cloudId == row->metadata.end() || !cloudId->is_string()) return;
    Json metadata = row->metadata;
    metadata[cloudReceiptPendingKey] = true;
    // The last call decides: a read that is still waiting turns into a dismissal when the user
    // then dismisses the row.
    metadata[cloudReceiptDismissedKey] = dismissed;
    writeMetadata(localId, metadata);
  });
}

void LocalNotificationRepository::markCloudReceiptSynced(const QString& localId) {
  database_.transaction([&] {
    const std::optional<StoredRow> row = rowWhere(byIdSql.c_str(), localId);
    if (!row) return;
    Json metadata = row->metadata;
    // Both marks go together. Once they are gone, pendingCloudReceipts skips the row and an upsert
    // has no waiting receipt to carry over.
    metadata.erase(cloudReceiptPendingKey);
    metadata.erase(cloudReceiptDismissedKey);
    metadata[cloudReceiptSyncedAtKey] = json::fromText(clock_.now().toLocal().toIso8601());
    writeMetadata(localId, metadata);
  });
}

QList<PosNotificationItem> LocalNotificationRepository::pendingCloudReceipts() {
  QList<PosNotificationItem> items;
  database_.query(pendingSql, {QStringLiteral("%cloudReceiptPending%"), qint64(pendingReceiptLimit)},
                  [&](const SQLite::Statement& row) {
                    StoredRow stored = StoredRow::read(row);
                    // The LIKE finds the mark's name anywhere in the text, even with the value
                    // false, so the decoded value is checked here.
                    if (isTrue(stored.metadata, cloudReceiptPendingKey)) items.append(stored.item());
                  });
  return items;
}

// Only the metadata changes; the row keeps its read state and stays listed until the next upsert
// of its key. A key without a row is no error.
void LocalNotificationRepository::markConditionResolved(const QString& key) {
  // The mark is written through json('true') because isTrue accepts only a boolean. IS NOT 1 also
  // holds for NULL, so rows without the mark are included, while those already marked are not
  // written again.
  database_.executeUpdate(
      "UPDATE pos_notifications SET metadata_json = json_set(metadata_json, '$.conditionResolved', "
      "json('true')) "
      "WHERE dedupe_key = ? AND json_valid(metadata_json) AND json_type(metadata_json) = 'object' "
      "AND json_extract(metadata_json, '$.conditionResolved') IS NOT 1",
      {key});
}

// Compares with the stock in the product table, not in a snapshot. A product exactly at its
// minimum, or no longer in the table, leaves its row open.
void LocalNotificationRepository::markRestockedLowStockResolved() { database_.executeUpdate(restockedSql); }

// Reads inside the block see its earlier writes, as they share one connection. Two cloud items
// with the same key in one batch therefore raise at most one toast.
void LocalNotificationRepository::batch(const std::function<void()>& block) { database_.transaction(block); }
