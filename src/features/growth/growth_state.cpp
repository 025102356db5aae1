/*
 * Works out what the insights, referral and wallet pages show, without any widgets. The insights
 * facts come from bounded local reads checked against a simple threshold. The two cloud loads
 * share one path: the stored session is read, its cookie restored, two requests started together
 * and both awaited, giving either a filled result or an empty one for an account that is not
 * connected. The remaining functions are plain formatters that turn the replies into tile texts,
 * sharing the same date, status and money formatting.
 */
#include "features/growth/growth_state.h"

#include <QStringList>

#include <exception>

#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/offline_repository.h"
#include "core/security/pos_session_manager.h"
#include "core/support/format_routines.h"

// One threshold is enough: 3 invoices with no products or customers is ready, while 2 invoices, 4
// products and 4 customers is not.
bool aiInsightsReady(qint64 invoices, qint64 products, qint64 customers) {
  return invoices >= 3 || products >= 5 || customers >= 5;
}

AiInsightsFacts AiInsightsFacts::read(OfflineRepository& repository) {
  AiInsightsFacts facts;
  std::optional<LocalCloudSession> session;
  try {
    if (const std::optional<ShellSnapshot> snapshot = repository.loadShellSnapshot()) {
      // Copied before the counts are read, so a count that throws still leaves the session for the
      // link below.
      session = snapshot->cloudSession;
      // Each read is bounded: the rule never needs more than five of anything.
      facts.ready = aiInsightsReady(repository.loadRecentInvoiceHistory().size(),
                                    repository.loadStockListPage(0, 5).size(),
                                    repository.searchCustomers(QString()).size());
    }
  } catch (...) {
    // A business that cannot be read is not ready, and the default cloud serves the link.
    facts.ready = false;
  }
  // Built outside the try, so the link is filled in whether or not the reads succeeded.
  facts.suggestionsLink = cloudBaseUrl(session) + QStringLiteral("/suggestions");
  return facts;
}

namespace {

// The stored session with its cookie, when it is connected and has one.
QCoro::Task<std::optional<LocalCloudSession>> connectedSession(OfflineRepository& repository,
                                                               PosSessionManager& sessions,
                                                               CloudSyncGateway* client) {
  // A snapshot that cannot be read is treated like a missing one, so the load ends as not
  // connected instead of failing.
  std::optional<ShellSnapshot> snapshot;
  try {
    snapshot = repository.loadShellSnapshot();
  } catch (...) {
    snapshot.reset();
  }
  // The order matters: the snapshot is tested before it is dereferenced, and a null client stops
  // here, which lets the callers use the client unchecked once they hold a session.
  if (!snapshot || !snapshot->cloudSession.isConnected || client == nullptr) co_return std::nullopt;
  LocalCloudSession session = co_await sessions.restoreSecureSession(snapshot->cloudSession);
  // Checked again because the restored session is a new value: it may have come back disconnected
  // or without a cookie.
  if (!session.isConnected || session.authCookie.isEmpty()) co_return std::nullopt;
  co_return session;
}

// Waits for both requests, which were started together, before reporting either's failure:
// neither is left running behind the page's answer.
template <class A, class B>
QCoro::Task<std::pair<A, B>> bothOf(QCoro::Task<A> first, QCoro::Task<B> second) {
  // Keeps the first exception until both tasks have ended. The second await sits outside the first
  // try, so it runs even when the first request failed.
  std::exception_ptr failure;
  std::optional<A> a;
  std::optional<B> b;
  try {
    a = co_await std::move(first);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    b = co_await std::move(second);
  } catch (...) {
    // If both fail, the first task's error wins, whichever finished earlier in time.
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  // Both optionals are filled here, since a task that left its own empty also set the failure
  // rethrown above.
  co_return std::pair<A, B>{std::move(*a), std::move(*b)};
}

}  // namespace

QCoro::Task<ReferralPanelData> loadReferralPanelData(OfflineRepository& repository,
                                                     PosSessionManager& sessions, CloudSyncGateway* client) {
  // Held in this coroutine's frame until both requests have finished, so the session outlives the
  // calls that were given it.
  const std::optional<LocalCloudSession> session = co_await connectedSession(repository, sessions, client);
  if (!session) co_return ReferralPanelData{};
  // Both go on the wire before either is awaited.
  QCoro::Task<CloudReferralSummary> summary = client->fetchReferralSummary(*session);
  // A QCoro task starts running when it is called, not when it is awaited, so this request does
  // not wait for the summary's reply.
  QCoro::Task<CloudReferralHistoryResult> history = client->fetchReferralHistory(*session);
  auto [s, h] = co_await bothOf(std::move(summary), std::move(history));
  co_return ReferralPanelData{session, std::move(s), std::move(h)};
}

// Follows the same steps as the referral load. An empty result means not connected; a failed
// request leaves as an exception, so a caller must handle the two separately.
QCoro::Task<WalletPanelData> loadWalletPanelData(OfflineRepository& repository, PosSessionManager& sessions,
                                                 CloudSyncGateway* client) {
  const std::optional<LocalCloudSession> session = co_await connectedSession(repository, sessions, client);
  if (!session) co_return WalletPanelData{};
  QCoro::Task<CloudWalletSummary> summary = client->fetchWalletSummary(*session);
  QCoro::Task<CloudWalletTransactionsResult> transactions = client->fetchWalletTransactions(*session);
  auto [s, t] = co_await bothOf(std::move(summary), std::move(transactions));
  co_return WalletPanelData{session, std::move(s), std::move(t)};
}

// Adds a plain "s" for any total but 1: "1 referral found", "0 referrals found". The noun must
// therefore be singular and take a regular plural.
QString countFoundText(qint64 total, const QString& noun) {
  return QStringLiteral("%1 %2%3 found").arg(total).arg(noun, total == 1 ? QString() : QStringLiteral("s"));
}

// Day, month, hour and minute are padded to two digits, so 5 March 2024 at 9:07 reads "05/03/2024
// 09:07".
QString profileDateTimeText(const DateTime& value) {
  const DateTime local = value.toLocal();
  return QStringLiteral("%1/%2/%3 %4:%5")
      .arg(local.day(), 2, 10, QLatin1Char('0'))
      .arg(local.month(), 2, 10, QLatin1Char('0'))
      .arg(local.year())
      .arg(local.hour(), 2, 10, QLatin1Char('0'))
      .arg(local.minute(), 2, 10, QLatin1Char('0'));
}

// Works on a copy because QString's replace changes the string in place.
QString spacedStatus(const QString& status) {
  QString spaced = status;
  return spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Joins the subtitle from the parts that exist, so a missing owner or place leaves no stray
// separator. With everything present it reads owner - city, state - date; with neither owner nor
// place it is the date alone.
GrowthTileTexts referralHistoryTile(const CloudReferralHistoryItem& item) {
  GrowthTileTexts tile;
  tile.icon = QStringLiteral("storefront");
  tile.title = item.businessName.isEmpty() ? QStringLiteral("Referred business") : item.businessName;
  QStringList parts;
  if (!item.ownerName.isEmpty()) parts.append(item.ownerName);
  QStringList place;
  for (const std::optional<QString>& part : {item.city, item.state}) {
    // Trimming serves the test only: a part of nothing but spaces is dropped, while a kept part is
    // shown as it was received.
    if (part && !part->trimmed().isEmpty()) place.append(*part);
  }
  if (!place.isEmpty()) parts.append(place.join(QStringLiteral(", ")));
  parts.append(profileDateTimeText(item.createdAt));
  tile.subtitle = parts.join(QStringLiteral(" - "));
  tile.trailing = spacedStatus(item.status) + QLatin1Char(' ') + money(item.rewardAmount);
  // The notes are shown when there are some, otherwise the status, so a tap has a message even for
  // an item without notes.
  tile.tapMessage =
      item.reviewNotes && !item.reviewNotes->isEmpty() ? *item.reviewNotes : spacedStatus(item.status);
  return tile;
}

GrowthTileTexts walletTransactionTile(const CloudWalletTransaction& transaction) {
  // Exact, case-sensitive match: any other direction gets the minus sign and the remove icon.
  const bool credit = transaction.direction == QStringLiteral("credit");
  GrowthTileTexts tile;
  tile.icon = credit ? QStringLiteral("add_circle_outline") : QStringLiteral("remove_circle_outline");
  tile.title = transaction.description.isEmpty() ? transaction.transactionType : transaction.description;
  tile.subtitle = spacedStatus(transaction.transactionType) + QStringLiteral(" - ") +
                  profileDateTimeText(transaction.createdAt);
  tile.trailing = (credit ? QStringLiteral("+") : QStringLiteral("-")) + money(transaction.amount);
  tile.tapMessage = transaction.transactionType;
  return tile;
}

// The lock flag picks the icon and title, while the subtitle and trailing text depend on their own
// optional fields: a reason replaces the minimum amount, and a date replaces "Ready".
GrowthTileTexts payoutTile(const CloudWalletSummary& summary) {
  GrowthTileTexts tile;
  tile.icon = summary.isPayoutLocked ? QStringLiteral("lock_clock") : QStringLiteral("payments");
  tile.title =
      summary.isPayoutLocked ? QStringLiteral("Payout locked") : QStringLiteral("Payout availability");
  tile.subtitle = summary.payoutLockReason
                      ? *summary.payoutLockReason
                      : QStringLiteral("Minimum payout ") + money(summary.minPayoutAmount);
  tile.trailing =
      summary.payoutAvailableAt ? profileDateTimeText(*summary.payoutAvailableAt) : QStringLiteral("Ready");
  tile.tapMessage = QStringLiteral("Wallet payout status loaded.");
  return tile;
}
