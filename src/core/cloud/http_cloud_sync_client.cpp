/*
 * Signs a counter in to the cloud by password, OTP, registration or device recovery, and signs it
 * out again. The sign-in calls build a JSON body, first awaiting proofFor where a device takes
 * part, and post it through postSignIn. Replies that open a session go through readSessionReply,
 * with SessionReplyRules holding what differs between them; replies that only announce a sent OTP
 * go through cloud::judge. When login or verifyOtpLogin throws CloudDeviceRecoveryRequired, its
 * recovery id is what startDeviceRecovery and then recoverLostDevice take. The session is handed
 * back in the result, not kept here.
 */
#include "core/cloud/http_cloud_sync_client.h"

#include <QNetworkAccessManager>

#include "core/cloud/cloud_transport.h"
#include "core/security/device_identity_service.h"
#include "core/support/app_config.h"
#include "core/values/state_error.h"

namespace {

const QString kCookieMissing = QStringLiteral("Cloud session cookie was not returned.");

// The counter's "posDevice" block: five identity keys, then the proof when there is one.
Json posDeviceBlock(const LocalDeviceProfile& device, const std::optional<DeviceIdentityProof>& proof) {
  Json block = Json::object();
  block["deviceId"] = json::fromText(device.deviceId);
  block["counterCode"] = json::fromText(device.counterCode);
  // Counter code "A1" is shown as "Counter A1".
  block["deviceName"] = json::fromText(QStringLiteral("Counter ") + device.counterCode);
  block["platform"] = "windows-desktop";
  block["appVersion"] = json::fromText(AppConfig::appVersion());
  // Without a proof the three keys are left out altogether, not sent as null.
  if (proof) {
    block["fingerprintHash"] = json::fromText(proof->fingerprintHash);
    block["fingerprintVersion"] = proof->fingerprintVersion;
    block["deviceKeyProof"] = json::fromText(proof->deviceKeyProof);
  }
  return block;
}

QCoro::Task<CloudHttpReply> postSignIn(QNetworkAccessManager& http, QString baseUrl, QString path,
                                       Json body) {
  // No cookie exists yet, but the secret flag is set for every sign-in call, even one without a
  // password, so all of them need https or this machine and follow no redirect. The reply goes
  // back unjudged because readSessionReply needs its Set-Cookie headers, which judge would drop.
  cloud::Request request{"POST", cloud::uri(baseUrl, path), std::move(body), QString(), true};
  QCoro::Task<CloudHttpReply> sending = cloud::send(http, std::move(request));
  CloudHttpReply reply = co_await sending;
  co_return reply;
}

std::optional<CloudLoginBusinessProfile> businessProfileOf(const Json& value) {
  const Json object = cloud::map(value);
  // Filled by position, so the order must match the fields of CloudLoginBusinessProfile.
  CloudLoginBusinessProfile profile{
      cloud::text(json::field(object, "businessName")), cloud::text(json::field(object, "ownerName")),
      cloud::text(json::field(object, "email")),        cloud::text(json::field(object, "phone")),
      cloud::nonEmptyText(json::field(object, "city")), cloud::nonEmptyText(json::field(object, "state"))};
  // The profile is all or nothing on these three: one empty value drops it whole. An empty phone
  // is accepted, and city and state may be absent.
  if (profile.businessName.isEmpty() || profile.ownerName.isEmpty() || profile.email.isEmpty()) {
    return std::nullopt;
  }
  return profile;
}

// A failed login or OTP verification may be the cloud asking for device recovery.
void throwRecoveryRequiredIfNeeded(const Json& body) {
  // Returns quietly when the reply is not a recovery request, leaving the caller to throw its
  // ordinary error.
  const Json& error = json::field(body, "error");
  // The type is tested first because get<std::string>() throws on a value that is not a string.
  if (!error.is_string() || error.get<std::string>() != "DEVICE_RECOVERY_REQUIRED") return;
  const Json details = cloud::map(json::field(body, "details"));
  const QString recoveryId = cloud::text(json::field(details, "recoveryId"));
  // Both recovery calls send this id, so a request without one could not be followed up and is
  // treated as a plain failure.
  if (recoveryId.isEmpty()) return;
  throw CloudDeviceRecoveryRequired(recoveryId, cloud::text(json::field(details, "maskedOwnerMobile")));
}

// What differs between the replies that open a session. Callers fill it by position, so moving or
// inserting a field changes what their bare true and false mean.
struct SessionReplyRules {
  QString defaultError;
  QString defaultRole;
  QString cookieMissing = kCookieMissing;
  // Set for login and OTP verification. Recovery leaves it off, so a refused recovery is reported
  // as a failure and does not ask for another one.
  bool recoveryCheck = false;
  // Off for registration only, which sends no device block.
  bool readsDeviceExpiry = true;
};

CloudLoginResult readSessionReply(const CloudHttpReply& reply, const SessionReplyRules& rules) {
  const Json body = cloud::decodeResponse(reply);
  if (!cloud::isSuccess(reply.status)) {
    // Must come before the general error, which would otherwise hide the recovery id from the
    // caller.
    if (rules.recoveryCheck) throwRecoveryRequiredIfNeeded(body);
    throw StateError(cloud::message(body, rules.defaultError));
  }
  const Json data = cloud::map(json::field(body, "data"));
  const Json device = cloud::map(json::field(data, "posDevice"));
  const QString cookie = cloud::cookieHeader(reply);
  // A 2xx without a cookie still fails: requireConnected turns away a session with an empty
  // cookie, so such a sign-in could make no further call.
  if (cookie.isEmpty()) throw StateError(rules.cookieMissing);
  CloudLoginResult result;
  result.userId = cloud::text(json::field(data, "userId"));
  result.tenantId = cloud::text(json::field(data, "tenantId"));
  // The default role stands in when the reply gives none: "cashier" for login and OTP, "owner" for
  // registration and recovery.
  result.role = cloud::text(json::field(data, "role"), rules.defaultRole);
  result.authCookie = cookie;
  if (rules.readsDeviceExpiry)
    result.offlineAuthExpiresAt = cloud::nullableDate(json::field(device, "offlineAuthExpiresAt"));
  // Optional: a missing or incomplete profile leaves this empty and the sign-in still succeeds.
  result.businessProfile = businessProfileOf(json::field(data, "businessProfile"));
  return result;
}

}  // namespace

HttpCloudSyncClient::HttpCloudSyncClient(QNetworkAccessManager& http, DeviceIdentityService* identity,
                                         const Clock& clock)
    : http_(http), identity_(identity), clock_(clock) {}

QCoro::Task<std::optional<DeviceIdentityProof>> HttpCloudSyncClient::proofFor(
    LocalDeviceProfile device) const {
  // Running without an identity service is allowed: login and the OTP calls then go out without a
  // proof, while recoverLostDevice refuses. If buildProof throws, the calling operation ends
  // before its request is sent.
  if (identity_ == nullptr) co_return std::nullopt;
  // The task gets a name before it is awaited, as throughout this client, to keep temporaries out
  // of co_await expressions; send explains why.
  QCoro::Task<DeviceIdentityProof> building = identity_->buildProof(device.counterCode, device.deviceId);
  DeviceIdentityProof proof = co_await building;
  co_return proof;
}

QCoro::Task<CloudLoginResult> HttpCloudSyncClient::login(QString baseUrl,
                                                         std::optional<LocalDeviceProfile> device,
                                                         QString email, QString password) {
  Json body = Json::object();
  body["email"] = json::fromText(email.trimmed());
  // Sent exactly as typed, unlike the trimmed e-mail, because spaces can be part of a password.
  body["password"] = json::fromText(password);
  // Without a device the login names no counter, and no proof is built.
  if (device) {
    QCoro::Task<std::optional<DeviceIdentityProof>> building = proofFor(*device);
    const std::optional<DeviceIdentityProof> proof = co_await building;
    body["posDevice"] = posDeviceBlock(*device, proof);
  }
  QCoro::Task<CloudHttpReply> posting =
      postSignIn(http_, baseUrl, QStringLiteral("/api/auth/login"), std::move(body));
  const CloudHttpReply reply = co_await posting;
  // The final true turns the recovery check on; the device expiry is read by default.
  co_return readSessionReply(
      reply, {QStringLiteral("Cloud login failed."), QStringLiteral("cashier"), kCookieMissing, true});
}

QCoro::Task<CloudOtpStartResult> HttpCloudSyncClient::startOtpLogin(QString baseUrl,
                                                                    LocalDeviceProfile device,
                                                                    QString mobile) {
  QCoro::Task<std::optional<DeviceIdentityProof>> building = proofFor(device);
  const std::optional<DeviceIdentityProof> proof = co_await building;
  Json body = Json::object();
  body["mobile"] = json::fromText(mobile.trimmed());
  body["purpose"] = "login";
  // Only the fingerprint hash goes along at this step; the full device block follows with
  // verifyOtpLogin.
  if (proof) body["deviceFingerprintHash"] = json::fromText(proof->fingerprintHash);
  QCoro::Task<CloudHttpReply> posting =
      postSignIn(http_, baseUrl, QStringLiteral("/api/auth/otp/start"), std::move(body));
  const CloudHttpReply reply = co_await posting;
  // Sending an OTP opens no session, so the plain judge is enough and any cookies in the reply are
  // ignored.
  const Json data = cloud::judge(reply, QStringLiteral("Unable to send OTP."));
  co_return CloudOtpStartResult{cloud::text(json::field(data, "maskedMobile")),
                                cloud::dateOrEpoch(json::field(data, "resendAvailableAt"))};
}

QCoro::Task<CloudLoginResult> HttpCloudSyncClient::verifyOtpLogin(QString baseUrl, LocalDeviceProfile device,
                                                                  QString mobile, QString otp,
                                                                  QString purpose) {
  QCoro::Task<std::optional<DeviceIdentityProof>> building = proofFor(device);
  const std::optional<DeviceIdentityProof> proof = co_await building;
  Json body = Json::object();
  body["mobile"] = json::fromText(mobile.trimmed());
  body["otp"] = json::fromText(otp.trimmed());
  // Comes from the caller, whereas startOtpLogin always sends "login"; a code started there has to
  // be verified with that same purpose.
  body["purpose"] = json::fromText(purpose);
  body["posDevice"] = posDeviceBlock(device, proof);
  QCoro::Task<CloudHttpReply> posting =
      postSignIn(http_, baseUrl, QStringLiteral("/api/auth/otp/verify"), std::move(body));
  const CloudHttpReply reply = co_await posting;
  co_return readSessionReply(
      reply, {QStringLiteral("OTP verification failed."), QStringLiteral("cashier"), kCookieMissing, true});
}

QCoro::Task<CloudLoginResult> HttpCloudSyncClient::registerOwnerAccount(QString baseUrl, QString businessName,
                                                                        QString ownerName, QString phone,
                                                                        QString city, QString state,
                                                                        QString email, QString password) {
  Json body = Json::object();
  // This call uses snake_case keys, unlike the camelCase of the others, so the names cannot be
  // shared between them.
  body["business_name"] = json::fromText(businessName.trimmed());
  body["owner_name"] = json::fromText(ownerName.trimmed());
  body["phone"] = json::fromText(phone.trimmed());
  body["city"] = json::fromText(city.trimmed());
  body["state"] = json::fromText(state.trimmed());
  body["email"] = json::fromText(email.trimmed());
  body["password"] = json::fromText(password);
  // Both keys carry the same argument, so two differently typed passwords cannot show up here;
  // comparing them is up to the caller.
  body["confirm_password"] = json::fromText(password);
  QCoro::Task<CloudHttpReply> posting =
      postSignIn(http_, baseUrl, QStringLiteral("/api/auth/register"), std::move(body));
  const CloudHttpReply reply = co_await posting;
  // The account already exists when only the cookie is missing, so the text asks for a sign-in
  // instead of another registration. The two false values switch off the recovery check and the
  // device expiry.
  co_return readSessionReply(
      reply, {QStringLiteral("Unable to create account."), QStringLiteral("owner"),
              QStringLiteral(
                  "Account was created, but the secure login session was not returned. Please sign in once."),
              false, false});
}

QCoro::Task<CloudDeviceRecoveryOtpResult> HttpCloudSyncClient::startDeviceRecovery(QString baseUrl,
                                                                                   QString recoveryId) {
  Json body = Json::object();
  // Start and completion share one path, and "action" tells them apart. This step sends only the
  // id, so it needs neither a device nor a proof.
  body["action"] = "start";
  body["recoveryId"] = json::fromText(recoveryId);
  QCoro::Task<CloudHttpReply> posting =
      postSignIn(http_, baseUrl, QStringLiteral("/api/auth/device-recovery"), std::move(body));
  const CloudHttpReply reply = co_await posting;
  const Json data = cloud::judge(reply, QStringLiteral("Unable to send owner OTP."));
  co_return CloudDeviceRecoveryOtpResult{cloud::text(json::field(data, "maskedOwnerMobile")),
                                         cloud::dateOrEpoch(json::field(data, "resendAvailableAt"))};
}

QCoro::Task<CloudLoginResult> HttpCloudSyncClient::recoverLostDevice(QString baseUrl,
                                                                     LocalDeviceProfile device,
                                                                     QString ownerOtp, QString reason,
                                                                     QString recoveryId) {
  QCoro::Task<std::optional<DeviceIdentityProof>> building = proofFor(device);
  const std::optional<DeviceIdentityProof> proof = co_await building;
  // The one call that insists on a proof; it stops here, before the owner's OTP is sent.
  if (!proof) throw StateError(QStringLiteral("Secure device identity is not available."));
  Json body = Json::object();
  body["action"] = "complete";
  body["recoveryId"] = json::fromText(recoveryId);
  body["otp"] = json::fromText(ownerOtp.trimmed());
  // A blank reason is left out instead of being sent as empty text.
  if (!reason.trimmed().isEmpty()) body["reason"] = json::fromText(reason.trimmed());
  body["posDevice"] = posDeviceBlock(device, proof);
  QCoro::Task<CloudHttpReply> posting =
      postSignIn(http_, baseUrl, QStringLiteral("/api/auth/device-recovery"), std::move(body));
  const CloudHttpReply reply = co_await posting;
  co_return readSessionReply(
      reply, {QStringLiteral("Device recovery failed."), QStringLiteral("owner"), kCookieMissing, false});
}

QCoro::Task<void> HttpCloudSyncClient::logout(LocalDeviceProfile device, LocalCloudSession session) {
  // Returns without an error where the session calls would throw kNotConnected, so logging out
  // twice or while disconnected does no harm.
  if (!session.isConnected || session.authCookie.isEmpty()) co_return;
  Json body = Json::object();
  body["deviceId"] = json::fromText(device.deviceId);
  // Goes to send directly and not through postData, because judge would throw on the 404 and 405
  // accepted below.
  cloud::Request request{"POST", cloud::uri(session.baseUrl, QStringLiteral("/api/auth/logout")),
                         std::move(body), session.authCookie, true};
  QCoro::Task<CloudHttpReply> sending = cloud::send(http_, std::move(request));
  const CloudHttpReply reply = co_await sending;
  // A 404 or 405 counts as logged out too, so a cloud without this endpoint does not make logout
  // fail. Transport errors from send still reach the caller.
  if (cloud::isSuccess(reply.status) || reply.status == 404 || reply.status == 405) co_return;
  // Decoding can throw first: a 500 with an HTML page fails with the non-JSON text, not with
  // "Cloud logout failed."
  const Json decoded = cloud::decodeResponse(reply);
  throw StateError(cloud::message(decoded, QStringLiteral("Cloud logout failed.")));
}
