#pragma once

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "core/offline/shell_snapshot.h"
#include "core/onboarding/onboarding_profile.h"

class CloudSyncGateway;
class DeviceIdentityService;
class FcmPushNotificationService;
class LocalNotificationRepository;
class LocalOsNotificationService;
class OfflineRepository;

// A stand-in for the shell until it is built: it takes what the real shell will take
// and only says what it is.
class ShellStandIn final : public QWidget {
  Q_OBJECT

 public:
  ShellStandIn(OnboardingProfile profile, std::optional<ShellSnapshot> snapshot,
               OfflineRepository& repository, LocalNotificationRepository& notifications,
               CloudSyncGateway& cloudClient, LocalOsNotificationService& toasts,
               FcmPushNotificationService& pushHook, std::function<QCoro::Task<>()> resetDevice,
               std::function<void()> logOut, QWidget* parent = nullptr);

 private:
  std::function<QCoro::Task<>()> resetDevice_;
  std::function<void()> logOut_;
};
