/*
 * Checks the help page and the about pages against a local cloud server, the clipboard and the
 * snack bar. The central rule under test is that a support request which cannot be sent ends as
 * text on the clipboard, with a banner saying so. SupportWorld ties the parts together: a test
 * stores the business and perhaps a cookie, scripts the server, opens the page at a width that
 * picks its layout, clicks through a form and waits for the banner. The last test leaves the pages
 * out and talks to the demo cloud through the client alone.
 */
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/values/state_error.h"
#include "demo_account.h"
#include "dev_cloud_server.h"
#include "features/support/about_pages.h"
#include "features/support/help_support_page.h"
#include "support/raw_tcp_server.h"
#include "support/scoped_env.h"
#include "support/workspace_world.h"
#include "support_routes.h"

namespace {

// Stored as the session cookie and then expected, unchanged, in the header of each support request
// that is checked for it.
const QString kCookie = QStringLiteral("sid=counter-7");
// consistentBusiness() as the help page names it.
const QString kIdentity = QStringLiteral(
    "Business: Sharma Kirana\nOwner: Asha\nPhone: -\nDevice: device-7\nCounter: A1\nOnline account: "
    "connected");

// The ASSERT macros leave only this helper, not the calling test, so a missing or hidden widget is
// reported here and the test runs on. The widget has to be visible, which is why the tests show
// their window first.
void click(QWidget* widget) {
  // A rebuilt page lays itself out when the event loop turns, as before any real click.
  QCoreApplication::processEvents();
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(widget->isVisible());
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Adds to what the field already holds and does not clear it: typing "STAFF" and then "xyz" leaves
// "STAFFxyz".
void type(QWidget* input, const QString& text) {
  auto* field = qobject_cast<SVInput*>(input);
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field->editor(), text);
}

// One counter with its local cloud: the stored business (with or without a connected
// session and a stored cookie), the help page in a window of a chosen width.
struct SupportWorld {
  // The order of the members matters. The client is built on the network manager, so that comes
  // first, and the window comes last so that it and the page inside it are destroyed while the
  // client, the world and the server still exist.
  devcloud::DevCloudServer server;
  WorkspaceWorld world;
  std::unique_ptr<QNetworkAccessManager> http;
  HttpCloudSyncClient client;
  QWidget window;
  // Owned by the window as its child. It is null until open() runs, and find() and waitForBanner()
  // use it without a check.
  HelpSupportPage* page = nullptr;

  explicit SupportWorld(cloud::Limits limits = cloud::Limits::configured())
      : http(cloud::makeNetworkAccessManager(limits)), client(*http, nullptr) {
    // The routes are in place before the server takes its first connection.
    devcloud::scriptSupportRoutes(server);
    server.start();
    // The clipboard belongs to the whole process, so text left by an earlier test would spoil the
    // checks that nothing was copied.
    QGuiApplication::clipboard()->clear();
  }

  // Without a baseUrl the session points at this world's own server, whose address is known
  // because the constructor has started it. The optional keeps "not given" apart from a blank
  // address, which one test stores on purpose.
  void storeShop(bool connected, const std::optional<QString>& baseUrl = std::nullopt) {
    OfflineDatabaseState business = consistentBusiness();
    business.cloudSession.baseUrl = baseUrl.value_or(QString::fromStdString(server.baseUrl()));
    business.cloudSession.tenantId = QStringLiteral("tenant-1");
    business.cloudSession.isConnected = connected;
    world.offline.store.save(business);
  }
  // The cookie is kept by the session manager and not in the business state, so a test can have a
  // connected session without a cookie.
  void storeCookie() { runTask(world.offline.sessionManager.persistCloudAuthCookie(kCookie)); }

  // Tests call this after storing the shop and the cookie. The window has no layout to size the
  // page, so both are resized; it is the page's own width that picks the layout, wide from 820 on.
  HelpSupportPage& open(int width) {
    WorkspaceContext context = world.context();
    context.cloudClient = &client;
    page = new HelpSupportPage(context, &window);
    window.resize(width, 1200);
    page->resize(width, 1200);
    window.show();
    return *page;
  }

  template <class T = QWidget>
  T* find(const char* name) const {
    return page->findChild<T*>(QString::fromLatin1(name));
  }
  // For use once a message has been shown. Before that the window may have no host at all, which
  // the closed-page test allows for with a null check.
  QString snack() const { return SnackBarHost::find(&window)->lastMessage(); }
  // The banner is set when a submit ends, whether by success, fallback or refusal, so a text in it
  // means the request is over.
  bool waitForBanner() const {
    return QTest::qWaitFor([&] { return !page->state().banner().isEmpty(); }, 10000);
  }
  // Filters by path alone; the test that cares about the method checks it on the result.
  std::vector<devcloud::RecordedRequest> posts(const char* path) const {
    std::vector<devcloud::RecordedRequest> found;
    for (const devcloud::RecordedRequest& request : server.requests())
      if (request.path == path) found.push_back(request);
    return found;
  }
};

TEST(HelpSupportPageTest, SupportEmailGoesToTheCloudWithTheStoredCookie) {
  SupportWorld w;
  w.storeShop(true);
  w.storeCookie();
  HelpSupportPage& page = w.open(1000);
  ASSERT_TRUE(page.isWideLayout());
  click(w.find("supportRow-email"));
  auto* subject = w.find<SVSelectInput>("emailSubject");
  ASSERT_NE(subject, nullptr);
  // Two steps down from "General Help", the subject a fresh form starts with, reach "Technical
  // Issue".
  QTest::keyClick(subject->comboBox(), Qt::Key_Down);
  QTest::keyClick(subject->comboBox(), Qt::Key_Down);
  type(w.find("emailMessage"), QStringLiteral("  Printer stops halfway "));
  click(w.find("emailSubmit"));
  // While it runs the button reads "Sending..." and does nothing.
  auto* sending = w.find<SVButton>("emailSubmit");
  // Looked up again after the click, because a page that rebuilds itself replaces its widgets and
  // an earlier pointer could be stale.
  ASSERT_NE(sending, nullptr);
  EXPECT_TRUE(sending->isLoading());
  EXPECT_FALSE(w.find("emailSubject")->isEnabled());

  ASSERT_TRUE(w.waitForBanner());
  EXPECT_EQ(page.state().banner(), "Support email sent successfully.");
  EXPECT_EQ(w.find<QLabel>("helpBanner")->text(), "Support email sent successfully.");
  const auto posts = w.posts(devcloud::kSupportEmailPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].body, R"({"subject":"Technical Issue","message":"Printer stops halfway"})");
  EXPECT_EQ(posts[0].header("cookie"), kCookie.toStdString());
  // rfind with position 0 is a test for the beginning only, so a charset after the media type is
  // accepted.
  EXPECT_EQ(posts[0].header("content-type").rfind("application/json", 0), 0u);
  // A sent message is cleared from the form, while a failed one stays, as the fallback test below
  // shows.
  EXPECT_TRUE(qobject_cast<SVInput*>(w.find("emailMessage"))->text().isEmpty());
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// Every way a support e-mail cannot go ends with the same text on the clipboard.
TEST(HelpSupportPageTest, SupportEmailFallsBackToTheClipboard) {
  enum class Fault { status500, html404, cloudDown, noCookie, notConnected, blankAddress, trailingSlashes };
  // The banner tells two kinds of failure apart. With a session and a cookie the page tries to
  // send and reports that it was unable to; without either of them it copies straight away. The
  // request count shows how far a case got: a 500 or 404 did reach the server, while a stopped
  // server or a blank address leaves it at zero.
  const struct {
    Fault fault;
    const char* banner;
    size_t requests;
  } cases[] = {
      {Fault::status500, "Unable to send the support email right now. Message copied instead.", 1},
      {Fault::html404, "Unable to send the support email right now. Message copied instead.", 1},
      {Fault::cloudDown, "Unable to send the support email right now. Message copied instead.", 0},
      {Fault::blankAddress, "Unable to send the support email right now. Message copied instead.", 0},
      {Fault::noCookie, "Support email message copied. Share it with support.", 0},
      {Fault::notConnected, "Support email message copied. Share it with support.", 0},
      // Not a fault: the slashes go, and the path follows a single one.
      {Fault::trailingSlashes, "Support email sent successfully.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    SupportWorld w;
    // Picks the stored address: two blanks, the server's address with "///" behind it, or nothing,
    // which means the server's plain address.
    w.storeShop(c.fault != Fault::notConnected,
                c.fault == Fault::blankAddress ? std::optional<QString>(QStringLiteral("  "))
                : c.fault == Fault::trailingSlashes
                    ? std::optional(QString::fromStdString(w.server.baseUrl()) + "///")
                    : std::nullopt);
    if (c.fault != Fault::noCookie) w.storeCookie();
    if (c.fault == Fault::status500)
      w.server.script("POST", devcloud::kSupportEmailPath,
                      devcloud::messageReply(500, "Down for maintenance"));
    if (c.fault == Fault::html404)
      w.server.script("POST", devcloud::kSupportEmailPath, {404, "text/html", "<html>Not found</html>", {}});
    // Stopped only after its address has been stored, so the page holds a well-formed address at
    // which nobody answers.
    if (c.fault == Fault::cloudDown) w.server.stop();
    HelpSupportPage& page = w.open(600);
    ASSERT_FALSE(page.isWideLayout());
    click(w.find("supportRow-email"));
    type(w.find("emailMessage"), QStringLiteral("Need a GST invoice format"));
    click(w.find("emailSubmit"));
    ASSERT_TRUE(w.waitForBanner());
    EXPECT_EQ(page.state().banner(), c.banner);
    EXPECT_EQ(w.posts(devcloud::kSupportEmailPath).size(), c.requests);
    // The one case that succeeds, so nothing may have been copied and the fallback checks below do
    // not apply.
    if (c.fault == Fault::trailingSlashes) {
      EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
      continue;
    }
    EXPECT_EQ(w.snack(), "Support email message copied.");
    // replace() changes the string in place, so it works on a copy of the constant. "connected"
    // occurs once in it, in the last line, so nothing else is touched.
    const QString identity =
        c.fault == Fault::notConnected ? QString(kIdentity).replace("connected", "not connected") : kIdentity;
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Subject: General Help\n\nNeed a GST invoice format\n\n") + identity);
    // The form keeps what was typed.
    EXPECT_EQ(qobject_cast<SVInput*>(w.find("emailMessage"))->text(), "Need a GST invoice format");
  }
}

// The support requests carry the session cookie, so they keep the cloud client's limits:
// a cloud that never answers ends in the fallback instead of a page busy for ever.
cloud::Limits shortLimits() {
  // With 200 ms of silence and 1000 ms in all, a request that gets no answer ends well inside the
  // 10 seconds that waitForBanner() allows.
  cloud::Limits limits;
  limits.silence = std::chrono::milliseconds(200);
  limits.deadline = std::chrono::milliseconds(1000);
  return limits;
}

TEST(HelpSupportPageTest, ASilentCloudEndsInTheFallbackAtTheTimeLimit) {
  RawTcpServer silent;
  SupportWorld w(shortLimits());
  // The session points at the silent server instead of the world's own, so the request is accepted
  // and then left without an answer.
  w.storeShop(true, silent.url(QString()));
  w.storeCookie();
  HelpSupportPage& page = w.open(1000);
  click(w.find("supportRow-email"));
  type(w.find("emailMessage"), QStringLiteral("Need a GST invoice format"));
  click(w.find("emailSubmit"));
  ASSERT_TRUE(w.waitForBanner());
  EXPECT_EQ(page.state().banner(), "Unable to send the support email right now. Message copied instead.");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("Subject: General Help\n\nNeed a GST invoice format\n\n") + kIdentity);
}

// The request outlives the page that started it. When it ends at the time limit, the rest of the
// submit must neither touch the deleted page nor copy a report or show a message.
TEST(HelpSupportPageTest, APageClosedDuringTheRequestDoesNothingMore) {
  RawTcpServer silent;
  SupportWorld w(shortLimits());
  w.storeShop(true, silent.url(QString()));
  w.storeCookie();
  w.open(1000);
  click(w.find("supportRow-bug"));
  type(w.find("bugWhatHappened"), QStringLiteral("Total shows zero"));
  // Watches the network manager, which outlives the page, and is connected before the submit so
  // that the end of the request cannot be missed.
  QSignalSpy finished(w.http.get(), &QNetworkAccessManager::finished);
  click(w.find("bugSubmit"));
  // Deleting the child takes it out of the window, so the window will not delete it a second time.
  // From here on w.page must not be used.
  delete w.page;
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
  // Gives work queued by the finished request a turn before checking that nothing happened.
  QCoreApplication::processEvents();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
  const SnackBarHost* snacks = SnackBarHost::find(&w.window);
  EXPECT_TRUE(snacks == nullptr || snacks->lastMessage().isEmpty());
}

TEST(HelpSupportPageTest, AShortMessageIsRefusedWithoutSending) {
  SupportWorld w;
  w.storeShop(true);
  w.storeCookie();
  HelpSupportPage& page = w.open(1000);
  click(w.find("supportRow-email"));
  // Eleven characters with the blanks but nine without them: the length is judged after trimming.
  // The refusal comes at once, so no wait is needed before reading the banner.
  type(w.find("emailMessage"), QStringLiteral(" 123456789 "));
  click(w.find("emailSubmit"));
  EXPECT_EQ(page.state().banner(), "Please write at least a short message before sending.");
  EXPECT_FALSE(page.state().emailSending());
  EXPECT_TRUE(w.server.requests().empty());
}

TEST(HelpSupportPageTest, BugReportPostsTheScreenshotNameOnly) {
  SupportWorld w;
  w.storeShop(true);
  w.storeCookie();
  // The answer is queued before the click that opens the dialog. Of the full path only "till.png"
  // may appear in the button and the request; the directories stay on the counter.
  w.world.fileDialogs.queueAnswer(QStringLiteral("/home/shop/Pictures/till.png"));
  HelpSupportPage& page = w.open(1000);
  click(w.find("supportRow-bug"));
  type(w.find("bugWhatHappened"), QStringLiteral(" Checkout froze "));
  type(w.find("bugWhatExpected"), QStringLiteral("A printed receipt"));
  click(w.find("bugAttach"));
  // The dialog's answer reaches the page later, not within the click, so the test waits for the
  // name.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.state().screenshotName().has_value(); }, 5000));
  ASSERT_EQ(w.world.fileDialogs.calls().size(), 1);
  EXPECT_EQ(w.world.fileDialogs.calls()[0].filter, "Images (*.jpg *.jpeg *.png *.webp)");
  EXPECT_EQ(w.find<SVButton>("bugAttach")->content().shownLabel, "till.png");
  click(w.find("bugSubmit"));
  ASSERT_TRUE(w.waitForBanner());
  EXPECT_EQ(page.state().banner(), "Bug report submitted successfully.");
  const auto posts = w.posts(devcloud::kSupportBugPath);
  ASSERT_EQ(posts.size(), 1u);
  // The screen was left blank and goes out as an empty string. A missing screenshot is sent as
  // null instead, which the next test shows.
  EXPECT_EQ(posts[0].body,
            R"({"what_happened":"Checkout froze","what_expected":"A printed receipt","page":"",)"
            R"("screenshot_url":"attachment:till.png","browser_info":"Storvella POS Windows"})");
  EXPECT_EQ(posts[0].header("cookie"), kCookie.toStdString());
  // A success clears the form and forgets the screenshot.
  EXPECT_TRUE(qobject_cast<SVInput*>(w.find("bugWhatHappened"))->text().isEmpty());
  EXPECT_FALSE(page.state().screenshotName().has_value());
}

TEST(HelpSupportPageTest, AFailedBugReportCopiesTheThreeNewestCrashes) {
  SupportWorld w;
  w.storeShop(true);
  w.storeCookie();
  for (int i = 1; i <= 5; ++i) {
    // Each crash gets its own day, 1 to 5 April, so the newest three are clearly errors 5, 4 and
    // 3, in that order.
    w.world.offline.clock.set(DateTime::utc(2025, 4, i, 6, 0, 0));
    w.world.crashLog.record(QStringLiteral("Error %1").arg(i), QStringLiteral("app"),
                            QStringLiteral("trace"));
  }
  w.server.script("POST", devcloud::kSupportBugPath, devcloud::messageReply(503, "Busy"));
  HelpSupportPage& page = w.open(600);
  click(w.find("supportRow-bug"));
  type(w.find("bugWhatHappened"), QStringLiteral("Total shows zero"));
  type(w.find("bugWhichPage"), QStringLiteral("Billing"));
  click(w.find("bugSubmit"));
  ASSERT_TRUE(w.waitForBanner());
  EXPECT_EQ(page.state().banner(), "Unable to submit the bug report right now. Report copied instead.");
  EXPECT_EQ(w.snack(), "Bug report copied.");
  ASSERT_EQ(w.posts(devcloud::kSupportBugPath).size(), 1u);
  EXPECT_EQ(w.posts(devcloud::kSupportBugPath)[0].body,
            R"({"what_happened":"Total shows zero","what_expected":"","page":"Billing",)"
            R"("screenshot_url":null,"browser_info":"Storvella POS Windows"})");
  // Blank answers stay empty after their label, while a missing screenshot becomes "-". The
  // identity block comes next and the crashes last, newest first.
  EXPECT_EQ(
      QGuiApplication::clipboard()->text(),
      QStringLiteral("Storvella bug report\nWhat happened: Total shows zero\nExpected: \nScreen: Billing\n"
                     "Screenshot: -\n\n") +
          kIdentity +
          QStringLiteral("\nRecent local crashes:\n"
                         "- 2025-04-05T06:00:00.000Z [app] Error 5\n"
                         "- 2025-04-04T06:00:00.000Z [app] Error 4\n"
                         "- 2025-04-03T06:00:00.000Z [app] Error 3"));
  // A refused request is the cloud's answer, not a fault of the counter: nothing new in the log.
  EXPECT_EQ(w.world.crashLog.recent().size(), 5);
  EXPECT_EQ(w.world.crashLog.recent().front().error, "Error 5");
}

// No cookie is stored, yet the identity still says "connected": that line follows the session's
// connected flag and not the cookie.
TEST(HelpSupportPageTest, DeviceDetailsCountTheStoredRecords) {
  SupportWorld w;
  w.storeShop(true);
  w.world.initializeBusiness();
  w.open(1000);
  click(w.find("supportRow-bug"));
  click(w.find("bugCopyDetails"));
  EXPECT_EQ(w.snack(), "Support details copied.");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("Storvella support details\n") + kIdentity +
                QStringLiteral("\nProducts: 2\nCustomers: 2\nInvoices: 2"));
}

TEST(HelpSupportPageTest, TheNarrowLayoutHasNoRatingAndTogglesItsForms) {
  SupportWorld w;
  // 819 is the last width of the narrow layout, one short of the switch at 820 that the end of
  // this test crosses.
  HelpSupportPage& page = w.open(819);
  EXPECT_FALSE(page.isWideLayout());
  EXPECT_NE(w.find("contactSupport"), nullptr);
  EXPECT_NE(w.find("faqSearchPanel"), nullptr);
  EXPECT_NE(w.find("statusPanel"), nullptr);
  EXPECT_EQ(w.find("supportMenu"), nullptr);
  EXPECT_EQ(w.find("ratePanel"), nullptr);
  EXPECT_EQ(w.find("emailPanel"), nullptr);
  click(w.find("supportRow-email"));
  EXPECT_NE(w.find("emailPanel"), nullptr);
  EXPECT_TRUE(w.find("supportRow-email")->property("selected").toBool());
  // A second click on the same row closes its form again.
  click(w.find("supportRow-email"));
  EXPECT_EQ(w.find("emailPanel"), nullptr);

  // Without a stored state: nothing loaded, nothing connected.
  QStringList values;
  for (QWidget* row : page.findChildren<QWidget*>(QStringLiteral("statusRow")))
    values.append(row->property("value").toString());
  EXPECT_EQ(values, (QStringList{"Unavailable", "Not connected", "+91 00000 00000"}));

  // Only the page is resized while the window keeps its width, so the layout must follow the
  // page's own size and change without being reopened.
  page.resize(820, 1200);
  EXPECT_TRUE(page.isWideLayout());
  EXPECT_NE(w.find("supportMenu"), nullptr);
  click(w.find("supportRow-rate"));
  EXPECT_NE(w.find("ratePanel"), nullptr);
}

TEST(HelpSupportPageTest, FaqSearchFiltersTheListAsTyped) {
  SupportWorld w;
  w.open(1000);
  const auto questions = [&] {
    QStringList shown;
    for (QWidget* entry : w.page->findChildren<QWidget*>(QStringLiteral("faqEntry")))
      if (entry->isVisible()) shown.append(entry->property("question").toString());
    return shown;
  };
  EXPECT_EQ(questions().size(), 4);
  // The question has "staff" in lower case, so the search must ignore case. The events are
  // processed afterwards so that the list is refilled before it is read.
  type(w.find("faqSearch"), QStringLiteral("STAFF"));
  QCoreApplication::processEvents();
  EXPECT_EQ(questions(), QStringList{"How do I add staff?"});
  // Typing keeps the focus in the search field: the list alone is refilled.
  EXPECT_EQ(qobject_cast<SVInput*>(w.find("faqSearch"))->text(), "STAFF");
  // This lands behind the first word, so the search is now for "STAFFxyz" and the list gives way
  // to its empty notice.
  type(w.find("faqSearch"), QStringLiteral("xyz"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(questions().isEmpty());
  EXPECT_NE(w.find("faqEmpty"), nullptr);
}

TEST(HelpSupportPageTest, RatingAndContactLinksGoToTheClipboard) {
  // Both variables are set before the page exists and are restored only after it is gone, since
  // locals are destroyed in reverse order.
  ScopedEnv chat("STORVELLA_CHAT_BASE_URL", "http://127.0.0.1:9/chat/");
  ScopedEnv phone("STORVELLA_SUPPORT_PHONE", "+91 98765 43210");
  SupportWorld w;
  w.storeShop(false);
  HelpSupportPage& page = w.open(1000);
  click(w.find("supportRow-chat"));
  EXPECT_EQ(w.snack(), "WhatsApp support link copied.");
  // The chat link keeps only the digits of the phone, so "+91 98765 43210" becomes 919876543210.
  // The telephone link further down drops the spaces but keeps the plus sign. The business name
  // goes into the text percent-encoded, with %20 for its space.
  EXPECT_EQ(
      QGuiApplication::clipboard()->text(),
      "http://127.0.0.1:9/chat/919876543210?text=Hi%2C%20I%20need%20help%20with%20Storvella.%20My%20business"
      "%3A%20Sharma%20Kirana");
  click(w.find("supportRow-call"));
  EXPECT_EQ(w.snack(), "Support phone copied.");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "tel:+919876543210");

  click(w.find("supportRow-rate"));
  // Submitting without a star or a word is allowed; both values are then written as "-".
  click(w.find("ratingSubmit"));
  EXPECT_TRUE(
      QGuiApplication::clipboard()->text().startsWith("Storvella rating\nRating: -\nFeedback: -\n\n"));
  click(w.find("ratingStar-4"));
  // Choosing a star fills the row up to it, so the fourth is filled and the fifth is not.
  EXPECT_TRUE(w.find("ratingStar-4")->property("filled").toBool());
  EXPECT_FALSE(w.find("ratingStar-5")->property("filled").toBool());
  type(w.find("ratingFeedback"), QStringLiteral("Fast billing"));
  click(w.find("ratingSubmit"));
  EXPECT_EQ(w.snack(), "Feedback copied.");
  EXPECT_EQ(page.state().banner(), "Feedback copied. Share it with support.");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("Storvella rating\nRating: 4\nFeedback: Fast billing\n\n") +
                QString(kIdentity).replace("connected", "not connected"));
  // Nothing is sent and the form keeps its values.
  EXPECT_TRUE(w.server.requests().empty());
  EXPECT_EQ(qobject_cast<SVInput*>(w.find("ratingFeedback"))->text(), "Fast billing");
}

TEST(AboutPagesTest, CopiedLinksUseTheSessionAddressOrTheDefault) {
  ScopedEnv cloudUrl("STORVELLA_CLOUD_URL", "http://127.0.0.1:9");
  // An address stored with the session wins over the one from the environment, unless it is blank
  // or nothing is stored. Blanks around it and slashes at its end are removed, so "/about" can be
  // added with a single slash.
  const struct {
    std::optional<const char*> stored;  // none: nothing stored
    const char* website;
  } cases[] = {
      {std::nullopt, "http://127.0.0.1:9"},
      {"   ", "http://127.0.0.1:9"},
      {"http://127.0.0.1:8787///", "http://127.0.0.1:8787"},
      {" http://127.0.0.1:8787 ", "http://127.0.0.1:8787"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    WorkspaceWorld world;
    if (c.stored) {
      OfflineDatabaseState business = consistentBusiness();
      business.cloudSession.baseUrl = QString::fromUtf8(*c.stored);
      world.offline.store.save(business);
    }
    QWidget window;
    auto* page = new AboutStorvellaPage(world.context(), &window);
    window.resize(1000, 1400);
    page->resize(1000, 1400);
    window.show();
    click(page->findChild<QWidget*>(QStringLiteral("copyWebsite")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.website);
    EXPECT_EQ(SnackBarHost::find(&window)->lastMessage(), "Website link copied.");
    click(page->findChild<QWidget*>(QStringLiteral("copyAboutLink")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.website) + "/about");
    EXPECT_EQ(SnackBarHost::find(&window)->lastMessage(), "About link copied.");
  }
}

TEST(AboutPagesTest, AvatarAndPolicyTilesAndCopiedPolicy) {
  WorkspaceWorld world;
  // The avatar takes the first letters of the first two words in capitals: the third word of
  // "Sharma Kirana Store" is ignored and "sharma" gives a single S. A blank name falls back to
  // "SV".
  const struct {
    const char* name;
    const char* initials;
  } names[] = {{"Sharma Kirana Store", "SK"}, {"sharma", "S"}, {"   ", "SV"}};
  for (const auto& n : names) {
    world.profile.businessName = QString::fromUtf8(n.name);
    // Built anew for each name, after the profile has been changed, so each page sees the name of
    // its own turn.
    AboutStorvellaPage page(world.context());
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("aboutAvatar"))->text(), n.initials);
  }

  QWidget window;
  auto* about = new AboutStorvellaPage(world.context(), &window);
  about->resize(1000, 1400);
  window.resize(1000, 1400);
  window.show();
  QStringList opened;
  // Clicks the tiles in the order they are found; the world records each module they ask for, so
  // the list below checks both targets and order.
  for (auto* tile : about->findChildren<QWidget*>(QStringLiteral("settingsActionTile"))) click(tile);
  EXPECT_EQ(world.openedModules, (QStringList{"terms", "privacy", "refund"}));

  auto* legal = new LegalDocumentPage(LegalDocumentKind::privacy, &window);
  legal->resize(1000, 800);
  legal->show();
  click(legal->findChild<QWidget*>(QStringLiteral("copyPolicyText")));
  // Compared with the text the document itself supplies, so a change of wording in the policy does
  // not break the test.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), legalContent(LegalDocumentKind::privacy).copyText());
  EXPECT_EQ(SnackBarHost::find(&window)->lastMessage(), "Privacy Policy copied.");
}

}  // namespace

namespace {

// The demo cloud of `make run` takes both requests from a signed-in owner only.
TEST(SupportDemoCloudTest, TakesRequestsFromASignedInOwnerOnly) {
  devcloud::DevCloudServer server;
  devcloud::installDemoAccount(server, {});
  server.start();
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  HttpCloudSyncClient client(*http, nullptr);
  const QString base = QString::fromStdString(server.baseUrl());
  // A real login provides the cookie, so the accepted cases go through the demo cloud's own
  // session check and not a scripted reply.
  const CloudLoginResult login = runTask(client.login(
      base, std::nullopt, QStringLiteral("owner@storvella.local"), QStringLiteral("storvella-demo")));
  LocalCloudSession session;
  session.baseUrl = base;
  session.isConnected = true;
  session.authCookie = login.authCookie;

  // Turns both endings into a text the table can hold. Only StateError is caught, so an exception
  // of another type fails the test. The body is taken by value because it is moved into the
  // request.
  const auto outcome = [&](const char* path, Json body, const LocalCloudSession& as) {
    try {
      runTask(client.postSupportRequest(QString::fromLatin1(path), std::move(body), as));
      return QStringLiteral("sent");
    } catch (const StateError& error) {
      return error.message();
    }
  };
  // Differs from the owner's session in the cookie alone and still counts as connected, so the
  // request goes out and the refusal comes from the cloud.
  LocalCloudSession stranger = session;
  stranger.authCookie = QStringLiteral("sid=someone-else");
  // The cloud applies its own minimum length: "short" is refused even from the owner, with no page
  // in between to stop it. A refused message and an unknown cookie give the caller the same text.
  const struct {
    const char* path;
    Json body;
    bool signedIn;
    const char* result;
  } cases[] = {
      {devcloud::kSupportEmailPath, Json{{"subject", "General Help"}, {"message", "Printer stops halfway"}},
       true, "sent"},
      {devcloud::kSupportEmailPath, Json{{"subject", "General Help"}, {"message", "short"}}, true,
       "Support request failed."},
      {devcloud::kSupportBugPath, Json{{"what_happened", "Checkout froze"}, {"screenshot_url", nullptr}},
       true, "sent"},
      {devcloud::kSupportBugPath, Json{{"what_happened", "Checkout froze"}}, false,
       "Support request failed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(outcome(c.path, c.body, c.signedIn ? session : stranger), c.result);
  }
}

}  // namespace
