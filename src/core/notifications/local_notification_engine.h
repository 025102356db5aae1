#pragma once

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "core/cloud/cloud_account_records.h"
#include "core/notifications/local_notification_repository.h"
#include "core/notifications/local_os_notification_service.h"
#include "core/offline/shell_snapshot.h"
#include "core/support/format_routines.h"
#include "core/update/update_service.h"

// Turns what the counter knows into inbox rows: low stock, a failing sync, an available
// update and the cloud's notifications. Each condition has a key, so evaluating it again
// updates one row; a new condition that is not merely informational also raises a toast.
//
// It reads only what its rules need: the shell snapshot carries the session, the failed
// count of the queue and the bounded low-stock rows. A run decides and writes all its
// rows in one step on the UI thread (one transaction) and only then awaits its toasts,
// so two runs that overlap never both take one condition for new.
class LocalNotificationEngine {
 public:
  static constexpr qsizetype lowStockLimit = 20;

  // Both outlive the engine.
  LocalNotificationEngine(LocalNotificationRepository& repository, LocalOsNotificationService& toasts)
      : repository_(repository), toasts_(toasts) {}

  // The low-stock and sync-failure rules. Both run; the first failure, if any, is raised
  // once both are done.
  QCoro::Task<void> refreshFromState(ShellSnapshot state);
  QCoro::Task<void> refreshFromUpdateCheck(ShellSnapshot state, UpdateCheckResult result);
  // Each item without a dismissal time, in the list's order; a failure stops the rest.
  QCoro::Task<void> refreshFromCloudNotifications(QList<CloudNotificationItem> items, ShellSnapshot state);

  // The rule's helpers, open for tests.
  static std::optional<QString> tenantId(const LocalCloudSession& session);
  static QString role(const LocalCloudSession& session);
  static PosNotificationType cloudType(const QString& type);
  static PosNotificationSeverity cloudSeverity(const QString& severity);
  static std::optional<QString> actionTarget(const std::optional<QString>& link);

 private:
  using Toasts = QList<PosNotificationItem>;

  void refreshLowStock(const ShellSnapshot& state);
  void refreshSyncFailure(const ShellSnapshot& state, Toasts& toasts);
  // Upserts and, when the condition is new (or came back) and not informational,
  // queues the stored row for a toast.
  void upsertAndMaybeNotify(const PosNotificationDraft& draft, Toasts& toasts);
  QCoro::Task<void> showToasts(Toasts toasts);

  LocalNotificationRepository& repository_;
  LocalOsNotificationService& toasts_;
};
