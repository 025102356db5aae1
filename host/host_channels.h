#pragma once

#include <QString>
#include <QThreadPool>

#include <memory>
#include <string>

#include "beep_device.h"
#include "core/platform/channel_messenger.h"
#include "host_channel_messenger.h"
#include "raw_print_spooler.h"

// "printReceipt" on the printing channel: writes the receipt to the queue named by
// "printerName" (else "printerAddress") through `spooler`, or does nothing for the
// "simulator" connection. Blocks while the spooler takes the job.
ChannelReply handleHardwarePrintCall(const ChannelCall& call, RawPrintSpooler& spooler);

// "playBillingBeep" on the feedback channel: 1800 Hz for 140 ms on `speaker`. Blocks
// until the tone has played.
ChannelReply handleBillingFeedbackCall(const ChannelCall& call, BeepDevice& speaker);

// The text under `key`, or empty text when there is none.
QString readStringArgument(const StringMap& arguments, const QString& key);

// UTF-8 to UTF-16; malformed sequences become replacement characters.
std::u16string utf8ToWide(const QString& text);

// The platform's backends: winspool and Beep on Windows, CUPS and ALSA on Linux.
std::unique_ptr<RawPrintSpooler> createSystemPrintSpooler();
std::unique_ptr<BeepDevice> createSystemBeepDevice();

// Owns the backends and serves the two channels on `messenger` for as long as it lives.
// Each channel's handler runs on a worker thread of its own, one call after another in
// the order they came, so the window thread never waits for a printer or a speaker; the
// reply reaches the caller on the caller's thread.
class HostChannels {
 public:
  HostChannels(HostChannelMessenger& messenger, std::unique_ptr<RawPrintSpooler> spooler,
               std::unique_ptr<BeepDevice> speaker);
  ~HostChannels();
  HostChannels(const HostChannels&) = delete;
  HostChannels& operator=(const HostChannels&) = delete;

 private:
  HostChannelMessenger& messenger_;
  std::unique_ptr<RawPrintSpooler> spooler_;
  std::unique_ptr<BeepDevice> speaker_;
  // Declared after the backends: each is gone, having let its running call finish,
  // before the backend it drives.
  QThreadPool printWorker_;
  QThreadPool beepWorker_;
};
