#include "host_channel_messenger.h"

void HostChannelMessenger::setMethodCallHandler(const QString& channel, Handler handler) {
  if (handler) {
    handlers_.insert(channel, std::move(handler));
  } else {
    handlers_.remove(channel);
  }
}

QCoro::Task<ChannelReply> HostChannelMessenger::invokeMethod(QString channel, ChannelCall call) {
  const auto found = handlers_.constFind(channel);
  if (found == handlers_.constEnd()) co_return ChannelReply::notImplemented();
  // A copy, kept until the reply: the handler may replace itself while it runs.
  const Handler handler = found.value();
  QCoro::Task<ChannelReply> replying = handler(std::move(call));
  co_return co_await replying;
}
