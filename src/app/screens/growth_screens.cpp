/*
 * Builds the growth pictures by putting a page into a scrolling column on the shared sample shop.
 * `framed` calls the maker with a context in the wanted language, then runs a few event passes
 * before it returns. The marketing and insights pages work from that context alone, while the
 * referral and wallet pages are handed fixed replies through showData inside the maker, before
 * those passes. Leaving that call out gives the picture without an account.
 */
#include "app/screens/growth_screens.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/screens/sample_shop.h"
#include "features/growth/growth_pages.h"

namespace {

// The page in a scrolling column, as the shell's module host shows it.
QWidget* framed(const QString& languageCode, const std::function<QWidget*(const WorkspaceContext&)>& make,
                bool atEnd = false) {
  auto* root = new QWidget();
  new AppLanguageScope(root, languageCode);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(root);
  // The column follows the width of the view, so the page wraps as it would in a window of that
  // size and scrolls only for what does not fit.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(16, 16, 16, 16);
  column->addWidget(make(SampleShop::instance().context(languageCode)));
  // Keeps a page shorter than the view at the top instead of spreading it out.
  column->addStretch();
  scroll->setWidget(inner);
  layout->addWidget(scroll);
  if (atEnd) {
    // Scrolled to the bottom whatever height the page settles at.
    QScrollBar* bar = scroll->verticalScrollBar();
    // The range changes each time the content gains or loses height, and each change jumps to the
    // new end. Setting the value once here would use the range from before the layout. The
    // connection is made ahead of the event passes below so that they already count.
    QObject::connect(bar, &QScrollBar::rangeChanged, bar,
                     [bar](int, int maximum) { bar->setValue(maximum); });
  }
  // Lets the marketing page's audience arrive.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return root;
}

// The year and the minute are fixed, so at(4, 2, 11) is 11:15 on the second of April. Being local
// time, the drawn hour is the same in whatever time zone the picture is made.
DateTime at(int month, int day, int hour) { return DateTime::local(2025, month, day, hour, 15); }

// The summary and the history are separate values that must be kept in step by hand: three rows at
// 250 each make the potential reward of 750, and one of them is qualified.
ReferralPanelData sampleReferrals() {
  CloudReferralSummary summary;
  summary.referralCode = QStringLiteral("SHARMA25");
  summary.referralUrl = QStringLiteral("http://127.0.0.1/r/SHARMA25");
  summary.isEnabled = true;
  summary.totalReferrals = 3;
  summary.qualifiedReferrals = 1;
  summary.totalPotentialReward = 750;
  summary.activeCampaign = CloudReferralCampaign{QStringLiteral("Festival referral week"), std::nullopt, 250};
  CloudReferralHistoryResult history;
  history.total = 3;
  // The rows go from complete to nearly empty. The second lacks its last place field but has a
  // note, and the third has neither names nor places, which shows how the page copes with missing
  // texts.
  history.items = {
      {QStringLiteral("Gupta Medical"), QStringLiteral("Ravi Gupta"), QStringLiteral("Pune"),
       QStringLiteral("Maharashtra"), 250, QStringLiteral("qualified"), std::nullopt, at(4, 2, 11)},
      {QStringLiteral("Shree Stationers"), QStringLiteral("Meena Shah"), QStringLiteral("Nashik"),
       std::nullopt, 250, QStringLiteral("pending_review"), QStringLiteral("First bill awaited"),
       at(4, 10, 15)},
      {QString(), QString(), std::nullopt, std::nullopt, 250, QStringLiteral("signed_up"), std::nullopt,
       at(4, 14, 9)},
  };
  return {LocalCloudSession{}, summary, history};
}

WalletPanelData sampleWallet() {
  CloudWalletSummary summary;
  summary.isEnabled = true;
  // The amounts fit together: 500 credited less 250 pending leaves 250. That is below the minimum
  // payout of 500, so the page is drawn with payouts enabled but too little balance for one.
  summary.availableBalance = 250;
  summary.totalCredits = 500;
  summary.transactionCount = 2;
  summary.payoutEnabled = true;
  summary.minPayoutAmount = 500;
  summary.pendingPayoutAmount = 250;
  summary.payoutDailyCap = 5000;
  summary.payoutMonthlyCap = 50000;
  summary.dailyPayoutUsed = 0;
  summary.monthlyPayoutUsed = 250;
  CloudWalletTransactionsResult transactions;
  transactions.total = 2;
  transactions.items = {
      {QStringLiteral("referral_reward"), QStringLiteral("credit"), 250,
       QStringLiteral("Reward for Gupta Medical"), at(4, 3, 10)},
      {QStringLiteral("payout_request"), QStringLiteral("debit"), 250, QString(), at(4, 12, 16)},
  };
  return {LocalCloudSession{}, summary, transactions};
}

}  // namespace

QList<ScreenEntry> growthScreens() {
  return {
      {QStringLiteral("growth-marketing"),
       [](const QString& language, const ScreenTranslate&) {
         return framed(language, [](const WorkspaceContext& context) { return new MarketingPage(context); });
       }},
      {QStringLiteral("growth-marketing-preview"),
       [](const QString& language, const ScreenTranslate&) {
         // The same page as above, drawn from its lower end by the last argument.
         return framed(
             language, [](const WorkspaceContext& context) { return new MarketingPage(context); }, true);
       }},
      {QStringLiteral("growth-ai-insights"),
       [](const QString& language, const ScreenTranslate&) {
         return framed(language, [](const WorkspaceContext& context) { return new AiInsightsPage(context); });
       }},
      {QStringLiteral("growth-refer-earn"),
       [](const QString& language, const ScreenTranslate&) {
         return framed(language, [](const WorkspaceContext& context) {
           auto* page = new ReferEarnPage(context);
           page->showData(sampleReferrals());
           return page;
         });
       }},
      {QStringLiteral("growth-refer-not-connected"),
       [](const QString& language, const ScreenTranslate&) {
         // Without showData the page shows what it finds through the context by itself.
         return framed(language, [](const WorkspaceContext& context) { return new ReferEarnPage(context); });
       }},
      {QStringLiteral("growth-rewards"),
       [](const QString& language, const ScreenTranslate&) {
         return framed(language, [](const WorkspaceContext& context) {
           auto* page = new RewardsPage(context);
           page->showData(sampleWallet());
           return page;
         });
       }},
  };
}
