#pragma once
// Reverb zones: a component whose presence (live: enabled on an active object) switches the
// game's reverb on. The reverb is one effect on the master bus; AudioReverb (service) holds its
// state: off with no live zone, else the settings of the zone that became live last (a zone
// inside another takes over, and the outer one's settings come back when it goes).
//
// Headless this is the model only. A window build may add the effect to what it plays; the state
// is read the same way.
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

#include <optional>
#include <vector>

namespace engine {

struct ReverbSettings {
  float decaySeconds = 1.5f;  // time for the tail to fall by 60 dB
  float wetDb = -6.0f;        // level of the reverberated sound against the dry, dB
  float preDelaySeconds = 0.02f;
};

class AudioReverbZone : public Component {
 public:
  ReverbSettings settings;

  void OnEnable() override;
  void OnDisable() override;
};

class AudioReverb : public Service {
 public:
  explicit AudioReverb(Engine&) {}

  bool Active() const { return Current() != nullptr; }
  // The zone whose settings apply, or null when the reverb is off.
  const AudioReverbZone* Current() const;
  // The reverb's wet level as a factor (0 when off).
  float WetGain() const;

  // Plumbing for AudioReverbZone.
  void Add(AudioReverbZone* zone);
  void Remove(AudioReverbZone* zone);

 private:
  std::vector<Ref<AudioReverbZone>> live_;  // in the order they became live
};

}  // namespace engine
