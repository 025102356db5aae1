#pragma once

#include <QString>

#include <optional>

#include "core/onboarding/onboarding_profile.h"

// Keeps the onboarding answers in onboarding_profile.json of the data directory. The
// file says that this counter has been set up for a business.
class OnboardingStore {
 public:
  // No profile when the file is missing, holds no JSON object or lacks a required
  // name. A file that cannot be read or is not JSON throws.
  std::optional<OnboardingProfile> load() const;
  // Replaces the whole file with the profile, pretty-printed with two spaces.
  void save(const OnboardingProfile& profile) const;
  // Deletes the file; a counter without one is fine.
  void clear() const;

 private:
  // The data directory is resolved once; later changes to it are not seen.
  const QString& profileFile() const;

  mutable std::optional<QString> profileFile_;
};
