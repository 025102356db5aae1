#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

#include "core/cloud/cloud_account_records.h"
#include "core/offline/local_profiles.h"

class CloudSyncGateway;
class OfflineRepository;
class PosSessionManager;

// ---- AI insights ----

// Enough business activity for useful suggestions: 3 invoices, 5 products or 5 customers.
bool aiInsightsReady(qint64 invoices, qint64 products, qint64 customers);

// What the AI insights page reads of the business, each count stopping at what the rule
// needs; a business that cannot be read counts as empty with no session.
struct AiInsightsFacts {
  bool ready = false;
  // The suggestions page of the session's cloud ("<base>/suggestions").
  QString suggestionsLink;

  static AiInsightsFacts read(OfflineRepository& repository);
};

// ---- Refer & Earn and Rewards & Payouts ----

// One page's load: the session used and both replies, or nothing at all when the account
// is not connected.
struct ReferralPanelData {
  std::optional<LocalCloudSession> session;
  std::optional<CloudReferralSummary> summary;
  std::optional<CloudReferralHistoryResult> history;
};

struct WalletPanelData {
  std::optional<LocalCloudSession> session;
  std::optional<CloudWalletSummary> summary;
  std::optional<CloudWalletTransactionsResult> transactions;
};

// Reads the stored session, puts its cookie back from secure storage and, when it is
// connected with a cookie, asks for both replies of the page at once and waits for both.
// A failed request fails the load with its message (the first in the page's order).
QCoro::Task<ReferralPanelData> loadReferralPanelData(OfflineRepository& repository,
                                                     PosSessionManager& sessions, CloudSyncGateway* client);
QCoro::Task<WalletPanelData> loadWalletPanelData(OfflineRepository& repository, PosSessionManager& sessions,
                                                 CloudSyncGateway* client);

// What a cloud page shows.
enum class CloudPanelStatus { loading, failed, notConnected, data };

// "<n> referral(s) found" and "<n> transaction(s) found".
QString countFoundText(qint64 total, const QString& noun);
// Day/month/year hour:minute, local time.
QString profileDateTimeText(const DateTime& value);
// "_" read as spaces.
QString spacedStatus(const QString& status);

// The texts of one referral history tile and of one wallet ledger tile.
struct GrowthTileTexts {
  QString icon;
  QString title;
  QString subtitle;
  QString trailing;
  QString tapMessage;
};
GrowthTileTexts referralHistoryTile(const CloudReferralHistoryItem& item);
GrowthTileTexts walletTransactionTile(const CloudWalletTransaction& transaction);
// The payout tile of the wallet page.
GrowthTileTexts payoutTile(const CloudWalletSummary& summary);
