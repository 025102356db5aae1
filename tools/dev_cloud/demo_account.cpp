/*
 * Installs the HTTP routes of an in-memory demo cloud, where owners register, sign in and work on
 * their own business data. installDemoAccount builds one DemoState, seeds it with the demo owner
 * and shop, and hands it to the route handlers, which keep it alive by shared ownership. A sign-in
 * route stores a random cookie value against an account index; sessionRoute later turns that
 * cookie back into an account and its business before calling the actual handler. Handlers that
 * touch the state run under its single mutex, so requests to them take turns. Answers to
 * successful requests are wrapped in a "data" object.
 */
#include "demo_account.h"

#include "demo_sync_records.h"
#include "support_routes.h"
#include "update_release.h"

#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace devcloud {
namespace {

using Json = nlohmann::ordered_json;

// One sign-in identity. The members are filled by position in installDemoAccount and in the
// register route, so a new or moved field must be matched in both places. `mobile` is what
// one-time-code sign-in compares, while `phone` is the contact number shown in the business
// profile; both start with the same value, and a profile edit changes `phone` alone.
struct Account {
  std::string userId;
  std::string tenantId;  // the business the account signs in to
  std::string role;
  std::string email;
  std::string password;
  std::string mobile;
  std::string businessName;
  std::string ownerName;
  std::string phone;
  std::string city;
  std::string state;
};

// One business's data in the cloud, changed only by its own signed-in owner: what one
// shop pushes, invites or dismisses no other shop ever sees.
struct Business {
  // The tag is handed straight on to the sync records. openBusiness builds the object inside the
  // map, so a Business never has to be copied or moved.
  explicit Business(std::string idTag) : sync(std::move(idTag)) {}
  DemoSyncRecords sync;
  Json notifications = Json::array();
  Json preferences = Json::object();
  Json staff = Json::array();
  Json devices = Json::array();
  // Moves between "active" and "pending_deletion" through the two deletion routes, which replace
  // the whole object each time.
  Json deletion = Json{{"status", "active"}, {"scheduledAt", nullptr}};
  Json activities = Json::array();
  Json referralSummary = Json::object();
  Json referralHistory = Json::array();
  Json walletSummary = Json::object();
  Json walletTransactions = Json::array();
};

struct DemoState {
  // Not recursive: code that already runs under it, such as a session handler, must not lock it
  // again.
  std::mutex mutex;
  DemoAccountOptions options;
  // Accounts are appended and never removed or reordered, because sessions refer to them by index.
  // Appending may move the elements, so a reference to one must not outlive the locked section
  // that took it.
  std::vector<Account> accounts;                // the demo owner first
  std::map<std::string, std::size_t> sessions;  // cookie value -> account index
  std::map<std::string, Business> businesses;   // by tenant id
  // Number 1 belongs to the demo owner's user-1 and tenant-1. The counter is shared: a first
  // registration takes user-2 and tenant-2, a staff invite after it takes user-3, and the next
  // registration takes user-4 and tenant-4.
  int nextId = 2;                               // of users, tenants and staff
};

// Writes two hex digits per byte, high half first, so byte 0xAF becomes "af" and 16 bytes give 32
// characters.
std::string randomHex(int bytes) {
  std::vector<unsigned char> buffer(bytes);
  RAND_bytes(buffer.data(), bytes);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : buffer) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Parsing runs with exceptions turned off, so malformed text yields a discarded value instead of a
// throw. That value, and valid JSON that is not an object such as `[1]`, both become an empty
// object, so handlers can look up keys without checking the type first.
Json parseBody(const RecordedRequest& request) {
  Json body = Json::parse(request.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

// A missing key and a value of another type both read as empty text: `{"phone": 98}` gives "" for
// "phone". Handlers therefore test for emptiness to reject either case, and use contains() where
// absent must differ from empty.
std::string textOf(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Reply jsonReply(int status, const Json& body) { return Reply{status, "application/json", body.dump(), {}}; }

Json businessProfileOf(const Account& account) {
  Json profile = Json::object();
  profile["businessName"] = account.businessName;
  profile["ownerName"] = account.ownerName;
  profile["email"] = account.email;
  profile["phone"] = account.phone;
  profile["city"] = account.city;
  profile["state"] = account.state;
  return profile;
}

// A successful sign-in: a new session cookie and the account's data.
Reply sessionReply(DemoState& state, std::size_t index, bool withDevice) {
  // The caller must hold the state mutex and pass a valid index, since the session table is
  // written here.
  const Account& account = state.accounts[index];
  const std::string cookie = randomHex(16);
  // Earlier sessions of the same account stay valid, so one owner can be signed in from several
  // places. An entry leaves the table at logout.
  state.sessions[cookie] = index;
  Json data = Json::object();
  data["userId"] = account.userId;
  data["tenantId"] = account.tenantId;
  data["role"] = account.role;
  // Present for one-time-code and recovery sign-ins, and for password sign-ins whose request has a
  // "posDevice" key. Registration leaves it out. The date is fixed and far ahead, so offline use
  // does not run out during a demo.
  if (withDevice) data["posDevice"] = Json{{"offlineAuthExpiresAt", "2099-01-01T00:00:00.000Z"}};
  data["businessProfile"] = businessProfileOf(account);
  Reply reply = jsonReply(200, Json{{"data", data}});
  // The name must stay the same as the one cookieValue searches for. `Path=/` makes the client
  // send the cookie to every route, and no expiry is set, so it lasts for the client's session.
  reply.setCookies.push_back("storvella_sid=" + cookie + "; Path=/; HttpOnly");
  return reply;
}

// Cuts the session value out of the Cookie header, up to the next semicolon or the end. In "a=1;
// storvella_sid=ab12; b=2" the name starts at 5 and is 14 long, the semicolon is at 23, and 23 - 5
// - 14 leaves the 4 characters "ab12". Without the cookie the result is empty, which matches no
// session because stored values have 32 characters.
std::string cookieValue(const RecordedRequest& request) {
  const std::string header = request.header("cookie");
  const std::string name = "storvella_sid=";
  const auto at = header.find(name);
  if (at == std::string::npos) return {};
  const auto end = header.find(';', at);
  return header.substr(at + name.size(),
                       end == std::string::npos ? std::string::npos : end - at - name.size());
}

Reply dataOf(const Json& data) { return jsonReply(200, Json{{"data", data}}); }

// What every new business starts with: a welcome, the default preferences, its owner as
// its only staff member, and a referral code and wallet of its own.
Business& openBusiness(DemoState& state, const Account& owner, const std::string& idTag,
                       const std::string& referralCode) {
  // try_emplace keeps an existing entry for the tenant, but the assignments below would still
  // reset its lists and summaries, so call this once per new tenant. The returned reference stays
  // valid when further businesses are added, as std::map does not move its entries.
  Business& business = state.businesses.try_emplace(owner.tenantId, idTag).first->second;
  business.notifications = Json::array({Json{{"id", "cn-1"},
                                             {"type", "announcement"},
                                             {"severity", "info"},
                                             {"title", "Welcome to Storvella"},
                                             {"message", "Your business is ready."},
                                             {"metadata", Json::object()},
                                             {"createdAt", nowUtcText()},
                                             {"dismissedAt", nullptr}}});
  // These keys are also the list of settings the PATCH route accepts: a key missing here is
  // ignored there, so a new preference has to be added here first.
  business.preferences =
      Json{{"lowStockEnabled", true},     {"syncFailedEnabled", true},       {"backupFailedEnabled", true},
           {"announcementEnabled", true}, {"updateAvailableEnabled", true},  {"systemEnabled", true},
           {"quietHoursEnabled", false},  {"quietHoursStart", nullptr},      {"quietHoursEnd", nullptr},
           {"timezone", "Asia/Kolkata"},  {"criticalBypassQuietHours", true}};
  // The owner's staff entry reuses the account's user id, so later user numbers must come from the
  // same counter to stay distinct within the staff list.
  business.staff = Json::array({Json{{"id", owner.userId},
                                     {"full_name", owner.ownerName},
                                     {"phone", owner.phone},
                                     {"email", owner.email},
                                     {"role", "owner"},
                                     {"is_active", true}}});
  business.referralSummary =
      Json{{"referralCode", referralCode},
           {"referralUrl", "http://127.0.0.1/r/" + referralCode},
           {"isEnabled", true},
           {"totalReferrals", 0},
           {"qualifiedReferrals", 0},
           {"totalPotentialReward", 0},
           {"activeCampaign",
            Json{{"name", "Festival referral week"}, {"description", nullptr}, {"bonusAmount", 250}}}};
  // A new wallet is empty with payouts switched off. The figures are plain stored values; no route
  // recalculates them from the transactions.
  business.walletSummary =
      Json{{"isEnabled", true},           {"availableBalance", 0},        {"totalCredits", 0},
           {"transactionCount", 0},       {"payoutEnabled", false},       {"minPayoutAmount", 500},
           {"pendingPayoutAmount", 0},    {"payoutAvailableAt", nullptr}, {"isPayoutLocked", false},
           {"payoutLockReason", nullptr}, {"payoutDailyCap", 5000},       {"payoutMonthlyCap", 50000},
           {"dailyPayoutUsed", 0},        {"monthlyPayoutUsed", 0}};
  return business;
}

// The demo shop: its products and customer, one counter, and a referral programme in
// its first weeks (one shop qualified, one under review, the wallet credited with the
// qualified reward).
void seedDemoBusiness(DemoState& state) {
  // Needs the demo account to be in the list already and the options to be stored, because the
  // owner's name is read from both.
  Business& business = openBusiness(state, state.accounts.front(), "", "DEMO100");
  business.sync.seedDemoShop();
  // Entry 0 is the welcome notice openBusiness has just written; only its text differs for the
  // demo shop.
  business.notifications[0]["message"] = "Your demo business is ready.";
  // No route adds a device, so a registered business lists none and the demo shop has none left
  // once this one is removed.
  business.devices = Json::array({Json{{"id", "dr-1"},
                                       {"title", "Counter A1"},
                                       {"counterLabel", "Counter A1"},
                                       {"signedInAs", state.options.ownerName},
                                       {"roleLabel", "Owner"},
                                       {"platformLabel", "Windows desktop"},
                                       {"appVersionLabel", ""},
                                       {"state", "active"},
                                       {"stateLabel", "Active"},
                                       {"lastActiveLabel", "Just now"},
                                       {"dataSafetyLabel", "All data synced"},
                                       {"canRemove", true},
                                       {"canTransfer", true},
                                       {"transferExpiresAtLabel", ""}}});
  // These totals are typed in, not computed, and must agree with the history below: two referrals
  // of 250 each make the potential 500, and one of them is qualified. Change the entries and the
  // totals together.
  business.referralSummary["totalReferrals"] = 2;
  business.referralSummary["qualifiedReferrals"] = 1;
  business.referralSummary["totalPotentialReward"] = 500;
  business.referralHistory = Json::array({Json{{"businessName", "Gupta Medical"},
                                               {"ownerName", "Ravi Gupta"},
                                               {"city", "Pune"},
                                               {"state", "Maharashtra"},
                                               {"rewardAmount", 250},
                                               {"status", "qualified"},
                                               {"reviewNotes", nullptr},
                                               {"createdAt", "2025-04-02T06:30:00.000Z"}},
                                          Json{{"businessName", "Shree Stationers"},
                                               {"ownerName", "Meena Shah"},
                                               {"city", "Nashik"},
                                               {"state", nullptr},
                                               {"rewardAmount", 250},
                                               {"status", "pending_review"},
                                               {"reviewNotes", "First bill awaited"},
                                               {"createdAt", "2025-04-10T09:15:00.000Z"}}});
  // Balance, credits and count mirror the single 250 credit listed below, which pays for the
  // qualified referral; the one under review adds nothing yet.
  business.walletSummary["availableBalance"] = 250;
  business.walletSummary["totalCredits"] = 250;
  business.walletSummary["transactionCount"] = 1;
  business.walletTransactions = Json::array({Json{{"transactionType", "referral_reward"},
                                                  {"direction", "credit"},
                                                  {"amount", 250},
                                                  {"description", "Reward for Gupta Medical"},
                                                  {"createdAt", "2025-04-03T10:00:00.000Z"}}});
}

// The signed-in account of a session request and its business.
struct SignedIn {
  // Built for one request while the mutex is held. The references point into shared containers, so
  // a handler must not store them or use them after it returns.
  DemoState& state;
  Account& account;
  Business& business;
};

// Puts the entry at the front, which keeps the list newest first; the activity route depends on
// that order when it cuts the list short. The time label is fixed text and does not age.
void addActivity(SignedIn& s, const std::string& title, const std::string& description) {
  Json& activities = s.business.activities;
  activities.insert(activities.begin(), Json{{"title", title},
                                             {"description", description},
                                             {"actorName", s.account.ownerName},
                                             {"actorRoleLabel", "Owner"},
                                             {"activityLabel", "Account"},
                                             {"occurredAtLabel", "Just now"}});
}

// The session routes: each needs a session cookie and answers from the business of the
// account that signed in.
using SessionHandler = std::function<Reply(SignedIn&, const Json& body)>;

// Wraps a handler so that it runs only for a known session. The lock is held until the handler has
// returned its reply, so handlers may change the state freely but should stay short.
void sessionRoute(DevCloudServer& server, const std::shared_ptr<DemoState>& state, const std::string& method,
                  const std::string& path, SessionHandler handler) {
  server.route(method, path, [state, handler](const RecordedRequest& request) {
    std::lock_guard lock(state->mutex);
    // A missing cookie, an unknown value and a session that was logged out all end in the same
    // 401, before the body is parsed.
    const auto session = state->sessions.find(cookieValue(request));
    if (session == state->sessions.end()) return messageReply(401, "Please sign in again.");
    Account& account = state->accounts[session->second];
    // at() throws if the tenant has no business. That cannot happen as long as each account gets
    // its business within the same locked step, or during installation, before a session for it
    // exists.
    SignedIn signedIn{*state, account, state->businesses.at(account.tenantId)};
    return handler(signedIn, parseBody(request));
  });
}

// The whole body goes to the business's own sync records, and whatever they answer becomes the
// "data" of the reply. Pulling works the same way.
Reply pushItems(SignedIn& s, const Json& body) { return dataOf(s.business.sync.push(body)); }

Reply pullChanges(SignedIn& s, const Json& body) { return dataOf(s.business.sync.pull(body)); }

// Reports a finished reconciliation with nothing to repair. The zeros are constants; just the
// received count comes from the business's records.
Reply reconcileSummary(SignedIn& s, const Json&) {
  return dataOf(Json{{"status", "completed"},
                     {"conflictCount", 0},
                     {"stuckCount", 0},
                     {"repairedMappingCount", 0},
                     {"negativeStockCount", 0},
                     {"outstandingMismatchCount", 0},
                     {"receivedItemCount", s.business.sync.receivedCount()}});
}

// Returns the first match, or null. The pointer leads into the array itself, so changes through it
// are kept, but it must not be used after an insert or erase on that array. A request without an
// id searches for empty text and finds nothing, since the stored records all carry ids.
Json* findById(Json& records, const std::string& id) {
  for (Json& record : records) {
    if (textOf(record, "id") == id) return &record;
  }
  return nullptr;
}

void installSessionRoutes(DevCloudServer& server, const std::shared_ptr<DemoState>& state) {
  sessionRoute(server, state, "POST", "/api/pos/sync/push", pushItems);
  sessionRoute(server, state, "POST", "/api/pos/sync/pull", pullChanges);
  sessionRoute(server, state, "POST", "/api/pos/sync/reconcile", reconcileSummary);

  // Here POST reads and PATCH changes on the same path, a pattern the preferences and devices
  // routes share.
  sessionRoute(server, state, "POST", "/api/pos/notifications", [](SignedIn& s, const Json&) {
    return dataOf(Json{{"notifications", s.business.notifications}});
  });
  sessionRoute(server, state, "PATCH", "/api/pos/notifications", [](SignedIn& s, const Json& body) {
    Json* notification = findById(s.business.notifications, textOf(body, "notificationId"));
    if (notification == nullptr) return messageReply(404, "Notification not found.");
    // A dismissed notice stays in the list and is marked by its time. When "dismissed" is false or
    // absent the notice is left as it is and the reply is still a success.
    if (body.value("dismissed", false)) (*notification)["dismissedAt"] = nowUtcText();
    return dataOf(Json::object());
  });
  sessionRoute(server, state, "POST", "/api/pos/notification-preferences",
               [](SignedIn& s, const Json&) { return dataOf(s.business.preferences); });
  sessionRoute(server, state, "PATCH", "/api/pos/notification-preferences",
               [](SignedIn& s, const Json& body) {
                 // Merges the request into the stored settings: keys left out keep their values,
                 // and unknown ones are dropped. Sending quietHoursEnabled together with a key "x"
                 // changes the first and ignores the second. Null is stored like any other value,
                 // which lets quiet hours be cleared.
                 for (const auto& [key, value] : body.items()) {
                   if (s.business.preferences.contains(key)) s.business.preferences[key] = value;
                 }
                 return dataOf(s.business.preferences);
               });

  sessionRoute(server, state, "POST", "/api/staff/list", [](SignedIn& s, const Json&) {
    return dataOf(Json{{"staff", s.business.staff}});
  });
  sessionRoute(server, state, "PATCH", "/api/staff/update", [](SignedIn& s, const Json& body) {
    Json* member = findById(s.business.staff, textOf(body, "userId"));
    if (member == nullptr) return messageReply(404, "Staff member not found.");
    // The contains() checks make partial updates possible and are also required: reading an absent
    // key from a const JSON object with [] is not allowed. Note the differing names, "isActive" in
    // the request and "is_active" in the record.
    if (body.contains("role")) (*member)["role"] = body["role"];
    if (body.contains("isActive")) (*member)["is_active"] = body["isActive"];
    return dataOf(Json::object());
  });
  sessionRoute(server, state, "POST", "/api/staff/invite", [](SignedIn& s, const Json& body) {
    // Checked before a number is drawn, so a refused invite uses up no id.
    if (textOf(body, "full_name").empty() || textOf(body, "phone").empty()) {
      return messageReply(400, "Enter the staff member's name and phone.");
    }
    // An invite creates a staff record but no Account, so the invited person cannot sign in. The
    // role falls back to "cashier" when none is given.
    Json member{{"id", "user-" + std::to_string(s.state.nextId++)},
                {"full_name", textOf(body, "full_name")},
                {"phone", textOf(body, "phone")},
                {"email", textOf(body, "email")},
                {"role", textOf(body, "role").empty() ? "cashier" : textOf(body, "role")},
                {"is_active", true}};
    s.business.staff.push_back(member);
    addActivity(s, "Staff invited", textOf(body, "full_name") + " was invited.");
    // The reply names SMS as the delivery mode, though this handler sends no message.
    return dataOf(Json{{"user", member}, {"inviteDelivery", Json{{"mode", "sms"}}}});
  });

  sessionRoute(server, state, "POST", "/api/settings/devices", [](SignedIn& s, const Json&) {
    return dataOf(Json{{"devices", s.business.devices}});
  });
  sessionRoute(server, state, "PATCH", "/api/settings/devices", [](SignedIn& s, const Json& body) {
    const std::string id = textOf(body, "deviceRecordId");
    Json* device = findById(s.business.devices, id);
    if (device == nullptr) return messageReply(404, "Device not found.");
    // A transfer changes just the label and leaves the device listed. Any other action falls
    // through to the removal below.
    if (textOf(body, "action") == "start_transfer") {
      (*device)["transferExpiresAtLabel"] = "Expires in 24 hours";
      return dataOf(Json::object());
    }
    // remove_if moves the devices to keep to the front and erase cuts off the rest. `device`
    // points into this array and must not be used from here on.
    s.business.devices.erase(std::remove_if(s.business.devices.begin(), s.business.devices.end(),
                                            [&](const Json& d) { return textOf(d, "id") == id; }),
                             s.business.devices.end());
    return dataOf(Json::object());
  });

  sessionRoute(server, state, "PATCH", "/api/settings/profile", [](SignedIn& s, const Json& body) {
    Account& owner = s.account;
    // Must be worked out before the e-mail is overwritten below; afterwards the two would be equal
    // and the reply would report no change. Sending the current address again counts as unchanged.
    const bool emailChanged = body.contains("email") && textOf(body, "email") != owner.email;
    if (body.contains("full_name")) owner.ownerName = textOf(body, "full_name");
    if (body.contains("phone")) owner.phone = textOf(body, "phone");
    if (emailChanged) owner.email = textOf(body, "email");
    // Takes effect at the next password sign-in. Existing sessions go on, because they hold the
    // account's index and not its credentials.
    if (body.contains("password")) owner.password = textOf(body, "password");
    // Logged after the edits, so the entry carries the new owner name if it was changed.
    addActivity(s, "Account updated", "Account security settings were saved.");
    return dataOf(
        Json{{"emailVerificationSent", emailChanged}, {"passwordUpdated", body.contains("password")}});
  });
  sessionRoute(server, state, "POST", "/api/settings/activity", [](SignedIn& s, const Json& body) {
    // Eight entries unless the request asks otherwise. As the list is newest first, a limit of 2
    // on three entries returns the two latest, and a limit beyond the length returns them all.
    const std::size_t limit = body.value("limit", 8);
    Json recent = Json::array();
    for (const Json& item : s.business.activities) {
      if (recent.size() >= limit) break;
      recent.push_back(item);
    }
    return dataOf(Json{{"activities", recent}});
  });

  sessionRoute(server, state, "POST", "/api/account/deletion-status", [](SignedIn& s, const Json&) {
    return dataOf(Json{{"accountDeletion", s.business.deletion}});
  });
  // Account deletion: the owner confirms with the business name; the account stays
  // usable for the grace period, and a scheduled deletion can be withdrawn.
  sessionRoute(server, state, "POST", "/api/account/delete-request", [](SignedIn& s, const Json& body) {
    // The text must equal the business name exactly, including case and spaces. This comes before
    // the status check, so a wrong name gives 400 even while a deletion is pending.
    if (textOf(body, "confirmationText") != s.account.businessName)
      return messageReply(400, "Business name confirmation does not match.");
    if (textOf(s.business.deletion, "status") == "pending_deletion")
      return messageReply(409, "Account deletion is already scheduled.");
    // Only the status is recorded: the date is fixed and no code here carries the deletion out.
    // "graceDays" exists just while a deletion is pending, because cancelling writes an object
    // without it.
    s.business.deletion =
        Json{{"status", "pending_deletion"}, {"scheduledAt", "2099-01-01T00:00:00.000Z"}, {"graceDays", 30}};
    addActivity(s, "Account deletion requested", "Deletion was scheduled after the grace period.");
    return dataOf(Json{{"accountDeletion", s.business.deletion}});
  });
  sessionRoute(server, state, "POST", "/api/account/cancel-delete-request", [](SignedIn& s, const Json&) {
    // Cancelling is refused unless a deletion is pending, so a repeated cancel gets 409 and adds
    // no second activity entry.
    if (textOf(s.business.deletion, "status") != "pending_deletion")
      return messageReply(409, "No account deletion is scheduled.");
    s.business.deletion = Json{{"status", "active"}, {"scheduledAt", nullptr}};
    addActivity(s, "Account deletion cancelled", "The scheduled deletion was withdrawn.");
    return dataOf(Json{{"accountDeletion", s.business.deletion}});
  });

  sessionRoute(server, state, "GET", "/api/referrals/summary", [](SignedIn& s, const Json&) {
    return dataOf(Json{{"summary", s.business.referralSummary}});
  });
  sessionRoute(server, state, "GET", "/api/referrals/history", [](SignedIn& s, const Json&) {
    const Json& items = s.business.referralHistory;
    // The total is the length of the list sent along, 2 for the demo shop and 0 for a newly
    // registered one. There is no paging.
    return dataOf(Json{{"history", Json{{"items", items}, {"total", items.size()}}}});
  });
  sessionRoute(server, state, "GET", "/api/wallet/summary", [](SignedIn& s, const Json&) {
    return dataOf(Json{{"summary", s.business.walletSummary}});
  });
  sessionRoute(server, state, "GET", "/api/wallet/transactions", [](SignedIn& s, const Json&) {
    const Json& items = s.business.walletTransactions;
    return dataOf(Json{{"transactions", Json{{"items", items}, {"total", items.size()}}}});
  });
}

// ---- Help requests ----
// The signed-in owner's support e-mails and bug reports: checked as the help page
// checks them and counted, nothing else is kept (they may quote the shop's details).
void installSupportRoutes(DevCloudServer& server, const std::shared_ptr<DemoState>& state) {
  // One counter serves both routes and all businesses: an e-mail followed by a bug report gives
  // support-1 and then bug-2. It needs no lock of its own because sessionRoute holds the state
  // mutex around both handlers. A refused request does not advance it.
  auto received = std::make_shared<int>(0);
  sessionRoute(server, state, "POST", kSupportEmailPath, [received](SignedIn&, const Json& body) {
    // Counts bytes, not letters: 9 are refused and 10 pass, and text outside ASCII gets there with
    // fewer characters.
    if (textOf(body, "message").size() < 10) return messageReply(400, "Write a longer message.");
    return dataOf(Json{{"ticketId", "support-" + std::to_string(++*received)}});
  });
  sessionRoute(server, state, "POST", kSupportBugPath, [received](SignedIn&, const Json& body) {
    if (textOf(body, "what_happened").empty()) return messageReply(400, "Describe what happened.");
    return dataOf(Json{{"ticketId", "bug-" + std::to_string(++*received)}});
  });
}

}  // namespace

// Call it once for a server, before sign-ins are expected. The options are copied, so the caller's
// object need not outlive the call.
void installDemoAccount(DevCloudServer& server, const DemoAccountOptions& options) {
  auto state = std::make_shared<DemoState>();
  state->options = options;
  // The mobile number is given twice on purpose of position: first as the sign-in number, then as
  // the contact phone. This account must come first, since seeding and device recovery both take
  // the first entry as the demo owner.
  state->accounts.push_back(Account{"user-1", "tenant-1", "owner", options.email, options.password,
                                    options.mobile, options.businessName, options.ownerName, options.mobile,
                                    "Pune", "Maharashtra"});
  seedDemoBusiness(*state);
  // Sign-in requests carry passwords and one-time codes: the demo keeps none of them.
  server.keepRequests(0);
  installSessionRoutes(server, state);
  installSupportRoutes(server, state);
  // These routes get a default release and no account state, so they work apart from sessions and
  // businesses.
  installUpdateRoutes(server, UpdateRelease{});

  server.route("POST", "/api/auth/login", [state](const RecordedRequest& request) {
    const Json body = parseBody(request);
    std::lock_guard lock(state->mutex);
    // E-mail and password must both match exactly on the same account. An unknown address and a
    // wrong password get the same answer.
    for (std::size_t i = 0; i < state->accounts.size(); ++i) {
      const Account& account = state->accounts[i];
      if (account.email == textOf(body, "email") && account.password == textOf(body, "password")) {
        return sessionReply(*state, i, body.contains("posDevice"));
      }
    }
    return messageReply(401, "Invalid email or password.");
  });

  server.route("POST", "/api/auth/otp/start", [state](const RecordedRequest& request) {
    const Json body = parseBody(request);
    std::lock_guard lock(state->mutex);
    const std::string mobile = textOf(body, "mobile");
    // Also protects the substr below, which needs at least four characters. With 9876543210 the
    // mask reads "******3210"; the six stars are fixed, whatever the length.
    if (mobile.size() < 10) return messageReply(400, "Enter a valid mobile number.");
    // No account is looked up and no code is sent: the verify route compares with the code from
    // the options. The resend time lies in the past, so no waiting period applies.
    Json data{{"maskedMobile", "******" + mobile.substr(mobile.size() - 4)},
              {"resendAvailableAt", "2000-01-01T00:00:00.000Z"}};
    return jsonReply(200, Json{{"data", data}});
  });

  server.route("POST", "/api/auth/otp/verify", [state](const RecordedRequest& request) {
    const Json body = parseBody(request);
    std::lock_guard lock(state->mutex);
    // One configured code serves every account and is not used up. It is checked before the
    // number, so a wrong code gives 400 even for an unknown mobile, and a right code with an
    // unknown mobile gives 404.
    if (textOf(body, "otp") != state->options.otp) return messageReply(400, "Invalid OTP.");
    for (std::size_t i = 0; i < state->accounts.size(); ++i) {
      if (state->accounts[i].mobile == textOf(body, "mobile")) return sessionReply(*state, i, true);
    }
    return messageReply(404, "No account uses this mobile number.");
  });

  server.route("POST", "/api/auth/register", [state](const RecordedRequest& request) {
    const Json body = parseBody(request);
    std::lock_guard lock(state->mutex);
    const std::string email = textOf(body, "email");
    // Seven bytes are refused and eight accepted. All checks come before the id is drawn, so a
    // failed registration leaves the state untouched.
    if (email.empty() || textOf(body, "password").size() < 8) {
      return messageReply(400, "Enter an email and a password of at least 8 characters.");
    }
    if (textOf(body, "password") != textOf(body, "confirm_password"))
      return messageReply(400, "Passwords do not match.");
    for (const Account& account : state->accounts) {
      if (account.email == email) return messageReply(409, "An account with this email already exists.");
    }
    // A new owner opens a new business: nothing of the demo shop or any other comes along.
    const std::string id = std::to_string(state->nextId++);
    // The account has to be in the list before openBusiness reads it. Both steps happen under one
    // lock, so no request can see an account without its business.
    state->accounts.push_back(Account{"user-" + id, "tenant-" + id, "owner", email, textOf(body, "password"),
                                      textOf(body, "phone"), textOf(body, "business_name"),
                                      textOf(body, "owner_name"), textOf(body, "phone"), textOf(body, "city"),
                                      textOf(body, "state")});
    // With id 2 the tenant is tenant-2, the sync tag "t2-" and the referral code "SHOP2", which
    // keeps them distinct from those of other registrations.
    openBusiness(*state, state->accounts.back(), "t" + id + "-", "SHOP" + id);
    // The new owner is signed in at once; the index is that of the account just appended.
    return sessionReply(*state, state->accounts.size() - 1, false);
  });

  server.route("POST", "/api/auth/device-recovery", [state](const RecordedRequest& request) {
    const Json body = parseBody(request);
    std::lock_guard lock(state->mutex);
    if (textOf(body, "recoveryId").empty()) return messageReply(400, "Recovery request not found.");
    // Both steps of recovery share this path: "start" shows where the code would go, and any other
    // action is taken as the confirmation.
    if (textOf(body, "action") == "start") {
      // The configured mobile needs at least four characters. With fewer, the unsigned subtraction
      // wraps around and substr throws.
      Json data{
          {"maskedOwnerMobile", "******" + state->options.mobile.substr(state->options.mobile.size() - 4)},
          {"resendAvailableAt", "2000-01-01T00:00:00.000Z"}};
      return jsonReply(200, Json{{"data", data}});
    }
    if (textOf(body, "otp") != state->options.otp) return messageReply(400, "Invalid OTP.");
    // Index 0 is the demo owner, so recovery signs in to the demo shop and not to a registered
    // business.
    return sessionReply(*state, 0, true);
  });

  server.route("POST", "/api/auth/logout", [state](const RecordedRequest& request) {
    std::lock_guard lock(state->mutex);
    // Ends this session alone and leaves the account's others open. Erasing an unknown or empty
    // value does nothing, so logging out twice succeeds both times.
    state->sessions.erase(cookieValue(request));
    return jsonReply(200, Json{{"data", Json::object()}});
  });
}

}  // namespace devcloud
