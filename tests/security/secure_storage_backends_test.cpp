/*
 * Checks the owner-only file storage, the keychain storage and the system storage that picks
 * between them, all through the same round trip. The file storage is tested within this process.
 * The other two need a session bus of their own, so a parent test prepares an environment, starts
 * this executable again with a filter and judges the child by its exit code and output. The child
 * tests skip themselves unless the role variable names their role.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/security/keychain_secure_storage.h"
#include "core/security/owner_file_secure_storage.h"
#include "core/security/system_secure_storage.h"
#include "support/file_size_limit.h"
#include "support/run_task.h"
#include "support/temp_data_dir.h"

namespace {

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Owner, group and other bits (Qt's "user" bits only repeat the owner's for the current user).
int modeBits(const QString& path) { return QFileInfo(path).permissions() & 0x7077; }

// Set only in the environment built for a child; in an ordinary run the variable is unset, matches
// no role and the child tests skip.
constexpr const char* kChildRole = "STORVELLA_TEST_CHILD_ROLE";

// The session bus of a process is fixed at its first use, so the tests that need a
// bus of their own run this executable again as a child with that bus.
bool isChild(const char* role) { return qEnvironmentVariable(kChildRole) == QLatin1String(role); }

struct ChildRun {
  // Stays apart from real exit codes: -1 stands for a child that timed out or crashed.
  int exitCode = -1;
  QString output;
};

ChildRun runChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
  QProcess child;
  child.setProcessEnvironment(env);
  // Standard error joins standard output, so the searches for notices and secrets in the parent
  // tests cover both.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(program, arguments);
  if (!child.waitForFinished(60000)) {
    child.kill();
    // The second wait lets the killed process end before QProcess is destroyed; what it printed
    // until then is still returned.
    child.waitForFinished();
    return {-1, QStringLiteral("child timed out\n") + QString::fromUtf8(child.readAll())};
  }
  // An exit code means something only after a normal exit, so a crash is reported as -1 too.
  return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
          QString::fromUtf8(child.readAll())};
}

// Reads, writes and removes through `storage` and checks what each step gives.
void exerciseRoundTrip(SecureStorage& storage) {
  // Expects a storage that has neither key yet, and leaves the backup key behind. The second write
  // proves overwriting, the rupee sign proves that text outside ASCII survives, and the other
  // entry proves that removing one key spares the rest.
  const QString key = QStringLiteral("storvella.device.secret");
  EXPECT_EQ(runTask(storage.read(key)), std::nullopt);
  runTask(storage.write(key, QStringLiteral("first ₹ value")));
  runTask(storage.write(key, QStringLiteral("second ₹ value")));
  runTask(storage.write(QStringLiteral("storvella.backup.key"), QStringLiteral("other")));
  EXPECT_EQ(runTask(storage.read(key)), QStringLiteral("second ₹ value"));
  runTask(storage.remove(key));
  EXPECT_EQ(runTask(storage.read(key)), std::nullopt);
  runTask(storage.remove(key));  // removing a missing entry is fine
  EXPECT_EQ(runTask(storage.read(QStringLiteral("storvella.backup.key"))), QStringLiteral("other"));
}

TEST(OwnerFileSecureStorageTest, KeepsEntriesInAFileOnlyTheOwnerCanRead) {
  QTemporaryDir dir;
  // The "nested" folder does not exist yet, so the first write has to create it.
  const QString path = dir.filePath("nested/secure_storage.json");
  OwnerFileSecureStorage storage(path);
  exerciseRoundTrip(storage);
  EXPECT_EQ(modeBits(path), kOwnerOnly);

  // A wider mode left by someone else is narrowed again by the next write.
  QFile::setPermissions(path, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  runTask(storage.write("storvella.cloud.auth_cookie", "sid=1"));
  EXPECT_EQ(modeBits(path), kOwnerOnly);
  EXPECT_EQ(QDir(dir.filePath("nested")).entryList(QDir::Files), QStringList({"secure_storage.json"}))
      << "no temporary file left behind";

  // Broken JSON must raise an error; reading it as an empty store would make lost secrets look
  // like secrets never saved.
  QFile damaged(path);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
  damaged.write("{broken");
  damaged.close();
  EXPECT_THROW(runTask(storage.read("storvella.cloud.auth_cookie")), SecureStorageError);
}

TEST(OwnerFileSecureStorageTest, AFullDiskKeepsTheSecretsFileAsItWasAndReportsTheFailure) {
  QTemporaryDir dir;
  const QString path = dir.filePath("secure_storage.json");
  OwnerFileSecureStorage storage(path);
  runTask(storage.write("storvella.backup.key", "key-1"));
  runTask(storage.write("storvella.device.secret", "secret-1"));
  const QByteArray before = fileBytes(path);
  {
    // The limit equals the size of the file with two entries, so a replacement with a third entry
    // of 200 characters cannot fit. The block ends the limit before the checks that follow.
    const FileSizeLimit fullDisk(before.size());  // the new file needs more than the old one
    EXPECT_THROW(runTask(storage.write("storvella.cloud.auth_cookie", QString(200, QLatin1Char('c')))),
                 SecureStorageError);
  }
  EXPECT_EQ(fileBytes(path), before);
  EXPECT_EQ(runTask(storage.read("storvella.backup.key")), QStringLiteral("key-1"));
  // Hidden files are listed too, so a leftover with a leading dot would also be noticed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"secure_storage.json"}))
      << "no temporary file left behind";
}

// Puts `content` at `path`, creating its folder.
void writeRaw(const QString& path, const QByteArray& content) {
  // QFile does not create missing folders, so opening would fail without this.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A failed ASSERT leaves only this helper; the calling test records the failure and runs on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

// The marker keeps a file that cannot be opened apart from one that is empty.
QByteArray readRaw(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(OwnerFileSecureStorageTest, AdoptsTheFileAnOlderVersionKeptElsewhere) {
  struct Case {
    const char* name;
    QByteArray former;    // empty: no former file
    QByteArray current;   // empty: no file yet
    QByteArray expected;  // the file afterwards; "<missing>" when none
    bool formerRemains;
  };
  // Files are compared byte for byte, so the merged JSON must be compact and have its keys in this
  // order. In the second row both files hold "cookie": the current "new" beats the former "old",
  // and "k1" is filled in from the former file. A former file that cannot be parsed is neither
  // deleted nor copied.
  const Case cases[] = {
      {"moved whole", R"({"cookie":"c1","key":"k1"})", "", R"({"cookie":"c1","key":"k1"})", false},
      {"newer entries win, missing ones filled", R"({"cookie":"old","key":"k1"})", R"({"cookie":"new"})",
       R"({"cookie":"new","key":"k1"})", false},
      {"nothing to move", "", R"({"cookie":"c"})", R"({"cookie":"c"})", false},
      {"nothing anywhere", "", "", "<missing>", false},
      {"unreadable former file stays", "{broken", "", "<missing>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString former = dir.filePath("data/secure_storage.json");
    const QString path = dir.filePath("config/Storvella/secure_storage.json");
    if (!c.former.isEmpty()) writeRaw(former, c.former);
    if (!c.current.isEmpty()) writeRaw(path, c.current);
    OwnerFileSecureStorage storage(path);
    storage.adoptFormerFile(former);
    EXPECT_EQ(readRaw(path), c.expected);
    EXPECT_EQ(QFileInfo::exists(former), c.formerRemains);
    // Modes are checked only where adoption itself created the file; one made by writeRaw has
    // whatever mode the process gives new files.
    if (c.current.isEmpty() && QFileInfo::exists(path)) {
      EXPECT_EQ(modeBits(path), kOwnerOnly);
      // A folder also needs the owner's execute bit, or its files could not be reached.
      EXPECT_EQ(modeBits(QFileInfo(path).absolutePath()), kOwnerOnly | QFileDevice::ExeOwner);
    }
    // In the unreadable case the former file is still there, so this call meets it again and must
    // give the same result.
    storage.adoptFormerFile(former);  // a second start finds nothing more to do
    EXPECT_EQ(readRaw(path), c.expected);
  }
}

TEST(SystemSecureStorageTest, FallsBackToTheOwnerFileWithoutASecretService) {
  TempDataDir dir;
  // A file an older version kept beside the backups.
  writeRaw(dir.filePath("data/secure_storage.json"), R"({"storvella.legacy.entry":"moved"})");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildRole, "fallback");
  env.insert("STORVELLA_POS_DATA_DIR", dir.filePath("data"));
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  // No socket exists at this path, so connecting to the bus fails and the storage has to fall
  // back.
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus-here"));
  const ChildRun run = runChild(QCoreApplication::applicationFilePath(),
                                {"--gtest_filter=SystemSecureStorageChild.UsesTheOwnerFile"}, env);
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  // Exit code 0 is not enough: a skipped test or a filter that matches nothing also ends with 0,
  // but without one passed test.
  EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
  // The child makes many storage calls, yet the notice may appear only once.
  EXPECT_EQ(run.output.count("no Secret Service answers"), 1) << "said once: " << run.output.toStdString();
  EXPECT_FALSE(run.output.contains("fallback-secret")) << "no secret reaches the output";
}

TEST(SystemSecureStorageChild, UsesTheOwnerFile) {
  if (!isChild("fallback"))
    GTEST_SKIP() << "runs as the child of FallsBackToTheOwnerFileWithoutASecretService";
  SystemSecureStorage storage;
  exerciseRoundTrip(storage);
  runTask(storage.write("storvella.cloud.auth_cookie", "fallback-secret"));
  // In the configuration folder, away from the data directory that holds the backups.
  const QString path =
      QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Storvella/Storvella/secure_storage.json");
  EXPECT_EQ(SystemSecureStorage::fallbackFilePath(), path);
  ASSERT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(modeBits(path), kOwnerOnly);
  EXPECT_EQ(modeBits(QFileInfo(path).absolutePath()), kOwnerOnly | QFileDevice::ExeOwner);
  EXPECT_EQ(runTask(storage.read("storvella.cloud.auth_cookie")), QStringLiteral("fallback-secret"));
  // The parent put this entry into the old file in the data directory; reading it here shows it
  // was merged with the entries written by the child.
  EXPECT_EQ(runTask(storage.read("storvella.legacy.entry")), QStringLiteral("moved"));
  EXPECT_FALSE(QFileInfo::exists(
      QDir(qEnvironmentVariable("STORVELLA_POS_DATA_DIR")).filePath("secure_storage.json")));
}

// The real keychain backend against a private gnome-keyring-daemon on a private
// session bus; both stop when the child exits.
TEST(KeychainSecureStorageTest, RoundTripsThroughAPrivateSecretService) {
  const QString dbusRunSession = QStandardPaths::findExecutable("dbus-run-session");
  const QString keyringDaemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
  if (dbusRunSession.isEmpty() || keyringDaemon.isEmpty()) {
    GTEST_SKIP()
        << "dbus-run-session or gnome-keyring-daemon is not installed (scripts/install-deps adds them)";
  }
  // Every folder variable below points into this directory, which keeps the test keyring away from
  // the user's own.
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath("run"));
  // The XDG base directory rules ask for a runtime directory that only its owner can access.
  QFile::setPermissions(home.filePath("run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildRole, "keychain");
  env.insert("HOME", home.path());
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
  env.insert("STORVELLA_POS_DATA_DIR", home.filePath("pos"));
  // Settings of the surrounding desktop session must not reach the child; dbus-run-session
  // supplies the new bus address itself.
  env.remove("XDG_CURRENT_DESKTOP");
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  // The daemon creates and unlocks a login keyring with the password read from stdin.
  const QString script = QStringLiteral(
      "printf storvella-test | \"$1\" --unlock --components=secrets >/dev/null || exit 90; "
      "exec \"$2\" --gtest_filter=KeychainSecureStorageChild.*");
  // With "sh -c" the argument after the script becomes $0, so the daemon is $1 and this executable
  // $2. Exit code 90 tells a daemon that did not start from a failing test, and exec makes the
  // test run's exit code that of the shell.
  const ChildRun run =
      runChild(dbusRunSession,
               {"--", "sh", "-c", script, "sh", keyringDaemon, QCoreApplication::applicationFilePath()}, env);
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  // The filter takes every KeychainSecureStorageChild test, so this number has to follow when one
  // is added or removed.
  EXPECT_TRUE(run.output.contains("[  PASSED  ] 2 tests")) << run.output.toStdString();
  EXPECT_FALSE(run.output.contains("no Secret Service answers")) << run.output.toStdString();
}

TEST(KeychainSecureStorageChild, RoundTrip) {
  if (!isChild("keychain")) GTEST_SKIP() << "runs as the child of RoundTripsThroughAPrivateSecretService";
  KeychainSecureStorage storage(QStringLiteral("Storvella POS test"));
  exerciseRoundTrip(storage);
}

TEST(KeychainSecureStorageChild, SystemStorageChoosesTheKeychain) {
  if (!isChild("keychain")) GTEST_SKIP() << "runs as the child of RoundTripsThroughAPrivateSecretService";
  // The file fallback would pass this write and read as well; the parent's check that the fallback
  // notice is absent completes the proof that the keychain was used.
  SystemSecureStorage storage;
  runTask(storage.write("storvella.backup.key", "keychain-held"));
  EXPECT_EQ(runTask(storage.read("storvella.backup.key")), QStringLiteral("keychain-held"));
  const QString dataDir = qEnvironmentVariable("STORVELLA_POS_DATA_DIR");
  EXPECT_FALSE(QFileInfo::exists(QDir(dataDir).filePath("secure_storage.json")));
  runTask(storage.remove("storvella.backup.key"));
}

}  // namespace
