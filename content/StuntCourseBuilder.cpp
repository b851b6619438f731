/*
 * Turns stunt course layouts into scene objects, and a layout's route into legs for a driver on a
 * running copy. RegisterStuntCourses stores a template per loaded course, whose callback runs
 * BuildStuntCourse. That adds the mission first, because checkpoints append themselves to its
 * list, then hands each layout entry to a helper. Road, Hammer and Spinner put their fixed parts
 * into one shared StaticScenery, so they run before its Finish call. Names carry the course number
 * and an index, and StuntRoute finds floors and hammers by name.
 */
#include "content/StuntCourse.h"

#include "content/ArtKit.h"
#include "content/Props.h"
#include "content/Scenery.h"
#include "modes/CheckPoint_Stunts.h"
#include "modes/Clutch_Script.h"
#include "modes/FinishPoint_Parkour.h"
#include "modes/HammerScript.h"
#include "modes/MovingFloors.h"
#include "modes/MovingPlatform.h"
#include "modes/ParkourMission.h"
#include "modes/StuntsLevelFailed_Trigger.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Graphics.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace backlot::content {

using art::Surface;
using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr float kRoadThickness = 1.0f;
constexpr float kArchHeight = 5.0f;
constexpr float kPickupSize = 1.4f;  // m, a side of a pickup's trigger box

// `at` is local to the parent, so layout coordinates are course coordinates and hold wherever the
// course's root stands.
SceneObject* Place(SceneObject* parent, std::string name, Vec3 at) {
  SceneObject* o = engine::Eng().CreateObject(std::move(name), parent);
  o->GetTransform().SetLocalPosition(at);
  return o;
}

// Draws `parts` on `o`, its own mesh.
void Draw(SceneObject* o, const props::PropMesh& parts, const std::string& name) {
  auto* r = o->Add<engine::Renderer>();
  std::vector<std::shared_ptr<engine::Material>> materials;
  r->mesh = parts.Build(name, &materials);
  r->sharedMaterials = std::move(materials);
}

std::shared_ptr<engine::Material> CoinGold() {
  // Held weakly: coins share one material while something still uses it, and once the last holder
  // lets go the next call makes a new one.
  static std::weak_ptr<engine::Material> kept;
  if (auto m = kept.lock()) return m;
  auto m = engine::Material::Create("StuntCoin");
  m->SetColor({1.0f, 0.78f, 0.12f, 1.0f});
  kept = m;
  return m;
}

// For floors, hammers and spinners: gravity and collisions do not move these bodies, so their pose
// is left to their scripts.
engine::RigidBodySetup Kinematic() {
  engine::RigidBodySetup s;
  s.isKinematic = true;
  s.useGravity = false;
  return s;
}

engine::AudioSource* Sound(SceneObject* o, const char* clip) {
  auto* s = o->Add<engine::AudioSource>();
  s->clip = engine::Eng().GetService<engine::AudioClips>().Get(clip);
  s->outputGroup = engine::Eng().GetService<engine::AudioMixers>().Main().FindGroup("Sfx");
  return s;
}

// A closed box (its convex hull is the trigger's volume), `size`, its bottom at the origin.
engine::MeshCollider* MeshBox(SceneObject* o, Vec3 size, Vec3 offset = Vec3(0.0f)) {
  // x and z are halved but y is not, because the box stands on its origin: a size of {60, 20, 60}
  // runs from -30 to 30 across and from 0 to 20 up.
  const float x = size.x * 0.5f, z = size.z * 0.5f, y = size.y;
  std::vector<Vec3> v{{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, {-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}};
  for (Vec3& p : v) p += offset;
  // Two triangles a face, in the order bottom, top, then the four sides, wound so that their
  // normals point outwards.
  std::vector<uint32_t> i{0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2,
                          2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
  auto* mesh = o->Add<engine::MeshCollider>(std::move(v), std::move(i));
  mesh->SetTrigger(true);
  return mesh;
}

// A fail volume over the ground rectangle, `depth` deep under `top`. A wide one is laid as tiles
// of one object, each at most kFailTile a side: the physics tests a large convex shape by an
// iterative cast that can miss it.
constexpr float kFailTile = 60.0f;
void FailVolume(SceneObject* course, int n, int k, float x0, float x1, float z0, float z1, float top, float depth = kFailDepth) {
  // The middle in x and z but the bottom in y, since MeshBox builds upwards from its origin. A top
  // of -20 with a depth of 20 puts the object at -40.
  const Vec3 centre{(x0 + x1) * 0.5f, top - depth, (z0 + z1) * 0.5f};
  SceneObject* o = Place(course, fmt::format("FailVolume_{}_{}", n, k), centre);
  // Rounding up keeps each tile within kFailTile: 100 m gives 2 tiles of 50 m. x1 must exceed x0
  // and z1 exceed z0, as an empty extent gives no tiles and so no collider.
  const int across = static_cast<int>(std::ceil((x1 - x0) / kFailTile)), along = static_cast<int>(std::ceil((z1 - z0) / kFailTile));
  const float w = (x1 - x0) / static_cast<float>(across), l = (z1 - z0) / static_cast<float>(along);
  for (int i = 0; i < across; ++i)
    for (int j = 0; j < along; ++j) {
      // The tile's middle in course coordinates: from -50 to 50 in two tiles, the first is at -25.
      // The next line makes it relative to the object, whose own height already accounts for y.
      const Vec3 at{x0 + w * (static_cast<float>(i) + 0.5f), 0.0f, z0 + l * (static_cast<float>(j) + 0.5f)};
      MeshBox(o, {w, depth, l}, at - Vec3(centre.x, 0.0f, centre.z));
    }
  // One trigger component serves all the tiles, which are colliders on the same object.
  o->Add<StuntsLevelFailed_Trigger>();
}

// A road piece: its slab (and a ramp's wedge on top) as merged scenery, with painted edges.
void Road(props::StaticScenery& scenery, SceneObject* course, const StuntRoad& r, int n, int k) {
  const float length = r.z1 - r.z0, zc = (r.z0 + r.z1) * 0.5f;
  props::PropMesh parts;
  // r.y is the height of the driving surface, so the slab hangs below it, its centre half a
  // thickness down.
  parts.Box(Surface::Concrete, {r.x, r.y - kRoadThickness * 0.5f, zc}, {r.width, kRoadThickness, length});
  // Box above takes the slab's centre; this call passes the middle of its underside, a full
  // thickness below the road.
  scenery.AddCollider({r.x, r.y - kRoadThickness, zc}, 0.0f, {r.width, kRoadThickness, length});
  if (!r.ramp) {
    parts.Decal(Surface::Asphalt, {r.x, r.y + 0.005f, zc}, {std::max(0.2f, r.width - 0.6f), length});
    for (float side : {-1.0f, 1.0f})
      parts.Decal(Surface::LinePaint, {r.x + side * (r.width * 0.5f - 0.45f), r.y + 0.01f, zc}, {0.18f, length});
    scenery.AddParts(parts, engine::Mat4(1.0f));
    return;
  }
  scenery.AddParts(parts, engine::Mat4(1.0f));
  // The wedge: solid under its slope, its faces as a static mesh (the slope is what the wheels meet).
  SceneObject* ramp = Place(course, fmt::format("Ramp_{}_{}", n, k), {r.x, r.y + r.rise * 0.5f, zc});
  // Half extents about the object's origin, which was placed half the rise up. The wedge's base
  // therefore lies on the slab at r.y and its lip is at r.y + r.rise, at the z1 end.
  const float x = r.width * 0.5f, y = r.rise * 0.5f, z = length * 0.5f;
  // Corners 0 and 1 are the low edge, 2 and 3 the lip, 4 and 5 the points under the lip. The faces
  // are the slope, the upright back and the two sides; there is no underside, because it rests on
  // the slab.
  ramp->Add<engine::MeshCollider>(
      std::vector<Vec3>{{-x, -y, -z}, {x, -y, -z}, {x, y, z}, {-x, y, z}, {x, -y, z}, {-x, -y, z}},
      std::vector<uint32_t>{0, 3, 2, 0, 2, 1, 3, 5, 4, 3, 4, 2, 0, 5, 3, 1, 2, 4});
  auto* draw = ramp->Add<engine::Renderer>();
  // The drawn wedge has the same width, rise and length as the collider above. Change them
  // together, or the wheels meet a slope other than the one on screen.
  draw->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(engine::MeshKind::Wedge, {r.width, r.rise, length});
  draw->sharedMaterials = {art::Material(Surface::BarrierRed)};
  ramp->SetTag("Ramp");
  // Chevrons up the slope, a little above it, scrolling towards the lip (the course's
  // RampChevronScroll moves the shared material).
  SceneObject* chevrons = Place(ramp, "RampChevrons", {0.0f, 0.03f, 0.0f});
  // The ramp's origin is halfway up its slope, so pitching the strip about that point lays it
  // along the slope. A rise of 3 over a length of 12 gives about -14 degrees, and the strip's own
  // length is the hypotenuse, about 12.4.
  chevrons->GetTransform().SetLocalEulerAngles({-engine::Rad2Deg * std::atan2(r.rise, length), 0.0f, 0.0f});
  auto* strip = chevrons->Add<engine::Renderer>();
  strip->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(
      engine::MeshKind::Plane, {r.width * 0.45f, 1.0f, std::sqrt(length * length + r.rise * r.rise)});
  strip->sharedMaterials = {RampChevronMaterial()};
  strip->castShadows = false;
}

void Checkpoint(SceneObject* course, ParkourMission* mission, Vec3 at, int n, int k, engine::Text* readout) {
  SceneObject* o = Place(course, fmt::format("Checkpoint_{}_{}", n, k), at);
  // The box reaches 7 m either side, up to the inner faces of the arch's posts. Its centre is
  // raised by half the height so that it stands on the road.
  auto* box = o->Add<engine::BoxCollider>(Vec3(14.0f, kArchHeight, 2.0f));
  box->SetCenter({0.0f, kArchHeight * 0.5f, 0.0f});
  box->SetTrigger(true);
  auto* checkpoint = o->Add<CheckPoint_Stunts>();
  checkpoint->distance = readout;
  Sound(o, "checkpoint");
  // The arch is a child with a renderer and no collider, so its posts do not stop a car, and it
  // can be shown or hidden apart from the trigger.
  SceneObject* visual = Place(o, "Checkpoint_Visual", {0.0f, 0.0f, 0.0f});
  props::PropMesh arch;
  for (float side : {-1.0f, 1.0f}) arch.Box(Surface::Metal, {side * 7.2f, kArchHeight * 0.5f, 0.0f}, {0.45f, kArchHeight, 0.45f});
  arch.Box(Surface::SignBlue, {0.0f, kArchHeight, 0.0f}, {14.9f, 0.9f, 0.4f});
  Draw(visual, arch, fmt::format("Checkpoint_{}_{}_Arch", n, k));
  checkpoint->Checkpoint_Visual = visual;
  // Appended in the layout's order, so entry k of the mission's list is the object Checkpoint_N_k.
  mission->CheckPoints.emplace_back(o);
}

void Finish(SceneObject* course, Vec3 at) {
  SceneObject* o = Place(course, "FinishLine", at);
  auto* box = o->Add<engine::BoxCollider>(Vec3(14.0f, kArchHeight, 2.0f));
  box->SetCenter({0.0f, kArchHeight * 0.5f, 0.0f});
  box->SetTrigger(true);
  o->Add<FinishPoint_Parkour>();
  props::PropMesh arch;
  for (float side : {-1.0f, 1.0f}) arch.Box(Surface::Metal, {side * 7.2f, kArchHeight * 0.5f, 0.0f}, {0.5f, kArchHeight, 0.5f});
  arch.Box(Surface::BarrierRed, {0.0f, kArchHeight, 0.0f}, {14.9f, 1.2f, 0.5f});
  // A chequered band across the road.
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 2; ++j)
      if ((i + j) % 2 == 0) arch.Decal(Surface::LinePaint, {-5.5f + i * 1.0f, 0.02f, -0.5f + j * 1.0f}, {1.0f, 1.0f});
  // The band's twelve columns are centred from x -5.5 to 5.5 and its two rows at z -0.5 and 0.5,
  // which makes it 12 m by 2 m, as deep as the trigger. Like the arch, it is only drawn.
  Draw(Place(o, "FinishArch", {0.0f, 0.0f, 0.0f}), arch, "FinishArch");
}

void Pickup(SceneObject* course, Vec3 at, int n, int k) {
  SceneObject* o = Place(course, fmt::format("Cash_{}_{}", n, k), at);
  // The trigger is a cube centred on the object, so a layout gives the height of the coin's
  // middle, not of the road under it.
  o->Add<engine::BoxCollider>(Vec3(kPickupSize))->SetTrigger(true);
  o->SetTag("Collect");
  SceneObject* coin = Place(o, "Coin", {0.0f, 0.0f, 0.0f});
  coin->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 90.0f});  // the disc stands up, facing the car
  auto* r = coin->Add<engine::Renderer>();
  r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(engine::MeshKind::Cylinder, {0.9f, 0.15f, 0.9f});
  r->sharedMaterials = {CoinGold()};
  // The spin is on the parent and the 90 degree tilt on the coin, so the turn goes round the
  // upright axis and leaves the tilt alone.
  auto* turn = o->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Rotate, Vec3(0.0f), Vec3(0.0f, 360.0f, 0.0f), 2.0f, "Spin");
  turn->loops = -1;
}

void Floor(SceneObject* course, const StuntFloor& f, int n, int k, int& platforms) {
  SceneObject* o = Place(course, fmt::format("MovingFloor_{}_{}", n, k), f.points[0]);
  o->Add<engine::RigidBody>(Kinematic());
  // The slab hangs below the origin, so the layout's points give the height of the deck's top,
  // where the wheels run.
  o->Add<engine::BoxCollider>(f.size)->SetCenter({0.0f, -f.size.y * 0.5f, 0.0f});
  props::PropMesh deck;
  deck.Box(Surface::Metal, {0.0f, -f.size.y * 0.5f, 0.0f}, f.size);
  for (float side : {-1.0f, 1.0f})
    deck.Decal(Surface::BarrierRed, {side * (f.size.x * 0.5f - 0.3f), 0.01f, 0.0f}, {0.4f, f.size.z});
  Draw(o, deck, fmt::format("MovingFloor_{}_{}_Deck", n, k));
  auto* floor = o->Add<MovingFloors>();
  const engine::Transform& root = course->GetTransform();
  // The stops are turned into world points from the root's pose at this moment. The root has to
  // stand in its final place before this runs, because moving it later would leave the stops
  // behind.
  floor->startPosition = root.TransformPoint(f.points[0]);
  floor->midPosition = root.TransformPoint(f.points[1]);
  floor->finalPosition = root.TransformPoint(f.points[2]);
  floor->speed = f.speed;
  floor->waitTime = f.wait;
  if (!f.platform) return;
  // The carrying volume lies on the deck, a little inside its edges, its origin on the deck's top.
  SceneObject* volume = Place(o, fmt::format("Platform_{}_{}", n, platforms++), {0.0f, 0.0f, 0.0f});
  // Half a metre in from each edge: a 6 x 10 m deck gets a 5 x 9 m volume, 2 m high.
  auto* box = volume->Add<engine::BoxCollider>(Vec3(f.size.x - 1.0f, 2.0f, f.size.z - 1.0f));
  box->SetCenter({0.0f, 1.0f, 0.0f});
  box->SetTrigger(true);
  volume->Add<MovingPlatform>();
}

void Hammer(props::StaticScenery& scenery, SceneObject* course, const StuntHammer& h, int n, int k) {
  // The gantry it hangs from stands beside the road, out of reach.
  props::PropMesh gantry;
  // The posts run from 15 m below the pivot to 1 m above it. Their outer faces are 4.2 + 0.3 = 4.5
  // m from the middle, where the 9 m beam ends.
  for (float side : {-1.0f, 1.0f})
    gantry.Box(Surface::Metal, {h.pivot.x + side * 4.2f, h.pivot.y - 7.0f, h.pivot.z}, {0.6f, 16.0f, 0.6f});
  gantry.Box(Surface::Metal, {h.pivot.x, h.pivot.y + 0.8f, h.pivot.z}, {9.0f, 0.6f, 0.8f});
  scenery.AddParts(gantry, engine::Mat4(1.0f));

  // The object's origin is the pivot, so turning it swings the arm and the head, which hang below
  // it as children.
  SceneObject* o = Place(course, fmt::format("Hammer_{}_{}", n, k), h.pivot);
  o->Add<engine::RigidBody>(Kinematic());
  SceneObject* arm = Place(o, "Arm", {0.0f, -h.length * 0.5f, 0.0f});
  arm->Add<engine::BoxCollider>(Vec3(0.4f, h.length, 0.4f));
  SceneObject* head = Place(o, "Head", {0.0f, -h.length, 0.0f});
  head->Add<engine::BoxCollider>(Vec3(2.4f, 2.0f, 1.6f));
  props::PropMesh look;
  // The arm and head are drawn at the sizes and places of the two colliders above; keep them in
  // step so that a hit matches what is seen.
  look.Box(Surface::Metal, {0.0f, -h.length * 0.5f, 0.0f}, {0.4f, h.length, 0.4f});
  look.Box(Surface::BarrierRed, {0.0f, -h.length, 0.0f}, {2.4f, 2.0f, 1.6f});
  look.Box(Surface::Rubber, {0.0f, 0.0f, 0.0f}, {0.8f, 0.8f, 1.0f});
  Draw(o, look, fmt::format("Hammer_{}_{}_Look", n, k));
  auto* hammer = o->Add<HammerScript>();
  hammer->rotation = h.rotation;
  // The timer is the phase that HammerSwungClear reads, so the layout's value sets where in its
  // swing the hammer begins.
  hammer->timer = h.timer;
  // A clunk at each end of the swing.
  hammer->aud = Sound(o, "door_close");
  // Both ends come from the same angle as the swing, so a rotation of 60 puts the sounds at 60 and
  // -60.
  hammer->angleForAudio_0 = engine::AngleAxis(h.rotation, engine::Forward());
  hammer->angleForAudio_1 = engine::AngleAxis(-h.rotation, engine::Forward());
}

void Spinner(props::StaticScenery& scenery, SceneObject* course, const StuntSpinner& s, int n, int k) {
  props::PropMesh post;
  // The post's near face is 0.8 - 0.35 = 0.45 m behind the hub and the bar is 0.35 m deep on that
  // side, so a bar turning about the z axis clears it by 0.1 m.
  post.Box(Surface::Metal, {s.hub.x, s.hub.y - 7.0f, s.hub.z + 0.8f}, {0.7f, 14.0f, 0.7f});
  scenery.AddParts(post, engine::Mat4(1.0f));
  SceneObject* o = Place(course, fmt::format("Spinner_{}_{}", n, k), s.hub);
  o->Add<engine::RigidBody>(Kinematic());
  o->Add<engine::BoxCollider>(Vec3(s.length, 0.7f, 0.7f));
  props::PropMesh look;
  look.Box(Surface::BarrierRed, {0.0f, 0.0f, 0.0f}, {s.length, 0.7f, 0.7f});
  look.Box(Surface::Reflective, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  Draw(o, look, fmt::format("Spinner_{}_{}_Look", n, k));
  auto* spinner = o->Add<Clutch_Script>();
  spinner->rotation = s.rotation;
  spinner->timer = s.timer;
}

}  // namespace

std::string StuntCourseTemplate(int n) { return fmt::format("StuntCourse_{}", n); }

void RegisterStuntCourses(engine::Engine& e) {
  const auto& courses = LoadedStuntCourses();
  for (size_t i = 0; i < courses.size(); ++i)
    e.RegisterTemplate(StuntCourseTemplate(static_cast<int>(i)), [i](SceneObject& root) {
      // Only the index is captured, and the list is read again when the callback runs, so the
      // layout used is the current one. If the list has become shorter, the root is left empty.
      const auto& now = LoadedStuntCourses();
      if (i < now.size()) BuildStuntCourse(root, now[i], static_cast<int>(i));
    });
}

void BuildStuntCourse(SceneObject& root, const StuntCourseLayout& l, int n) {
  engine::Engine& e = engine::Eng();
  SceneObject* course = &root;
  auto* mission = course->Add<ParkourMission>();
  mission->MissionStartPosition = Place(course, "StartPoint", l.start);
  mission->MissionCompleteReward_Cash = l.cash;
  mission->MissionCompleteReward_Diamond = l.diamond;

  props::StaticScenery scenery(course, "Scenery");
  for (size_t k = 0; k < l.roads.size(); ++k) Road(scenery, course, l.roads[k], n, static_cast<int>(k));
  // The index goes into the hammer's name, and route holds refer to hammers by name. Reordering
  // the layout's hammers therefore changes which one a route waits for.
  for (size_t k = 0; k < l.hammers.size(); ++k) Hammer(scenery, course, l.hammers[k], n, static_cast<int>(k));
  for (size_t k = 0; k < l.spinners.size(); ++k) Spinner(scenery, course, l.spinners[k], n, static_cast<int>(k));
  scenery.Finish();

  // The one readout every checkpoint writes (the scene's, when there is one).
  SceneObject* readoutObject = e.Find("distance");
  // Null when the scene has no "distance" object or it carries no Text; the checkpoints are then
  // given null.
  engine::Text* readout = readoutObject ? readoutObject->Get<engine::Text>() : nullptr;
  for (size_t k = 0; k < l.checkpoints.size(); ++k) Checkpoint(course, mission, l.checkpoints[k], n, static_cast<int>(k), readout);
  Finish(course, l.finish);
  // A billboard beside the start straight and one past the finish, each turned to the road.
  {
    // The boards stand 3 m beyond the first road's edge: 9 m from the middle for a 12 m road, or
    // 13 m when there are no roads.
    const float side = (l.roads.empty() ? 10.0f : l.roads.front().width * 0.5f) + 3.0f;
    const Vec3 start = l.start + Vec3(-side, 0.0f, 30.0f), finish = l.finish + Vec3(side, 0.0f, 12.0f);
    AddStuntScenery({course, {start, BillboardYawFacing(start, l.start)}, {finish, BillboardYawFacing(finish, l.finish)}, {}});
  }
  for (size_t k = 0; k < l.pickups.size(); ++k) Pickup(course, l.pickups[k], n, static_cast<int>(k));
  int platforms = 0;
  for (size_t k = 0; k < l.floors.size(); ++k) Floor(course, l.floors[k], n, static_cast<int>(k), platforms);

  // Fail volumes: one under each drop, and one under the whole course, wider than all of it.
  int k = 0;
  // k goes on counting after the loop, so with three drops these are volumes 0 to 2 and the one
  // under the whole course is 3.
  for (const StuntDrop& d : l.drops) FailVolume(course, n, k++, d.x0, d.x1, d.z0, d.z1, d.top);
  // The starting values keep the rectangle from being empty: with no roads or floors, the margin
  // makes it 100 m by 80 m.
  float x0 = -10.0f, x1 = 10.0f, z0 = 0.0f, z1 = 0.0f;
  for (const StuntRoad& r : l.roads) {
    x0 = std::min(x0, r.x - r.width * 0.5f);
    x1 = std::max(x1, r.x + r.width * 0.5f);
    z0 = std::min(z0, r.z0);
    z1 = std::max(z1, r.z1);
  }
  for (const StuntFloor& f : l.floors)
    for (const Vec3& p : f.points) {
      // Every stop counts, with half the deck's width, so a floor that travels sideways is covered
      // at its ends: a stop at x 12 with a 6 m deck pushes x1 to at least 15.
      x0 = std::min(x0, p.x - f.size.x * 0.5f);
      x1 = std::max(x1, p.x + f.size.x * 0.5f);
    }
  const float margin = 40.0f;
  // The top is a fixed height in course coordinates, not measured from the lowest road. The volume
  // spans -40 to -20, so roads and drops have to lie above that.
  FailVolume(course, n, k, x0 - margin, x1 + margin, z0 - margin, z1 + margin, kCourseFloorTop, 2.0f * kFailDepth);
}

bool HammerSwungClear(double timer) {
  // The rest line is crossed at each multiple of pi, towards one side or the other, so the phase
  // is taken modulo pi. A timer of 3.3 gives about 0.16 and counts as clear; 3.0 does not.
  const double phase = std::fmod(timer, std::numbers::pi);
  // fmod keeps the sign of the timer, so a negative phase is moved up by pi: -3.0 becomes about
  // 0.14, which is clear.
  return (phase < 0 ? phase + std::numbers::pi : phase) <= 0.3;
}

std::vector<engine::RouteLeg> StuntRoute(SceneObject& course, const StuntCourseLayout& layout) {
  std::vector<engine::RouteLeg> legs;
  const engine::Transform& root = course.GetTransform();
  for (const StuntLeg& leg : layout.route) {
    engine::RouteLeg out;
    // Fixed in world space from the root's present pose, so ask for the route once the copy stands
    // where it will run.
    out.point = root.TransformPoint(leg.to);
    out.kmh = leg.kmh;
    out.holdName = leg.hold.name;
    // Null both for a leg without a hold and for a name that is not found; only the second is
    // logged.
    SceneObject* named = leg.hold.kind == StuntHoldKind::None ? nullptr : course.FindDescendant(leg.hold.name);
    if (leg.hold.kind != StuntHoldKind::None && !named)
      engine::log::Error("{}: the route waits for {}, which the course does not have; it waits for ever", course.Name(),
                         leg.hold.name);
    switch (leg.hold.kind) {
      // holdUntil stays unset, so the leg carries no condition.
      case StuntHoldKind::None: break;
      case StuntHoldKind::Floor: {
        // The search goes up through the parents, so a hold may also name the Platform object that
        // lies on a floor.
        engine::Ref<MovingFloors> floor = named ? named->GetInParents<MovingFloors>(true) : nullptr;
        const int point = leg.hold.point;
        const float restLeft = leg.hold.restLeft;
        // The test outlives this loop, so it copies the point and the rest time instead of
        // referring to `leg`. The floor is looked up through its Ref on each call, and a null one
        // gives false, which keeps the leg waiting.
        out.holdUntil = [floor, point, restLeft] {
          const MovingFloors* f = floor.Get();
          // Being at the right stop is not enough; the floor must also stay long enough to be
          // reached. With restLeft at 2, a floor with 1.5 left to rest keeps the driver waiting.
          return f && f->Resting() && f->CurrentPoint() == point && f->RestLeft() >= restLeft;
        };
        break;
      }
      case StuntHoldKind::Hammer: {
        engine::Ref<HammerScript> hammer = named ? named->Get<HammerScript>() : nullptr;
        out.holdUntil = [hammer] {
          const HammerScript* h = hammer.Get();
          // The timer is read afresh on each call, so the answer follows the swing; a null hammer
          // gives false, as with the floor.
          return h && HammerSwungClear(h->timer);
        };
        break;
      }
    }
    legs.push_back(std::move(out));
  }
  return legs;
}

}  // namespace backlot::content
