/*
 * Builds the home, update and backup pictures on two kinds of root: `rooted` fills a light window
 * with one widget, and `dialogOver` centres a dialog on a dark one. Both call a maker with the
 * root already in place, so that the content can take it as parent, and lay the result out
 * afterwards. The update pictures share one made-up release and bring their dialog into the wanted
 * state by calling its methods, so nothing is checked, downloaded or installed.
 */
#include "app/screens/dashboard_screens.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QPalette>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/screens/sample_shop.h"
#include "features/dashboard/dashboard_home.h"
#include "features/sync/sync_status_panel.h"
#include "features/update/update_dialogs.h"

namespace {

// One release for the banner, the details and the progress pictures, so that versions and size
// agree between them.
UpdateCheckResult sampleRelease() {
  UpdateCheckResult result;
  result.currentVersion = QStringLiteral("1.0.14+15");
  result.latestVersion = QStringLiteral("1.0.15");
  result.downloadUrl = QStringLiteral("http://127.0.0.1:8787/updates/storvella-pos-setup-1.0.15.exe");
  result.fileName = QStringLiteral("storvella-pos-setup-1.0.15.exe");
  // About 46.5 MiB, or 48.7 million bytes.
  result.sizeBytes = 48'712'704;
  result.sha256 = QStringLiteral("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08");
  return result;
}

// `make` is called before this returns, so the reference to it need not outlive the call. The
// maker may pump events, as the dashboard entry does, while its widget is not yet in the layout.
QWidget* rooted(const QString& languageCode, const std::function<QWidget*(QWidget* root)>& make) {
  auto* root = new QWidget;
  new AppLanguageScope(root, languageCode);
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, QColor(0xF8, 0xFA, 0xFC));
  root->setPalette(palette);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(make(root));
  return root;
}

// A dialog drawn in place over a dimmed backdrop.
QWidget* dialogOver(const QString& languageCode, const std::function<QDialog*(QWidget* root)>& make) {
  auto* root = new QWidget;
  new AppLanguageScope(root, languageCode);
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, QColor(0x47, 0x55, 0x69));
  root->setPalette(palette);
  QDialog* dialog = make(root);
  // Must be set for the dialog to be laid out as a child; otherwise it would remain a separate
  // window and be absent from the picture.
  dialog->setWindowFlags(Qt::Widget);
  dialog->setAutoFillBackground(true);
  dialog->setStyleSheet(QStringLiteral("QDialog { background: white; border-radius: 12px; }"));
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(12, 16, 12, 16);
  // The alignment keeps the dialog at its own preferred size in the middle; without it the layout
  // would stretch it over the whole backdrop.
  layout->addWidget(dialog, 0, Qt::AlignCenter);
  return root;
}

// `step` runs right after construction and before the dialog is laid out, so the size already
// reflects the state it sets.
QWidget* progressIn(const QString& code, const std::function<void(UpdateProgressDialog*)>& step) {
  return dialogOver(code, [step](QWidget* root) -> QDialog* {
    auto* dialog = new UpdateProgressDialog(sampleRelease(), root);
    step(dialog);
    return dialog;
  });
}

}  // namespace

QList<ScreenEntry> dashboardScreens() {
  return {
      {QStringLiteral("dashboard"),
       [](const QString& code, const ScreenTranslate&) {
         return rooted(code, [code](QWidget* root) {
           auto* home = new DashboardHome(SampleShop::instance().context(code), root);
           // The figures are read before the picture is taken.
           while (home->state().phase() == DashboardState::Phase::loading)
             QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
           // One more pass for updates queued by the change of phase. The loop above ends on
           // whatever phase follows loading, so a failed read is drawn too instead of being waited
           // for.
           QCoreApplication::processEvents();
           return home;
         });
       }},
      {QStringLiteral("update-banner"),
       [](const QString& code, const ScreenTranslate&) {
         return rooted(code, [](QWidget* root) {
           auto* column = new QWidget(root);
           auto* layout = new QVBoxLayout(column);
           layout->setContentsMargins(0, 0, 0, 0);
           // The two callbacks do nothing, since the picture is never clicked.
           layout->addWidget(new UpdateAvailableBanner(
               sampleRelease(), [] {}, [] {}));
           // Takes up the spare height, so the banner stays at the top in its natural height.
           layout->addStretch();
           return column;
         });
       }},
      {QStringLiteral("update-details"),
       [](const QString& code, const ScreenTranslate&) {
         return dialogOver(code, [](QWidget* root) -> QDialog* {
           auto* dialog = new UpdateDetailsDialog(sampleRelease(), {}, root);
           // The toggle is found by object name; if no such button exists the details are drawn as
           // they open.
           if (auto* toggle = dialog->findChild<QAbstractButton*>(QStringLiteral("updateTechnicalToggle")))
             toggle->setChecked(true);
           return dialog;
         });
       }},
      {QStringLiteral("update-progress"),
       [](const QString& code, const ScreenTranslate&) {
         // The second argument is left empty, so no total is passed. Measured against the sample
         // release, 20,000,000 of 48,712,704 bytes would be about 41 percent.
         return progressIn(
             code, [](UpdateProgressDialog* dialog) { dialog->setProgress(20'000'000, std::nullopt); });
       }},
      {QStringLiteral("update-installed"),
       [](const QString& code, const ScreenTranslate&) {
         return progressIn(code, [](UpdateProgressDialog* dialog) { dialog->finishInstalled(); });
       }},
      {QStringLiteral("update-failed"),
       [](const QString& code, const ScreenTranslate&) {
         return progressIn(code, [](UpdateProgressDialog* dialog) {
           dialog->finishFailed(QStringLiteral("Bad state: Downloaded update checksum did not match."));
         });
       }},
      {QStringLiteral("sync-panel"),
       [](const QString& code, const ScreenTranslate&) {
         return rooted(code, [code](QWidget* root) {
           const WorkspaceContext context = SampleShop::instance().context(code);
           return new SyncStatusPanel(context.repository, context.network, root);
         });
       }},
  };
}
