/*
 * Assembles the playable city scene: light, world, roads, named places, controller, sounds,
 * screen, speed cameras and traffic. BuildCity runs the steps in dependency order and shares the
 * results through Gameplay_Handler, whose public pointers the helpers fill with the objects they
 * make. The group objects are created empty first, so that the controller and the builders that
 * fill them hold the same ones. CityTrafficDataOf finds the same places again by object name in a
 * scene, and InstallCityLinks lets the settings and billboard code reach whichever city is
 * current.
 */
#include "content/Gameplay_City.h"

#include "content/AdsObject.h"
#include "content/ArtKit.h"
#include "content/CityScenery.h"
#include "content/CitySpeedCameras.h"
#include "content/CityStreetLife.h"
#include "content/CityTraffic.h"
#include "content/CityWorld.h"
#include "content/Gameplay_Parking.h"
#include "content/LoaderPanel.h"
#include "content/Scenes.h"
#include "content/UiKit.h"
#include "modes/Gameplay_Handler.h"
#include "modes/SpeedMeterContainer.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Synth.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "platform/vehicle/MobileControls.h"
#include "platform/vehicle/RoadGraph.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "scenery/ImageLookAt.h"
#include "settings/AdaptiveQuality.h"
#include "shell/LoadingManager.h"

#include <fmt/format.h>

#include <memory>
#include <span>
#include <string>
#include <tuple>

namespace backlot::content {

using engine::SceneObject;
using engine::Vec3;

namespace {

// The pose is local, so a point is placed relative to its parent; with no parent the position is
// the world position.
SceneObject* Point(SceneObject* parent, std::string name, Vec3 at, float yaw = 0.0f) {
  SceneObject* o = engine::Eng().CreateObject(std::move(name), parent);
  o->GetTransform().SetLocalPose(at, engine::FromEuler({0.0f, yaw, 0.0f}));
  return o;
}

// --- sounds ----------------------------------------------------------------------------------------

// A short call: a falling voiced glide (saw) with a breath of noise; `pitch` Hz at its start.
std::shared_ptr<engine::AudioClip> Voice(const std::string& name, float pitch, float fall, float seconds, uint64_t seed) {
  using namespace engine::synth;
  // The glide runs from the given pitch to pitch * fall. A quieter sine an octave above and a
  // little noise are then mixed into the same samples, with the same envelope so that the three
  // start and stop together.
  Samples s = Sweep(pitch, pitch * fall, seconds, Wave::Saw, 0.38f, {0.02f, 0.1f});
  Mix(s, Sweep(pitch * 2.0f, pitch * fall * 2.0f, seconds, Wave::Sine, 0.12f, {0.02f, 0.1f}));
  Mix(s, Noise(seconds, 0.07f, {0.02f, 0.1f}, 0.35f, seed));
  return std::make_shared<engine::AudioClip>(name, std::move(s));
}

// The built-in voice first, then two of the city's own (a higher, shorter shout and a lower, rising one).
struct VoiceRecipe {
  const char* name;
  // The end pitch is the start times fall, so a value below 1 falls and one above 1 rises: 230 Hz
  // at 0.55 ends at 126.5 Hz, and 140 Hz at 1.25 ends at 175 Hz.
  float pitch, fall, seconds;
};
constexpr VoiceRecipe kMen[] = {{"voice_male_2", 230.0f, 0.55f, 0.3f}, {"voice_male_3", 140.0f, 1.25f, 0.45f}};
constexpr VoiceRecipe kWomen[] = {{"voice_female_2", 470.0f, 0.6f, 0.28f}, {"voice_female_3", 300.0f, 1.3f, 0.42f}};

// Returns the clips in the order of CityVoiceClips, making those that have a recipe and are not
// registered yet. The first name has no recipe, so it is only fetched, never made here. The seed
// advances once for each clip made: a first run uses 81 and 82 for the men and 91 and 92 for the
// women, which gives each voice its own noise.
std::vector<std::shared_ptr<engine::AudioClip>> Voices(bool female) {
  auto& clips = engine::Eng().GetService<engine::AudioClips>();
  std::vector<std::shared_ptr<engine::AudioClip>> out;
  uint64_t seed = female ? 90 : 80;
  for (const std::string& name : CityVoiceClips(female)) {
    if (!clips.Has(name))
      for (const VoiceRecipe& r : female ? std::span<const VoiceRecipe>(kWomen) : std::span<const VoiceRecipe>(kMen))
        if (name == r.name) clips.Register(Voice(name, r.pitch, r.fall, r.seconds, ++seed));
    out.push_back(clips.Get(name));
  }
  return out;
}

// A null clip name leaves the source without a clip, as for StreetFx. The mixer group is looked up
// by name, so the name must match one in the main mixer.
engine::AudioSource* Sound(SceneObject* parent, const char* name, const char* clip, const char* group, bool loop = false) {
  auto* s = engine::Eng().CreateObject(name, parent)->Add<engine::AudioSource>();
  if (clip) s->clip = engine::Eng().GetService<engine::AudioClips>().Get(clip);
  s->loop = loop;
  s->outputGroup = engine::Eng().GetService<engine::AudioMixers>().Main().FindGroup(group);
  return s;
}

void Sounds(Gameplay_Handler& c) {
  SceneObject* audio = engine::Eng().CreateObject("CityAudio");
  engine::AudioSource* music = Sound(audio, "GameplayMusic", "music_gameplay", "Music", true);
  // The music is the one source here that loops and starts by itself; the others are left for the
  // controller to play.
  music->playOnWake = true;
  c.GameplayMusic = music;
  c.EngineStart = Sound(audio, "EngineStart", "beep", "Sfx");
  c.StreetFx = Sound(audio, "StreetFx", nullptr, "Sfx");
  c.Sfx = Sound(audio, "Sfx", "click", "Sfx");
  c.PeopleDeathFx = Sound(audio, "PeopleDeathFx", "crash", "Sfx");
  c.FlashAudio = Sound(audio, "FlashAudio", "camera_flash", "Sfx");
  c.SpeedCamSuccess_Sfx = Sound(audio, "SpeedCamSuccess_Sfx", "coin", "Sfx");
  c.SpeedCamSuccess_Music = Sound(audio, "SpeedCamSuccess_Music", "fanfare_win", "Music");
  c.MenFx = Voices(false);
  c.WomenFx = Voices(true);
}

// --- the driving screen ---------------------------------------------------------------------------

engine::Button* Button(SceneObject* parent, const char* name, const char* caption, ui::Place place, Gameplay_Handler* c,
                       void (Gameplay_Handler::*handler)(), bool accent = false) {
  engine::Button* b = ui::MakeButton(parent, name, caption, place, accent);
  ui::OnClick(*b, c, handler);
  return b;
}

// Adds the speed and rev bars and takes the revs over from the dashboard's number. The dashboard
// must already be built, because its rev bar and label pointers are changed here.
void SpeedGauge(SceneObject* controls, engine::VehicleDashboard* dashboard) {
  engine::Image* plate = ui::MakePanel(controls, "SpeedMeterContainer", ui::At({0.0f, 1.0f}, {240.0f, -90.0f}, {400.0f, 120.0f}),
                                       ui::palette::HudPlate);
  // The plate is only a backing, so it must not catch taps meant for the controls under it.
  plate->raycastTarget = false;
  SceneObject* gauge = plate->Owner();
  ui::KeepClear(gauge)->moveUpDown = false;
  auto* meter = gauge->Add<SpeedMeterContainer>();
  meter->SpeedMeter = ui::MakeProgressBar(gauge, "SpeedMeter", ui::At({0.5f, 0.5f}, {0.0f, 18.0f}, {360.0f, 26.0f}));
  meter->RpmMeter = ui::MakeProgressBar(gauge, "RpmMeter", ui::At({0.5f, 0.5f}, {0.0f, -22.0f}, {360.0f, 14.0f}));
  // The fill image is reached through the bar's own fill rectangle. A bar without one leaves the
  // meter's image pointer unset.
  if (auto* fill = meter->SpeedMeter->fillRect.Get()) {
    fill->Owner()->SetName("SpeedFill_img");
    meter->SpeedFill_img = fill->Owner()->Get<engine::Image>();
  }
  if (auto* fill = meter->RpmMeter->fillRect.Get()) {
    fill->Owner()->SetName("RpmFill_img");
    meter->RpmFill_img = fill->Owner()->Get<engine::Image>();
  }
  dashboard->rpmBar = meter->RpmMeter;
  // The label is hidden while the pointer still leads to it; clearing the pointer first would
  // leave the number on the screen.
  if (auto* rpmNumber = dashboard->rpmLabel.Get()) rpmNumber->Owner()->Hide();  // the rev bar shows it
  dashboard->rpmLabel = nullptr;
}

// Builds the screen in two layers. What belongs to driving goes under the pads' object, so the
// controller can show or hide it all through MobileControls. The start button, the pause screen
// and the speed camera panels sit beside it under the safe area and stay independent of that
// switch.
void Screen(Gameplay_Handler& c, ParkingCameraControl* camera) {
  SceneObject* canvas = ui::MakeCanvas("CityCanvas");
  SceneObject* hud = ui::MakeSafeArea(canvas, "HudSafeArea");

  // The driving controls: the pads, the readouts and the buttons of the drive.
  engine::MobileControls* pads = engine::BuildMobileControls(hud);
  SceneObject* controls = pads->Owner();
  // Both pads may be absent, hence the null check.
  for (const auto& pad : {pads->boostButton, pads->changeCameraButton})
    if (SceneObject* o = pad.Get()) o->Hide();  // the view has its own button, beside the pause
  ui::MakePanel(controls, "SpeedPlate", ui::At({0.5f, 0.0f}, {0.0f, 125.0f}, {440.0f, 190.0f}), ui::palette::HudPlate)->raycastTarget = false;
  engine::VehicleDashboard* dashboard = engine::BuildDashboard(controls);
  SpeedGauge(controls, dashboard);
  Button(controls, "Pause_Btn", "II", ui::At({1.0f, 1.0f}, {-110.0f, -90.0f}, {140.0f, 120.0f}), &c, &Gameplay_Handler::Pause_Btn);
  ui::OnClick(*ui::MakeButton(controls, "ChangeCamera", "VIEW", ui::At({1.0f, 1.0f}, {-290.0f, -90.0f}, {180.0f, 120.0f}), false), camera,
              &ParkingCameraControl::ChangeCamera);
  // The lights: two small buttons under the readouts, their captions in the caption size.
  for (auto [name, caption, y, handler] : {std::tuple{"ToggleVehicleLightsON", "LIGHTS ON", -330.0f, &Gameplay_Handler::ToggleVehicleLightsON},
                                           std::tuple{"ToggleVehicleLightsOFF", "LIGHTS OFF", -450.0f, &Gameplay_Handler::ToggleVehicleLightsOFF}}) {
    // The two buttons are 100 high and their places 120 apart, which leaves a gap of 20 between
    // them.
    engine::Button* b = Button(controls, name, caption, ui::At({0.0f, 1.0f}, {170.0f, y}, {300.0f, 100.0f}), &c, handler);
    for (auto* text : b->Owner()->GetAllInChildren<engine::Text>(true)) text->fontSize = ui::text_size::Caption;
  }
  engine::Image* distancePlate =
      ui::MakePanel(controls, "DistancePlate", ui::At({0.0f, 1.0f}, {240.0f, -205.0f}, {400.0f, 90.0f}), ui::palette::HudPlate);
  distancePlate->raycastTarget = false;
  ui::KeepClear(distancePlate->Owner())->moveUpDown = false;
  c.DistanceTravelled_Text = ui::MakeLabel(distancePlate->Owner(), "DistanceTravelled_Text", "0 M", ui::text_size::Body,
                                           ui::Centered({}, {380.0f, 80.0f}), ui::palette::Text, true);
  // Handed over as one object, so anything parented to the controls above goes with it when it is
  // hidden.
  c.MobileControls = controls;

  engine::Button* start = ui::MakeButton(hud, "EngineStart_Btn", "START ENGINE", ui::At({0.5f, 0.0f}, {0.0f, 330.0f}, ui::kButtonSize));
  ui::KeepClear(start->Owner());
  // One tap has three separate listeners: the controller starts the engine, the camera control is
  // told of it, and the chase begins. Removing one leaves the other two working.
  ui::OnClick(*start, &c, &Gameplay_Handler::StartVehicleEngine);
  ui::OnClick(*start, camera, &ParkingCameraControl::EngineStarted);
  ui::OnClick(*start, &c, &Gameplay_Handler::startPoliceChase);  // the chase starts as the player drives off
  c.EngineStart_Btn = start;

  engine::Image* pause = ui::MakeColumnPanel(hud, "PauseScreen", ui::Centered({}, {}));
  ui::KeepClear(pause->Owner());
  ui::MakeLabel(pause->Owner(), "Title", "PAUSED", ui::text_size::Heading, ui::Centered({}, {460.0f, 100.0f}), ui::palette::Text, true);
  // The three buttons ask for the same centre and size; it is the column that spreads them out.
  Button(pause->Owner(), "ResumeBtn", "RESUME", ui::Centered({}, ui::kButtonSize), &c, &Gameplay_Handler::ResumeBtn, true);
  Button(pause->Owner(), "Restart", "RESTART", ui::Centered({}, ui::kButtonSize), &c, &Gameplay_Handler::Restart);
  Button(pause->Owner(), "HomeBtn", "HOME", ui::Centered({}, ui::kButtonSize), &c, &Gameplay_Handler::HomeBtn);
  pause->Owner()->Hide();
  c.PauseScreen = pause->Owner();

  // The speed cameras' panels (their sequences come with the cameras): a failure banner, the
  // flash and the success panel, all hidden.
  engine::Image* failed = ui::MakePanel(hud, "SpeedCamFailedAnim", ui::At({0.5f, 1.0f}, {0.0f, -330.0f}, {760.0f, 150.0f}));
  c.SpeedCamCurrentSpeedText = ui::MakeLabel(failed->Owner(), "SpeedCamCurrentSpeedText", "", ui::text_size::Body,
                                             ui::At({0.25f, 0.5f}, {}, {340.0f, 90.0f}));
  c.SpeedCamRequiredSpeedText = ui::MakeLabel(failed->Owner(), "SpeedCamRequiredSpeedText", "", ui::text_size::Body,
                                              ui::At({0.75f, 0.5f}, {}, {340.0f, 90.0f}));
  failed->Owner()->Hide();
  c.SpeedCamFailedAnim = failed->Owner();
  // The flash hangs under the canvas and not under the safe area, so it covers the screen to its
  // edges. It takes no taps, so the driving controls keep responding while it shows.
  engine::Image* flash = ui::MakeBackdrop(canvas, "FlashScreen", engine::Color{1.0f, 1.0f, 1.0f, 0.85f});
  flash->raycastTarget = false;
  flash->Owner()->Hide();
  c.FlashScreen = flash;
  engine::Image* success = ui::MakeColumnPanel(hud, "SpeedCamSuccessPanel", ui::Centered({}, {}));
  ui::KeepClear(success->Owner());
  c.SpeedCamRewardText = ui::MakeLabel(success->Owner(), "SpeedCamRewardText", "", ui::text_size::Heading,
                                       ui::Centered({}, {460.0f, 100.0f}), ui::palette::Text, true);
  success->Owner()->Hide();
  c.SpeedCamSuccessPanel = success->Owner();
  // Also full screen under the canvas, and hidden until the success sequence needs it.
  c.SpeedCamSuccessAnim = ui::MakeFill(canvas, "SpeedCamSuccessAnim");
  c.SpeedCamSuccessAnim.Get()->Hide();
  c.CameraFlash = engine::Eng().CreateObject("CameraFlash");
}

}  // namespace

// The names come from the same tables that Voices makes its clips from, so a recipe added to a
// table reaches both the list and the sounds.
std::vector<std::string> CityVoiceClips(bool female) {
  std::vector<std::string> names{female ? "voice_female" : "voice_male"};
  for (const VoiceRecipe& r : female ? std::span<const VoiceRecipe>(kWomen) : std::span<const VoiceRecipe>(kMen)) names.emplace_back(r.name);
  return names;
}

// Works by object name, so the names must match those BuildCity gives. Whatever is not found keeps
// its default or becomes null, and the caller has to allow for that. The road pointer leads into
// the RoadNetwork component, so it must not be used after that object is gone.
CityTrafficData CityTrafficDataOf(const engine::Engine& e) {
  CityTrafficData d;
  if (SceneObject* network = e.Find("RoadNetwork"))
    if (auto* roads = network->Get<engine::RoadNetwork>()) d.roads = &roads->graph;
  if (SceneObject* spawn = e.Find("PlayerSpawnPoint")) d.playerSpawn = spawn->GetTransform().Position();
  // Each station is one child of the group, so its position is read from the child and not from
  // the group itself.
  if (SceneObject* stations = e.Find("PoliceStations"))
    for (size_t i = 0; i < stations->ChildCount(); ++i) d.policeStations.push_back(stations->Child(i)->GetTransform().Position());
  d.transficSpawner = e.Find("TransficSpawner");
  d.trafficSettings = e.Find("TrafficSettings");
  d.policeChaseElements = e.Find("PoliceChaseElements");
  return d;
}

// Installs two hooks that look the city up each time they are called and capture nothing, so they
// can be set before a city exists and stay usable across scene changes. With no city, the device
// tier hook does nothing and the player lookup gives null.
void InstallCityLinks(engine::Engine& engine) {
  engine.GetService<DeviceTierLink>().apply = [](bool highEnd) {
    Gameplay_Handler* city = Gameplay_Handler::instance.Get();
    if (!city) return;
    if (highEnd) city->ApplyHighEndDeviceSettings();
    else city->ApplyLowEndDeviceSettings();
  };
  ImageLookAt::cityPlayer = []() -> SceneObject* {
    Gameplay_Handler* city = Gameplay_Handler::instance.Get();
    return city ? city->currentPlayer.Get() : nullptr;
  };
}

void BuildCity(engine::Scene&) {
  engine::Engine& e = engine::Eng();
  AddAdsObject();
  const CityLayout& l = LoadedCityLayout();

  SceneObject* sun = Point(nullptr, "Sun", {0.0f, 120.0f, 0.0f});
  // A directional light is aimed by its rotation; the height it was placed at does not change the
  // angle of its rays.
  sun->GetTransform().SetEulerAngles({48.0f, 35.0f, 0.0f});
  auto* light = sun->Add<engine::Light>();
  light->type = engine::LightType::Directional;
  light->shadows = true;
  auto& look = e.GetService<engine::RenderSettings>();
  art::ApplyOutdoorLook(look);
  // Set after the shared outdoor look, so that the look cannot overwrite these distances.
  look.fogStart = 140.0f;  // a city reads further than a lot
  look.fogEnd = 720.0f;

  const CityWorld world = BuildCityWorld(l);
  // The assignment yields the component's own graph, so the address taken is that of the stored
  // copy and not of the temporary BuildCityRoads returned. The traffic gets this pointer below, so
  // the RoadNetwork object has to outlive its use.
  const engine::RoadGraph* roads = &(e.CreateObject("RoadNetwork")->Add<engine::RoadNetwork>()->graph = BuildCityRoads(l));
  // The city's moving scenery stands in a group of its own that nothing hides (hiding would end a
  // billboard's cycle for good); the presets switch ObjectsToTweek only.
  AddCityScenery(CitySceneryPlanFor(l, world, e.CreateObject("AmbientScenery")));
  AddMiniMap(nullptr, 0.17f);  // under the view and pause buttons
  e.CreateObject("AdaptiveQuality")->Add<AdaptiveQuality>();

  // This name, like PoliceStations and RoadNetwork, is searched for by CityTrafficDataOf, so
  // renaming one here means renaming it there.
  SceneObject* spawn = Point(nullptr, "PlayerSpawnPoint", l.spawnPosition, l.spawnYaw);
  SceneObject* roam = e.CreateObject("RoamPoints");
  for (size_t i = 0; i < l.roamPoints.size(); ++i) Point(roam, fmt::format("RoamPoint_{}", i), l.roamPoints[i]);
  SceneObject* stations = e.CreateObject("PoliceStations");
  for (size_t i = 0; i < l.policeStations.size(); ++i) Point(stations, fmt::format("PoliceStation_{}", i), l.policeStations[i]);

  // The groups each setup shows or hides (filled by the traffic, the police, the speed cameras
  // and the street life).
  SceneObject* police = e.CreateObject("PoliceChaseElements");
  SceneObject* cameras = e.CreateObject("SpeedCamerasParent");
  SceneObject* people = e.CreateObject("PadestriansParent");
  SceneObject* traffic = e.CreateObject("TransficSpawner");
  SceneObject* trafficSettings = e.CreateObject("TrafficSettings");
  AddStreetLife(l, people);

  engine::VehicleCamera* follow = engine::BuildVehicleCamera(nullptr, "PlayerCamera");
  SceneObject* cinematic = e.CreateObject("CinematicCameraSystem");
  follow->cinematicCamera = cinematic->Add<engine::CinematicCamera>();

  // The controller and the camera control share one object, and both must exist before Screen,
  // which wires buttons to each of them.
  SceneObject* controllerObject = e.CreateObject("Gameplay_Handler");
  auto* c = controllerObject->Add<Gameplay_Handler>();
  auto* camera = controllerObject->Add<ParkingCameraControl>();
  c->PlayerSpawnPoint = spawn;
  c->PoliceChaseElements = police;
  c->SpeedCamerasParent = cameras;
  c->PadestriansParent = people;
  c->TransficSpawner = traffic;
  c->TrafficSettings = trafficSettings;
  c->PlayerCamera = follow;
  c->CinematicCameraSystem = cinematic;
  // Only the world's own list goes to the presets; the ambient scenery group made above is
  // deliberately not in it.
  for (SceneObject* o : world.objectsToTweek) c->ObjectsToTweek.emplace_back(o);
  // Sounds and screen come before the speed cameras, so the controller already holds the camera
  // sounds and panels when it is passed to AddSpeedCameras.
  Sounds(*c);
  Screen(*c, camera);
  AddSpeedCameras(*c, cameras, l);

  // The cars come last, from what was built above (the scene being built is not yet the one
  // lookups search).
  std::vector<Vec3> stationPlaces(l.policeStations.begin(), l.policeStations.end());
  // These are the values CityTrafficDataOf would look up, handed over directly, with the speed
  // camera stretches added. The list is filled by position, so its order must follow the members
  // of the receiving type.
  AddCityTraffic({roads, spawn->GetTransform().Position(), stationPlaces, traffic, trafficSettings, police, SpeedCameraStretches(l)});

  AddLoader();
}

}  // namespace backlot::content
