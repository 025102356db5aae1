/*
 * Each chooser builds and configures its own QFileDialog, then passes it to one shared step that
 * awaits it and remembers the folder of the choice. That remembered folder decides where the next
 * chooser opens. The object is used again after the wait, so it must outlive every chooser it has
 * started.
 */
#include "app/toolkit/file_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include "app/toolkit/await_dialog.h"

namespace {

// Shows `dialog` and answers its one chosen path; nothing when cancelled or when the
// dialog went away with its parent.
QCoro::Task<std::optional<QString>> choosePath(QFileDialog* dialog) {
  // Becomes null if the dialog is destroyed during the wait; the raw pointer would dangle.
  const QPointer<QFileDialog> chooser(dialog);
  QCoro::Task<int> showing = awaitDialog(dialog);
  const int result = co_await showing;
  if (!chooser) co_return std::nullopt;
  const QStringList chosen = chooser->selectedFiles();
  // Scheduled before the result is examined, so a cancelled dialog is freed as well.
  chooser->deleteLater();
  if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) co_return std::nullopt;
  co_return chosen.first();
}

}  // namespace

QString DesktopFileDialogs::startFolder() const {
  // Checked on every call, since the remembered folder may have been removed after the last
  // choice.
  if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir()) return lastFolder_;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::choose(QFileDialog* dialog, bool choosesFolder) {
  QCoro::Task<std::optional<QString>> choosing = choosePath(dialog);
  const std::optional<QString> chosen = co_await choosing;
  // Cancelling keeps the old folder. Choosing the file /a/b/x.csv stores /a/b; picking the folder
  // /a/b must store /a/b itself, where absolutePath would give its parent /a.
  if (chosen)
    lastFolder_ = choosesFolder ? QFileInfo(*chosen).absoluteFilePath() : QFileInfo(*chosen).absolutePath();
  co_return chosen;
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::openFile(QWidget* parent, QString caption,
                                                                 QString filter) {
  auto* dialog = new QFileDialog(parent, caption, startFolder(), filter);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  QCoro::Task<std::optional<QString>> choosing = choose(dialog, false);
  co_return co_await choosing;
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::saveFile(QWidget* parent, QString caption,
                                                                 QString suggestedPath, QString filter) {
  const QString folder = startFolder();
  auto* dialog = new QFileDialog(parent, caption, folder, filter);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // A bare name is joined to the start folder, so x.csv in /a/b becomes /a/b/x.csv, while an
  // absolute path passes through unchanged.
  if (!suggestedPath.isEmpty()) dialog->selectFile(QDir(folder).absoluteFilePath(suggestedPath));
  QCoro::Task<std::optional<QString>> choosing = choose(dialog, false);
  co_return co_await choosing;
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::pickFolder(QWidget* parent, QString caption) {
  auto* dialog = new QFileDialog(parent, caption, startFolder());
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::Directory);
  // Takes effect only together with the Directory file mode set above.
  dialog->setOption(QFileDialog::ShowDirsOnly);
  QCoro::Task<std::optional<QString>> choosing = choose(dialog, true);
  co_return co_await choosing;
}

bool DesktopFileDialogs::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }
