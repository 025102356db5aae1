#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class QFileDialog;
class QWidget;

// The desktop's file choosers and "open with the desktop", behind one seam so that
// screens stay testable: the program uses DesktopFileDialogs, tests a scripted double.
// Every chooser answers the chosen path, or nothing when the person cancelled. They are
// awaited, never run in a nested event loop; the caller checks its own widgets after.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // `filter` as QFileDialog writes it, e.g. "Spreadsheets (*.csv *.xlsx)"; empty for all files.
  virtual QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString caption, QString filter) = 0;
  // `suggestedPath` is the name (or path) the chooser starts with.
  virtual QCoro::Task<std::optional<QString>> saveFile(QWidget* parent, QString caption,
                                                       QString suggestedPath, QString filter) = 0;
  virtual QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent, QString caption) = 0;
  // Hands a file (QUrl::fromLocalFile) or a web address to the desktop's default
  // program; false when the desktop refused it.
  virtual bool openUrl(const QUrl& url) = 0;
};

// The real choosers (QFileDialog, window-modal) and QDesktopServices. A chooser opens
// in the folder the last choice of this run was made in, else in the user's Documents
// folder (the home folder when there is none), never in the program's own folder; a
// suggested file name without a folder is proposed there.
class DesktopFileDialogs final : public FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString caption, QString filter) override;
  QCoro::Task<std::optional<QString>> saveFile(QWidget* parent, QString caption, QString suggestedPath,
                                               QString filter) override;
  QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent, QString caption) override;
  bool openUrl(const QUrl& url) override;

 private:
  QString startFolder() const;
  // Shows the chooser in the start folder and remembers the folder of what was chosen.
  QCoro::Task<std::optional<QString>> choose(QFileDialog* dialog, bool choosesFolder);

  QString lastFolder_;
};
