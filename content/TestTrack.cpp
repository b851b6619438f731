/*
 * Builds a proving ground in code and gives scripts controls for the car on it. BuildTestTrack
 * sets up the world, the marker points, the player's car, its cameras and the screen, using small
 * helpers that create an object, place it and attach what it needs. The TestTrack component's
 * tunings and switches all go through Tune, which edits a copy of the player car's setup and
 * applies it back. TriggerCounter and CollisionLog respond to physics callbacks, and the counter's
 * label is connected last, once the canvas exists.
 */
#include "content/TestTrack.h"

#include "content/UiKit.h"
#include "modes/ModeController.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/CarRig.h"
#include "platform/vehicle/ExhaustEffect.h"
#include "platform/vehicle/MobileControls.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace backlot::content {

using engine::Color;
using engine::MeshKind;
using engine::SceneObject;
using engine::Vec3;

namespace {

// Start of the long straight (heading +z) and of the cornered lane.
constexpr Vec3 kStart{0.0f, 0.0f, -1000.0f};
// The lane's walls span x 194 to 261, well clear of the straight at x 0.
constexpr Vec3 kLane{200.0f, 0.0f, 0.0f};

std::shared_ptr<engine::Material> Paint(const char* name, Color c) {
  auto m = engine::Material::Create(name);
  m->SetColor(c);
  return m;
}

// Adds only the picture. An object that should also be solid needs its collider added separately,
// as Block does.
void Draw(SceneObject* o, MeshKind kind, Vec3 size, std::shared_ptr<engine::Material> material) {
  auto* r = o->Add<engine::Renderer>();
  r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(kind, size);
  r->sharedMaterials = {std::move(material)};
}

SceneObject* Point(SceneObject* parent, const char* name, Vec3 at, float yaw = 0.0f) {
  SceneObject* o = engine::Eng().CreateObject(name, parent);
  o->GetTransform().SetPose(at, engine::FromEuler({0.0f, yaw, 0.0f}));
  return o;
}

// A solid block drawn as it collides.
SceneObject* Block(SceneObject* parent, const std::string& name, Vec3 centre, Vec3 size, std::shared_ptr<engine::Material> m) {
  SceneObject* o = engine::Eng().CreateObject(name, parent);
  // The position is the middle of the block, so one that stands on the ground needs y at half its
  // height: 1.5 for a wall 3 m high.
  o->GetTransform().SetPosition(centre);
  o->Add<engine::BoxCollider>(size);
  Draw(o, MeshKind::Box, size, std::move(m));
  return o;
}

// A flat square of ground: a triangle mesh, so the wheels' line casts are exact however far out.
void Ground(SceneObject* parent, float size) {
  SceneObject* o = engine::Eng().CreateObject("Ground", parent);
  const float h = size * 0.5f;
  // Both triangles list their corners so that their normals point up, +y. Swapping two indices
  // would turn that half of the ground face down.
  o->Add<engine::MeshCollider>(std::vector<Vec3>{{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}},
                               std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
  Draw(o, MeshKind::Plane, {size, 1.0f, size}, Paint("TestTrackAsphalt", {0.22f, 0.23f, 0.25f, 1.0f}));
}

// A ramp rising `size.y` over `size.z` towards +z, its low edge at `foot`.
void Ramp(SceneObject* parent, Vec3 foot, Vec3 size) {
  SceneObject* o = engine::Eng().CreateObject("Ramp", parent);
  // The wedge is modelled around its middle, so it moves by half its height and length to put the
  // low edge at `foot`. A foot of (-100, 0, -20) with size (6, 2, 12) centres it at (-100, 1,
  // -14), and it runs from z -20 to -8.
  o->GetTransform().SetPosition(foot + Vec3(0.0f, size.y * 0.5f, size.z * 0.5f));
  const Vec3 h = size * 0.5f;
  // The corners of the drawn wedge: a bottom, and the top edge at the far end.
  std::vector<Vec3> v{{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}};
  // In order: two triangles for the slope, one for each side, two for the upright far face. The
  // underside has none; it rests on the ground.
  std::vector<uint32_t> tri{0, 4, 5, 0, 5, 1, 0, 2, 4, 1, 5, 3, 2, 3, 5, 2, 5, 4};
  o->Add<engine::MeshCollider>(std::move(v), std::move(tri));
  Draw(o, MeshKind::Wedge, size, Paint("TestTrackRamp", {0.85f, 0.55f, 0.15f, 1.0f}));
}

void Lane(SceneObject* parent, std::shared_ptr<engine::Material> wall) {
  // A lane 10 m wide running 62 m north, then turning east for 55 m; walls 2 m high.
  SceneObject* lane = engine::Eng().CreateObject("CorneredLane", parent);
  // A wall at a fixed x, given as its two ends along z. It is 1 m thick around x, so walls at -5.5
  // and 5.5 leave 10 m between their faces. The west wall, z -6 to 68, gets its middle at 31 and a
  // length of 74.
  auto wallX = [&](const char* n, float x, float z0, float z1) {
    Block(lane, n, kLane + Vec3(x, 1.0f, (z0 + z1) * 0.5f), {1.0f, 2.0f, z1 - z0}, wall);
  };
  // The same along x at a fixed z. The walls at 67.5 and 56.5 leave the east leg free from z 57 to
  // 67, with its middle at 62, where the target stands.
  auto wallZ = [&](const char* n, float z, float x0, float x1) {
    Block(lane, n, kLane + Vec3((x0 + x1) * 0.5f, 1.0f, z), {x1 - x0, 2.0f, 1.0f}, wall);
  };
  wallX("LaneWallWest", -5.5f, -6.0f, 68.0f);
  wallX("LaneWallInner", 5.5f, -6.0f, 56.5f);
  wallZ("LaneWallNorth", 67.5f, -6.0f, 61.0f);
  wallZ("LaneWallSouthEast", 56.5f, 5.5f, 61.0f);
  wallZ("LaneWallSouth", -5.5f, -6.0f, 6.0f);
  wallX("LaneWallEnd", 60.5f, 56.0f, 68.0f);
  Point(lane, "CornerStart", kLane);
  // The target: 5 m square, (50, 62) from the start, 80 m away in a straight line.
  SceneObject* target = engine::Eng().CreateObject("TargetBox", lane);
  target->GetTransform().SetPosition(kLane + Vec3(50.0f, 1.0f, 62.0f));
  // A trigger reports overlaps without stopping the car, so the car can drive into the box.
  target->Add<engine::BoxCollider>(Vec3(5.0f, 2.0f, 5.0f))->SetTrigger(true);
  // The box's middle is 1 m up, so the mark lies 1 cm above the ground; at the same height the two
  // planes would flicker against each other.
  Draw(Point(target, "TargetMark", {0.0f, -0.99f, 0.0f}), MeshKind::Plane, {5.0f, 1.0f, 5.0f},
       Paint("TestTrackTarget", {0.2f, 0.8f, 0.35f, 1.0f}));
}

}  // namespace

// --- the track's components ------------------------------------------------------------------------

namespace {
// Looked up at each call rather than kept, and null when there is no player car, which Tune
// checks.
engine::CarController* PlayerCar() { return engine::VehicleSceneManager::Get().PlayerCar(); }

// Runs `change` on a copy of the current setup, so whatever it leaves alone keeps its value.
// Without a player car it logs an error and changes nothing.
template <typename F>
void Tune(F&& change) {
  engine::CarController* car = PlayerCar();
  if (!car) {
    engine::log::Error("TestTrack: no player car to tune");
    return;
  }
  engine::CarSetup s = car->Setup();
  change(s);
  car->ApplySetup(s);
}
}  // namespace

// The driving modes' own tuning table (modes/ModeController.h), so the track drives as they do.
void TestTrack::ParkingTuning() {
  // Parking takes no speed from the caller, so the car's current top speed is passed on to the
  // table.
  Tune([](engine::CarSetup& s) { s = ModeCarSetup(s, DrivingMode::Parking, s.topSpeedKmh); });
}

void TestTrack::CityTuning(float topSpeedKmh) {
  // The table's result replaces the whole setup, so choose the tuning first and set the driving
  // aids afterwards.
  Tune([topSpeedKmh](engine::CarSetup& s) { s = ModeCarSetup(s, DrivingMode::City, topSpeedKmh); });
}

void TestTrack::SetAntiLockBrakes(bool on) {
  Tune([on](engine::CarSetup& s) { s.antiLockBrakes = on; });
}
void TestTrack::SetTractionControl(bool on) {
  Tune([on](engine::CarSetup& s) { s.tractionControl = on; });
}
void TestTrack::SetStabilityControl(bool on) {
  Tune([on](engine::CarSetup& s) { s.stabilityControl = on; });
}

// Scripts reach the methods by these texts, so renaming a method must not change its text.
void TestTrack::BindHandlers(engine::HandlerTable& table) {
  table.Add("ParkingTuning", &TestTrack::ParkingTuning);
  table.Add("CityTuning", &TestTrack::CityTuning);
  table.Add("SetAntiLockBrakes", &TestTrack::SetAntiLockBrakes);
  table.Add("SetTractionControl", &TestTrack::SetTractionControl);
  table.Add("SetStabilityControl", &TestTrack::SetStabilityControl);
}

void TriggerCounter::OnTriggerEnter(engine::Collider& other) {
  // The tag is read from the object that owns the collider, so a collider on an untagged child
  // does not count.
  if (!other.Owner()->CompareTag("Player")) return;
  ++enters;
  engine::log::Info("{} enter {}", Owner()->Name(), other.Owner()->Name());
  Show();
}

void TriggerCounter::OnTriggerLeave(engine::Collider& other) {
  if (!other.Owner()->CompareTag("Player")) return;
  ++leaves;
  engine::log::Info("{} leave {}", Owner()->Name(), other.Owner()->Name());
  Show();
}

void CollisionLog::OnCollisionEnter(const engine::Collision& c) {
  // The other object may be null and is then logged as "?"; its tag comes from a separate field.
  engine::log::Info("{} hit {} {}", Owner()->Name(), c.other ? c.other->Name() : std::string("?"), c.otherTag);
}

void TriggerCounter::Show() {
  // With no label connected, the counts and log lines still go on.
  if (engine::Text* t = readout.Get()) t->text = fmt::format("enters {} leaves {}", enters, leaves);
}

// --- the scene ------------------------------------------------------------------------------------

void BuildTestTrack(engine::Scene&) {
  engine::Engine& e = engine::Eng();
  SceneObject* track = e.CreateObject("TestTrack");
  track->Add<TestTrack>();

  SceneObject* sun = Point(track, "Sun", Vec3(0.0f, 50.0f, 0.0f));
  // A directional light shines along its rotation alone; the height of 50 m has no effect on the
  // lighting.
  sun->GetTransform().SetEulerAngles({50.0f, 30.0f, 0.0f});
  auto* light = sun->Add<engine::Light>();
  light->type = engine::LightType::Directional;
  light->shadows = true;

  SceneObject* world = e.CreateObject("World");
  Ground(world, 3000.0f);
  // The edge, the crash wall and the lane all share this one material, so a change to it shows on
  // all of them.
  auto concrete = Paint("TestTrackWall", {0.7f, 0.7f, 0.68f, 1.0f});
  // The arena's edge.
  for (int side = -1; side <= 1; side += 2) {
    // Side -1 makes the west and south edges, side 1 the east and north. They stand at 1490 m, 10
    // m inside the rim of the ground at 1500.
    Block(world, side < 0 ? "EdgeWest" : "EdgeEast", {side * 1490.0f, 1.5f, 0.0f}, {2.0f, 3.0f, 2980.0f}, concrete);
    Block(world, side < 0 ? "EdgeSouth" : "EdgeNorth", {0.0f, 1.5f, side * 1490.0f}, {2980.0f, 3.0f, 2.0f}, concrete);
  }
  // A wall across the far end of a short run beside the straight, to drive into.
  Block(world, "CrashWall", {-60.0f, 1.5f, -900.0f}, {20.0f, 3.0f, 1.0f}, concrete)->SetTag("Obstacle");
  Ramp(world, {-100.0f, 0.0f, -20.0f}, {6.0f, 2.0f, 12.0f});
  Lane(world, concrete);

  Point(track, "StartPoint", kStart);
  // The trigger box reaches only 4 m to either side of the straight's middle, so a run from here,
  // 8 m across, passes beside it.
  Point(track, "BrakeStart", kStart + Vec3(8.0f, 0.0f, 0.0f));
  // In line with the ramp, with 50 m of run-up to its low edge at z -20.
  Point(track, "RampStart", {-100.0f, 0.0f, -70.0f});
  // Faces the crash wall at the same x; its near side is at z -900.5, 59.5 m ahead.
  Point(track, "CrashStart", {-60.0f, 0.0f, -960.0f});

  // The trigger box across the straight, 40 m from the start.
  SceneObject* box = e.CreateObject("TriggerBox", world);
  // The box is 4 m deep, so it spans z -962 to -958 and begins 38 m from the start.
  box->GetTransform().SetPosition(kStart + Vec3(0.0f, 1.5f, 40.0f));
  box->Add<engine::BoxCollider>(Vec3(8.0f, 3.0f, 4.0f))->SetTrigger(true);
  auto* counter = box->Add<TriggerCounter>();

  // The player's car.
  SceneObject* car = e.CreateObject("PlayerCar");
  // TriggerCounter counts only colliders whose owner has this tag.
  car->SetTag("Player");
  car->GetTransform().SetPosition(kStart);
  engine::BuildSimpleCar(*car);
  car->Add<engine::CarUserControl>();
  car->Add<CollisionLog>();
  // Behind the car, right of the middle and turned by 180 degrees to face backwards.
  SceneObject* exhaust = Point(car, "Exhaust", {0.45f, 0.3f, -2.15f}, 180.0f);
  exhaust->Add<engine::ExhaustEffect>();

  // Cameras.
  engine::VehicleCamera* follow = engine::BuildVehicleCamera(nullptr, "PlayerCamera");
  // Has to come after BuildSimpleCar, since the camera takes its target from the finished car.
  follow->target = car->Get<engine::CarController>();
  SceneObject* rig = e.CreateObject("CinematicCameraSystem");
  follow->cinematicCamera = rig->Add<engine::CinematicCamera>();

  // The driver's screen.
  SceneObject* canvas = ui::MakeCanvas("TestTrackCanvas");
  engine::BuildDashboard(canvas);
  engine::BuildMobileControls(canvas);
  // The starting text matches what Show writes for zero counts, as Show first runs when the car
  // enters or leaves.
  counter->readout = ui::MakeLabel(canvas, "TriggerCount", "enters 0 leaves 0", ui::text_size::Caption,
                                   ui::At({0.0f, 1.0f}, {260.0f, -60.0f}, {480.0f, 60.0f}));
}

}  // namespace backlot::content
