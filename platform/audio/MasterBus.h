#pragma once
// The master bus: the voices summed into one mono block of samples, a limiter that keeps that sum
// under full scale, and a level meter that reads it. The window's mix and the headless model use
// the same three, so what a test reads from the model is what the window plays.
//
// The limiter works a block at a time (a frame of sound): it looks at the block's loudest sample
// before letting it through, takes the gain down at once so that sample stays under the ceiling,
// and lets the gain come back up smoothly over the following blocks.
#include "platform/audio/AudioClip.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// One voice to sum: its clip, where it is, how fast it moves through the clip and its level.
struct BusVoice {
  const AudioClip* clip = nullptr;
  double time = 0.0;    // seconds into the clip at the block's first sample
  double pitch = 1.0;   // clip seconds per second of output
  float gain = 0.0f;    // level, 0..1 and up (already including the source, groups and listener)
  bool loop = false;
};

// Sums `count` samples of `voices` at `sampleRate` into `out` (resized; nearest-sample reading).
void SumVoices(std::span<const BusVoice> voices, int sampleRate, size_t count, std::vector<float>& out);

class MasterLimiter {
 public:
  float ceiling = 0.891f;        // the loudest sample let through: -1 dB below full scale
  float releaseSeconds = 0.3f;   // s for the gain to come a factor e of the way back towards 1

  // Limits `block` in place and returns the gain it was given; `seconds` is how long the block lasts.
  float Process(std::span<float> block, double seconds);
  float Gain() const { return gain_; }
  void Reset() { gain_ = 1.0f; }

 private:
  float gain_ = 1.0f;
};

// Reads blocks of the mix: their loudest sample and how many samples reached full scale.
struct LevelMeter {
  float peak = 0.0f;           // the loudest |sample| since Reset
  float lastPeak = 0.0f;       // the loudest in the last block
  uint64_t fullScale = 0;      // samples at or over full scale (|x| >= 1) since Reset: clipped ones
  uint64_t samples = 0;        // samples read since Reset

  void Read(std::span<const float> block);
  void Reset() { *this = LevelMeter{}; }
};

}  // namespace engine
