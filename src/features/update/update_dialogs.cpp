/*
 * Offers an update, downloads it and reports how that ended. The details dialog's download button
 * starts downloadAndInstallUpdate(), which opens the progress dialog, runs the given downloader
 * and forwards its progress reports to the dialog. The end of the download moves that dialog from
 * running to installed or failed, and rebuild() draws the view for the phase. Until then the
 * dialog refuses to close. The downloader is passed in as a function, so the dialogs do not depend
 * on how the file is fetched; systemUpdateDownloader() supplies the one built on UpdateService.
 */
#include "features/update/update_dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_icon_button.h"
#include "app/toolkit/await_dialog.h"
#include "app/toolkit/clipboard_actions.h"
#include "core/cloud/auth_error_text.h"
#include "core/cloud/cloud_transport.h"
#include "core/support/app_config.h"

namespace {

// Fixed-point output with one decimal, the half rounded away from zero.
QString oneDecimal(double value) {
  // Scaling by ten puts the digit to keep before the point: 0.25 becomes 2.5, rounds to 3 and is
  // shown as "0.3".
  const double rounded = std::round(value * 10.0) / 10.0;
  return QString::number(rounded, 'f', 1);
}

// The label is created without a parent, so the caller has to put it into a layout, which gives it
// an owner. An empty name or style leaves the label's defaults alone.
QLabel* wrapped(const QString& text, const QString& name = {}, const QString& style = {}) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  if (!name.isEmpty()) label->setObjectName(name);
  if (!style.isEmpty()) label->setStyleSheet(style);
  return label;
}

QLabel* dialogTitle(const QString& text) {
  auto* title = wrapped(text, QStringLiteral("updateDialogTitle"),
                        QStringLiteral("font-size: 18px; font-weight: 600;"));
  return title;
}

}  // namespace

// Units step at 1024: 1023 gives "1023 B", 1536 gives "1.5 KB" and 5242880 gives "5.0 MB". MB is
// the largest unit, so 2 GB reads "2048.0 MB".
QString fileSizeText(qint64 bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  const double kb = static_cast<double>(bytes) / 1024.0;
  if (kb < 1024) return oneDecimal(kb) + QStringLiteral(" KB");
  return oneDecimal(kb / 1024.0) + QStringLiteral(" MB");
}

// An unknown or zero total gives no ratio, which also avoids dividing by zero. The clamp covers a
// download larger than announced: 300 of 200 bytes gives 1.0.
std::optional<double> UpdateDownloadProgress::ratio() const {
  if (total <= 0) return std::nullopt;
  return std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
}

UpdateDownloader systemUpdateDownloader() {
  // The lambda captures nothing, so the coroutine does not depend on the function object once it
  // has started; its arguments live in its own frame.
  return [](UpdateCheckResult result, UpdateService::Progress progress) -> QCoro::Task<UpdateInstallResult> {
    // The manager is declared before the service that refers to it, so it is destroyed after it.
    // Both stay in the coroutine frame until the awaited download has ended.
    std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
    UpdateService service(*http, QUrl(AppConfig::updateManifestUrl()));
    QCoro::Task<UpdateInstallResult> running =
        service.downloadVerifyAndOpen(std::move(result), std::move(progress));
    co_return co_await running;
  };
}

// Both callbacks are moved into their buttons. The banner does not hide itself on either press;
// that is left to the callbacks.
UpdateAvailableBanner::UpdateAvailableBanner(const UpdateCheckResult& result, std::function<void()> dismiss,
                                             std::function<void()> update, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("updateBanner"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 10, 12, 0);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("updateBannerBox"));
  box->setAttribute(Qt::WA_StyledBackground);
  // The name selector keeps the border and background on the box; a rule without it would reach
  // the labels and buttons inside as well.
  box->setStyleSheet(
      QStringLiteral("#updateBannerBox { background: #EFF6FF; border: 1px solid #BFDBFE; "
                     "border-radius: 10px; }"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 8, 6, 8);
  row->setSpacing(10);
  row->addWidget(
      MaterialIcon::label(QStringLiteral("system_update"), 22, PosColors::color(PosColors::primary)));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(wrapped(svT(this, QStringLiteral("Update available")), QStringLiteral("updateBannerTitle"),
                           QStringLiteral("font-weight: 600; color: #1E3A8A;")));
  auto* message =
      wrapped(svT(this, QStringLiteral("Storvella ") + result.latestVersion +
                            QStringLiteral(" is ready. Update when your counter is free.")),
              QStringLiteral("updateBannerMessage"), QStringLiteral("font-size: 12px; color: #334155;"));
  // Caps the message at two lines plus 4 pixels, so a line spacing of 16 allows 36. A longer
  // translation is cut off instead of making the banner taller.
  message->setMaximumHeight(message->fontMetrics().lineSpacing() * 2 + 4);
  texts->addWidget(message);
  row->addLayout(texts, 1);
  auto* updateButton =
      new SVButton(svT(this, QStringLiteral("Update")), std::move(update), {SVButtonVariant::ghost});
  updateButton->setObjectName(QStringLiteral("updateBannerUpdate"));
  row->addWidget(updateButton);
  auto* close = new SVIconButton(QStringLiteral("close"), std::move(dismiss),
                                 svT(this, QStringLiteral("Dismiss update message")));
  close->setObjectName(QStringLiteral("updateBannerDismiss"));
  row->addWidget(close);
  outer->addWidget(box);
}

// Title, body and button row are made once and stay; rebuild() replaces only what the two inner
// layouts contain.
UpdateProgressDialog::UpdateProgressDialog(const UpdateCheckResult& result, QWidget* parent)
    : QDialog(parent), result_(result) {
  setObjectName(QStringLiteral("updateProgressDialog"));
  setModal(true);
  setMinimumWidth(380);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(12);
  title_ = dialogTitle(QString());
  column->addWidget(title_);
  body_ = new QVBoxLayout;
  body_->setSpacing(8);
  column->addLayout(body_);
  buttons_ = new QHBoxLayout;
  buttons_->addStretch();
  column->addLayout(buttons_);
  // Set before rebuild(), because the running view takes its first size text from progress_.
  progress_.total = result.sizeBytes;
  rebuild();
}

void UpdateProgressDialog::keyPressEvent(QKeyEvent* event) {
  // Escape does not close it while it runs; the download cannot be left half seen.
  if (event->key() == Qt::Key_Escape && phase_ == Phase::running) return;
  QDialog::keyPressEvent(event);
}

// Escape reaches QDialog as a key press and the window's close button as a close event, so each
// needs its own guard. Ignoring the event keeps the dialog open until the phase has changed.
void UpdateProgressDialog::closeEvent(QCloseEvent* event) {
  if (phase_ == Phase::running) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// A report without a total falls back to the size from the update check. With 2621440 of 5242880
// bytes the ratio is 0.5, the bar stands at 500 of 1000 and the text reads "2.5 MB of 5.0 MB".
void UpdateProgressDialog::setProgress(qint64 received, std::optional<qint64> total) {
  progress_.received = received;
  progress_.total = total.value_or(result_.sizeBytes);
  // Outside the running phase the bar and the size label no longer exist, so a late report is only
  // recorded.
  if (phase_ != Phase::running || bar_ == nullptr) return;
  // Only the bar and the sizes change, at every chunk.
  if (const auto ratio = progress_.ratio()) {
    bar_->setRange(0, 1000);
    bar_->setValue(static_cast<int>(std::lround(*ratio * 1000)));
  } else {
    // An empty range makes QProgressBar show a busy indicator, for a total that is not known.
    bar_->setRange(0, 0);
  }
  sizes_->setText(
      svT(this, fileSizeText(progress_.received) + QStringLiteral(" of ") + fileSizeText(progress_.total)));
}

// Phase and message are set before rebuild(), which reads both. Leaving the running phase also
// lifts the guards on Escape and closing.
void UpdateProgressDialog::finishFailed(const QString& message) {
  phase_ = Phase::failed;
  failure_ = message;
  rebuild();
}

void UpdateProgressDialog::finishInstalled() {
  phase_ = Phase::installed;
  rebuild();
}

// Empties both layouts and draws the current phase afresh. It has to run after each phase change,
// since nothing else swaps the views.
void UpdateProgressDialog::rebuild() {
  for (QLayout* layout : {static_cast<QLayout*>(body_), static_cast<QLayout*>(buttons_)}) {
    // takeAt() hands the item over, so it is deleted here. The widget is a separate object: it is
    // hidden at once, because deleteLater() removes it only when control is back in the event loop
    // and it would stay visible until then. A stretch has no widget and loses just its item.
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* widget = item->widget()) {
        widget->hide();
        widget->deleteLater();
      }
      delete item;
    }
  }
  // Cleared along with the widgets they pointed to, since setProgress() uses the null bar as its
  // sign that there is nothing to draw on.
  bar_ = nullptr;
  sizes_ = nullptr;
  // The loop above took the stretch out too; without a new one the buttons would not be pushed to
  // the right.
  buttons_->addStretch();
  switch (phase_) {
    case Phase::running: {
      title_->setText(svT(this, QStringLiteral("Downloading update")));
      bar_ = new QProgressBar;
      bar_->setObjectName(QStringLiteral("updateProgressBar"));
      bar_->setTextVisible(false);
      sizes_ = wrapped(QString(), QStringLiteral("updateProgressSizes"));
      body_->addWidget(bar_);
      body_->addWidget(sizes_);
      body_->addWidget(
          wrapped(svT(this, QStringLiteral("Do not close Storvella while the update is being verified.")), {},
                  QStringLiteral("font-size: 12px; color: #6B7280;")));
      // Fills the new bar and label from the stored values, so it has to come after both have been
      // created.
      setProgress(progress_.received, progress_.total);
      // Returning here skips the Close button below, which only the finished phases get.
      return;
    }
    case Phase::failed: {
      title_->setText(svT(this, QStringLiteral("Update failed")));
      body_->addWidget(wrapped(failure_, QStringLiteral("updateFailure"),
                               QStringLiteral("color: %1;").arg(PosColors::color(PosColors::error).name())));
      body_->addWidget(
          wrapped(svT(this, QStringLiteral("Your current app and local data were not changed."))));
      // The callback holds a guarded pointer and its own copy of the link, so it reads nothing
      // from a dialog that has been destroyed.
      QPointer<UpdateProgressDialog> self(this);
      const QString link = result_.downloadUrl;
      auto* copy = new SVButton(svT(this, QStringLiteral("Copy link")),
                                [self, link] {
                                  if (self)
                                    copyToClipboard(self, link, QStringLiteral("Download link copied."));
                                },
                                {SVButtonVariant::secondary, QStringLiteral("content_copy")});
      copy->setObjectName(QStringLiteral("updateCopyLink"));
      buttons_->addWidget(copy);
      break;
    }
    case Phase::installed:
      title_->setText(svT(this, QStringLiteral("Installer opened")));
      body_->addWidget(
          wrapped(svT(this, QStringLiteral("The update installer has opened. Follow the installer steps "
                                           "to finish the update."))));
      body_->addWidget(wrapped(svT(this, QStringLiteral("Your local data stays saved on this device."))));
      break;
  }
  auto* close =
      new SVButton(svT(this, QStringLiteral("Close")), [this] { accept(); }, {SVButtonVariant::primary});
  close->setObjectName(QStringLiteral("updateClose"));
  buttons_->addWidget(close);
}

// Runs the download beside its dialog and returns when the dialog has been closed. The result and
// the downloader are taken by value because they are needed across suspensions, when the caller's
// own copies may be gone.
QCoro::Task<> downloadAndInstallUpdate(QWidget* parent, UpdateCheckResult result,
                                       UpdateDownloader downloader) {
  // The dialog deletes itself on closing and can also go with its parent, so it is held by a
  // guarded pointer and tested again after the download.
  QPointer<UpdateProgressDialog> dialog = new UpdateProgressDialog(result, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The wait for closing is started here but awaited at the very end, so the dialog and the
  // download overlap. Awaiting it at once would hold the download back until the dialog had
  // closed, which the running phase refuses.
  QCoro::Task<int> closing = awaitDialog(dialog);
  QString failure;
  bool failed = false;
  try {
    QPointer<UpdateProgressDialog> watched = dialog;
    QCoro::Task<UpdateInstallResult> running =
        downloader(result, [watched](qint64 received, std::optional<qint64> total) {
          if (watched) watched->setProgress(received, total);
        });
    co_await running;
  } catch (...) {
    failed = true;
    // The text is taken inside the handler, while the exception is still current, and shown after
    // it together with the phase change.
    failure = authErrorTextOf(std::current_exception());
  }
  if (dialog) {
    if (failed) {
      dialog->finishFailed(failure);
    } else {
      dialog->finishInstalled();
    }
  }
  co_await closing;
}

// Keeps its own copies of the result and the downloader, because the download button uses them
// long after the constructor's arguments have gone.
UpdateDetailsDialog::UpdateDetailsDialog(const UpdateCheckResult& result, UpdateDownloader downloader,
                                         QWidget* parent)
    : QDialog(parent), result_(result), downloader_(std::move(downloader)) {
  setObjectName(QStringLiteral("updateDetailsDialog"));
  setModal(true);
  setMinimumWidth(420);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(10);
  column->addWidget(dialogTitle(svT(this, QStringLiteral("Update available"))));
  column->addWidget(
      wrapped(svT(this, QStringLiteral("Storvella ") + result.latestVersion +
                            QStringLiteral(" is ready. Update when billing is not in progress.")),
              QStringLiteral("updateDetailsMessage")));
  column->addWidget(wrapped(
      svT(this, QStringLiteral(
                    "Your local invoices, stock, customers, and settings will stay saved on this device."))));
  column->addWidget(
      wrapped(svT(this, QStringLiteral("Storvella will verify the update before opening the installer.")), {},
              QStringLiteral("font-size: 12px; color: #6B7280;")));

  auto* toggle = new QToolButton;
  toggle->setObjectName(QStringLiteral("updateTechnicalToggle"));
  toggle->setText(svT(this, QStringLiteral("Technical details")));
  toggle->setCheckable(true);
  toggle->setAutoRaise(true);
  toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle->setArrowType(Qt::RightArrow);
  auto* technical = new QWidget;
  technical->setObjectName(QStringLiteral("updateTechnicalDetails"));
  auto* details = new QVBoxLayout(technical);
  details->setContentsMargins(8, 0, 0, 0);
  details->addWidget(
      wrapped(svT(this, QStringLiteral("File: ") + result.fileName), QStringLiteral("updateFileLine")));
  details->addWidget(wrapped(svT(this, QStringLiteral("Size: ") + fileSizeText(result.sizeBytes)),
                             QStringLiteral("updateSizeLine")));
  // Without a hash the line is left out. A hash of 64 digits becomes four groups of 16 with three
  // zero-width spaces between them; the test on `at` keeps one from leading the text.
  if (!result.sha256.isEmpty()) {
    // A break may fall after every 16 digits, so the hash fits a narrow window.
    QString breakable;
    for (qsizetype at = 0; at < result.sha256.size(); at += 16) {
      if (at > 0) breakable += QChar(0x200B);
      breakable += result.sha256.mid(at, 16);
    }
    auto* sha = wrapped(svT(this, QStringLiteral("SHA-256: ") + breakable), QStringLiteral("updateShaLine"),
                        QStringLiteral("font-size: 11px;"));
    sha->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->addWidget(sha);
  }
  // Hidden at first, to agree with the unchecked toggle and its right arrow; the handler below
  // runs only when the toggle changes.
  technical->setVisible(false);
  // With the panel as context object, the connection ends when the panel is destroyed, so the
  // handler does not run on a dead pointer.
  connect(toggle, &QToolButton::toggled, technical, [toggle, technical](bool open) {
    technical->setVisible(open);
    toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  });
  column->addWidget(toggle);
  column->addWidget(technical);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* later =
      new SVButton(svT(this, QStringLiteral("Later")), [this] { reject(); }, {SVButtonVariant::ghost});
  later->setObjectName(QStringLiteral("updateLater"));
  QPointer<UpdateDetailsDialog> self(this);
  auto* download = new SVButton(svT(this, QStringLiteral("Download update")),
                                [self] {
                                  // The task is not awaited, as a button callback cannot suspend;
                                  // the coroutine goes on by itself with copies of the result and
                                  // downloader. This dialog stays open as the parent of the
                                  // progress dialog, so destroying it takes that one along.
                                  if (!self) return;
                                  QCoro::Task<> running =
                                      downloadAndInstallUpdate(self, self->result_, self->downloader_);
                                },
                                {SVButtonVariant::primary, QStringLiteral("download")});
  download->setObjectName(QStringLiteral("updateDownload"));
  buttons->addWidget(later);
  buttons->addWidget(download);
  column->addLayout(buttons);
}

// Finishes when the details dialog closes and does not report which button was pressed. The dialog
// deletes itself on closing, so the pointer must not be used after the await.
QCoro::Task<> showUpdateDownloadDialog(QWidget* parent, UpdateCheckResult result,
                                       UpdateDownloader downloader) {
  auto* dialog = new UpdateDetailsDialog(result, std::move(downloader), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  co_await awaitDialog(dialog);
}
