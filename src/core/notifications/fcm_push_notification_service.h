#pragma once

#include <QString>

class CloudSyncGateway;
struct LocalDeviceProfile;

// The hook for server push notifications. It names its channel and never uses it: the
// host serves no such channel, so every operation completes at once and does nothing.
class FcmPushNotificationService {
 public:
  static constexpr const char* defaultChannelName = "storvella_pos/fcm";

  explicit FcmPushNotificationService(QString channelName = QString::fromLatin1(defaultChannelName))
      : channelName_(std::move(channelName)) {}

  const QString& channelName() const { return channelName_; }

  void registerDevice(CloudSyncGateway* cloudClient, const LocalDeviceProfile& device) {}
  void unregisterDevice(CloudSyncGateway* cloudClient, const LocalDeviceProfile& device) {}
  void dispose() {}

 private:
  QString channelName_;
};
