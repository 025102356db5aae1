/*
 * These tests drive the account and staff pages as a user would, with clicks and typed text, and
 * then check what the page shows and what the local server received. The fixture starts the
 * server, scripts its replies, and stores a connected owner business plus a sign-in cookie, so a
 * page built from its context loads over HTTP. A test changes the role, the cookie or a reply
 * first, then shows the page, because loading begins when the page is shown. Replies arrive
 * through the event loop, so each wait is on a visible result or a recorded request before
 * anything is checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTest>

#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"
#include "app/settings_kit/settings_kit.h"
#include "app/shell/module_workspaces.h"
#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "dev_cloud_server.h"
#include "features/account/account_pages.h"
#include "support/run_task.h"
#include "support/workspace_world.h"

namespace {

// The pages over a stored business whose session the local cloud answers.
class AccountPages : public ::testing::Test {
 protected:
  // The server has to run before the business is stored, because the stored session carries its
  // address. The cookie is saved separately, and without it the pages count as signed out even
  // though the stored session says connected.
  void SetUp() override {
    ASSERT_GT(server.start(), 0);
    server.script("POST", "/api/settings/activity",
                  devcloud::dataReply(R"({"activities":[{"title":"Signed in"}]})"));
    server.script("POST", "/api/settings/devices",
                  devcloud::dataReply(R"({"devices":[{"id":"dr-1","title":"Counter A1","canTransfer":true,)"
                                      R"("canRemove":true}]})"));
    server.script("POST", "/api/account/deletion-status",
                  devcloud::dataReply(R"({"accountDeletion":{"status":"active"}})"));
    server.script(
        "POST", "/api/staff/list",
        devcloud::dataReply(R"({"staff":[{"id":"u1","full_name":"Asha","role":"owner","is_active":true},)"
                            R"({"id":"u2","full_name":"Ravi","phone":"9811111111","role":"cashier",)"
                            R"("is_active":true}]})"));
    world.initializeBusiness();
    store(QStringLiteral("owner"));
    runTask(world.offline.sessionManager.persistCloudAuthCookie(QStringLiteral("sid=abc")));
    window.resize(1000, 800);
    window.show();
  }

  // Saves a fresh business over the stored one, so a test can call it again to change the role.
  // That must happen before the page loads, since the page reads the role from storage.
  void store(const QString& role) {
    OfflineDatabaseState business = consistentBusiness();
    business.cloudSession.baseUrl = QString::fromStdString(server.baseUrl());
    business.cloudSession.role = role;
    business.cloudSession.isConnected = true;
    world.offline.store.save(business);
  }

  // The client is set here so that pages send real HTTP requests to the local server.
  WorkspaceContext context() {
    WorkspaceContext c = world.context();
    c.cloudClient = &client;
    return c;
  }

  // Method and path must both match: the device list is a POST and a device action a PATCH on the
  // same path.
  std::size_t count(const std::string& method, const std::string& path) const {
    std::size_t n = 0;
    for (const devcloud::RecordedRequest& request : server.requests())
      if (request.method == method && request.path == path) ++n;
    return n;
  }
  // Bodies come back in the order they were recorded, so index 0 is the first matching request of
  // the test.
  std::vector<Json> bodiesOf(const std::string& method, const std::string& path) const {
    std::vector<Json> out;
    for (const devcloud::RecordedRequest& request : server.requests())
      if (request.method == method && request.path == path) out.push_back(Json::parse(request.body));
    return out;
  }

  // Runs the event loop until the condition holds, for up to 10 seconds, and returns false on
  // timeout. Network replies and resumed coroutines are handled during this time.
  static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }
  // Five passes give events posted by earlier events a turn as well. This does not wait for a
  // reply, so use waitFor first when one is due.
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Searches all descendants by object name and gives null when none matches, which some tests use
  // to prove that a control is absent.
  template <class T = QWidget>
  static T* named(QWidget& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
  }
  // The second label of a row holds its value. A missing row and a row without a value label both
  // give an empty string.
  static QString rowValue(QWidget& page, const char* key) {
    for (QWidget* row : page.findChildren<QWidget*>(QStringLiteral("profileRow"))) {
      if (row->property("rowKey").toString() != QLatin1String(key)) continue;
      const auto labels = row->findChildren<QLabel*>();
      return labels.size() > 1 ? labels[1]->text() : QString();
    }
    return {};
  }
  // Polls, because the dialog may need turns of the event loop to appear. It looks under the
  // window, so the page must be a child of that window.
  QDialog* openDialog(const char* name) {
    QDialog* dialog = nullptr;
    waitFor([&] {
      dialog = window.findChild<QDialog*>(QString::fromLatin1(name));
      return dialog != nullptr && dialog->isVisible();
    });
    return dialog;
  }

  // Works only for a connected owner: for a cashier no deletion status is requested, and the first
  // wait would time out. It proves that the status request was recorded, not that its answer was
  // handled, so a test that depends on the answer waits for it itself.
  std::unique_ptr<OwnerProfilePage> profilePage() {
    auto page = std::make_unique<OwnerProfilePage>(context(), &window);
    page->show();
    EXPECT_TRUE(waitFor(
        [&] { return page->state()->loaded() && count("POST", "/api/account/deletion-status") > 0; }));
    EXPECT_TRUE(waitFor([&] { return !page->devicesPanel()->state()->devices().isEmpty(); }));
    settle();
    return page;
  }

  // Members are destroyed in reverse order: the window goes first, then the client, then the
  // network manager the client refers to, and the server last.
  devcloud::DevCloudServer server;
  WorkspaceWorld world;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  HttpCloudSyncClient client{*http, nullptr};
  QWidget window;
};

}  // namespace

// A repaint, a resize or a language re-label never loads again: only the page's first
// showing and its own actions do.
TEST_F(AccountPages, TheProfilePageLoadsOnceWhenShown) {
  auto page = profilePage();
  EXPECT_EQ(rowValue(*page, "role"), "owner");
  EXPECT_EQ(named<QLabel>(*page, "cloudPill")->text(), "CONNECTED");
  EXPECT_TRUE(page->activityPanel()->isVisible());
  // The widths are 900, 950 and 1000 at height 700, so each pass really changes the size and
  // causes a new layout.
  for (int i = 0; i < 3; ++i) {
    window.resize(900 + 50 * i, 700);
    page->repaint();
    settle();
  }
  // The page's own counter and the server's record are both checked, so a reload is noticed
  // whether it starts in the page or in a single panel.
  EXPECT_EQ(page->state()->loadCount(), 1);
  EXPECT_EQ(count("POST", "/api/settings/activity"), 1u);
  EXPECT_EQ(count("POST", "/api/settings/devices"), 1u);
  EXPECT_EQ(count("POST", "/api/account/deletion-status"), 1u);
}

// The cashier role replaces the owner that the setup stored, before the page exists.
TEST_F(AccountPages, ACashierSeesNoOwnerCardsAndTheDangerZoneGoesThroughTheShell) {
  store(QStringLiteral("cashier"));
  OwnerProfilePage page(context(), &window);
  page.show();
  ASSERT_TRUE(waitFor([&] { return page.state()->loaded(); }));
  settle();
  EXPECT_EQ(named<QLabel>(page, "rolePill")->text(), "CASHIER");
  EXPECT_FALSE(page.activityPanel()->isVisible());
  EXPECT_FALSE(page.devicesPanel()->isVisible());
  EXPECT_FALSE(page.deletionPanel()->isVisible());
  // The counts are unsigned, so a sum of zero means that both are zero.
  EXPECT_EQ(count("POST", "/api/settings/activity") + count("POST", "/api/account/deletion-status"), 0u);
  QTest::mouseClick(named(page, "logoutTile"), Qt::LeftButton);
  QTest::mouseClick(named(page, "resetTile"), Qt::LeftButton);
  QTest::mouseClick(named(page, "dataBackupTile"), Qt::LeftButton);
  // The page carries out none of these actions itself; it calls the shell, and the test world
  // counts the calls.
  EXPECT_EQ(world.logOutCalls, 1);
  EXPECT_EQ(world.resetCalls, 1);
  EXPECT_EQ(world.openedModules, QStringList{"dataBackupSettings"});
}

TEST_F(AccountPages, TheSecurityDialogSavesAndTheSummaryShowsThePendingEmail) {
  server.script("PATCH", "/api/settings/profile",
                devcloud::dataReply(R"({"emailVerificationSent":true,"passwordUpdated":false})"));
  auto page = profilePage();
  // Started without runTask, which would wait for the end of a coroutine that is itself waiting
  // for the dialog. This way the test can operate the dialog in the meantime.
  QCoro::Task<void> managing = page->manageSecurity();
  QDialog* dialog = openDialog("accountSecurityDialog");
  ASSERT_NE(dialog, nullptr);
  named<SVInput>(*dialog, "phone")->setText(QString());
  named<SVInput>(*dialog, "email")->setText(QStringLiteral(" new@shop.in "));
  named<SVInput>(*dialog, "newPassword")->setText(QStringLiteral("secret12"));
  named<SVInput>(*dialog, "confirmPassword")->setText(QStringLiteral("secret13"));
  QTest::mouseClick(named(*dialog, "securitySave"), Qt::LeftButton);
  settle();
  // The mismatch is found before anything is sent, and the dialog stays open with its fields for a
  // second try.
  EXPECT_EQ(named<QLabel>(*dialog, "securityError")->text(), "Passwords do not match.");
  EXPECT_EQ(count("PATCH", "/api/settings/profile"), 0u);

  named<SVInput>(*dialog, "newPassword")->setText(QString());
  named<SVInput>(*dialog, "confirmPassword")->setText(QString());
  QTest::mouseClick(named(*dialog, "securitySave"), Qt::LeftButton);
  // The pending address appears on the page only once the reply has been applied, so it marks the
  // end of the save.
  ASSERT_TRUE(waitFor([&] { return page->state()->view().pendingVerificationEmail.has_value(); }));
  settle();
  const auto bodies = bodiesOf("PATCH", "/api/settings/profile");
  ASSERT_EQ(bodies.size(), 1u);
  // A blank phone or password is left out of the body instead of being sent as an empty text. The
  // e-mail is trimmed.
  EXPECT_FALSE(bodies[0].contains("phone"));
  EXPECT_FALSE(bodies[0].contains("password"));
  EXPECT_EQ(bodies[0]["email"], "new@shop.in");
  EXPECT_EQ(rowValue(*page, "phone"), "-");
  EXPECT_EQ(rowValue(*page, "email"), "new@shop.in (verification pending)");
  ASSERT_NE(named<QLabel>(*page, "verificationNotice"), nullptr);
  EXPECT_TRUE(named<QLabel>(*page, "verificationNotice")->text().contains("new@shop.in"));
}

TEST_F(AccountPages, WithoutACookieManageOnlyAsksToSignIn) {
  // The stored session still says connected; only the cookie is emptied, and that alone makes the
  // page local.
  runTask(world.offline.sessionManager.persistCloudAuthCookie(QString()));
  OwnerProfilePage page(context(), &window);
  page.show();
  ASSERT_TRUE(waitFor([&] { return page.state()->loaded(); }));
  settle();
  EXPECT_EQ(named<QLabel>(page, "cloudPill")->text(), "LOCAL");
  EXPECT_EQ(rowValue(page, "cloud"), "Local only");
  // Running the task to its end works here because no dialog opens that would keep it waiting.
  runTask(page.manageSecurity());
  settle();
  EXPECT_EQ(window.findChild<QDialog*>(QStringLiteral("accountSecurityDialog")), nullptr);
  ASSERT_NE(named<QLabel>(page, "activitySignIn"), nullptr);
  // Covers every route, so loading the page signed out sends nothing either.
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(AccountPages, DeviceActionsAskFirstAndSendOnlyWhenConfirmed) {
  server.script("PATCH", "/api/settings/devices", devcloud::dataReply("{}"));
  auto page = profilePage();
  ActiveDevicesPanel* panel = page->devicesPanel();
  QTest::mouseClick(named(*panel, "removeDevice"), Qt::LeftButton);
  QDialog* ask = openDialog("confirmDialog");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(named<QLabel>(*ask, "confirmText")->text(),
            "Counter A1 will no longer be able to open this business account.");
  // Declining ends the action, which is why the later transfer is the first PATCH on record.
  QTest::mouseClick(named(*ask, "confirmNo"), Qt::LeftButton);
  settle();
  EXPECT_EQ(count("PATCH", "/api/settings/devices"), 0u);

  QTest::mouseClick(named(*panel, "transferDevice"), Qt::LeftButton);
  ask = openDialog("confirmDialog");
  ASSERT_NE(ask, nullptr);
  QTest::mouseClick(named(*ask, "confirmYes"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return panel->state()->success() == "Device transfer started."; }));
  settle();
  EXPECT_EQ(bodiesOf("PATCH", "/api/settings/devices")[0],
            Json::parse(R"({"deviceRecordId":"dr-1","action":"start_transfer"})"));
  ASSERT_NE(named<QLabel>(*panel, "devicesSuccess"), nullptr);
}

TEST_F(AccountPages, DeletionNeedsTheExactNameAndRefreshesTheActivity) {
  server.script("POST", "/api/account/delete-request",
                devcloud::dataReply(R"({"accountDeletion":{"status":"pending_deletion",)"
                                    R"("scheduledAt":"2025-05-16T04:30:00.000Z"}})"));
  auto page = profilePage();
  AccountDeletionPanel* panel = page->deletionPanel();
  const QString name = page->state()->view().businessName;
  QTest::mouseClick(named(*panel, "requestDeletionTile"), Qt::LeftButton);
  QDialog* dialog = openDialog("deletionRequestDialog");
  ASSERT_NE(dialog, nullptr);
  // Differs from the real name only in letter case, which is enough to be refused. The message is
  // there straight after the click, with no wait.
  named<SVInput>(*dialog, "deletionConfirmation")->setText(name.toUpper());
  QTest::mouseClick(named(*dialog, "scheduleDeletion"), Qt::LeftButton);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(named<QLabel>(*dialog, "deletionDialogError")->text(),
            "Business name confirmation does not match.");
  named<SVInput>(*dialog, "deletionConfirmation")->setText(QStringLiteral("  ") + name);
  QTest::mouseClick(named(*dialog, "scheduleDeletion"), Qt::LeftButton);
  // The first activity request came from loading the page; the second follows the accepted
  // deletion request.
  ASSERT_TRUE(waitFor([&] { return count("POST", "/api/settings/activity") == 2; }));
  settle();
  // The reason was left blank, so the body has no key for it. The spaces before the name are
  // trimmed away.
  const Json expected{{"confirmationText", name.toStdString()}};
  EXPECT_EQ(bodiesOf("POST", "/api/account/delete-request")[0], expected);
  EXPECT_EQ(panel->state()->statusText(), "Deletion scheduled");
  EXPECT_NE(named(*panel, "cancelDeletionTile"), nullptr);
  EXPECT_EQ(page->state()->activityRefresh(), 1);
}

// The status never arrived: no action is offered, and the failure says why.
TEST_F(AccountPages, AFailedDeletionStatusOffersNoAction) {
  // Replaces the reply from the setup, so it has to come before the page is created.
  server.script("POST", "/api/account/deletion-status",
                devcloud::messageReply(503, "Deletion service is down."));
  auto page = profilePage();
  AccountDeletionPanel* panel = page->deletionPanel();
  // The page helper returns once the request is recorded, so the failure itself still has to be
  // awaited.
  ASSERT_TRUE(waitFor([&] { return !panel->state()->loadError().isEmpty(); }));
  settle();
  EXPECT_EQ(named(*panel, "requestDeletionTile"), nullptr);
  EXPECT_EQ(named(*panel, "cancelDeletionTile"), nullptr);
  ASSERT_NE(named<QLabel>(*panel, "deletionLoadError"), nullptr);
  EXPECT_EQ(named<QLabel>(*panel, "deletionLoadError")->text(), "Deletion service is down.");
}

TEST_F(AccountPages, StaffRowsShowRealRolesAndOnlyTheOwnerMayOpenThePage) {
  server.script("PATCH", "/api/staff/update", devcloud::dataReply("{}"));
  StaffRolesPage page(context(), &window);
  page.show();
  ASSERT_TRUE(waitFor([&] { return page.staffPanel()->state()->members().size() == 2; }));
  settle();
  const auto rows = page.findChildren<QWidget*>(QStringLiteral("staffRow"));
  ASSERT_EQ(rows.size(), 2);
  auto* ownerRole = rows[0]->findChild<SVSelectInput*>(QStringLiteral("memberRole"));
  EXPECT_EQ(ownerRole->comboBox()->currentText(), "Owner");
  // The owner's role and active state are locked, while the cashier's row stays editable.
  EXPECT_FALSE(ownerRole->isEnabled());
  EXPECT_FALSE(rows[0]->findChild<QCheckBox*>(QStringLiteral("memberActive"))->isEnabled());
  auto* cashierRole = rows[1]->findChild<SVSelectInput*>(QStringLiteral("memberRole"));
  EXPECT_EQ(cashierRole->comboBox()->currentText(), "Cashier");
  EXPECT_TRUE(cashierRole->isEnabled());
  rows[1]->findChild<QCheckBox*>(QStringLiteral("memberActive"))->click();
  // A change is followed by a reload of the list, so the second list request together with an idle
  // state marks the end.
  ASSERT_TRUE(
      waitFor([&] { return count("POST", "/api/staff/list") == 2 && !page.staffPanel()->state()->busy(); }));
  EXPECT_EQ(bodiesOf("PATCH", "/api/staff/update")[0], Json::parse(R"({"userId":"u2","isActive":false})"));

  // The role is set before the context is taken. Managers are refused just like cashiers.
  for (ShellRole role : {ShellRole::manager, ShellRole::cashier}) {
    world.role = role;
    std::unique_ptr<QWidget> refused(moduleWorkspaceBuilder(PosModule::staff)(context(), nullptr));
    auto* panel = refused->findChild<RoleRestrictedPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("restrictedMessage"))->text(),
              "Only the owner can add staff, change roles, or deactivate users.");
  }
}

TEST_F(AccountPages, TheInviteFormEmptiesAfterAnInvitation) {
  server.script(
      "POST", "/api/staff/invite",
      devcloud::dataReply(R"({"user":{"id":"u3","full_name":"Meena"},"inviteDelivery":{"mode":"sent"}})"));
  StaffRolesPage page(context(), &window);
  page.show();
  ASSERT_TRUE(waitFor(
      [&] { return page.staffPanel()->state()->loadCount() == 1 && !page.staffPanel()->state()->busy(); }));
  settle();
  QTest::keyClicks(named<SVInput>(page, "staffName")->lineEdit(), "Meena");
  QTest::keyClicks(named<SVInput>(page, "staffMobile")->lineEdit(), "9822222222");
  QTest::keyClicks(named<SVInput>(page, "staffEmail")->lineEdit(), "meena@shop.in");
  QTest::keyClicks(named<SVInput>(page, "staffPassword")->lineEdit(), "secret12");
  // The role selector is left untouched, so the body checked below shows that its default is
  // cashier.
  QTest::mouseClick(named(page, "inviteStaff"), Qt::LeftButton);
  // The first load came from showing the page and the second from the successful invitation, after
  // which the fields are empty again.
  ASSERT_TRUE(waitFor(
      [&] { return page.staffPanel()->state()->loadCount() == 2 && !page.staffPanel()->state()->busy(); }));
  settle();
  EXPECT_EQ(named<QLabel>(page, "staffNote")->text(), "Invite created for Meena. WhatsApp: sent.");
  EXPECT_TRUE(named<SVInput>(page, "staffName")->text().isEmpty());
  EXPECT_TRUE(named<SVInput>(page, "staffPassword")->text().isEmpty());
  EXPECT_EQ(bodiesOf("POST", "/api/staff/invite")[0]["role"], "cashier");
}
