// The signed-in business's calls. They share one shape: a session call to a fixed
// endpoint with its default error text, and a reader for the payload.
#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"

namespace {

// Covers just the verbs the table below needs; call() turns each one into a transport helper.
enum class Method { get, post, patch };

// One row of the endpoint table. The rows are namespace-scope constants, so the coroutines below
// can hold an Endpoint by reference across a suspension; a row built as a local or a temporary
// would not be safe to pass that way.
struct Endpoint {
  Method method;
  const char* path;
  // Handed to the transport with each call as the default message for a failure.
  const char* defaultError;
};

// clang-format off
constexpr Endpoint kFetchNotifications{Method::post, "/api/pos/notifications", "Unable to load notifications."};
// Same path as the fetch above; the verb alone separates reading the list (POST) from updating a
// receipt (PATCH).
constexpr Endpoint kMarkNotificationRead{Method::patch, "/api/pos/notifications", "Unable to update notification receipt."};
constexpr Endpoint kFetchPreferences{Method::post, "/api/pos/notification-preferences", "Unable to load notification preferences."};
// Fetch and save share a path and a reply shape, so both go through the same fromJson.
constexpr Endpoint kSavePreferences{Method::patch, "/api/pos/notification-preferences", "Unable to save notification preferences."};
constexpr Endpoint kFetchStaff{Method::post, "/api/staff/list", "Unable to load staff members."};
constexpr Endpoint kUpdateStaff{Method::patch, "/api/staff/update", "Unable to update staff member."};
constexpr Endpoint kInviteStaff{Method::post, "/api/staff/invite", "Unable to invite staff member."};
constexpr Endpoint kFetchDevices{Method::post, "/api/settings/devices", "Unable to load active devices."};
// Verb and path equal those of kStartTransfer. On the wire the two differ only in the body, so
// they are separate rows for the sake of their error texts.
constexpr Endpoint kRevokeDevice{Method::patch, "/api/settings/devices", "Unable to remove device access."};
constexpr Endpoint kStartTransfer{Method::patch, "/api/settings/devices", "Unable to start device transfer."};
constexpr Endpoint kUpdateProfile{Method::patch, "/api/settings/profile", "Unable to save account security settings."};
constexpr Endpoint kFetchActivity{Method::post, "/api/settings/activity", "Unable to load recent activity."};
constexpr Endpoint kDeletionStatus{Method::post, "/api/account/deletion-status", "Unable to load account deletion status."};
constexpr Endpoint kRequestDeletion{Method::post, "/api/account/delete-request", "Unable to request account deletion."};
constexpr Endpoint kCancelDeletion{Method::post, "/api/account/cancel-delete-request", "Unable to cancel account deletion."};
constexpr Endpoint kReferralSummary{Method::get, "/api/referrals/summary", "Unable to load referral summary."};
// The page is part of the constant path, so fetching a later page would need a path built for each
// call.
constexpr Endpoint kReferralHistory{Method::get, "/api/referrals/history?page=1", "Unable to load referral history."};
constexpr Endpoint kWalletSummary{Method::get, "/api/wallet/summary", "Unable to load wallet summary."};
constexpr Endpoint kWalletTransactions{Method::get, "/api/wallet/transactions?page=1", "Unable to load wallet transactions."};
// clang-format on

// The notification and activity lists ask for a fixed number of entries.
constexpr int kNotificationLimit = 50;
// Goes out as "limit" in the request body, so the cut is left to the server; nothing here trims a
// longer reply.
constexpr int kActivityLimit = 8;

// Picks the transport helper for the endpoint's verb and returns that helper's task. It is not a
// coroutine and awaits nothing itself; fetch and perform do the waiting.
QCoro::Task<Json> call(QNetworkAccessManager& http, const Endpoint& endpoint, Json body,
                       LocalCloudSession session) {
  const QString error = QString::fromUtf8(endpoint.defaultError);
  const QString path = QString::fromUtf8(endpoint.path);
  switch (endpoint.method) {
    // The body is not passed on for a GET, so whatever a caller supplies is dropped. Parameters
    // for these endpoints belong in the path.
    case Method::get: return cloud::getData(http, error, path, std::move(session));
    case Method::patch: return cloud::patchData(http, std::move(body), error, path, std::move(session));
    // POST leaves the switch and reaches the return below, which gives the function a result on
    // every path. A new Method without its own case would also end up there and be posted.
    case Method::post: break;
  }
  return cloud::postData(http, std::move(body), error, path, std::move(session));
}

// One call whose payload is read by `read`.
template <class T>
QCoro::Task<T> fetch(QNetworkAccessManager& http, const Endpoint& endpoint, Json body,
                     LocalCloudSession session, T (*read)(const Json&)) {
  // Held in a local so the task stays alive in this coroutine's frame until the await has
  // finished.
  QCoro::Task<Json> calling = call(http, endpoint, std::move(body), std::move(session));
  const Json data = co_await calling;
  // T is deduced from the reader, so passing readStaff makes this a task of
  // QList<CloudStaffMember>. An exception from the call or the reader reaches whoever awaits that
  // task.
  co_return read(data);
}

// One call whose payload is not read.
QCoro::Task<void> perform(QNetworkAccessManager& http, const Endpoint& endpoint, Json body,
                          LocalCloudSession session) {
  QCoro::Task<Json> calling = call(http, endpoint, std::move(body), std::move(session));
  // The payload is thrown away, but the await is still needed: without it a failed call would look
  // like a completed one.
  co_await calling;
}

// T appears only in the return type, so each use must name it.
template <class T>
QList<T> listAt(const Json& data, const char* key) {
  return cloud::listOf<T>(json::field(data, key));
}

// The readers from here on share one signature, payload in and typed result out, because fetch
// takes them as plain function pointers. A lambda with captures would not fit.
CloudNotificationResult readNotifications(const Json& data) {
  return {listAt<CloudNotificationItem>(data, "notifications")};
}
QList<CloudStaffMember> readStaff(const Json& data) { return listAt<CloudStaffMember>(data, "staff"); }
QList<CloudBusinessDevice> readDevices(const Json& data) {
  return listAt<CloudBusinessDevice>(data, "devices");
}
QList<CloudBusinessActivityItem> readActivity(const Json& data) {
  return listAt<CloudBusinessActivityItem>(data, "activities");
}
// Joins two parts of the payload: the staff member under "user" and the text at "inviteDelivery",
// then "mode".
CloudStaffInviteResult readInvite(const Json& data) {
  const Json delivery = cloud::map(json::field(data, "inviteDelivery"));
  return {CloudStaffMember::fromJson(cloud::map(json::field(data, "user"))), cloud::textAt(delivery, "mode")};
}
// The two flags are passed by position and come from the same helper, so swapping them would still
// compile and report the wrong change.
CloudAccountProfileUpdateResult readProfileUpdate(const Json& data) {
  return {cloud::flag(json::field(data, "emailVerificationSent")),
          cloud::flag(json::field(data, "passwordUpdated"))};
}
// Shared by the status, request and cancel calls, so a change to the key or the parsing affects
// all three.
CloudAccountDeletionState readDeletion(const Json& data) {
  return CloudAccountDeletionState::fromJson(cloud::map(json::field(data, "accountDeletion")));
}
CloudReferralSummary readReferralSummary(const Json& data) {
  return CloudReferralSummary::fromJson(cloud::map(json::field(data, "summary")));
}
CloudReferralHistoryResult readReferralHistory(const Json& data) {
  return CloudReferralHistoryResult::fromJson(cloud::map(json::field(data, "history")));
}
// Uses the same "summary" key as the referral reader, but a different endpoint and result type.
CloudWalletSummary readWalletSummary(const Json& data) {
  return CloudWalletSummary::fromJson(cloud::map(json::field(data, "summary")));
}
CloudWalletTransactionsResult readWalletTransactions(const Json& data) {
  return CloudWalletTransactionsResult::fromJson(cloud::map(json::field(data, "transactions")));
}

// Puts `value` trimmed under `key` unless it is blank.
void putTrimmedIfNotBlank(Json& body, const char* key, const QString& value) {
  // The trimmed text is both tested and stored. "  Pune " is stored as "Pune", while "   " adds no
  // key at all, which differs from sending an empty string.
  const QString trimmed = value.trimmed();
  if (!trimmed.isEmpty()) body[key] = json::fromText(trimmed);
}

}  // namespace

// The body is {"limit": 50}. The returned task comes straight from fetch, with no extra coroutine
// around it.
QCoro::Task<CloudNotificationResult> HttpCloudSyncClient::fetchNotifications(LocalCloudSession session) {
  return fetch(http_, kFetchNotifications, Json{{"limit", kNotificationLimit}}, std::move(session),
               readNotifications);
}

QCoro::Task<void> HttpCloudSyncClient::markNotificationRead(bool dismissed, QString notificationId,
                                                            LocalCloudSession session) {
  Json body = Json::object();
  body["notificationId"] = json::fromText(notificationId);
  // Written even when false, so the request always states which of the two updates is meant.
  body["dismissed"] = dismissed;
  return perform(http_, kMarkNotificationRead, std::move(body), std::move(session));
}

QCoro::Task<CloudNotificationPreferences> HttpCloudSyncClient::fetchNotificationPreferences(
    LocalCloudSession session) {
  // No reader is needed, as fromJson already has the signature fetch expects and the payload is
  // not wrapped in a key.
  return fetch(http_, kFetchPreferences, Json::object(), std::move(session),
               CloudNotificationPreferences::fromJson);
}

QCoro::Task<CloudNotificationPreferences> HttpCloudSyncClient::saveNotificationPreferences(
    CloudNotificationPreferences preferences, LocalCloudSession session) {
  // The body is the full set from toJson, not just the changed settings, so callers should start
  // from fetched preferences.
  return fetch(http_, kSavePreferences, preferences.toJson(), std::move(session),
               CloudNotificationPreferences::fromJson);
}

QCoro::Task<QList<CloudStaffMember>> HttpCloudSyncClient::fetchStaffMembers(LocalCloudSession session) {
  return fetch(http_, kFetchStaff, Json::object(), std::move(session), readStaff);
}

QCoro::Task<void> HttpCloudSyncClient::updateStaffMember(QString userId, std::optional<QString> role,
                                                         std::optional<bool> isActive,
                                                         LocalCloudSession session) {
  Json body = Json::object();
  body["userId"] = json::fromText(userId);
  if (role) body["role"] = json::fromText(*role);
  // Tests whether a value was given, not what it is. An optional holding false still sends
  // "isActive": false, which is how a member is deactivated.
  if (isActive) body["isActive"] = *isActive;
  return perform(http_, kUpdateStaff, std::move(body), std::move(session));
}

QCoro::Task<CloudStaffInviteResult> HttpCloudSyncClient::inviteStaffMember(QString fullName, QString phone,
                                                                           QString email, QString role,
                                                                           QString password,
                                                                           LocalCloudSession session) {
  Json body = Json::object();
  // These keys are written even when the trimmed text is empty, unlike in updateAccountProfile, so
  // blank input is left for the server to judge.
  body["full_name"] = json::fromText(fullName.trimmed());
  body["phone"] = json::fromText(phone.trimmed());
  body["email"] = json::fromText(email.trimmed());
  body["role"] = json::fromText(role);
  // Not trimmed, because spaces can be a real part of a password.
  body["password"] = json::fromText(password);
  return fetch(http_, kInviteStaff, std::move(body), std::move(session), readInvite);
}

QCoro::Task<QList<CloudBusinessDevice>> HttpCloudSyncClient::fetchBusinessDevices(LocalCloudSession session) {
  return fetch(http_, kFetchDevices, Json::object(), std::move(session), readDevices);
}

// Sends the record id alone; the missing "action" key is what sets this request apart from a
// transfer.
QCoro::Task<void> HttpCloudSyncClient::revokeBusinessDevice(QString deviceRecordId,
                                                            LocalCloudSession session) {
  Json body = Json::object();
  body["deviceRecordId"] = json::fromText(deviceRecordId);
  return perform(http_, kRevokeDevice, std::move(body), std::move(session));
}

QCoro::Task<void> HttpCloudSyncClient::startBusinessDeviceTransfer(QString deviceRecordId,
                                                                   LocalCloudSession session) {
  Json body = Json::object();
  body["deviceRecordId"] = json::fromText(deviceRecordId);
  // The server can tell a transfer from a removal only by this value, so losing it would turn this
  // into the same request as revokeBusinessDevice.
  body["action"] = "start_transfer";
  return perform(http_, kStartTransfer, std::move(body), std::move(session));
}

QCoro::Task<CloudAccountProfileUpdateResult> HttpCloudSyncClient::updateAccountProfile(
    QString email, QString fullName, std::optional<QString> password, QString phone,
    LocalCloudSession session) {
  Json body = Json::object();
  // A blank field is left out instead of sent as empty. With only the phone filled in, the body
  // holds just "phone".
  putTrimmedIfNotBlank(body, "full_name", fullName);
  putTrimmedIfNotBlank(body, "phone", phone);
  putTrimmedIfNotBlank(body, "email", email);
  // Only a truly empty password counts as not given; one made of spaces is sent unchanged.
  if (password && !password->isEmpty()) body["password"] = json::fromText(*password);
  return fetch(http_, kUpdateProfile, std::move(body), std::move(session), readProfileUpdate);
}

QCoro::Task<QList<CloudBusinessActivityItem>> HttpCloudSyncClient::fetchBusinessActivity(
    LocalCloudSession session) {
  return fetch(http_, kFetchActivity, Json{{"limit", kActivityLimit}}, std::move(session), readActivity);
}

QCoro::Task<CloudAccountDeletionState> HttpCloudSyncClient::fetchAccountDeletionStatus(
    LocalCloudSession session) {
  return fetch(http_, kDeletionStatus, Json::object(), std::move(session), readDeletion);
}

QCoro::Task<CloudAccountDeletionState> HttpCloudSyncClient::requestAccountDeletion(
    QString confirmationText, std::optional<QString> reason, LocalCloudSession session) {
  Json body = Json::object();
  // Always present, so an empty confirmation still reaches the server and is not stopped here.
  body["confirmationText"] = json::fromText(confirmationText.trimmed());
  // Two checks in a row: no reason given, or one that is blank after trimming, both leave the key
  // out.
  if (reason) putTrimmedIfNotBlank(body, "reason", *reason);
  return fetch(http_, kRequestDeletion, std::move(body), std::move(session), readDeletion);
}

QCoro::Task<CloudAccountDeletionState> HttpCloudSyncClient::cancelAccountDeletion(LocalCloudSession session) {
  return fetch(http_, kCancelDeletion, Json::object(), std::move(session), readDeletion);
}

QCoro::Task<CloudReferralSummary> HttpCloudSyncClient::fetchReferralSummary(LocalCloudSession session) {
  // Passes a default Json because fetch needs a body argument; call() ignores it for GET. The
  // three calls below do the same.
  return fetch(http_, kReferralSummary, Json(), std::move(session), readReferralSummary);
}

QCoro::Task<CloudReferralHistoryResult> HttpCloudSyncClient::fetchReferralHistory(LocalCloudSession session) {
  return fetch(http_, kReferralHistory, Json(), std::move(session), readReferralHistory);
}

QCoro::Task<CloudWalletSummary> HttpCloudSyncClient::fetchWalletSummary(LocalCloudSession session) {
  return fetch(http_, kWalletSummary, Json(), std::move(session), readWalletSummary);
}

QCoro::Task<CloudWalletTransactionsResult> HttpCloudSyncClient::fetchWalletTransactions(
    LocalCloudSession session) {
  return fetch(http_, kWalletTransactions, Json(), std::move(session), readWalletTransactions);
}
