#pragma once
// On the car: routes every sound in the car's hierarchy into the mixer's "Driving" group 0.2 s
// after the car wakes, and mutes or unmutes those sounds on request. Sounds the car makes later
// are left alone.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

#include <vector>

namespace engine {
class AudioMixer;
class AudioSource;
class MixerGroup;
}  // namespace engine

namespace backlot {

class CarAudioMixer : public engine::Component {
 public:
  static engine::Ref<CarAudioMixer> instance;

  std::vector<engine::Ref<engine::AudioSource>> audioSource;  // collected 0.2 s after waking
  std::vector<engine::MixerGroup*> group;                     // the mixer's groups matching "Driving"
  engine::AudioMixer* Mixer = nullptr;                        // the game's mixer; empty: the main one

  void PauseCarAudio();
  void ResumeCarAudio();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnWake() override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  static engine::Sequence CollectSources(engine::Ref<CarAudioMixer> self);
  void SetMuted(bool muted);
};

}  // namespace backlot
