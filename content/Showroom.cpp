#include "content/Showroom.h"

#include "content/Props.h"
#include "content/Scenery.h"
#include "content/UiKit.h"
#include "garage/DoorsHandler.h"
#include "garage/DragMouseOrbitAutomated.h"
#include "garage/UltimateGarageCam.h"
#include "garage/VehicleParts.h"
#include "garage/VehicleSelection.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "shell/Manu_Handler.h"
#include "shell/MenuWidgets.h"

#include <fmt/format.h>

#include <cmath>

namespace backlot::content {

namespace {

using art::Surface;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

constexpr float kRoomHalf = 13.0f;     // m from the car to each wall's inner face
constexpr float kRoomHeight = 8.0f;    // m to the ceiling
constexpr float kPillarDistance = 8.0f;
constexpr float kPillarSide = 0.8f;    // m, square
constexpr float kOrbitDistance = 7.0f;
constexpr float kGarageYaw = 215.0f;   // the garage camera starts ahead of the car, to its right
constexpr float kGaragePitch = 10.0f;
constexpr Vec3 kFocus{0.0f, 0.8f, 0.0f};  // the whole car, looked at by both garage cameras

// Sort orders: the drag surface behind every screen, the part buttons above the menu's main canvas.
constexpr int kDragAreaSort = -10;
constexpr int kPartButtonsSort = 5;
constexpr Vec2 kPartButton{150.0f, 64.0f};

SceneObject* Point(SceneObject* parent, const char* name, Vec3 at) {
  SceneObject* p = engine::Eng().CreateObject(name, parent);
  p->GetTransform().SetPosition(at);
  return p;
}

// The shell: floor, turntable, walls and ceiling, and the light strips along them. Large flat
// parts cast no shadow (the ceiling would shade the whole room).
void Shell(SceneObject* room) {
  props::StaticScenery shell(room, "ShowroomShell");
  shell.castShadows = false;
  props::PropMesh m;
  const float w = 2.0f * kRoomHalf + 0.8f;
  m.Box(Surface::Concrete, {0.0f, -0.05f, 0.0f}, {w, 0.1f, w});
  m.Box(Surface::Concrete, {0.0f, kRoomHeight + 0.1f, 0.0f}, {w, 0.2f, w});
  for (int side = -1; side <= 1; side += 2) {
    const float at = side * (kRoomHalf + 0.2f);
    m.Box(Surface::Concrete, {0.0f, kRoomHeight * 0.5f, at}, {w, kRoomHeight, 0.4f});
    m.Box(Surface::Concrete, {at, kRoomHeight * 0.5f, 0.0f}, {0.4f, kRoomHeight, w});
    // A dark skirting and a strip of light high on each wall.
    const float face = side * (kRoomHalf - 0.02f);
    m.Box(Surface::Rubber, {0.0f, 0.15f, face}, {w - 1.0f, 0.3f, 0.05f});
    m.Box(Surface::Rubber, {face, 0.15f, 0.0f}, {0.05f, 0.3f, w - 1.0f});
    m.Box(Surface::LampGlow, {0.0f, 3.4f, face}, {w - 3.0f, 0.14f, 0.05f});
    m.Box(Surface::LampGlow, {face, 3.4f, 0.0f}, {0.05f, 0.14f, w - 3.0f});
  }
  // Ceiling strips over the car, and a ring of light over the turntable.
  for (float x : {-4.5f, 0.0f, 4.5f}) m.Box(Surface::LampGlow, {x, kRoomHeight - 0.03f, 0.0f}, {0.35f, 0.05f, 20.0f});
  shell.AddParts(m, engine::Mat4(1.0f));
  shell.Finish();
}

// What stands in the room: the turntable, the tool wall, the tyre racks and the pillars.
void Fittings(SceneObject* room) {
  props::StaticScenery fit(room, "ShowroomFittings");
  props::PropMesh m;
  // The turntable is flush with the floor: the car stands on it at the origin.
  m.Frustum(Surface::LinePaint, {0.0f, 0.0f, 0.0f}, -0.04f, 0.006f, 3.55f, 3.55f, 48);
  m.Frustum(Surface::Metal, {0.0f, 0.0f, 0.0f}, -0.04f, 0.012f, 3.4f, 3.4f, 48);

  // Tool wall on the left: a pegboard with tools, a bench and a red chest.
  const float wall = -kRoomHalf + 0.05f;
  m.Box(Surface::Metal, {wall, 2.7f, 3.0f}, {0.06f, 2.2f, 7.0f});
  for (int i = 0; i < 9; ++i) {
    const float z = 0.2f + 0.7f * static_cast<float>(i);
    const float len = 0.35f + 0.1f * static_cast<float>(i % 3);
    m.Box(i % 2 ? Surface::BarrierRed : Surface::Rubber, {wall + 0.06f, 3.2f - len * 0.5f, z}, {0.05f, len, 0.07f});
    m.Box(Surface::Metal, {wall + 0.06f, 2.1f, z + 0.25f}, {0.05f, 0.5f, 0.12f}, {0.0f, 0.0f, 0.0f});
  }
  m.Box(Surface::Metal, {wall + 0.5f, 0.95f, 3.0f}, {1.0f, 0.08f, 6.0f});
  for (float z : {0.3f, 5.7f})
    for (float x : {wall + 0.1f, wall + 0.9f}) m.Box(Surface::Metal, {x, 0.45f, z}, {0.08f, 0.9f, 0.08f});
  m.Box(Surface::BarrierRed, {wall + 0.5f, 0.6f, 7.6f}, {0.9f, 1.2f, 1.4f});
  m.Box(Surface::Metal, {wall + 0.96f, 0.9f, 7.6f}, {0.03f, 0.04f, 1.0f});

  // Tyre racks on the right: two bays of three shelves, the tyres' faces towards the car.
  const float rack = kRoomHalf - 0.6f;
  for (float bay : {-5.0f, 3.0f}) {
    for (float z : {bay, bay + 4.0f})
      for (float x : {rack - 0.4f, rack + 0.4f}) m.Box(Surface::Metal, {x, 1.6f, z}, {0.08f, 3.2f, 0.08f});
    for (int shelf = 0; shelf < 3; ++shelf) {
      const float y = 0.15f + 1.05f * static_cast<float>(shelf);
      m.Box(Surface::Metal, {rack, y, bay + 2.0f}, {0.9f, 0.05f, 4.0f});
      for (int t = 0; t < 5; ++t)
        m.Wheel(Surface::Rubber, {rack, y + 0.36f, bay + 0.45f + 0.77f * static_cast<float>(t)}, 0.33f, 0.24f, 16);
    }
  }
  fit.AddParts(m, engine::Mat4(1.0f));

  // Two pillars 8 m from the car, behind it on either side; the garage cameras keep in front of them.
  const float d = kPillarDistance / std::sqrt(2.0f);
  int n = 0;
  for (Vec3 at : {Vec3(-d, 0.0f, -d), Vec3(d, 0.0f, -d)}) {
    props::PropMesh pillar;
    pillar.Box(Surface::Concrete, {0.0f, kRoomHeight * 0.5f, 0.0f}, {kPillarSide, kRoomHeight, kPillarSide});
    pillar.Box(Surface::Metal, {0.0f, 0.6f, 0.0f}, {kPillarSide + 0.1f, 1.2f, kPillarSide + 0.1f});
    pillar.Box(Surface::LampGlow, {0.0f, 5.0f, 0.0f}, {kPillarSide + 0.04f, 0.1f, kPillarSide + 0.04f});
    fit.AddParts(pillar, engine::TRS(at, engine::Identity(), Vec3(1.0f)));
    SceneObject* block = engine::Eng().CreateObject(fmt::format("Pillar_{}", n++), room);
    block->GetTransform().SetPosition(at + Vec3(0.0f, kRoomHeight * 0.5f, 0.0f));
    block->SetLayer(kCameraObstacleLayer);
    block->Add<engine::BoxCollider>(Vec3(kPillarSide, kRoomHeight, kPillarSide));
  }
  fit.Finish();
}

void Lights(SceneObject* room) {
  SceneObject* key = engine::Eng().CreateObject("ShowroomLight", room);
  key->GetTransform().SetEulerAngles({50.0f, 150.0f, 0.0f});
  auto* light = key->Add<engine::Light>();
  light->type = engine::LightType::Directional;
  light->intensity = 1.0f;
  light->shadows = true;
  // Warm lamps over the turntable and a cool one at each end of the room.
  auto lamp = [&](const char* name, Vec3 at, engine::Color colour, float intensity, float range) {
    auto* l = Point(room, name, at)->Add<engine::Light>();
    l->type = engine::LightType::Point;
    l->color = colour;
    l->intensity = intensity;
    l->range = range;
  };
  lamp("TurntableLamp", {0.0f, 6.5f, 0.0f}, {1.0f, 0.95f, 0.85f, 1.0f}, 1.4f, 12.0f);
  lamp("RackLamp", {9.0f, 5.0f, 0.0f}, {0.85f, 0.9f, 1.0f, 1.0f}, 0.8f, 9.0f);
  lamp("ToolLamp", {-9.0f, 5.0f, 3.0f}, {0.85f, 0.9f, 1.0f, 1.0f}, 0.8f, 9.0f);
}

// A camera on the orbit round kFocus at `yaw` and `pitch`, `distance` out.
SceneObject* OrbitCamera(SceneObject* room, const char* name, float yaw, float pitch, float distance) {
  SceneObject* c = engine::Eng().CreateObject(name, room);
  const engine::Quat turn = engine::FromEuler(pitch, yaw, 0.0f);
  c->GetTransform().SetPose(kFocus + engine::Rotate(turn, Vec3(0.0f, 0.0f, -distance)), turn);
  auto* cam = c->Add<engine::Camera>();
  cam->fieldOfView = UltimateGarageCam::kOrbitFOV;
  return c;
}

// The zones on the orbit (left, right, ahead of and behind the car) that bring the part buttons up.
void Zones(SceneObject* room, Showroom& s) {
  struct Zone {
    const char* name;
    float yaw;  // where on the orbit, degrees
  };
  constexpr Zone kZones[] = {{"LeftDoorZone", 90.0f}, {"RightDoorZone", 270.0f}, {"HoodZone", 180.0f}, {"TrunkZone", 0.0f}};
  for (size_t i = 0; i < 4; ++i) {
    SceneObject* z = engine::Eng().CreateObject(kZones[i].name, room);
    const engine::Quat turn = engine::FromEuler(0.0f, kZones[i].yaw, 0.0f);
    z->GetTransform().SetPose(engine::Rotate(turn, Vec3(0.0f, 2.5f, -kZoneRadius)), turn);
    // 3.5 m along the orbit (about 27 degrees of it), everything the zoom and the pitch reach.
    z->Add<engine::BoxCollider>(Vec3(3.5f, 5.0f, 6.0f))->SetTrigger(true);
    auto* zone = z->Add<Canvas3D_Trigger>();
    zone->leftdoor = i == 0;
    zone->rightdoor = i == 1;
    zone->hood = i == 2;
    zone->trunk = i == 3;
    zone->button = s.buttons[i]->Owner();
    s.zones[i] = zone;
  }
}

// The four part buttons, hidden until the camera reaches their zones, and the handler they press.
void PartButtons(SceneObject* room, Showroom& s) {
  s.doors = engine::Eng().CreateObject("DoorsHandler", room)->Add<DoorsHandler>();
  SceneObject* canvas = ui::MakeCanvas("PartButtons", kPartButtonsSort);
  struct Part {
    const char* name;
    const char* caption;
    void (DoorsHandler::*press)();
  };
  constexpr Part kParts[] = {{"leftDoorButton", "DOOR", &DoorsHandler::LeftDoorBtn},
                             {"rightDoorButton", "DOOR", &DoorsHandler::RightDoorBtn},
                             {"hoodButton", "HOOD", &DoorsHandler::HoodBtn},
                             {"trunkButton", "TRUNK", &DoorsHandler::TrunkBtn}};
  engine::Camera* cam = s.GarageCam->Get<engine::Camera>();
  for (size_t i = 0; i < 4; ++i) {
    engine::Button* b = ui::MakeButton(canvas, kParts[i].name, kParts[i].caption, ui::At({0.0f, 0.0f}, {}, kPartButton));
    if (SceneObject* caption = b->Owner()->FindChild("Caption")) caption->Get<engine::Text>()->fontSize = 30.0f;
    ui::OnClick(*b, s.doors, kParts[i].press);
    auto* follow = b->Owner()->Add<CanvasGarage_3D>();
    follow->camera = cam;
    s.buttons[i] = follow;
    b->Owner()->Hide();
  }
  VehicleParts::Buttons::left = s.buttons[0];
  VehicleParts::Buttons::right = s.buttons[1];
  VehicleParts::Buttons::hood = s.buttons[2];
  VehicleParts::Buttons::trunk = s.buttons[3];
}

// The surface behind every screen that turns the garage cameras.
OrbitDragArea* DragArea() {
  SceneObject* canvas = ui::MakeCanvas("OrbitDragCanvas", kDragAreaSort);
  SceneObject* area = ui::MakeFill(canvas, "OrbitDragArea");
  area->Add<engine::Image>(engine::Color{0.0f, 0.0f, 0.0f, 0.0f});  // clear, but it takes the finger
  return area->Add<OrbitDragArea>();
}

// The developer scene's switch between the garage camera and the car-unlocked camera.
class GarageCamTestViews : public engine::Component {
 public:
  engine::Ref<SceneObject> GarageCam, CarUnlockedCam;
  void UnlockedView() {
    if (SceneObject* o = GarageCam.Get()) o->Hide();
    if (SceneObject* o = CarUnlockedCam.Get()) o->Show();
  }
  void GarageView() {
    if (SceneObject* o = CarUnlockedCam.Get()) o->Hide();
    if (SceneObject* o = GarageCam.Get()) o->Show();
  }
  void ListReferences(engine::ReferenceList& refs) override {
    refs.Add("GarageCam", GarageCam);
    refs.Add("CarUnlockedCam", CarUnlockedCam);
  }
  void BindHandlers(engine::HandlerTable& table) override {
    table.Add("UnlockedView", &GarageCamTestViews::UnlockedView);
    table.Add("GarageView", &GarageCamTestViews::GarageView);
  }
};

}  // namespace

Showroom BuildShowroomRoom() {
  engine::Engine& e = engine::Eng();
  SceneObject* room = e.CreateObject("Showroom");
  Showroom s;
  Shell(room);
  Fittings(room);
  Lights(room);

  s.vehicle = Point(room, "vehicle", kFocus);
  s.rims = Point(room, "rims", {-0.9f, 0.45f, 1.3f});
  s.spoiler = Point(room, "spoiler", {0.0f, 1.3f, -2.0f});
  s.skooper = Point(room, "skooper", {0.0f, 1.2f, 1.0f});
  s.smoke = Point(room, "smoke", {0.6f, 0.3f, -2.2f});

  s.RendererCam = e.CreateObject("RendererCam", room);
  s.RendererCam->GetTransform().SetPosition({4.6f, 2.3f, -5.6f});
  s.RendererCam->GetTransform().SetEulerAngles({14.0f, -40.0f, 0.0f});
  s.RendererCam->Add<engine::Camera>()->fieldOfView = 42.0f;
  s.RendererCam->SetTag(engine::Camera::MainCameraTag);

  // The garage camera is the main camera while it is on; the small trigger body under it is what
  // the part-button zones feel.
  s.GarageCam = OrbitCamera(room, "GarageCam", kGarageYaw, kGaragePitch, kOrbitDistance);
  s.GarageCam->SetTag(engine::Camera::MainCameraTag);
  s.garageCam = s.GarageCam->Add<UltimateGarageCam>();
  s.garageCam->MainTarget = s.vehicle;
  s.garageCam->DefaultPosition = Point(room, "DefaultPosition", s.GarageCam->GetTransform().Position());
  s.garageCam->Layermask = engine::LayerBit(kCameraObstacleLayer);
  SceneObject* feel = e.CreateObject("GarageCamBody", s.GarageCam);
  feel->SetTag(Canvas3D_Trigger::kCameraTag);
  engine::RigidBodySetup kinematic;
  kinematic.isKinematic = true;
  kinematic.useGravity = false;
  feel->Add<engine::RigidBody>(kinematic);
  feel->Add<engine::SphereCollider>(0.3f)->SetTrigger(true);
  s.GarageCam->Hide();

  s.CarUnlockedCam = OrbitCamera(room, "CarUnlockedCam", 200.0f, 8.0f, kOrbitDistance);
  s.unlockedCam = s.CarUnlockedCam->Add<DragMouseOrbitAutomated>();
  s.unlockedCam->target = s.vehicle;
  s.unlockedCam->Layermask = engine::LayerBit(kCameraObstacleLayer);
  s.CarUnlockedCam->Hide();

  // A billboard against the back wall and a turning sign beside it, facing the menu's camera.
  const Vec3 eye = s.RendererCam->GetTransform().Position();
  const Vec3 board{-7.5f, 0.0f, 10.5f}, sign{9.0f, 0.0f, 9.5f};
  AddMenuScenery(room, {board, BillboardYawFacing(board, eye)}, {sign, BillboardYawFacing(sign, eye)});

  s.dragArea = DragArea();
  PartButtons(room, s);
  Zones(room, s);
  return s;
}

void ConnectShowroom(const Showroom& room, VehicleSelection& browser) {
  for (Canvas3D_Trigger* zone : room.zones) zone->vehicleSelection = &browser;
  room.doors->vehicleSelection = &browser;
}

Showroom AddShowroom(Manu_Handler& menu) {
  Showroom s = BuildShowroomRoom();
  menu.vehicle = s.vehicle;
  menu.rims = s.rims;
  menu.spoiler = s.spoiler;
  menu.skooper = s.skooper;
  menu.smoke = s.smoke;
  menu.RendererCam = s.RendererCam;
  menu.GarageCam = s.GarageCam;
  menu.CarUnlockedCam = s.CarUnlockedCam;
  return s;
}

void BuildGarageCamTest(engine::Scene&) {
  engine::Engine& e = engine::Eng();
  auto* menu = e.CreateObject("Manu_Handler")->Add<Manu_Handler>();
  Showroom s = AddShowroom(*menu);
  auto* browser = e.CreateObject("VehicleSelection")->Add<VehicleSelection>();
  SceneObject* vehicles = e.CreateObject("Vehicles");
  SceneObject* car = e.Spawn("Car_0", Vec3(0.0f), engine::Identity(), vehicles);
  // On show it stands still: no physics moves it.
  if (auto* body = car->Get<engine::RigidBody>()) body->SetKinematic(true);
  browser->Vehicles.push_back(car);
  ConnectShowroom(s, *browser);
  s.RendererCam->Hide();
  s.GarageCam->Show();
  auto* views = e.CreateObject("GarageCamTestViews")->Add<GarageCamTestViews>();
  views->GarageCam = s.GarageCam;
  views->CarUnlockedCam = s.CarUnlockedCam;
}

}  // namespace backlot::content
