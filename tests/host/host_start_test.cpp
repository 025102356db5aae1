#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host_application.h"
#include "host_arguments.h"
#include "host_channel_messenger.h"
#include "host_window.h"

namespace {

TEST(HostWindowTest, IsTitledStorvellaAt10x10With1280x720) {
  HostWindow window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Storvella"));
  EXPECT_EQ(window.geometry(), QRect(10, 10, 1280, 720));
}

TEST(HostStartTest, StartsTheApplicationFromItsDataFolder) {
  HostWindow window;
  HostChannelMessenger messenger;
  QString error;
  ASSERT_TRUE(startApplication(window, STORVELLA_TEST_APP_DIR, {"--demo", ""},
                               static_cast<ChannelMessenger*>(&messenger), &error))
      << error.toStdString();
  EXPECT_NE(window.centralWidget(), nullptr);
}

TEST(HostStartTest, MissingApplicationIsReportedNotStarted) {
  QTemporaryDir empty;
  HostWindow window;
  QString error;
  EXPECT_FALSE(startApplication(window, empty.path(), {}, nullptr, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(window.centralWidget(), nullptr);
}

TEST(HostArgumentsTest, SkipsTheProgramAndEmptiesInvalidTextInPlace) {
  const char* argv[] = {"storvella_pos", "--lang", "hi IN", "", "\xff\xfe bad", "दुकान"};
  const std::vector<std::string> expected = {"--lang", "hi IN", "", "", "दुकान"};
  EXPECT_EQ(hostEntrypointArguments(6, argv), expected);
  EXPECT_TRUE(hostEntrypointArguments(1, argv).empty());
}

}  // namespace

namespace {

QStringList recordedErrors;

void recordError(const char* error, const char* source) {
  recordedErrors.append(QString::fromUtf8(source) + QStringLiteral(": ") + QString::fromUtf8(error));
}

TEST(HostApplicationTest, AnErrorEscapingAnEventHandlerGoesToTheRecorderAndIsNotHandled) {
  recordedErrors.clear();
  HostApplication::setUncaughtHandler(&recordError);
  EXPECT_FALSE(HostApplication::guard([]() -> bool { throw std::runtime_error("slot failed"); }));
  EXPECT_TRUE(HostApplication::guard([] { return true; }));
  HostApplication::setUncaughtHandler(nullptr);
  EXPECT_EQ(recordedErrors, QStringList{QStringLiteral("qt-event: slot failed")});
}

}  // namespace
