/*
 * Builds the stunt scene in one pass of BuildStunts: light and ground, cameras, sounds, the
 * driving screen, the panels and the cash collector. The small helpers above it make single
 * pieces. The pieces meet in StuntsMissionManager, whose fields receive the objects once they
 * exist, and the buttons call back into it, the stopwatch and the camera control. Course templates
 * are registered near the start and handed to the controller by index near the end. Panels that
 * wait for an event are built complete and then hidden, so showing one takes a single call on its
 * root.
 */
#include "content/Gameplay_Stunts.h"

#include "content/AdsObject.h"
#include "content/ArtKit.h"
#include "content/Gameplay_Parking.h"
#include "content/LoaderPanel.h"
#include "content/Scenery.h"
#include "content/Scenes.h"
#include "content/StuntCourse.h"
#include "content/UiKit.h"
#include "modes/Cashcollectorstunts.h"
#include "modes/StuntsMissionManager.h"
#include "modes/TimeManager.h"
#include "modes/starFxController.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/MobileControls.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleDashboard.h"

#include <fmt/format.h>

namespace backlot::content {

using engine::SceneObject;
using engine::Vec3;

namespace {

// Gives the new child object one source, set up but not started: the caller must set playOnWake,
// as the music does, or keep the pointer so that something can play it later. `group` names a
// group of the main mixer, here "Music" or "Sfx".
engine::AudioSource* Sound(SceneObject* parent, const char* name, const char* clip, const char* group, bool loop) {
  auto* s = engine::Eng().CreateObject(name, parent)->Add<engine::AudioSource>();
  s->clip = engine::Eng().GetService<engine::AudioClips>().Get(clip);
  s->loop = loop;
  s->outputGroup = engine::Eng().GetService<engine::AudioMixers>().Main().FindGroup(group);
  return s;
}

// Hands the button back so that making and wiring can nest in one expression and the result can
// still be kept, as for NEXT. The handler must take no arguments.
engine::Button* Wire(engine::Button* button, StuntsMissionManager* controller, void (StuntsMissionManager::*handler)()) {
  ui::OnClick(*button, controller, handler);
  return button;
}

// The touch pads in the kit's colours, as on the parking screen.
void StyleDrivingPads(engine::MobileControls& pads) {
  for (const auto& pad : {pads.leftButton, pads.rightButton, pads.steeringWheel, pads.throttleButton, pads.brakeButton,
                          pads.handbrakeButton, pads.boostButton, pads.changeCameraButton}) {
    SceneObject* o = pad.Get();
    // A pad reference can resolve to nothing, and that pad is skipped.
    if (!o) continue;
    if (auto* face = o->Get<engine::Image>()) face->color = ui::palette::HudPlate;
    o->Add<ui::PanelLook>()->dropShadow = false;
    for (auto* caption : o->GetAllInChildren<engine::Text>(true)) caption->color = ui::palette::Text;
  }
}

// The land far below the courses: seen, never reached (the fail volumes lie above it).
void Valley() {
  SceneObject* o = engine::Eng().CreateObject("Valley");
  // With a 1600 by 1600 plane centred 450 ahead of the origin, the ground runs from z = -350 to z
  // = 1250 and 800 to either side. A course laid out beyond that would show the plane's edge.
  o->GetTransform().SetPosition({0.0f, -60.0f, 450.0f});
  auto* r = o->Add<engine::Renderer>();
  r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(engine::MeshKind::Plane, {1600.0f, 1.0f, 1600.0f});
  r->sharedMaterials = {art::Material(art::Surface::Grass)};
  r->castShadows = false;
}

// The collector the course fits to the spawned car, with its confetti: a burst of bright bits
// around the car.
void CashCollector() {
  SceneObject* o = engine::Eng().CreateObject("Cashcollectorstunts");
  // A trigger reports overlaps without pushing the car. The unit size is a starting value, since
  // the box is fitted to the car later.
  o->Add<engine::BoxCollider>(Vec3(1.0f))->SetTrigger(true);
  auto* collector = o->Add<Cashcollectorstunts>();
  SceneObject* confetti = engine::Eng().CreateObject("confetti", o);
  // Two materials are made once and shared by the ten bits, so a change of colour here reaches
  // five bits at a time.
  const auto gold = engine::Material::Create("StuntConfettiGold");
  gold->SetColor({1.0f, 0.8f, 0.15f, 1.0f});
  const auto blue = engine::Material::Create("StuntConfettiBlue");
  blue->SetColor({0.25f, 0.6f, 1.0f, 1.0f});
  for (int i = 0; i < 10; ++i) {
    SceneObject* bit = engine::Eng().CreateObject(fmt::format("Bit_{}", i), confetti);
    const float a = static_cast<float>(i) * 0.628f;
    // The step of 0.628 radians is a tenth of a full turn, so ten bits close the ring evenly: bit
    // 0 stands at z = 2.4, bit 5 opposite at about z = -2.4. The ring is an ellipse, longer along
    // z than across, and i % 3 sets heights of 2.0, 2.2 and 2.4.
    bit->GetTransform().SetLocalPosition({std::sin(a) * 1.6f, 2.0f + 0.2f * static_cast<float>(i % 3), std::cos(a) * 2.4f});
    auto* r = bit->Add<engine::Renderer>();
    r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(engine::MeshKind::Box, Vec3(0.18f));
    r->sharedMaterials = {i % 2 ? blue : gold};
    // The end angles are whole turns, one about x and two about y, so a repeat starts from the
    // same pose without a jump. Durations run from 1.0 to 1.9, which keeps the bits out of step
    // with one another.
    auto* rise = bit->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Rotate, Vec3(0.0f), Vec3(360.0f, 720.0f, 0.0f),
                                                  1.0f + 0.1f * static_cast<float>(i));
    rise->loops = -1;
  }
  collector->confetti = confetti;
}

}  // namespace

void BuildStunts(engine::Scene&) {
  engine::Engine& e = engine::Eng();
  AddAdsObject();
  RegisterStuntCourses(e);
  // The size of this list decides how many templates the controller receives at the end.
  const auto& courses = LoadedStuntCourses();

  art::ApplyOutdoorLook(e.GetService<engine::RenderSettings>());
  SceneObject* sun = e.CreateObject("Sun");
  // For a directional light the rotation alone shapes the lighting: 50 degrees down and 30 degrees
  // round. The position has no effect on it.
  sun->GetTransform().SetPose({0.0f, 60.0f, 0.0f}, engine::FromEuler({50.0f, 30.0f, 0.0f}));
  auto* light = sun->Add<engine::Light>();
  light->type = engine::LightType::Directional;
  light->shadows = true;
  Valley();

  engine::VehicleCamera* follow = engine::BuildVehicleCamera(nullptr, "PlayerCamera");
  // The follow camera carries the reference to the cinematic one, so the controller, which is
  // handed just `follow`, can reach both through it.
  follow->cinematicCamera = e.CreateObject("CinematicCameraSystem")->Add<engine::CinematicCamera>();

  SceneObject* audio = e.CreateObject("StuntsAudio");
  engine::AudioSource* music = Sound(audio, "GameplayMusic", "music_gameplay", "Music", true);
  // The music is the one source that starts by itself. The other four stay silent until they are
  // played through the controller's fields, set at the end of this function.
  music->playOnWake = true;
  // Not looped, whatever the clip is called: the sound ends when the clip does.
  engine::AudioSource* engineStart = Sound(audio, "EngineStart", "engine_loop", "Sfx", false);
  engine::AudioSource* horn = Sound(audio, "FinishPoint_Horn", "horn", "Sfx", false);
  engine::AudioSource* win = Sound(audio, "FinishPoint_Music", "fanfare_win", "Music", false);
  engine::AudioSource* failed = Sound(audio, "FailedAudio", "fail", "Sfx", false);

  // The driving screen: everything in a safe area clear of the banner strips.
  SceneObject* canvas = ui::MakeCanvas("StuntsCanvas");
  SceneObject* hud = ui::MakeSafeArea(canvas, "HudSafeArea");

  // The stopwatch and the distance readout on one plate, shown from the start.
  SceneObject* gameplayUi = ui::MakeFill(hud, "StuntsGameplayUI");
  // Anchored to the middle of the top edge. With its centre 115 units down and a height of 180,
  // the plate covers the strip from 25 to 205 units below the edge.
  engine::Image* plate =
      ui::MakePanel(gameplayUi, "ReadoutPlate", ui::At({0.5f, 1.0f}, {0.0f, -115.0f}, {440.0f, 180.0f}), ui::palette::HudPlate);
  // Plates and decorations on this screen give up the raycast so that a touch passes through them
  // to the controls.
  plate->raycastTarget = false;
  ui::KeepClear(plate->Owner())->moveUpDown = false;  // below it lies the engine-start button
  SceneObject* timerUi = ui::MakeRect(plate->Owner(), "TimerUI", ui::At({0.5f, 1.0f}, {0.0f, -55.0f}, {300.0f, 100.0f}));
  // Minutes and seconds are separate labels with a fixed colon between them, because the stopwatch
  // has one text field for each.
  engine::Text* minutes = ui::MakeLabel(timerUi, "minuteTxt", "00", ui::text_size::Heading,
                                        ui::Centered({-70.0f, 0.0f}, {110.0f, 90.0f}), ui::palette::Text, true);
  ui::MakeLabel(timerUi, "Colon", ":", ui::text_size::Heading, ui::Centered({0.0f, 0.0f}, {24.0f, 90.0f}), ui::palette::Text, true);
  engine::Text* seconds = ui::MakeLabel(timerUi, "secondTxt", "00", ui::text_size::Heading,
                                        ui::Centered({70.0f, 0.0f}, {110.0f, 90.0f}), ui::palette::Text, true);
  // No pointer is kept to this label, so code that writes the distance has to find it by name. It
  // stays blank until then.
  ui::MakeLabel(plate->Owner(), "distance", "", ui::text_size::Body, ui::At({0.5f, 0.0f}, {0.0f, 38.0f}, {420.0f, 60.0f}));

  // The driving controls share this parent, so the controller can show or hide them together
  // through one field.
  SceneObject* controls = ui::MakeFill(hud, "PlayerControls");
  // Made before the dashboard so that it is drawn behind the readings.
  ui::MakePanel(controls, "SpeedPlate", ui::At({0.5f, 0.0f}, {0.0f, 125.0f}, {440.0f, 190.0f}), ui::palette::HudPlate)
      ->raycastTarget = false;
  engine::BuildDashboard(controls);
  engine::MobileControls* pads = engine::BuildMobileControls(controls);
  StyleDrivingPads(*pads);
  // The scene has its own ApplyNOS and ChangeCamera buttons, wired to the controller and the
  // camera control below, so the pads' versions are hidden to avoid two buttons for one action.
  for (const auto& pad : {pads->boostButton, pads->changeCameraButton})
    if (SceneObject* o = pad.Get()) o->Hide();

  // Attached to the canvas rather than the safe area, so the confetti can fall across the full
  // screen.
  SceneObject* victory = ui::MakeFill(canvas, "VictoryEffects");
  for (int i = 0; i < 8; ++i) {
    // The anchors spread eight bits from 0.10 to 0.87 of the width. Each starts 40 units above the
    // top edge, out of sight, which is also where its fall begins.
    engine::Image* bit = ui::MakePanel(victory, fmt::format("Confetti_{}", i),
                                       ui::At({0.1f + 0.11f * i, 1.0f}, {0.0f, 40.0f}, {36.0f, 36.0f}),
                                       i % 2 ? ui::palette::Accent : ui::palette::Highlight);
    bit->raycastTarget = false;
    // The fall covers 1160 units in 2.2 to 3.95, a little slower for each bit, so the bits do not
    // come down as one line.
    auto* fall = bit->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Move, Vec3(0.0f, 40.0f, 0.0f),
                                                           Vec3(0.0f, -1120.0f, 0.0f), 2.2f + 0.25f * i);
    fall->loops = -1;
  }
  victory->Hide();

  // The controller stands at the world's origin: the running course is laid out from there, so
  // the hammers and spinners turn about the world's forward axis across its roads.
  SceneObject* controllerObject = e.CreateObject("StuntsMissionManager");
  auto* controller = controllerObject->Add<StuntsMissionManager>();
  // The camera control is the parking mode's component, reused here on the controller's own
  // object.
  auto* cameraControl = controllerObject->Add<ParkingCameraControl>();
  auto* watch = e.CreateObject("TimeManager")->Add<TimeManager>();
  watch->TimerUI = timerUi;
  watch->minuteTxt = minutes;
  watch->secondTxt = seconds;

  Wire(ui::MakeButton(controls, "Pause", "II", ui::At({1.0f, 1.0f}, {-110.0f, -90.0f}, {140.0f, 120.0f}), false), controller,
       &StuntsMissionManager::Pause);
  Wire(ui::MakeButton(controls, "ApplyNOS", "NOS", ui::At({1.0f, 0.0f}, {-540.0f, 110.0f}, {170.0f, 140.0f})), controller,
       &StuntsMissionManager::ApplyNOS);
  ui::OnClick(*ui::MakeButton(controls, "ChangeCamera", "VIEW", ui::At({1.0f, 1.0f}, {-290.0f, -90.0f}, {180.0f, 120.0f}), false),
              cameraControl, &ParkingCameraControl::ChangeCamera);

  // The engine start begins the run: controls on, the stopwatch counting, the camera behind the car.
  engine::Button* start = ui::MakeButton(hud, "EngineStart_Btn", "START ENGINE", ui::At({0.5f, 0.0f}, {0.0f, 330.0f}, ui::kButtonSize));
  ui::KeepClear(start->Owner());
  ui::OnClick(*start, controller, &StuntsMissionManager::StartVehicleEngine);
  ui::OnClick(*start, watch, &TimeManager::startTimer);
  ui::OnClick(*start, cameraControl, &ParkingCameraControl::EngineStarted);

  // The empty size is deliberate: a column panel takes its size from the rows put into it.
  engine::Image* pause = ui::MakeColumnPanel(hud, "PauseScreen", ui::Centered({}, {}));
  ui::KeepClear(pause->Owner());
  ui::MakeLabel(pause->Owner(), "Title", "PAUSED", ui::text_size::Heading, ui::Centered({}, {460.0f, 100.0f}), ui::palette::Text, true);
  Wire(ui::MakeButton(pause->Owner(), "Resume", "RESUME", ui::Centered({}, ui::kButtonSize)), controller, &StuntsMissionManager::Resume);
  Wire(ui::MakeButton(pause->Owner(), "Restart", "RESTART", ui::Centered({}, ui::kButtonSize), false), controller,
       &StuntsMissionManager::Restart);
  Wire(ui::MakeButton(pause->Owner(), "Home", "HOME", ui::Centered({}, ui::kButtonSize), false), controller, &StuntsMissionManager::Home);
  pause->Owner()->Hide();

  // Completion panel: title, the star row, the rewards and the actions.
  engine::Image* done = ui::MakeColumnPanel(hud, "MissionCompleteScreen", ui::Centered({}, {}));
  SceneObject* panel = done->Owner();
  ui::KeepClear(panel);
  ui::MakeLabel(panel, "Title", "COURSE COMPLETE", ui::text_size::Heading, ui::Centered({}, {820.0f, 100.0f}), ui::palette::Text, true);
  SceneObject* starRow = ui::MakeRow(panel, "starFx", ui::Centered({}, {}), 40.0f)->Owner();
  auto* stars = starRow->Add<starFxController>();
  stars->delay = 0.5f;
  for (int i = 0; i < 3; ++i) {
    // The gold star is a child of its dark slot. Hiding the star leaves the slot in place, so the
    // row keeps its width and an unearned star shows as an empty plate.
    engine::Image* slot = ui::MakePanel(starRow, fmt::format("StarSlot_{}", i), ui::Centered({}, {110.0f, 110.0f}), ui::palette::HudPlate);
    slot->raycastTarget = false;
    engine::Image* star = ui::MakePanel(slot->Owner(), fmt::format("starFX_{}", i), ui::Centered({}, {90.0f, 90.0f}),
                                        engine::Color{1.0f, 0.78f, 0.12f, 1.0f});  // gold
    star->raycastTarget = false;
    ui::MakeLabel(star->Owner(), "Mark", "*", ui::text_size::Heading, ui::Centered({}, {90.0f, 90.0f}), ui::palette::TextOnAccent, true);
    auto* pop = star->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(0.3f), Vec3(1.0f), 0.3f, "Pop");
    (void)pop;
    // Stars are added from left to right, so index 0 in starFX is the leftmost.
    stars->starFX.emplace_back(star->Owner());
  }
  // The star row goes to the stopwatch, not to the mission controller.
  watch->starFx = stars;
  SceneObject* rewards = ui::MakeRow(panel, "Rewards", ui::Centered({}, {}), 100.0f)->Owner();
  SceneObject* cash = ui::MakeColumn(rewards, "Cash", ui::Centered({}, {}), 0.0f)->Owner();
  ui::MakeLabel(cash, "CashLabel", "CASH", ui::text_size::Body, ui::Centered({}, {300.0f, 60.0f}), ui::palette::TextMuted);
  controller->Cash_Reward_Txt = ui::MakeLabel(cash, "Cash_Reward_Txt", "0", ui::text_size::Heading, ui::Centered({}, {300.0f, 90.0f}));
  SceneObject* diamonds = ui::MakeColumn(rewards, "Diamonds", ui::Centered({}, {}), 0.0f)->Owner();
  ui::MakeLabel(diamonds, "DiamondLabel", "DIAMONDS", ui::text_size::Body, ui::Centered({}, {300.0f, 60.0f}), ui::palette::TextMuted);
  controller->Diamond_Reward_Txt =
      ui::MakeLabel(diamonds, "Diamond_Reward_Txt", "0", ui::text_size::Heading, ui::Centered({}, {300.0f, 90.0f}));
  SceneObject* actions = ui::MakeRow(panel, "Actions", ui::Centered({}, {}), 30.0f)->Owner();
  // Three buttons of 300 with two gaps of 30 make a row 960 wide. The fail panel uses the same
  // size for its two.
  const engine::Vec2 actionSize{300.0f, ui::kButtonSize.y};
  engine::Button* next = Wire(ui::MakeButton(actions, "NextBtn", "NEXT", ui::Centered({}, actionSize)), controller, &StuntsMissionManager::Next);
  Wire(ui::MakeButton(actions, "Restart", "RESTART", ui::Centered({}, actionSize), false), controller, &StuntsMissionManager::Restart);
  Wire(ui::MakeButton(actions, "Home", "HOME", ui::Centered({}, actionSize), false), controller, &StuntsMissionManager::Home);
  panel->Hide();

  // Fail panel: what happened and the two ways out; it drops in when shown.
  engine::Image* failedPanel = ui::MakeColumnPanel(hud, "MissionFailedScreen", ui::Centered({}, {}));
  SceneObject* fail = failedPanel->Owner();
  ui::KeepClear(fail);
  ui::MakeLabel(fail, "Title", "YOU FELL", ui::text_size::Heading, ui::Centered({}, {640.0f, 100.0f}), ui::palette::Text, true);
  SceneObject* failActions = ui::MakeRow(fail, "Actions", ui::Centered({}, {}), 30.0f)->Owner();
  Wire(ui::MakeButton(failActions, "Restart", "RESTART", ui::Centered({}, actionSize)), controller, &StuntsMissionManager::Restart);
  Wire(ui::MakeButton(failActions, "Home", "HOME", ui::Centered({}, actionSize), false), controller, &StuntsMissionManager::Home);
  auto* drop = fail->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(0.8f), Vec3(1.0f), 0.25f, "Drop");
  (void)drop;
  fail->Hide();

  // Made after the HUD on the same canvas, so the streaks are drawn over it. That is why they must
  // not take touches.
  SceneObject* speedParticles = ui::MakeFill(canvas, "speedParticles");
  for (int i = 0; i < 8; ++i) {
    // Odd streaks stand at 0.08 of the width and even ones at 0.92, leaving the middle of the road
    // clear. Heights climb from 0.1 to 0.8.
    engine::Image* streak = ui::MakePanel(speedParticles, fmt::format("Streak_{}", i),
                                          ui::At({i % 2 ? 0.08f : 0.92f, 0.1f + 0.1f * i}, {0.0f, 0.0f}, {160.0f, 6.0f}),
                                          engine::Color{1.0f, 1.0f, 1.0f, 0.6f});
    streak->raycastTarget = false;
  }
  speedParticles->Hide();

  CashCollector();

  // Template i belongs to course i, the same index the menu's stunt list passes on when an entry
  // is tapped. Reordering one side without the other would start the wrong course.
  for (size_t i = 0; i < courses.size(); ++i) controller->Missions.push_back(TemplateRef{StuntCourseTemplate(static_cast<int>(i))});
  // The handover comes last because each value assigned here was made above. A new object the
  // controller needs has to be assigned here too.
  controller->VictoryEffects = victory;
  controller->speedParticles = speedParticles;
  controller->PlayerCamera = follow;
  controller->StuntsGameplayUI = gameplayUi;
  controller->PlayerControls = controls;
  controller->MissionCompleteScreen = panel;
  controller->MissionFailedScreen = fail;
  controller->EngineStart_Btn = start;
  controller->NextBtn = next;
  controller->PauseScreen = pause->Owner();
  controller->EngineStart = engineStart;
  controller->GameplayMusic = music;
  controller->FinishPoint_Horn = horn;
  controller->FinishPoint_Music = win;
  controller->FailedAudio = failed;

  AddMiniMap(nullptr, 0.17f);  // under the view and pause buttons
  AddLoader();
}

}  // namespace backlot::content
