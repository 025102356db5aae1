#pragma once

#include <QFlags>
#include <QObject>

#include <QCoroTask>

#include <type_traits>
#include <utility>

#include "core/cloud/cloud_sync_records.h"
#include "core/sync/auto_sync_target.h"

// The parts of the business's data a screen may show, one bit each.
enum class DataArea : unsigned {
  Sales = 1u << 0,
  Stock = 1u << 1,
  Customers = 1u << 2,
  Expenses = 1u << 3,
  Settings = 1u << 4,
  PrintQueue = 1u << 5,
  // The queue rows waiting for the cloud, or the session they are sent with.
  SyncQueue = 1u << 6,
};
Q_DECLARE_FLAGS(DataAreas, DataArea)
Q_DECLARE_OPERATORS_FOR_FLAGS(DataAreas)

inline constexpr DataAreas kEveryDataArea = DataAreas(DataArea::Sales) | DataArea::Stock |
                                            DataArea::Customers | DataArea::Expenses | DataArea::Settings |
                                            DataArea::PrintQueue | DataArea::SyncQueue;

// The change hub: tells screens which part of the data changed, so each reloads only
// what it shows. The facade owns it and emits through it after every write that
// committed, once per area, on the UI thread; a write that fails emits nothing.
class DataChanges final : public QObject {
  Q_OBJECT

 public:
  explicit DataChanges(QObject* parent = nullptr) : QObject(parent) {}

  // Emits the signal of every area in `areas` once, in the order of DataArea.
  void notify(DataAreas areas);

  // Runs one synchronous write and then tells its areas. A write that throws has
  // rolled back, so nothing is told and the error passes on.
  template <class Write>
  auto afterWrite(DataAreas areas, Write&& write) -> decltype(write()) {
    if constexpr (std::is_void_v<decltype(write())>) {
      std::forward<Write>(write)();
      notify(areas);
    } else {
      auto result = std::forward<Write>(write)();
      notify(areas);
      return result;
    }
  }

  // The same for a write that awaits (the cloud, the host).
  template <class T>
  QCoro::Task<T> afterWrite(DataAreas areas, QCoro::Task<T> write) {
    if constexpr (std::is_void_v<T>) {
      co_await write;
      notify(areas);
    } else {
      T result = co_await write;
      notify(areas);
      co_return result;
    }
  }

  // One push to the cloud: syncAttemptFinished whatever the outcome (a failed push
  // stores its error for the sync status), the queue only when it went through.
  QCoro::Task<CloudSyncPushResult> afterPush(QCoro::Task<CloudSyncPushResult> push);
  // One pull: syncAttemptFinished whatever the outcome; after a merge, pullMerged and
  // the products' and customers' areas when the cloud changed any.
  QCoro::Task<CloudPullMergeResult> afterPull(QCoro::Task<CloudPullMergeResult> pull);

 signals:
  void salesChanged();
  void stockChanged();
  void customersChanged();
  void expensesChanged();
  void settingsChanged();
  void printQueueChanged();
  void syncQueueChanged();
  // A push or pull through the facade ended, by hand or automatic.
  void syncAttemptFinished(SyncDirection direction, bool succeeded);
  void pullMerged(const CloudPullMergeResult& result);
};
