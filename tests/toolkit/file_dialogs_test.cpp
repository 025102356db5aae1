#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/scripted_file_dialogs.h"

namespace {

using Kind = ScriptedFileDialogs::Kind;

// Three answers serve the three choosers, the empty one standing for a cancel. openUrl takes none
// from the queue; its result comes from desktopOpens, and the call is recorded even when it
// returns false.
TEST(ScriptedFileDialogs, AnswersInOrderAndRecordsEveryCall) {
  ScriptedFileDialogs dialogs;
  dialogs.queueAnswer(QStringLiteral("/data/stock.xlsx"));
  dialogs.queueAnswer(std::nullopt);
  dialogs.queueAnswer(QStringLiteral("/data/exports"));
  dialogs.desktopOpens = false;

  EXPECT_EQ(runTask(dialogs.openFile(nullptr, QStringLiteral("Import"), QStringLiteral("Sheets (*.xlsx)"))),
            QStringLiteral("/data/stock.xlsx"));
  EXPECT_EQ(
      runTask(dialogs.saveFile(nullptr, QStringLiteral("Export"), QStringLiteral("stock.csv"), QString())),
      std::nullopt);
  EXPECT_EQ(runTask(dialogs.pickFolder(nullptr, QStringLiteral("Backups"))), QStringLiteral("/data/exports"));
  EXPECT_FALSE(dialogs.openUrl(QUrl::fromLocalFile(QStringLiteral("/data/stock.csv"))));

  const QList<ScriptedFileDialogs::Call> expected = {
      {Kind::openFile, QStringLiteral("Import"), QString(), QStringLiteral("Sheets (*.xlsx)"), QUrl()},
      {Kind::saveFile, QStringLiteral("Export"), QStringLiteral("stock.csv"), QString(), QUrl()},
      {Kind::pickFolder, QStringLiteral("Backups"), QString(), QString(), QUrl()},
      {Kind::openUrl, QString(), QString(), QString(),
       QUrl::fromLocalFile(QStringLiteral("/data/stock.csv"))},
  };
  EXPECT_EQ(dialogs.calls(), expected);
  EXPECT_EQ(dialogs.unusedAnswers(), 0);
}

TEST(ScriptedFileDialogs, AChooserWithNothingQueuedFailsTheTest) {
  ScriptedFileDialogs dialogs;
  // Starts with a value, so that the empty answer at the end can only come from the call.
  std::optional<QString> answer = QStringLiteral("unset");
  // Passes only if the statement raises exactly one non-fatal failure containing this text; the
  // expected failure then does not count against this test.
  EXPECT_NONFATAL_FAILURE(answer = runTask(dialogs.openFile(nullptr, QStringLiteral("Import"), QString())),
                          "no answer queued");
  EXPECT_EQ(answer, std::nullopt);
}

// The real choosers, on Qt's own dialog (the test platform has no native one), for a
// user whose home is a temporary folder.
class DesktopChooser : public ::testing::Test {
 protected:
  // Stands for a place outside the user's home, from which files are picked.
  QTemporaryDir folder;
  QTemporaryDir home;
  // Both variables are set from home's path, so home must be declared above them.
  ScopedEnv homeEnv{"HOME", home.path().toUtf8()};
  ScopedEnv configEnv{"XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8()};
  QWidget screen;
  DesktopFileDialogs dialogs;

  // Returns the first chooser found under the screen, so an answered one must be gone before the
  // next is looked for.
  QFileDialog* openChooser() const { return screen.findChild<QFileDialog*>(); }

  // Opens a file chooser, checks the folder it shows, and picks `path` (or cancels).
  void openAndPick(const QString& expectedFolder, const std::optional<QString>& path) {
    // The outer optional tells whether the chooser has answered at all, the inner one holds the
    // path or, after a cancel, nothing.
    std::optional<std::optional<QString>> answer;
    // The coroutine reads its captures through this lambda object, so the lambda must live until
    // the answer is in.
    auto choose = [&]() -> QCoro::Task<> {
      QCoro::Task<std::optional<QString>> choosing =
          dialogs.openFile(&screen, QStringLiteral("Import"), QString());
      answer = co_await choosing;
    };
    QCoro::Task<> opening = choose();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return openChooser() != nullptr && openChooser()->isVisible(); }, 2000));
    // Canonical paths are compared because a temporary folder may be reached through a symbolic
    // link; plain strings make a mismatch readable in the test output.
    EXPECT_EQ(openChooser()->directory().canonicalPath().toStdString(),
              QDir(expectedFolder).canonicalPath().toStdString());
    if (path) {
      openChooser()->selectFile(*path);
      QTest::keyClick(openChooser(), Qt::Key_Return);
    } else {
      QTest::keyClick(openChooser(), Qt::Key_Escape);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    EXPECT_EQ(*answer, path);
    QApplication::processEvents();  // the chooser is deleted later
  }
};

// A chooser opens in the user's Documents folder, not the program's, even where Qt
// remembers another folder of its own; after a choice the next one opens where that
// choice was made, and a cancelled one changes nothing.
TEST_F(DesktopChooser, OpensInDocumentsThenWhereTheLastChoiceWasMade) {
  QDir(home.path()).mkpath(QStringLiteral("Documents"));
  QDir(home.path()).mkpath(QStringLiteral(".config"));
  QFile qtSettings(home.filePath(QStringLiteral(".config/QtProject.conf")));
  ASSERT_TRUE(qtSettings.open(QIODevice::WriteOnly));
  // Plants a last visited folder in Qt's own settings, so a chooser that leaves the start folder
  // to Qt would open there and fail the first check.
  qtSettings.write("[FileDialog]\nlastVisited=file://" + folder.path().toUtf8() + "\n");
  // Closing flushes the settings to disk before the first chooser opens.
  qtSettings.close();
  const QString documents = home.filePath(QStringLiteral("Documents"));

  QDir(folder.path()).mkpath(QStringLiteral("stock"));
  const QString sheet = folder.filePath(QStringLiteral("stock/items.csv"));
  QFile file(sheet);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The pick of stock/items.csv makes "stock" the start folder. The next two choosers are
  // cancelled: the first shows that the choice is remembered, the second that a cancel did not
  // disturb it.
  openAndPick(documents, sheet);
  openAndPick(folder.filePath(QStringLiteral("stock")), std::nullopt);
  openAndPick(folder.filePath(QStringLiteral("stock")), std::nullopt);

  // A remembered folder that has gone since: back to Documents; no Documents: home.
  QDir(folder.filePath(QStringLiteral("stock"))).removeRecursively();
  openAndPick(documents, std::nullopt);
  QDir(documents).removeRecursively();
  openAndPick(home.path(), std::nullopt);
}

// A proposed file name without a folder is proposed in the start folder.
TEST_F(DesktopChooser, SaveProposesABareNameInTheStartFolder) {
  QDir(home.path()).mkpath(QStringLiteral("Documents"));
  std::optional<std::optional<QString>> answer;
  auto choose = [&]() -> QCoro::Task<> {
    QCoro::Task<std::optional<QString>> choosing =
        dialogs.saveFile(&screen, QStringLiteral("Export stock"), QStringLiteral("inventory.csv"),
                         QStringLiteral("CSV (*.csv)"));
    answer = co_await choosing;
  };
  QCoro::Task<> saving = choose();
  // No waiting is needed: the task runs up to its first suspension when called, and by then the
  // chooser exists.
  ASSERT_NE(openChooser(), nullptr);
  // Return accepts the proposed name unedited, so the answer shows which folder the bare name was
  // joined to.
  QTest::keyClick(openChooser(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
  EXPECT_EQ(answer->value_or(QString()).toStdString(),
            home.filePath(QStringLiteral("Documents/inventory.csv")).toStdString());
}

TEST_F(DesktopChooser, SaveAnswersTheChosenPathAndCancelAnswersNothing) {
  // A proposal that already has a folder keeps it; Documents plays no part here.
  const QString target = folder.filePath(QStringLiteral("stock-export.csv"));
  std::optional<std::optional<QString>> answer;
  auto choose = [&]() -> QCoro::Task<> {
    QCoro::Task<std::optional<QString>> choosing =
        dialogs.saveFile(&screen, QStringLiteral("Export stock"), target, QStringLiteral("CSV (*.csv)"));
    answer = co_await choosing;
  };
  QCoro::Task<> saving = choose();
  QFileDialog* chooser = openChooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
  // Window modality blocks the screen that asked while the event loop keeps running.
  EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
  QTest::keyClick(chooser, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
  EXPECT_EQ(*answer, target);

  // Clears the first answer, or the wait below would be satisfied before the second chooser has
  // been cancelled.
  answer.reset();
  QCoro::Task<> cancelled = choose();
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChooser() != nullptr && openChooser()->isVisible(); }, 2000));
  QTest::keyClick(openChooser(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
  EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(DesktopChooser, AChooserThatGoesWithItsScreenAnswersNothing) {
  // A screen of its own on the heap, so that it can be destroyed while the question is still open.
  auto owner = std::make_unique<QWidget>();
  std::optional<std::optional<QString>> answer;
  auto choose = [&]() -> QCoro::Task<> {
    QCoro::Task<std::optional<QString>> choosing = dialogs.pickFolder(owner.get(), QStringLiteral("Backups"));
    answer = co_await choosing;
  };
  QCoro::Task<> picking = choose();
  ASSERT_NE(owner->findChild<QFileDialog*>(), nullptr);
  // Takes the chooser along as its child. The waiting task must still end, with the same empty
  // answer as a cancel.
  owner.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
  EXPECT_EQ(*answer, std::nullopt);
}

}  // namespace
