/*
 * Holds the rules of the marketing page: campaign texts, who can be reached, what is ticked and
 * when a save is allowed. A load builds a MarketingAudience from the customer rows and hands it to
 * MarketingState, which derives its search and phone lookups from it. Choices of type, mode,
 * message and customers then change the state, and the counts, list, preview and save conditions
 * are worked out from it on request. Saving stays refused until an audience has been set.
 */
#include "features/growth/marketing_state.h"

#include "core/support/text_routines.h"

// Having no default case lets a compiler that checks enum switches point here when a type is
// added. A value outside the enum gives an empty label.
QString campaignTypeLabel(WhatsAppCampaignType type) {
  switch (type) {
    case WhatsAppCampaignType::festivalOffer: return QStringLiteral("Festival offer");
    case WhatsAppCampaignType::reEngagement: return QStringLiteral("No purchase 30 days");
    case WhatsAppCampaignType::categoryOffer: return QStringLiteral("Product/category offer");
    case WhatsAppCampaignType::birthdayOffer: return QStringLiteral("Birthday offer");
    case WhatsAppCampaignType::newStockAlert: return QStringLiteral("New stock alert");
  }
  return {};
}

QString recipientModeLabel(WhatsAppRecipientMode mode) {
  switch (mode) {
    case WhatsAppRecipientMode::allWithPhone: return QStringLiteral("All with phone");
    case WhatsAppRecipientMode::selected: return QStringLiteral("Selected");
    case WhatsAppRecipientMode::reEngagement: return QStringLiteral("No purchase 30 days");
  }
  return {};
}

// Built once and kept for the program's life, so the returned reference stays valid. The list is
// separate from the enum: a new type has to be added here as well as to the label and template
// switches.
const QList<WhatsAppCampaignType>& campaignTypeOrder() {
  static const QList<WhatsAppCampaignType> order{
      WhatsAppCampaignType::festivalOffer, WhatsAppCampaignType::reEngagement,
      WhatsAppCampaignType::categoryOffer, WhatsAppCampaignType::birthdayOffer,
      WhatsAppCampaignType::newStockAlert};
  return order;
}

// Starts with the selected mode, which is also the mode a new MarketingState begins in.
const QList<WhatsAppRecipientMode>& recipientModeOrder() {
  static const QList<WhatsAppRecipientMode> order{WhatsAppRecipientMode::selected,
                                                  WhatsAppRecipientMode::allWithPhone,
                                                  WhatsAppRecipientMode::reEngagement};
  return order;
}

// The name is joined in by concatenation, so a percent sign in it is never taken for a
// placeholder. The category label matters to the category offer alone.
QString marketingTemplate(WhatsAppCampaignType type, const QString& businessName,
                          const QString& categoryLabel) {
  const QString& b = businessName;
  switch (type) {
    case WhatsAppCampaignType::festivalOffer:
      return QStringLiteral("Hello, festival special offers are live at ") + b +
             QStringLiteral(". Visit today for special pricing on selected items. Thank you, ") + b;
    case WhatsAppCampaignType::reEngagement:
      return QStringLiteral("Hello, we have not seen you at ") + b +
             QStringLiteral(
                 " recently. A special offer is ready for you on selected items. Visit or call us "
                 "today. Thank you, ") +
             b;
    case WhatsAppCampaignType::categoryOffer:
      return QStringLiteral("Hello, ") + b + QStringLiteral(" has special offers on selected ") +
             categoryLabel + QStringLiteral(" products. Stock is limited. Thank you, ") + b;
    case WhatsAppCampaignType::birthdayOffer:
      return QStringLiteral("Hello, ") + b +
             QStringLiteral(
                 " has a special offer ready for your special day. Visit the store to claim it. "
                 "Thank you, ") +
             b;
    case WhatsAppCampaignType::newStockAlert:
      return QStringLiteral("Hello, new stock has arrived at ") + b +
             QStringLiteral(". Visit the store to see the latest products. Thank you, ") + b;
  }
  return {};
}

// Filters by phone first, so the re-engagement list is always a subset of the phone list.
MarketingAudience MarketingAudience::of(const QList<CustomerNewestInvoiceRow>& customers,
                                        const DateTime& now) {
  MarketingAudience audience;
  QList<LocalCustomer> candidates;
  QHash<QString, DateTime> newest;
  for (const CustomerNewestInvoiceRow& row : customers) {
    if (!marketingHasPhone(row.phone)) continue;
    audience.withPhone.append(row);
    // Carries just the id, which is what links the rule's answer back to the rows below.
    LocalCustomer customer;
    customer.localId = row.id;
    candidates.append(customer);
    // A customer who never bought gets no entry, which keeps "no invoice" distinct from an old
    // one.
    if (row.newestInvoiceAt) newest.insert(row.id, *row.newestInvoiceAt);
  }
  // The queueing rule itself, so the page counts whom the campaign will reach.
  QSet<QString> due;
  for (const LocalCustomer& customer : reEngagementCustomers(newest, candidates, now))
    due.insert(customer.localId);
  // Walks the phone list again instead of the rule's result, so the re-engagement rows keep the
  // business's list order.
  for (const CustomerNewestInvoiceRow& row : audience.withPhone) {
    if (due.contains(row.id)) audience.reEngagement.append(row);
  }
  return audience;
}

// The message starts empty, so the preview shows the festival template until something is typed or
// a type is applied.
MarketingState::MarketingState(QString businessName, QString categoryLabel) {
  audience_.businessName = std::move(businessName);
  audience_.categoryLabel = std::move(categoryLabel);
}

// Replaces the whole audience, name and category included, and rebuilds both lookups so no id from
// an earlier load lingers in them. The ticked customers, message and search are left alone and
// survive a reload.
void MarketingState::setAudience(MarketingAudience audience) {
  audience_ = std::move(audience);
  loaded_ = true;
  withPhoneIds_.clear();
  lowerNames_.clear();
  for (const CustomerNewestInvoiceRow& row : audience_.withPhone) {
    withPhoneIds_.insert(row.id);
    lowerNames_.insert(row.id, row.name.toLower());
  }
}

// Keeps type and mode in step. Leaving re-engagement falls back to the selected mode, but a switch
// from festival to birthday with everyone chosen keeps everyone. Ticked customers are not touched.
void MarketingState::applyCampaignType(WhatsAppCampaignType type) {
  type_ = type;
  if (type == WhatsAppCampaignType::reEngagement) {
    mode_ = WhatsAppRecipientMode::reEngagement;
  } else if (mode_ == WhatsAppRecipientMode::reEngagement) {
    mode_ = WhatsAppRecipientMode::selected;
  }
  // Overwrites whatever was typed, even when the same type is picked again.
  applyTemplate();
}

void MarketingState::applyTemplate() { message_ = marketingTemplate(type_, businessName(), categoryLabel()); }

// The limit counts UTF-16 units, as QString does, so an emoji outside the basic plane uses two of
// the 1000.
void MarketingState::setMessage(const QString& message) { message_ = message.left(maxMessageLength); }

// The set answers lookups and the list keeps the ticking order, so both must change together.
// Ticking A, then B, then A twice more leaves B, A.
void MarketingState::toggleCustomer(const QString& customerLocalId) {
  if (selected_.remove(customerLocalId)) {
    selection_.removeOne(customerLocalId);
  } else {
    selected_.insert(customerLocalId);
    selection_.append(customerLocalId);
  }
}

bool MarketingState::isTicked(const QString& customerLocalId) const {
  return mode_ != WhatsAppRecipientMode::selected || selected_.contains(customerLocalId);
}

// Counts from the loaded audience in each mode. With three customers ticked and one missing from
// the phone list after a reload, the selected mode gives 2.
qsizetype MarketingState::recipientCount() const {
  switch (mode_) {
    case WhatsAppRecipientMode::reEngagement: return audience_.reEngagement.size();
    case WhatsAppRecipientMode::allWithPhone: return audience_.withPhone.size();
    case WhatsAppRecipientMode::selected: break;
  }
  // A chosen customer whose phone is no longer usable does not count.
  qsizetype count = 0;
  for (const QString& id : selection_) count += withPhoneIds_.contains(id) ? 1 : 0;
  return count;
}

QList<CustomerNewestInvoiceRow> MarketingState::shownCustomers() const {
  // The selected mode lists everyone with a phone, not just the ticked ones, so that more can be
  // ticked.
  const QList<CustomerNewestInvoiceRow>& source =
      mode_ == WhatsAppRecipientMode::reEngagement ? audience_.reEngagement : audience_.withPhone;
  // Lower-cased to match the prepared names, which saves converting each name again on every
  // search. A search of spaces counts as none.
  const QString query = search_.trimmed().toLower();
  if (query.isEmpty()) return source.mid(0, shownLimit);
  QList<CustomerNewestInvoiceRow> shown;
  for (const CustomerNewestInvoiceRow& row : source) {
    if (lowerNames_.value(row.id).contains(query) || row.phone.contains(query)) shown.append(row);
    // Tested after each row, so the scan ends as soon as the 80th match is in.
    if (shown.size() == shownLimit) break;
  }
  return shown;
}

QString MarketingState::previewText() const {
  const QString typed = message_.trimmed();
  return typed.isEmpty() ? marketingTemplate(type_, businessName(), categoryLabel()) : typed;
}

// A blank message passes the length test because the preview falls back to the template. A typed
// "Sale today" has exactly 10 characters and passes; "Sale now" has 8 and does not.
bool MarketingState::canSave() const {
  return !saving && loaded_ && previewText().trimmed().size() >= 10 && recipientCount() >= 1;
}

// Relies on the connection flag from the last load; nothing is asked of the network here.
bool MarketingState::canSendNow() const { return canSave() && audience_.connected; }

// Takes the message from the preview, so what is queued is the text the page shows. The ticked ids
// go along in ticking order whatever the mode, and the mode tells how the recipients are chosen.
QueueWhatsAppCampaignInput MarketingState::campaignInput() const {
  QueueWhatsAppCampaignInput input;
  input.campaignType = type_;
  input.recipientMode = mode_;
  input.message = previewText();
  input.selectedCustomerIds = selection_;
  return input;
}

// The first number fills %1 and the second %2: 12 recipients and 3 pending give "Campaign queued
// for 12 customers. Waiting to back up: 3."
QString campaignQueuedText(qint64 recipients, qint64 pending) {
  return QStringLiteral("Campaign queued for %1 customers. Waiting to back up: %2.")
      .arg(recipients)
      .arg(pending);
}

// Takes the done count first and the failed count second; both are plain integers, so swapped
// arguments would compile unnoticed.
QString campaignSentText(qint64 synced, qint64 failed) {
  return QStringLiteral("Campaign queued and backed up. Done: %1, needs attention: %2.")
      .arg(synced)
      .arg(failed);
}
