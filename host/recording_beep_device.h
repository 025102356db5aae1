#pragma once

#include <utility>
#include <vector>

#include "beep_device.h"

// A speaker for tests: records each tone and answers as told.
class RecordingBeepDevice final : public BeepDevice {
 public:
  bool succeeds = true;
  std::vector<std::pair<int, int>> tones;  // (frequency Hz, duration ms)

  bool beep(int frequencyHz, int durationMs) override {
    tones.emplace_back(frequencyHz, durationMs);
    return succeeds;
  }
};
