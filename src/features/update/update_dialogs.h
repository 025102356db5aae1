#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "core/update/update_service.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;
class QHBoxLayout;

// "1023 B", "1.5 KB", "5.0 MB": one decimal, halves away from zero.
QString fileSizeText(qint64 bytes);

// How far a download has got. The ratio is absent while the total is unknown (0).
struct UpdateDownloadProgress {
  qint64 received = 0;
  qint64 total = 0;
  std::optional<double> ratio() const;
};

// Downloads, verifies and starts the installer of `result`, reporting progress.
using UpdateDownloader = std::function<QCoro::Task<UpdateInstallResult>(UpdateCheckResult result,
                                                                        UpdateService::Progress progress)>;
// The real one: a new HTTP client and the update manifest's address.
UpdateDownloader systemUpdateDownloader();

// The strip above the module when a newer release is out.
class UpdateAvailableBanner : public QWidget {
  Q_OBJECT

 public:
  UpdateAvailableBanner(const UpdateCheckResult& result, std::function<void()> dismiss,
                        std::function<void()> update, QWidget* parent = nullptr);
};

// What the progress dialog shows: running, then failed or installed.
class UpdateProgressDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Phase { running, failed, installed };

  UpdateProgressDialog(const UpdateCheckResult& result, QWidget* parent);

  Phase phase() const { return phase_; }
  const UpdateDownloadProgress& progress() const { return progress_; }
  // The server's total when it announced one, else the release's size.
  void setProgress(qint64 received, std::optional<qint64> total);
  void finishFailed(const QString& message);
  void finishInstalled();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void rebuild();

  UpdateCheckResult result_;
  Phase phase_ = Phase::running;
  UpdateDownloadProgress progress_;
  QString failure_;
  QVBoxLayout* body_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
  QLabel* title_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* sizes_ = nullptr;
};

// Runs the download with its progress dialog over `parent`; ends when that dialog closes.
QCoro::Task<> downloadAndInstallUpdate(QWidget* parent, UpdateCheckResult result,
                                       UpdateDownloader downloader);

// The details of a release, with "Later" and "Download update". It stays open under the
// progress dialog; each press of "Download update" starts a new download.
class UpdateDetailsDialog : public QDialog {
  Q_OBJECT

 public:
  UpdateDetailsDialog(const UpdateCheckResult& result, UpdateDownloader downloader, QWidget* parent);

 private:
  UpdateCheckResult result_;
  UpdateDownloader downloader_;
};

// Shows the details dialog; ends when it closes.
QCoro::Task<> showUpdateDownloadDialog(QWidget* parent, UpdateCheckResult result,
                                       UpdateDownloader downloader);
