/*
 * Judges the player's car once for each drive into a speed camera's trigger. The enter and leave
 * events keep inside_, the colliders now in the volume; the first collider of a car calls
 * Entered(), which compares the dashboard speed with MaxSpeed and drives the city controller's
 * screen, sound and texts.
 */
#include "modes/SpeedCameraTrigger.h"

#include "modes/Gameplay_Handler.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "shell/Wallet.h"

#include <algorithm>
#include <string>

namespace backlot {

void SpeedCameraTrigger::OnStart() {
  if (auto* text = RewardText.Get()) text->text = "Reward: " + std::to_string(reward) + "$";
  if (auto* text = RequiredSpeedText.Get()) text->text = std::to_string(MaxSpeed) + " KMPH";
}

void SpeedCameraTrigger::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner()->CompareTag("Player") || !Owner()->ActiveInHierarchy()) return;
  // Colliders hidden or gone since they entered left without a leave.
  std::erase_if(inside_, [](const engine::Ref<engine::Collider>& c) { return !c || !c->IsLive(); });
  const engine::RigidBody* body = other.AttachedBody();
  // Tested before the new collider is added. Colliders on one body count as one car: with A
  // inside, B entering joins the list without a second reading; once both have left, the next
  // entry reads again.
  const bool carInside = std::any_of(inside_.begin(), inside_.end(), [&](const engine::Ref<engine::Collider>& c) {
    return c.Get() == &other || (body && c->AttachedBody() == body);
  });
  inside_.emplace_back(&other);
  if (!carInside) Entered();
}

void SpeedCameraTrigger::OnTriggerLeave(engine::Collider& other) {
  std::erase_if(inside_, [&](const engine::Ref<engine::Collider>& c) { return !c || c.Get() == &other; });
}

void SpeedCameraTrigger::Entered() {
  speed = engine::DashboardSpeed();
  Gameplay_Handler* city = Gameplay_Handler::instance.Get();
  auto flash = [city] {
    if (!city) return;
    if (auto* screen = city->FlashScreen.Get()) screen->Owner()->Show();
    if (auto* sound = city->FlashAudio.Get()) sound->Play();
  };
  // With MaxSpeed at 120, 120 pays and 119 fails, unless the speed is at or below
  // kIgnoredAtOrBelow, which gives no flash and no banner. The reward is paid even without a city
  // controller.
  if (speed >= MaxSpeed) {
    flash();
    if (city)
      if (auto* text = city->SpeedCamRewardText.Get()) text->text = "+" + std::to_string(reward);
    if (city) city->SpeedCamSuccess();
    wallet::AddCash(reward);
    if (auto* camera = Parent.Get()) camera->Hide();
    return;
  }
  if (speed <= kIgnoredAtOrBelow) return;
  flash();
  if (!city) return;
  if (auto* text = city->SpeedCamCurrentSpeedText.Get()) text->text = std::to_string(speed) + " KM/h";
  if (auto* text = city->SpeedCamRequiredSpeedText.Get()) text->text = std::to_string(MaxSpeed) + " KM/h";
  // Shown last, once both speed texts hold this reading.
  if (auto* banner = city->SpeedCamFailedAnim.Get()) banner->Show();
}

void SpeedCameraTrigger::ListReferences(engine::ReferenceList& refs) {
  refs.Add("Parent", Parent);
  refs.Add("RewardText", RewardText);
  refs.Add("RequiredSpeedText", RequiredSpeedText);
}

}  // namespace backlot
