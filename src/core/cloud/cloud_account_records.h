/*
 * Declares plain value records that hold what the account calls return. The member initialisers
 * state what a field holds when a reply leaves it out, and the fromJson functions keep to the same
 * values. Some of these functions fill their struct by position, so the order of the members is
 * part of the contract. Records without a fromJson are filled elsewhere, such as the campaign,
 * which the referral summary builds.
 */
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/values/date_time.h"
#include "core/values/json.h"

// Records of the signed-in business's calls: notifications, staff, devices, account,
// referral and wallet. Each reads a reply object leniently; gaps take the defaults.

struct CloudNotificationItem {
  QString id;
  QString type = QStringLiteral("system");
  QString severity = QStringLiteral("info");
  QString title;
  QString message;
  std::optional<QString> actionHref;
  std::optional<QString> dedupeKey;
  // Starts as an empty object rather than null, so it can be searched by key without a null test
  // first.
  Json metadata = Json::object();
  DateTime createdAt;
  std::optional<DateTime> dismissedAt;

  static CloudNotificationItem fromJson(const Json& object);
};

// Has no reader of its own; whoever makes the call fills the list.
struct CloudNotificationResult {
  QList<CloudNotificationItem> notifications;
};

struct CloudNotificationPreferences {
  // Alerts are on unless the reply turns them off, so a new flag with this default needs the
  // default-on reader in fromJson.
  bool lowStockEnabled = true;
  bool syncFailedEnabled = true;
  bool backupFailedEnabled = true;
  bool announcementEnabled = true;
  bool updateAvailableEnabled = true;
  bool systemEnabled = true;
  bool quietHoursEnabled = false;
  // Kept as text and independent of quietHoursEnabled, so quiet hours can be on while a time is
  // absent; test both before use.
  std::optional<QString> quietHoursStart;
  std::optional<QString> quietHoursEnd;
  QString timezone = QStringLiteral("Asia/Kolkata");
  bool criticalBypassQuietHours = true;

  // Every preference in the order above; an absent time is null.
  Json toJson() const;
  static CloudNotificationPreferences fromJson(const Json& object);
  // The defaulted comparison takes in every member, so a field added here counts at once, whereas
  // toJson and fromJson must be extended by hand.
  friend bool operator==(const CloudNotificationPreferences&, const CloudNotificationPreferences&) = default;
};

struct CloudStaffMember {
  QString id;
  QString fullName;
  QString phone;
  std::optional<QString> email;
  QString role = QStringLiteral("cashier");
  // Off by default: a member whose reply has neither spelling of the flag counts as inactive.
  bool isActive = false;

  static CloudStaffMember fromJson(const Json& object);
};

struct CloudStaffInviteResult {
  CloudStaffMember member;
  QString deliveryMode;
};

// One registered device of the business, with the display labels the cloud makes.
struct CloudBusinessDevice {
  QString id;
  // These initial texts are also the defaults fromJson passes on, so editing one here changes what
  // a sparse reply shows.
  QString title = QStringLiteral("Shop device");
  QString counterLabel = QStringLiteral("Counter");
  QString signedInAs = QStringLiteral("Staff member");
  QString roleLabel = QStringLiteral("Staff");
  QString platformLabel = QStringLiteral("Shop device");
  QString appVersionLabel;
  QString state = QStringLiteral("away");
  QString stateLabel = QStringLiteral("Away");
  QString lastActiveLabel = QStringLiteral("Not used yet");
  QString dataSafetyLabel;
  bool canRemove = false;
  bool canTransfer = false;
  QString transferExpiresAtLabel;

  static CloudBusinessDevice fromJson(const Json& object);
};

// Both flags start as false, so nothing is reported as done until the caller sets it.
struct CloudAccountProfileUpdateResult {
  bool emailVerificationSent = false;
  bool passwordUpdated = false;
};

struct CloudBusinessActivityItem {
  // fromJson fills these members in this order; a new one belongs at the end, with its value added
  // there.
  QString title;
  QString description;
  QString actorName = QStringLiteral("Storvella");
  QString actorRoleLabel;
  QString activityLabel;
  QString occurredAtLabel;

  static CloudBusinessActivityItem fromJson(const Json& object);
};

struct CloudAccountDeletionState {
  QString status = QStringLiteral("active");
  // Absent when the reply gives no date, whatever the status says.
  std::optional<DateTime> scheduledAt;

  static CloudAccountDeletionState fromJson(const Json& object);
};

// Built only inside CloudReferralSummary::fromJson, by position, so keep the order of the three
// members.
struct CloudReferralCampaign {
  QString name;
  std::optional<QString> description;
  double bonusAmount = 0;
};

struct CloudReferralSummary {
  QString referralCode;
  QString referralUrl;
  bool isEnabled = false;
  qint64 totalReferrals = 0;
  qint64 qualifiedReferrals = 0;
  double totalPotentialReward = 0;
  // Absent when the reply has no campaign object or an empty one.
  std::optional<CloudReferralCampaign> activeCampaign;

  static CloudReferralSummary fromJson(const Json& object);
};

struct CloudReferralHistoryItem {
  QString businessName;
  QString ownerName;
  std::optional<QString> city;
  std::optional<QString> state;
  double rewardAmount = 0;
  QString status;
  std::optional<QString> reviewNotes;
  DateTime createdAt;

  static CloudReferralHistoryItem fromJson(const Json& object);
};

struct CloudReferralHistoryResult {
  QList<CloudReferralHistoryItem> items;
  // The figure the cloud reports, which need not equal items.size().
  qint64 total = 0;

  static CloudReferralHistoryResult fromJson(const Json& object);
};

struct CloudWalletSummary {
  bool isEnabled = false;
  double availableBalance = 0;
  double totalCredits = 0;
  qint64 transactionCount = 0;
  bool payoutEnabled = false;
  double minPayoutAmount = 0;
  double pendingPayoutAmount = 0;
  // Absent when the reply names no date.
  std::optional<DateTime> payoutAvailableAt;
  bool isPayoutLocked = false;
  std::optional<QString> payoutLockReason;
  double payoutDailyCap = 0;
  double payoutMonthlyCap = 0;
  double dailyPayoutUsed = 0;
  double monthlyPayoutUsed = 0;

  static CloudWalletSummary fromJson(const Json& object);
};

struct CloudWalletTransaction {
  // The five members are filled by position in fromJson. The first two are both texts, so the
  // compiler would not notice them being swapped.
  QString transactionType;
  QString direction;
  double amount = 0;
  QString description;
  DateTime createdAt;

  static CloudWalletTransaction fromJson(const Json& object);
};

struct CloudWalletTransactionsResult {
  QList<CloudWalletTransaction> items;
  qint64 total = 0;

  static CloudWalletTransactionsResult fromJson(const Json& object);
};
