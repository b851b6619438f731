#pragma once
// A hammer that swings about the world's forward axis (0, 0, 1): each frame its world rotation is
// sin(timer) × rotation degrees, replacing its own orientation; between -rotation and +rotation
// with a period of 2π s. Its sound plays from the start on every frame its rotation equals one of
// the two sound points (engine rotation equality, about 0.16 degrees).
//
// The hammer's kinematic body follows the same swing on the physics clock each physics step, so
// each world step sees the swing's own motion and pushes with its true speed.
#include "modes/FrameCurve.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace engine {
class AudioSource;
}

namespace backlot {

class HammerScript : public engine::Component {
 public:
  float timer = 0.0f;                              // seconds along the swing; starts at the scene's value
  float rotation = 0.0f;                           // swing amplitude, degrees
  engine::Ref<engine::AudioSource> aud;            // the swing's sound; may be empty
  engine::Quat angleForAudio_0{1.0f, 0.0f, 0.0f, 0.0f};  // world rotation at which the sound plays
  engine::Quat angleForAudio_1{1.0f, 0.0f, 0.0f, 0.0f};  // a second such rotation

  void OnStart() override;
  void OnPhysicsStep() override;
  void OnFrame() override;
  void OnDisable() override;
  void ListReferences(engine::ReferenceList& refs) override;

 private:
  // The swing at `time`; false (after one error line) when the numbers are not finite.
  bool Swing(double time, engine::Quat& out);

  FrameCurveClock clock_;
  bool reported_ = false;
};

}  // namespace backlot
