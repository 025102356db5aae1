/*
 * Builds a mono 16-bit sine tone in memory and plays it through ALSA's default device, blocking
 * until the device has drained. Each beep opens the device, sets its format, writes the samples
 * and closes it again, so no handle outlives the call. A failed open, setup, write or drain comes
 * back as false.
 */
#include "alsa_beep_device.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr unsigned kSampleRate = 48000;
constexpr unsigned kLatencyUs = 50000;
constexpr double kAmplitude = 0.4 * 32767;

// A short fade at both ends keeps the speaker from clicking.
std::vector<std::int16_t> sineTone(int frequencyHz, int durationMs) {
  const std::size_t frames = std::size_t(kSampleRate) * std::size_t(durationMs) / 1000;
  // That is 240 frames: gain climbs from 0 at frame 0, and the last frame gets 1/240.
  const std::size_t fade = kSampleRate / 200;  // 5 ms
  std::vector<std::int16_t> samples(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    double gain = 1.0;
    if (i < fade) gain = double(i) / fade;
    if (frames - i < fade) gain = double(frames - i) / fade;
    const double phase = 2 * std::numbers::pi * frequencyHz * double(i) / kSampleRate;
    samples[i] = static_cast<std::int16_t>(kAmplitude * gain * std::sin(phase));
  }
  return samples;
}

// ALSA reports a missing device on stderr as well; the failed reply says enough.
void quietErrors(const char*, int, const char*, int, const char*, ...) {}

bool playAll(snd_pcm_t* pcm, const std::vector<std::int16_t>& samples) {
  std::size_t done = 0;
  while (done < samples.size()) {
    // With one channel a frame is one sample, so ALSA's frame count advances the vector index
    // directly.
    snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
    // A successful recovery makes n 0, so the same samples are offered again.
    if (n < 0) n = snd_pcm_recover(pcm, int(n), 1);
    if (n < 0) return false;
    done += std::size_t(n);
  }
  return snd_pcm_drain(pcm) == 0;
}

}  // namespace

bool AlsaBeepDevice::beep(int frequencyHz, int durationMs) {
  snd_lib_error_set_handler(quietErrors);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
  bool ok = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1,
                               kLatencyUs) == 0;
  if (ok) ok = playAll(pcm, sineTone(frequencyHz, durationMs));
  snd_pcm_close(pcm);
  return ok;
}
