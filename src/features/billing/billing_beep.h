#pragma once

#include <QCoroTask>

#include <functional>

class ChannelMessenger;

// The tone after an item goes into the cart: asked of the host program's billing
// feedback channel; when that fails in any way (no host, no handler, an error reply),
// the system's alert sound plays instead. Nothing else is reported.
class BillingBeep {
 public:
  // `messenger` may be null (no host). `systemBeep` is the fallback (QApplication::beep
  // on the counter; a recorder in tests).
  BillingBeep(ChannelMessenger* messenger, std::function<void()> systemBeep);

  // Starts the beep and returns at once; the reply is handled when it arrives.
  void play();
  // The same, awaited (tests).
  QCoro::Task<void> playAwaited();

 private:
  ChannelMessenger* messenger_;
  std::function<void()> systemBeep_;
};
