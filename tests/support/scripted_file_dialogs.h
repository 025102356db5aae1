#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

#include "app/toolkit/file_dialogs.h"

// File choosers that answer what the test queued, in the order the screen asks, and
// remember every call. A chooser asked with nothing queued fails the test and answers
// as if cancelled.
class ScriptedFileDialogs final : public FileDialogs {
 public:
  enum class Kind { openFile, saveFile, pickFolder, openUrl };
  struct Call {
    Kind kind;
    QString caption;
    // The suggested path of a save chooser.
    QString suggestedPath;
    QString filter;
    QUrl url;

    friend bool operator==(const Call&, const Call&) = default;
  };

  // The next chooser's answer; nothing means the person cancelled.
  void queueAnswer(std::optional<QString> path) { answers_.enqueue(std::move(path)); }
  qsizetype unusedAnswers() const { return answers_.size(); }
  const QList<Call>& calls() const { return calls_; }
  // What openUrl answers.
  bool desktopOpens = true;

  QCoro::Task<std::optional<QString>> openFile(QWidget*, QString caption, QString filter) override {
    calls_.append({Kind::openFile, caption, QString(), filter, QUrl()});
    co_return nextAnswer();
  }
  QCoro::Task<std::optional<QString>> saveFile(QWidget*, QString caption, QString suggestedPath,
                                               QString filter) override {
    calls_.append({Kind::saveFile, caption, suggestedPath, filter, QUrl()});
    co_return nextAnswer();
  }
  QCoro::Task<std::optional<QString>> pickFolder(QWidget*, QString caption) override {
    calls_.append({Kind::pickFolder, caption, QString(), QString(), QUrl()});
    co_return nextAnswer();
  }
  bool openUrl(const QUrl& url) override {
    calls_.append({Kind::openUrl, QString(), QString(), QString(), url});
    return desktopOpens;
  }

 private:
  std::optional<QString> nextAnswer() {
    if (answers_.isEmpty()) {
      ADD_FAILURE() << "A file chooser was opened with no answer queued";
      return std::nullopt;
    }
    return answers_.dequeue();
  }

  QQueue<std::optional<QString>> answers_;
  QList<Call> calls_;
};
