/*
 * Swings a part between two local rotations, a step per frame. OpenDoor only raises
 * isButtonPressed and plays the sound; OnFrame does the turning and, on arrival, lowers the flag
 * and flips isOpened. Until then isOpened still names the pose the movement began from, so a
 * second press cannot reverse it.
 */
#include "garage/Door.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/math/Math.h"

namespace backlot {

int Door::JudgedAxis() const {
  if (RotateOnAngleX) return 0;
  if (RotateOnAngleY) return 1;
  if (RotateOnAngleZ) return 2;
  return -1;
}

void Door::OpenDoor() {
  isButtonPressed = true;
  engine::AudioSource* source = doorSound.Get();
  const std::shared_ptr<engine::AudioClip>& clip = isOpened ? doorClose : doorOpen;
  if (source && clip) source->PlayOnce(clip);
}

void Door::OnFrame() {
  if (!isButtonPressed) return;
  engine::SceneObject* part = door.Get();
  if (!part) return;
  engine::Transform& t = part->GetTransform();
  const bool closing = isOpened;
  const engine::Vec3 goal = closing ? engine::Vec3(initialAngleX, initialAngleY, initialAngleZ)
                                    : engine::Vec3(rotationAngleX, rotationAngleY, rotationAngleZ);
  const engine::Quat target = engine::FromEuler(goal);
  const float speed = closing ? kCloseSpeed : kOpenSpeed;
  // The step scales with frame time: at 60 frames a second opening turns at most 300 / 60 = 5
  // degrees a frame, so the default 45 degrees take about nine frames.
  t.SetLocalRotation(engine::RotateTowards(t.LocalRotation(), target, speed * engine::GameClock().Delta()));

  // Arrival on the judged axis, the read-back angle against the goal's, both moved up by a turn.
  // Read-back rounding can keep those apart for good, so reaching the goal rotation ends the
  // movement too.
  bool arrived = engine::Approximately(t.LocalRotation(), target);
  if (const int axis = JudgedAxis(); axis >= 0) {
    const float back = t.LocalEulerAngles()[axis];
    const float want = goal[axis];
    // A negative goal may read back a turn higher: opening to -45 read as 315 gives 315 + 0, which
    // equals -45 + 360.
    const float a = closing ? back + 360.0f : back + (want >= 0.0f ? 360.0f : 0.0f);
    arrived = arrived || a == want + 360.0f;
  }
  if (!arrived) return;
  isButtonPressed = false;
  isOpened = !closing;
}

void Door::ListReferences(engine::ReferenceList& refs) {
  refs.Add("door", door);
  refs.Add("doorSound", doorSound);
}

void Door::BindHandlers(engine::HandlerTable& table) { table.Add("OpenDoor", &Door::OpenDoor); }

}  // namespace backlot
