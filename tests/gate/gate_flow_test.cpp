/*
 * Drives the sign-in gate through its widgets and checks the step it reaches, the text it shows
 * and what it hands over. Each test builds its own GateWorld, scripts routes or sets up a local
 * business before gate() opens the screen, then types and clicks by field name. Requests go to
 * world.server and countdowns run on world.scheduler, so shown seconds change only when a test
 * advances that clock. A finished sign-in lands in world.handedOff: without a local business it
 * carries a profile, and with one the connected session is stored instead.
 */
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/kit/sv_button.h"
#include "app/kit/sv_select_input.h"
#include "gate_world.h"

namespace {

using devcloud::Reply;

// The time counts from the scheduler's clock, not the machine's, so a countdown built from it
// starts at the same value on every run.
std::string resendAt(const ManualScheduler& scheduler, int secondsAhead) {
  // The seconds are widened before the multiplication: as plain int, 2,148 seconds times 1,000,000
  // would already overflow.
  const DateTime at =
      DateTime::fromMicroseconds(scheduler.now().microsecondsSinceEpoch() + qint64(secondsAhead) * 1000000);
  return at.toUtc().toIso8601().toStdString();
}

// Fixes the resend time once, when this is called. Advancing the scheduler between this call and
// the sign-in would therefore shorten the countdown the gate shows.
void scriptOtpStart(GateWorld& world, int resendSecondsAhead) {
  const std::string at = resendAt(world.scheduler, resendSecondsAhead);
  // The handler runs after this function has returned, so it keeps its own copy of the text; a
  // reference would dangle.
  world.server.route("POST", "/api/auth/otp/start", [at](const devcloud::RecordedRequest&) {
    // The first literal ends with the opening quote of the time value and the second begins with
    // its closing quote, so the time lands inside a JSON string.
    return devcloud::dataReply(R"({"maskedMobile":"******3210","resendAvailableAt":")" + at + R"("})");
  });
}

// The cloud does not know this counter: it asks for the owner's code first.
void scriptRecoveryDemand(GateWorld& world) {
  world.server.route("POST", "/api/auth/otp/verify", [](const devcloud::RecordedRequest&) {
    Reply reply;
    reply.status = 403;
    // The empty maskedOwnerMobile must read as no number at all: the recovery tests expect
    // maskedOwnerMobile() to hold no value and the subtitle to use the number from the later code
    // request.
    reply.body = R"({"message":"Unknown device","error":"DEVICE_RECOVERY_REQUIRED",)"
                 R"("details":{"recoveryId":"rec-1","maskedOwnerMobile":""}})";
    return reply;
  });
}

// Runs both halves of the code sign-in and stops once the verify reply is in, whatever step that
// leads to. A failed ASSERT here leaves only this function and the calling test runs on, so a
// caller that depends on the outcome checks the step or the hand-off itself.
void signInWithOtp(GateWorld& world, const QString& typedNumber) {
  world.type("identifierField", typedNumber);
  world.click("loginButton");
  ASSERT_TRUE(world.waitUntilIdle());
  ASSERT_EQ(world.state().step(), AuthGateStep::otp) << world.shownError().toStdString();
  world.type("otpField", QString::fromStdString(world.demo.otp));
  world.click("verifyButton");
  ASSERT_TRUE(world.waitUntilIdle());
}

// A refused password comes first and must hand over nothing, so the single hand-off counted later
// can only belong to the accepted one.
TEST(GateFlow, EmailLoginWithoutLocalProfileHandsOverCredentialsAndTheAccountsBusiness) {
  GateWorld world;
  world.gate();
  // An identifier with an at sign and a dot opens the e-mail step with it.
  world.type("identifierField", QString::fromStdString(world.demo.email));
  world.click("loginButton");
  ASSERT_EQ(world.state().step(), AuthGateStep::email);
  EXPECT_EQ(world.find<SVInput>("emailField")->text(), QString::fromStdString(world.demo.email));

  world.type("passwordField", QStringLiteral("wrong-password"));
  world.click("emailLoginButton");
  ASSERT_TRUE(world.waitUntilIdle());
  EXPECT_EQ(world.shownError(), QStringLiteral("Invalid email or password."));
  EXPECT_TRUE(world.handedOff.empty());

  world.type("passwordField", QString::fromStdString(world.demo.password));
  // Enter in the password field has to start the same login as the button used above.
  world.pressEnter("passwordField");
  ASSERT_TRUE(world.waitUntilIdle());
  ASSERT_EQ(world.handedOff.size(), 1u);
  const CloudAuthResult& result = world.handedOff.front();
  EXPECT_EQ(result.credentials.email, QString::fromStdString(world.demo.email));
  EXPECT_EQ(result.credentials.password, QString::fromStdString(world.demo.password));
  EXPECT_EQ(result.credentials.loginMethod, CloudLoginMethod::emailPassword);
  EXPECT_EQ(result.credentials.baseUrl, QString::fromStdString(world.server.baseUrl()));
  // E-mail credentials travel with the password and no verified login, unlike a code sign-in
  // without a local profile, where verifiedLogin is set.
  EXPECT_FALSE(result.credentials.verifiedLogin.has_value());
  ASSERT_TRUE(result.profile.has_value());
  EXPECT_EQ(result.profile->businessName, QString::fromStdString(world.demo.businessName));
  EXPECT_EQ(result.profile->businessTemplate, BusinessTemplate::groceryKirana);
  // Nothing was stored locally, and the gate keeps no copy of the password.
  EXPECT_TRUE(world.storedCookie().isEmpty());
  // The state and the widget each hold the text, so clearing one would not prove the other empty.
  EXPECT_TRUE(world.state().fields().password.isEmpty());
  EXPECT_TRUE(world.find<SVInput>("passwordField")->text().isEmpty());
}

// Follows one code sign-in from a loosely typed number through the countdown, the local checks and
// a refused code to the accepted one, all without a local business.
TEST(GateFlow, OtpSignInShowsTheMaskedNumberAndCountsDownOnTheInjectedClock) {
  GateWorld world;
  scriptOtpStart(world, 45);
  world.gate();
  // The blanks, the +91 prefix and the hyphen all drop out, which leaves the ten digits 9876543210
  // checked below.
  world.type("identifierField", QStringLiteral(" +91 98765-43210 "));
  world.click("loginButton");
  ASSERT_TRUE(world.waitUntilIdle());
  ASSERT_EQ(world.state().step(), AuthGateStep::otp);
  EXPECT_EQ(world.state().fields().identifier, QStringLiteral("9876543210"));
  // The reply holds only ******3210; the +91 in front is added by the gate.
  EXPECT_EQ(world.labelText("otpStatus"), QStringLiteral("WhatsApp to +91 ******3210"));

  auto* resend = world.find<QAbstractButton>("resendButton");
  // 45 seconds ahead shows 30 until fewer than 30 remain.
  EXPECT_EQ(world.labelText("resendLabel"), QStringLiteral("WhatsApp in 30s"));
  EXPECT_FALSE(resend->isEnabled());
  // After 15 of the 45 seconds exactly 30 remain, so the label has not moved. Three more leave 27,
  // and the last 27 reach the resend time, where the count disappears and the button opens.
  world.scheduler.advance(std::chrono::seconds(15));
  EXPECT_EQ(world.labelText("resendLabel"), QStringLiteral("WhatsApp in 30s"));
  world.scheduler.advance(std::chrono::seconds(3));
  EXPECT_EQ(world.labelText("resendLabel"), QStringLiteral("WhatsApp in 27s"));
  world.scheduler.advance(std::chrono::seconds(27));
  EXPECT_EQ(world.labelText("resendLabel"), QStringLiteral("WhatsApp"));
  EXPECT_TRUE(resend->isEnabled());
  world.settle();
  // A countdown that has run out must also stop its timer, not merely hide the number.
  EXPECT_EQ(world.scheduler.activeTimers(), 0);

  // Local checks send nothing.
  for (const char* code : {"12345", "12a456", ""}) {
    world.type("otpField", QString::fromLatin1(code));
    world.click("verifyButton");
    EXPECT_EQ(world.shownError(), QStringLiteral("Enter the 6-digit OTP.")) << code;
  }
  // Six digits pass the local check, so this code reaches the server, and the different message
  // shows that the refusal came from there.
  world.type("otpField", QStringLiteral("654321"));
  world.click("verifyButton");
  ASSERT_TRUE(world.waitUntilIdle());
  EXPECT_EQ(world.shownError(), QStringLiteral("OTP incorrect. Please try again."));

  // The field takes six characters; a code with blanks around it (pasted) is trimmed.
  world.state().editFields().otp = QStringLiteral(" 123456 ");
  world.click("verifyButton");
  ASSERT_TRUE(world.waitUntilIdle());
  ASSERT_EQ(world.handedOff.size(), 1u);
  const PendingCloudCredentials& credentials = world.handedOff.front().credentials;
  EXPECT_EQ(credentials.mobile, QStringLiteral("9876543210"));
  EXPECT_EQ(credentials.otp, QStringLiteral("123456"));
  EXPECT_EQ(credentials.loginMethod, CloudLoginMethod::mobileOtp);
  // With no local profile nothing is stored, so the verified login and its cookie have to travel
  // inside the credentials.
  ASSERT_TRUE(credentials.verifiedLogin.has_value());
  EXPECT_FALSE(credentials.verifiedLogin->authCookie.isEmpty());
  EXPECT_TRUE(world.handedOff.front().profile.has_value());
  EXPECT_TRUE(world.storedCookie().isEmpty());
  EXPECT_TRUE(world.state().fields().otp.isEmpty());
}

// The counterpart of the test above: with a local business the login goes into the stored session,
// so the hand-off carries neither a profile nor a verifiedLogin.
TEST(GateFlow, OtpSignInWithALocalProfileConnectsTheStoredSessionFirst) {
  GateWorld world;
  world.setUpLocalBusiness();
  world.gate();
  signInWithOtp(world, QStringLiteral("9876543210"));
  ASSERT_EQ(world.handedOff.size(), 1u);
  const CloudAuthResult& result = world.handedOff.front();
  EXPECT_FALSE(result.profile.has_value());
  EXPECT_FALSE(result.credentials.verifiedLogin.has_value());
  EXPECT_EQ(result.credentials.loginMethod, CloudLoginMethod::mobileOtp);
  EXPECT_TRUE(world.storedSessionConnected());
  EXPECT_FALSE(world.storedCookie().isEmpty());
}

TEST(GateFlow, StepChangesAndBackAreIgnoredWhileARequestRuns) {
  GateWorld world;
  world.gate();
  world.type("identifierField", QStringLiteral("9876543210"));
  world.click("loginButton");
  // The attempts below mean something only while the request is running, so the test ends here if
  // the gate is not busy.
  ASSERT_TRUE(world.state().busy());
  world.click("createAccountLink");
  world.state().goBackToMobile();
  world.state().setStep(AuthGateStep::email);
  // goBackToMobile() would end on this step in any case; the link and setStep() are the two calls
  // that would show a change if the busy check were gone.
  EXPECT_EQ(world.state().step(), AuthGateStep::mobile);
  EXPECT_FALSE(world.find<SVInput>("identifierField")->isEnabled());
  ASSERT_TRUE(world.waitUntilIdle());
  EXPECT_EQ(world.state().step(), AuthGateStep::otp);
  // Back returns to the first step and resets the code step.
  QTest::keyClick(world.screen.get(), Qt::Key_Escape);
  EXPECT_EQ(world.state().step(), AuthGateStep::mobile);
  EXPECT_FALSE(world.state().maskedLoginMobile().has_value());
}

// Each step opens with the cursor in its first field, and a request that disables the
// fields gives it back, so the owner types on without reaching for the mouse.
TEST(GateFlow, EachStepOpensWithTheCursorInItsFirstField) {
  GateWorld world;
  world.gate();
  // focusWidget() names the child that holds the focus within this window, or would get it on
  // activation, so the check does not depend on the window being the active one.
  const auto focused = [&world] { return world.screen->focusWidget(); };
  // The cursor sits in the line edit inside the SVInput, so that inner widget is the one to
  // compare with.
  const auto lineEditOf = [&world](const char* name) {
    auto* input = world.find<SVInput>(name);
    return input != nullptr ? input->lineEdit() : nullptr;
  };
  EXPECT_EQ(focused(), lineEditOf("identifierField"));

  // The mobile step comes last because the sign-in after the loop types into its identifierField.
  const struct {
    AuthGateStep step;
    const char* field;
  } steps[] = {{AuthGateStep::email, "emailField"},
               {AuthGateStep::createAccount, "businessNameField"},
               {AuthGateStep::mobile, "identifierField"}};
  for (const auto& c : steps) {
    SCOPED_TRACE(c.field);
    world.state().setStep(c.step);
    EXPECT_EQ(focused(), lineEditOf(c.field));
  }

  world.type("identifierField", QStringLiteral("9876543210"));
  world.pressEnter("identifierField");
  ASSERT_TRUE(world.waitUntilIdle());
  ASSERT_EQ(world.state().step(), AuthGateStep::otp);
  EXPECT_EQ(focused(), lineEditOf("otpField"));

  // A refused code disables the field while it is checked; the cursor returns to it.
  world.type("otpField", QStringLiteral("000000"));
  world.pressEnter("otpField");
  ASSERT_TRUE(world.waitUntilIdle());
  // Makes sure the code was really refused; without an error the focus check below would say
  // nothing about a return after a refusal.
  ASSERT_FALSE(world.shownError().isEmpty());
  EXPECT_EQ(focused(), lineEditOf("otpField"));
}

TEST(GateFlow, LocalChecksOfTheFirstSteps) {
  GateWorld world;
  world.gate();
  // Each text fails for its own reason: five digits are too few, an at sign without a dot does not
  // open the e-mail step, and ten digits beginning with 5 are no Indian mobile number.
  for (const char* typed : {"98765", "owner@storvella", "5876543210"}) {
    world.type("identifierField", QString::fromLatin1(typed));
    world.click("loginButton");
    EXPECT_EQ(world.state().step(), AuthGateStep::mobile) << typed;
    EXPECT_EQ(world.shownError(), QStringLiteral("Enter a valid 10-digit Indian mobile number.")) << typed;
  }
  world.click("continueWithEmail");
  // Changing the step clears the message left by the last refused number.
  EXPECT_EQ(world.shownError(), QString());
  world.click("emailLoginButton");
  EXPECT_EQ(world.shownError(), QStringLiteral("Enter email and password."));
  // A code step whose number no longer normalises goes back with its own message.
  world.state().editFields().identifier = QStringLiteral("12");
  // Puts the gate on the code step without a request, since an identifier of "12" would be stopped
  // at the login button and never get there.
  world.state().showSample(AuthGateStep::otp);
  world.state().editFields().otp = QStringLiteral("123456");
  runTask(world.state().verifyOtp());
  EXPECT_EQ(world.state().step(), AuthGateStep::mobile);
  EXPECT_EQ(world.shownError(), QStringLiteral("Enter a valid mobile number."));
  EXPECT_TRUE(world.state().fields().otp.isEmpty());
}

TEST(GateFlow, ARefusedConnectionReadsAsNoInternet) {
  GateWorld world;
  // Nothing listens there any more.
  world.server.stop();
  world.gate();
  world.type("identifierField", QStringLiteral("9876543210"));
  world.click("loginButton");
  ASSERT_TRUE(world.waitUntilIdle());
  EXPECT_EQ(world.shownError(), QStringLiteral("Unable to connect. Check internet and try again."));
  // The code step may open only after the code request has succeeded, so a failed connection
  // leaves the gate where it was.
  EXPECT_EQ(world.state().step(), AuthGateStep::mobile);
}

// The defaults form a registration the gate accepts, so a test changes only the field it is about.
// The pointers refer to string literals, which last as long as the program, so forms can be copied
// freely.
struct RegistrationForm {
  const char* businessName = "Kesari Traders";
  const char* ownerName = "Jatin Kesari";
  const char* phone = "+91 91234-56789";
  const char* city = "Pu";
  const char* state = "MH";
  const char* email = "new@shop";
  // Eight blanks count as eight characters and are handed over unchanged, so a password is neither
  // trimmed nor required to hold a visible character.
  const char* password = "        ";
  const char* confirm = "        ";
};

// Needs the createAccount step to be open. The business type is left alone and keeps the choice
// the list already has.
void fillRegistration(GateWorld& world, const RegistrationForm& form) {
  world.type("businessNameField", QString::fromUtf8(form.businessName));
  world.type("ownerNameField", QString::fromUtf8(form.ownerName));
  world.type("phoneField", QString::fromUtf8(form.phone));
  world.type("cityField", QString::fromUtf8(form.city));
  world.type("stateField", QString::fromUtf8(form.state));
  world.type("registerEmailField", QString::fromUtf8(form.email));
  world.type("registerPasswordField", QString::fromUtf8(form.password));
  world.type("confirmPasswordField", QString::fromUtf8(form.confirm));
}

// Each case starts from the accepted defaults and breaks a single rule, so the message can be
// traced to that rule alone.
TEST(GateRegistration, EveryBrokenRuleGivesTheOneFormMessageAndSendsNothing) {
  GateWorld world;
  world.gate();
  world.click("createAccountLink");
  ASSERT_EQ(world.state().step(), AuthGateStep::createAccount);
  struct Case {
    const char* name;
    RegistrationForm form;
  };
  const Case cases[] = {
      {"one-letter city",
       [] {
         RegistrationForm f;
         // Three characters as typed but one letter once the blanks around it are gone, so a
         // length check before trimming would wrongly accept it.
         f.city = " P ";
         return f;
       }()},
      {"one-letter business",
       [] {
         RegistrationForm f;
         f.businessName = "K";
         return f;
       }()},
      {"phone not a mobile",
       [] {
         RegistrationForm f;
         f.phone = "12345";
         return f;
       }()},
      {"e-mail without at sign",
       [] {
         RegistrationForm f;
         f.email = "new.shop";
         return f;
       }()},
      {"seven-character password",
       [] {
         RegistrationForm f;
         // The confirmation is changed along with it, so the two still match and only the length,
         // seven against the eight that are accepted, can fail.
         f.password = "abcdefg";
         f.confirm = "abcdefg";
         return f;
       }()},
      {"confirmation differs in case",
       [] {
         RegistrationForm f;
         // Both texts have nine characters and pass the length rule; only the P and p differ, so
         // the comparison must respect case.
         f.password = "Password1";
         f.confirm = "password1";
         return f;
       }()},
  };
  // The same open form serves all cases. fillRegistration() overwrites all eight texts each time,
  // so no broken value carries over into the next case.
  for (const Case& c : cases) {
    fillRegistration(world, c.form);
    world.click("registerButton");
    // A request would leave the gate busy right after the click, so an idle gate here shows that
    // nothing was sent.
    EXPECT_FALSE(world.state().busy()) << c.name;
    EXPECT_EQ(world.shownError(),
              QStringLiteral("Enter valid business details, email, and matching password."))
        << c.name;
  }
  EXPECT_TRUE(world.handedOff.empty());
}

TEST(GateRegistration, TheBusinessTypeListFiltersAsTypedAndKeepsItsChoiceOtherwise) {
  GateWorld world;
  world.gate();
  world.click("createAccountLink");
  QComboBox* combo = world.find<SVSelectInput>("businessTypeField")->comboBox();
  EXPECT_EQ(combo->currentText(), QStringLiteral("Kirana"));
  combo->setFocus();
  // Selecting the old text first makes the typing replace "Kirana" instead of adding to it.
  combo->lineEdit()->selectAll();
  QTest::keyClicks(combo->lineEdit(), QStringLiteral("Electronics"));
  QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(world.state().businessTypeChoice(), QStringLiteral("Electronics"));
  // A text that names no entry is dropped when the field is left.
  combo->lineEdit()->selectAll();
  QTest::keyClicks(combo->lineEdit(), QStringLiteral("Bakery"));
  // QLineEdit sends this signal when it loses the focus, so emitting it plays the part of leaving
  // the field without moving the focus.
  emit combo->lineEdit()->editingFinished();
  // The stored choice and the shown text must fall back together, or the form would display a type
  // other than the one it registers.
  EXPECT_EQ(world.state().businessTypeChoice(), QStringLiteral("Electronics"));
  EXPECT_EQ(combo->currentText(), QStringLiteral("Electronics"));
}

TEST(GateRegistration, WithoutLocalProfileHandsOverTheNewAccountForOnboarding) {
  GateWorld world;
  world.gate();
  world.click("createAccountLink");
  RegistrationForm form;  // two-letter city and state, eight blanks as password, no dot in the e-mail
  fillRegistration(world, form);
  world.pressEnter("confirmPasswordField");
  ASSERT_TRUE(world.waitUntilIdle());
  ASSERT_EQ(world.handedOff.size(), 1u) << world.shownError().toStdString();
  // The normalised number replaces the typed one in the gate's own fields too, and the profile
  // below carries the same ten digits.
  EXPECT_EQ(world.state().fields().phone, QStringLiteral("9123456789"));
  const CloudAuthResult& result = world.handedOff.front();
  EXPECT_EQ(result.credentials.email, QStringLiteral("new@shop"));
  EXPECT_EQ(result.credentials.password, QStringLiteral("        "));
  EXPECT_EQ(result.credentials.loginMethod, CloudLoginMethod::emailPassword);
  EXPECT_FALSE(result.credentials.verifiedLogin.has_value());
  ASSERT_TRUE(result.profile.has_value());
  EXPECT_EQ(result.profile->businessName, QStringLiteral("Kesari Traders"));
  EXPECT_EQ(result.profile->phone, QStringLiteral("9123456789"));
  EXPECT_EQ(result.profile->city, QStringLiteral("Pu"));
  EXPECT_TRUE(world.storedCookie().isEmpty());
  // Both password fields are emptied after the hand-off, while the handed-over credentials still
  // hold the password.
  EXPECT_TRUE(world.state().fields().registerPassword.isEmpty());
  EXPECT_TRUE(world.state().fields().confirmPassword.isEmpty());
}

// A counter that keeps its business after a logout opens the shell as connected after
// the hand-off, so registration must leave a connected stored session behind.
TEST(GateRegistration, WithALocalProfileStoresTheConnectedSessionBeforeTheHandOff) {
  GateWorld world;
  world.setUpLocalBusiness();
  world.gate();
  world.click("createAccountLink");
  fillRegistration(world, RegistrationForm{});
  world.click("registerButton");
  ASSERT_TRUE(world.waitUntilIdle());
  ASSERT_EQ(world.handedOff.size(), 1u) << world.shownError().toStdString();
  EXPECT_FALSE(world.handedOff.front().profile.has_value());
  EXPECT_TRUE(world.storedSessionConnected());
  EXPECT_FALSE(world.storedCookie().isEmpty());

  // The same e-mail again: the cloud's refusal is shown and nothing is handed over.
  GateWorld again;
  again.setUpLocalBusiness();
  again.gate();
  again.click("createAccountLink");
  RegistrationForm taken;
  // Differs from new@shop, the address registered above: this one must be refused in a world where
  // the test has registered nothing yet.
  taken.email = "owner@storvella.local";
  fillRegistration(again, taken);
  again.click("registerButton");
  ASSERT_TRUE(again.waitUntilIdle());
  EXPECT_EQ(again.shownError(), QStringLiteral("An account with this email already exists."));
  EXPECT_TRUE(again.handedOff.empty());
  // A refused registration must not leave a session behind that would open the shell as connected.
  EXPECT_FALSE(again.storedSessionConnected());
}

// Walks the whole recovery: the refused code opens deviceRecovery, the owner's code request opens
// recoveryOtp, the accepted code opens recoverySuccess, and the hand-off follows only after a
// pause on the scheduler's clock.
TEST(GateRecovery, OwnerCodeRecoversTheDeviceAndHandsOverAfterThePause) {
  GateWorld world;
  scriptRecoveryDemand(world);
  world.gate();
  signInWithOtp(world, QStringLiteral("9876543210"));
  ASSERT_EQ(world.state().step(), AuthGateStep::deviceRecovery);
  // The demand for recovery is a step of its own, so the refusal's "Unknown device" must not
  // appear as an error.
  EXPECT_EQ(world.shownError(), QString());
  EXPECT_FALSE(world.state().maskedOwnerMobile().has_value());
  EXPECT_EQ(world.state().pendingRecovery()->recoveryId(), QStringLiteral("rec-1"));

  world.click("contactSupportButton");
  EXPECT_EQ(world.shownError(),
            QStringLiteral("Please contact Storvella Support from your registered owner mobile number."));

  world.click("verifyOwnershipButton");
  ASSERT_TRUE(world.waitUntilIdle());
  ASSERT_EQ(world.state().step(), AuthGateStep::recoveryOtp);
  // The masked number of the code request, as the refusal carried none.
  EXPECT_EQ(world.labelText("gateSubtitle"),
            QStringLiteral("OTP sent on WhatsApp to owner mobile +91 ******3210."));

  // Back keeps the pending recovery; asking again works at once.
  world.click("recoveryBackLink");
  ASSERT_EQ(world.state().step(), AuthGateStep::deviceRecovery);
  EXPECT_TRUE(world.state().pendingRecovery().has_value());
  world.click("verifyOwnershipButton");
  ASSERT_TRUE(world.waitUntilIdle());
  ASSERT_EQ(world.state().step(), AuthGateStep::recoveryOtp);

  world.type("ownerOtpField", QStringLiteral("12345"));
  world.click("recoverDeviceButton");
  EXPECT_EQ(world.shownError(), QStringLiteral("Enter the 6-digit owner OTP."));

  world.type("ownerOtpField", QStringLiteral("123456"));
  world.click("recoverDeviceButton");
  // Waits for the step rather than for an idle gate, because the gate stays busy through the pause
  // and the test has not advanced that clock yet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return world.state().step() == AuthGateStep::recoverySuccess; }, 10000));
  world.settle();
  EXPECT_EQ(world.labelText("gateTitle"), QStringLiteral("Device Verified"));
  EXPECT_TRUE(world.state().busy());
  // The device is already recovered at this point, so going back must be ignored until the
  // hand-off has happened.
  world.state().goBackToMobile();
  EXPECT_EQ(world.state().step(), AuthGateStep::recoverySuccess);
  EXPECT_TRUE(world.handedOff.empty());

  // Nothing is handed over after 799 ms, and the one millisecond that follows releases it, which
  // pins the pause at exactly 800 ms.
  world.scheduler.advance(std::chrono::milliseconds(799));
  world.settle();
  EXPECT_TRUE(world.handedOff.empty());
  world.scheduler.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !world.handedOff.empty(); }, 10000));
  const CloudAuthResult& result = world.handedOff.front();
  // The number and code typed for the refused sign-in are not passed on; the verified login gained
  // by the recovery takes their place.
  EXPECT_EQ(result.credentials.mobile, QString());
  EXPECT_EQ(result.credentials.otp, QString());
  EXPECT_EQ(result.credentials.loginMethod, CloudLoginMethod::mobileOtp);
  ASSERT_TRUE(result.credentials.verifiedLogin.has_value());
  EXPECT_EQ(result.credentials.verifiedLogin->role, QStringLiteral("owner"));
  EXPECT_TRUE(result.profile.has_value());
  EXPECT_TRUE(world.storedCookie().isEmpty());
}

TEST(GateRecovery, WithALocalProfileTheSessionIsStoredBeforeTheSuccessStep) {
  GateWorld world;
  world.setUpLocalBusiness();
  scriptRecoveryDemand(world);
  world.gate();
  signInWithOtp(world, QStringLiteral("9876543210"));
  ASSERT_EQ(world.state().step(), AuthGateStep::deviceRecovery);
  // The refused sign-in must not have connected the stored session, so the connected one found
  // later can only come from the recovery.
  EXPECT_FALSE(world.storedSessionConnected());
  world.click("verifyOwnershipButton");
  ASSERT_TRUE(world.waitUntilIdle());
  world.type("ownerOtpField", QStringLiteral("123456"));
  world.click("recoverDeviceButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return world.state().step() == AuthGateStep::recoverySuccess; }, 10000));
  // Checked before the clock is advanced, which proves the session is stored ahead of the pause
  // and not together with the hand-off.
  EXPECT_TRUE(world.storedSessionConnected());
  EXPECT_FALSE(world.storedCookie().isEmpty());
  world.scheduler.advance(CloudAccountGateState::kRecoverySuccessPause);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !world.handedOff.empty(); }, 10000));
}

TEST(GateRecovery, TheFirstStepForgetsTheRecoveryAndItsCountdown) {
  GateWorld world;
  scriptRecoveryDemand(world);
  // Twenty seconds lie below the 30 at which the display is capped, so the countdown shows the
  // full value at once.
  const std::string at = resendAt(world.scheduler, 20);
  // Replaces the reply to the owner's code request with one that has an empty number, so no source
  // for the subtitle's number is left.
  world.server.route("POST", "/api/auth/device-recovery", [at](const devcloud::RecordedRequest&) {
    return devcloud::dataReply(R"({"maskedOwnerMobile":"","resendAvailableAt":")" + at + R"("})");
  });
  world.gate();
  signInWithOtp(world, QStringLiteral("9876543210"));
  world.click("verifyOwnershipButton");
  ASSERT_TRUE(world.waitUntilIdle());
  // Neither the reply nor the refusal had a number.
  EXPECT_EQ(world.labelText("gateSubtitle"), QStringLiteral("OTP sent on WhatsApp to owner mobile +91 ."));
  EXPECT_EQ(world.state().resendCountdown(), 20);
  world.click("recoveryBackLink");
  // One step back keeps the count running, as the recovery is still pending; the return to the
  // first step drops the recovery and the count and stops the timer.
  EXPECT_EQ(world.state().resendCountdown(), 20);
  world.state().goBackToMobile();
  EXPECT_EQ(world.state().step(), AuthGateStep::mobile);
  EXPECT_FALSE(world.state().pendingRecovery().has_value());
  EXPECT_EQ(world.state().resendCountdown(), 0);
  EXPECT_EQ(world.scheduler.activeTimers(), 0);
  // Without a pending recovery the recovery actions send the owner back to sign in.
  runTask(world.state().startDeviceRecovery());
  EXPECT_EQ(world.shownError(), QStringLiteral("Unable to start device verification. Please sign in again."));
  // Each recovery action has its own message, so this check cannot pass on the text the previous
  // action left.
  runTask(world.state().completeDeviceRecovery());
  EXPECT_EQ(world.shownError(), QStringLiteral("Unable to recover this device. Please sign in again."));
}

// Checks both sides of the width limit: the brand panel is there at 640 and gone at 639, where the
// recovery step gets a header icon and a centred title.
TEST(GateLayout, BrandPanelFrom640AndRecoveryHeadersFollowTheWidth) {
  GateWorld world;
  world.gate(640, 800);
  EXPECT_NE(world.find<QWidget>("brandPanel"), nullptr);
  world.state().showSample(AuthGateStep::deviceRecovery);
  EXPECT_EQ(world.find<QLabel>("gateHeaderIcon"), nullptr);
  // The screen is already open, so the gate has to change its layout on a resize and not only
  // choose one when it is built.
  world.screen->resize(639, 800);
  EXPECT_EQ(world.find<QWidget>("brandPanel"), nullptr);
  ASSERT_NE(world.find<QLabel>("gateHeaderIcon"), nullptr);
  // An alignment may carry vertical flags as well, so only the horizontal centre flag is compared.
  EXPECT_EQ(world.find<QLabel>("gateTitle")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

}  // namespace
