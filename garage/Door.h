#pragma once
// An opening part of a car (a door, the hood, the trunk): OpenDoor swings it from where it rests
// to its other resting angle, with a sound, at 300 degrees a second opening and 250 closing.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <memory>

namespace engine {
class AudioClip;
class AudioSource;
class SceneObject;
}  // namespace engine

namespace backlot {

class Door : public engine::Component {
 public:
  static constexpr float kOpenSpeed = 300.0f;   // degrees per second
  static constexpr float kCloseSpeed = 250.0f;  // degrees per second

  engine::Ref<engine::SceneObject> door;               // what turns (its local rotation)
  bool isOpened = false;                               // rests open
  std::shared_ptr<engine::AudioClip> doorOpen, doorClose;  // played as a movement starts; may be empty
  engine::Ref<engine::AudioSource> doorSound;          // plays them; may be empty
  bool isButtonPressed = false;                        // a movement is under way
  // The axis arrival is judged on: the first one set, in the order x, y, z.
  bool RotateOnAngleX = false, RotateOnAngleY = true, RotateOnAngleZ = false;
  float initialAngleX = 0.0f, initialAngleY = 0.0f, initialAngleZ = 0.0f;     // closed, local degrees
  float rotationAngleX = 0.0f, rotationAngleY = 45.0f, rotationAngleZ = 0.0f; // open, local degrees

  // Starts a movement towards the other resting angle. During one it changes no target: the part
  // goes on where it was going, and the sound plays again.
  void OpenDoor();

  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
  void OnFrame() override;

 private:
  // 0, 1 or 2 for the judged axis; -1 with no flag set.
  int JudgedAxis() const;
};

}  // namespace backlot
