/*
 * Exercises the snack bar and the clipboard actions that report through it, using real shown
 * windows. A test passes some widget of a window to a free function, then looks up the host under
 * that window and reads back its message, tone or geometry. The timing tests run the event loop
 * until the bar has gone. The last group adds a scripted reachability answer, so a link copy can
 * be run online, offline, or with its check held open. The clipboard is shared by the whole
 * process, so each test that reads it first puts it into a known state.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "app/toolkit/clipboard_actions.h"
#include "app/toolkit/snack_bar_host.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/scripted_reachability.h"

using namespace std::chrono_literals;

namespace {

// A shown window with one button inside, as a screen would hand its own widget.
struct ShownWindow {
  // Declared before the button, whose initializer takes its address as parent. The window owns the
  // button and deletes it with itself, unless a test has deleted it first.
  QWidget window;
  QPushButton* button = new QPushButton(QStringLiteral("Copy"), &window);

  explicit ShownWindow(QSize size = {1000, 700}) {
    window.resize(size);
    window.show();
  }
  // Looks the host up without making one, so it is null until a message has been shown or of() has
  // been called for this window.
  SnackBarHost* host() const { return SnackBarHost::find(&window); }
  // Call it once a message has been shown: both the host and its label are dereferenced unchecked.
  QString shownText() const { return host()->findChild<QLabel*>(QStringLiteral("snackBarText"))->text(); }
};

TEST(SnackBar, ShowsTheMessageAsGivenAndANewMessageReplacesIt) {
  ShownWindow w;
  EXPECT_EQ(w.host(), nullptr) << "the host is made on first use";

  showSnack(w.button, QStringLiteral("Invoice saved"));
  SnackBarHost* host = w.host();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->parentWidget(), &w.window);
  EXPECT_TRUE(host->isShowingMessage());
  EXPECT_EQ(host->lastMessage(), QStringLiteral("Invoice saved"));
  EXPECT_EQ(w.shownText(), QStringLiteral("Invoice saved"));

  // Markup and blanks stay as they are: the text is shown, not interpreted.
  const QString second = QStringLiteral("  <b>₹250</b> collected  ");
  // The context is now the window itself instead of its button; both have to lead to the same
  // host.
  showSnack(&w.window, second);
  EXPECT_EQ(w.host(), host) << "one host per window";
  // findChildren() searches all levels, so a second host nested deeper would be counted too.
  EXPECT_EQ(w.window.findChildren<SnackBarHost*>().size(), 1);
  EXPECT_EQ(host->lastMessage(), second);
  EXPECT_EQ(w.shownText(), second);
}

TEST(SnackBar, EachWindowHasItsOwnHostAndNoContextShowsNothing) {
  ShownWindow first;
  ShownWindow second;
  showSnack(first.button, QStringLiteral("One"));
  showSnack(second.button, QStringLiteral("Two"));
  ASSERT_NE(first.host(), second.host());
  // Read after both messages were sent: a shared host would report "Two" for both windows.
  EXPECT_EQ(first.host()->lastMessage(), QStringLiteral("One"));
  EXPECT_EQ(second.host()->lastMessage(), QStringLiteral("Two"));

  showSnack(nullptr, QStringLiteral("Lost"));  // must not crash
  EXPECT_EQ(SnackBarHost::of(nullptr), nullptr);
}

TEST(SnackBar, HidesItselfAfterItsTimeAndKeepsTheLastText) {
  ShownWindow w;
  // of() makes the host before there is any message, so the duration can be set ahead of the first
  // one.
  SnackBarHost* host = SnackBarHost::of(w.button);
  host->setDuration(20ms);
  host->showMessage(QStringLiteral("Copied"));
  ASSERT_TRUE(host->isShowingMessage());
  // qWaitFor() runs the event loop, without which no timer could fire, and returns as soon as the
  // bar has gone; 2000 ms is just the upper bound.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host->isShowingMessage(); }, 2000));
  EXPECT_EQ(host->lastMessage(), QStringLiteral("Copied"));

  // A replacing message starts a fresh time; hideMessage() hides at once.
  host->setDuration(10min);
  host->showMessage(QStringLiteral("Again"));
  EXPECT_TRUE(host->isShowingMessage());
  // With ten minutes on the clock, the timer cannot be what hides the bar here.
  host->hideMessage();
  EXPECT_FALSE(host->isShowingMessage());

  // Shown again first, as the bar is already hidden and the check after hideSnack() would
  // otherwise prove nothing.
  host->showMessage(QStringLiteral("Once more"));
  hideSnack(w.button);
  EXPECT_FALSE(host->isShowingMessage());
  hideSnack(nullptr);  // no window, nothing to hide
}

TEST(SnackBar, AnErrorMessageIsRedForItsOwnTimeAndTheNextPlainOneIsNot) {
  ShownWindow w;
  showErrorSnack(w.button, QStringLiteral("No item found for scan: 1234"), 20ms);
  SnackBarHost* host = w.host();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->tone(), SnackTone::error);
  // The colour is looked for in the style sheet text; the last check of this test expects the same
  // host to have dropped it again.
  EXPECT_TRUE(host->styleSheet().contains(QStringLiteral("#EF4444")));
  EXPECT_EQ(w.shownText(), "No item found for scan: 1234");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host->isShowingMessage(); }, 2000));

  showSnack(w.button, QStringLiteral("Invoice saved"));
  EXPECT_EQ(host->tone(), SnackTone::normal);
  EXPECT_FALSE(host->styleSheet().contains(QStringLiteral("#EF4444")));
}

TEST(SnackBar, SitsAtTheBottomCentreAndFollowsTheWindow) {
  ShownWindow w({1000, 700});
  showSnack(w.button, QStringLiteral("Stock updated"));
  SnackBarHost* host = w.host();
  QRect box = host->geometry();
  // At 1000 wide the window has room for the full width, so the bar is capped and the rest is
  // split evenly left and right.
  EXPECT_EQ(box.width(), SnackBarHost::kMaxWidth);
  EXPECT_EQ(box.left(), (1000 - SnackBarHost::kMaxWidth) / 2);
  // QRect::bottom() is top + height - 1, so one is added to get the true lower edge.
  EXPECT_EQ(box.bottom() + 1, 700 - SnackBarHost::kMargin);

  w.window.resize(400, 800);
  // Handles resize and layout events still queued before the geometry is read again.
  QCoreApplication::processEvents();
  box = host->geometry();
  EXPECT_EQ(box.width(), 400 - 2 * SnackBarHost::kMargin) << "a narrow window: full width less the margins";
  EXPECT_EQ(box.left(), SnackBarHost::kMargin);
  EXPECT_EQ(box.bottom() + 1, 800 - SnackBarHost::kMargin);
}

TEST(CopyToClipboard, PutsTheTextOnTheClipboardAndShowsTheMessage) {
  ShownWindow w;
  QGuiApplication::clipboard()->clear();
  copyToClipboard(w.button, QStringLiteral("INV-25-A1-000001"), QStringLiteral("Invoice number copied"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("INV-25-A1-000001"));
  EXPECT_EQ(w.host()->lastMessage(), QStringLiteral("Invoice number copied"));
}

// Fixture for copying a link that needs the internet. It leaves a known text on the clipboard and
// a recent answer in the network service, so a test can tell whether a copy took place and whether
// it asked again.
class CopyOnlineLink : public ::testing::Test {
 protected:
  ManualScheduler scheduler;
  ScriptedReachability reachability;
  // Takes the scheduler and the probe from the two members above, so it must be declared after
  // them; it is also destroyed before them.
  NetworkStatusService network{scheduler, QUrl(QStringLiteral("http://127.0.0.1:9/updates/manifest.json")),
                               reachability.probe()};
  const QString link = QStringLiteral("http://127.0.0.1:9/r/ABC123");

  void SetUp() override {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // An answer from a moment ago must not count: the copy forces a fresh check.
    runTask(network.checkNow(true));
    // Drops the check just made from the count, so a 1 in a test is the copy's own check.
    reachability.runs = 0;
  }
};

TEST_F(CopyOnlineLink, OfflineShowsTheMessageForTheFeatureAndCopiesNothing) {
  ShownWindow w;
  // Switched after the check in SetUp(), so a reused answer would not show the change.
  reachability.online = false;
  runTask(
      copyOnlineLink(w.button, QStringLiteral("Refer & Earn"), QStringLiteral("Link copied"), network, link));
  EXPECT_EQ(reachability.runs, 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_EQ(w.host()->lastMessage(),
            QStringLiteral("Internet connection not available. Connect internet to use Refer & Earn."));
}

TEST_F(CopyOnlineLink, OnlineCopiesTheLinkAndShowsTheMessage) {
  ShownWindow w;
  runTask(
      copyOnlineLink(w.button, QStringLiteral("Refer & Earn"), QStringLiteral("Link copied"), network, link));
  EXPECT_EQ(reachability.runs, 1) << "a fresh check even with a recent answer";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
  EXPECT_EQ(w.host()->lastMessage(), QStringLiteral("Link copied"));
}

// Runs once per answer, since online would lead to a copy and offline to a message.
TEST_F(CopyOnlineLink, AScreenGoneDuringTheCheckGetsNeitherCopyNorMessage) {
  for (const bool online : {true, false}) {
    // The window outlives its button here, so it can still be asked for a host afterwards.
    auto w = std::make_unique<ShownWindow>();
    reachability.online = online;
    reachability.hold = true;
    // The task runs at once up to the held check and waits there while the button is deleted.
    QCoro::Task<void> copying =
        copyOnlineLink(w->button, QStringLiteral("Wallet"), QStringLiteral("Link copied"), network, link);
    delete w->button;
    reachability.release();
    // Runs the copy to its end, so the checks below see its final effect.
    runTask(std::move(copying));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << online;
    EXPECT_EQ(w->host(), nullptr) << online;
  }
}

}  // namespace
