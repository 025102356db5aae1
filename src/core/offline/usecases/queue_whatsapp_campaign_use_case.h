#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/offline/offline_database_state.h"
#include "core/values/clock.h"

enum class WhatsAppCampaignType { festivalOffer, reEngagement, categoryOffer, birthdayOffer, newStockAlert };

// Who receives a campaign: every customer with a usable phone, the chosen ones that
// have one, or those with one who have not bought for 30 days or more (or never).
enum class WhatsAppRecipientMode { allWithPhone, selected, reEngagement };

// The texts the cloud knows them by ("festival_offer", "all_with_phone", ...).
QString wireText(WhatsAppCampaignType type);
QString wireText(WhatsAppRecipientMode mode);

struct QueueWhatsAppCampaignInput {
  WhatsAppCampaignType campaignType = WhatsAppCampaignType::festivalOffer;
  WhatsAppRecipientMode recipientMode = WhatsAppRecipientMode::allWithPhone;
  QString message;
  QStringList selectedCustomerIds;  // read only in the selected mode
};

struct QueueWhatsAppCampaignResult {
  qint64 recipientCount = 0;
  qint64 pendingSyncCount = 0;
  friend bool operator==(const QueueWhatsAppCampaignResult&, const QueueWhatsAppCampaignResult&) = default;
};

struct QueueWhatsAppCampaignMutation {
  OfflineDatabaseState state;
  QueueWhatsAppCampaignResult result;
};

// What the campaign rules read of the business. It can be taken from a whole state
// or filled from the tables without reading every invoice.
struct WhatsAppCampaignAudience {
  // Customer id -> creation time of that customer's newest invoice, for the given
  // customers; customers without an invoice are left out.
  using LatestInvoiceTimes = std::function<QHash<QString, DateTime>(const QList<LocalCustomer>&)>;

  QList<LocalCustomer> customers;  // in the business's list order
  LatestInvoiceTimes latestInvoiceTimes;
  qint64 pendingSyncCount = 0;  // pending queue items before the campaign

  static WhatsAppCampaignAudience of(const OfflineDatabaseState& state);
};

// Chooses the recipients of a WhatsApp campaign, checks the message and the limits, and
// queues the campaign as one "send_whatsapp_campaign" item. The first failing check
// raises its StateError.
class QueueWhatsAppCampaignUseCase {
 public:
  static constexpr int maxRecipients = 100;
  static constexpr int reEngagementDays = 30;

  explicit QueueWhatsAppCampaignUseCase(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

  QueueWhatsAppCampaignMutation execute(const QueueWhatsAppCampaignInput& input,
                                        const OfflineDatabaseState& state) const;
  // The same over an audience read elsewhere; `state` gives the device, the business
  // name and the queue list the item is appended to.
  QueueWhatsAppCampaignMutation execute(const QueueWhatsAppCampaignInput& input,
                                        const OfflineDatabaseState& state,
                                        const WhatsAppCampaignAudience& audience) const;

 private:
  const Clock& clock_;
};

// The customers of `customers`, in order, who never bought or whose newest invoice is
// at least 30 whole days before `now`.
QList<LocalCustomer> reEngagementCustomers(const QHash<QString, DateTime>& latestInvoiceTimes,
                                           const QList<LocalCustomer>& customers, const DateTime& now);
