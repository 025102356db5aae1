#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "core/update/installer_launcher.h"

class QNetworkAccessManager;

// What an update check found. Any error message means no update is offered.
struct UpdateCheckResult {
  QString currentVersion;
  QString latestVersion;
  QString downloadUrl;  // the installer's address, resolved against the manifest's
  QString fileName;
  qint64 sizeBytes = 0;  // 0: the size is not checked
  QString sha256;        // upper-case hexadecimal
  std::optional<QString> errorMessage;

  bool isUpdateAvailable() const;
  static UpdateCheckResult unavailable(const QString& message);
};

// The installer was verified and started.
struct UpdateInstallResult {};

// Tells whether a newer version is published and, on request, downloads the
// installer into the data directory's "updates" folder, verifies its size and
// SHA-256 and starts it. A check never fails: every problem becomes a result text.
class UpdateService {
 public:
  using Progress = std::function<void(qint64 received, std::optional<qint64> total)>;

  static constexpr std::chrono::milliseconds kCheckLimit{8000};
  static constexpr std::chrono::milliseconds kDownloadHeadLimit{15000};
  // A manifest is a few hundred bytes; anything past this is not one.
  static constexpr qint64 kMaxManifestBytes = 256 * 1024;

  UpdateService(QNetworkAccessManager& http, QUrl manifestUrl,
                InstallerLauncher& launcher = InstallerLauncher::system());

  QCoro::Task<UpdateCheckResult> checkForUpdate();
  // Fails with a StateError whose message the caller shows.
  QCoro::Task<UpdateInstallResult> downloadVerifyAndOpen(UpdateCheckResult result, Progress progress);

  // Shorter limits, for tests against a server that never answers.
  void setTimeLimits(std::chrono::milliseconds check, std::chrono::milliseconds downloadHead);

  // The version of this build ("1.0.14+15").
  static QString builtInVersion();
  // Greater than 0 when `candidate` is newer than `current`.
  static int compareVersions(const QString& candidate, const QString& current);
  // A plain file name: no folder part on any system, no drive, not "." or "..".
  static bool isBareFileName(const QString& name);

 private:
  QNetworkAccessManager& http_;
  QUrl manifestUrl_;
  InstallerLauncher& launcher_;
  std::chrono::milliseconds checkLimit_ = kCheckLimit;
  std::chrono::milliseconds downloadHeadLimit_ = kDownloadHeadLimit;
};
