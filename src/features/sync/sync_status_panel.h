#pragma once

#include <QPointer>
#include <QWidget>

#include "features/sync/sync_status_state.h"

class QVBoxLayout;
class OfflineRepository;
class NetworkStatusService;

// "Cloud Backup & Sync": the counter's link to the cloud, its backup queue and the
// actions on it. It lives in the shell's bottom sheet; `closeRequested` asks the sheet
// to close. The internet pill follows the network monitor while the panel is shown.
class SyncStatusPanel : public QWidget {
  Q_OBJECT

 public:
  SyncStatusPanel(OfflineRepository& repository, NetworkStatusService& network, QWidget* parent = nullptr);

  SyncStatusController& controller() { return controller_; }

 signals:
  void closeRequested();

 private:
  void rebuild();
  QWidget* connectionCard(const LocalSyncSummary& summary);
  QWidget* queueRow(const LocalSyncSummary& summary, const SyncQueueRow& row);
  QWidget* internetPill();
  void refreshInternetPill();
  // The scrolling list of the newest queue rows, kept while they stay the same.
  QWidget* queueList(const LocalSyncSummary& summary);
  void start(QCoro::Task<> task);

  SyncStatusController controller_;
  NetworkStatusService& network_;
  QVBoxLayout* page_ = nullptr;
  QPointer<QWidget> pillHolder_;
  QPointer<QWidget> queue_;
  QList<SyncQueueRow> queueRows_;
  QString queueKey_;
};
