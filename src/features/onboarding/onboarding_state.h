#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "core/business/business_template.h"
#include "core/onboarding/onboarding_profile.h"

struct BusinessTypeOption {
  BusinessType type;
  QString label;
};

struct BusinessCategoryOption {
  QString label;
  BusinessTemplate businessTemplate;
  friend bool operator==(const BusinessCategoryOption&, const BusinessCategoryOption&) = default;
};

// The messages under the fields after a press of the start button; none when valid.
struct OnboardingFieldErrors {
  std::optional<QString> businessName;
  std::optional<QString> ownerName;
  std::optional<QString> customCategory;
  bool any() const { return businessName || ownerName || customCategory; }
};

// Onboarding without its widgets: the choices, the validation and the completion that
// hands the new profile to the root. Every change of what is shown is one changed().
class OnboardingState final : public QObject {
  Q_OBJECT

 public:
  using Completion = std::function<QCoro::Task<>(OnboardingProfile)>;

  static const QList<BusinessTypeOption>& businessTypes();
  static const QList<BusinessCategoryOption>& categories();
  static QString typeLabel(BusinessType type);

  // `initialProfile` is the business the cloud account proposed; with one the shop
  // details are locked.
  OnboardingState(Completion onCompleted, std::optional<OnboardingProfile> initialProfile,
                  bool shopDetailsLocked, QObject* parent = nullptr);

  BusinessType businessType() const { return businessType_; }
  const BusinessCategoryOption& category() const { return category_; }
  bool showsCustomCategory() const { return category_.businessTemplate == BusinessTemplate::customOther; }
  bool shopDetailsLocked() const { return locked_; }
  const std::optional<OnboardingProfile>& initialProfile() const { return initialProfile_; }
  bool saving() const { return saving_; }
  const std::optional<QString>& error() const { return error_; }
  const OnboardingFieldErrors& fieldErrors() const { return fieldErrors_; }
  const QString& businessName() const { return businessName_; }
  const QString& ownerName() const { return ownerName_; }
  const QString& customCategory() const { return customCategory_; }

  void setBusinessType(BusinessType type);
  void setCategory(const BusinessCategoryOption& category);
  // Typing: no changed() signal, the field already shows the text.
  void setBusinessName(const QString& text) { businessName_ = text; }
  void setOwnerName(const QString& text) { ownerName_ = text; }
  void setCustomCategory(const QString& text) { customCategory_ = text; }

  // Checks the visible fields; the messages stay until the next check.
  bool validate();
  // The profile the form describes now.
  OnboardingProfile buildProfile() const;
  // The start button: validates, then hands the profile to the root and waits.
  QCoro::Task<> complete();

  // Shows a failure as the screen would, for drawing the screens only.
  void showSampleError(const QString& text);

 signals:
  void changed();

 private:
  Completion onCompleted_;
  std::optional<OnboardingProfile> initialProfile_;
  bool locked_;
  QString businessName_;
  QString ownerName_;
  QString customCategory_;
  BusinessType businessType_ = BusinessType::retail;
  BusinessCategoryOption category_;
  bool saving_ = false;
  std::optional<QString> error_;
  OnboardingFieldErrors fieldErrors_;
};
