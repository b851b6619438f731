#pragma once
// Volumes that switch things as the player's car comes and goes (each reacts to a "Player"
// collider; a car's several colliders each enter and leave):
//   GateOpener_Audio: inside, the gate's opening animation may sound (PlayGateClip); outside a
//     gate opening far from the car is silent.
//   EnableReverbZone: its ReverbZone hidden from the start, shown while the car is inside.
//   PlayAudio: its sound plays from the start on entry and stops on leaving.
//   City_Optimisation: shows its CityBlock on entry and hides it on leaving, even when the car
//     is still inside another zone of the same block; until then the block stays as built.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class AudioSource;
class SceneObject;
}  // namespace engine

namespace backlot {

class GateOpener_Audio : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> aud;  // the gate's sound
  bool CanPlayAudio = false;             // the car is in the gate's zone

  void PlayGateClip();

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
  void BindHandlers(engine::HandlerTable& table) override;
  void ListReferences(engine::ReferenceList& refs) override { refs.Add("aud", aud); }
};

class EnableReverbZone : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> ReverbZone;  // carries the audio reverb zone

  void OnStart() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
  void ListReferences(engine::ReferenceList& refs) override { refs.Add("ReverbZone", ReverbZone); }
};

class PlayAudio : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> aud;  // the zone's sound

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
  void ListReferences(engine::ReferenceList& refs) override { refs.Add("aud", aud); }
};

class City_Optimisation : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> CityBlock;  // drawn detail only, never a collider

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
  void ListReferences(engine::ReferenceList& refs) override { refs.Add("CityBlock", CityBlock); }
};

}  // namespace backlot
