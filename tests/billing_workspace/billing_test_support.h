#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "core/platform/channel_messenger.h"
#include "core/values/state_error.h"
#include "features/billing/billing_workspace_state.h"
#include "support/workspace_world.h"

// A host channel that records every call and answers from a script (success when the
// script is empty).
class RecordingMessenger final : public ChannelMessenger {
 public:
  QList<std::pair<QString, QString>> calls;  // channel, method
  QList<ChannelReply> replies;

  QCoro::Task<ChannelReply> invokeMethod(QString channel, ChannelCall call) override {
    calls.append({channel, call.method});
    co_return replies.isEmpty() ? ChannelReply::success() : replies.takeFirst();
  }
};

// The small business of the fixtures, stored and onboarded: Rice (barcode 8901, stock
// 40, 5 % GST), Phone (no stock), the customers Anil and Bina and the service Repair.
inline void storeBusiness(WorkspaceWorld& world) {
  world.offline.store.save(consistentBusiness());
  world.initializeBusiness();
}

inline BillingCatalogItem productItem(const QString& id, const QString& name, double price, double gstRate,
                                      std::optional<double> stock) {
  return {id,
          name,
          QStringLiteral("General"),
          std::nullopt,
          QStringLiteral("piece"),
          price,
          gstRate,
          stock,
          BillingItemType::product,
          {}};
}

inline BillingCatalogItem serviceItem(const QString& id, const QString& name, double rate) {
  return BillingCatalogItem::fromService(
      {id, name, QStringLiteral("General"), rate, LocalSyncStatus::pending});
}
