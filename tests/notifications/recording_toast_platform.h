#pragma once

#include <QList>

#include <QCoroTimer>

#include <chrono>
#include <stdexcept>

#include "core/notifications/toast_platform.h"

// Records what the service asks of the platform. Can fail its start or its toasts, and
// can make each toast take a moment so that runs overlap.
class RecordingToastPlatform final : public ToastPlatform {
 public:
  QList<ToastIdentity> starts;
  QList<ToastRequest> shown;
  int failStarts = 0;
  bool failShows = false;
  bool slowShows = false;

  QCoro::Task<void> initialize(ToastIdentity identity) override {
    starts.append(identity);
    if (failStarts > 0) {
      --failStarts;
      throw std::runtime_error("toast service did not start");
    }
    co_return;
  }

  QCoro::Task<void> show(ToastRequest request) override {
    if (slowShows) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    if (failShows) throw std::runtime_error("toast refused");
    shown.append(request);
  }
};
