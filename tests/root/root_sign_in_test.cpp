#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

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

template <class T>
T* child(const RootWidget& root, const char* name) {
  return root.currentScreen()->findChild<T*>(QString::fromLatin1(name));
}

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

TEST(RootSignIn, AFreshCounterSignsInWithOtpIsSetUpAndOpensTheShellConnected) {
  devcloud::DevCloudServer server;
  devcloud::DemoAccountOptions demo;
  devcloud::installDemoAccount(server, demo);
  ASSERT_GT(server.start(), 0);
  ScopedEnv cloudUrl("STORVELLA_CLOUD_URL", QByteArray::fromStdString(server.baseUrl()));

  RootWorld world;
  RootWidget root(world.state, world.services);
  root.resize(1280, 720);
  root.show();
  world.loadToFirstScreen();
  world.settle();
  auto* gate = qobject_cast<CloudAccountGateScreen*>(root.currentScreen());
  ASSERT_NE(gate, nullptr);

  type(root, "identifierField", QString::fromStdString(demo.mobile));
  click(root, "loginButton");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return gate->state().step() == AuthGateStep::otp && !gate->state().busy(); }, 10000));
  world.settle();
  type(root, "otpField", QString::fromStdString(demo.otp));
  click(root, "verifyButton");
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
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        world.settle();
        return showsShell(root);
      },
      10000));
  const std::optional<OnboardingProfile> saved = world.services.onboardingStore.load();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->businessName, QString::fromStdString(demo.businessName));
  const std::optional<OfflineDatabaseState> stored = world.services.offlineStore.load();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->businessProfile.businessName, QString::fromStdString(demo.businessName));
  EXPECT_TRUE(stored->cloudSession.isConnected);
  EXPECT_TRUE(world.state.cloudConnected());
  EXPECT_FALSE(world.secureStorage.entries().value(secure_entry::cloudAuthCookie).isEmpty());
  // The sign-in's secrets are gone from the root once onboarding is saved.
  EXPECT_FALSE(world.state.pendingCredentials().has_value());
}

}  // namespace
