/*
 * Drives the notification settings page against a scripted HTTP server on this machine and
 * compares the requests it receives with what the widgets show. PreferencesCloud holds the server,
 * the HTTP client and an offline business whose session points at that server. A test scripts its
 * replies first and then opens the page, which loads its preferences with a POST and saves them
 * with a PATCH to the same path. Replies arrive through the Qt event loop, so tests have to turn
 * it with waitFor or settle before they look at the outcome.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

#include "app/kit/sv_button.h"
#include "app/settings_kit/settings_kit.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/offline_repository.h"
#include "core/security/secure_storage.h"
#include "dev_cloud_server.h"
#include "features/settings/settings_pages.h"
#include "support/workspace_world.h"

namespace {

// Loading and saving share this path; only the method tells them apart.
const std::string kPath = "/api/pos/notification-preferences";

// processEvents alone can leave deleteLater objects alive, and findChild would still find widgets
// the page has already replaced. Handling one round may queue more work, hence the repetition.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Turns the event loop while the local cloud answers, for at most five seconds.
void waitFor(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Reached after a timeout as well: waitFor reports nothing itself, so the caller's next
  // expectation has to show that the condition never came true.
  settle();
}

// A null widget records a failure and returns from this helper only; the calling test goes on.
void click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The page over a business whose cloud session points at the local cloud on
// 127.0.0.1, with the cookie in secure storage unless a case says otherwise.
struct PreferencesCloud {
  // The server has to run before connect, which writes its base URL into the stored session.
  PreferencesCloud() {
    server.start();
    world.initializeBusiness();
    connect(true, true);
  }

  // Rewrites the stored session and the cookie entry, so a test may call it again to replace what
  // the constructor set up, as long as it does so before opening the page.
  void connect(bool connected, bool cookie) {
    OfflineDatabaseState state = *world.offline.store.load();
    state.cloudSession.isConnected = connected;
    state.cloudSession.baseUrl = QString::fromStdString(server.baseUrl());
    state.cloudSession.role = QStringLiteral("owner");
    world.offline.store.save(state);
    if (cookie) world.offline.secureStorage.set(secure_entry::cloudAuthCookie, QStringLiteral("sid=abc"));
    if (!cookie) runTask(world.offline.secureStorage.remove(secure_entry::cloudAuthCookie));
  }

  void replyToLoad(const std::string& data) { server.script("POST", kPath, devcloud::dataReply(data)); }
  void replyToSave(const std::string& data) { server.script("PATCH", kPath, devcloud::dataReply(data)); }

  // The page keeps using the client that belongs to this struct, so it must be destroyed first;
  // tests get that by declaring the PreferencesCloud before the page.
  std::unique_ptr<NotificationSettingsPage> open() {
    WorkspaceContext context = world.context();
    context.cloudClient = &cloud;
    auto page = std::make_unique<NotificationSettingsPage>(context);
    page->resize(1000, 1200);
    page->show();
    NotificationSettingsPage* shown = page.get();
    // Opening can end in three ways: switches, the unavailable notice or the role refusal. Waiting
    // for whichever comes first lets the tests for all three share this method.
    waitFor([shown] {
      return shown->findChild<QWidget*>(QStringLiteral("lowStockEnabled")) != nullptr ||
             shown->findChild<QWidget*>(QStringLiteral("preferencesUnavailable")) != nullptr ||
             shown->findChild<RoleRestrictedPanel*>() != nullptr;
    });
    return page;
  }

  // Filtering by path as well as method keeps other traffic to the server out of the counts.
  std::vector<devcloud::RecordedRequest> requests(const std::string& method) const {
    std::vector<devcloud::RecordedRequest> found;
    for (const devcloud::RecordedRequest& request : server.requests())
      if (request.method == method && request.path == kPath) found.push_back(request);
    return found;
  }

  devcloud::DevCloudServer server;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  // Holds a reference to the network manager above, so the two declarations must keep this order.
  HttpCloudSyncClient cloud{*http, nullptr};
  WorkspaceWorld world;
};

// Each row carries its JSON key as object name and holds the actual checkbox under the name
// "switch". The row is checked with EXPECT because ASSERT cannot be used in a function that
// returns a value.
QCheckBox* flag(QWidget& page, const char* key) {
  QWidget* row = page.findChild<QWidget*>(QString::fromLatin1(key));
  EXPECT_NE(row, nullptr) << key;
  return row == nullptr ? nullptr : row->findChild<QCheckBox*>(QStringLiteral("switch"));
}

// A missing row leaves its key out, so comparing the whole map fails too. The key systemEnabled is
// not read here; the test of the saved body covers it.
std::map<std::string, bool> flags(QWidget& page) {
  std::map<std::string, bool> on;
  for (const char* key :
       {"lowStockEnabled", "syncFailedEnabled", "backupFailedEnabled", "announcementEnabled",
        "updateAvailableEnabled", "quietHoursEnabled", "criticalBypassQuietHours"}) {
    if (QCheckBox* box = flag(page, key)) on[key] = box->isChecked();
  }
  return on;
}

// A missing button gives an empty text, which matches none of the expected "label, line break,
// time" texts.
QString tile(QWidget& page, const char* name) {
  auto* button = page.findChild<QPushButton*>(QString::fromLatin1(name));
  return button == nullptr ? QString() : button->text();
}

// Empty as long as there is no host or message, which lets waitFor use it as the sign that a save
// has finished.
QString snackOf(QWidget& page) {
  SnackBarHost* host = SnackBarHost::find(&page);
  return host == nullptr ? QString() : host->lastMessage();
}

}  // namespace

// The load posts the empty object with the stored cookie; flags given as texts or
// numbers and missing keys read as the cloud means them; an untouched save sends
// every key back (an absent time as null) and the page adopts the cloud's reply.
TEST(NotificationSettingsTest, LoadsAndSavesThePreferencesThroughTheCloud) {
  PreferencesCloud cloud;
  // Only true itself or its text in any case counts as on: "TRUE" does, "yes" and 1 do not. The
  // missing announcement and bypass keys read as on. An empty start time shows the default 22:00,
  // and the number given as timezone is replaced by the default zone, as the saved body shows.
  cloud.replyToLoad(R"({"lowStockEnabled":"TRUE","syncFailedEnabled":"yes","backupFailedEnabled":1,)"
                    R"("updateAvailableEnabled":false,"systemEnabled":"false","quietHoursEnabled":"true",)"
                    R"("quietHoursStart":"","quietHoursEnd":"06:30","timezone":5})");
  cloud.replyToSave(R"({"lowStockEnabled":false,"quietHoursEnd":"05:45"})");
  auto page = cloud.open();

  const auto loads = cloud.requests("POST");
  // ASSERT, because the next lines index into the list.
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].body, "{}");
  EXPECT_EQ(loads[0].header("cookie"), "sid=abc");
  const std::map<std::string, bool> loaded{{"lowStockEnabled", true},         {"syncFailedEnabled", false},
                                           {"backupFailedEnabled", false},    {"announcementEnabled", true},
                                           {"updateAvailableEnabled", false}, {"quietHoursEnabled", true},
                                           {"criticalBypassQuietHours", true}};
  EXPECT_EQ(flags(*page), loaded);
  EXPECT_EQ(tile(*page, "quietStart"), QStringLiteral("Start\n22:00"));
  EXPECT_EQ(tile(*page, "quietEnd"), QStringLiteral("End\n06:30"));

  auto* save = page->findChild<SVButton*>(QStringLiteral("savePreferences"));
  // Nothing turns the event loop between this click and the busy check, so the reply cannot have
  // been handled yet.
  click(save);
  // While the cloud answers the button is busy; the switches stay usable.
  EXPECT_TRUE(page->findChild<SVButton*>(QStringLiteral("savePreferences"))->isLoading());
  EXPECT_TRUE(flag(*page, "lowStockEnabled")->isEnabled());
  waitFor([&] { return !snackOf(*page).isEmpty(); });
  EXPECT_EQ(snackOf(*page), QStringLiteral("Notification preferences saved."));
  const auto saves = cloud.requests("PATCH");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].header("cookie"), "sid=abc");
  // The start button shows 22:00, but that is only a default for display, so the untouched value
  // goes out as null. Comparing parsed JSON makes key order and spacing irrelevant.
  EXPECT_EQ(nlohmann::json::parse(saves[0].body), nlohmann::json::parse(R"({
      "lowStockEnabled": true, "syncFailedEnabled": false, "backupFailedEnabled": false,
      "announcementEnabled": true, "updateAvailableEnabled": false, "systemEnabled": false,
      "quietHoursEnabled": true, "quietHoursStart": null, "quietHoursEnd": "06:30",
      "timezone": "Asia/Kolkata", "criticalBypassQuietHours": true})"));
  // The reply, read by the same rules, is what the page now shows.
  EXPECT_FALSE(flag(*page, "lowStockEnabled")->isChecked());
  // Keys missing from the reply fall back to their defaults and do not keep the page's earlier
  // values: quiet hours go from on to off, and the sync failure flag goes from off to on.
  EXPECT_FALSE(flag(*page, "quietHoursEnabled")->isChecked());
  EXPECT_TRUE(flag(*page, "syncFailedEnabled")->isChecked());
  EXPECT_EQ(tile(*page, "quietStart"), QStringLiteral("Start\n22:00"));
  EXPECT_EQ(tile(*page, "quietEnd"), QStringLiteral("End\n05:45"));
  EXPECT_FALSE(page->findChild<SVButton*>(QStringLiteral("savePreferences"))->isLoading());

  // Any edit gives an absent time its default before it is sent.
  cloud.replyToSave(R"({})");
  // Drops the first save, so that at(0) below is the request sent after the edit.
  cloud.server.clearRequests();
  click(flag(*page, "announcementEnabled"));
  settle();
  EXPECT_FALSE(flag(*page, "announcementEnabled")->isChecked());
  EXPECT_TRUE(cloud.requests("PATCH").empty());  // nothing goes before Save
  click(page->findChild<SVButton*>(QStringLiteral("savePreferences")));
  // Waits for the request and not for the snack bar, whose text from the first save may still be
  // there.
  waitFor([&] { return !cloud.requests("PATCH").empty(); });
  const nlohmann::json sent = nlohmann::json::parse(cloud.requests("PATCH").at(0).body);
  EXPECT_EQ(sent["announcementEnabled"], false);
  EXPECT_EQ(sent["quietHoursStart"], "22:00");
  EXPECT_EQ(sent["quietHoursEnd"], "05:45");
}

// A quiet-hours time arrives in many forms: the picker opens at the time it reads as,
// and its choice is shown in hour:minute form at once, without a request.
TEST(NotificationSettingsTest, TimesFromTheCloudAreReadLeniently) {
  struct Case {
    std::string start;  // the reply's value, as JSON
    QString shown;      // on the Start button before picking
    QString picked;     // where the picker opens
  };
  // Hours and minutes are read separately and clamped: "25:70" becomes 23:59 and "-3:15" becomes
  // 00:15. A part that is no number counts as 0, missing minutes are 0, and anything after the
  // minutes is ignored. Empty and null both take the default 22:00. Until a time is picked, the
  // button shows a text from the cloud unchanged, so "7" stays "7".
  const QList<Case> cases{
      {R"("21:30")", QStringLiteral("21:30"), QStringLiteral("21:30")},
      {R"("7")", QStringLiteral("7"), QStringLiteral("07:00")},
      {R"("9:5")", QStringLiteral("9:5"), QStringLiteral("09:05")},
      {R"("25:70")", QStringLiteral("25:70"), QStringLiteral("23:59")},
      {R"("ab:cd")", QStringLiteral("ab:cd"), QStringLiteral("00:00")},
      {R"("-3:15")", QStringLiteral("-3:15"), QStringLiteral("00:15")},
      {R"("22:00:59")", QStringLiteral("22:00:59"), QStringLiteral("22:00")},
      {R"("")", QStringLiteral("22:00"), QStringLiteral("22:00")},
      {"null", QStringLiteral("22:00"), QStringLiteral("22:00")},
  };
  PreferencesCloud cloud;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // The value is inserted as raw JSON: texts bring their own quotes, and null goes in without
    // any.
    cloud.replyToLoad(R"({"quietHoursStart":)" + c.start + "}");
    auto page = cloud.open();
    EXPECT_EQ(tile(*page, "quietStart"), QStringLiteral("Start\n") + c.shown);
    click(page->findChild<QPushButton*>(QStringLiteral("quietStart")));
    // Found without waiting, so the dialog must open without blocking; one that ran its own event
    // loop would keep the click above from returning.
    auto* picker = page->findChild<QDialog*>(QStringLiteral("timePicker"));
    ASSERT_NE(picker, nullptr);
    auto* edit = picker->findChild<QTimeEdit*>(QStringLiteral("timeEdit"));
    EXPECT_EQ(edit->time().toString(QStringLiteral("HH:mm")), c.picked);
    click(picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    settle();
    // Accepting without a change still rewrites the text: "9:5" turns into "09:05".
    EXPECT_EQ(tile(*page, "quietStart"), QStringLiteral("Start\n") + c.picked);
  }
  // A chosen end time shows at once; cancelling changes nothing; nothing is sent.
  cloud.replyToLoad("{}");
  auto page = cloud.open();
  click(page->findChild<QPushButton*>(QStringLiteral("quietEnd")));
  auto* picker = page->findChild<QDialog*>(QStringLiteral("timePicker"));
  ASSERT_NE(picker, nullptr);
  picker->findChild<QTimeEdit*>(QStringLiteral("timeEdit"))->setTime(QTime(21, 30));
  click(picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
  // Also gives the closed dialog's deferred deletion a chance to run before the next search for
  // the same object name.
  settle();
  EXPECT_EQ(tile(*page, "quietEnd"), QStringLiteral("End\n21:30"));
  click(page->findChild<QPushButton*>(QStringLiteral("quietEnd")));
  picker = page->findChild<QDialog*>(QStringLiteral("timePicker"));
  ASSERT_NE(picker, nullptr);
  // A different time is entered first, so that Cancel has something to discard.
  picker->findChild<QTimeEdit*>(QStringLiteral("timeEdit"))->setTime(QTime(5, 0));
  click(picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
  settle();
  EXPECT_EQ(tile(*page, "quietEnd"), QStringLiteral("End\n21:30"));
  // The request list is not cleared in this test, so this covers every page opened above.
  EXPECT_TRUE(cloud.requests("PATCH").empty());
}

// A failed save keeps the edits on screen, says why in a snack bar and can be tried again.
TEST(NotificationSettingsTest, AFailedSaveKeepsTheEdits) {
  PreferencesCloud cloud;
  cloud.replyToLoad("{}");
  cloud.server.script("PATCH", kPath, devcloud::messageReply(403, "Only owners can do this."));
  auto page = cloud.open();
  // An empty reply loads this flag as on, so the click turns it off; it must still be off after
  // the refused save.
  click(flag(*page, "lowStockEnabled"));
  settle();
  click(page->findChild<SVButton*>(QStringLiteral("savePreferences")));
  waitFor([&] { return !snackOf(*page).isEmpty(); });
  // The message sent with the 403 reaches the user word for word.
  EXPECT_EQ(snackOf(*page), QStringLiteral("Only owners can do this."));
  EXPECT_FALSE(flag(*page, "lowStockEnabled")->isChecked());
  auto* save = page->findChild<SVButton*>(QStringLiteral("savePreferences"));
  EXPECT_TRUE(save->isEnabled());
  EXPECT_FALSE(save->isLoading());
}

// Without a connected session with its cookie, or when the cloud refuses the load, the
// page only says that the preferences are unavailable; a cashier sees the refusal card.
TEST(NotificationSettingsTest, WithoutTheCloudThePageSaysACloudConnectionIsRequired) {
  struct Case {
    const char* name;
    bool connected;
    bool cookie;
    int loadStatus;  // 0: the load is answered with preferences
    // Number of POST requests expected: 0 means the page must decide without asking the cloud at
    // all.
    std::size_t loads;
  };
  const QList<Case> cases{
      {"not connected", false, true, 0, 0},
      {"no cookie", true, false, 0, 0},
      {"refused", true, true, 500, 1},
      {"connected", true, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreferencesCloud cloud;
    cloud.connect(c.connected, c.cookie);
    // A good reply is prepared even where no load is expected, so a page that asked anyway would
    // show the switches and fail the checks below.
    if (c.loadStatus == 0)
      cloud.replyToLoad("{}");
    else
      cloud.server.script("POST", kPath, devcloud::messageReply(c.loadStatus, ""));
    auto page = cloud.open();
    EXPECT_EQ(cloud.requests("POST").size(), c.loads);
    QWidget* unavailable = page->findChild<QWidget*>(QStringLiteral("preferencesUnavailable"));
    // Follows from the case: "not connected" and "no cookie" make no load, "refused" makes one
    // that ends in status 500, and only "connected" gets its preferences.
    const bool expectUnavailable = c.loads == 0 || c.loadStatus != 0;
    EXPECT_EQ(unavailable != nullptr, expectUnavailable);
    EXPECT_EQ(page->findChild<SVButton*>(QStringLiteral("savePreferences")) != nullptr, !expectUnavailable);
    // The connected case has no notice whose texts could be read.
    if (unavailable == nullptr) continue;
    QStringList texts;
    for (QLabel* label : unavailable->findChildren<QLabel*>()) texts << label->text();
    for (const char* text :
         {"Notifications", "Category controls and quiet hours", "Cloud connection required",
          "Connect online backup to load and save notification preferences", "Preferences unavailable",
          "Local critical alerts still work on this device while offline."})
      EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
  }

  PreferencesCloud cloud;
  cloud.replyToLoad("{}");
  // Has to be set before open, which takes the workspace context. The stored cloud session still
  // says "owner", so only the role of the workspace differs from the connected case.
  cloud.world.role = ShellRole::cashier;
  auto page = cloud.open();
  auto* refusal = page->findChild<RoleRestrictedPanel*>();
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->findChild<QLabel*>(QStringLiteral("restrictedMessage"))->text(),
            QStringLiteral("Notification controls are available for owner and manager roles."));
  // The refusal replaces both other outcomes: a cashier sees neither the switches nor the notice
  // about the cloud.
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("lowStockEnabled")), nullptr);
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("preferencesUnavailable")), nullptr);
}
