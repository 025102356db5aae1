#pragma once

#include <QString>

#include <optional>

#include "core/cloud/cloud_auth_records.h"
#include "core/onboarding/onboarding_profile.h"

// How the root signs in again, after onboarding, when the gate kept no granted login.
enum class CloudLoginMethod { emailPassword, mobileOtp };

// A sign-in the gate kept for the root until onboarding is saved.
struct PendingCloudCredentials {
  std::optional<QString> otp;
  std::optional<QString> baseUrl;
  std::optional<QString> email;
  std::optional<QString> password;
  std::optional<QString> mobile;
  // A login the cloud already granted: stored as it is, no second sign-in.
  std::optional<CloudLoginResult> verifiedLogin;
  std::optional<CloudLoginMethod> loginMethod;
};

// What the gate hands the root after a successful sign-in.
struct CloudAuthResult {
  PendingCloudCredentials credentials;
  // The business the cloud account proposes, when it has one.
  std::optional<OnboardingProfile> profile;
};
