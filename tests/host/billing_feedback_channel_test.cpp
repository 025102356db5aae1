/*
 * Sends calls through the host messenger to the billing beep handler and compares the replies and
 * the tones that a recording device notes down. Further tests use a bare messenger to check how it
 * answers for unknown channels and for a handler that removes itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "host_channel_messenger.h"
#include "host_channels.h"
#include "recording_beep_device.h"
#include "recording_print_spooler.h"
#include "support/run_task.h"

namespace {

const QString kBeepChannel = QString::fromLatin1(kBillingFeedbackChannel);

class BillingFeedbackChannelTest : public ::testing::Test {
 protected:
  BillingFeedbackChannelTest() {
    auto speaker = std::make_unique<RecordingBeepDevice>();
    // The raw pointer is taken before ownership moves into HostChannels; it stays valid only as
    // long as channels_ lives.
    speaker_ = speaker.get();
    channels_ = std::make_unique<HostChannels>(messenger_, std::make_unique<RecordingPrintSpooler>(),
                                               std::move(speaker));
  }

  // Declared before channels_ and so destroyed after it, because the handlers registered here go
  // away together with HostChannels.
  HostChannelMessenger messenger_;
  RecordingBeepDevice* speaker_ = nullptr;
  std::unique_ptr<HostChannels> channels_;
};

// A call without arguments and one with an unrelated map each produce the same tone, hence two
// equal entries.
TEST_F(BillingFeedbackChannelTest, BeepsAt1800HzFor140msWhateverTheArguments) {
  EXPECT_EQ(runTask(messenger_.invokeMethod(kBeepChannel, {"playBillingBeep", std::nullopt})),
            ChannelReply::success());
  EXPECT_EQ(runTask(messenger_.invokeMethod(kBeepChannel, {"playBillingBeep", StringMap{{"x", "y"}}})),
            ChannelReply::success());
  const std::vector<std::pair<int, int>> expected = {{1800, 140}, {1800, 140}};
  EXPECT_EQ(speaker_->tones, expected);
}

TEST_F(BillingFeedbackChannelTest, NoSoundIsABeepFailure) {
  speaker_->succeeds = false;
  EXPECT_EQ(runTask(messenger_.invokeMethod(kBeepChannel, {"playBillingBeep", std::nullopt})),
            ChannelReply::error("BEEP_FAILED", "Windows billing beep failed."));
}

// A method belonging to the printing channel is unknown here, and method names are case-sensitive.
// Neither call may make a sound.
TEST_F(BillingFeedbackChannelTest, OtherMethodsAreNotImplemented) {
  EXPECT_EQ(runTask(messenger_.invokeMethod(kBeepChannel,
                                            {"printReceipt", StringMap{{"connection", "simulator"}}})),
            ChannelReply::notImplemented());
  EXPECT_EQ(runTask(messenger_.invokeMethod(kBeepChannel, {"playbillingbeep", std::nullopt})),
            ChannelReply::notImplemented());
  EXPECT_TRUE(speaker_->tones.empty());
}

TEST(HostChannelMessengerTest, UnknownChannelIsNotImplemented) {
  HostChannelMessenger messenger;
  EXPECT_EQ(runTask(messenger.invokeMethod("storvella_pos/other", {"printReceipt", StringMap{}})),
            ChannelReply::notImplemented());
}

TEST(HostChannelMessengerTest, AHandlerMayReplaceItselfWhileRunning) {
  HostChannelMessenger messenger;
  // Clearing the registration from inside the handler must not disturb the call in progress, which
  // still delivers its own reply. The next call finds no handler. The captured reference is used
  // only before the registration is cleared, since a coroutine lambda's captures live in the
  // closure, not in the coroutine frame.
  messenger.setMethodCallHandler("c", [&messenger](ChannelCall) -> QCoro::Task<ChannelReply> {
    messenger.setMethodCallHandler("c", {});
    co_return ChannelReply::error("GONE", "first call only");
  });
  EXPECT_EQ(runTask(messenger.invokeMethod("c", {"m", std::nullopt})),
            ChannelReply::error("GONE", "first call only"));
  EXPECT_EQ(runTask(messenger.invokeMethod("c", {"m", std::nullopt})), ChannelReply::notImplemented());
}

}  // namespace
