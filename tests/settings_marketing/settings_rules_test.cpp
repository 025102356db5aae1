/*
 * Exercises the rules for saving a business profile and for changing the language alone, with no
 * storage involved. Both use cases take a new value and a state and hand back a new state; the
 * profile one refuses bad input with a message. The tests start from one valid input or state,
 * change parts of it, then compare the cleaned profile and the row appended to the sync queue. The
 * clock is part of the result, since the row's ids are built from its microseconds. A returned
 * state has to be passed to the next call for changes to add up.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/offline/usecases/update_business_profile_use_case.h"
#include "core/offline/usecases/update_language_preference_use_case.h"
#include "core/values/state_error.h"
#include "support/business_fixture.h"
#include "support/state_error_of.h"

namespace {

// Passes every check as it stands, so a case that spoils one field can fail only through that
// field. Phone, email, GST number, pincode and UPI ID are left unset, which is accepted and stored
// as absent.
UpdateBusinessProfileInput validInput() {
  UpdateBusinessProfileInput input;
  input.businessName = "Sharma Kirana";
  input.ownerName = "Asha";
  input.enabledPaymentMethods = {LocalPaymentMethod::cash, LocalPaymentMethod::upi};
  input.defaultPaymentMethod = LocalPaymentMethod::cash;
  input.reminderAfterDays = 15;
  input.preferredLanguage = "en";
  return input;
}

class SettingsRulesTest : public ::testing::Test {
 protected:
  // Declared before the use cases because members are initialised in this order and both
  // constructors take the clock. A later advance of it has to reach them, or two saves would get
  // the same ids.
  FixedClock clock{DateTime::local(2025, 4, 1, 12, 0, 0, 42)};
  UpdateBusinessProfileUseCase updateProfile{clock};
  UpdateLanguagePreferenceUseCase updateLanguage{clock};
  OfflineDatabaseState current = consistentBusiness();

  // The new state is dropped, as only the refusal text is of interest here.
  QString errorOf(const UpdateBusinessProfileInput& input) {
    return stateErrorOf([&] { updateProfile.execute(input, current); });
  }
};

TEST_F(SettingsRulesTest, EachCheckRefusesWithItsMessage) {
  using Change = std::function<void(UpdateBusinessProfileInput&)>;
  // Lengths count after trimming: "  S" is still one letter and " 12345 " still five digits. A UPI
  // ID with one character on either side of the @, a digit in the part after it or a space in the
  // part before it is refused.
  const std::vector<std::pair<Change, QString>> cases = {
      {[](auto& i) { i.businessName = "S"; }, "Enter business name and owner name."},
      {[](auto& i) { i.businessName = "  S"; }, "Enter business name and owner name."},
      {[](auto& i) { i.ownerName = " A "; }, "Enter business name and owner name."},
      {[](auto& i) { i.phone = "12345"; }, "Enter a valid business phone."},
      {[](auto& i) { i.phone = " 12345 "; }, "Enter a valid business phone."},
      {[](auto& i) { i.email = "shop.example.test"; }, "Enter a valid business email."},
      {[](auto& i) { i.gstNumber = "27ABCDE1234F1X5"; }, "Enter a valid GST number."},  // 14th not Z
      {[](auto& i) { i.gstNumber = "27ABCDE1234F0Z5"; }, "Enter a valid GST number."},  // 13th may not be 0
      {[](auto& i) { i.pincode = "abcdef"; }, "Enter a valid 6 digit pincode."},
      {[](auto& i) { i.pincode = "41100"; }, "Enter a valid 6 digit pincode."},
      {[](auto& i) { i.pincode = "4110011"; }, "Enter a valid 6 digit pincode."},
      {[](auto& i) { i.upiId = "shop@upi1"; }, "Enter a valid UPI ID, for example shop@upi."},
      {[](auto& i) { i.upiId = "s@upi"; }, "Enter a valid UPI ID, for example shop@upi."},
      {[](auto& i) { i.upiId = "shop@u"; }, "Enter a valid UPI ID, for example shop@upi."},
      {[](auto& i) { i.upiId = "sh op@upi"; }, "Enter a valid UPI ID, for example shop@upi."},
      {[](auto& i) { i.enabledPaymentMethods = {}; }, "Enable at least one payment method."},
      {[](auto& i) { i.reminderAfterDays = 10; }, "Reminder days must be 7, 15, or 30."},
      {[](auto& i) { i.reminderAfterDays = 0; }, "Reminder days must be 7, 15, or 30."},
      // The first failing check wins.
      {[](auto& i) {
         // Three fields are wrong at once; the phone message shows that the phone is checked
         // before the pincode and the reminder days.
         i.phone = "1";
         i.pincode = "x";
         i.reminderAfterDays = 3;
       },
       "Enter a valid business phone."},
      {[](auto& i) {
         // Likewise the UPI ID is checked before the payment methods.
         i.upiId = "x";
         i.enabledPaymentMethods = {};
       },
       "Enter a valid UPI ID, for example shop@upi."},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A fresh input for each case keeps one case's bad value out of the next.
    UpdateBusinessProfileInput input = validInput();
    cases[i].first(input);
    EXPECT_EQ(errorOf(input), cases[i].second) << "case " << i;
  }
}

TEST_F(SettingsRulesTest, AcceptedValuesAreCleanedAndQueuedWithTheirPayload) {
  UpdateBusinessProfileInput input = validInput();
  input.businessName = "  Sharma Super Mart ";
  input.ownerName = " Asha Sharma";
  input.phone = " 020-1234 ";
  input.email = " shop@example.test ";
  // Lower case is accepted for the GST number and stored in upper case.
  input.gstNumber = " 27abcde1234f1z5 ";
  input.address = "  ";
  input.city = " Pune ";
  input.state = "";
  input.pincode = " 411001 ";
  input.upiId = " sharma.mart@okaxis ";
  input.logoUrl = " /home/asha/logo.png ";
  input.signatureUrl = "\t";
  // UPI is listed twice and the default, card, is not enabled. The save repairs both instead of
  // refusing them.
  input.enabledPaymentMethods = {LocalPaymentMethod::upi, LocalPaymentMethod::upi, LocalPaymentMethod::cash};
  input.defaultPaymentMethod = LocalPaymentMethod::card;
  input.autoReminderEnabled = true;
  input.reminderAfterDays = 30;
  input.reminderTemplate = " Please pay {amount} ";
  input.preferredLanguage = "HI ";
  // The input has no value for these two, so the save must carry them over from the current
  // profile.
  current.businessProfile.businessType = BusinessType::wholesale;
  current.businessProfile.categoryLabel = "Kirana / Grocery";

  const OfflineDatabaseState next = updateProfile.execute(input, current).state;
  const LocalBusinessProfile& p = next.businessProfile;
  EXPECT_EQ(p.businessType, BusinessType::wholesale);
  EXPECT_EQ(p.categoryLabel, QStringLiteral("Kirana / Grocery"));
  EXPECT_EQ(p.businessTemplate, BusinessTemplate::generalRetail);
  EXPECT_EQ(p.businessName, QStringLiteral("Sharma Super Mart"));
  EXPECT_EQ(p.gstNumber, QStringLiteral("27ABCDE1234F1Z5"));
  EXPECT_EQ(p.address, std::nullopt);
  EXPECT_EQ(p.state, std::nullopt);
  EXPECT_EQ(p.pincode, QStringLiteral("411001"));
  EXPECT_EQ(p.signatureUrl, std::nullopt);
  // The duplicate goes and the order of first appearance stays: upi, upi, cash becomes upi, cash.
  EXPECT_EQ(p.enabledPaymentMethods, (QList{LocalPaymentMethod::upi, LocalPaymentMethod::cash}));
  // Card is not among the enabled methods, so the first enabled one takes its place.
  EXPECT_EQ(p.defaultPaymentMethod, LocalPaymentMethod::upi);
  EXPECT_EQ(p.preferredLanguage, QStringLiteral("hi"));
  // Nothing else of the state changes: the profile and one queue item more.
  OfflineDatabaseState rest = next;
  // Putting the old profile back and taking the last row off must give the starting state again.
  // This also shows that the new row goes to the end of the queue.
  rest.businessProfile = current.businessProfile;
  rest.syncQueue.removeLast();
  EXPECT_EQ(rest, current);

  const LocalSyncQueueItem& item = next.syncQueue.last();
  const qint64 micros = clock.now().microsecondsSinceEpoch();
  // Both ids share this part, made of the device id and the time of the save, so they are
  // predictable under a fixed clock.
  const QString entity = QStringLiteral("business-profile-device-7-%1").arg(micros);
  EXPECT_EQ(item.localId, "sync-" + entity);
  EXPECT_EQ(item.idempotencyKey, "device-7-" + entity);
  EXPECT_EQ(item.operationType, QStringLiteral("update_business_profile"));
  EXPECT_EQ(item.status, LocalSyncStatus::pending);
  EXPECT_EQ(item.createdAt, clock.now());
  EXPECT_EQ(item.errorMessage, std::nullopt);
  // The whole text is compared, so the order of keys counts, and a cleared field must be sent as
  // null, not left out. The payload carries the cleaned values, not the typed ones.
  EXPECT_EQ(item.payload.dump(),
            R"({"businessName":"Sharma Super Mart","ownerName":"Asha Sharma","phone":"020-1234",)"
            R"("email":"shop@example.test","gstNumber":"27ABCDE1234F1Z5","address":null,"city":"Pune",)"
            R"("state":null,"pincode":"411001","upiId":"sharma.mart@okaxis","logoUrl":"/home/asha/logo.png",)"
            R"("signatureUrl":null,"enabledPaymentMethods":["upi","cash"],"defaultPaymentMethod":"upi",)"
            R"("autoReminderEnabled":true,"reminderAfterDays":30,"reminderTemplate":"Please pay {amount}",)"
            R"("preferredLanguage":"hi","deviceId":"device-7"})");
}

TEST_F(SettingsRulesTest, EmptyOptionalFieldsAreAbsentAndTheDefaultMethodStaysWhenEnabled) {
  UpdateBusinessProfileInput input = validInput();
  // UPI is the second enabled method, so keeping it can be told apart from falling back to the
  // first, cash.
  input.defaultPaymentMethod = LocalPaymentMethod::upi;
  input.preferredLanguage = "de";
  // With 15 in validInput and 30 in the test above, 7 completes the accepted reminder days.
  input.reminderAfterDays = 7;
  const LocalBusinessProfile p = updateProfile.execute(input, current).state.businessProfile;
  for (const auto& field :
       {p.phone, p.email, p.gstNumber, p.pincode, p.upiId, p.logoUrl, p.reminderTemplate}) {
    EXPECT_EQ(field, std::nullopt);
  }
  EXPECT_EQ(p.defaultPaymentMethod, LocalPaymentMethod::upi);
  EXPECT_EQ(p.preferredLanguage, QStringLiteral("en"));
  EXPECT_EQ(p.reminderAfterDays, 7);
}

TEST_F(SettingsRulesTest, TwoSavesInARowQueueTwoDistinctRows) {
  const OfflineDatabaseState first = updateProfile.execute(validInput(), current).state;
  // The two inputs are equal, so only the time can tell the rows apart; a single microsecond has
  // to be enough.
  clock.advanceMicroseconds(1);
  const OfflineDatabaseState second = updateProfile.execute(validInput(), first).state;
  // Stops the test here if a row is missing, since the lines below index into the queue from its
  // end.
  ASSERT_EQ(second.syncQueue.size(), current.syncQueue.size() + 2);
  const LocalSyncQueueItem& a = second.syncQueue[second.syncQueue.size() - 2];
  const LocalSyncQueueItem& b = second.syncQueue.last();
  EXPECT_NE(a.localId, b.localId);
  EXPECT_NE(a.idempotencyKey, b.idempotencyKey);
  EXPECT_EQ(a.operationType, b.operationType);
}

TEST_F(SettingsRulesTest, LanguageChangeReplacesOnlyTheLanguageAndAlwaysQueues) {
  // An unknown code such as "xx" is not refused but stored and queued as "en". Every pass starts
  // again from the same current state, so each adds exactly one row.
  for (const auto& [code, stored] :
       std::vector<std::pair<QString, QString>>{{" MR ", "mr"}, {"xx", "en"}, {"en", "en"}}) {
    const OfflineDatabaseState next = updateLanguage.execute(code, current).state;
    // A copy with one field changed, compared whole, catches a change to any other profile field.
    LocalBusinessProfile expected = current.businessProfile;
    expected.preferredLanguage = stored;
    EXPECT_EQ(next.businessProfile, expected);
    ASSERT_EQ(next.syncQueue.size(), current.syncQueue.size() + 1);
    const LocalSyncQueueItem& item = next.syncQueue.last();
    const QString entity = QStringLiteral("language-device-7-%1").arg(clock.now().microsecondsSinceEpoch());
    EXPECT_EQ(item.localId, "sync-" + entity);
    EXPECT_EQ(item.idempotencyKey, "device-7-" + entity);
    EXPECT_EQ(item.operationType, QStringLiteral("update_language_preference"));
    EXPECT_EQ(item.payload, (Json{{"preferredLanguage", stored.toStdString()}, {"deviceId", "device-7"}}));
  }
}

}  // namespace
