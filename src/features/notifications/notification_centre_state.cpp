/*
 * Turns notification rows into what a list shows: an age text, colours, an icon name, a cloud id
 * and the subset the chosen filter keeps. The static helpers depend on their arguments alone.
 * Filtering reads the rows and the filter held by the object and changes neither, so another
 * filter can later be applied to the same rows.
 */
#include "features/notifications/notification_centre_state.h"

#include "core/notifications/local_notification_repository.h"

// Each unit is divided from the already truncated one before it: 7199 seconds give 119 minutes and
// then 1 hour, so "1h ago"; 47 hours give "1d ago".
QString NotificationCentreState::relativeTime(const DateTime& now, const DateTime& createdAt) {
  const qint64 seconds = (now.microsecondsSinceEpoch() - createdAt.microsecondsSinceEpoch()) / 1000000;
  if (seconds < 60) return QStringLiteral("Just now");
  const qint64 minutes = seconds / 60;
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  const qint64 hours = minutes / 60;
  if (hours >= 24) return QString::number(hours / 24) + QStringLiteral("d ago");
  return QString::number(hours) + QStringLiteral("h ago");
}

NotificationCentreState::TileColors NotificationCentreState::tileColors(PosNotificationSeverity severity) {
  switch (severity) {
    case PosNotificationSeverity::critical: return {QColor(0xFE, 0xF2, 0xF2), QColor(0xDC, 0x26, 0x26)};
    case PosNotificationSeverity::warning: return {QColor(0xFF, 0xFB, 0xEB), QColor(0xD9, 0x77, 0x06)};
    case PosNotificationSeverity::info:
    default: return {QColor(0xEF, 0xF6, 0xFF), QColor(0x1D, 0x4E, 0xD8)};
  }
}

QString NotificationCentreState::typeIcon(PosNotificationType type) {
  switch (type) {
    case PosNotificationType::lowStock: return QStringLiteral("inventory_2");
    case PosNotificationType::syncFailed: return QStringLiteral("cloud_off");
    case PosNotificationType::backupFailed: return QStringLiteral("cloud_sync");
    case PosNotificationType::announcement: return QStringLiteral("campaign");
    case PosNotificationType::updateAvailable: return QStringLiteral("system_update");
    case PosNotificationType::system:
    default: return QStringLiteral("notifications_active");
  }
}

std::optional<QString> NotificationCentreState::cloudIdOf(const PosNotificationItem& item) {
  if (!item.metadata.is_object()) return std::nullopt;
  // The string check has to come before get<std::string>(), which throws for a value of another
  // type. Metadata of the wrong shape simply counts as having no cloud id.
  const auto id = item.metadata.find(LocalNotificationRepository::cloudNotificationIdKey);
  if (id == item.metadata.end() || !id->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(id->get<std::string>());
  if (text.isEmpty()) return std::nullopt;
  return text;
}

QList<PosNotificationItem> NotificationCentreState::filtered() const {
  QList<PosNotificationItem> kept;
  for (const PosNotificationItem& item : rows_) {
    // The two narrowing filters are independent: a critical row that was already read stays under
    // critical but is left out under unread.
    const bool keep =
        filter_ == NotificationFilter::all ||
        (filter_ == NotificationFilter::unread && item.readState == PosNotificationReadState::unread) ||
        (filter_ == NotificationFilter::critical && item.severity == PosNotificationSeverity::critical);
    if (keep) kept.append(item);
  }
  return kept;
}
