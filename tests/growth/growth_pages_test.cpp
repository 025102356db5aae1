/*
 * Drives the marketing, AI insights, referral and wallet pages as real widgets and checks what
 * they show, queue, copy or request. Session, role and business data are put into a WorkspaceWorld
 * before a page is built on its context; the tests then click widgets found by object name.
 * Marketing results are read back from the sync queue, and the rewards pages talk to a local cloud
 * server whose recorded requests show what was asked. Work that finishes later is awaited with
 * qWaitFor or by running the event loop through settle(), so checks on it must come after one of
 * these.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/kit/sv_input.h"
#include "app/settings_kit/settings_kit.h"
#include "app/toolkit/busy_indicator.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/security/secure_storage.h"
#include "demo_account.h"
#include "dev_cloud_server.h"
#include "features/growth/growth_pages.h"
#include "support/workspace_world.h"

namespace {

// Each turn lets one step of a page's load run (the marketing page takes three).
void settle() {
  // Six turns leave room beyond the three that the marketing page needs.
  for (int i = 0; i < 6; ++i) {
    QCoreApplication::processEvents();
    // processEvents() alone does not deliver deferred deletes here, so widgets dropped with
    // deleteLater() would still be found and would upset the checks that count children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The assertion leaves only this helper, not the calling test: a missing widget is recorded as a
// failure and the test goes on. Settling here lets callers check the outcome of a click straight
// away, unless it depends on an answer that comes later.
void click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  settle();
}

// Searches the whole tree below the parent and gives nullptr when the name is missing or belongs
// to another widget type, which also lets a test assert that something was not built.
template <class W = QWidget>
W* child(const QWidget& parent, const char* name) {
  return parent.findChild<W*>(QString::fromLatin1(name));
}

// The 64-bit hour count keeps the product in range: 60 days are 1440 hours, or 5,184,000,000,000
// microseconds, far beyond 32 bits.
DateTime hoursBefore(const DateTime& now, qint64 hours) {
  return DateTime::fromMicroseconds(now.microsecondsSinceEpoch() - hours * 3600 * 1000000);
}

// Four customers: two bought lately (one 29 days 23 hours ago, newer than an older bill),
// one 30 days ago, one never; the last has nine digits only.
OfflineDatabaseState marketingBusiness(const DateTime& now) {
  OfflineDatabaseState s = consistentBusiness();
  // Deliberately out of name order, so a sorted result cannot come from the order of insertion.
  // The phones mix spaces, hyphens and +91 because what counts is the digits in them, not the
  // length of the text.
  s.customers = {
      {.localId = "cust-4", .name = "Deep", .phone = "98765-4321"},
      {.localId = "cust-2", .name = "Bina", .phone = "98765-43 210", .outstandingBalance = 120.5},
      {.localId = "cust-1", .name = "Anil", .phone = "9000000001"},
      {.localId = "cust-3", .name = "Chetan", .phone = "+91 98765 43210"},
  };
  // 719 hours is one hour short of 30 days, so this buyer still counts as recent; the 720 hours of
  // the next invoice already count as lapsed.
  s.invoices[0].createdAt = hoursBefore(now, 30 * 24 - 1);
  s.invoices[1].createdAt = hoursBefore(now, 30 * 24);
  // A copy keeps the customer of the first invoice, giving that customer two bills. If the
  // 60-day-old one were taken as the newest, the customer would wrongly move into re-engagement.
  // The copy needs its own id and number to be a separate invoice.
  LocalInvoice older = s.invoices[0];
  older.localId = QStringLiteral("inv-3");
  older.invoiceNumber = QStringLiteral("INV-25-A1-000003");
  older.createdAt = hoursBefore(now, 60 * 24);
  s.invoices.append(older);
  return s;
}

// GoogleTest builds a new fixture for each test, so queue rows, notices and call counts start
// afresh. The pages are locals of the test bodies and are gone before the world whose context they
// were given.
class MarketingPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.initializeBusiness();
    world.offline.writer.replaceCoreState(marketingBusiness(now()));
  }
  // Invoice ages and expected dates both come from the world's clock, so they are measured from
  // the same source.
  DateTime now() { return world.offline.clock.now(); }
  // Loads, changes one flag and saves, so the rest of the stored state stays. It needs the
  // business from SetUp and is called before the page opens. No cookie is stored: for the
  // marketing page the flag is enough to enable sending.
  void connectSession() {
    OfflineDatabaseState stored = *world.offline.store.load();
    stored.cloudSession.isConnected = true;
    world.offline.store.save(stored);
  }
  // Hands over ownership so that a test can destroy the page in the middle of an operation.
  std::unique_ptr<MarketingPage> openPage() {
    auto page = std::make_unique<MarketingPage>(world.context());
    page->resize(1280, 900);
    page->show();
    settle();
    return page;
  }
  // Reads the stored queue instead of the page's own state, and filters by operation because
  // campaigns share the queue with other kinds of work.
  QList<LocalSyncQueueItem> campaignRows() {
    QList<LocalSyncQueueItem> rows;
    for (const LocalSyncQueueItem& item : world.offline.stateExport.loadSyncQueue()) {
      if (item.operationType == QStringLiteral("send_whatsapp_campaign")) rows.append(item);
    }
    return rows;
  }
  static SettingsNotices* notices(const QWidget& page) { return page.findChild<SettingsNotices*>(); }

  WorkspaceWorld world;
};

// Follows the same four customers from the query to the page, so a wrong audience can be traced to
// the read or to the rules applied after it.
TEST_F(MarketingPageTest, TheAudienceComesFromOneReadOfCustomersAndTheirNewestInvoice) {
  const QList<CustomerNewestInvoiceRow> rows = world.offline.repository.loadCustomersWithNewestInvoice();
  ASSERT_EQ(rows.size(), 4);
  const DateTime n = now();
  // By name; the newest of a customer's invoices; seconds as stored.
  const QList<CustomerNewestInvoiceRow> expected{
      {"cust-1", "Anil", "9000000001", 0,
       DateTime::fromSeconds(hoursBefore(n, 30 * 24 - 1).microsecondsSinceEpoch() / 1000000)},
      {"cust-2", "Bina", "98765-43 210", 120.5,
       DateTime::fromSeconds(hoursBefore(n, 30 * 24).microsecondsSinceEpoch() / 1000000)},
      {"cust-3", "Chetan", "+91 98765 43210", 0, std::nullopt},
      {"cust-4", "Deep", "98765-4321", 0, std::nullopt},
  };
  EXPECT_EQ(rows, expected);

  auto page = openPage();
  const MarketingAudience& audience = page->state().audience();
  ASSERT_TRUE(page->state().isLoaded());
  EXPECT_EQ(audience.withPhone.size(), 3);
  // cust-2 is in at exactly 30 days and cust-3 because it never bought. cust-1 bought an hour too
  // recently, and cust-4, though it never bought either, lacks a full phone number.
  ASSERT_EQ(audience.reEngagement.size(), 2);
  EXPECT_EQ(audience.reEngagement[0].id, "cust-2");
  EXPECT_EQ(audience.reEngagement[1].id, "cust-3");
  EXPECT_EQ(audience.businessName, "Sharma Kirana");
  // The selected mode lists everyone with a phone, with the balance due.
  EXPECT_EQ(page->findChildren<QCheckBox*>().size(), 3);
  // The phone is shown as typed and the 120.5 owed as whole rupees, ₹121.
  bool dueShown = false;
  for (QLabel* label : page->findChildren<QLabel*>())
    dueShown |= label->text() == QStringLiteral("98765-43 210 - due ₹121");
  EXPECT_TRUE(dueShown);

  // The multi-line field keeps the message to 1000 characters, the counter says so.
  // A paste, as the person's own edit.
  child<SVInput>(*page, "campaignMessage")->textEdit()->setPlainText(QString(1005, QLatin1Char('a')));
  // Field, page state and counter are checked separately: 1005 letters go in, and a limit on the
  // field alone could leave the state too long.
  EXPECT_EQ(child<SVInput>(*page, "campaignMessage")->text().size(), 1000);
  EXPECT_EQ(page->state().message().size(), 1000);
  EXPECT_EQ(child<QLabel>(*page, "messageCounter")->text(), "1000/1000");
}

TEST_F(MarketingPageTest, ASavedCampaignIsQueuedForTheChosenCustomersAndTheShellIsTold) {
  auto page = openPage();
  // Both pointers are used again after later clicks, so the page has to keep these buttons when
  // the campaign type changes; replaced ones could already be deleted by settle().
  auto* save = child<QPushButton>(*page, "saveCampaign");
  auto* sendNow = child<QPushButton>(*page, "sendCampaignNow");
  // Not connected: the note shows and only saving can work, once somebody is chosen.
  EXPECT_TRUE(child(*page, "sendOfflineNote")->isVisibleTo(page.get()));
  EXPECT_FALSE(save->isEnabled());
  click(child(*page, "pick-cust-3"));
  EXPECT_TRUE(save->isEnabled());
  EXPECT_FALSE(sendNow->isEnabled());

  // Re-engagement brings its mode; birthday takes the selection back and its template.
  click(child(*page, "type-re_engagement"));
  EXPECT_EQ(page->state().mode(), WhatsAppRecipientMode::reEngagement);
  // The two lapsed customers, cust-2 and cust-3, replace the three with a phone.
  EXPECT_EQ(page->findChildren<QCheckBox*>().size(), 2);
  click(child(*page, "type-birthday_offer"));
  EXPECT_EQ(page->state().mode(), WhatsAppRecipientMode::selected);
  // Built with the function that supplies the templates, so the check is about the right type and
  // business name and survives a change of wording.
  const QString birthday =
      marketingTemplate(WhatsAppCampaignType::birthdayOffer, QStringLiteral("Sharma Kirana"), QString());
  EXPECT_EQ(page->state().message(), birthday);
  // The earlier pick outlives the detour through re-engagement, where the list was a different
  // one.
  EXPECT_TRUE(child<QCheckBox>(*page, "pick-cust-3")->isChecked());

  click(save);
  const QList<LocalSyncQueueItem> rows = campaignRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].status, LocalSyncStatus::pending);
  EXPECT_EQ(rows[0].payload["campaignType"], "birthday_offer");
  EXPECT_EQ(rows[0].payload["recipientMode"], "selected");
  EXPECT_EQ(rows[0].payload["message"], birthday.toStdString());
  ASSERT_EQ(rows[0].payload["recipients"].size(), 1);
  EXPECT_EQ(rows[0].payload["recipients"][0]["customerLocalId"], "cust-3");
  // Counted over the whole queue, as the notice speaks of everything waiting for backup and not
  // just this campaign; a fixed number would break as soon as the setup queued something else.
  const qint64 pending = std::get<qint64>(
      world.offline.database.queryValue("SELECT COUNT(*) FROM pos_sync_queue WHERE status = 'pending'"));
  EXPECT_EQ(notices(*page)->success(),
            QStringLiteral("Campaign queued for 1 customers. Waiting to back up: %1.").arg(pending));
  EXPECT_EQ(world.dataChangedCalls, 1);
  // Everything stays, so the same campaign can be saved again.
  EXPECT_EQ(page->state().selection(), QStringList{"cust-3"});
  EXPECT_TRUE(save->isEnabled());
}

// Three attempts on one page: too many recipients, no internet, then an upload that cannot run.
// Only the last one leaves a row behind.
TEST_F(MarketingPageTest, RefusalsAndUploadFailuresShowInTheRedNotice) {
  OfflineDatabaseState many = marketingBusiness(now());
  for (int i = 0; i < 98; ++i) {
    // Padding the index to eight digits after 91 gives ten-digit phones, 9100000000 to 9100000097,
    // so these customers count as reachable. 98 of them and the three from the base data make 101,
    // one over the limit.
    many.customers.append({.localId = QStringLiteral("bulk-%1").arg(i),
                           .name = QStringLiteral("Bulk %1").arg(i),
                           .phone = QStringLiteral("91%1").arg(i, 8, 10, QLatin1Char('0'))});
  }
  world.offline.writer.replaceCoreState(many);
  connectSession();
  auto page = openPage();
  click(child(*page, "mode-all_with_phone"));
  EXPECT_EQ(page->state().recipientCount(), 101);

  // 101 recipients: the page lets it try, the facade refuses, nothing is queued.
  auto* save = child<QPushButton>(*page, "saveCampaign");
  ASSERT_TRUE(save->isEnabled());
  click(save);
  EXPECT_EQ(notices(*page)->error(), "Send at most 100 customers in one campaign.");
  EXPECT_TRUE(campaignRows().isEmpty());
  EXPECT_EQ(world.dataChangedCalls, 0);

  // The 98 added customers never bought, so they are listed here along with cust-2 and cust-3:
  // exactly 100, the largest campaign allowed. The third attempt below can therefore be queued.
  click(child(*page, "mode-re_engagement"));
  auto* sendNow = child<QPushButton>(*page, "sendCampaignNow");
  ASSERT_TRUE(sendNow->isEnabled());
  EXPECT_FALSE(child(*page, "sendOfflineNote")->isVisibleTo(page.get()));

  // Offline: the forced check fails and nothing is saved.
  world.reachability.online = false;
  page->queueCampaign(true);
  // The refusal from the first attempt begins with "Send" and is still on show, so its going is
  // what tells that this attempt has reported.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notices(*page)->error().startsWith(QStringLiteral("Send")); }));
  EXPECT_EQ(notices(*page)->error(),
            "Internet connection not available. Connect internet to use WhatsApp sending.");
  EXPECT_TRUE(campaignRows().isEmpty());

  // Online, but the upload cannot run: the campaign stays queued and the upload's error shows.
  world.reachability.online = true;
  page->queueCampaign(true);
  // Both are awaited: the row shows that the campaign was stored, the cleared flag that the page
  // has finished its work on it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->state().saving && campaignRows().size() == 1; }));
  settle();
  // This fixture's world is built without a cloud client, unlike the one for the rewards pages,
  // hence the upload's refusal although the internet check passes.
  EXPECT_EQ(notices(*page)->error(), "Cloud sync is not available on this counter.");
  EXPECT_TRUE(notices(*page)->success().isEmpty());
  EXPECT_EQ(campaignRows()[0].payload["recipientMode"], "re_engagement");
  // One call after three attempts: the shell hears of the stored campaign only, even though its
  // upload failed.
  EXPECT_EQ(world.dataChangedCalls, 1);
}

TEST_F(MarketingPageTest, APageClosedWhileTheInternetIsCheckedSavesAndShowsNothing) {
  connectSession();
  auto page = openPage();
  click(child(*page, "pick-cust-3"));
  // The order is the point of this test: the check is held open, the send starts, the page dies,
  // and only then does the answer arrive. What follows the answer must neither save the campaign
  // nor touch the destroyed page.
  world.reachability.hold = true;
  page->queueCampaign(true);
  page.reset();
  world.reachability.release();
  settle();
  EXPECT_TRUE(campaignRows().isEmpty());
  EXPECT_EQ(world.dataChangedCalls, 0);
}

TEST_F(MarketingPageTest, ACashierSeesTheRefusalCard) {
  // Set before the page is built, so the page opens under this role.
  world.role = ShellRole::cashier;
  auto page = openPage();
  ASSERT_NE(page->findChild<RoleRestrictedPanel*>(), nullptr);
  EXPECT_EQ(child<QLabel>(*page, "restrictedMessage")->text(),
            "Marketing tools are available for owner and manager roles only.");
  // The form is not built at all, rather than hidden or disabled.
  EXPECT_EQ(child(*page, "saveCampaign"), nullptr);
}

// Covers two things on one business: the number of invoices that makes the page ready, and the
// link that the tiles copy only after the internet check passes.
TEST(AiInsightsPageTest, ReadinessAndTheTilesCopyTheSuggestionsLinkOnlyOnline) {
  WorkspaceWorld world;
  world.initializeBusiness();
  OfflineDatabaseState stored = *world.offline.store.load();
  // Spaces around the address and a slash at its end must not reach the link: the result below has
  // a single slash before "suggestions".
  stored.cloudSession.baseUrl = QStringLiteral(" http://127.0.0.1:8123/ ");
  world.offline.store.save(stored);
  OfflineDatabaseState business = consistentBusiness();  // 2 invoices, 2 products, 2 customers
  world.offline.writer.replaceCoreState(business);
  {
    // With two invoices the page is not ready. It is closed before the data changes, and a second
    // page is opened to read the new state.
    AiInsightsPage page(world.context());
    EXPECT_FALSE(page.facts().ready);
    EXPECT_EQ(
        page.findChild<QWidget*>(QStringLiteral("readinessCard"))->findChildren<QLabel*>().at(1)->text(),
        "Use Storvella for more data");
  }
  // A third invoice alone tips the balance; products and customers stay at two each.
  LocalInvoice third = business.invoices[0];
  third.localId = QStringLiteral("inv-3");
  third.invoiceNumber = QStringLiteral("INV-25-A1-000003");
  business.invoices.append(third);
  world.offline.writer.replaceCoreState(business);

  AiInsightsPage page(world.context());
  page.resize(1280, 900);
  page.show();
  // Checked with no wait after construction, so the facts have to be complete when the constructor
  // returns.
  EXPECT_TRUE(page.facts().ready);
  EXPECT_EQ(page.facts().suggestionsLink, "http://127.0.0.1:8123/suggestions");

  // The clipboard belongs to the whole process and may hold text from another test; a known marker
  // makes an untouched clipboard recognisable.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  world.reachability.online = false;
  click(child(page, "remindTomorrow"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return SnackBarHost::find(&page) != nullptr; }));
  EXPECT_EQ(SnackBarHost::find(&page)->lastMessage(),
            "Internet connection not available. Connect internet to use AI reminders.");
  EXPECT_EQ(QApplication::clipboard()->text(), "before");

  world.reachability.online = true;
  click(child(page, "resolvedForTeam"));
  // The snack bar from the first click already exists, so waiting for it would end at once; the
  // changed clipboard is the sign that this click has finished.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::clipboard()->text() != QStringLiteral("before"); }));
  EXPECT_EQ(QApplication::clipboard()->text(), "http://127.0.0.1:8123/suggestions");
  EXPECT_EQ(SnackBarHost::find(&page)->lastMessage(), "AI team resolution link copied.");
}

// The referral and wallet pages against the demo account of the local cloud.
class CloudRewardsTest : public ::testing::Test {
 protected:
  // The account is in place before the server starts. If starting fails, the fatal assertion in
  // SetUp keeps the test body from running.
  void SetUp() override {
    devcloud::installDemoAccount(server, demo);
    ASSERT_GT(server.start(), 0);
    world.initializeBusiness();
  }
  // The stored session's flag, and a signed-in cookie in secure storage when `cookie`.
  void storeSession(bool connected, bool cookie) {
    OfflineDatabaseState stored = *world.offline.store.load();
    stored.cloudSession.isConnected = connected;
    stored.cloudSession.baseUrl = QString::fromStdString(server.baseUrl());
    stored.cloudSession.role = QStringLiteral("owner");
    world.offline.store.save(stored);
    // Without `cookie` nothing is removed: a cookie from an earlier call stays until the test
    // deletes it.
    if (cookie) {
      // A real login through the HTTP client gives a cookie that the server itself issued.
      const CloudLoginResult login =
          runTask(client.login(stored.cloudSession.baseUrl, std::nullopt, QString::fromStdString(demo.email),
                               QString::fromStdString(demo.password)));
      world.offline.secureStorage.set(secure_entry::cloudAuthCookie, login.authCookie);
    }
    // Clearing after the login drops its request from the record, so requestedPaths() lists only
    // what the pages ask for.
    server.keepRequests(20);
    server.clearRequests();
  }
  QStringList requestedPaths() const {
    QStringList paths;
    for (const devcloud::RecordedRequest& request : server.requests())
      paths.append(QString::fromStdString(request.path));
    // Sorted because a page sends two requests and their order of arrival is not part of the
    // check; expected lists have to be alphabetical.
    paths.sort();
    return paths;
  }
  template <class Page>
  std::unique_ptr<Page> openSettled() {
    // The page is never shown, as loading does not depend on it. Fatal assertions cannot be used
    // in a function that returns a value, so a timeout is recorded and the page returned anyway;
    // callers check the status themselves.
    auto page = std::make_unique<Page>(world.context());
    page->resize(1280, 900);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->status() != CloudPanelStatus::loading; }));
    settle();
    return page;
  }
  // Labels of repeated tiles share one object name. Tests index into this list, so it has to
  // follow the order of the tiles on the page.
  static QStringList texts(const QWidget& page, const char* name) {
    QStringList found;
    for (QLabel* label : page.findChildren<QLabel*>(QString::fromLatin1(name))) found.append(label->text());
    return found;
  }

  devcloud::DevCloudServer server;
  devcloud::DemoAccountOptions demo;
  // The order of members matters from here: the client uses the network manager and the world
  // points to the client. Destruction runs backwards, so the world goes first and nothing outlives
  // what it uses.
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  HttpCloudSyncClient client{*http, nullptr};
  WorkspaceWorld world{&client};
};

// Opens the page by hand instead of through openSettled(), because the loading state and its
// indicator have to be seen before any reply is handled.
TEST_F(CloudRewardsTest, ReferralsLoadBothRepliesAndShowThem) {
  storeSession(true, true);
  auto page = std::make_unique<ReferEarnPage>(world.context());
  EXPECT_EQ(page->status(), CloudPanelStatus::loading);
  EXPECT_NE(page->findChild<BusyIndicator*>(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->status() != CloudPanelStatus::loading; }));
  settle();
  ASSERT_EQ(page->status(), CloudPanelStatus::data);
  EXPECT_EQ(requestedPaths(), QStringList({"/api/referrals/history?page=1", "/api/referrals/summary"}));
  EXPECT_TRUE(texts(*page, "panelSubtitle").contains("Owner referral program is active for this business"));
  EXPECT_TRUE(texts(*page, "panelSubtitle").contains("2 referrals found"));
  // The link and the campaign come first, then the two referrals; the indexes 1, 2 and 3 used
  // below refer to this order.
  EXPECT_EQ(texts(*page, "tileTitle"), QStringList({"Share referral link", "Festival referral week",
                                                    "Gupta Medical", "Shree Stationers"}));
  EXPECT_EQ(texts(*page, "tileSubtitle")[1], QStringLiteral("Campaign bonus ₹250"));
  // Only the start is compared; what follows the place name is left open.
  EXPECT_TRUE(texts(*page, "tileSubtitle")[3].startsWith(QStringLiteral("Meena Shah - Nashik - ")));
  EXPECT_EQ(texts(*page, "tileTrailing")[2], QStringLiteral("qualified ₹250"));

  // Shown only now, because the click needs a visible widget.
  page->show();
  click(page->findChild<QWidget*>(QStringLiteral("campaignReferralLink")));
  EXPECT_EQ(QApplication::clipboard()->text(), "http://127.0.0.1/r/DEMO100");
  EXPECT_EQ(SnackBarHost::find(page.get())->lastMessage(), "Campaign referral link copied.");
}

TEST_F(CloudRewardsTest, WalletShowsBalanceLedgerAndPayoutRules) {
  storeSession(true, true);
  auto page = openSettled<RewardsPage>();
  ASSERT_EQ(page->status(), CloudPanelStatus::data);
  EXPECT_EQ(requestedPaths(), QStringList({"/api/wallet/summary", "/api/wallet/transactions?page=1"}));
  EXPECT_TRUE(texts(*page, "panelSubtitle").contains("1 transaction found"));
  EXPECT_TRUE(texts(*page, "panelSubtitle").contains("Payout requests are currently disabled"));
  // The payout tile comes before the ledger, so its minimum is at index 0 and the ledger's single
  // entry follows.
  EXPECT_EQ(texts(*page, "tileTitle"), QStringList({"Payout availability", "Reward for Gupta Medical"}));
  EXPECT_EQ(texts(*page, "tileSubtitle")[0], QStringLiteral("Minimum payout ₹500"));
  EXPECT_EQ(texts(*page, "tileTrailing"), QStringList({"Ready", QStringLiteral("+₹250")}));
}

TEST_F(CloudRewardsTest, AFailedRequestShowsItsMessageAndNoSessionAsksNothing) {
  storeSession(true, true);
  // One of the two replies is scripted to fail for each page. That is enough for the whole page to
  // fail, and the server's own message must come through to the notice.
  server.script("GET", "/api/referrals/history", devcloud::messageReply(500, "Referral service is resting."));
  server.script("GET", "/api/wallet/summary", devcloud::messageReply(503, "Wallet is under maintenance."));
  {
    auto referrals = openSettled<ReferEarnPage>();
    ASSERT_EQ(referrals->status(), CloudPanelStatus::failed);
    EXPECT_TRUE(texts(*referrals, "panelTitle").contains("Unable to load referrals"));
    EXPECT_EQ(referrals->findChild<SettingsNotices*>()->error(), "Referral service is resting.");
    auto wallet = openSettled<RewardsPage>();
    ASSERT_EQ(wallet->status(), CloudPanelStatus::failed);
    EXPECT_EQ(wallet->findChild<SettingsNotices*>()->error(), "Wallet is under maintenance.");
  }

  // Flag and cookie are both needed: one row has a valid cookie with the flag off, the other the
  // flag with no cookie.
  const struct {
    const char* name;
    bool connected;
    bool cookie;
  } cases[] = {{"flag off", false, true}, {"no cookie", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first row signs in, and its cookie would otherwise make the second row look connected.
    runTask(world.offline.secureStorage.remove(secure_entry::cloudAuthCookie));
    storeSession(c.connected, c.cookie);
    auto referrals = openSettled<ReferEarnPage>();
    EXPECT_EQ(referrals->status(), CloudPanelStatus::notConnected);
    EXPECT_TRUE(texts(*referrals, "panelTitle").contains("Connect account to view referrals"));
    auto wallet = openSettled<RewardsPage>();
    EXPECT_EQ(wallet->status(), CloudPanelStatus::notConnected);
    EXPECT_TRUE(texts(*wallet, "panelTitle").contains("Connect account to view wallet"));
    // Empty after both pages have opened: a missing session is noticed on the counter, before
    // anything is sent.
    EXPECT_TRUE(requestedPaths().isEmpty());
  }
}

TEST_F(CloudRewardsTest, AManagerSeesOnlyTheRefusalAndNothingIsAsked) {
  // Session and cookie are complete, so the role is the only thing that can stop these pages.
  storeSession(true, true);
  world.role = ShellRole::manager;
  ReferEarnPage referrals(world.context());
  RewardsPage wallet(world.context());
  // There is no loading to wait for; running the events gives a wrongly started request a chance
  // to show up in the record checked at the end.
  settle();
  EXPECT_EQ(
      child<QLabel>(referrals, "restrictedMessage")->text(),
      "Refer & Earn is available for the business owner only because rewards connect to wallet payouts.");
  EXPECT_EQ(child<QLabel>(wallet, "restrictedMessage")->text(),
            "Only the owner can view reward balance, payout requests, and ledger details.");
  EXPECT_TRUE(requestedPaths().isEmpty());
}

}  // namespace
