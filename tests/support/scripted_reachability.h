#pragma once

#include <QCoreApplication>
#include <QObject>

#include <QCoroSignal>

#include "core/network/network_status_service.h"

// A reachability probe the test answers: it counts its runs and, while held, waits
// until release() before it answers `online`.
class ScriptedReachability : public QObject {
  Q_OBJECT

 public:
  bool online = true;
  bool hold = false;
  int runs = 0;

  NetworkStatusService::Probe probe() {
    return [this](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> {
      ++runs;
      if (hold) {
        auto released = qCoro(this, &ScriptedReachability::released);
        co_await released;
      }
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
