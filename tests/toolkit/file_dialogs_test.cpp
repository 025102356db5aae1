#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"

namespace {

using Kind = ScriptedFileDialogs::Kind;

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
  std::optional<QString> answer = QStringLiteral("unset");
  EXPECT_NONFATAL_FAILURE(answer = runTask(dialogs.openFile(nullptr, QStringLiteral("Import"), QString())),
                          "no answer queued");
  EXPECT_EQ(answer, std::nullopt);
}

// The real choosers, on Qt's own dialog (the test platform has no native one).
class DesktopChooser : public ::testing::Test {
 protected:
  QTemporaryDir folder;
  QWidget screen;
  DesktopFileDialogs dialogs;

  QFileDialog* openChooser() const { return screen.findChild<QFileDialog*>(); }
};

TEST_F(DesktopChooser, SaveAnswersTheChosenPathAndCancelAnswersNothing) {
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
  EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
  QTest::keyClick(chooser, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
  EXPECT_EQ(*answer, target);

  answer.reset();
  QCoro::Task<> cancelled = choose();
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChooser() != nullptr && openChooser()->isVisible(); }, 2000));
  QTest::keyClick(openChooser(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
  EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(DesktopChooser, AChooserThatGoesWithItsScreenAnswersNothing) {
  auto owner = std::make_unique<QWidget>();
  std::optional<std::optional<QString>> answer;
  auto choose = [&]() -> QCoro::Task<> {
    QCoro::Task<std::optional<QString>> choosing = dialogs.pickFolder(owner.get(), QStringLiteral("Backups"));
    answer = co_await choosing;
  };
  QCoro::Task<> picking = choose();
  ASSERT_NE(owner->findChild<QFileDialog*>(), nullptr);
  owner.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
  EXPECT_EQ(*answer, std::nullopt);
}

}  // namespace
