/*
 * Converts between the stored business profile and the values the settings pages edit, with no
 * widgets involved. The filledFrom() functions turn absent texts into empty or default ones and
 * repair values a form could not show, such as an empty payment method list. The toInput()
 * functions go the other way and produce the argument of a profile save, which carries every
 * field, so values a page does not show have to be copied along. The remaining functions are small
 * rules for states, completion, times and labels.
 */
#include "features/settings/settings_forms.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "core/support/text_routines.h"

namespace settings_forms {

namespace {

// Forms work with plain strings, so an absent value and an empty one look the same after this
// call.
QString text(const std::optional<QString>& value) { return value.value_or(QString()); }

// The codes people write for a state (vehicle registration and ISO codes).
const QHash<QString, QString>& stateCodes() {
  // Several codes may lead to one name, such as OD and OR for Odisha. The keys are upper case, and
  // the names must be spelled as in indianStates(), since the result is looked up among the
  // dropdown's options.
  static const QHash<QString, QString> codes{{"AP", "Andhra Pradesh"},
                                             {"AR", "Arunachal Pradesh"},
                                             {"AS", "Assam"},
                                             {"BR", "Bihar"},
                                             {"CG", "Chhattisgarh"},
                                             {"CT", "Chhattisgarh"},
                                             {"GA", "Goa"},
                                             {"GJ", "Gujarat"},
                                             {"HR", "Haryana"},
                                             {"HP", "Himachal Pradesh"},
                                             {"JH", "Jharkhand"},
                                             {"KA", "Karnataka"},
                                             {"KL", "Kerala"},
                                             {"MP", "Madhya Pradesh"},
                                             {"MH", "Maharashtra"},
                                             {"MN", "Manipur"},
                                             {"ML", "Meghalaya"},
                                             {"MZ", "Mizoram"},
                                             {"NL", "Nagaland"},
                                             {"OD", "Odisha"},
                                             {"OR", "Odisha"},
                                             {"PB", "Punjab"},
                                             {"RJ", "Rajasthan"},
                                             {"SK", "Sikkim"},
                                             {"TN", "Tamil Nadu"},
                                             {"TS", "Telangana"},
                                             {"TG", "Telangana"},
                                             {"TR", "Tripura"},
                                             {"UP", "Uttar Pradesh"},
                                             {"UK", "Uttarakhand"},
                                             {"UT", "Uttarakhand"},
                                             {"WB", "West Bengal"},
                                             {"AN", "Andaman and Nicobar Islands"},
                                             {"CH", "Chandigarh"},
                                             {"DH", "Dadra and Nagar Haveli and Daman and Diu"},
                                             {"DN", "Dadra and Nagar Haveli and Daman and Diu"},
                                             {"DD", "Dadra and Nagar Haveli and Daman and Diu"},
                                             {"DL", "Delhi"},
                                             {"JK", "Jammu and Kashmir"},
                                             {"LA", "Ladakh"},
                                             {"LD", "Lakshadweep"},
                                             {"PY", "Puducherry"}};
  return codes;
}

}  // namespace

const QStringList& indianStates() {
  static const QStringList states{"Andhra Pradesh",
                                  "Arunachal Pradesh",
                                  "Assam",
                                  "Bihar",
                                  "Chhattisgarh",
                                  "Goa",
                                  "Gujarat",
                                  "Haryana",
                                  "Himachal Pradesh",
                                  "Jharkhand",
                                  "Karnataka",
                                  "Kerala",
                                  "Madhya Pradesh",
                                  "Maharashtra",
                                  "Manipur",
                                  "Meghalaya",
                                  "Mizoram",
                                  "Nagaland",
                                  "Odisha",
                                  "Punjab",
                                  "Rajasthan",
                                  "Sikkim",
                                  "Tamil Nadu",
                                  "Telangana",
                                  "Tripura",
                                  "Uttar Pradesh",
                                  "Uttarakhand",
                                  "West Bengal",
                                  "Andaman and Nicobar Islands",
                                  "Chandigarh",
                                  "Dadra and Nagar Haveli and Daman and Diu",
                                  "Delhi",
                                  "Jammu and Kashmir",
                                  "Ladakh",
                                  "Lakshadweep",
                                  "Puducherry"};
  return states;
}

// Tries the full names first, then the codes. "  tamil   nadu " becomes "Tamil Nadu" by name, "mh"
// becomes "Maharashtra" by code, and "Bombay" matches neither and comes back as it is.
QString normalizeIndianState(const QString& stored) {
  // simplified() also shrinks runs of inner spaces to one, which trimmed() would leave and which
  // would spoil the comparison.
  const QString trimmed = stored.simplified();
  if (trimmed.isEmpty()) return {};
  for (const QString& state : indianStates())
    if (state.compare(trimmed, Qt::CaseInsensitive) == 0) return state;
  const auto code = stateCodes().constFind(trimmed.toUpper());
  if (code != stateCodes().constEnd()) return code.value();
  // Uses the stored text, not the simplified one, so inner spacing of an unmatched value survives
  // a save.
  return stored.trimmed();
}

// Works on a copy of the shared list, so an unmatched value is offered in this dropdown only. An
// empty selection adds no entry.
QStringList stateOptions(const QString& selected) {
  QStringList options = indianStates();
  if (!selected.isEmpty() && !options.contains(selected)) options.append(selected);
  return options;
}

// Judges six items in the order of kCompletionItems; a text of spaces counts as missing. Phone or
// email is enough for the contact item, while city and state must both be there.
ProfileCompletion profileCompletion(const std::optional<LocalBusinessProfile>& business,
                                    const OnboardingProfile& onboarding) {
  const auto filled = [](const QString& value) { return !value.trimmed().isEmpty(); };
  QList<bool> complete;
  if (business) {
    const LocalBusinessProfile& p = *business;
    complete = {filled(p.businessName),
                filled(p.ownerName),
                filled(text(p.phone)) || filled(text(p.email)),
                filled(text(p.address)),
                filled(text(p.city)) && filled(text(p.state)),
                filled(text(p.pincode))};
  } else {
    // Without a stored profile only the two names can be judged, so the result is at most 2 of 6,
    // or 33 percent.
    complete = {filled(onboarding.businessName), filled(onboarding.ownerName), false, false, false, false};
  }
  ProfileCompletion result;
  // The index links each verdict to its label, so both branches above must give six entries in the
  // order of kCompletionItems.
  for (int i = 0; i < complete.size(); ++i)
    if (!complete[i]) result.missing.append(kCompletionItems[i]);
  // Rounded to the nearest whole number: 4 of 6 gives 66.67 and so 67, 1 of 6 gives 17.
  result.percent = static_cast<int>(std::lround(result.completed() * 100.0 / 6.0));
  return result;
}

// The starting point for pages that edit only some fields: they overwrite their own values and
// send the rest back as loaded. A new profile field has to be copied here, or such a save would
// send its default instead.
UpdateBusinessProfileInput inputFromProfile(const LocalBusinessProfile& p) {
  UpdateBusinessProfileInput input;
  input.businessName = p.businessName;
  input.ownerName = p.ownerName;
  input.phone = text(p.phone);
  input.email = text(p.email);
  input.gstNumber = text(p.gstNumber);
  input.address = text(p.address);
  input.city = text(p.city);
  input.state = text(p.state);
  input.pincode = text(p.pincode);
  input.upiId = text(p.upiId);
  input.logoUrl = text(p.logoUrl);
  input.signatureUrl = text(p.signatureUrl);
  input.enabledPaymentMethods = p.enabledPaymentMethods;
  input.defaultPaymentMethod = p.defaultPaymentMethod;
  input.autoReminderEnabled = p.autoReminderEnabled;
  input.reminderAfterDays = p.reminderAfterDays;
  input.reminderTemplate = text(p.reminderTemplate);
  input.preferredLanguage = p.preferredLanguage;
  return input;
}

// Besides filling in absent texts, this normalizes the state, the payment methods and the
// language, so an untouched form may send back something other than what was stored, such as
// "Maharashtra" for "MH".
BusinessSettingsForm BusinessSettingsForm::filledFrom(const LocalBusinessProfile& p) {
  BusinessSettingsForm form;
  form.businessName = p.businessName;
  form.ownerName = p.ownerName;
  form.phone = text(p.phone);
  form.email = text(p.email);
  form.gstNumber = text(p.gstNumber);
  form.address = text(p.address);
  form.city = text(p.city);
  form.pincode = text(p.pincode);
  form.state = normalizeIndianState(text(p.state));
  form.upiId = text(p.upiId);
  form.logoUrl = text(p.logoUrl);
  form.signatureUrl = text(p.signatureUrl);
  // The default stands in only for an absent template; a template stored as empty text stays
  // empty.
  form.reminderTemplate = p.reminderTemplate.value_or(kDefaultReminderTemplate);
  form.autoReminderEnabled = p.autoReminderEnabled;
  form.reminderAfterDays = p.reminderAfterDays;
  const PaymentMethodsForm methods = PaymentMethodsForm::filledFrom(p);
  form.enabledPaymentMethods = methods.enabled;
  form.defaultPaymentMethod = methods.defaultMethod;
  form.preferredLanguage = normalizeLanguageCode(p.preferredLanguage);
  return form;
}

// Copies every field as it stands, with no trimming or checking, including those the page does not
// show.
UpdateBusinessProfileInput BusinessSettingsForm::toInput() const {
  UpdateBusinessProfileInput input;
  input.businessName = businessName;
  input.ownerName = ownerName;
  input.phone = phone;
  input.email = email;
  input.gstNumber = gstNumber;
  input.address = address;
  input.city = city;
  input.state = state;
  input.pincode = pincode;
  input.upiId = upiId;
  input.logoUrl = logoUrl;
  input.signatureUrl = signatureUrl;
  input.reminderTemplate = reminderTemplate;
  input.autoReminderEnabled = autoReminderEnabled;
  input.reminderAfterDays = reminderAfterDays;
  input.enabledPaymentMethods = enabledPaymentMethods;
  input.defaultPaymentMethod = defaultPaymentMethod;
  input.preferredLanguage = preferredLanguage;
  return input;
}

// An empty stored list means that all methods are accepted. This keeps the list from being empty,
// which first() below relies on; a default outside the list is replaced by the first method in it.
PaymentMethodsForm PaymentMethodsForm::filledFrom(const LocalBusinessProfile& p) {
  PaymentMethodsForm form;
  form.enabled = p.enabledPaymentMethods.isEmpty() ? allPaymentMethods() : p.enabledPaymentMethods;
  form.defaultMethod =
      form.enabled.contains(p.defaultPaymentMethod) ? p.defaultPaymentMethod : form.enabled.first();
  return form;
}

// Turning off the only method left changes nothing. With cash and card enabled and card as
// default, turning card off leaves cash, which then becomes the default.
void PaymentMethodsForm::toggle(LocalPaymentMethod method, bool on) {
  QList<LocalPaymentMethod> set = enabled;
  if (on) {
    if (!set.contains(method)) set.append(method);
  } else if (set.size() > 1) {
    set.removeAll(method);
  }
  // Rebuilt from allPaymentMethods(), so the order does not depend on the order of clicks.
  QList<LocalPaymentMethod> ordered;
  for (LocalPaymentMethod each : allPaymentMethods())
    if (set.contains(each)) ordered.append(each);
  enabled = ordered;
  if (!enabled.contains(defaultMethod)) defaultMethod = enabled.first();
}

void PaymentMethodsForm::setDefault(LocalPaymentMethod method) {
  defaultMethod = method;
  if (!enabled.contains(method)) enabled.append(method);
}

// Does not change the form. The fallback to cash matters only for an empty list.
LocalPaymentMethod PaymentMethodsForm::shownDefault() const {
  return enabled.contains(defaultMethod) ? defaultMethod : enabled.value(0, LocalPaymentMethod::cash);
}

QString paymentMethodLabel(LocalPaymentMethod method) {
  switch (method) {
    case LocalPaymentMethod::cash: return QStringLiteral("Cash");
    case LocalPaymentMethod::upi: return QStringLiteral("UPI");
    case LocalPaymentMethod::card: return QStringLiteral("Card");
    case LocalPaymentMethod::credit: return QStringLiteral("Credit");
  }
  // Reached only by a value outside the four enumerators, for example one cast from a stored
  // number.
  return QStringLiteral("Cash");
}

ReminderForm ReminderForm::filledFrom(const LocalBusinessProfile& p) {
  ReminderForm form;
  form.enabled = p.autoReminderEnabled;
  form.days = p.reminderAfterDays;
  form.templateText = p.reminderTemplate.value_or(kDefaultReminderTemplate);
  return form;
}

// Starts from the loaded profile so that a reminder save does not blank the names, address or
// payment settings.
UpdateBusinessProfileInput ReminderForm::toInput(const LocalBusinessProfile& loaded) const {
  UpdateBusinessProfileInput input = inputFromProfile(loaded);
  input.autoReminderEnabled = enabled;
  input.reminderAfterDays = days;
  input.reminderTemplate = templateText;
  return input;
}

// Does not fail on any input: "7:5" gives 7:05, "25:70" gives 23:59, "9" gives 9:00 and "abc"
// gives 0:00.
ClockTime parseTime(const QString& value) {
  const QStringList parts = value.split(QLatin1Char(':'));
  const auto part = [&](int index) {
    bool ok = false;
    // value() returns an empty string for a part that is not there, which then fails to convert
    // and counts as 0.
    const int number = parts.value(index).trimmed().toInt(&ok);
    return ok ? number : 0;
  };
  return ClockTime{std::clamp(part(0), 0, 23), std::clamp(part(1), 0, 59)};
}

// Pads both parts to two digits, so {7, 5} becomes "07:05", which parseTime() reads back to the
// same time.
QString formatTime(ClockTime time) {
  return QStringLiteral("%1:%2")
      .arg(time.hour, 2, 10, QLatin1Char('0'))
      .arg(time.minute, 2, 10, QLatin1Char('0'));
}

QString syncSummaryLine(const std::optional<LocalSyncSummary>& summary) {
  if (!summary) return QStringLiteral("Load backup status before opening the backup center.");
  return QStringLiteral("Pending %1, issues %2, backed up %3.")
      .arg(summary->pendingCount)
      .arg(summary->failedCount)
      .arg(summary->syncedCount);
}

}  // namespace settings_forms
