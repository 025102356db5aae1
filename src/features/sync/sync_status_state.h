#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "core/cloud/cloud_sync_records.h"
#include "core/cloud/local_sync_summary.h"

class OfflineRepository;
class NetworkStatusService;

// The wording of the cloud backup panel, without widgets.
namespace SyncStatusTexts {
// Owners and managers resolve stock conflicts (the role trimmed, any case).
bool canResolveStockConflict(const QString& role);
// "Owner", "Manager", "Cashier", or the role as stored.
QString roleLabel(const QString& role);
// "09:05".
QString timeLabel(const DateTime& time);
bool isStockConflict(const SyncQueueRow& row);
// What the row's work stands at, with its error after " - " when it has one.
QString workStatusText(const SyncQueueRow& row);
QString offlineGuardText(const QString& feature);
QString backupResultText(const CloudSyncPushResult& result);
QString pullResultText(const CloudPullMergeResult& result);
QString healthCheckResultText(const CloudReconciliationResult& result);
// "Pending 3", "Issues 1", "Review needed 1" (only above 0), "Backed up 5", "Total 9".
QStringList chips(const LocalSyncSummary& summary);
}  // namespace SyncStatusTexts

// The resolutions a stock-conflict row offers.
inline const QString kRetryAfterRestock = QStringLiteral("retry_after_restock");
inline const QString kVoidedLocalOnly = QStringLiteral("voided_local_only");

// What the panel shows and does: the summary, the three cloud actions with a busy flag
// each (they may run at once) and the status message their ends leave. Every action
// asks the network monitor first and reloads the summary when it ends. `changed` fires
// after every change of what is shown.
class SyncStatusController : public QObject {
  Q_OBJECT

 public:
  enum class Phase { loading, failed, ready };
  enum class Action { backUp, getLatest, healthCheck };

  SyncStatusController(OfflineRepository& repository, NetworkStatusService& network,
                       QObject* parent = nullptr);

  Phase phase() const { return phase_; }
  const std::optional<LocalSyncSummary>& summary() const { return summary_; }
  const std::optional<QString>& message() const { return message_; }
  bool isBusy(Action action) const;

  void reload(std::optional<QString> message = std::nullopt);
  QCoro::Task<> syncNow();
  QCoro::Task<> pullLatest();
  QCoro::Task<> healthCheck();
  // "retry_after_restock" or "voided_local_only"; any other value does nothing.
  void resolveStockConflict(const QString& localId, const QString& value);

 signals:
  void changed();

 private:
  QCoro::Task<bool> ensureOnline(QString feature);
  QCoro::Task<> run(Action action, QString feature, std::function<QCoro::Task<QString>()> call);
  void setBusy(Action action, bool busy);

  OfflineRepository& repository_;
  NetworkStatusService& network_;
  Phase phase_ = Phase::loading;
  std::optional<LocalSyncSummary> summary_;
  std::optional<QString> message_;
  bool busy_[3] = {false, false, false};
};
