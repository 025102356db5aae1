#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

#include "core/notifications/pos_notification_records.h"
#include "core/values/date_time.h"

enum class NotificationFilter { all, unread, critical };

// What the notification centre shows, without widgets: the rows of the last list load
// and the chosen filter, which narrows them without reading the store again.
class NotificationCentreState {
 public:
  struct TileColors {
    QColor background;
    QColor foreground;
  };

  // "Just now", "5m ago", "3h ago", "2d ago": whole units, rounded towards zero; a time
  // in the future is "Just now".
  static QString relativeTime(const DateTime& now, const DateTime& createdAt);
  static TileColors tileColors(PosNotificationSeverity severity);
  // The badge's Material icon for a type.
  static QString typeIcon(PosNotificationType type);
  // The row's cloud id when it came from the cloud (a non-empty text), else none.
  static std::optional<QString> cloudIdOf(const PosNotificationItem& item);

  void setRows(QList<PosNotificationItem> loaded) {
    rows_ = std::move(loaded);
    loaded_ = true;
  }
  // A failed load leaves nothing to show.
  void loadFailed() { setRows({}); }
  const QList<PosNotificationItem>& rows() const { return rows_; }
  bool isLoaded() const { return loaded_; }

  NotificationFilter filter() const { return filter_; }
  void setFilter(NotificationFilter filter) { filter_ = filter; }
  // The loaded rows the filter keeps, in the loaded order (newest first).
  QList<PosNotificationItem> filtered() const;

 private:
  QList<PosNotificationItem> rows_;
  bool loaded_ = false;
  NotificationFilter filter_ = NotificationFilter::all;
};
