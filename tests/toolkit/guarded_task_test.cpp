/*
 * Tests how a screen runs asynchronous work: runGuarded hands a task's result or error to the
 * screen's handlers, and awaitDialog turns a dialog's end into an awaitable result. Gates hold
 * tasks back, so a test decides when and in which order they end, and can destroy the screen or
 * start a newer load in between. The outcome is read from the fixture's shown and errors lists and
 * from the crash log. Unexpected errors are logged even without a screen, while a refused rule is
 * only shown.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <QCoroSignal>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/toolkit/await_dialog.h"
#include "app/toolkit/guarded_task.h"
#include "core/values/state_error.h"
#include "support/temp_data_dir.h"

namespace {

// A step the test finishes by hand: each task waits until open() or fail(). An awaited
// signal resumes its step from the event loop, so both run the loop once.
class Gate : public QObject {
  Q_OBJECT

 public:
  // Runs up to the co_await as soon as it is called, so it is already listening when open() or
  // fail() emits. The signal's bool comes back as the result of the await and decides between the
  // answer and the exception.
  QCoro::Task<int> value(int answer) {
    auto opening = qCoro(this, &Gate::opened);
    const bool fails = co_await opening;
    if (fails) throw std::runtime_error("disk I/O error at offset 4096");
    co_return answer;
  }
  // Ignores the signal's value, so this step ends normally whichever way the gate is worked.
  QCoro::Task<void> done() {
    auto opening = qCoro(this, &Gate::opened);
    co_await opening;
  }
  void open() {
    emit opened(false);
    QCoreApplication::processEvents();
  }
  void fail() {
    emit opened(true);
    QCoreApplication::processEvents();
  }

 signals:
  void opened(bool fails);
};

class GuardedTask : public ::testing::Test {
 protected:
  // Declared before crashLog, so that the temporary data directory is in place before the log
  // service is built.
  TempDataDir dir;  // the crash log lives in the data directory
  FixedClock clock{DateTime::local(2025, 4, 1, 12, 0, 0)};
  CrashLogService crashLog{clock};
  // Held by pointer so that a test can destroy the screen while its tasks are still waiting.
  std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();
  QList<int> shown;
  QStringList errors;

  // The handlers write into the fixture, not into the screen, so a call made after the screen is
  // gone would show up in the lists.
  GuardedResultHandler<int> show() {
    return [this](int v) { shown.append(v); };
  }
  GuardedErrorHandler showError() {
    return [this](const QString& message) { errors.append(message); };
  }
};

TEST_F(GuardedTask, DeliversTheResultToALiveWidget) {
  Gate gate;
  runGuarded<int>(screen.get(), crashLog, gate.value(7), show(), showError());
  EXPECT_TRUE(shown.isEmpty()) << "nothing before the step ends";
  gate.open();
  EXPECT_EQ(shown, QList<int>{7});
  EXPECT_TRUE(errors.isEmpty());

  bool finished = false;
  Gate other;
  // A task without a result takes a handler without arguments, and the error handler may be left
  // out.
  runGuarded<void>(screen.get(), crashLog, other.done(), [&] { finished = true; });
  other.open();
  EXPECT_TRUE(finished);
}

TEST_F(GuardedTask, ASupersededLoadIsDroppedWhicheverOrderTheyFinish) {
  LoadGuard load;
  Gate first;
  Gate second;
  // Both runs share one LoadGuard, and starting the second makes the first outdated at once,
  // before either has ended.
  runGuarded<int>(screen.get(), load, crashLog, first.value(1), show(), showError());
  runGuarded<int>(screen.get(), load, crashLog, second.value(2), show(), showError());
  second.open();
  first.open();  // answers last, but was superseded
  EXPECT_EQ(shown, QList<int>{2});

  // A superseded load's failure is dropped too, and invalidate() supersedes all.
  Gate third;
  Gate fourth;
  runGuarded<int>(screen.get(), load, crashLog, third.value(3), show(), showError());
  runGuarded<int>(screen.get(), load, crashLog, fourth.value(4), show(), showError());
  third.fail();
  // The third load was outdated by the fourth; the fourth has no successor, so it is invalidate()
  // that makes its answer of 4 drop out.
  load.invalidate();
  fourth.open();
  EXPECT_EQ(shown, QList<int>{2});
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(GuardedTask, ADestroyedWidgetGetsNeitherResultNorError) {
  LoadGuard load;
  Gate loading;
  Gate failing;
  runGuarded<int>(screen.get(), load, crashLog, loading.value(5), show(), showError());
  runGuarded<int>(screen.get(), crashLog, failing.value(6), show(), showError());
  // Both tasks are still waiting here, so each ends with no screen to report to.
  screen.reset();
  loading.open();
  failing.fail();
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_TRUE(errors.isEmpty());
  // Nobody is left to show it, but an unexpected failure is still on record.
  ASSERT_EQ(crashLog.recent().size(), 1);
  EXPECT_EQ(crashLog.recent().first().error, QStringLiteral("disk I/O error at offset 4096"));
}

TEST_F(GuardedTask, AnUnexpectedErrorIsRecordedAndShownByItsOwnDescription) {
  Gate gate;
  runGuarded<int>(screen.get(), crashLog, gate.value(1), show(), showError());
  gate.fail();
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_EQ(errors, QStringList{QStringLiteral("disk I/O error at offset 4096")});
  const QList<CrashLogRecord> logged = crashLog.recent();
  ASSERT_EQ(logged.size(), 1);
  EXPECT_EQ(logged.first().error, QStringLiteral("disk I/O error at offset 4096"));
  // A screen of a derived class would be recorded under its own class name.
  EXPECT_EQ(logged.first().source, QStringLiteral("QWidget")) << "the screen's class names the source";
}

TEST_F(GuardedTask, ARefusedRuleShowsItsOwnMessageAndIsNotLogged) {
  auto refused = []() -> QCoro::Task<int> {
    // The co_return after the throw is never reached, but it makes the lambda a coroutine: the
    // error is then stored in the task instead of leaving the call itself.
    throw StateError(QStringLiteral("Low stock for Rice."));
    co_return 0;
  };
  runGuarded<int>(screen.get(), crashLog, refused(), show(), showError());
  // The task had already failed when it was handed over, so the message is there without a turn of
  // the event loop.
  EXPECT_EQ(errors, QStringList{QStringLiteral("Low stock for Rice.")});
  EXPECT_TRUE(crashLog.recent().isEmpty());
}

TEST_F(GuardedTask, AHandlerThatThrowsIsRecordedInsteadOfLost) {
  Gate gate;
  // The step itself succeeds with 1; it is the result handler that throws, and its error takes the
  // same way as one from the step: logged and shown.
  runGuarded<int>(
      screen.get(), crashLog, gate.value(1), [](int) { throw std::logic_error("row 3 has no product"); },
      showError());
  gate.open();
  EXPECT_EQ(errors, QStringList{QStringLiteral("row 3 has no product")});
  ASSERT_EQ(crashLog.recent().size(), 1);
  EXPECT_EQ(crashLog.recent().first().error, QStringLiteral("row 3 has no product"));
}

// A dialog with an OK button, as a screen builds a question.
struct Question {
  QDialog dialog;
  // Owned by the dialog as its child; the pointer is only for reaching it.
  QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);

  Question() {
    ok->setObjectName(QStringLiteral("okButton"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  }
};

TEST(AwaitDialog, ResolvesWithTheDialogsResultWithoutANestedLoop) {
  struct Case {
    const char* name;
    std::function<void(Question&)> close;
    int expected;
  };
  // Covers a rejection by keyboard, an acceptance through the button, and a code of the dialog's
  // own: 7 must arrive as 7 and not be reduced to accepted or rejected.
  const QList<Case> cases = {
      {"Escape", [](Question& q) { QTest::keyClick(&q.dialog, Qt::Key_Escape); }, QDialog::Rejected},
      {"click OK",
       [](Question& q) { QTest::mouseClick(q.dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton); },
       QDialog::Accepted},
      {"done(7)", [](Question& q) { q.dialog.done(7); }, 7},
  };
  for (const Case& c : cases) {
    Question q;
    std::optional<int> result;
    auto asking = [&]() -> QCoro::Task<> {
      QCoro::Task<int> answering = awaitDialog(&q.dialog);
      result = co_await answering;
    };
    // The call returns while the dialog is still open and no result is there; with exec() it would
    // not come back before the dialog was closed.
    QCoro::Task<> running = asking();
    EXPECT_TRUE(q.dialog.isVisible()) << c.name;
    EXPECT_EQ(q.dialog.windowModality(), Qt::WindowModal) << c.name;
    EXPECT_FALSE(result) << c.name;
    c.close(q);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000)) << c.name;
    EXPECT_EQ(result, c.expected) << c.name;
  }
}

TEST(AwaitDialog, ADialogDestroyedBeforeItFinishedCountsAsRejected) {
  auto dialog = std::make_unique<QDialog>();
  std::optional<int> result;
  auto asking = [&]() -> QCoro::Task<> {
    QCoro::Task<int> answering = awaitDialog(dialog.get());
    result = co_await answering;
  };
  QCoro::Task<> running = asking();
  dialog.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
  EXPECT_EQ(result, QDialog::Rejected);

  result.reset();
  dialog.reset();
  // The pointer is null by now, so the awaited dialog does not exist; the task must still end, as
  // rejected, instead of waiting forever.
  QCoro::Task<> none = asking();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
  EXPECT_EQ(result, QDialog::Rejected) << "no dialog at all";
}

TEST_F(GuardedTask, AScreenDeletedWithItsOpenQuestionHearsNothing) {
  // The question is the screen's child: it goes in the middle of the screen's own
  // destruction, and the waiting step must find the screen gone, not half-destroyed.
  auto* question = new QDialog(screen.get());
  bool answered = false;
  // A destroyed dialog counts as rejected, but that result must not reach the handler, because the
  // screen it belongs to is going too.
  runGuarded<int>(
      screen.get(), crashLog, awaitDialog(question), [&](int) { answered = true; }, showError());
  ASSERT_TRUE(question->isVisible());
  screen.reset();
  // Gives a late resumption time to arrive, so that the checks below do not pass merely by being
  // early.
  QTest::qWait(10);
  EXPECT_FALSE(answered);
  EXPECT_TRUE(errors.isEmpty());
}

}  // namespace

// A dialog accepted and then rejected (a shell closing whatever sheet is open) resumes its
// waiting step once, with the first result, and a self-deleting one does not either.
TEST(AwaitDialog, ADialogClosedTwiceResumesItsStepOnce) {
  for (const bool deleteOnClose : {false, true}) {
    auto* dialog = new QDialog;
    if (deleteOnClose) dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Tells at the end whether the dialog still exists, since the self-deleting one may be gone by
    // then.
    QPointer<QDialog> guard(dialog);
    int resumed = 0;
    std::optional<int> result;
    auto asking = [&]() -> QCoro::Task<> {
      QCoro::Task<int> answering = awaitDialog(dialog);
      result = co_await answering;
      ++resumed;
    };
    QCoro::Task<> running = asking();
    dialog->accept();
    // Still a live object in both passes: deletion on close is deferred to the event loop, which
    // has not run since accept().
    dialog->reject();
    // Several rounds, so that a second resumption queued by reject() would have come through
    // before the count is read.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(resumed, 1) << deleteOnClose;
    EXPECT_EQ(result, QDialog::Accepted) << deleteOnClose;
    // Frees the dialog in the first pass; where it has already deleted itself the pointer is null
    // and the delete does nothing. Its destruction is one more signal that must not resume the
    // finished step.
    delete guard.data();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(resumed, 1) << deleteOnClose;
  }
}

#include "guarded_task_test.moc"
