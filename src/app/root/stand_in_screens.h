#pragma once

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "app/root/cloud_auth_result.h"
#include "core/onboarding/onboarding_profile.h"

class CloudSyncGateway;
class DeviceIdentityService;
class OfflineRepository;

// Stand-ins for the sign-in gate and onboarding until those screens are built: each takes what the real
// screen will take and only says what it is.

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
