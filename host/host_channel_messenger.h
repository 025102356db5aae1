#pragma once

#include <QHash>
#include <QString>

#include <functional>

#include "core/platform/channel_messenger.h"

// The host's messenger: one handler per channel name, started on the window thread.
// A handler answers with a task, so one whose work blocks can move it elsewhere.
class HostChannelMessenger final : public ChannelMessenger {
 public:
  using Handler = std::function<QCoro::Task<ChannelReply>(ChannelCall)>;

  // An empty handler removes the channel's handler.
  void setMethodCallHandler(const QString& channel, Handler handler);
  QCoro::Task<ChannelReply> invokeMethod(QString channel, ChannelCall call) override;

 private:
  QHash<QString, Handler> handlers_;
};
