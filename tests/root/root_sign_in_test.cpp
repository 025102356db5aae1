/*
 * Drives the root widget with key presses and mouse clicks against a local cloud server, from a
 * fresh counter to the open shell. The fixture starts the server, points STORVELLA_CLOUD_URL at
 * it, shows the root and runs the start-up load. The tests then find controls by object name in
 * whichever screen is current at that moment. Replies and clean-up after a screen change come
 * through the event loop, so the steps wait or settle before they look up the next control.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include "app/kit/sv_input.h"
#include "app/root/root_widget.h"
#include "demo_account.h"
#include "dev_cloud_server.h"
#include "features/gate/cloud_account_gate_screen.h"
#include "features/onboarding/onboarding_screen.h"
#include "root_world.h"
#include "support/scoped_env.h"

namespace {

// The one place that knows what the shell's slot looks like.
bool showsShell(const RootWidget& root) {
  const QWidget* screen = root.currentScreen();
  if (screen == nullptr) return false;
  const QString name = screen->objectName();
  return name == QStringLiteral("posShell");
}

// Searches under the current screen only, so a control of a replaced screen is not found. The
// result is null when no child has both the name and the type; the current screen itself must not
// be null.
template <class T>
T* child(const RootWidget& root, const char* name) {
  return root.currentScreen()->findChild<T*>(QString::fromLatin1(name));
}

// A failed ASSERT returns from this helper only: the test is marked as failed, but the caller goes
// on with its next line.
void type(const RootWidget& root, const char* field, const QString& text) {
  auto* input = child<SVInput>(root, field);
  ASSERT_NE(input, nullptr) << field;
  QTest::keyClicks(input->lineEdit(), text);
}

void click(const RootWidget& root, const char* name) {
  auto* button = child<QAbstractButton>(root, name);
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

// A fresh counter's root on the screen, over a local cloud with the demo account.
class RootSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    devcloud::installDemoAccount(server, demo);
    ASSERT_GT(server.start(), 0);
    // Set after the start because the address is asked of the running server, and before the load.
    // The optional keeps the ScopedEnv alive as long as the fixture instead of ending it with
    // SetUp.
    cloudUrl.emplace("STORVELLA_CLOUD_URL", QByteArray::fromStdString(server.baseUrl()));
    root.resize(1280, 720);
    root.show();
    world.loadToFirstScreen();
  }

  // Onboarding's work is done: the shell is up.
  bool waitForShell() {
    // qWaitFor runs the event loop between the checks and gives up after ten seconds with false,
    // so callers assert the result.
    return QTest::qWaitFor(
        [&] {
          world.settle();
          return showsShell(root);
        },
        10000);
  }

  // Members are destroyed in reverse order: the widget goes first, then the world whose state and
  // services it was built on, and the server last.
  devcloud::DevCloudServer server;
  devcloud::DemoAccountOptions demo;
  std::optional<ScopedEnv> cloudUrl;
  RootWorld world;
  RootWidget root{world.state, world.services};
};

TEST_F(RootSignIn, AFreshCounterSignsInWithOtpIsSetUpAndOpensTheShellConnected) {
  world.settle();
  auto* gate = qobject_cast<CloudAccountGateScreen*>(root.currentScreen());
  ASSERT_NE(gate, nullptr);

  type(root, "identifierField", QString::fromStdString(demo.mobile));
  click(root, "loginButton");
  // Reaching the otp step is not enough: the gate must also have stopped being busy before the
  // code is typed.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return gate->state().step() == AuthGateStep::otp && !gate->state().busy(); }, 10000));
  world.settle();
  type(root, "otpField", QString::fromStdString(demo.otp));
  click(root, "verifyButton");
  // This waits for the state's key, not for the widget. The gate pointer is not used from here on,
  // because its screen is replaced.
  ASSERT_TRUE(QTest::qWaitFor([&] { return world.state.screenKey() == QStringLiteral("onboarding"); }, 10000))
      << world.state.screenKey().toStdString();
  world.settle();
  auto* onboarding = qobject_cast<OnboardingScreen*>(root.currentScreen());
  ASSERT_NE(onboarding, nullptr);
  // The account proposed its business: the shop details are locked.
  EXPECT_TRUE(onboarding->shopDetailsLocked());
  // Nothing is stored before onboarding is saved.
  EXPECT_FALSE(world.services.onboardingStore.load().has_value());

  click(root, "startButton");
  ASSERT_TRUE(waitForShell());
  // The business name has to arrive in both places, the onboarding store and the offline store,
  // and both must carry the account's name.
  const std::optional<OnboardingProfile> saved = world.services.onboardingStore.load();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->businessName, QString::fromStdString(demo.businessName));
  const std::optional<OfflineDatabaseState> stored = world.services.offlineStore.load();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->businessProfile.businessName, QString::fromStdString(demo.businessName));
  EXPECT_TRUE(stored->cloudSession.isConnected);
  EXPECT_TRUE(world.state.cloudConnected());
  // The next start needs this cookie: a connected session without it leads to the gate instead of
  // the shell.
  EXPECT_FALSE(world.secureStorage.entries().value(secure_entry::cloudAuthCookie).isEmpty());
  // The sign-in's secrets are gone from the root once onboarding is saved.
  EXPECT_FALSE(world.state.pendingCredentials().has_value());
}

TEST_F(RootSignIn, ALockedKeyringStopsOnboardingWithItsOwnWordsKeepsTheFormAndRetryWorksOnceUnlocked) {
  // Signed in with an e-mail whose account proposes no business.
  CloudAuthResult signedIn;
  // The result is handed straight to the state, without the gate. The credentials have to be the
  // demo account's own, because saving onboarding connects with them.
  signedIn.credentials.baseUrl = QString::fromStdString(server.baseUrl());
  signedIn.credentials.email = QString::fromStdString(demo.email);
  signedIn.credentials.password = QString::fromStdString(demo.password);
  signedIn.credentials.loginMethod = CloudLoginMethod::emailPassword;
  world.state.handleCloudAuthenticated(signedIn);
  world.settle();
  ASSERT_NE(qobject_cast<OnboardingScreen*>(root.currentScreen()), nullptr);
  type(root, "businessNameField", QStringLiteral("Lakshmi Stores"));
  type(root, "ownerNameField", QStringLiteral("Meena Iyer"));

  world.secureStorage.locked = true;
  click(root, "startButton");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        world.settle();
        // The label is looked up anew on each pass, and its existence ends the wait, so its text
        // can be read right after.
        return child<QLabel>(root, "onboardingErrorText") != nullptr;
      },
      10000));
  EXPECT_EQ(child<QLabel>(root, "onboardingErrorText")->text(),
            QStringLiteral(
                "The system keyring is locked. Unlock it (or sign in to the desktop again) and try again."));
  EXPECT_EQ(world.state.screenKey(), QStringLiteral("onboarding"));
  EXPECT_EQ(child<SVInput>(root, "businessNameField")->lineEdit()->text(), QStringLiteral("Lakshmi Stores"));
  EXPECT_EQ(child<SVInput>(root, "ownerNameField")->lineEdit()->text(), QStringLiteral("Meena Iyer"));
  // The failed attempt stored no entry at all, and the credentials are still pending. That is what
  // lets the second click connect without another sign-in.
  EXPECT_TRUE(world.secureStorage.entries().isEmpty());
  EXPECT_TRUE(world.state.pendingCredentials().has_value());

  // Unlocked: the same button finishes the job.
  world.secureStorage.locked = false;
  click(root, "startButton");
  ASSERT_TRUE(waitForShell());
  const std::optional<OfflineDatabaseState> stored = world.services.offlineStore.load();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->businessProfile.businessName, QStringLiteral("Lakshmi Stores"));
  EXPECT_TRUE(stored->cloudSession.isConnected);
  EXPECT_FALSE(world.secureStorage.entries().value(secure_entry::cloudAuthCookie).isEmpty());
}

}  // namespace
