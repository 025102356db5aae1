// The sync wire: push, pull and reconcile, each identifying the counter with the same
// device fields at the top of its body.
#include <algorithm>

#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"

namespace {

// The clamp in pullLatest turns 0 or a negative limit into 1 and 500 into 200, and leaves 50 as it
// is.
constexpr int kMinPullLimit = 1;
constexpr int kMaxPullLimit = 200;

// "deviceId", "counterCode", then the proof keys when a proof was built.
Json deviceFields(const LocalDeviceProfile& device, const std::optional<DeviceIdentityProof>& proof) {
  // Starts as an object so that the callers can add their own keys next to the device fields,
  // which stay at the top level and are not nested.
  Json body = Json::object();
  body["deviceId"] = json::fromText(device.deviceId);
  body["counterCode"] = json::fromText(device.counterCode);
  // Without a proof the three keys are absent, not null, and the request is still sent with the
  // device id and counter code.
  if (proof) {
    body["fingerprintHash"] = json::fromText(proof->fingerprintHash);
    body["fingerprintVersion"] = proof->fingerprintVersion;
    body["deviceKeyProof"] = json::fromText(proof->deviceKeyProof);
  }
  return body;
}

}  // namespace

QCoro::Task<CloudSyncPushResult> HttpCloudSyncClient::pushPending(LocalDeviceProfile device,
                                                                  QList<CloudSyncPushItem> items,
                                                                  LocalCloudSession session) {
  // If this throws, no proof is built and nothing is sent; the exception reaches the caller when
  // the task is awaited.
  cloud::requireConnected(session);  // before a proof is built
  QCoro::Task<std::optional<DeviceIdentityProof>> building = proofFor(device);
  const std::optional<DeviceIdentityProof> proof = co_await building;
  Json body = deviceFields(device, proof);
  // Read after the proof has been awaited, so the time spent building it is not counted in the
  // stamp.
  body["clientSentAt"] = json::fromText(cloud::utcText(clock_.now()));
  // Starting from an array means an empty item list is sent as [] and not as null. The items keep
  // the order of the caller's list.
  Json sent = Json::array();
  for (const CloudSyncPushItem& item : items) sent.push_back(item.toJson());
  body["items"] = std::move(sent);
  QCoro::Task<Json> posting = cloud::postData(http_, std::move(body), QStringLiteral("Cloud sync failed."),
                                              QStringLiteral("/api/pos/sync/push"), session);
  const Json data = co_await posting;
  co_return CloudSyncPushResult::fromJson(data);
}

// Same sequence as pushPending: check the session, await the proof, build the body, post, read the
// reply.
QCoro::Task<CloudPullResult> HttpCloudSyncClient::pullLatest(LocalDeviceProfile device, int limit,
                                                             LocalCloudSession session,
                                                             std::optional<DateTime> since) {
  cloud::requireConnected(session);
  QCoro::Task<std::optional<DeviceIdentityProof>> building = proofFor(device);
  const std::optional<DeviceIdentityProof> proof = co_await building;
  Json body = deviceFields(device, proof);
  // Converted to UTC text like the push stamp. Without a value the key is missing, so the request
  // sets no starting point.
  if (since) body["since"] = json::fromText(cloud::utcText(*since));
  body["limit"] = std::clamp(limit, kMinPullLimit, kMaxPullLimit);
  QCoro::Task<Json> posting = cloud::postData(http_, std::move(body), QStringLiteral("Cloud pull failed."),
                                              QStringLiteral("/api/pos/sync/pull"), session);
  const Json data = co_await posting;
  co_return CloudPullResult::fromJson(data);
}

QCoro::Task<CloudReconciliationResult> HttpCloudSyncClient::reconcile(LocalDeviceProfile device,
                                                                      LocalCloudSession session) {
  cloud::requireConnected(session);
  QCoro::Task<std::optional<DeviceIdentityProof>> building = proofFor(device);
  const std::optional<DeviceIdentityProof> proof = co_await building;
  Json body = deviceFields(device, proof);
  // Added after the shared device fields and fixed to true, so every reconcile request carries it.
  body["repairSafe"] = true;
  QCoro::Task<Json> posting =
      cloud::postData(http_, std::move(body), QStringLiteral("Cloud health check failed."),
                      QStringLiteral("/api/pos/sync/reconcile"), session);
  const Json data = co_await posting;
  co_return CloudReconciliationResult::fromJson(data);
}
