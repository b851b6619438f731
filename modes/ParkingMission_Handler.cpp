/*
 * Sets up one parking mission and then guides the driver to its spot. OnStart fills the texts held
 * by Parking_Missions_Manager and spawns the car, so the manager's instance must already be
 * published. The manager tunes that car and exposes it as car_Controller, which OnLateFrame reads
 * to set the arrow's height and to decide whether the edge pointer shows. ArrowHeight and
 * PointerPlace do the arithmetic and touch no shared state.
 */
#include "modes/ParkingMission_Handler.h"

#include "modes/ModeController.h"
#include "modes/Parking_Missions_Manager.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/UIRect.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/log/Log.h"
#include "platform/ui/Graphics.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace backlot {

engine::Ref<ParkingMission_Handler> ParkingMission_Handler::instance;

void ParkingMission_Handler::OnStart() {
  instance = this;
  CurrentCheckpoint = 0;
  Parking_Missions_Manager* controller = Parking_Missions_Manager::instance.Get();
  if (!controller) {
    engine::log::Error("{}: no parking controller in the scene", Owner()->Name());
    return;
  }
  if (auto* t = controller->Cash_Reward_Txt.Get()) t->text = std::to_string(MissionCompleteReward_Cash);
  if (auto* t = controller->Diamond_Reward_Txt.Get()) t->text = std::to_string(MissionCompleteReward_Diamond);
  if (auto* t = controller->MissionTitle_Txt.Get()) t->text = MissionTitle;
  if (auto* t = controller->MissionGoal_Txt.Get()) t->text = MissionGoal;
  InstantiatePlayer();
}

// The car takes the pose of MissionStartPosition, or of the mission object itself when no start
// point is set. currentPlayer has to be stored before UpdateVehicle_Physics, which reads it to
// tune the car.
void ParkingMission_Handler::InstantiatePlayer() {
  Parking_Missions_Manager* controller = Parking_Missions_Manager::instance.Get();
  if (!controller) return;
  engine::SceneObject* start = MissionStartPosition.Get();
  engine::SceneObject* at = start ? start : Owner();
  controller->currentPlayer =
      SpawnChosenPlayerCar(Owner()->Name(), at->GetTransform().Position(), at->GetTransform().Rotation());
  if (!controller->currentPlayer) return;  // said why
  controller->UpdateVehicle_Physics();
}

// Linear between the two distances and clamped outside them: at 15 m the share is (15 - 6) / 18 =
// 0.5, so the height is 1.1 + 1.3 * 0.5 = 1.75 m.
float ParkingMission_Handler::ArrowHeight(float distance) {
  return kArrowLow + (kArrowHigh - kArrowLow) * engine::Clamp01((distance - kArrowNear) / (kArrowFar - kArrowNear));
}

bool ParkingMission_Handler::PointerPlace(engine::Vec3 screen, engine::Vec2 size, engine::Vec2& at, float& angle) {
  if (size.x <= 0.0f || size.y <= 0.0f) return false;
  constexpr float kEdge = 0.06f;  // the band along the screen's edge the pointer keeps to, fraction
  // Offset from the middle of the screen in fractions, so the frame runs from -0.5 to 0.5 on both
  // axes whatever the aspect ratio.
  engine::Vec2 d(screen.x / size.x - 0.5f, screen.y / size.y - 0.5f);
  const bool behind = screen.z <= 0.0f;
  if (!behind && std::fabs(d.x) <= 0.5f - kEdge && std::fabs(d.y) <= 0.5f - kEdge) return false;
  // Behind the camera the projection is mirrored through the middle of the screen.
  if (behind) d = -d;
  if (std::fabs(d.x) < 1e-4f && std::fabs(d.y) < 1e-4f) d = engine::Vec2(0.0f, -1.0f);  // straight behind: down
  // A spot behind that projects inside the frame still goes to the edge: out along its direction.
  const float reach = (0.5f - kEdge) / std::max(std::fabs(d.x), std::fabs(d.y));
  // The larger component lands exactly on the band. On a 1920 x 1080 screen a spot in front at
  // pixel (2880, 1080) gives d = (1, 0.5) and a reach of 0.44, so the pointer sits at (0.94,
  // 0.72).
  at = engine::Vec2(0.5f, 0.5f) + d * reach;
  // Scaled back to pixels first, since equal fractions are unequal lengths on a wide screen: the
  // same spot gives atan2(540, 1920), about 15.7 degrees.
  angle = std::atan2(d.y * size.y, d.x * size.x) * engine::Rad2Deg;
  return true;
}

void ParkingMission_Handler::OnLateFrame() {
  Parking_Missions_Manager* controller = Parking_Missions_Manager::instance.Get();
  // The pointer is shared through the controller, so a handler that is no longer the published
  // mission must not move it.
  if (!controller || ParkingMission_Handler::instance.Get() != this) return;
  const engine::CarController* car = controller->car_Controller.Get();
  if (!car) return;
  const engine::Vec3 carAt = car->GetTransform().Position();
  // Horizontal distance only: a difference in height between car and spot does not raise the
  // arrow.
  const float distance = std::hypot(carAt.x - SpotPosition.x, carAt.z - SpotPosition.z);
  if (engine::SceneObject* arrow = Arrow_3D.Get()) {
    engine::Transform& t = arrow->GetTransform();
    engine::Vec3 p = t.LocalPosition();
    const float height = SpotPosition.y + ArrowHeight(distance);
    if (std::fabs(p.y - height) > 1e-3f) {  // still, far off or close in: left alone
      p.y = height;
      t.SetLocalPosition(p);
    }
  }
  engine::SceneObject* pointer = controller->BayPointer.Get();
  if (!pointer) return;
  // Only while the player drives: not in the opening, behind a panel or after the win.
  const engine::SceneObject* controls = controller->PlayerControls.Get();
  // Tried again on later frames for as long as no lens has been found.
  if (!camera_)
    if (const engine::VehicleCamera* follow = controller->PlayerCamera.Get()) camera_ = follow->EngineCamera();
  const engine::Camera* camera = camera_.Get();
  engine::Vec2 at(0.5f);
  float angle = 0.0f;
  // The order matters: the null checks come before the projection, and `at` and `angle` are filled
  // only when PointerPlace returns true, so they are used only past the `!show` exit.
  const bool show = controls && controls->ActiveInHierarchy() && camera &&
                    PointerPlace(camera->WorldToScreen(SpotPosition), engine::Eng().GetService<engine::Screen>().Size(), at, angle);
  if (!show) {
    if (pointer->ActiveSelf()) pointer->Hide();
    return;
  }
  if (auto* rect = pointer->Get<engine::UIRect>()) {
    // Both anchors on one point pin the pointer there without stretching it, and the zero offset
    // below removes any shift left from its layout.
    rect->SetAnchors(at, at);
    rect->anchoredPosition = engine::Vec2(0.0f);
  }
  pointer->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, angle});
  // Shown last, so it first appears already placed and turned.
  if (!pointer->ActiveSelf()) pointer->Show();
}

void ParkingMission_Handler::ListReferences(engine::ReferenceList& refs) {
  refs.Add("MissionStartPosition", MissionStartPosition);
  refs.Add("Arrow_3D", Arrow_3D);
}

}  // namespace backlot
