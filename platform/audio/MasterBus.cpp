/*
 * Turns playing voices into one mono block, holds its level down and measures it. SumVoices starts
 * afresh for each block, while the limiter's gain and the meter's totals carry over from one block
 * to the next. The meter sees the limited level only when Read comes after Process.
 */
#include "platform/audio/MasterBus.h"

#include <algorithm>
#include <cmath>

namespace engine {

void SumVoices(std::span<const BusVoice> voices, int sampleRate, size_t count, std::vector<float>& out) {
  out.assign(count, 0.0f);
  if (sampleRate <= 0) return;
  for (const BusVoice& v : voices) {
    if (!v.clip || v.gain == 0.0f || v.clip->SampleCount() == 0) continue;
    const std::vector<float>& samples = v.clip->Samples();
    const double rate = v.clip->SampleRate();
    const double length = static_cast<double>(samples.size());
    double at = v.time * rate;                              // position in clip samples
    // A 22050 Hz clip at pitch 2 in a 44100 Hz mix moves 2 * 22050 / 44100 = 1 clip sample per
    // output sample.
    const double step = v.pitch * rate / sampleRate;        // clip samples per output sample
    for (size_t i = 0; i < count; ++i, at += step) {
      double index = at;
      if (index >= length) {
        if (!v.loop) break;
        index = std::fmod(index, length);
      }
      out[i] += samples[static_cast<size_t>(index)] * v.gain;
    }
  }
}

float MasterLimiter::Process(std::span<float> block, double seconds) {
  // Release first: the gain climbs back towards 1 over the block's time.
  if (seconds > 0.0 && releaseSeconds > 0.0f) gain_ = 1.0f - (1.0f - gain_) * static_cast<float>(std::exp(-seconds / releaseSeconds));
  else gain_ = 1.0f;
  float peak = 0.0f;
  for (float s : block) peak = std::max(peak, std::fabs(s));
  // This can only lower the gain: coming in at 1 with a peak of 1.782, it drops to 0.891 / 1.782 =
  // 0.5 for the whole block.
  if (peak * gain_ > ceiling) gain_ = ceiling / peak;
  if (gain_ != 1.0f)
    for (float& s : block) s *= gain_;
  return gain_;
}

void LevelMeter::Read(std::span<const float> block) {
  lastPeak = 0.0f;
  for (float s : block) {
    const float a = std::fabs(s);
    lastPeak = std::max(lastPeak, a);
    if (a >= 1.0f) ++fullScale;
  }
  peak = std::max(peak, lastPeak);
  samples += block.size();
}

}  // namespace engine
