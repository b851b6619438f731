#pragma once
// Sound assets: mono float PCM at a sample rate, shared by every source that plays them, and the
// per-engine registry that hands them out by name (the game's own sounds are made on first use).
#include "platform/core/Engine.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class AudioClip {
 public:
  static constexpr int DefaultSampleRate = 44100;

  // Samples are clamped to [-1, 1]; a sample rate <= 0 falls back to the default (logged).
  AudioClip(std::string name, std::vector<float> samples, int sampleRate = DefaultSampleRate);
  // For samples the caller has already found finite and within [-1, 1] (a checked cache file, a
  // limited synthesis): taken as they are, without another pass over them.
  struct InRange {};
  AudioClip(std::string name, std::vector<float> samples, int sampleRate, InRange);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }              // samples per second
  int Channels() const { return 1; }                          // always mono
  const std::vector<float>& Samples() const { return samples_; }
  size_t SampleCount() const { return samples_.size(); }
  double Length() const;                                      // seconds
  float Peak() const;                                         // largest |sample|
  // Pitch of a tonal clip in Hz (0 when it has none): the engine loop is made at this pitch, so a
  // source plays it at f Hz with pitch f / RootFrequency().
  float RootFrequency() const { return rootFrequency_; }
  void SetRootFrequency(float hz) { rootFrequency_ = hz > 0 ? hz : 0; }
  // True when the clip was made to repeat without a seam (music loops, the engine, the siren).
  bool Loopable() const { return loopable_; }
  void SetLoopable(bool loopable) { loopable_ = loopable; }

 private:
  std::string name_;
  std::vector<float> samples_;
  int sampleRate_;
  float rootFrequency_ = 0;
  bool loopable_ = false;
};

// The clips of this run by name. Clips registered by code win; otherwise one of the game's own
// sounds (see BuiltInNames()) is handed out, made once per process (see BuiltInClips) and kept.
class AudioClips : public Service {
 public:
  explicit AudioClips(Engine&) {}

  // Registers (or replaces) a clip under its name. Null is refused.
  bool Register(std::shared_ptr<AudioClip> clip);
  // The clip, or null with an error line when the name is unknown.
  std::shared_ptr<AudioClip> Get(std::string_view name);
  bool Has(std::string_view name) const;
  // "click", "click_back", "beep", "coin", "horn", "siren", "engine_loop", "music_menu", ...
  static std::vector<std::string> BuiltInNames();
  // Synthesises one of the game's own sounds afresh (null for an unknown name).
  static std::shared_ptr<AudioClip> MakeBuiltIn(std::string_view name);

 private:
  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
};

}  // namespace engine
