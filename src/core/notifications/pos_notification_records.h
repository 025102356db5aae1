#pragma once

#include <QString>

#include <optional>

#include "core/values/date_time.h"
#include "core/values/json.h"

// What a notification is about: its icon and its toast category.
enum class PosNotificationType { lowStock, syncFailed, backupFailed, announcement, updateAvailable, system };
// Colour, filter and whether a new one raises a toast.
enum class PosNotificationSeverity { info, warning, critical };
enum class PosNotificationReadState { unread, read, dismissed };

// The names stored in the table. A name not recognised reads as the first value.
QString notificationTypeName(PosNotificationType type);
QString notificationSeverityName(PosNotificationSeverity severity);
QString notificationReadStateName(PosNotificationReadState state);
PosNotificationType notificationTypeFromName(const QString& name);
PosNotificationSeverity notificationSeverityFromName(const QString& name);
PosNotificationReadState notificationReadStateFromName(const QString& name);

// What a rule hands to the store.
struct PosNotificationDraft {
  std::optional<QString> tenantId;
  QString userRole;
  PosNotificationType type = PosNotificationType::system;
  PosNotificationSeverity severity = PosNotificationSeverity::info;
  QString title;
  QString message;
  std::optional<QString> actionTarget;
  QString source;
  QString dedupeKey;
  Json metadata = Json::object();
  std::optional<DateTime> createdAt;
};

// One stored notification as the inbox shows it. Tenant, role, source, key and the
// read and dismissal times stay in the table.
struct PosNotificationItem {
  QString localId;
  PosNotificationType type = PosNotificationType::system;
  PosNotificationSeverity severity = PosNotificationSeverity::info;
  QString title;
  QString message;
  std::optional<QString> actionTarget;
  PosNotificationReadState readState = PosNotificationReadState::unread;
  Json metadata = Json::object();
  DateTime createdAt;
};
