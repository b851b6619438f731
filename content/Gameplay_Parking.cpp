#include "content/Gameplay_Parking.h"

#include "content/AdsObject.h"
#include "content/LoaderPanel.h"
#include "content/ParkingLot.h"
#include "scenery/ArrowEmission_Script.h"
#include "content/Props.h"
#include "content/Scenes.h"
#include "content/UiKit.h"
#include "modes/ParkingMission_Handler.h"
#include "modes/ParkingOuterTrigger.h"
#include "modes/Parking_Missions_Manager.h"
#include "modes/SpeedMeterContainer.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/MobileControls.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "platform/vehicle/VehicleSceneManager.h"
#include "settings/AdaptiveQuality.h"
#include "settings/FrameMonitors.h"

#include <fmt/format.h>
#include <algorithm>
#include <memory>

namespace backlot::content {

using engine::MeshKind;
using engine::SceneObject;
using engine::Vec3;

// --- camera control ------------------------------------------------------------------------------

void ParkingCameraControl::EngineStarted() {
  if (auto* car = engine::VehicleSceneManager::Get().PlayerCar()) car->StartEngine();
  auto* camera = engine::Eng().FindComponent<engine::VehicleCamera>();
  // From the opening's cinematic view back to the player's view (behind the car at first).
  if (camera && camera->ViewMode() == engine::VehicleCameraMode::Cinematic) camera->ChangeCamera();
}

void ParkingCameraControl::ChangeCamera() {
  if (auto* camera = engine::Eng().FindComponent<engine::VehicleCamera>()) camera->ChangeCamera();
}

void ParkingCameraControl::BindHandlers(engine::HandlerTable& table) {
  table.Add("EngineStarted", &ParkingCameraControl::EngineStarted);
  table.Add("ChangeCamera", &ParkingCameraControl::ChangeCamera);
}

// --- the scene -------------------------------------------------------------------------------------

namespace {

std::shared_ptr<engine::Material> Paint(const char* name, engine::Color c) {
  auto m = engine::Material::Create(name);
  m->SetColor(c);
  return m;
}

SceneObject* Draw(SceneObject* o, MeshKind kind, Vec3 size, std::shared_ptr<engine::Material> material) {
  auto* r = o->Add<engine::Renderer>();
  r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(kind, size);
  r->sharedMaterials = {std::move(material)};
  return o;
}

SceneObject* Place(SceneObject* parent, std::string name, Vec3 at, float yaw = 0.0f) {
  SceneObject* o = engine::Eng().CreateObject(std::move(name), parent);
  o->GetTransform().SetLocalPose(at, engine::FromEuler({0.0f, yaw, 0.0f}));
  return o;
}

// A solid box standing on the ground at `foot`.
SceneObject* Block(SceneObject* parent, std::string name, Vec3 foot, float yaw, Vec3 size, std::shared_ptr<engine::Material> m) {
  SceneObject* o = Place(parent, std::move(name), foot + Vec3(0.0f, size.y * 0.5f, 0.0f), yaw);
  o->Add<engine::BoxCollider>(size);
  Draw(o, MeshKind::Box, size, std::move(m));
  o->SetTag("Obstacle");
  return o;
}

void Ground(SceneObject* parent) {
  SceneObject* o = engine::Eng().CreateObject("Ground", parent);
  const float h = 600.0f;
  o->Add<engine::MeshCollider>(std::vector<Vec3>{{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}},
                               std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
  Draw(o, MeshKind::Plane, {2 * h, 1.0f, 2 * h}, Paint("ParkingAsphalt", {0.2f, 0.21f, 0.23f, 1.0f}));
}

// A ramp climbing from `foot` along its yaw: a wedge with a solid top and back.
void Ramp(SceneObject* parent, std::string name, const ParkingObstacle& ob) {
  const Vec3 size = ob.size;  // width, rise, run
  const Vec3 centre = ob.position + engine::Rotate(engine::FromEuler({0.0f, ob.yaw, 0.0f}), Vec3(0.0f, size.y, size.z) * 0.5f);
  SceneObject* o = Place(parent, std::move(name), centre, ob.yaw);
  const float x = size.x * 0.5f, y = size.y * 0.5f, z = size.z * 0.5f;
  o->Add<engine::MeshCollider>(std::vector<Vec3>{{-x, -y, -z}, {x, -y, -z}, {x, y, z}, {-x, y, z}, {x, -y, z}, {-x, -y, z}},
                               std::vector<uint32_t>{0, 3, 2, 0, 2, 1, 3, 5, 4, 3, 4, 2, 0, 5, 3, 1, 2, 4});
  Draw(o, MeshKind::Wedge, size, Paint("ParkingRamp", {0.45f, 0.46f, 0.48f, 1.0f}));
  o->SetTag("Ramp");
}

void Obstacle(SceneObject* parent, const ParkingObstacle& ob, int index) {
  switch (ob.kind) {
    case ObstacleKind::Ramp: Ramp(parent, fmt::format("Ramp_{}", index), ob); break;
    case ObstacleKind::Car: props::MakeParkedCar(parent, fmt::format("ParkedCar_{}", index), ob.position, ob.yaw, index); break;
    case ObstacleKind::Wall:
      Block(parent, fmt::format("Wall_{}", index), ob.position, ob.yaw, ob.size, Paint("ParkingWall", {0.72f, 0.72f, 0.7f, 1.0f}));
      break;
    case ObstacleKind::Cone: {
      // Stands as scenery, costing the physics step nothing, until the car comes within reach:
      // then it becomes a light body and topples when hit.
      SceneObject* cone = Place(parent, fmt::format("Cone_{}", index), ob.position + Vec3(0.0f, 0.35f, 0.0f), ob.yaw);
      cone->Add<engine::BoxCollider>(Vec3(0.4f, 0.7f, 0.4f));
      cone->SetTag("Obstacle");
      SceneObject* reach = Place(cone, "Reach", {0.0f, 0.0f, 0.0f});
      reach->Add<engine::BoxCollider>(Vec3(ParkingCone::kReach, 1.0f, ParkingCone::kReach))->SetTrigger(true);
      reach->Add<ParkingCone>();
      props::DrawCone(cone);
      break;
    }
  }
}

// One mission object: its start point, the spot with its volume and the bobbing arrow over it.
SceneObject* Mission(SceneObject* parent, const ParkingMissionLayout& l, int n) {
  SceneObject* mission = engine::Eng().CreateObject(fmt::format("Mission_{}", n), parent);
  auto* handler = mission->Add<ParkingMission_Handler>();
  handler->MissionStartPosition = Place(mission, "MissionStartPosition", l.startPosition, l.startYaw);
  handler->MissionCompleteReward_Cash = l.cash;
  handler->MissionCompleteReward_Diamond = l.diamond;
  handler->MissionTitle = l.title;
  handler->MissionGoal = l.goal;
  handler->SpotPosition = l.spotPosition;

  // The trigger volume lies inside the painted lines, and the fill needs the whole body in it.
  SceneObject* spot = Place(mission, fmt::format("ParkingSpot_{}", n), l.spotPosition, l.spotYaw);
  spot->Add<engine::BoxCollider>(SpotVolumeSize(l.spotSize))->SetTrigger(true);
  spot->Add<ParkingOuterTrigger>();
  PaintTargetBay(spot, l);

  // The guide arrow points down at the spot from every side: two crossed triangular heads under
  // a short shaft. Its handler lowers it as the car closes in; the bob runs on the part below.
  SceneObject* arrow = Place(mission, "Arrow_3D", l.spotPosition + Vec3(0.0f, ParkingMission_Handler::kArrowHigh, 0.0f));
  SceneObject* bobbing = Place(arrow, "Bob", {0.0f, 0.0f, 0.0f});
  const auto yellow = Paint("ParkingArrow", {1.0f, 0.85f, 0.1f, 1.0f});
  for (float yaw : {0.0f, 90.0f}) {
    SceneObject* head = Place(bobbing, yaw == 0.0f ? "HeadA" : "HeadB", {0.0f, 0.0f, 0.0f});
    head->GetTransform().SetLocalEulerAngles({90.0f, yaw, 0.0f});  // the prism's tip turned to point down
    Draw(head, MeshKind::TriangularPrism, {1.6f, 0.36f, 1.0f}, yellow)->Get<engine::Renderer>()->sharedMaterials = {
        yellow, yellow, yellow, yellow};  // a material for each of the prism's three faces and its ends
  }
  Draw(Place(bobbing, "Shaft", {0.0f, 1.1f, 0.0f}), MeshKind::Box, {0.5f, 1.3f, 0.5f}, yellow);
  auto* bob = bobbing->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Move, Vec3(0.0f), Vec3(0.0f, 0.6f, 0.0f), 0.7f, "Bob");
  bob->moveTarget = engine::MoveTarget::LocalPosition;
  bob->loops = -1;
  bob->loopType = engine::LoopType::Yoyo;
  handler->Arrow_3D = arrow;
  arrow->Add<ArrowEmission_Script>()->ArrowMat = yellow;
  mission->Hide();
  return mission;
}

// The guidance on the driving screen: the mission's title and goal until the engine starts, and
// the pointer at the screen's edge towards a spot out of sight (placed by the mission's handler).
void Guidance(SceneObject* canvas, Parking_Missions_Manager* controller) {
  // The intro gives up the banner strips and moves out of a medium rectangle's way.
  SceneObject* area = ui::MakeSafeArea(canvas, "GuidanceSafeArea");
  engine::Image* intro = ui::MakePanel(area, "MissionIntro", ui::At({0.5f, 1.0f}, {0.0f, -190.0f}, {640.0f, 270.0f}),
                                       engine::Color{0.035f, 0.04f, 0.055f, 0.8f});
  intro->raycastTarget = false;
  ui::KeepClear(intro->Owner())->moveUpDown = false;  // below it lies the engine-start button
  controller->MissionIntro = intro->Owner();
  controller->MissionTitle_Txt = ui::MakeLabel(intro->Owner(), "MissionTitle_Txt", "", ui::text_size::Button,
                                               ui::At({0.5f, 1.0f}, {0.0f, -75.0f}, {600.0f, 120.0f}), ui::palette::Text, true);
  controller->MissionGoal_Txt = ui::MakeLabel(intro->Owner(), "MissionGoal_Txt", "", ui::text_size::Body,
                                              ui::At({0.5f, 0.0f}, {0.0f, 70.0f}, {600.0f, 110.0f}), ui::palette::TextMuted);
  engine::Image* pointer = ui::MakePanel(canvas, "BayPointer", ui::At({0.5f, 0.5f}, {0.0f, 0.0f}, {90.0f, 44.0f}), ui::palette::Accent);
  pointer->raycastTarget = false;
  ui::MakeLabel(pointer->Owner(), "Tip", ">", ui::text_size::Body, ui::Centered({0.0f, 0.0f}, {90.0f, 44.0f}), ui::palette::TextOnAccent);
  controller->BayPointer = pointer->Owner();
  pointer->Owner()->Hide();
}

engine::AudioSource* Sound(SceneObject* parent, const char* name, const char* clip, const char* group, bool loop) {
  auto* s = engine::Eng().CreateObject(name, parent)->Add<engine::AudioSource>();
  s->clip = engine::Eng().GetService<engine::AudioClips>().Get(clip);
  s->loop = loop;
  s->outputGroup = engine::Eng().GetService<engine::AudioMixers>().Main().FindGroup(group);
  return s;
}

engine::Button* Wire(engine::Button* button, Parking_Missions_Manager* controller, void (Parking_Missions_Manager::*handler)()) {
  ui::OnClick(*button, controller, handler);
  return button;
}

// The touch pads in the kit's colours: slate plates with light captions, which read over a light
// deck as well as a dark lot.
void StyleDrivingPads(engine::MobileControls& pads) {
  for (const auto& pad : {pads.leftButton, pads.rightButton, pads.steeringWheel, pads.throttleButton, pads.brakeButton,
                          pads.handbrakeButton, pads.boostButton, pads.changeCameraButton}) {
    SceneObject* o = pad.Get();
    if (!o) continue;
    if (auto* face = o->Get<engine::Image>()) face->color = ui::palette::HudPlate;
    o->Add<ui::PanelLook>()->dropShadow = false;
    for (auto* caption : o->GetAllInChildren<engine::Text>(true)) caption->color = ui::palette::Text;
  }
}

}  // namespace

engine::Vec3 SpotVolumeSize(engine::Vec3 paintedBay) {
  return {std::max(0.1f, paintedBay.x - 2.0f * kBayLineWidth), paintedBay.y, std::max(0.1f, paintedBay.z - 2.0f * kBayLineWidth)};
}

void BuildParking(engine::Scene&) {
  engine::Engine& e = engine::Eng();
  AddAdsObject();
  const auto& layouts = LoadedParkingMissions();

  SceneObject* sun = Place(nullptr, "Sun", {0.0f, 60.0f, 0.0f});
  sun->GetTransform().SetEulerAngles({50.0f, 30.0f, 0.0f});
  auto* light = sun->Add<engine::Light>();
  light->type = engine::LightType::Directional;
  light->shadows = true;

  SceneObject* world = e.CreateObject("ParkingLot");
  Ground(world);
  int obstacleIndex = 0;
  for (const auto& l : layouts)
    for (const auto& ob : l.obstacles) Obstacle(world, ob, obstacleIndex++);
  DressParkingLot(world, layouts);

  // Cameras: the follow camera finds the spawned car as the active player car.
  engine::VehicleCamera* follow = engine::BuildVehicleCamera(nullptr, "PlayerCamera");
  follow->cinematicCamera = e.CreateObject("CinematicCameraSystem")->Add<engine::CinematicCamera>();

  // Sounds.
  SceneObject* audio = e.CreateObject("ParkingAudio");
  engine::AudioSource* music = Sound(audio, "GameplayMusic", "music_gameplay", "Music", true);
  music->playOnWake = true;
  engine::AudioSource* tune = Sound(audio, "ParkingTune", "music_parking", "Music", true);
  engine::AudioSource* win = Sound(audio, "FinishPoint_Music", "fanfare_win", "Music", false);
  engine::AudioSource* failed = Sound(audio, "FailedAudio", "fail", "Sfx", false);
  engine::AudioSource* impact = Sound(audio, "ImpactAudio", "crash", "Sfx", false);

  // The driving screen. Everything on it lies in a safe area that gives up the banner strips;
  // the corner gauge and the panels also move out of a medium rectangle's way.
  SceneObject* canvas = ui::MakeCanvas("ParkingCanvas");
  SceneObject* hud = ui::MakeSafeArea(canvas, "HudSafeArea");
  // The readouts and pads show while driving; the opening and the panels hide them.
  SceneObject* controls = ui::MakeFill(hud, "PlayerControls");
  // The speed readout sits on a plate so it reads over a light deck as well as a dark lot.
  ui::MakePanel(controls, "SpeedPlate", ui::At({0.5f, 0.0f}, {0.0f, 125.0f}, {440.0f, 190.0f}), ui::palette::HudPlate)
      ->raycastTarget = false;
  engine::VehicleDashboard* dashboard = engine::BuildDashboard(controls);
  engine::MobileControls* pads = engine::BuildMobileControls(controls);
  StyleDrivingPads(*pads);
  // The mode has its own boost (NOS) and view buttons.
  for (const auto& pad : {pads->boostButton, pads->changeCameraButton})
    if (SceneObject* o = pad.Get()) o->Hide();

  engine::Image* fill = ui::MakePanel(canvas, "ParkingFillEffect", ui::At({0.5f, 0.5f}, {0.0f, 160.0f}, {220.0f, 220.0f}),
                                      ui::palette::Accent);
  fill->type = engine::ImageType::Filled;
  fill->fillMethod = engine::FillMethod::Radial360;
  fill->SetFillAmount(0.0f);

  SceneObject* victory = ui::MakeFill(canvas, "VictoryEffects");
  for (int i = 0; i < 6; ++i) {
    engine::Image* bit = ui::MakePanel(victory, fmt::format("Confetti_{}", i),
                                       ui::At({0.15f + 0.14f * i, 1.0f}, {0.0f, 40.0f}, {36.0f, 36.0f}),
                                       i % 2 ? ui::palette::Accent : ui::palette::Highlight);
    auto* fall = bit->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Move, Vec3(0.0f, 40.0f, 0.0f),
                                                           Vec3(0.0f, -1120.0f, 0.0f), 2.4f + 0.3f * i);
    fall->loops = -1;
  }
  victory->Hide();

  // The controller sits on its own object; the panels below are wired to it.
  SceneObject* controllerObject = e.CreateObject("Parking_Missions_Manager");
  auto* controller = controllerObject->Add<Parking_Missions_Manager>();
  auto* cameraControl = controllerObject->Add<ParkingCameraControl>();

  Wire(ui::MakeButton(controls, "Pause", "II", ui::At({1.0f, 1.0f}, {-110.0f, -90.0f}, {140.0f, 120.0f}), false), controller, &Parking_Missions_Manager::Pause);
  // NOS between the speed readout and the brake, clear of both on a 4:3 screen too.
  Wire(ui::MakeButton(controls, "ApplyNOS", "NOS", ui::At({1.0f, 0.0f}, {-540.0f, 110.0f}, {170.0f, 140.0f})), controller, &Parking_Missions_Manager::ApplyNOS);
  ui::OnClick(*ui::MakeButton(controls, "ChangeCamera", "VIEW", ui::At({1.0f, 1.0f}, {-290.0f, -90.0f}, {180.0f, 120.0f}), false),
              cameraControl, &ParkingCameraControl::ChangeCamera);
  engine::Image* gaugePlate = ui::MakePanel(controls, "SpeedMeterContainer", ui::At({0.0f, 1.0f}, {240.0f, -90.0f}, {400.0f, 120.0f}),
                                            ui::palette::HudPlate);
  gaugePlate->raycastTarget = false;
  SceneObject* gauge = gaugePlate->Owner();
  ui::KeepClear(gauge)->moveUpDown = false;  // along the top edge, never down onto the steering pads
  auto* meter = gauge->Add<SpeedMeterContainer>();
  // The gauge shows speed and engine speed as two bars; the numbers are the dashboard's (the big
  // speed readout and the gear), each shown once. The gauge gives the rev bar its range, the
  // dashboard fills it with the rpm.
  meter->SpeedMeter = ui::MakeProgressBar(gauge, "SpeedMeter", ui::At({0.5f, 0.5f}, {0.0f, 18.0f}, {360.0f, 26.0f}));
  meter->RpmMeter = ui::MakeProgressBar(gauge, "RpmMeter", ui::At({0.5f, 0.5f}, {0.0f, -22.0f}, {360.0f, 14.0f}));
  if (auto* speedFill = meter->SpeedMeter->fillRect.Get()) {
    speedFill->Owner()->SetName("SpeedFill_img");
    meter->SpeedFill_img = speedFill->Owner()->Get<engine::Image>();
  }
  if (auto* rpmFill = meter->RpmMeter->fillRect.Get()) {
    rpmFill->Owner()->SetName("RpmFill_img");
    meter->RpmFill_img = rpmFill->Owner()->Get<engine::Image>();
  }
  dashboard->rpmBar = meter->RpmMeter;
  if (auto* rpmNumber = dashboard->rpmLabel.Get()) rpmNumber->Owner()->Hide();  // the rev bar shows it
  dashboard->rpmLabel = nullptr;

  // Above the speed readout, so the two never meet.
  engine::Button* start = ui::MakeButton(hud, "EngineStart_Btn", "START ENGINE", ui::At({0.5f, 0.0f}, {0.0f, 330.0f}, ui::kButtonSize));
  ui::KeepClear(start->Owner());
  ui::OnClick(*start, controller, &Parking_Missions_Manager::StartVehicleEngine);
  ui::OnClick(*start, cameraControl, &ParkingCameraControl::EngineStarted);

  // Pause panel: a column sized to its buttons.
  engine::Image* pause = ui::MakeColumnPanel(hud, "PauseScreen", ui::Centered({}, {}));
  ui::KeepClear(pause->Owner());
  ui::MakeLabel(pause->Owner(), "Title", "PAUSED", ui::text_size::Heading, ui::Centered({}, {460.0f, 100.0f}), ui::palette::Text, true);
  Wire(ui::MakeButton(pause->Owner(), "Resume", "RESUME", ui::Centered({}, ui::kButtonSize)), controller, &Parking_Missions_Manager::Resume);
  Wire(ui::MakeButton(pause->Owner(), "Restart", "RESTART", ui::Centered({}, ui::kButtonSize), false), controller, &Parking_Missions_Manager::Restart);
  Wire(ui::MakeButton(pause->Owner(), "Home", "HOME", ui::Centered({}, ui::kButtonSize), false), controller, &Parking_Missions_Manager::Home);
  pause->Owner()->Hide();

  // Win panel: the title, the rewards, then one row of actions; the last mission hides NEXT and
  // the row and the panel close up around RESTART and HOME.
  engine::Image* done = ui::MakeColumnPanel(hud, "MissionCompleteScreen", ui::Centered({}, {}));
  SceneObject* panel = done->Owner();
  ui::KeepClear(panel);
  ui::MakeLabel(panel, "Title", "MISSION COMPLETE", ui::text_size::Heading, ui::Centered({}, {820.0f, 100.0f}), ui::palette::Text, true);
  SceneObject* rewards = ui::MakeRow(panel, "Rewards", ui::Centered({}, {}), 100.0f)->Owner();
  SceneObject* cash = ui::MakeColumn(rewards, "Cash", ui::Centered({}, {}), 0.0f)->Owner();
  ui::MakeLabel(cash, "CashLabel", "CASH", ui::text_size::Body, ui::Centered({}, {300.0f, 60.0f}), ui::palette::TextMuted);
  controller->Cash_Reward_Txt = ui::MakeLabel(cash, "Cash_Reward_Txt", "0", ui::text_size::Heading, ui::Centered({}, {300.0f, 90.0f}));
  SceneObject* diamonds = ui::MakeColumn(rewards, "Diamonds", ui::Centered({}, {}), 0.0f)->Owner();
  ui::MakeLabel(diamonds, "DiamondLabel", "DIAMONDS", ui::text_size::Body, ui::Centered({}, {300.0f, 60.0f}), ui::palette::TextMuted);
  controller->Diamond_Reward_Txt =
      ui::MakeLabel(diamonds, "Diamond_Reward_Txt", "0", ui::text_size::Heading, ui::Centered({}, {300.0f, 90.0f}));
  SceneObject* actions = ui::MakeRow(panel, "Actions", ui::Centered({}, {}), 30.0f)->Owner();
  const engine::Vec2 actionSize{300.0f, ui::kButtonSize.y};
  engine::Button* next = Wire(ui::MakeButton(actions, "NextBtn", "NEXT", ui::Centered({}, actionSize)), controller, &Parking_Missions_Manager::Next);
  Wire(ui::MakeButton(actions, "Restart", "RESTART", ui::Centered({}, actionSize), false), controller, &Parking_Missions_Manager::Restart);
  Wire(ui::MakeButton(actions, "Home", "HOME", ui::Centered({}, actionSize), false), controller, &Parking_Missions_Manager::Home);
  panel->Hide();

  engine::Image* failedPanel = ui::MakePanel(hud, "MissionFailedScreen", ui::Centered({0.0f, 0.0f}, {900.0f, 600.0f}), ui::palette::Panel);
  ui::KeepClear(failedPanel->Owner());
  failedPanel->Owner()->Hide();

  SceneObject* speedParticles = ui::MakeFill(canvas, "speedParticles");
  for (int i = 0; i < 8; ++i) {
    engine::Image* streak = ui::MakePanel(speedParticles, fmt::format("Streak_{}", i),
                                          ui::At({i % 2 ? 0.08f : 0.92f, 0.1f + 0.1f * i}, {0.0f, 0.0f}, {160.0f, 6.0f}),
                                          engine::Color{1.0f, 1.0f, 1.0f, 0.6f});
    streak->raycastTarget = false;
  }
  speedParticles->Hide();

  SceneObject* missions = e.CreateObject("Missions");
  for (size_t i = 0; i < layouts.size(); ++i) controller->Missions.emplace_back(Mission(missions, layouts[i], static_cast<int>(i)));
  controller->VictoryEffects = victory;
  controller->speedParticles = speedParticles;
  controller->PlayerCamera = follow;
  controller->PlayerControls = controls;
  controller->MissionCompleteScreen = panel;
  controller->MissionFailedScreen = failedPanel->Owner();
  controller->EngineStart_Btn = start;
  controller->NextBtn = next;
  controller->PauseScreen = pause->Owner();
  controller->ParkingFillEffect = fill;
  controller->GameplayMusic = music;
  controller->ParkingTune = tune;
  controller->FinishPoint_Music = win;
  controller->FailedAudio = failed;
  controller->ImpactAudio = impact;
  Guidance(canvas, controller);

  // Adaptive quality, with its one-line readout along the top edge, above the mission intro and
  // clear of the centred panels (outside the controls, so it stays up in the pause too).
  auto* adaptive = e.CreateObject("AdaptiveQuality")->Add<AdaptiveQuality>();
  adaptive->TargetFPS_min = 30.0f;
  adaptive->TargetFPS_max = 50.0f;
  adaptive->ShowDebugLog = true;
  engine::Image* debugger = ui::MakePanel(hud, "Debugger", ui::At({0.5f, 1.0f}, {0.0f, -30.0f}, {470.0f, 44.0f}), ui::palette::HudPlate);
  debugger->raycastTarget = false;
  ui::KeepClear(debugger->Owner())->moveUpDown = false;
  debugger->Owner()->Get<ui::PanelLook>()->cornerRadius = 12.0f;
  ui::MakeLabel(debugger->Owner(), "FPSDisplay", "", ui::text_size::Caption, ui::Centered({-150.0f, 0.0f}, {140.0f, 40.0f}),
                ui::palette::Text)->Owner()->Add<FPSDisplay>();
  ui::MakeLabel(debugger->Owner(), "QualityDetector", "", ui::text_size::Caption, ui::Centered({75.0f, 0.0f}, {300.0f, 40.0f}),
                ui::palette::Text)->Owner()->Add<QualityDetector>();
  adaptive->Debugger = debugger->Owner();
  debugger->Owner()->Hide();

  AddLoader();
}

}  // namespace backlot::content
