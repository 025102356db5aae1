/*
 * Tests the updater from reading a manifest to starting an installer, against HTTP servers on the
 * loopback address. A check turns the manifest into a result, and a download takes that result,
 * fetches the file, verifies size and digest and hands the path to a launcher. The fixture builds
 * a new service for each step, so the result is all that passes from check to download. Raw and
 * streaming servers stand in where a reply must be silent, endless or cut short. The refusal tests
 * also look at the update folder and the launcher, since a failure must leave no file and start
 * nothing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>

#include <memory>

#include "core/cloud/cloud_transport.h"
#include "core/update/update_service.h"
#include "core/values/state_error.h"
#include "dev_cloud_server.h"
#include "support/raw_tcp_server.h"
#include "support/run_task.h"
#include "support/streaming_http_server.h"
#include "support/temp_data_dir.h"
#include "update_release.h"

using namespace std::chrono_literals;

namespace {

// Notes the path and reports success without running anything, so a test can see which file would
// have been started, and how often.
class RecordingLauncher final : public InstallerLauncher {
 public:
  QStringList started;
  bool start(const QString& installerPath) override {
    started.append(installerPath);
    return true;
  }
};

TEST(UpdateVersions, ComparesPartByPartAgainstTheBuiltInVersion) {
  EXPECT_EQ(UpdateService::builtInVersion(), QStringLiteral("1.0.14+15"));
  struct Case {
    const char* candidate;
    int expected;
  };
  // The build number counts as a fourth part, so "1.0.14" is below "1.0.14+15". Missing parts
  // count as zero: "1.0.14.15.0" is equal, and an empty text is lower than any real version. In
  // "v1.0.20-beta" the third part decides, 20 against 14; in "2" the first does.
  const Case cases[] = {
      {"1.0.15", 1},       {"1.0.14", -1},     {"1.0.14+15", 0}, {"1.0.14+16", 1},
      {"v1.0.20-beta", 1}, {"1.0.14.15.0", 0}, {"", -1},         {"2", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpdateService::compareVersions(QString::fromUtf8(c.candidate), UpdateService::builtInVersion()),
              c.expected)
        << c.candidate;
  }
}

TEST(UpdateFileNames, OnlyABareNameIsAccepted) {
  // Two dots inside a longer name are harmless, as "a..b.exe" shows; the name ".." by itself is
  // refused below.
  for (const char* name : {"setup.exe", "storvella-pos-setup-1.0.15.exe", "a..b.exe"}) {
    EXPECT_TRUE(UpdateService::isBareFileName(QString::fromUtf8(name))) << name;
  }
  // The backslash and drive forms must be refused on every system, also where they would be
  // ordinary characters in a file name.
  for (const char* name : {"", ".", "..", "../setup.exe", "sub/setup.exe", "sub\\setup.exe", "C:setup.exe",
                           "C:\\setup.exe", "/tmp/setup.exe"}) {
    EXPECT_FALSE(UpdateService::isBareFileName(QString::fromUtf8(name))) << name;
  }
}

class UpdateServiceTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test runs without a server.
  void SetUp() override { ASSERT_GT(cloud.start(), 0); }

  // The address can be built once the server has started, because the base URL depends on its
  // port.
  UpdateService service(const QString& manifestPath = QStringLiteral("/updates/manifest.json")) {
    return UpdateService(*http, QUrl(QString::fromStdString(cloud.baseUrl()) + manifestPath), launcher);
  }
  void publish(const devcloud::UpdateRelease& release) { devcloud::installUpdateRoutes(cloud, release); }
  // Replaces the manifest's reply with a raw one, for contents that a well-formed release could
  // not produce.
  void manifest(int status, const std::string& contentType, const std::string& body) {
    cloud.script("GET", "/updates/manifest.json", devcloud::Reply{status, contentType, body, {}});
  }
  UpdateCheckResult check() {
    UpdateService updates = service();
    return runTask(updates.checkForUpdate());
  }
  // The error text of a download of what the check found, or "<started>".
  QString download(const UpdateCheckResult& result) {
    UpdateService updates = service();
    try {
      // A StateError thrown inside the task comes out of runTask() and is turned into its text;
      // any other exception escapes and fails the test.
      runTask(updates.downloadVerifyAndOpen(result, [this](qint64 received, std::optional<qint64> total) {
        // Reports are appended across calls, so a test that downloads more than once and looks at
        // them has to clear the list between rounds.
        progress.emplace_back(received, total);
      }));
      return QStringLiteral("<started>");
    } catch (const StateError& error) {
      return error.message();
    }
  }
  // A folder that does not exist lists as empty too, so an empty result covers both "cleaned up"
  // and "never created".
  QStringList updateFiles() const {
    return QDir(data.filePath(QStringLiteral("updates"))).entryList(QDir::Files, QDir::Name);
  }

  // Declared first and so destroyed last: the directory outlasts the server, the network manager
  // and the launcher.
  TempDataDir data;
  devcloud::DevCloudServer cloud;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  RecordingLauncher launcher;
  std::vector<std::pair<qint64, std::optional<qint64>>> progress;
};

TEST_F(UpdateServiceTest, APublishedReleaseIsOfferedWithItsResolvedInstaller) {
  const devcloud::UpdateRelease release;
  publish(release);
  const UpdateCheckResult result = check();
  EXPECT_FALSE(result.errorMessage);
  EXPECT_TRUE(result.isUpdateAvailable());
  EXPECT_EQ(result.currentVersion, QStringLiteral("1.0.14+15"));
  EXPECT_EQ(result.latestVersion, QStringLiteral("1.0.15"));
  // A relative path lies next to the manifest, on the same host.
  EXPECT_EQ(result.downloadUrl, QString::fromStdString(cloud.baseUrl() + "/updates/" + release.fileName));
  EXPECT_EQ(result.fileName, QString::fromStdString(release.fileName));
  EXPECT_EQ(result.sizeBytes, static_cast<qint64>(release.installer.size()));
  // The result carries the digest in upper case, so the expected one is raised to match.
  EXPECT_EQ(result.sha256, QString::fromStdString(devcloud::sha256Hex(release.installer)).toUpper());
}

TEST_F(UpdateServiceTest, EveryCheckProblemBecomesItsResultText) {
  const QString skipped = QStringLiteral("Update check skipped. Internet is not available.");
  const QString missing = QStringLiteral("Update manifest is missing artifact details.");
  const QString invalid = QStringLiteral("Update manifest is invalid.");
  struct Case {
    int status;
    std::string body;
    QString expected;
  };
  // An artifact block that is complete but has no version beside it, for the last check of this
  // test.
  const std::string setup =
      R"("artifacts":{"windowsSetup":{"path":"s.exe","fileName":"s.exe","sha256":"ab"}})";
  // A failed status is reported with its code, whatever the body. With status 200, text that is
  // not JSON counts as having no internet, as behind a login page, while JSON that is not an
  // object is an invalid manifest. A blank file name counts as missing, and a file: address is
  // refused as invalid.
  const Case cases[] = {
      {404, R"({"message":"Not found."})", QStringLiteral("Update check failed (404).")},
      {503, "down", QStringLiteral("Update check failed (503).")},
      {200, "<html>captive portal</html>", skipped},
      {200, "[1,2]", invalid},
      {200, R"({"version":"1.0.15"})", missing},
      {200,
       R"({"version":"1.0.15","artifacts":{"windowsSetup":{"path":"s.exe","fileName":"  ","sha256":"ab"}}})",
       missing},
      {200,
       R"({"version":"1.0.15","artifacts":{"windowsSetup":{"path":"file:///etc/passwd","fileName":"s.exe","sha256":"ab"}}})",
       invalid},
      // Nested deep enough to exhaust the stack of a naive reader, inside the part that is read.
      {200,
       R"({"version":"1.0.15","artifacts":{"windowsSetup":{"path":"s.exe","fileName":"s.exe","sha256":"ab","x":)" +
           std::string(100000, '[') + std::string(100000, ']') + "}}}",
       invalid},
  };
  for (const Case& c : cases) {
    manifest(c.status, "application/json", c.body);
    const UpdateCheckResult result = check();
    EXPECT_EQ(result.errorMessage.value_or(QStringLiteral("<none>")), c.expected) << c.body;
    EXPECT_FALSE(result.isUpdateAvailable());
    // On a problem the latest version equals the built-in one, so nothing looks newer.
    EXPECT_EQ(result.latestVersion, UpdateService::builtInVersion());
    EXPECT_TRUE(result.downloadUrl.isEmpty());
  }

  // Without a version the release is the built-in one: no error, and no update.
  manifest(200, "application/json", "{" + setup + "}");
  const UpdateCheckResult noVersion = check();
  EXPECT_FALSE(noVersion.errorMessage);
  EXPECT_EQ(noVersion.latestVersion, UpdateService::builtInVersion());
  EXPECT_FALSE(noVersion.isUpdateAvailable());
}

// The size is truncated to whole bytes; a number no 64-bit size can hold reads as 0 (the
// size is not checked) instead of wrapping or overflowing into an arbitrary figure.
TEST_F(UpdateServiceTest, ASizeBeyondAnyIntegerReadsAsUnchecked) {
  struct Case {
    // Kept as text, so a number too big for any integer type reaches the manifest unchanged.
    std::string size;
    qint64 expected;
  };
  // 9223372036854775807 must come through exactly, which a detour through double would prevent:
  // the nearest double is 9223372036854775808, one past the range. That very value, written with
  // ".0", therefore reads as 0. "512" in quotes is a JSON string, not a number, and also reads as
  // 0.
  const Case cases[] = {
      {"73400320", 73400320},
      {"73400320.9", 73400320},
      {"9223372036854775807", INT64_MAX},
      {"1e300", 0},
      {"-1e300", 0},
      {"9223372036854775808.0", 0},
      {"18446744073709551615", 0},
      {"\"512\"", 0},
  };
  for (const Case& c : cases) {
    // The size is spliced in without quotes of its own, so each case decides its JSON type.
    manifest(200, "application/json",
             R"({"version":"1.0.15","artifacts":{"windowsSetup":{"path":"s.exe","fileName":"s.exe",)"
             R"("sha256":"ab","sizeBytes":)" +
                 c.size + "}}}");
    const UpdateCheckResult result = check();
    EXPECT_FALSE(result.errorMessage) << c.size;
    EXPECT_EQ(result.sizeBytes, c.expected) << c.size;
  }
}

TEST_F(UpdateServiceTest, NoServerOrASilentOneMeansTheInternetIsNotAvailable) {
  const QString skipped = QStringLiteral("Update check skipped. Internet is not available.");
  // Nothing listens on this port, so the connection is refused at once.
  UpdateService refused(
      *http, QUrl(QStringLiteral("http://127.0.0.1:%1/m.json").arg(RawTcpServer::closedPort())), launcher);
  EXPECT_EQ(runTask(refused.checkForUpdate()).errorMessage, skipped);

  RawTcpServer silent;
  UpdateService waiting(*http, QUrl(silent.url(QStringLiteral("/m.json"))), launcher);
  // Must come before the check; it cuts the wait for a server that does not answer to a fraction
  // of a second.
  waiting.setTimeLimits(200ms, 200ms);
  EXPECT_EQ(runTask(waiting.checkForUpdate()).errorMessage, skipped);
}

TEST_F(UpdateServiceTest, AVerifiedInstallerIsRenamedAndStartedThroughTheLauncher) {
  devcloud::UpdateRelease release;
  // 300003 bytes in all; the different ending makes a lost or misplaced tail show up in the
  // comparison.
  release.installer = std::string(300000, 'x') + "end";  // several chunks
  publish(release);
  const UpdateCheckResult result = check();
  ASSERT_TRUE(result.isUpdateAvailable());
  // A stale partial file from an earlier attempt is replaced.
  QDir().mkpath(data.filePath(QStringLiteral("updates")));
  QFile stale(data.filePath(QStringLiteral("updates/") + result.fileName + QStringLiteral(".download")));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  // Appending to these 11 bytes instead of replacing them would give 300014 bytes and another
  // digest, and the download would be rejected.
  stale.write("stale bytes");
  stale.close();

  EXPECT_EQ(download(result), QStringLiteral("<started>"));
  const QString installed = QDir(data.filePath(QStringLiteral("updates"))).filePath(result.fileName);
  EXPECT_EQ(launcher.started, QStringList{installed});
  // The finished file is alone in the folder: the ".download" file was renamed, not copied.
  EXPECT_EQ(updateFiles(), QStringList{result.fileName});
  QFile file(installed);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), release.installer);
  ASSERT_FALSE(progress.empty());
  // The last report has to reach the total, here 300003 of 300003.
  EXPECT_EQ(progress.back().first, static_cast<qint64>(release.installer.size()));
  EXPECT_EQ(progress.back().second, static_cast<qint64>(release.installer.size()));
  // Each report must be larger than the one before, so neither a repeat nor a step back is
  // allowed.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);
}

TEST_F(UpdateServiceTest, ALowerCaseDigestMatchesAndSizeZeroSkipsTheSizeCheck) {
  devcloud::UpdateRelease release;
  release.sizeBytes = 0;
  publish(release);
  UpdateCheckResult result = check();
  // The check returns upper case, so lowering it here makes the download itself compare without
  // regard to case.
  result.sha256 = result.sha256.toLower();
  EXPECT_EQ(download(result), QStringLiteral("<started>"));
  EXPECT_EQ(launcher.started.size(), 1);
}

TEST_F(UpdateServiceTest, ARejectedDownloadLeavesNoFileBehindAndStartsNothing) {
  struct Case {
    // An empty optional leaves that field of the release to its correct value, so the second case
    // fails on its digest alone.
    std::optional<long long> size;
    std::optional<std::string> digest;
    QString expected;
  };
  const devcloud::UpdateRelease plain;
  const Case cases[] = {
      // One byte short of the published size fails on the size, before the digest is compared.
      {static_cast<long long>(plain.installer.size()) + 1, std::string(64, '0'),
       QStringLiteral("Downloaded update size did not match release metadata.")},
      {std::nullopt, std::string(64, 'a'), QStringLiteral("Downloaded update checksum did not match.")},
  };
  for (const Case& c : cases) {
    devcloud::UpdateRelease release;
    release.sizeBytes = c.size;
    release.sha256 = c.digest;
    publish(release);
    EXPECT_EQ(download(check()), c.expected);
    EXPECT_TRUE(updateFiles().isEmpty()) << updateFiles().join(QLatin1Char(',')).toStdString();
  }
  EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(UpdateServiceTest, DownloadRefusalsAreReportedWithTheirTexts) {
  // A result without an update is turned down before anything is fetched.
  EXPECT_EQ(download(UpdateCheckResult::unavailable(QStringLiteral("x"))),
            QStringLiteral("No update is available."));

  devcloud::UpdateRelease release;
  publish(release);
  UpdateCheckResult result = check();
  // Scripted after the check, so the manifest was good and just the installer itself is gone.
  cloud.script("GET", "/updates/" + release.fileName, devcloud::messageReply(404, "Not found."));
  EXPECT_EQ(download(result), QStringLiteral("Update download failed (404)."));

  // A name with a folder part passes the check but never reaches the disk.
  for (const char* name : {"../escape.exe", "sub\\setup.exe", "C:setup.exe", ".."}) {
    release.fileName = name;
    // The path is harmless in every round, so the refusal can come from the file name alone.
    release.path = "payload.exe";
    publish(release);
    cloud.script("GET", "/updates/payload.exe",
                 devcloud::Reply{200, "application/octet-stream", release.installer, {}});
    result = check();
    ASSERT_TRUE(result.isUpdateAvailable()) << name;
    EXPECT_EQ(download(result), QStringLiteral("Update file name is invalid.")) << name;
  }
  // The result still has ".." as its name from the last round, yet the address is what gets
  // reported: it is examined before the name.
  result.downloadUrl = QStringLiteral("ftp://127.0.0.1/setup.exe");
  EXPECT_EQ(download(result), QStringLiteral("Update download address is invalid."));
  EXPECT_TRUE(updateFiles().isEmpty());
  // Where "../escape.exe" would have landed, one level above the update folder.
  EXPECT_FALSE(QFile::exists(data.filePath(QStringLiteral("escape.exe"))));
  EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(UpdateServiceTest, AnEndlessManifestIsCutOffWhileItArrives) {
  // One round announces the full length in the header and the other leaves it out, so the limit
  // has to hold without a Content-Length as well.
  for (const bool announced : {false, true}) {
    const qint64 size = 64 * 1024 * 1024;
    StreamingHttpServer endless(
        {StreamingHttpServer::okHead("application/json", announced ? size : -1), size, 64 * 1024, 0ms});
    UpdateService updates(*http, QUrl(endless.url(QStringLiteral("/m.json"))), launcher);
    EXPECT_EQ(runTask(updates.checkForUpdate()).errorMessage,
              QStringLiteral("Update manifest is too large."));
    // Half of the 64 MiB is a loose bound on purpose: the server can have written bytes into
    // socket buffers that the client never read.
    EXPECT_LT(endless.bodyBytesWritten(), size / 2);
  }
}

TEST_F(UpdateServiceTest, ADownloadStopsOnceItPassesThePublishedSize) {
  const qint64 served = 64 * 1024 * 1024;
  for (const bool announced : {false, true}) {
    StreamingHttpServer flood(
        {StreamingHttpServer::okHead("application/octet-stream", announced ? served : -1), served, 64 * 1024,
         0ms});
    // Built by hand instead of by a check, so the promised size can differ from what the server
    // sends.
    UpdateCheckResult result;
    result.currentVersion = UpdateService::builtInVersion();
    result.latestVersion = QStringLiteral("1.0.15");
    result.downloadUrl = flood.url(QStringLiteral("/setup.exe"));
    result.fileName = QStringLiteral("setup.exe");
    // The server offers 67108864 bytes against these 100000, so the size rule has to end the
    // download long before a digest could be compared.
    result.sizeBytes = 100000;
    result.sha256 = QString(64, QLatin1Char('A'));
    EXPECT_EQ(download(result), QStringLiteral("Downloaded update size did not match release metadata."));
    // Stopped at the promised size, not after the server had its way with the disk.
    EXPECT_LT(flood.bodyBytesWritten(), served / 2) << announced;
    EXPECT_TRUE(updateFiles().isEmpty());
    // There may be no report at all if the download is refused before its first chunk; if there is
    // one, it must stay within the promised size.
    if (!progress.empty()) EXPECT_LE(progress.back().first, result.sizeBytes);
    // The list belongs to the fixture, so the next round would otherwise read this round's
    // reports.
    progress.clear();
  }
  EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(UpdateServiceTest, ABodyBrokenOffMidwayLeavesNoPartialFile) {
  // The header promises 1000 bytes and the body holds 10, so the transfer cannot complete.
  RawTcpServer broken(
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 1000\r\n\r\n"
      "only ten b");
  UpdateCheckResult result;
  result.currentVersion = UpdateService::builtInVersion();
  result.latestVersion = QStringLiteral("1.0.15");
  result.downloadUrl = broken.url(QStringLiteral("/setup.exe"));
  result.fileName = QStringLiteral("setup.exe");
  result.sha256 = QString(64, QLatin1Char('A'));
  const QString error = download(result);
  // The wording of the error is left open; what counts is that the download failed.
  EXPECT_NE(error, QStringLiteral("<started>"));
  EXPECT_TRUE(updateFiles().isEmpty());
  EXPECT_TRUE(launcher.started.isEmpty());
}

}  // namespace
