/*
 * These tests check the state objects behind the account and staff cards without any widgets,
 * together with their text helpers and input checks. A test scripts the local server's reply,
 * gives the state a session, runs one of its coroutines to the end, and then compares the state's
 * texts with the request bodies the server recorded. Server errors come back as text in the state,
 * and input that fails a check, or a missing session, must leave the server without a request. The
 * profile tests add a stored business and secure storage, because that state puts its view
 * together from both.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/offline_repository.h"
#include "dev_cloud_server.h"
#include "features/account/account_states.h"
#include "support/run_task.h"
#include "support/workspace_world.h"

namespace {

// The cards' state against the local cloud: scripted replies, the bodies read back.
class AccountStates : public ::testing::Test {
 protected:
  // The session is built in memory and handed to each state directly; nothing is read from
  // storage. It needs the running server's address, so the server starts first.
  void SetUp() override {
    ASSERT_GT(server.start(), 0);
    session.baseUrl = QString::fromStdString(server.baseUrl());
    session.role = QStringLiteral("owner");
    session.isConnected = true;
    session.authCookie = QStringLiteral("sid=abc");
  }

  // Returns the bodies in the order recorded, since the start of the test or the last
  // clearRequests.
  std::vector<Json> bodiesOf(const std::string& method, const std::string& path) const {
    std::vector<Json> out;
    for (const devcloud::RecordedRequest& request : server.requests())
      if (request.method == method && request.path == path) out.push_back(Json::parse(request.body));
    return out;
  }
  // Counts requests on every route, which makes zero a proof that nothing at all was sent.
  std::size_t requestCount() const { return server.requests().size(); }

  devcloud::DevCloudServer server;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  HttpCloudSyncClient client{*http, nullptr};
  LocalCloudSession session;
};

// The second device leaves out most fields, so it shows which defaults the client fills in. The
// label is pasted into the JSON as it is and must not contain quotes or backslashes.
std::string devicesJson(const std::string& transferLabel) {
  return R"({"devices":[{"id":"dr-1","title":"Counter A1","state":"active","canTransfer":true,"canRemove":true,)"
         R"("transferExpiresAtLabel":")" +
         transferLabel + R"("},{"id":"dr-2","title":"Back office","state":"away"}]})";
}

}  // namespace

TEST(AccountTextTest, DatesDashesAndErrorTexts) {
  EXPECT_EQ(account_text::formatProfileDateTime(std::nullopt), "-");
  // Day comes before month: 6 April, not 4 June.
  EXPECT_EQ(account_text::formatProfileDateTime(DateTime::local(2025, 4, 6, 9, 5)), "06/04/2025 09:05");
  // Tests run in Asia/Kolkata: a UTC time is shown in local time.
  EXPECT_EQ(account_text::formatProfileDateTime(DateTime::utc(2025, 12, 31, 20, 0)), "01/01/2026 01:30");
  EXPECT_EQ(account_text::emptyDash(std::nullopt), "-");
  EXPECT_EQ(account_text::emptyDash(QStringLiteral("   ")), "-");
  EXPECT_EQ(account_text::emptyDash(QStringLiteral(" a@b.in ")), "a@b.in");
  // The "Bad state: " prefix is removed and the rest trimmed. When nothing remains, as in the next
  // check, a general sentence takes its place.
  EXPECT_EQ(account_text::profileErrorText(QStringLiteral("Bad state: Phone in use. ")), "Phone in use.");
  EXPECT_EQ(account_text::profileErrorText(QStringLiteral("Bad state:  ")),
            "Unable to update profile settings.");
}

// One table covers both the body that is sent and the sentence that answers it. Name, phone and
// e-mail are trimmed and left out when blank; the password is taken exactly as typed, so three
// spaces count as a password. A form with every field blank still sends an empty object. The "not
// changed" warning appears only when a password was typed and the reply says it was not updated;
// the new e-mail case has the same false flag, but no password, and gets the e-mail sentence.
TEST_F(AccountStates, SecurityDialogSendsOnlyWhatIsFilledAndWordsTheReply) {
  struct Case {
    const char* label;
    QString name, phone, email, password, confirm;
    std::string reply;         // data of the reply
    std::string expectedBody;  // empty: nothing sent
    QString message;           // the result's message, or the dialog's error
  };
  const QList<Case> cases{
      {"everything", " Asha Rao ", " 9876500000 ", " asha@shop.in ", "secret12", "secret12",
       R"({"passwordUpdated":true})",
       R"({"full_name":"Asha Rao","phone":"9876500000","email":"asha@shop.in","password":"secret12"})",
       "Account security updated."},
      {"new e-mail", "Asha", "", "new@shop.in", "", "",
       R"({"emailVerificationSent":true,"passwordUpdated":false})",
       R"({"full_name":"Asha","email":"new@shop.in"})",
       "Account saved. Check your email to verify the new address."},
      {"all blank", " ", "", "  ", "", "", "{}", "{}", "Account profile updated."},
      {"spaces as password", "Asha", "", "", "   ", "   ", R"({"passwordUpdated":true})",
       R"({"full_name":"Asha","password":"   "})", "Account security updated."},
      {"password not changed", "Asha", "", "", "secret12", "secret12", R"({"passwordUpdated":false})",
       R"({"full_name":"Asha","password":"secret12"})",
       "Account profile updated. The password was not changed."},
      {"mismatch", "Asha", "", "", "secret12", "secret13", "{}", "", "Passwords do not match."},
      {"mismatch with empty confirmation", "Asha", "", "", "secret12", "", "{}", "",
       "Passwords do not match."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Earlier cases used the same route, so the record is emptied to let the size check count this
    // case alone.
    server.clearRequests();
    server.script("PATCH", "/api/settings/profile", devcloud::dataReply(c.reply));
    // A new state for each case keeps an error from one case out of the next.
    AccountSecurityState state(&client, session);
    const auto result = runTask(state.save(c.name, c.phone, c.email, c.password, c.confirm));
    const auto bodies = bodiesOf("PATCH", "/api/settings/profile");
    EXPECT_FALSE(state.busy());
    // An empty expected body marks a refusal before sending: no result, no request, and the reason
    // in the error text.
    if (c.expectedBody.empty()) {
      EXPECT_FALSE(result.has_value());
      EXPECT_TRUE(bodies.empty());
      EXPECT_EQ(state.error(), c.message);
      continue;
    }
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], Json::parse(c.expectedBody));
    EXPECT_EQ(result->message, c.message);
    // The result carries the trimmed input, blanks included, so the page can show what was saved
    // without loading again.
    EXPECT_EQ(result->fullName, c.name.trimmed());
    EXPECT_EQ(result->email, c.email.trimmed());
    EXPECT_TRUE(state.error().isEmpty());
  }
}

// The server's own sentence is shown when there is one. The second reply is a 500 whose body has
// no message, so the fallback text is used.
TEST_F(AccountStates, SecurityDialogKeepsTheFailureAndNeedsASignedInSession) {
  server.script("PATCH", "/api/settings/profile", devcloud::messageReply(409, "Email already in use."));
  AccountSecurityState state(&client, session);
  EXPECT_FALSE(runTask(state.save("Asha", "", "x@y.in", "", "")).has_value());
  EXPECT_EQ(state.error(), "Email already in use.");
  server.script("PATCH", "/api/settings/profile", devcloud::Reply{500, "application/json", "{}", {}});
  EXPECT_FALSE(runTask(state.save("Asha", "", "x@y.in", "", "")).has_value());
  EXPECT_EQ(state.error(), "Unable to save account security settings.");

  server.clearRequests();
  LocalCloudSession noCookie = session;
  // The session still says connected and has an address; the missing cookie alone stops the save.
  noCookie.authCookie.clear();
  AccountSecurityState signedOut(&client, noCookie);
  EXPECT_FALSE(runTask(signedOut.save("Asha", "", "", "", "")).has_value());
  EXPECT_EQ(requestCount(), 0u);
}

TEST_F(AccountStates, ActivityShowsEveryItemAndItsFailure) {
  std::string items = "[";
  // A comma goes before every item except the first, which gives T0 to T10, eleven in all.
  for (int i = 0; i < 11; ++i)
    items += std::string(i ? "," : "") + R"({"title":"T)" + std::to_string(i) + R"("})";
  server.script("POST", "/api/settings/activity", devcloud::dataReply(R"({"activities":)" + items + "]}"));
  AccountActivityState state(&client);
  state.setSession(session);
  runTask(state.reload(false));
  // The request asks for 8 items, but the reply has 11 and all are kept: the limit is for the
  // server, and the state does not cut the list itself.
  ASSERT_EQ(state.items().size(), 11);
  // The scripted items have no actor, so a default name is filled in.
  EXPECT_EQ(state.items()[0].actorName, "Storvella");
  EXPECT_EQ(bodiesOf("POST", "/api/settings/activity")[0], Json::parse(R"({"limit":8})"));

  server.script("POST", "/api/settings/activity",
                devcloud::messageReply(500, "Bad state: Activity is offline."));
  runTask(state.reload());
  EXPECT_EQ(state.error().value_or(QString()), "Activity is offline.");
  // A failed reload drops the items loaded earlier, so old activity is not shown beside the error.
  EXPECT_TRUE(state.items().isEmpty());

  server.clearRequests();
  state.setSession(std::nullopt);
  runTask(state.reload());
  EXPECT_FALSE(state.connected());
  EXPECT_EQ(requestCount(), 0u);
}

TEST_F(AccountStates, DeviceTransferAndRemovalSendTheirBodiesAndReloadTheList) {
  server.script("POST", "/api/settings/devices", devcloud::dataReply(devicesJson("")));
  server.script("PATCH", "/api/settings/devices", devcloud::dataReply("{}"));
  ActiveDevicesState state(&client);
  state.setSession(session);
  runTask(state.load());
  ASSERT_EQ(state.devices().size(), 2);
  // The second device names no user, so a general label stands in.
  EXPECT_EQ(state.devices()[1].signedInAs, "Staff member");

  // The reply changes before the transfer starts, so the new label can reach the state only if the
  // action loads the list again.
  server.script("POST", "/api/settings/devices", devcloud::dataReply(devicesJson("Tomorrow 10:00")));
  runTask(state.startTransfer("dr-1"));
  EXPECT_EQ(state.success(), "Device transfer started.");
  EXPECT_EQ(state.devices()[0].transferExpiresAtLabel, "Tomorrow 10:00");
  runTask(state.removeAccess("dr-2"));
  EXPECT_EQ(state.success(), "Device access removed.");
  const auto patches = bodiesOf("PATCH", "/api/settings/devices");
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_EQ(patches[0], Json::parse(R"({"deviceRecordId":"dr-1","action":"start_transfer"})"));
  // A removal is the body without an "action" key; only the transfer names its action.
  EXPECT_EQ(patches[1], Json::parse(R"({"deviceRecordId":"dr-2"})"));
  // One load at the start and one after each of the two successful actions make three.
  EXPECT_EQ(bodiesOf("POST", "/api/settings/devices").size(), 3u);

  // A refused removal keeps the list and shows the cloud's sentence.
  server.script("PATCH", "/api/settings/devices", devcloud::messageReply(403, "The owner's device stays."));
  runTask(state.removeAccess("dr-1"));
  EXPECT_EQ(state.error(), "The owner's device stays.");
  // The success text of the earlier removal must go, or the card would show a success and an error
  // together.
  EXPECT_TRUE(state.success().isEmpty());
  EXPECT_EQ(state.devices().size(), 2);
  EXPECT_FALSE(state.busy());
}

TEST_F(AccountStates, DeviceActionsWithoutSessionOrWhileBusySendNothing) {
  server.script("PATCH", "/api/settings/devices", devcloud::dataReply("{}"));
  server.script("POST", "/api/settings/devices", devcloud::dataReply(devicesJson("")));
  ActiveDevicesState state(&client);
  // No session has been set yet, so the action ends with the sign-in text and sends nothing.
  runTask(state.startTransfer("dr-1"));
  EXPECT_EQ(state.error(), ActiveDevicesState::signInText());
  EXPECT_EQ(requestCount(), 0u);

  state.setSession(session);
  // The coroutine runs at once up to its first wait, so the state is already busy when the call
  // returns.
  auto first = state.startTransfer("dr-1");
  EXPECT_TRUE(state.busy());
  runTask(state.removeAccess("dr-2"));  // a second tap while the first runs
  // The second action ended without sending; now the first one is run to its end. The task has to
  // be moved because it cannot be copied.
  runTask(std::move(first));
  EXPECT_EQ(bodiesOf("PATCH", "/api/settings/devices").size(), 1u);
}

// The card goes while the cloud works on a removal: when the answer comes, nothing of the
// card is touched and the device list is not asked for again.
TEST_F(AccountStates, ACardClosedDuringADeviceActionAsksNothingMore) {
  server.script("PATCH", "/api/settings/devices", devcloud::dataReply("{}"));
  server.script("POST", "/api/settings/devices", devcloud::dataReply(devicesJson("")));
  // Allocated by hand so that it can be deleted while its own action is still waiting for the
  // reply.
  auto* state = new ActiveDevicesState(&client);
  state->setSession(session);
  QCoro::Task<void> removing = state->removeAccess("dr-2");
  delete state;
  // The coroutine resumes here with its object already gone. After each wait it must therefore
  // check that the object still exists before it touches a member; without that check this line
  // would use freed memory.
  runTask(std::move(removing));
  EXPECT_EQ(bodiesOf("PATCH", "/api/settings/devices").size(), 1u);
  EXPECT_TRUE(bodiesOf("POST", "/api/settings/devices").empty());
}

// Spaces around the typed name are ignored, but letter case and the spaces inside it count: two
// spaces between the words are refused. An empty input is refused as well.
TEST(AccountDeletionCheckTest, TheBusinessNameMustMatchExactly) {
  const QString name = QStringLiteral("Sharma Kirana");
  struct Case {
    QString typed;
    bool accepted;
  };
  for (const Case& c : QList<Case>{{"Sharma Kirana", true},
                                   {"  Sharma Kirana ", true},
                                   {"sharma kirana", false},
                                   {"Sharma  Kirana", false},
                                   {"", false}}) {
    SCOPED_TRACE(c.typed.toStdString());
    const auto error = AccountDeletionState::confirmationError(c.typed, name);
    // No value means that the name was accepted.
    EXPECT_EQ(!error.has_value(), c.accepted);
    if (error) {
      EXPECT_EQ(*error, "Business name confirmation does not match.");
    }
  }
}

TEST_F(AccountStates, DeletionRequestAndCancelFollowTheCloudsAnswers) {
  server.script("POST", "/api/account/deletion-status",
                devcloud::dataReply(R"({"accountDeletion":{"status":"active","scheduledAt":null}})"));
  server.script(
      "POST", "/api/account/delete-request",
      devcloud::dataReply(
          R"({"accountDeletion":{"status":"pending_deletion","scheduledAt":"2025-05-16T04:30:00.000Z"}})"));
  server.script("POST", "/api/account/cancel-delete-request",
                devcloud::dataReply(R"({"accountDeletion":{"status":"active"}})"));
  AccountDeletionState state(&client);
  state.setSession(session);
  runTask(state.loadStatus());
  EXPECT_EQ(state.statusText(), "Active");
  EXPECT_EQ(state.scheduledForText(), "-");

  // The name is trimmed, and a reason of spaces only is treated as no reason, so its key is
  // missing from the body.
  EXPECT_TRUE(runTask(state.request({QStringLiteral(" Sharma Kirana "), QStringLiteral("   ")})));
  EXPECT_EQ(bodiesOf("POST", "/api/account/delete-request")[0],
            Json::parse(R"({"confirmationText":"Sharma Kirana"})"));
  EXPECT_EQ(state.statusText(), "Deletion scheduled");
  // The server's 04:30 UTC becomes 10:00 in the test time zone, which is five and a half hours
  // ahead.
  EXPECT_EQ(state.scheduledForText(), "16/05/2025 10:00");
  EXPECT_EQ(state.success(), "Account deletion scheduled.");

  EXPECT_TRUE(runTask(state.cancel()));
  // A cancellation has nothing to tell beyond the route, yet it still sends an empty JSON object.
  EXPECT_EQ(bodiesOf("POST", "/api/account/cancel-delete-request")[0], Json::object());
  EXPECT_EQ(state.statusText(), "Active");
  EXPECT_EQ(state.success(), "Account deletion cancelled.");

  // After the prefix is removed nothing is left of this message, so the fallback text appears.
  server.script("POST", "/api/account/delete-request", devcloud::messageReply(400, "Bad state: "));
  EXPECT_FALSE(runTask(state.request({QStringLiteral("Sharma Kirana"), QStringLiteral("closing")})));
  EXPECT_EQ(state.error(), "Unable to update account deletion request.");
  // A failed request leaves the last known status in place.
  EXPECT_EQ(state.statusText(), "Active");
  // The record was not cleared, so the failed request is the second entry. Its reason is not blank
  // and is sent.
  EXPECT_EQ(bodiesOf("POST", "/api/account/delete-request")[1],
            Json::parse(R"({"confirmationText":"Sharma Kirana","reason":"closing"})"));
}

// The status could not be read: the account may already be scheduled for deletion, so
// neither a request nor a cancellation is offered or sent until the status is known.
TEST_F(AccountStates, AFailedStatusLoadOffersNeitherAction) {
  server.script("POST", "/api/account/deletion-status",
                devcloud::messageReply(503, "Deletion service is unavailable."));
  // Both actions are scripted to succeed, so the empty records below prove that the state itself
  // held them back.
  server.script("POST", "/api/account/delete-request", devcloud::dataReply("{}"));
  server.script("POST", "/api/account/cancel-delete-request", devcloud::dataReply("{}"));
  AccountDeletionState state(&client);
  state.setSession(session);
  runTask(state.loadStatus());
  EXPECT_EQ(state.status(), AccountDeletionState::Status::unknown);
  EXPECT_NE(state.statusText(), "Active");
  EXPECT_EQ(state.loadError(), "Deletion service is unavailable.");
  EXPECT_FALSE(runTask(state.request({QStringLiteral("Sharma Kirana"), std::nullopt})));
  EXPECT_FALSE(runTask(state.cancel()));
  EXPECT_TRUE(bodiesOf("POST", "/api/account/delete-request").empty());
  EXPECT_TRUE(bodiesOf("POST", "/api/account/cancel-delete-request").empty());

  server.script("POST", "/api/account/deletion-status",
                devcloud::dataReply(R"({"accountDeletion":{"status":"pending_deletion"}})"));
  // Loading again is the way out: a readable status replaces the unknown one and clears the load
  // error.
  runTask(state.loadStatus());
  EXPECT_EQ(state.statusText(), "Deletion scheduled");
  EXPECT_TRUE(state.loadError().isEmpty());
}

TEST_F(AccountStates, DeletionWithoutSessionOnlySaysToSignIn) {
  AccountDeletionState state(&client);
  runTask(state.loadStatus());
  EXPECT_EQ(state.statusText(), "Cloud backup not connected");
  // True means that the action was refused. The argument picks the wording: false for a request,
  // true for a cancellation.
  EXPECT_TRUE(state.refuseWithoutSession(false));
  EXPECT_EQ(state.error(),
            "Sign in again from the Storvella login screen before requesting account deletion.");
  EXPECT_TRUE(state.refuseWithoutSession(true));
  EXPECT_EQ(state.error(),
            "Sign in again from the Storvella login screen before cancelling account deletion.");
  EXPECT_EQ(requestCount(), 0u);
}

// A mobile is ten digits, here with 6 accepted and 5 refused as the first digit, optionally after
// 91 or +91. Outer spaces are ignored, but a space inside is not. Eleven digits fail, and so does
// a plus sign without the 91.
TEST(StaffChecksTest, MobilesAndTheOtherInviteChecks) {
  struct Mobile {
    const char* text;
    bool valid;
  };
  for (const Mobile& m : QList<Mobile>{{"9876543210", true},
                                       {"919876543210", true},
                                       {"+919876543210", true},
                                       {" 6000000000 ", true},
                                       {"5876543210", false},
                                       {"98765 43210", false},
                                       {"987654321", false},
                                       {"98765432101", false},
                                       {"+9876543210", false},
                                       {"0919876543210", false},
                                       {"", false}}) {
    EXPECT_EQ(StaffState::isValidMobile(QString::fromLatin1(m.text)), m.valid) << m.text;
  }
  const StaffInviteForm good{"Ravi", "9876543210", "ravi@shop.in", "secret12", "cashier"};
  EXPECT_TRUE(StaffState::passesChecks(good));
  struct Form {
    const char* label;
    StaffInviteForm form;
    bool passes;
  };
  // Each form differs from the good one in a single field, so a refusal can come from that field
  // only. The name is measured after trimming, which leaves " R " with one letter, while the
  // password is measured as typed, so eight spaces pass. The role is left at its default.
  for (const Form& f : QList<Form>{
           {"one letter name", {" R ", good.mobile, good.email, good.password}, false},
           {"two letter name", {"Ra", good.mobile, good.email, good.password}, true},
           {"e-mail without @", {good.fullName, good.mobile, "ravi.shop.in", good.password}, false},
           {"seven characters", {good.fullName, good.mobile, good.email, "secret1"}, false},
           {"eight spaces", {good.fullName, good.mobile, good.email, "        "}, true},
       }) {
    EXPECT_EQ(StaffState::passesChecks(f.form), f.passes) << f.label;
  }
}

// An unknown role such as "supervisor" is shown as cashier and stays editable, so the owner can
// give that member a known role. The owner's row is the only one that is locked.
TEST(StaffChecksTest, RowsShowTheMembersRealRole) {
  struct Case {
    const char* role;
    const char* shown;
    bool editable;
  };
  for (const Case& c : QList<Case>{{"owner", "owner", false},
                                   {"manager", "manager", true},
                                   {"cashier", "cashier", true},
                                   {"supervisor", "cashier", true}}) {
    CloudStaffMember member;
    member.role = QString::fromLatin1(c.role);
    EXPECT_EQ(StaffState::shownRole(member), c.shown) << c.role;
    EXPECT_EQ(StaffState::isEditable(member), c.editable) << c.role;
  }
}

TEST_F(AccountStates, StaffInviteSendsTheFormAndReloads) {
  server.script(
      "POST", "/api/staff/list",
      devcloud::dataReply(R"({"staff":[{"id":"u1","full_name":"Owner","role":"owner","is_active":true}]})"));
  server.script("POST", "/api/staff/invite",
                devcloud::dataReply(R"({"user":{"id":"u2","full_name":"Ravi Kumar"},"inviteId":"i-1"})"));
  StaffState state(&client);
  state.setSession(session);
  runTask(state.load());
  ASSERT_EQ(state.members().size(), 1);

  // The name has one letter and fails the check, so the note explains what is needed and no
  // request goes out.
  EXPECT_FALSE(runTask(state.invite({"R", "9876543210", "ravi@shop.in", "secret12", "manager"})));
  EXPECT_EQ(state.note(), "Enter name, valid mobile, email, and an 8 character password.");
  EXPECT_TRUE(bodiesOf("POST", "/api/staff/invite").empty());

  // Name, mobile and e-mail are trimmed, but the password keeps its outer spaces, because trimming
  // would store a different password from the one typed.
  EXPECT_TRUE(
      runTask(state.invite({" Ravi Kumar ", " +919876543210 ", " ravi@shop.in ", " pass word ", "manager"})));
  const auto invites = bodiesOf("POST", "/api/staff/invite");
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_EQ(invites[0],
            Json::parse(R"({"full_name":"Ravi Kumar","phone":"+919876543210","email":"ravi@shop.in",)"
                        R"("role":"manager","password":" pass word "})"));
  // Without "inviteDelivery" the mode is empty.
  EXPECT_EQ(state.note(), "Invite created for Ravi Kumar. WhatsApp: .");
  // One explicit load and one after the successful invitation; the refused form caused none.
  EXPECT_EQ(bodiesOf("POST", "/api/staff/list").size(), 2u);
  EXPECT_FALSE(state.busy());

  server.script("POST", "/api/staff/invite",
                devcloud::messageReply(409, "Bad state: Mobile already registered."));
  EXPECT_FALSE(runTask(state.invite({"Ravi", "9876543210", "ravi@shop.in", "secret12", "cashier"})));
  EXPECT_EQ(state.note(), "Mobile already registered.");
}

TEST_F(AccountStates, StaffUpdatesSendOneChangeAndLeaveTheOwnerAlone) {
  server.script("POST", "/api/staff/list", devcloud::dataReply(R"({"staff":[]})"));
  server.script("PATCH", "/api/staff/update", devcloud::dataReply("{}"));
  StaffState state(&client);
  state.setSession(session);
  CloudStaffMember cashier{"u2", "Ravi", "9876543210", std::nullopt, "cashier", true};
  CloudStaffMember owner{"u1", "Asha", "9800000000", std::nullopt, "owner", true};
  // The member is passed in by the caller and need not be in the loaded list, which is empty here.
  // Each call sends only the field that has a value.
  runTask(state.update(cashier, QStringLiteral("manager"), std::nullopt));
  runTask(state.update(cashier, std::nullopt, false));
  // The requested role equals the current one, so there is nothing to send.
  runTask(state.update(cashier, QStringLiteral("cashier"), std::nullopt));  // no change
  runTask(state.update(owner, QStringLiteral("cashier"), std::nullopt));    // never the owner
  const auto updates = bodiesOf("PATCH", "/api/staff/update");
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0], Json::parse(R"({"userId":"u2","role":"manager"})"));
  EXPECT_EQ(updates[1], Json::parse(R"({"userId":"u2","isActive":false})"));
  // No load was asked for directly: each of the two sent updates caused one, and the two skipped
  // calls caused none.
  EXPECT_EQ(bodiesOf("POST", "/api/staff/list").size(), 2u);

  server.script("PATCH", "/api/staff/update", devcloud::messageReply(404, "Staff member not found."));
  // A refused update puts the server's sentence in the note, while a failed list load has its own
  // text, checked next.
  runTask(state.update(cashier, std::nullopt, false));
  EXPECT_EQ(state.note(), "Staff member not found.");

  server.script("POST", "/api/staff/list", devcloud::messageReply(500, "Bad state: Staff list is down."));
  runTask(state.load());
  EXPECT_EQ(state.loadError(), "Staff list is down.");
  state.setSession(std::nullopt);
  runTask(state.load());
  EXPECT_EQ(state.loadError(), "Sign in again before managing staff.");
}

// The profile page's state over the stored business and secure storage.
class ProfileStateTest : public AccountStates {
 protected:
  // Creates the business and then saves a changed copy over it. The connected flag goes into
  // storage, but no cookie does; a test that wants a working session must save one separately.
  void store(const QString& role, bool connected) {
    world.initializeBusiness();
    OfflineDatabaseState business = consistentBusiness();
    business.cloudSession.baseUrl = session.baseUrl;
    business.cloudSession.role = role;
    business.cloudSession.isConnected = connected;
    business.cloudSession.lastSyncedAt = DateTime::local(2025, 4, 1, 9, 30);
    world.offline.store.save(business);
  }
  WorkspaceWorld world;
};

// No business is stored, so the names come from the profile passed to the constructor and the
// remaining fields fall back to a dash or "unauthenticated".
TEST_F(ProfileStateTest, NothingStoredShowsTheFallbacks) {
  OwnerProfileState state(world.offline.repository, world.offline.sessionManager, world.profile);
  runTask(state.load());
  const ProfileView view = state.view();
  EXPECT_EQ(view.name, world.profile.ownerName);
  EXPECT_EQ(view.businessName, world.profile.businessName);
  EXPECT_EQ(account_text::emptyDash(view.phone), "-");
  EXPECT_EQ(view.role, "unauthenticated");
  EXPECT_FALSE(view.isOwner);
  EXPECT_EQ(view.deviceCode, "-");
  EXPECT_EQ(account_text::formatProfileDateTime(view.lastSyncedAt), "-");
}

TEST_F(ProfileStateTest, TheRestoredSessionDecidesConnectionAndOwner) {
  // The capital letter is deliberate: the owner check ignores case, while the shown role keeps the
  // stored spelling.
  store(QStringLiteral("Owner"), true);
  OwnerProfileState state(world.offline.repository, world.offline.sessionManager, world.profile);
  runTask(state.load());
  // No cookie in secure storage: not connected, whatever the stored flag says.
  EXPECT_FALSE(state.view().connected);
  EXPECT_FALSE(state.canManageSecurity());
  EXPECT_TRUE(state.view().isOwner);
  EXPECT_EQ(state.view().role, "Owner");

  // The state reads the cookie during a load, so a second load is needed before the connection
  // shows.
  runTask(world.offline.sessionManager.persistCloudAuthCookie(QStringLiteral("sid=abc")));
  runTask(state.load());
  EXPECT_TRUE(state.view().connected);
  EXPECT_TRUE(state.canManageSecurity());
  EXPECT_EQ(state.session()->authCookie, "sid=abc");
  EXPECT_EQ(state.view().deviceCode,
            QStringLiteral("Counter ") + consistentBusiness().deviceProfile.counterCode);
  EXPECT_EQ(account_text::formatProfileDateTime(state.view().lastSyncedAt), "01/04/2025 09:30");

  // The result is applied straight to the view, with no new load. The last value says whether the
  // new address still awaits verification: true keeps it as pending, and false, as in the second
  // call, clears it.
  state.applySecurityResult({"saved", "Asha", "", "new@shop.in", true});
  EXPECT_EQ(state.view().name, "Asha");
  EXPECT_EQ(account_text::emptyDash(state.view().phone), "-");
  EXPECT_EQ(state.view().pendingVerificationEmail.value_or(QString()), "new@shop.in");
  state.applySecurityResult({"saved", "Asha", "", "new@shop.in", false});
  EXPECT_FALSE(state.view().pendingVerificationEmail.has_value());
}

TEST_F(ProfileStateTest, AnEmptyRoleIsUnauthenticated) {
  // The connected flag is set and only the role is empty, so the text checked below comes from the
  // missing role and not from a missing business.
  store(QString(), true);
  OwnerProfileState state(world.offline.repository, world.offline.sessionManager, world.profile);
  runTask(state.load());
  EXPECT_EQ(state.view().role, "unauthenticated");
  EXPECT_FALSE(state.view().isOwner);
}
