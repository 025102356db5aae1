#pragma once

#include "beep_device.h"

// The billing beep through ALSA's default playback device: a sine tone, played to
// the end before it returns. Fails when no sound device answers.
class AlsaBeepDevice final : public BeepDevice {
 public:
  bool beep(int frequencyHz, int durationMs) override;
};
