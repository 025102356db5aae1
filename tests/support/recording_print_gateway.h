#pragma once

#include <QList>
#include <QObject>

#include <QCoroSignal>

#include <deque>
#include <stdexcept>

#include "core/hardware/hardware_print_gateway.h"

// Lets held sends go on.
class PrintGatewayRelease final : public QObject {
  Q_OBJECT

 signals:
  void released();
};

// A print gateway that keeps every receipt it is asked to send to the host and answers
// from a script (ok when the script is empty). The simulator connection still answers
// without reaching it, as the real gateway does.
class RecordingPrintGateway : public HardwarePrintGateway {
 public:
  // One scripted answer: a result, or a throw of the channel.
  struct Answer {
    HardwarePrintGatewayResult result{true, std::nullopt};
    bool raise = false;
  };

  QList<StringMap> sent;
  std::deque<Answer> script;
  // While set, every send waits for release(), as a printer that takes its time.
  bool hold = false;
  void release() { emit gate_.released(); }

  void answerOk() { script.push_back({}); }
  void answerFailure(std::optional<QString> message) {
    script.push_back({{false, std::move(message)}, false});
  }
  void answerThrow() { script.push_back({{}, true}); }

 protected:
  QCoro::Task<HardwarePrintGatewayResult> sendToHost(StringMap arguments) override {
    if (hold) {
      auto released = qCoro(&gate_, &PrintGatewayRelease::released);
      co_await released;
    }
    Answer answer;
    if (!script.empty()) {
      answer = script.front();
      script.pop_front();
    }
    if (answer.raise) throw std::runtime_error("print channel broke");
    sent.append(arguments);
    co_return answer.result;
  }

 private:
  PrintGatewayRelease gate_;
};
