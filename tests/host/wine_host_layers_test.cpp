// Runs the Windows layers (win/host_win_tests.cpp, cross-built with MinGW) under Wine: the
// host's start-up helpers, the winspool receipt spooler against a real CUPS queue (Wine
// shows CUPS queues as Windows printers), the beep, the toast layer and the icon resource.

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "private_cups.h"

namespace {

using namespace private_cups;

QString wineProgram() {
  const QString onPath = QStandardPaths::findExecutable(QStringLiteral("wine64"));
  if (!onPath.isEmpty()) return onPath;
  // Debian's wine64 package keeps the loader out of PATH unless the wine package is there too.
  const QString debian = QStringLiteral("/usr/lib/wine/wine64");
  return QFile::exists(debian) ? debian : QString();
}

struct WineRun {
  int exitCode = -1;
  QString output;
};

class WineHostLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFile::exists(QStringLiteral(STORVELLA_HOST_WIN_TESTS_EXE)))
      GTEST_SKIP() << "the MinGW cross compiler (g++-mingw-w64-x86-64) is not installed, so there is no "
                      "Windows test program";
    wine_ = wineProgram();
    if (wine_.isEmpty()) GTEST_SKIP() << "Wine (Debian package wine64) is not installed";
    // One prefix for every run: making one takes seconds and about 700 MB.
    lock_ = std::make_unique<QLockFile>(QStringLiteral(STORVELLA_WINE_PREFIX ".lock"));
    lock_->setStaleLockTime(0);
    ASSERT_TRUE(lock_->lock());
    // Wine that cannot start at all here (no prefix can be made, a broken install) is a
    // missing tool, not a failure of ours.
    const WineRun probe = run(QStringLiteral(STORVELLA_HOST_WIN_TESTS_EXE), {QStringLiteral("--arguments")});
    if (!probe.output.startsWith(QStringLiteral("arg:")))
      GTEST_SKIP() << "Wine cannot start here: " << errors_.toStdString();
  }

  WineRun run(const QString& program, const QStringList& arguments, const QString& cupsServer = {},
              const QString& folder = {}) {
    QProcess wine;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), QStringLiteral(STORVELLA_WINE_PREFIX));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No Mono or Gecko installer, and no window of Wine's own.
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"),
                       QStringLiteral("mscoree=;mshtml=;winemenubuilder.exe=d"));
    environment.remove(QStringLiteral("DISPLAY"));
    if (!cupsServer.isEmpty()) environment.insert(QStringLiteral("CUPS_SERVER"), cupsServer);
    wine.setProcessEnvironment(environment);
    if (!folder.isEmpty()) wine.setWorkingDirectory(folder);
    wine.setProcessChannelMode(QProcess::SeparateChannels);
    wine.start(wine_, QStringList{program} + arguments);
    WineRun result;
    if (!wine.waitForStarted(10000)) return result;
    // The first run makes the prefix.
    if (!wine.waitForFinished(180000)) {
      wine.kill();
      wine.waitForFinished();
    }
    result.exitCode = wine.exitStatus() == QProcess::NormalExit ? wine.exitCode() : -1;
    result.output = QString::fromUtf8(wine.readAllStandardOutput()).remove(QLatin1Char('\r'));
    errors_ = QString::fromUtf8(wine.readAllStandardError());
    return result;
  }

  QString wine_;
  QString errors_;
  std::unique_ptr<QLockFile> lock_;
};

TEST_F(WineHostLayers, EveryCaseOfTheWindowsLayersPasses) {
  const WineRun result = run(QStringLiteral(STORVELLA_HOST_WIN_TESTS_EXE), {});
  EXPECT_EQ(result.exitCode, 0) << result.output.toStdString() << errors_.toStdString();
  EXPECT_TRUE(result.output.trimmed().endsWith(QStringLiteral(" passed, 0 failed")))
      << result.output.toStdString() << errors_.toStdString();
}

// The folder of a program path of 260 characters or more may have been cut: the current
// folder stays as it was. A short path makes the program's folder the current one.
TEST_F(WineHostLayers, APathOf260CharactersOrMoreLeavesTheWorkingFolderAsItWas) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  QString deep = root.path();
  // Z:\ plus the Unix path with backslashes: grow it well past 260 characters.
  while (deep.size() < 300) deep += QStringLiteral("/folder-of-a-long-path");
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString longProgram = deep + QStringLiteral("/host_win_tests.exe");
  const QString shortProgram = root.path() + QStringLiteral("/host_win_tests.exe");
  ASSERT_TRUE(QFile::copy(QStringLiteral(STORVELLA_HOST_WIN_TESTS_EXE), longProgram));
  ASSERT_TRUE(QFile::copy(QStringLiteral(STORVELLA_HOST_WIN_TESTS_EXE), shortProgram));
  const QString elsewhere = QDir::tempPath();

  WineRun result = run(longProgram, {QStringLiteral("--working-folder")}, {}, elsewhere);
  EXPECT_EQ(result.output.trimmed(), QStringLiteral("refused unchanged")) << errors_.toStdString();
  result = run(shortProgram, {QStringLiteral("--working-folder")}, {}, elsewhere);
  EXPECT_EQ(result.output.trimmed(), QStringLiteral("changed moved")) << errors_.toStdString();
}

// A RAW job through winspool reaches the printer byte for byte, with the cut at its end.
TEST_F(WineHostLayers, AReceiptThroughWinspoolReachesTheCupsPrinterUnchanged) {
  if (!QFile::exists(kCupsd)) GTEST_SKIP() << "cupsd is not installed (Debian package cups-daemon)";
  SocketPrinter printer;
  PrivateCupsd cupsd;
  QString why;
  ASSERT_TRUE(cupsd.start(printer.port(), why)) << why.toStdString();

  const WineRun result =
      run(QStringLiteral(STORVELLA_HOST_WIN_TESTS_EXE), {QStringLiteral("--print"), kQueue}, cupsd.server());
  ASSERT_EQ(result.output.trimmed(), QStringLiteral("printed"))
      << errors_.toStdString() << cupsd.errorLog().toStdString();
  ASSERT_TRUE(printer.waitForJob()) << cupsd.errorLog().toStdString();
  const QByteArray receipt = QStringLiteral("STORVELLA STORE\nChai x2      ₹20\nTotal        ₹20\n").toUtf8();
  EXPECT_EQ(printer.received(), receipt + QByteArray("\x0A\x0A\x1D\x56\x42\x00", 6));
}

}  // namespace
