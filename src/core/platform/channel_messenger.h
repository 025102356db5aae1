#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>
#include <utility>

#include "core/values/string_map.h"

// The in-process channel between the application and the host program. The
// application calls a method on a named channel with a map of strings and awaits the
// host's one answer; work that blocks (a tone, a print job) runs off the caller's
// thread, and the answer arrives back on it. Plain virtual interface, no widgets, so
// the host and the core both include it.

// The host's two channels and their methods.
inline constexpr char kHardwarePrintChannel[] = "storvella_pos/hardware_print";
inline constexpr char kPrintReceiptMethod[] = "printReceipt";
inline constexpr char kBillingFeedbackChannel[] = "storvella_pos/billing_feedback";
inline constexpr char kPlayBillingBeepMethod[] = "playBillingBeep";

struct ChannelCall {
  QString method;
  // Absent when the caller sent no argument map at all; a handler that needs one
  // answers with its invalid-arguments error.
  std::optional<StringMap> arguments;
};

// Success (no value), an error with a code and a message, or not-implemented. A
// channel with no handler answers not-implemented too: for the caller both mean
// that nothing on this side can do the job.
class ChannelReply {
 public:
  enum class Kind { Success, Error, NotImplemented };

  static ChannelReply success() { return ChannelReply(Kind::Success, {}, {}); }
  static ChannelReply error(QString code, QString message) {
    return ChannelReply(Kind::Error, std::move(code), std::move(message));
  }
  static ChannelReply notImplemented() { return ChannelReply(Kind::NotImplemented, {}, {}); }

  Kind kind() const { return kind_; }
  bool isSuccess() const { return kind_ == Kind::Success; }
  bool isError() const { return kind_ == Kind::Error; }
  bool isNotImplemented() const { return kind_ == Kind::NotImplemented; }
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }

  friend bool operator==(const ChannelReply&, const ChannelReply&) = default;

 private:
  ChannelReply(Kind kind, QString code, QString message)
      : kind_(kind), code_(std::move(code)), message_(std::move(message)) {}

  Kind kind_;
  QString code_;
  QString message_;
};

class ChannelMessenger {
 public:
  virtual ~ChannelMessenger() = default;
  // Starts the channel's handler and gives its one reply on the calling (window)
  // thread. The task may finish only after the call returns: await it.
  virtual QCoro::Task<ChannelReply> invokeMethod(QString channel, ChannelCall call) = 0;
};

// The messenger the host hands over in StorvellaHostContext::messenger (may be null).
inline ChannelMessenger* channelMessengerFromHost(void* messenger) {
  return static_cast<ChannelMessenger*>(messenger);
}
