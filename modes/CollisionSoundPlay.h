#pragma once
// A loose prop (a cone, a crate, a barrel) that sounds when the player's car hits it and vanishes
// 7 s of game time later. Every hit plays the sound again from its start and starts another 7 s
// wait; the first wait to end hides the object (which ends the others).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class AudioSource;
}

namespace backlot {

class CollisionSoundPlay : public engine::Component {
 public:
  static constexpr double kHideSeconds = 7.0;

  engine::Ref<engine::AudioSource> sound;  // the hit's sound; may be empty

  void OnCollisionEnter(const engine::Collision& hit) override;
  void ListReferences(engine::ReferenceList& refs) override { refs.Add("sound", sound); }
};

}  // namespace backlot
