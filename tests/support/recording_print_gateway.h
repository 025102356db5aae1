#pragma once

#include <QList>

#include <deque>
#include <stdexcept>

#include "features/hardware/core/hardware_print_gateway.h"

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

  void answerOk() { script.push_back({}); }
  void answerFailure(std::optional<QString> message) {
    script.push_back({{false, std::move(message)}, false});
  }
  void answerThrow() { script.push_back({{}, true}); }

 protected:
  HardwarePrintGatewayResult sendToHost(const StringMap& arguments) override {
    Answer answer;
    if (!script.empty()) {
      answer = script.front();
      script.pop_front();
    }
    if (answer.raise) throw std::runtime_error("print channel broke");
    sent.append(arguments);
    return answer.result;
  }
};
