#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/notifications/pos_notification_records.h"
#include "core/values/clock.h"

class StorvellaDatabase;

// The counter's local inbox: the rows of pos_notifications on the application's one
// database connection. Rules write through upsertNotification, keyed by a
// deduplication key, so a condition that persists stays one row.
//
// Calls run on the UI thread and are synchronous, like every table read and write.
class LocalNotificationRepository {
 public:
  static constexpr int listLimit = 50;
  static constexpr int pendingReceiptLimit = 20;

  // Metadata markers this store keeps inside a row.
  static constexpr const char* cloudNotificationIdKey = "cloudNotificationId";
  static constexpr const char* cloudReceiptPendingKey = "cloudReceiptPending";
  static constexpr const char* cloudReceiptDismissedKey = "cloudReceiptDismissed";
  static constexpr const char* cloudReceiptSyncedAtKey = "cloudReceiptSyncedAt";
  // Set when the condition behind a row was seen to have ended; the next upsert of the
  // key then brings the row back as unread.
  static constexpr const char* conditionResolvedKey = "conditionResolved";

  explicit LocalNotificationRepository(StorvellaDatabase& database,
                                       const Clock& clock = SystemClock::instance())
      : database_(database), clock_(clock) {}

  // Rows not dismissed, newest first, at most listLimit.
  QList<PosNotificationItem> listNotifications();
  // Inserts or updates the row of the draft's key in one transaction: content is
  // replaced; id, read state and its times, creation time and waiting receipt marks
  // are kept, unless the row was marked resolved (then it is unread and new again).
  PosNotificationItem upsertNotification(const PosNotificationDraft& draft);
  // Whether a row with exactly this key exists.
  bool hasDedupeKey(const QString& key);
  // Whether a row with this key exists and its condition was not seen to end since.
  bool hasOpenDedupeKey(const QString& key);
  qint64 unreadCount();
  void markRead(const QString& localId);
  void markAllRead();
  // Every unread row that came from the cloud (a non-empty cloud id), newest first, with
  // no limit: marking all read owes each of them a receipt.
  QList<PosNotificationItem> unreadCloudNotifications();
  void dismiss(const QString& localId);
  // Cloud rows only: the receipt (a read, or a dismissal) waits to be sent.
  void markCloudReceiptPending(const QString& localId, bool dismissed);
  // The receipt was sent: the waiting marks go and the send time is noted.
  void markCloudReceiptSynced(const QString& localId);
  // Cloud rows whose receipt waits, oldest first, at most pendingReceiptLimit.
  QList<PosNotificationItem> pendingCloudReceipts();

  // Marks the row of `key` resolved: its condition is no longer there.
  void markConditionResolved(const QString& key);
  // Marks resolved the low-stock rows of products that are now above their minimum.
  void markRestockedLowStockResolved();

  // Runs `block` in one transaction; the upserts inside it become savepoints, so a
  // failing one is undone alone and the rest commit together.
  void batch(const std::function<void()>& block);

  // The id a new row of `key` would take when no other key holds it.
  static QString notificationLocalId(const QString& key);

 private:
  struct StoredRow;
  std::optional<StoredRow> rowWhere(const char* sql, const QString& value);
  QString freeLocalId(const QString& key);
  void writeMetadata(const QString& localId, const Json& metadata);

  StorvellaDatabase& database_;
  const Clock& clock_;
};
