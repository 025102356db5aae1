/*
 * Exercises the host from window to shutdown: an application is started into a window with a
 * messenger and a list of arguments, and leaving the event loop has to tear that run down again.
 * Two traces show whether a run is alive, the window's central widget and the lock file in the
 * data folder. The remaining checks cover the window's look, the reading of argv, and exceptions
 * thrown inside an event handler.
 */
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/storage/app_data_directory.h"
#include "core/storage/data_directory_lock.h"
#include "host_application.h"
#include "host_arguments.h"
#include "host_channel_messenger.h"
#include "host_window.h"
#include "support/temp_data_dir.h"

namespace {

TEST(HostWindowTest, IsTitledStorvellaAt10x10With1280x720) {
  HostWindow window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Storvella"));
  EXPECT_EQ(window.geometry(), QRect(10, 10, 1280, 720));
}

// The window shows the program's icon: the same picture as the largest image of the
// Windows icon resource (an ICO file whose images are PNG data).
TEST(HostWindowTest, ShowsTheProgramIconOfTheWindowsResource) {
  QFile ico(QStringLiteral(STORVELLA_HOST_SOURCE_DIR "/win/storvella_pos.ico"));
  ASSERT_TRUE(ico.open(QIODevice::ReadOnly));
  const QByteArray bytes = ico.readAll();
  // ICO fields are little-endian whatever the machine's own byte order, hence the conversion.
  const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
  const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
  ASSERT_EQ(u16(2), 1) << "an icon file";
  ASSERT_EQ(u16(4), 7) << "seven sizes";
  QImage largest;
  for (int i = 0; i < u16(4); ++i) {
    // The 16-byte directory entries follow a 6-byte header. Image 2 has its entry at 6 + 32 = 38,
    // with the data length at 46 and the data offset at 50.
    const qsizetype entry = 6 + 16 * i;
    const QImage image = QImage::fromData(bytes.mid(u32(entry + 12), u32(entry + 8)), "PNG");
    ASSERT_FALSE(image.isNull()) << "image " << i;
    // The width is taken from the decoded picture because an ICO entry stores 256 as 0. A null
    // QImage has width 0, so the first image replaces it.
    if (image.width() > largest.width()) largest = image;
  }
  ASSERT_EQ(largest.size(), QSize(256, 256));

  HostWindow window;
  const QImage shown = window.windowIcon().pixmap(QSize(256, 256)).toImage();
  // QImage compares unequal when the formats differ, so both sides are brought to one format
  // first.
  EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), largest.convertToFormat(QImage::Format_ARGB32));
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

// The application's services, state and screens belong to the run: quitting tears them
// down while the application object and its event loop still exist, and gives the data
// folder free for the next start.
TEST(HostStartTest, QuittingTearsTheApplicationDownBeforeTheApplicationObjectGoes) {
  // Declared first so that it is destroyed last, after the window and messenger.
  TempDataDir dataDir;
  HostWindow window;
  HostChannelMessenger messenger;
  QString error;
  ASSERT_TRUE(startApplication(window, STORVELLA_TEST_APP_DIR, {}, static_cast<ChannelMessenger*>(&messenger),
                               &error))
      << error.toStdString();
  // A QPointer becomes null when its widget is destroyed, so it can still be tested after the run
  // has gone.
  const QPointer<QWidget> root = window.centralWidget();
  ASSERT_FALSE(root.isNull());
  const QString lockFile =
      QDir(AppDataDirectory::storvellaDirectory()).filePath(QString::fromLatin1(DataDirectoryLock::fileName));
  EXPECT_TRUE(QFile::exists(lockFile));

  // Quitting before exec() has no effect, so the call is queued to run as the loop starts.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  qApp->exec();
  // The window is still alive here, so its destructor cannot be what removed the screens.
  EXPECT_TRUE(root.isNull()) << "the screens went with the run";
  EXPECT_FALSE(QFile::exists(lockFile)) << "the data folder is free again";

  // A later start in the same process makes a fresh run.
  ASSERT_TRUE(startApplication(window, STORVELLA_TEST_APP_DIR, {}, static_cast<ChannelMessenger*>(&messenger),
                               &error))
      << error.toStdString();
  EXPECT_TRUE(QFile::exists(lockFile));
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  qApp->exec();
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
  // Six entries give five results: the program name is dropped, while the bytes that are not UTF-8
  // leave an empty string so that later arguments keep their positions.
  const char* argv[] = {"storvella_pos", "--lang", "hi IN", "", "\xff\xfe bad", "दुकान"};
  const std::vector<std::string> expected = {"--lang", "hi IN", "", "", "दुकान"};
  EXPECT_EQ(hostEntrypointArguments(6, argv), expected);
  EXPECT_TRUE(hostEntrypointArguments(1, argv).empty());
}

}  // namespace

namespace {

// The recorder is a free function with no object to write to, so its results collect here and the
// test clears them first.
QStringList recordedErrors;

void recordError(const char* error, const char* source) {
  recordedErrors.append(QString::fromUtf8(source) + QStringLiteral(": ") + QString::fromUtf8(error));
}

TEST(HostApplicationTest, AnErrorEscapingAnEventHandlerGoesToTheRecorderAndIsNotHandled) {
  recordedErrors.clear();
  HostApplication::setUncaughtHandler(&recordError);
  // The explicit bool is needed because a lambda that only throws would be deduced as returning
  // void.
  EXPECT_FALSE(HostApplication::guard([]() -> bool { throw std::runtime_error("slot failed"); }));
  EXPECT_TRUE(HostApplication::guard([] { return true; }));
  // The handler is set on the class, not on an object, so it would otherwise outlast this test.
  HostApplication::setUncaughtHandler(nullptr);
  // Exactly one entry is expected: the guarded call that returned normally must record nothing.
  EXPECT_EQ(recordedErrors, QStringList{QStringLiteral("qt-event: slot failed")});
}

}  // namespace
