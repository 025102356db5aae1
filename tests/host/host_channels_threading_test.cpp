// The channels' blocking work runs off the window thread: a call hands back a task at
// once, the window thread keeps serving events while the tone plays or the spooler
// takes the job, and the reply arrives back on the caller's thread.

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "host_channel_messenger.h"
#include "host_channels.h"
#include "recording_print_spooler.h"
#include "support/run_task.h"

namespace {

constexpr int kWaitLimitMs = 10000;  // reached only when the channels are broken

// Each backend call says it has begun, then waits until the test lets it finish (or,
// should the call block the test's own thread, gives up so the test fails instead of
// hanging).
struct Hold {
  QSemaphore entered;
  QSemaphore released;
  std::atomic<QThread*> thread{nullptr};
  std::atomic<int> calls{0};

  void pass() {
    thread = QThread::currentThread();
    ++calls;
    entered.release();
    released.tryAcquire(1, kWaitLimitMs);
  }
};

class HeldBeepDevice final : public BeepDevice {
 public:
  explicit HeldBeepDevice(Hold& hold) : hold_(hold) {}
  bool beep(int, int) override {
    hold_.pass();
    return true;
  }

 private:
  Hold& hold_;
};

// A recording spooler whose write waits for the test.
class HeldPrintSpooler final : public RawPrintSpooler {
 public:
  explicit HeldPrintSpooler(Hold& hold) : hold_(hold) {}
  bool openPrinter(const std::u16string& name) override { return inner_.openPrinter(name); }
  bool startDocument(const RawPrintDocument& document) override { return inner_.startDocument(document); }
  bool startPage() override { return inner_.startPage(); }
  bool writeData(std::string_view data, std::size_t& written) override {
    hold_.pass();
    return inner_.writeData(data, written);
  }
  void endPage() override { inner_.endPage(); }
  void endDocument() override { inner_.endDocument(); }
  void closePrinter() override { inner_.closePrinter(); }

 private:
  Hold& hold_;
  RecordingPrintSpooler inner_;
};

class HostChannelsThreadingTest : public ::testing::Test {
 protected:
  HostChannelsThreadingTest() {
    channels_ = std::make_unique<HostChannels>(messenger_, std::make_unique<HeldPrintSpooler>(printHold_),
                                               std::make_unique<HeldBeepDevice>(beepHold_));
  }
  ~HostChannelsThreadingTest() override {
    // A failed check must not leave a worker waiting: the channels wait for it.
    beepHold_.released.release(16);
    printHold_.released.release(16);
    channels_.reset();
  }

  QCoro::Task<ChannelReply> beep() {
    return messenger_.invokeMethod(QString::fromLatin1(kBillingFeedbackChannel),
                                   {QString::fromLatin1(kPlayBillingBeepMethod), std::nullopt});
  }
  QCoro::Task<ChannelReply> print() {
    return messenger_.invokeMethod(
        QString::fromLatin1(kHardwarePrintChannel),
        {QString::fromLatin1(kPrintReceiptMethod),
         StringMap{{"connection", "usb"}, {"printerName", "Counter"}, {"receiptText", "Total 1\n"}}});
  }

  // Awaits `call` and notes the thread its reply arrived on.
  ChannelReply awaitReply(QCoro::Task<ChannelReply> call) {
    auto awaiting = [this](QCoro::Task<ChannelReply> task) -> QCoro::Task<ChannelReply> {
      const ChannelReply reply = co_await task;
      answeredOn_ = QThread::currentThread();
      co_return reply;
    };
    return runTask(awaiting(std::move(call)));
  }

  HostChannelMessenger messenger_;
  Hold beepHold_;
  Hold printHold_;
  std::unique_ptr<HostChannels> channels_;
  QThread* answeredOn_ = nullptr;
};

TEST_F(HostChannelsThreadingTest, ACallReturnsWhileItsBackendIsStillBusyAndAnswersOnTheCallersThread) {
  struct Case {
    const char* name;
    std::function<QCoro::Task<ChannelReply>()> call;
    Hold& hold;
  };
  const Case cases[] = {
      {"billing beep", [this] { return beep(); }, beepHold_},
      {"receipt print", [this] { return print(); }, printHold_},
  };
  QThread* const window = QThread::currentThread();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QCoro::Task<ChannelReply> call = c.call();
    ASSERT_TRUE(c.hold.entered.tryAcquire(1, kWaitLimitMs));
    EXPECT_FALSE(call.isReady());
    EXPECT_NE(c.hold.thread.load(), window);

    // The window thread is free: its events run while the backend is held.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(call.isReady());

    c.hold.released.release();
    answeredOn_ = nullptr;
    EXPECT_EQ(awaitReply(std::move(call)), ChannelReply::success());
    EXPECT_EQ(answeredOn_, window);
  }
}

// A spooler or a speaker serves one job at a time; the two channels do not wait for
// each other.
TEST_F(HostChannelsThreadingTest, CallsOnOneChannelTakeTurnsAndTheOtherChannelIsNotHeldUp) {
  QCoro::Task<ChannelReply> first = beep();
  ASSERT_TRUE(beepHold_.entered.tryAcquire(1, kWaitLimitMs));
  QCoro::Task<ChannelReply> second = beep();

  QCoro::Task<ChannelReply> printing = print();
  ASSERT_TRUE(printHold_.entered.tryAcquire(1, kWaitLimitMs));
  printHold_.released.release();
  EXPECT_EQ(awaitReply(std::move(printing)), ChannelReply::success());

  EXPECT_EQ(beepHold_.calls.load(), 1);  // the second beep still waits for the first
  EXPECT_FALSE(second.isReady());
  beepHold_.released.release();
  EXPECT_EQ(awaitReply(std::move(first)), ChannelReply::success());
  ASSERT_TRUE(beepHold_.entered.tryAcquire(1, kWaitLimitMs));
  beepHold_.released.release();
  EXPECT_EQ(awaitReply(std::move(second)), ChannelReply::success());
  EXPECT_EQ(beepHold_.calls.load(), 2);
}

}  // namespace
