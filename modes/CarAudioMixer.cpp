/*
 * Waking looks up the mixer group and starts a delayed sequence that fills `audioSource`; pausing
 * and resuming then walk that list. A pause requested before the sequence has run finds no
 * collected sounds to mute, and it is not repeated afterwards.
 */
#include "modes/CarAudioMixer.h"

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"

namespace backlot {

engine::Ref<CarAudioMixer> CarAudioMixer::instance;

void CarAudioMixer::OnWake() {
  instance = this;
  // A mixer assigned before waking is kept.
  if (!Mixer) Mixer = &engine::Eng().GetService<engine::AudioMixers>().Main();
  group = Mixer->FindGroups("Driving");
  if (group.empty())
    engine::log::Error("CarAudioMixer on {}: the mixer {} has no \"Driving\" group; the car's sounds stay unrouted",
                       Owner()->Name(), Mixer->Name());
  StartSequence(CollectSources(this));
}

engine::Sequence CarAudioMixer::CollectSources(engine::Ref<CarAudioMixer> self) {
  co_await engine::Wait(0.2);
  CarAudioMixer* me = self.Get();
  // The component may have gone during the wait, so it is resolved again through the reference.
  if (!me) co_return;
  me->audioSource.clear();
  for (engine::AudioSource* s : me->Owner()->GetAllInChildren<engine::AudioSource>(true)) {
    me->audioSource.emplace_back(s);
    // Of several matching groups the first is used. Without one the sources are still collected,
    // so muting works unrouted.
    if (!me->group.empty()) s->outputGroup = me->group.front();
  }
}

void CarAudioMixer::SetMuted(bool muted) {
  for (auto& s : audioSource)
    if (engine::AudioSource* a = s.Get()) a->mute = muted;
}

void CarAudioMixer::PauseCarAudio() { SetMuted(true); }
void CarAudioMixer::ResumeCarAudio() { SetMuted(false); }

void CarAudioMixer::BindHandlers(engine::HandlerTable& table) {
  table.Add("PauseCarAudio", &CarAudioMixer::PauseCarAudio);
  table.Add("ResumeCarAudio", &CarAudioMixer::ResumeCarAudio);
}

void CarAudioMixer::ListReferences(engine::ReferenceList& refs) {
  refs.Add("audioSource", audioSource);
}

}  // namespace backlot
