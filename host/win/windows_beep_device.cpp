/*
 * Plays a tone with the Win32 Beep call, which returns when the tone ends.
 */
#include "windows_beep_device.h"

#include <windows.h>

bool WindowsBeepDevice::beep(int frequencyHz, int durationMs) {
  return Beep(static_cast<DWORD>(frequencyHz), static_cast<DWORD>(durationMs)) != 0;
}
