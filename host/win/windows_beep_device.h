#pragma once

#include "../beep_device.h"

// The billing beep through the Windows Beep call.
class WindowsBeepDevice final : public BeepDevice {
 public:
  bool beep(int frequencyHz, int durationMs) override;
};
