#pragma once

#include <QHash>
#include <QString>

#include <functional>

#include "core/platform/channel_messenger.h"

// The host's messenger: one handler per channel name, called on the window thread.
class HostChannelMessenger final : public ChannelMessenger {
 public:
  using Handler = std::function<ChannelReply(const ChannelCall&)>;

  // An empty handler removes the channel's handler.
  void setMethodCallHandler(const QString& channel, Handler handler);
  ChannelReply invokeMethod(const QString& channel, const ChannelCall& call) override;

 private:
  QHash<QString, Handler> handlers_;
};
