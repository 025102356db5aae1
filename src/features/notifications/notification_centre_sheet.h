#pragma once

#include <QList>

#include <QCoroTask>

#include <functional>

#include "app/toolkit/bottom_sheet.h"
#include "core/notifications/pos_notification_records.h"
#include "core/values/clock.h"
#include "features/notifications/notification_centre_state.h"

class CloudSyncGateway;
class CrashLogService;
class LocalNotificationRepository;
class OfflineRepository;
class PosSessionManager;
class QPushButton;
class QVBoxLayout;

// The long-lived services the centre works with; all outlive the sheet.
struct NotificationCentreServices {
  LocalNotificationRepository& store;
  // Where the cloud session is read from (its cookie lives in secure storage).
  OfflineRepository& repository;
  // Null on a counter built without the cloud: receipts then wait in their rows.
  CloudSyncGateway* cloudClient = nullptr;
  PosSessionManager& sessionManager;
  const CrashLogService& crashLog;
  const Clock& clock = SystemClock::instance();
};

// Sends the read or dismiss receipt of a cloud row when the stored session, with its
// cookie restored, is connected, and then notes it sent in the row. A local row, no
// connection or any failure sends nothing and leaves the receipt waiting in the row,
// for the shell to send at a later connected load.
QCoro::Task<void> sendNotificationReceipt(NotificationCentreServices services, PosNotificationItem item,
                                          bool dismissed);

// The notification centre: the inbox in a sheet of 85 % of the window's height, with
// the All / Unread / Critical filter, a tile per row with Open (or Mark read) and
// Dismiss, and "Mark all read". Opening a row with a target closes the sheet and hands
// the target ("stock", "sync", ...) to `openTarget`, which the shell routes.
class NotificationCentreSheet : public BottomSheet {
  Q_OBJECT

 public:
  NotificationCentreSheet(NotificationCentreServices services,
                          std::function<void(const QString& target)> openTarget, QWidget* context);

  const NotificationCentreState& state() const { return state_; }

  void openNotification(const PosNotificationItem& item);
  void dismissNotification(const PosNotificationItem& item);
  void markAllRead();

 signals:
  // An action finished (its receipts sent or left waiting) and the list was read again.
  void actionFinished();

 private:
  void reload();
  void setFilter(NotificationFilter filter);
  void showRows();
  QWidget* buildTile(const PosNotificationItem& item);

  NotificationCentreServices services_;
  std::function<void(const QString&)> openTarget_;
  NotificationCentreState state_;
  QList<QPushButton*> filterButtons_;
  QVBoxLayout* listLayout_ = nullptr;
};
