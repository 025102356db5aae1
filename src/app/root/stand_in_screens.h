#pragma once

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "app/root/cloud_auth_result.h"
#include "core/offline/shell_snapshot.h"
#include "core/onboarding/onboarding_profile.h"

class CloudSyncGateway;
class DeviceIdentityService;
class FcmPushNotificationService;
class LocalNotificationRepository;
class LocalOsNotificationService;
class OfflineRepository;

// Stand-ins for the sign-in gate, onboarding and the shell until those screens are
// built: each takes what the real screen will take and only says what it is.

class GateStandIn final : public QWidget {
  Q_OBJECT

 public:
  GateStandIn(OfflineRepository& repository, CloudSyncGateway& cloudClient,
              DeviceIdentityService& deviceIdentity, std::optional<OnboardingProfile> profile,
              std::function<void(CloudAuthResult)> onAuthenticated, QWidget* parent = nullptr);

  const std::optional<OnboardingProfile>& profile() const { return profile_; }

 private:
  std::optional<OnboardingProfile> profile_;
  std::function<void(CloudAuthResult)> onAuthenticated_;
};

class OnboardingStandIn final : public QWidget {
  Q_OBJECT

 public:
  OnboardingStandIn(std::function<QCoro::Task<>(OnboardingProfile)> onCompleted,
                    std::optional<OnboardingProfile> initialProfile, bool shopDetailsLocked,
                    QWidget* parent = nullptr);

  bool shopDetailsLocked() const { return shopDetailsLocked_; }

 private:
  std::function<QCoro::Task<>(OnboardingProfile)> onCompleted_;
  bool shopDetailsLocked_;
};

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
