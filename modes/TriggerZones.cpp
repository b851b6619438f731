/*
 * Switches sounds and scene objects as colliders whose owner is tagged "Player" enter and leave
 * trigger volumes. Each trigger handler filters with IsPlayer, then flips a flag, plays or stops a
 * source, or toggles an object through SetShown. Overlaps are not counted, so the latest enter or
 * leave event decides the state, even for a car with several colliders.
 */
#include "modes/TriggerZones.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"

namespace backlot {

namespace {

bool IsPlayer(const engine::Collider& other) { return other.Owner()->CompareTag("Player"); }

// A zone whose reference is unset does nothing here, so linking an object is optional.
void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
  if (engine::SceneObject* object = o.Get()) object->SetActive(shown);
}

}  // namespace

void GateOpener_Audio::PlayGateClip() {
  // The flag is tested at the moment of the call; a clip refused here is not played later on
  // entry.
  if (!CanPlayAudio) return;
  if (engine::AudioSource* s = aud.Get()) s->Play();
}

void GateOpener_Audio::OnTriggerEnter(engine::Collider& other) {
  if (IsPlayer(other)) CanPlayAudio = true;
}

void GateOpener_Audio::OnTriggerLeave(engine::Collider& other) {
  if (IsPlayer(other)) CanPlayAudio = false;
}

void GateOpener_Audio::BindHandlers(engine::HandlerTable& table) { table.Add("PlayGateClip", &GateOpener_Audio::PlayGateClip); }

void EnableReverbZone::OnStart() { SetShown(ReverbZone, false); }

void EnableReverbZone::OnTriggerEnter(engine::Collider& other) {
  if (IsPlayer(other)) SetShown(ReverbZone, true);
}

void EnableReverbZone::OnTriggerLeave(engine::Collider& other) {
  if (IsPlayer(other)) SetShown(ReverbZone, false);
}

void PlayAudio::OnTriggerEnter(engine::Collider& other) {
  if (!IsPlayer(other)) return;
  if (engine::AudioSource* s = aud.Get()) s->Play();
}

void PlayAudio::OnTriggerLeave(engine::Collider& other) {
  if (!IsPlayer(other)) return;
  if (engine::AudioSource* s = aud.Get()) s->Stop();
}

void City_Optimisation::OnTriggerEnter(engine::Collider& other) {
  if (IsPlayer(other)) SetShown(CityBlock, true);
}

void City_Optimisation::OnTriggerLeave(engine::Collider& other) {
  if (IsPlayer(other)) SetShown(CityBlock, false);
}

}  // namespace backlot
