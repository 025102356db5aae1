/*
 * Converts the notification enums to their stored names and back through one name array per enum.
 * An enumerator's numeric value is its index in the array, so both directions depend on the arrays
 * keeping the enums' order.
 */
#include "core/notifications/pos_notification_records.h"

#include <array>

namespace {

// A new enumerator needs its name at the same position here; renaming an entry makes rows stored
// under the old name read as lowStock.
constexpr std::array typeNames{"lowStock",     "syncFailed",      "backupFailed",
                               "announcement", "updateAvailable", "system"};
constexpr std::array severityNames{"info", "warning", "critical"};
constexpr std::array readStateNames{"unread", "read", "dismissed"};

// The match is exact and case-sensitive: "critical" is found at index 2, while "Critical" or an
// empty name ends at 0, which is info.
template <class Enum, std::size_t N>
Enum enumValue(const std::array<const char*, N>& names, const QString& name) {
  for (std::size_t index = 0; index < N; ++index) {
    if (name == QLatin1String(names[index])) return static_cast<Enum>(index);
  }
  return static_cast<Enum>(0);
}

}  // namespace

QString notificationTypeName(PosNotificationType type) {
  return QString::fromLatin1(typeNames[static_cast<std::size_t>(type)]);
}
QString notificationSeverityName(PosNotificationSeverity severity) {
  return QString::fromLatin1(severityNames[static_cast<std::size_t>(severity)]);
}
QString notificationReadStateName(PosNotificationReadState state) {
  return QString::fromLatin1(readStateNames[static_cast<std::size_t>(state)]);
}
PosNotificationType notificationTypeFromName(const QString& name) {
  return enumValue<PosNotificationType>(typeNames, name);
}
PosNotificationSeverity notificationSeverityFromName(const QString& name) {
  return enumValue<PosNotificationSeverity>(severityNames, name);
}
PosNotificationReadState notificationReadStateFromName(const QString& name) {
  return enumValue<PosNotificationReadState>(readStateNames, name);
}
