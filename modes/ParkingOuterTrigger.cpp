/*
 * Turns the player's car entering or leaving a spot's volume into the state that
 * Parking_Missions_Manager fills from. Entering records this volume as parkingTrigger and sets
 * StartFilling; the manager's OnFrame then does the filling and tests whether the body is fully
 * inside. Leaving clears the flag and resets the picture, sound and arrow.
 */
#include "modes/ParkingOuterTrigger.h"

#include "modes/ParkingMission_Handler.h"
#include "modes/Parking_Missions_Manager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/Graphics.h"

namespace backlot {

void ParkingOuterTrigger::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner()->CompareTag("Player")) return;
  Parking_Missions_Manager* controller = Parking_Missions_Manager::instance.Get();
  if (!controller) return;
  // CarInsideSpot measures against this box, and the win switches it off.
  controller->parkingTrigger = Owner()->Get<engine::BoxCollider>();
  if (auto* mission = ParkingMission_Handler::instance.Get())
    if (auto* arrow = mission->Arrow_3D.Get()) arrow->Hide();
  if (auto* tune = controller->ParkingTune.Get()) tune->Play();
  if (auto* fill = controller->ParkingFillEffect.Get()) {
    // The controller disables the image at scene start, so it has to be enabled here, and emptied
    // of any earlier progress.
    fill->SetEnabled(true);
    fill->SetFillAmount(0.0f);
  }
  controller->StartFilling = true;
}

void ParkingOuterTrigger::OnTriggerLeave(engine::Collider& other) {
  if (!other.Owner()->CompareTag("Player")) return;
  Parking_Missions_Manager* controller = Parking_Missions_Manager::instance.Get();
  if (!controller) return;
  if (auto* mission = ParkingMission_Handler::instance.Get())
    if (auto* arrow = mission->Arrow_3D.Get()) {
      arrow->Show();
      // Played after Show, so the arrow is active again when its animations start.
      controller->PlayAnimations(arrow);
    }
  if (auto* fill = controller->ParkingFillEffect.Get()) {
    fill->SetEnabled(false);
    fill->SetFillAmount(0.0f);
  }
  // parkingTrigger keeps pointing at this spot, but with the flag clear OnFrame returns before it
  // tests the car against it.
  controller->StartFilling = false;
  if (auto* tune = controller->ParkingTune.Get()) tune->Stop();
}

}  // namespace backlot
