#pragma once

// The speaker that sounds the billing beep. Free of Qt: the Windows backend
// implements it in host/win/.
class BeepDevice {
 public:
  virtual ~BeepDevice() = default;
  // Plays the tone and returns once it has finished; false when no sound could be made.
  virtual bool beep(int frequencyHz, int durationMs) = 0;
};
