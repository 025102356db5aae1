/*
 * Asks the host for the beep over its channel and calls the fallback unless a successful reply
 * comes back.
 */
#include "features/billing/billing_beep.h"

#include "core/platform/channel_messenger.h"

BillingBeep::BillingBeep(ChannelMessenger* messenger, std::function<void()> systemBeep)
    : messenger_(messenger), systemBeep_(std::move(systemBeep)) {}

// QCoro starts the task at once and lets it run on after its Task object is destroyed, so dropping
// it cancels nothing.
void BillingBeep::play() { QCoro::Task<void> running = playAwaited(); }

QCoro::Task<void> BillingBeep::playAwaited() {
  // Copied: the coroutine may outlive this object while the host answers.
  ChannelMessenger* messenger = messenger_;
  const std::function<void()> fallback = systemBeep_;
  bool played = false;
  if (messenger != nullptr) {
    try {
      QCoro::Task<ChannelReply> calling =
          messenger->invokeMethod(QString::fromLatin1(kBillingFeedbackChannel),
                                  ChannelCall{QString::fromLatin1(kPlayBillingBeepMethod), {}});
      const ChannelReply reply = co_await calling;
      played = reply.isSuccess();
    } catch (...) {
      // A throw counts as not played, so the fallback still sounds.
      played = false;
    }
  }
  if (!played && fallback) fallback();
}
