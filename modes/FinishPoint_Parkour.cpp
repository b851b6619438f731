/*
 * Handles the end of a stunt course in two stages. The trigger does the lasting work at once: it
 * stops the watch, pays, stores time and stars, and unlocks the next course. The `delay` sequence
 * then halts the car and brings up the completion screen. The course manager is required
 * throughout, while the stopwatch, the mission and the interface objects may each be absent.
 */
#include "modes/FinishPoint_Parkour.h"

#include "modes/ParkourMission.h"
#include "modes/StuntsMissionManager.h"
#include "modes/TimeManager.h"
#include "modes/starFxController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleCamera.h"
#include "shell/PrefKeys.h"
#include "shell/Wallet.h"

#include <string>

namespace backlot {

// Takes whole minutes, so 0:59 counts as 0 and earns 3 stars, 1:30 counts as 1 and earns 2, and
// 2:00 earns 1.
int FinishPoint_Parkour::StarsFor(int minutes) {
  if (minutes <= 0) return 3;
  if (minutes == 1) return 2;
  return 1;
}

void FinishPoint_Parkour::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner()->CompareTag("Player")) return;
  StuntsMissionManager* controller = StuntsMissionManager::instance.Get();
  // Leaving here keeps the volume on and `fired_` unset, so a crossing without a manager does not
  // use up the finish.
  if (!controller) return;
  // Off at once: the car's other colliders crossing in the same step hear nothing more of it.
  if (auto* volume = Owner()->Get<engine::BoxCollider>()) volume->SetEnabled(false);
  fired_ = true;

  TimeManager* watch = TimeManager::instance.Get();
  if (watch) {
    watch->StartTimer = false;
    if (auto* ui = watch->TimerUI.Get()) ui->Hide();
  }
  if (auto* horn = controller->FinishPoint_Horn.Get()) horn->Play();
  if (auto* controls = controller->PlayerControls.Get()) controls->Hide();
  if (auto* camera = controller->PlayerCamera.Get()) camera->GameplayStartAnimationCam();

  ParkourMission* course = ParkourMission::instance.Get();
  // Without a mission both rewards are 0, and the panel texts show 0 too.
  const int cash = course ? course->MissionCompleteReward_Cash : 0;
  const int diamonds = course ? course->MissionCompleteReward_Diamond : 0;
  wallet::AddCash(cash);
  wallet::AddDiamonds(diamonds);
  if (auto* t = controller->Cash_Reward_Txt.Get()) t->text = std::to_string(cash);
  if (auto* t = controller->Diamond_Reward_Txt.Get()) t->text = std::to_string(diamonds);

  // The keys of the course that played, which is the stored one only when that was in the list.
  const int n = controller->CurrentMission();
  engine::PrefStore& prefs = engine::Prefs();
  const engine::Text* minutes = watch ? watch->minuteTxt.Get() : nullptr;
  const engine::Text* seconds = watch ? watch->secondTxt.Get() : nullptr;
  const std::string time = (minutes ? minutes->text : std::string()) + ":" + (seconds ? seconds->text : std::string());
  // Each finish overwrites the stored time, even with a slower one; the stars below are treated
  // alike.
  prefs.Set(keys::StuntsLevelKey(n), time);
  // The stored number moves on just when the course it names is finished: at 3, finishing course 3
  // stores 4, while replaying course 2 leaves it at 3.
  if (n == prefs.Get(keys::TotalUnlockedEvents_Stunts)) prefs.Set(keys::TotalUnlockedEvents_Stunts, n + 1);
  const int stars = StarsFor(watch ? watch->minuteCount : 0);
  if (watch)
    if (auto* reveal = watch->starFx.Get()) reveal->ea = stars;
  prefs.Set(keys::StarsLevelKey(n), stars);
  engine::log::Info("stunt course {} finished in {}: {} stars, +{} cash, +{} diamonds", n, time, stars, cash, diamonds);

  StartSequence(delay(controller));
}

engine::Sequence FinishPoint_Parkour::delay(engine::Ref<StuntsMissionManager> controller) {
  co_await engine::Wait(kStopAfter);
  // The scene can go away during a wait, so the manager is checked again after each one.
  if (!controller) co_return;
  if (auto* car = controller->car_Controller.Get())
    if (auto* body = car->Body()) body->SetKinematic(true);
  // Waits for the remainder, 2.0 - 0.2 = 1.8 s, which keeps the panel's time counted from the
  // line.
  co_await engine::Wait(kPanelAfter - kStopAfter);
  if (!controller) co_return;
  if (auto* music = controller->FinishPoint_Music.Get()) music->Play();
  if (auto* music = controller->GameplayMusic.Get()) music->Stop();
  if (auto* effects = controller->VictoryEffects.Get()) effects->Show();
  if (auto* panel = controller->MissionCompleteScreen.Get()) panel->Show();
}

}  // namespace backlot
