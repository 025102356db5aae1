#include "host_channel_messenger.h"

void HostChannelMessenger::setMethodCallHandler(const QString& channel, Handler handler) {
  if (handler) {
    handlers_.insert(channel, std::move(handler));
  } else {
    handlers_.remove(channel);
  }
}

ChannelReply HostChannelMessenger::invokeMethod(const QString& channel, const ChannelCall& call) {
  const auto found = handlers_.constFind(channel);
  if (found == handlers_.constEnd()) return ChannelReply::notImplemented();
  // A copy: the handler may replace itself while it runs.
  const Handler handler = found.value();
  return handler(call);
}
