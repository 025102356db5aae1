#include "app/toolkit/file_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>

#include "app/toolkit/await_dialog.h"

namespace {

// Shows `dialog` and answers its one chosen path; nothing when cancelled or when the
// dialog went away with its parent.
QCoro::Task<std::optional<QString>> choosePath(QFileDialog* dialog) {
  const QPointer<QFileDialog> chooser(dialog);
  QCoro::Task<int> showing = awaitDialog(dialog);
  const int result = co_await showing;
  if (!chooser) co_return std::nullopt;
  const QStringList chosen = chooser->selectedFiles();
  chooser->deleteLater();
  if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) co_return std::nullopt;
  co_return chosen.first();
}

}  // namespace

QCoro::Task<std::optional<QString>> DesktopFileDialogs::openFile(QWidget* parent, QString caption,
                                                                 QString filter) {
  auto* dialog = new QFileDialog(parent, caption, QString(), filter);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  QCoro::Task<std::optional<QString>> choosing = choosePath(dialog);
  co_return co_await choosing;
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::saveFile(QWidget* parent, QString caption,
                                                                 QString suggestedPath, QString filter) {
  auto* dialog = new QFileDialog(parent, caption, QString(), filter);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (!suggestedPath.isEmpty()) dialog->selectFile(suggestedPath);
  QCoro::Task<std::optional<QString>> choosing = choosePath(dialog);
  co_return co_await choosing;
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::pickFolder(QWidget* parent, QString caption) {
  auto* dialog = new QFileDialog(parent, caption);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  QCoro::Task<std::optional<QString>> choosing = choosePath(dialog);
  co_return co_await choosing;
}

bool DesktopFileDialogs::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }
