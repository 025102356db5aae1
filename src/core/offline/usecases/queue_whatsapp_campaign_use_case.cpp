/*
 * Turns a campaign request into one sync queue item; nothing is sent from here. The message is
 * trimmed and checked first, customers are then narrowed to those with a usable phone and after
 * that by recipient mode, and the remaining list must hold 1 to 100 people. The payload copies
 * each recipient's details, so the item keeps the list as it stood when queued. The state passed
 * in stays untouched: the result is a copy with the item appended. Customers and invoice times
 * come through the audience, so the same rules run over a whole state or over data read elsewhere.
 */
#include "core/offline/usecases/queue_whatsapp_campaign_use_case.h"

#include <QSet>

#include <array>

#include "core/offline/offline_helpers.h"
#include "core/support/text_routines.h"
#include "core/values/state_error.h"

namespace {

// Indexed by the numeric value of WhatsAppCampaignType, so the order must follow the enum:
// categoryOffer is 2 and picks "category_offer". An enumerator added in the middle needs its text
// at the same place, or the later ones get the wrong text.
constexpr std::array campaignTypeTexts{"festival_offer", "re_engagement", "category_offer", "birthday_offer",
                                       "new_stock_alert"};
// Same rule for WhatsAppRecipientMode: position 1 is selected, position 2 reEngagement.
constexpr std::array recipientModeTexts{"all_with_phone", "selected", "re_engagement"};
// The cast widens before multiplying, because 86,400,000,000 does not fit in 32 bits.
constexpr qint64 microsPerDay = qint64(86400) * 1000000;

// Expects the trimmed message, so padding spaces cannot help a short text reach 10. Both ends are
// allowed: 10 and 1000 characters pass, 9 and 1001 do not.
void checkMessage(const QString& message) {
  if (message.size() < 10) throw StateError(QStringLiteral("Enter a clear campaign message."));
  if (message.size() > 1000) throw StateError(QStringLiteral("Message must be 1000 characters or fewer."));
}

QList<LocalCustomer> withUsablePhone(const QList<LocalCustomer>& customers) {
  QList<LocalCustomer> candidates;
  for (const LocalCustomer& customer : customers) {
    if (marketingHasPhone(customer.phone)) candidates.append(customer);
  }
  return candidates;
}

// Walks the candidates rather than the ids, so the result keeps the candidates' order, an id given
// twice yields one recipient, and an id without a usable phone or a matching customer drops out
// without an error.
QList<LocalCustomer> chosen(const QList<LocalCustomer>& candidates, const QStringList& selectedIds) {
  const QSet<QString> selected(selectedIds.cbegin(), selectedIds.cend());
  QList<LocalCustomer> recipients;
  for (const LocalCustomer& customer : candidates) {
    if (selected.contains(customer.localId)) recipients.append(customer);
  }
  return recipients;
}

QList<LocalCustomer> recipientsFor(const QueueWhatsAppCampaignInput& input,
                                   const QList<LocalCustomer>& candidates,
                                   const WhatsAppCampaignAudience& audience, const DateTime& now) {
  // Only the re-engagement branch calls latestInvoiceTimes, so the other modes never pay for
  // reading invoices. The all-with-phone case leaves the switch and returns the candidates
  // unfiltered.
  switch (input.recipientMode) {
    case WhatsAppRecipientMode::selected: return chosen(candidates, input.selectedCustomerIds);
    case WhatsAppRecipientMode::reEngagement:
      return reEngagementCustomers(audience.latestInvoiceTimes(candidates), candidates, now);
    case WhatsAppRecipientMode::allWithPhone: break;
  }
  return candidates;
}

Json campaignPayload(const QString& campaignId, const QueueWhatsAppCampaignInput& input,
                     const QString& businessName, const QString& message,
                     const QList<LocalCustomer>& recipients) {
  Json list = Json::array();
  for (const LocalCustomer& customer : recipients) {
    Json recipient = Json::object();
    recipient["customerLocalId"] = json::fromText(customer.localId);
    recipient["name"] = json::fromText(customer.name);
    recipient["phone"] = json::fromText(customer.phone);
    recipient["outstandingBalance"] = customer.outstandingBalance;
    list.push_back(std::move(recipient));
  }
  Json payload = Json::object();
  payload["campaignLocalId"] = json::fromText(campaignId);
  payload["campaignType"] = json::fromText(wireText(input.campaignType));
  payload["recipientMode"] = json::fromText(wireText(input.recipientMode));
  payload["businessName"] = json::fromText(businessName);
  payload["message"] = json::fromText(message);
  payload["recipientCount"] = static_cast<qint64>(recipients.size());
  payload["recipients"] = std::move(list);
  return payload;
}

}  // namespace

QString wireText(WhatsAppCampaignType type) {
  return QString::fromLatin1(campaignTypeTexts[static_cast<std::size_t>(type)]);
}

QString wireText(WhatsAppRecipientMode mode) {
  return QString::fromLatin1(recipientModeTexts[static_cast<std::size_t>(mode)]);
}

WhatsAppCampaignAudience WhatsAppCampaignAudience::of(const OfflineDatabaseState& state) {
  const QList<LocalInvoice> invoices = state.invoices;
  // Captures its own copy of the invoice list, so the function may be called after the state it
  // came from is gone. It ignores its argument and covers every customer with an invoice; the
  // extra entries do no harm because reEngagementCustomers looks up only the ids it needs.
  const auto latest = [invoices](const QList<LocalCustomer>&) {
    QHash<QString, DateTime> times;
    for (const LocalInvoice& invoice : invoices) {
      // Keeps the newest time whatever the invoice order: days 1, 5 and 3 for one customer leave
      // day 5.
      auto found = times.find(invoice.customerLocalId);
      if (found == times.end()) {
        times.insert(invoice.customerLocalId, invoice.createdAt);
      } else if (*found < invoice.createdAt) {
        *found = invoice.createdAt;
      }
    }
    return times;
  };
  // The leading :: is needed because the struct's own pendingSyncCount field hides the free
  // function of that name here.
  return {state.customers, latest, ::pendingSyncCount(state.syncQueue)};
}

QueueWhatsAppCampaignMutation QueueWhatsAppCampaignUseCase::execute(const QueueWhatsAppCampaignInput& input,
                                                                    const OfflineDatabaseState& state) const {
  return execute(input, state, WhatsAppCampaignAudience::of(state));
}

QueueWhatsAppCampaignMutation QueueWhatsAppCampaignUseCase::execute(
    const QueueWhatsAppCampaignInput& input, const OfflineDatabaseState& state,
    const WhatsAppCampaignAudience& audience) const {
  const QString message = input.message.trimmed();
  checkMessage(message);
  // Read once, so the 30-day test, the campaign id and the queue item all share the same moment.
  const DateTime now = clock_.now().toLocal();

  const QList<LocalCustomer> candidates = withUsablePhone(audience.customers);
  const QList<LocalCustomer> recipients = recipientsFor(input, candidates, audience, now);
  // Both limits look at the filtered list, not the request: 150 selected ids of which 60 have a
  // usable phone pass as 60 recipients.
  if (recipients.isEmpty())
    throw StateError(QStringLiteral("No eligible customers found for this campaign."));
  if (recipients.size() > maxRecipients) {
    throw StateError(QStringLiteral("Send at most 100 customers in one campaign."));
  }

  // The same id goes into the payload and into the queue item, which ties the two together.
  const QString campaignId =
      offlineId(QStringLiteral("whatsapp-campaign-") + state.deviceProfile.deviceId, now);
  const Json payload =
      campaignPayload(campaignId, input, state.businessProfile.businessName, message, recipients);
  LocalSyncQueueItem item =
      syncQueueItem(state.deviceProfile, campaignId, now, QStringLiteral("send_whatsapp_campaign"), payload);

  QueueWhatsAppCampaignMutation mutation{state, {}};
  mutation.state.syncQueue.append(item);
  mutation.result.recipientCount = recipients.size();
  // Builds on the audience's count instead of recounting the state's queue, since the audience may
  // have been read separately. With 4 pending before, a pending new item gives 5.
  mutation.result.pendingSyncCount =
      audience.pendingSyncCount + (item.status == LocalSyncStatus::pending ? 1 : 0);
  return mutation;
}

QList<LocalCustomer> reEngagementCustomers(const QHash<QString, DateTime>& latestInvoiceTimes,
                                           const QList<LocalCustomer>& customers, const DateTime& now) {
  QList<LocalCustomer> due;
  for (const LocalCustomer& customer : customers) {
    const auto latest = latestInvoiceTimes.constFind(customer.localId);
    // Must be tested first in the condition below: for a customer without an invoice `latest` is
    // the end iterator and may not be dereferenced. An invoice dated after `now` gives zero or
    // negative days, so that customer is not due.
    const bool neverBought = latest == latestInvoiceTimes.constEnd();
    // Whole days, the fraction dropped: 29 days and 23 hours is not yet 30.
    if (neverBought || (now.microsecondsSinceEpoch() - latest->microsecondsSinceEpoch()) / microsPerDay >=
                           QueueWhatsAppCampaignUseCase::reEngagementDays) {
      due.append(customer);
    }
  }
  return due;
}
