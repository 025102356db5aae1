#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// A disk that really runs full: one test of this program runs again in a child process
// that sees a small tmpfs mounted in a mount namespace of its own (no privileges asked)
// and keeps its temporary files there (TMPDIR), so every data directory and temporary
// folder the test makes lies on the small disk.
namespace small_disk {

inline constexpr const char* kVariable = "STORVELLA_TEST_SMALL_DISK";

// The small disk's folder inside the child; empty in the parent.
inline QString folder() { return qEnvironmentVariable(kVariable); }

struct ChildRun {
  int exitCode = -1;
  QString output;
};

// Runs the named test (Suite.Name) on a small disk of `kilobytes`; none when this system
// offers no user and mount namespaces (the caller skips).
inline std::optional<ChildRun> runTest(const QString& testName, int kilobytes) {
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (unshare.isEmpty()) return std::nullopt;
  if (QProcess::execute(unshare, {"-r", "-m", "true"}) != 0) return std::nullopt;
  QTemporaryDir mountPoint;
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  const QString script = QStringLiteral(
                             "mount -t tmpfs -o size=%1k tmpfs \"$0\" || exit 97; "
                             "export %2=\"$0\" TMPDIR=\"$0\"; exec \"$1\" --gtest_filter=\"$2\"")
                             .arg(kilobytes)
                             .arg(QString::fromLatin1(kVariable));
  child.start(unshare, {"-r", "-m", "sh", "-c", script, mountPoint.path(),
                        QCoreApplication::applicationFilePath(), testName});
  if (!child.waitForFinished(120000)) {
    child.kill();
    child.waitForFinished();
    return ChildRun{-1, QStringLiteral("child timed out\n") + QString::fromUtf8(child.readAll())};
  }
  const int code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  if (code == 97) return std::nullopt;
  return ChildRun{code, QString::fromUtf8(child.readAll())};
}

// Runs the named test on a small disk and expects it to pass there; skips where the
// system offers no namespaces for it.
inline void expectPassesOnSmallDisk(const QString& testName, int kilobytes) {
  const std::optional<ChildRun> run = runTest(testName, kilobytes);
  if (!run) GTEST_SKIP() << "this system mounts no file system without privileges (no user namespaces)";
  ASSERT_EQ(run->exitCode, 0) << run->output.toStdString();
  EXPECT_TRUE(run->output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run->output.toStdString();
}

// Fills the small disk with one file until a write fails; returns its path, so the test
// can give the room back.
inline QString fill() {
  const QString path = folder() + QStringLiteral("/filler");
  QFile filler(path);
  if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return path;
  const QByteArray block(4096, 'f');
  while (filler.write(block) == block.size()) {
  }
  // The last partial block may have left a few bytes of room; a second round takes them.
  while (filler.write(block.left(1)) == 1) {
  }
  return path;
}

}  // namespace small_disk
