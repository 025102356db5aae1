/*
 * Keeps the answers given in the onboarding form and turns them into one profile. The setters,
 * validate() and complete() work on the same fields, and changed() tells the widgets when to
 * redraw. complete() runs the whole path: it validates, sets saving_, builds the profile, awaits
 * the callback and then stores a failure message if there was one. While saving_ is set, the type
 * and category setters and a second complete() do nothing.
 */
#include "features/onboarding/onboarding_state.h"

#include <QPointer>

#include "core/cloud/auth_error_text.h"

const QList<BusinessTypeOption>& OnboardingState::businessTypes() {
  static const QList<BusinessTypeOption> types{
      {BusinessType::retail, QStringLiteral("Retail")},
      {BusinessType::wholesale, QStringLiteral("Wholesale")},
      {BusinessType::distributor, QStringLiteral("Distributor")},
      {BusinessType::service, QStringLiteral("Service")},
      {BusinessType::manufacturing, QStringLiteral("Manufacturing")},
      {BusinessType::other, QStringLiteral("Other")},
  };
  return types;
}

const QList<BusinessCategoryOption>& OnboardingState::categories() {
  using T = BusinessTemplate;
  // Several labels share a template, so a template alone does not identify a row. Order matters:
  // the first row is the starting category, and the constructor takes the first match for a
  // template.
  static const QList<BusinessCategoryOption> rows{
      {QStringLiteral("Kirana / Grocery"), T::groceryKirana},
      {QStringLiteral("Medical / Pharmacy"), T::medicalExpiry},
      {QStringLiteral("Garment / Clothing"), T::garmentSizeColor},
      {QStringLiteral("Footwear"), T::garmentSizeColor},
      {QStringLiteral("Electronics"), T::electronicsSerialWarranty},
      {QStringLiteral("Mobile / Accessories"), T::electronicsSerialWarranty},
      {QStringLiteral("Hardware"), T::generalRetail},
      {QStringLiteral("Electrical"), T::electronicsSerialWarranty},
      {QStringLiteral("Cosmetics"), T::medicalExpiry},
      {QStringLiteral("Stationery"), T::generalRetail},
      {QStringLiteral("Books"), T::generalRetail},
      {QStringLiteral("Furniture"), T::generalRetail},
      {QStringLiteral("Jewellery"), T::generalRetail},
      {QStringLiteral("Optical"), T::generalRetail},
      {QStringLiteral("Auto Parts"), T::generalRetail},
      {QStringLiteral("Building Material"), T::wholesaleDistributor},
      {QStringLiteral("Paint"), T::generalRetail},
      {QStringLiteral("Sanitary"), T::generalRetail},
      {QStringLiteral("Gift / Toys"), T::generalRetail},
      {QStringLiteral("Bakery"), T::groceryKirana},
      {QStringLiteral("Dairy"), T::groceryKirana},
      {QStringLiteral("Restaurant / Food"), T::service},
      {QStringLiteral("Agriculture"), T::wholesaleDistributor},
      {QStringLiteral("Machinery"), T::electronicsSerialWarranty},
      {QStringLiteral("Packaging"), T::wholesaleDistributor},
      {QStringLiteral("Textile"), T::garmentSizeColor},
      {QStringLiteral("CA / Accountant"), T::service},
      {QStringLiteral("Interior Designer"), T::service},
      {QStringLiteral("Salon / Spa"), T::service},
      {QStringLiteral("Repair Service"), T::service},
      {QStringLiteral("Manufacturing"), T::manufacturing},
      {QStringLiteral("General Store"), T::generalRetail},
      {QStringLiteral("Other"), T::customOther},
  };
  return rows;
}

QString OnboardingState::typeLabel(BusinessType type) {
  for (const BusinessTypeOption& option : businessTypes()) {
    if (option.type == type) return option.label;
  }
  // A type that the table does not list gives a null string.
  return QString();
}

OnboardingState::OnboardingState(Completion onCompleted, std::optional<OnboardingProfile> initialProfile,
                                 bool shopDetailsLocked, QObject* parent)
    : QObject(parent),
      onCompleted_(std::move(onCompleted)),
      initialProfile_(std::move(initialProfile)),
      locked_(shopDetailsLocked),
      category_(categories().first()) {
  // Without a proposed profile the names stay empty, the type stays retail and the category stays
  // "Kirana / Grocery".
  if (!initialProfile_) return;
  businessName_ = initialProfile_->businessName;
  ownerName_ = initialProfile_->ownerName;
  businessType_ = initialProfile_->businessType;
  // The first row with the profile's template; its own label survives only for "Other".
  for (const BusinessCategoryOption& row : categories()) {
    // A profile with electronicsSerialWarranty comes back as "Electronics", though "Electrical"
    // and "Machinery" use that template too. Without a match the first row stays.
    if (row.businessTemplate == initialProfile_->businessTemplate) {
      category_ = row;
      break;
    }
  }
  // Must follow the loop, because showsCustomCategory() reads the category chosen there.
  if (showsCustomCategory()) customCategory_ = initialProfile_->categoryLabel;
}

void OnboardingState::setBusinessType(BusinessType type) {
  if (saving_ || type == businessType_) return;
  businessType_ = type;
  emit changed();
}

void OnboardingState::setCategory(const BusinessCategoryOption& category) {
  // Rows are equal only if label and template both match, so going from "Garment / Clothing" to
  // "Footwear" is still a change.
  if (saving_ || category.label.isEmpty() || category == category_) return;
  category_ = category;
  fieldErrors_.customCategory.reset();
  emit changed();
}

bool OnboardingState::validate() {
  fieldErrors_ = {};
  // Locked names are not checked, so a short proposed name cannot block completion.
  if (!locked_) {
    if (businessName_.trimmed().size() < 2) fieldErrors_.businessName = QStringLiteral("Enter business name");
    if (ownerName_.trimmed().size() < 2) fieldErrors_.ownerName = QStringLiteral("Enter owner name");
  }
  if (showsCustomCategory() && customCategory_.trimmed().size() < 2) {
    fieldErrors_.customCategory = QStringLiteral("Enter a category name");
  }
  // Sent on success too, so that messages from an earlier check disappear.
  emit changed();
  return !fieldErrors_.any();
}

OnboardingProfile OnboardingState::buildProfile() const {
  OnboardingProfile profile;
  profile.businessType = businessType_;
  const QString custom = customCategory_.trimmed();
  // buildProfile() can be called without validate(), so a blank custom name falls back to the
  // row's label.
  profile.categoryLabel = showsCustomCategory() && !custom.isEmpty() ? custom : category_.label;
  profile.businessTemplate = category_.businessTemplate;
  profile.businessName = businessName_.trimmed();
  profile.ownerName = ownerName_.trimmed();
  if (initialProfile_) {
    profile.phone = initialProfile_->phone;
    profile.email = initialProfile_->email;
    profile.city = initialProfile_->city;
    profile.state = initialProfile_->state;
  }
  return profile;
}

QCoro::Task<> OnboardingState::complete() {
  if (saving_) co_return;
  if (!validate()) co_return;
  // The state may be destroyed while the callback is awaited; the pointer then turns null, and no
  // member may be touched after that.
  QPointer<OnboardingState> self(this);
  saving_ = true;
  error_.reset();
  emit changed();
  std::exception_ptr failure;
  try {
    // The call stands inside the try as well, so an exception thrown before the first suspension
    // is also caught.
    QCoro::Task<> saving = onCompleted_(buildProfile());
    co_await saving;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Runs outside the catch block, since co_await is not allowed in a handler and the common ending
  // below serves both outcomes.
  if (failure) error_ = cleanAuthError(failure);
  saving_ = false;
  emit changed();
}

void OnboardingState::showSampleError(const QString& text) {
  error_ = text;
  emit changed();
}
