#pragma once
// The audio mixer: a tree of groups ("Master" -> "Music", "Driving", "Sfx"), each with a level in
// decibels, and named parameters exposed to the game that set a group's level.
#include "platform/core/Engine.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

inline constexpr float MinDecibels = -80.0f;  // silence
inline constexpr float MaxDecibels = 20.0f;

// 10^(dB / 20); MinDecibels or less is silence (0).
float DbToLinear(float dB);
// 20 · log10(linear), never below MinDecibels (0.0001 gives -80 dB, 0 and negatives too).
float LinearToDb(float linear);

class AudioMixer;

class MixerGroup {
 public:
  MixerGroup(AudioMixer* mixer, std::string name, MixerGroup* parent)
      : mixer_(mixer), name_(std::move(name)), parent_(parent) {}
  MixerGroup(const MixerGroup&) = delete;
  MixerGroup& operator=(const MixerGroup&) = delete;

  const std::string& Name() const { return name_; }
  // "Master/Driving".
  std::string Path() const;
  MixerGroup* Parent() const { return parent_; }
  AudioMixer* Mixer() const { return mixer_; }

  float volumeDb = 0.0f;  // this group's own level, dB (an exposed parameter writes it)
  bool mute = false;      // silences this group and everything under it

  // Own level as a factor (0 when muted).
  float Gain() const;
  // This group's gain times every parent's: what a source routed here is scaled by.
  float ChainGain() const;

 private:
  AudioMixer* mixer_;
  std::string name_;
  MixerGroup* parent_;
};

class AudioMixer {
 public:
  // A mixer with just its "Master" group.
  explicit AudioMixer(std::string name);
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // "MainMixer": Master -> Music, Driving, Sfx; parameters "GeneralVol" (Master), "MusicVol",
  // "DrivingVol", "SfxVol".
  static std::shared_ptr<AudioMixer> MakeGameMixer(std::string name = "MainMixer");

  const std::string& Name() const { return name_; }
  MixerGroup& Master() { return *groups_.front(); }

  // A new group under the group named (or with the path) `parent`. Null, logged, when the parent
  // does not exist or the name is taken under it.
  MixerGroup* AddGroup(std::string name, std::string_view parent = "Master");
  // The group with this exact path ("Master/Music") or, failing that, the first with this name.
  MixerGroup* FindGroup(std::string_view nameOrPath) const;
  // Every group whose path contains `subPath` as whole names ("Driving" finds "Master/Driving" and
  // the groups under it; "Master" finds all), in the order they were added.
  std::vector<MixerGroup*> FindGroups(std::string_view subPath) const;
  std::vector<MixerGroup*> Groups() const;

  // Exposes a parameter that drives the level of a group. False (logged) for an unknown group or a
  // name already in use.
  bool ExposeParameter(std::string name, std::string_view group);
  // Sets an exposed parameter in dB, clamped to [MinDecibels, MaxDecibels]. False for an unknown
  // name or a value that is not a number; nothing changes then.
  bool SetFloat(std::string_view name, float dB);
  // The parameter's value in dB; false (and `out` untouched) for an unknown name.
  bool GetFloat(std::string_view name, float& out) const;
  std::vector<std::string> ParameterNames() const;

 private:
  std::string name_;
  std::vector<std::unique_ptr<MixerGroup>> groups_;  // never shrinks: groups keep their address
  std::unordered_map<std::string, MixerGroup*> parameters_;
};

// The mixers of this run by name. "MainMixer" is made on first use with the game's groups.
class AudioMixers : public Service {
 public:
  explicit AudioMixers(Engine&) {}

  AudioMixer& Main();
  // Registers (or replaces) a mixer under its name. Null is refused.
  bool Register(std::shared_ptr<AudioMixer> mixer);
  // The mixer, or null with an error line.
  std::shared_ptr<AudioMixer> Get(std::string_view name);

 private:
  std::unordered_map<std::string, std::shared_ptr<AudioMixer>> mixers_;
  // Mixers replaced by Register stay alive: sources may still be routed to their groups.
  std::vector<std::shared_ptr<AudioMixer>> retired_;
};

}  // namespace engine
