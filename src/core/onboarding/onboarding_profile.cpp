/*
 * Converts onboarding answers to a JSON object and back. Reading checks the three required texts
 * first and gives up before a profile is built, while the optional ones may be missing. The keys
 * are spelled out in both directions, so a key renamed on one side alone would lose that answer
 * from files already saved.
 */
#include "core/onboarding/onboarding_profile.h"

namespace {

// A value of another type, such as a number, becomes absent instead of raising an error; an empty
// text stays present.
std::optional<QString> optionalText(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return json::toText(value.get_ref<const std::string&>());
}

}  // namespace

Json OnboardingProfile::toJson() const {
  Json object = Json::object();
  object["businessType"] = json::fromText(enumName(businessType));
  object["categoryLabel"] = json::fromText(categoryLabel);
  object["template"] = json::fromText(enumName(businessTemplate));
  object["businessName"] = json::fromText(businessName);
  object["ownerName"] = json::fromText(ownerName);
  if (phone) object["phone"] = json::fromText(*phone);
  if (email) object["email"] = json::fromText(*email);
  if (city) object["city"] = json::fromText(*city);
  if (state) object["state"] = json::fromText(*state);
  return object;
}

std::optional<OnboardingProfile> OnboardingProfile::fromJson(const Json& object) {
  const auto categoryLabel = optionalText(json::field(object, "categoryLabel"));
  const auto businessName = optionalText(json::field(object, "businessName"));
  const auto ownerName = optionalText(json::field(object, "ownerName"));
  for (const auto& required : {categoryLabel, businessName, ownerName}) {
    // Trimming serves only this test: a name of two spaces is refused, but " Corner Shop " is
    // later stored with its spaces.
    if (!required || required->trimmed().isEmpty()) return std::nullopt;
  }
  OnboardingProfile profile;
  profile.businessType = businessTypeFromName(json::readText(json::field(object, "businessType")));
  profile.categoryLabel = *categoryLabel;
  profile.businessTemplate = businessTemplateFromName(json::readText(json::field(object, "template")));
  profile.businessName = *businessName;
  profile.ownerName = *ownerName;
  profile.phone = optionalText(json::field(object, "phone"));
  profile.email = optionalText(json::field(object, "email"));
  profile.city = optionalText(json::field(object, "city"));
  profile.state = optionalText(json::field(object, "state"));
  return profile;
}
