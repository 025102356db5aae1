#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/customers/customer_records.h"
#include "core/offline/usecases/queue_whatsapp_campaign_use_case.h"
#include "core/values/date_time.h"

// The marketing page's rules and what it holds, without widgets.

// The chip of a campaign type and the segment of a recipient mode, as the page labels them.
QString campaignTypeLabel(WhatsAppCampaignType type);
QString recipientModeLabel(WhatsAppRecipientMode mode);
// The chips' order and the segments' order.
const QList<WhatsAppCampaignType>& campaignTypeOrder();
const QList<WhatsAppRecipientMode>& recipientModeOrder();

// The suggested message of a type for the business.
QString marketingTemplate(WhatsAppCampaignType type, const QString& businessName,
                          const QString& categoryLabel);

// What a load gives the page: the business's name and category, whether the account is
// connected, and the two audiences, worked out once per load.
struct MarketingAudience {
  QString businessName;
  QString categoryLabel;
  bool connected = false;
  // Customers with a usable phone, in the business's list order.
  QList<CustomerNewestInvoiceRow> withPhone;
  // Those of them who never bought or whose newest invoice is 30 whole days old or more.
  QList<CustomerNewestInvoiceRow> reEngagement;

  static MarketingAudience of(const QList<CustomerNewestInvoiceRow>& customers, const DateTime& now);
};

class MarketingState {
 public:
  static constexpr int shownLimit = 80;
  static constexpr int maxMessageLength = 1000;

  // Before any load: the onboarding profile's name and category fill the templates.
  MarketingState(QString businessName, QString categoryLabel);

  void setAudience(MarketingAudience audience);
  bool isLoaded() const { return loaded_; }
  const MarketingAudience& audience() const { return audience_; }
  const QString& businessName() const { return audience_.businessName; }
  const QString& categoryLabel() const { return audience_.categoryLabel; }
  bool isConnected() const { return loaded_ && audience_.connected; }

  WhatsAppCampaignType type() const { return type_; }
  WhatsAppRecipientMode mode() const { return mode_; }
  const QString& message() const { return message_; }
  const QString& search() const { return search_; }
  // In the order they were ticked.
  const QStringList& selection() const { return selection_; }

  // Picks a type (also when it is the current one): the re-engagement type brings its
  // mode, another type leaves that mode for the selection; the message becomes the
  // type's template.
  void applyCampaignType(WhatsAppCampaignType type);
  // The whole message becomes the current type's template.
  void applyTemplate();
  void setMode(WhatsAppRecipientMode mode) { mode_ = mode; }
  // Cut at the message limit, as the field limits typing.
  void setMessage(const QString& message);
  void setSearch(const QString& search) { search_ = search; }
  // Adds or removes a customer's local id.
  void toggleCustomer(const QString& customerLocalId);
  bool isSelected(const QString& customerLocalId) const { return selected_.contains(customerLocalId); }
  // What a list row's box shows: the selection in the selected mode, always ticked otherwise.
  bool isTicked(const QString& customerLocalId) const;

  // The figures and the list of the "Customers" panel.
  qsizetype recipientCount() const;
  QList<CustomerNewestInvoiceRow> shownCustomers() const;

  // The trimmed message, or the current type's template when it is empty.
  QString previewText() const;
  bool canSave() const;
  bool canSendNow() const;
  QueueWhatsAppCampaignInput campaignInput() const;

  // The outcome of a save, shown as the green and the red notice.
  bool saving = false;
  QString successText;
  QString errorText;

 private:
  MarketingAudience audience_;
  bool loaded_ = false;
  QSet<QString> withPhoneIds_;
  // Lower-cased names, one per customer with phone, for the search.
  QHash<QString, QString> lowerNames_;
  WhatsAppCampaignType type_ = WhatsAppCampaignType::festivalOffer;
  WhatsAppRecipientMode mode_ = WhatsAppRecipientMode::selected;
  QString message_;
  QString search_;
  QStringList selection_;
  QSet<QString> selected_;
};

// The confirmations of a save.
QString campaignQueuedText(qint64 recipients, qint64 pending);
QString campaignSentText(qint64 synced, qint64 failed);
