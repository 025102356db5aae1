#pragma once

#include <QString>

#include <memory>
#include <string>

#include "beep_device.h"
#include "core/platform/channel_messenger.h"
#include "host_channel_messenger.h"
#include "raw_print_spooler.h"

// "printReceipt" on the printing channel: writes the receipt to the queue named by
// "printerName" (else "printerAddress") through `spooler`, or does nothing for the
// "simulator" connection.
ChannelReply handleHardwarePrintCall(const ChannelCall& call, RawPrintSpooler& spooler);

// "playBillingBeep" on the feedback channel: 1800 Hz for 140 ms on `speaker`.
ChannelReply handleBillingFeedbackCall(const ChannelCall& call, BeepDevice& speaker);

// The text under `key`, or empty text when there is none.
QString readStringArgument(const StringMap& arguments, const QString& key);

// UTF-8 to UTF-16; malformed sequences become replacement characters.
std::u16string utf8ToWide(const QString& text);

// The platform's backends: winspool and Beep on Windows, CUPS and ALSA on Linux.
std::unique_ptr<RawPrintSpooler> createSystemPrintSpooler();
std::unique_ptr<BeepDevice> createSystemBeepDevice();

// Owns the backends and serves the two channels on `messenger` for as long as it lives.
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
};
