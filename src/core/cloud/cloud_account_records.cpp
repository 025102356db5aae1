/*
 * Builds the account records from the cloud's JSON replies, and writes the notification
 * preferences back to JSON. Each fromJson reads its fields by key through the cloud and json
 * helpers, and the small functions below shorten the common reads. The field's declared type
 * decides the reader: optional texts go through nonEmptyAt, optional dates through nullableDate.
 * The functions share no state, and the values are carried over without being checked against each
 * other.
 */
#include "core/cloud/cloud_account_records.h"

#include "core/cloud/cloud_transport.h"

using cloud::listOf;
using cloud::textAt;

namespace {

// Used for the fields declared as optional texts, so that callers can test for absence instead of
// comparing with an empty string.
std::optional<QString> nonEmptyAt(const Json& object, const char* key) {
  return cloud::nonEmptyText(json::field(object, key));
}
double realAt(const Json& object, const char* key) { return cloud::real(json::field(object, key)); }
qint64 integerAt(const Json& object, const char* key) { return cloud::integer(json::field(object, key)); }
bool flagAt(const Json& object, const char* key) { return cloud::flag(json::field(object, key)); }

// The first of the keys that holds a text, else empty.
QString firstTextAt(const Json& object, const char* key, const char* alternative) {
  // The type of the first value decides, not its content: an empty string under `key` is still a
  // string, so `alternative` is not read. A missing, null or numeric value moves on to
  // `alternative`.
  const Json& value = json::field(object, key);
  return value.is_string() ? cloud::text(value) : textAt(object, alternative);
}

}  // namespace

CloudNotificationItem CloudNotificationItem::fromJson(const Json& object) {
  CloudNotificationItem item;
  item.id = textAt(object, "id");
  // These two defaults repeat the member initialisers in the header; change both places together,
  // or a default-built item and one read from a sparse reply will differ.
  item.type = textAt(object, "type", QStringLiteral("system"));
  item.severity = textAt(object, "severity", QStringLiteral("info"));
  item.title = textAt(object, "title");
  item.message = textAt(object, "message");
  item.actionHref = nonEmptyAt(object, "actionHref");
  item.dedupeKey = nonEmptyAt(object, "dedupeKey");
  item.metadata = cloud::map(json::field(object, "metadata"));
  // createdAt is not optional, so it needs a stand-by date when the reply has none; dismissedAt
  // can stay absent.
  item.createdAt = cloud::dateOrEpoch(json::field(object, "createdAt"));
  item.dismissedAt = cloud::nullableDate(json::field(object, "dismissedAt"));
  return item;
}

// The counterpart of fromJson below. A new preference must be added to both functions under the
// same key, or its value is lost between saving and loading.
Json CloudNotificationPreferences::toJson() const {
  Json object = Json::object();
  object["lowStockEnabled"] = lowStockEnabled;
  object["syncFailedEnabled"] = syncFailedEnabled;
  object["backupFailedEnabled"] = backupFailedEnabled;
  object["announcementEnabled"] = announcementEnabled;
  object["updateAvailableEnabled"] = updateAvailableEnabled;
  object["systemEnabled"] = systemEnabled;
  object["quietHoursEnabled"] = quietHoursEnabled;
  // The key is written even when no time is set, with null as its value, and fromJson reads that
  // null back as an absent time.
  object["quietHoursStart"] = json::fromOptionalText(quietHoursStart);
  object["quietHoursEnd"] = json::fromOptionalText(quietHoursEnd);
  object["timezone"] = json::fromText(timezone);
  object["criticalBypassQuietHours"] = criticalBypassQuietHours;
  return object;
}

CloudNotificationPreferences CloudNotificationPreferences::fromJson(const Json& object) {
  CloudNotificationPreferences preferences;
  // These flags start as true in the header, so a missing key has to mean on. Reading them with
  // flagAt would tie them to the off default used for quietHoursEnabled.
  preferences.lowStockEnabled = cloud::flagDefaultOn(object, "lowStockEnabled");
  preferences.syncFailedEnabled = cloud::flagDefaultOn(object, "syncFailedEnabled");
  preferences.backupFailedEnabled = cloud::flagDefaultOn(object, "backupFailedEnabled");
  preferences.announcementEnabled = cloud::flagDefaultOn(object, "announcementEnabled");
  preferences.updateAvailableEnabled = cloud::flagDefaultOn(object, "updateAvailableEnabled");
  preferences.systemEnabled = cloud::flagDefaultOn(object, "systemEnabled");
  // The one preference flag that is off by default, hence the different reader.
  preferences.quietHoursEnabled = flagAt(object, "quietHoursEnabled");
  preferences.quietHoursStart = nonEmptyAt(object, "quietHoursStart");
  preferences.quietHoursEnd = nonEmptyAt(object, "quietHoursEnd");
  // The same zone is the member's initialiser in the header, and the two must stay equal.
  preferences.timezone = textAt(object, "timezone", QStringLiteral("Asia/Kolkata"));
  preferences.criticalBypassQuietHours = cloud::flagDefaultOn(object, "criticalBypassQuietHours");
  return preferences;
}

CloudStaffMember CloudStaffMember::fromJson(const Json& object) {
  CloudStaffMember member;
  member.id = textAt(object, "id");
  // Staff replies are read in two spellings, with the underscore form taking precedence for both
  // the name and the active flag.
  member.fullName = firstTextAt(object, "full_name", "fullName");
  member.phone = textAt(object, "phone");
  member.email = nonEmptyAt(object, "email");
  member.role = textAt(object, "role", QStringLiteral("cashier"));
  const Json& active = json::field(object, "is_active");
  // Only a null falls back to the second spelling. With is_active false and isActive true, the
  // first is not null, so false is kept and isActive is not looked at.
  member.isActive = cloud::flag(active.is_null() ? json::field(object, "isActive") : active);
  return member;
}

CloudBusinessDevice CloudBusinessDevice::fromJson(const Json& object) {
  CloudBusinessDevice device;
  device.id = textAt(object, "id");
  // Passes the member's own initial value as the default, so the header is the single place that
  // holds the stand-by labels. This relies on `device` being freshly built and each field being
  // read only once.
  device.title = textAt(object, "title", device.title);
  device.counterLabel = textAt(object, "counterLabel", device.counterLabel);
  device.signedInAs = textAt(object, "signedInAs", device.signedInAs);
  device.roleLabel = textAt(object, "roleLabel", device.roleLabel);
  device.platformLabel = textAt(object, "platformLabel", device.platformLabel);
  device.appVersionLabel = textAt(object, "appVersionLabel");
  device.state = textAt(object, "state", device.state);
  device.stateLabel = textAt(object, "stateLabel", device.stateLabel);
  device.lastActiveLabel = textAt(object, "lastActiveLabel", device.lastActiveLabel);
  device.dataSafetyLabel = textAt(object, "dataSafetyLabel");
  // A reply that does not mention these two rights leaves them off, as in the header.
  device.canRemove = flagAt(object, "canRemove");
  device.canTransfer = flagAt(object, "canTransfer");
  device.transferExpiresAtLabel = textAt(object, "transferExpiresAtLabel");
  return device;
}

// Fills the struct by position, and all six members are texts, so swapping two lines here or two
// members in the header still compiles but puts texts in the wrong fields.
CloudBusinessActivityItem CloudBusinessActivityItem::fromJson(const Json& object) {
  return {textAt(object, "title"),
          textAt(object, "description"),
          textAt(object, "actorName", QStringLiteral("Storvella")),
          textAt(object, "actorRoleLabel"),
          textAt(object, "activityLabel"),
          textAt(object, "occurredAtLabel")};
}

CloudAccountDeletionState CloudAccountDeletionState::fromJson(const Json& object) {
  // Positional as well: status first, then the date, which stays absent when no deletion is
  // scheduled.
  return {textAt(object, "status", QStringLiteral("active")),
          cloud::nullableDate(json::field(object, "scheduledAt"))};
}

CloudReferralSummary CloudReferralSummary::fromJson(const Json& object) {
  CloudReferralSummary summary;
  summary.referralCode = textAt(object, "referralCode");
  summary.referralUrl = textAt(object, "referralUrl");
  summary.isEnabled = flagAt(object, "isEnabled");
  // Both counts come from the reply as they stand; nothing here checks that the qualified ones
  // stay within the total.
  summary.totalReferrals = integerAt(object, "totalReferrals");
  summary.qualifiedReferrals = integerAt(object, "qualifiedReferrals");
  summary.totalPotentialReward = realAt(object, "totalPotentialReward");
  // A reply without a campaign gives an empty map here, so the test below covers a missing
  // campaign and an empty object alike, and activeCampaign stays unset instead of holding a
  // campaign with no name and a bonus of 0.
  const Json campaign = cloud::map(json::field(object, "activeCampaign"));
  if (!campaign.empty()) {
    // Filled by position in the header's order: name, description, bonusAmount.
    summary.activeCampaign = CloudReferralCampaign{
        textAt(campaign, "name"), nonEmptyAt(campaign, "description"), realAt(campaign, "bonusAmount")};
  }
  return summary;
}

CloudReferralHistoryItem CloudReferralHistoryItem::fromJson(const Json& object) {
  CloudReferralHistoryItem item;
  item.businessName = textAt(object, "businessName");
  item.ownerName = textAt(object, "ownerName");
  item.city = nonEmptyAt(object, "city");
  item.state = nonEmptyAt(object, "state");
  item.rewardAmount = realAt(object, "rewardAmount");
  item.status = textAt(object, "status");
  item.reviewNotes = nonEmptyAt(object, "reviewNotes");
  item.createdAt = cloud::dateOrEpoch(json::field(object, "createdAt"));
  return item;
}

CloudReferralHistoryResult CloudReferralHistoryResult::fromJson(const Json& object) {
  // `total` is read from its own key and not counted from the items, so the two can differ, for
  // instance 20 items with a total of 57.
  return {listOf<CloudReferralHistoryItem>(json::field(object, "items")), integerAt(object, "total")};
}

// Only copies what the cloud reports. The remaining allowance is not worked out here: with a
// payoutDailyCap of 500 and a dailyPayoutUsed of 200, a caller that wants the 300 left must
// subtract.
CloudWalletSummary CloudWalletSummary::fromJson(const Json& object) {
  CloudWalletSummary summary;
  summary.isEnabled = flagAt(object, "isEnabled");
  summary.availableBalance = realAt(object, "availableBalance");
  summary.totalCredits = realAt(object, "totalCredits");
  summary.transactionCount = integerAt(object, "transactionCount");
  summary.payoutEnabled = flagAt(object, "payoutEnabled");
  summary.minPayoutAmount = realAt(object, "minPayoutAmount");
  summary.pendingPayoutAmount = realAt(object, "pendingPayoutAmount");
  // Optional, so a caller must test it before use; the lock flag and its reason are read
  // separately, and a locked payout may come without a reason.
  summary.payoutAvailableAt = cloud::nullableDate(json::field(object, "payoutAvailableAt"));
  summary.isPayoutLocked = flagAt(object, "isPayoutLocked");
  summary.payoutLockReason = nonEmptyAt(object, "payoutLockReason");
  summary.payoutDailyCap = realAt(object, "payoutDailyCap");
  summary.payoutMonthlyCap = realAt(object, "payoutMonthlyCap");
  summary.dailyPayoutUsed = realAt(object, "dailyPayoutUsed");
  summary.monthlyPayoutUsed = realAt(object, "monthlyPayoutUsed");
  return summary;
}

CloudWalletTransaction CloudWalletTransaction::fromJson(const Json& object) {
  // Amount and direction stay separate fields; the sign of the amount is neither changed nor
  // derived from the direction.
  return {textAt(object, "transactionType"), textAt(object, "direction"), realAt(object, "amount"),
          textAt(object, "description"), cloud::dateOrEpoch(json::field(object, "createdAt"))};
}

CloudWalletTransactionsResult CloudWalletTransactionsResult::fromJson(const Json& object) {
  // As with the referral history, `total` is the reply's own figure and not the length of the
  // list.
  return {listOf<CloudWalletTransaction>(json::field(object, "items")), integerAt(object, "total")};
}
