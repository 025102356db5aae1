#pragma once

#include <QCoreApplication>
#include <QObject>

#include <QCoroSignal>

#include <stdexcept>

#include "core/network/network_status_service.h"

// A reachability probe the test answers: it counts its runs and, while held, waits
// until release() before it answers `online` (or throws, as a broken probe would).
class ScriptedReachability : public QObject {
  Q_OBJECT

 public:
  bool online = true;
  bool hold = false;
  bool throws = false;
  int runs = 0;

  NetworkStatusService::Probe probe() {
    return [this](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> {
      ++runs;
      if (hold) {
        auto released = qCoro(this, &ScriptedReachability::released);
        co_await released;
      }
      if (throws) throw std::runtime_error("probe broke");
      co_return online;
    };
  }
  void release() {
    emit released();
    QCoreApplication::processEvents();
  }

 signals:
  void released();
};
