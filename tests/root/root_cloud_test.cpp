/*
 * Checks what saving the profile does with a sign-in made before onboarding, using a local
 * development server. The fixture installs the demo account, starts the server and loads the root
 * state to its first screen; a test then hands over credentials and saves the profile. Accepted
 * credentials lead to the shell, while refused ones leave the user at onboarding with the
 * credentials kept.
 */
#include <gtest/gtest.h>

#include "core/values/state_error.h"
#include "demo_account.h"
#include "dev_cloud_server.h"
#include "root_world.h"

namespace {

// Onboarding completed after a sign-in at the gate, against the local cloud's demo owner.
class RootOnboardingWithCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    devcloud::installDemoAccount(server, options);
    // A failed start ends SetUp here, and GoogleTest then skips the test body.
    ASSERT_GT(server.start(), 0);
    world.loadToFirstScreen();
  }

  // Only fills in the credentials and attempts no sign-in, so a wrong password comes to light when
  // the profile is saved.
  CloudAuthResult emailSignIn(const std::string& password) const {
    CloudAuthResult result;
    result.credentials.baseUrl = QString::fromStdString(server.baseUrl());
    result.credentials.email = QString::fromStdString(options.email);
    result.credentials.password = QString::fromStdString(password);
    result.credentials.loginMethod = CloudLoginMethod::emailPassword;
    return result;
  }

  devcloud::DevCloudServer server;
  devcloud::DemoAccountOptions options;
  RootWorld world;
};

TEST_F(RootOnboardingWithCloud, KeptEmailSignInConnectsAndLeadsToTheShell) {
  world.state.handleCloudAuthenticated(emailSignIn(options.password));
  ASSERT_EQ(world.state.screenKey(), QStringLiteral("onboarding"));
  runTask(world.state.saveProfile(world.profile));
  EXPECT_EQ(world.state.screenKey(), QStringLiteral("shell"));
  // Credentials that have done their work are dropped, unlike in the refused case below.
  EXPECT_FALSE(world.state.pendingCredentials().has_value());
  ASSERT_TRUE(world.state.snapshot().has_value());
  EXPECT_TRUE(world.state.snapshot()->cloudSession.isConnected);
  // The cookie lives in secure storage only.
  EXPECT_FALSE(world.secureStorage.entries().value(secure_entry::cloudAuthCookie).isEmpty());
  EXPECT_TRUE(world.state.snapshot()->cloudSession.authCookie.isEmpty());
}

TEST_F(RootOnboardingWithCloud, ARefusedSignInReachesOnboardingAndKeepsTheCredentialsForAnotherTry) {
  world.state.handleCloudAuthenticated(emailSignIn("wrong-password"));
  EXPECT_THROW(runTask(world.state.saveProfile(world.profile)), StateError);
  EXPECT_EQ(world.state.screenKey(), QStringLiteral("onboarding"));
  EXPECT_TRUE(world.state.pendingCredentials().has_value());
  EXPECT_TRUE(world.state.awaitingOnboarding());
}

}  // namespace
