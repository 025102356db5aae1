#pragma once

#include <QString>

#include <optional>

#include "core/business/business_template.h"
#include "core/values/json.h"

// The answers given at onboarding; kept in onboarding_profile.json.
struct OnboardingProfile {
  BusinessType businessType = BusinessType::other;
  QString categoryLabel;
  BusinessTemplate businessTemplate = BusinessTemplate::customOther;
  QString businessName;
  QString ownerName;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> city;
  std::optional<QString> state;

  // The four optional texts are written only when present (an empty text is written).
  Json toJson() const;
  // No profile when the category label, business name or owner name is not a text or
  // is blank: the business then counts as not yet onboarded.
  static std::optional<OnboardingProfile> fromJson(const Json& object);

  friend bool operator==(const OnboardingProfile&, const OnboardingProfile&) = default;
};
