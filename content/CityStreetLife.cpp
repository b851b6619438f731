/*
 * Builds what makes the city's streets look lived in: people, street furniture, loose props,
 * gates, a car park, an underpass, sound and reverb zones, and close-up detail per district.
 * AddStreetLife runs the whole job: it first registers the templates for the people and the broken
 * props, then turns the layout into a Plan of blocks and places things step by step. The
 * pedestrian, bus stop, chair, bin and mirror steps share one seeded random stream and one list of
 * reserved circles, so the order of the steps decides where things end up. The café tables found
 * on the way are passed on to the district meshes at the end.
 */
#include "content/CityStreetLife.h"

#include "content/ArtKit.h"
#include "content/ContentReader.h"
#include "content/Props.h"
#include "modes/BrokenMirror.h"
#include "modes/CollisionSoundPlay.h"
#include "modes/Lifetimes.h"
#include "modes/PedestrianWalker.h"
#include "modes/Pedestrians.h"
#include "modes/StreetBreakables.h"
#include "modes/TriggerZones.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioReverbZone.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Synth.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/tween/KeyedAnimation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace backlot::content {

using art::Surface;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using props::PropMesh;

namespace {

constexpr float kLampEvery = 45.0f;  // m between the city's street lamps (as the city places them)
constexpr float kRunUp = 40.0f;      // m from a standing pedestrian's RunUp to it
constexpr int kDistricts = 3;        // districts per side: each CityBlock_N covers 3 x 3 blocks

engine::Mat4 Pose(Vec3 at, float yaw = 0.0f) { return engine::TRS(at, engine::FromEuler({0.0f, yaw, 0.0f}), Vec3(1.0f)); }

// The pose is local to `parent`; the gates and zones pass a null parent and give city coordinates
// instead. `yaw` is in degrees, and 0 faces +z.
SceneObject* Make(SceneObject* parent, std::string name, Vec3 at, float yaw = 0.0f) {
  SceneObject* o = engine::Eng().CreateObject(std::move(name), parent);
  o->GetTransform().SetLocalPose(at, engine::FromEuler({0.0f, yaw, 0.0f}));
  return o;
}

// --- looks ----------------------------------------------------------------------------------------

// People's own colours, as shared materials; the kit gives the rest.
std::shared_ptr<engine::Material> Tint(const char* name, engine::Color c) {
  auto m = engine::Material::Create(name);
  m->SetColor(c);
  return m;
}

// Draws `parts` on `o`: one mesh per `key`, built once per run; `swap` replaces a kit surface's
// material (a person's skin and clothes).
engine::Renderer* Draw(SceneObject* o, const std::string& key, const PropMesh& parts,
                       const std::map<Surface, std::shared_ptr<engine::Material>>& swap = {}) {
  // The key alone decides which mesh is used: once a key is built, later parts passed under it are
  // not built. Two shapes must therefore have different keys, which is why the sex and the variant
  // go into a person's key and the index into a district's.
  static std::map<std::string, std::shared_ptr<engine::Mesh>> meshes;
  auto& mesh = meshes[key];
  if (!mesh) mesh = parts.Build("Street_" + key, nullptr);
  auto* r = o->Add<engine::Renderer>();
  r->mesh = mesh;
  // Materials are added in the order Surfaces() gives them, on each call, while the mesh may come
  // from an earlier one. Parts passed under a known key must therefore use the same surfaces as
  // those that built it.
  for (Surface s : parts.Surfaces()) {
    auto it = swap.find(s);
    r->sharedMaterials.push_back(it != swap.end() ? it->second : art::Material(s));
  }
  return r;
}

// A loose piece: a body of `kg` with a box round its parts.
SceneObject* Piece(SceneObject* parent, const std::string& name, const std::string& key, const PropMesh& parts, Vec3 at, Vec3 euler,
                   float kg, Vec3 kick) {
  // The shape should be modelled round its own origin, so that `euler` turns it about its middle
  // and `at` is where that middle starts.
  SceneObject* o = engine::Eng().CreateObject(name, parent);
  o->GetTransform().SetLocalPose(at, engine::FromEuler(euler));
  Draw(o, key, parts);
  const auto [lo, hi] = parts.Extent();
  // Each side of the box is at least 0.05 m, since some parts are thinner than that: a pane 0.03 m
  // thick gets a 0.05 m collider. The centre still comes from the true extent.
  o->Add<engine::BoxCollider>(glm::max(hi - lo, Vec3(0.05f)), 0.5f * (lo + hi));
  engine::RigidBodySetup s;
  s.mass = kg;
  s.angularDrag = 0.5f;
  auto* body = o->Add<engine::RigidBody>(s);
  body->SetVelocity(kick);
  // The spin axis is level and at right angles to the horizontal part of the kick, so a piece
  // tumbles the way it flies. A kick of {0.5, 2.5, 2.0} gives a spin of {1.2, 0, -0.3}; a kick
  // straight up gives none.
  body->SetAngularVelocity({kick.z * 0.6f, 0.0f, -kick.x * 0.6f});
  return o;
}

// People: a variant is a pair of clothes' colours on a build.
struct Outfit {
  engine::Color top, bottom, hair;
};
constexpr Outfit kOutfits[] = {
    {{0.72f, 0.16f, 0.18f, 1}, {0.16f, 0.18f, 0.28f, 1}, {0.18f, 0.12f, 0.08f, 1}},
    {{0.2f, 0.45f, 0.7f, 1}, {0.3f, 0.3f, 0.32f, 1}, {0.55f, 0.4f, 0.2f, 1}},
    {{0.9f, 0.75f, 0.3f, 1}, {0.12f, 0.12f, 0.14f, 1}, {0.08f, 0.07f, 0.06f, 1}},
    {{0.3f, 0.55f, 0.35f, 1}, {0.45f, 0.35f, 0.25f, 1}, {0.7f, 0.65f, 0.6f, 1}},
};
// Must equal the number of entries in kOutfits: it is the modulus for indexing that table and the
// number of pedestrian templates registered per sex.
constexpr int kOutfitCount = 4;
const engine::Color kSkins[] = {{0.94f, 0.78f, 0.64f, 1}, {0.72f, 0.52f, 0.38f, 1}, {0.45f, 0.3f, 0.22f, 1}};

// The kit surfaces that stand for a person's parts until their own materials replace them.
constexpr Surface kSkin = Surface::CarPaint, kTop = Surface::SignBlue, kBottom = Surface::Rubber, kHair = Surface::Bark;

std::map<Surface, std::shared_ptr<engine::Material>> Clothes(int variant) {
  const Outfit& o = kOutfits[variant % kOutfitCount];
  const engine::Color skin = kSkins[variant % 3];
  return {{kSkin, Tint(fmt::format("Street_Skin_{}", variant % 3).c_str(), skin)},
          {kTop, Tint(fmt::format("Street_Top_{}", variant % kOutfitCount).c_str(), o.top)},
          {kBottom, Tint(fmt::format("Street_Bottom_{}", variant % kOutfitCount).c_str(), o.bottom)},
          {kHair, Tint(fmt::format("Street_Hair_{}", variant % kOutfitCount).c_str(), o.hair)}};
}

// A standing person, feet at the origin, facing +z.
PropMesh Person(bool female) {
  // Parts overlap a little so that no gap shows. A man's legs reach from 0 to 0.88 m and his torso
  // starts at 0.87 m; a woman's legs end at 0.5 m inside a skirt that starts at 0.45 m. The factor
  // `s` lowers just the woman's torso and arms; her other heights are written out.
  PropMesh m;
  const float s = female ? 0.95f : 1.0f;
  if (female) {
    for (float x : {-0.09f, 0.09f}) m.Box(kSkin, {x, 0.25f, 0.0f}, {0.11f, 0.5f, 0.13f});
    m.Frustum(kBottom, {0.0f, 0.0f, 0.0f}, 0.45f, 0.95f, 0.3f, 0.17f, 10);
    m.Box(kTop, {0.0f, 1.18f * s, 0.0f}, {0.38f, 0.5f, 0.22f});
    m.Box(kHair, {0.0f, 1.5f, -0.07f}, {0.24f, 0.34f, 0.12f});
  } else {
    for (float x : {-0.1f, 0.1f}) m.Box(kBottom, {x, 0.44f, 0.0f}, {0.16f, 0.88f, 0.2f});
    m.Box(kTop, {0.0f, 1.18f, 0.0f}, {0.46f, 0.62f, 0.26f});
    m.Box(kHair, {0.0f, 1.76f, -0.01f}, {0.21f, 0.07f, 0.23f});
  }
  for (float x : {-1.0f, 1.0f}) m.Box(kTop, {x * (female ? 0.24f : 0.3f), 1.13f * s, 0.0f}, {0.11f, 0.58f, 0.13f});
  m.Sphere(kSkin, {0.0f, female ? 1.56f : 1.64f, 0.0f}, Vec3(0.22f), 10);
  return m;
}

// --- the templates ------------------------------------------------------------------------------

void RagdollTemplate(SceneObject& root, bool female) {
  // Six loose bodies with no joints between them, all children of `root`, which carries the one
  // timer. The clothes are fixed per sex, variant 0 for the woman and 1 for the man, whatever the
  // pedestrian it replaces was wearing.
  root.Add<AutoDestroy>()->Time_To_Destroy = 12.0f;
  const int variant = female ? 0 : 1;
  // Makes one limb as a box centred on its own object, so the collider needs no offset. The mesh
  // key holds the sex and the limb's name, because a woman's limbs use other materials and she has
  // bare legs.
  auto part = [&](const char* name, Surface s, Vec3 size, Vec3 at, Vec3 euler, float kg, Vec3 kick) {
    PropMesh m;
    m.Box(s, {}, size);
    SceneObject* o = engine::Eng().CreateObject(name, &root);
    o->GetTransform().SetLocalPose(at, engine::FromEuler(euler));
    Draw(o, fmt::format("ragdoll_{}_{}", female ? "f" : "m", name), m, Clothes(variant));
    o->Add<engine::BoxCollider>(size);
    engine::RigidBodySetup setup;
    setup.mass = kg;
    setup.angularDrag = 0.8f;
    auto* body = o->Add<engine::RigidBody>(setup);
    body->SetVelocity(kick);
    body->SetAngularVelocity({2.0f, 0.0f, 1.0f});
  };
  // Thrown up and forward as the car strikes: torso, head, arms and legs apart.
  part("Torso", kTop, {0.42f, 0.6f, 0.25f}, {0.0f, 1.15f, 0.0f}, {15, 0, 0}, 30.0f, {0.0f, 3.0f, 3.5f});
  part("Head", kSkin, Vec3(0.22f), {0.0f, 1.62f, 0.05f}, {}, 5.0f, {0.3f, 3.5f, 4.0f});
  for (float x : {-1.0f, 1.0f}) {
    // x is the side, so the place, the tilt and the sideways kick mirror each other: the left arm
    // starts at -0.3 m, leans -25 degrees and flies off at -1.2, the right arm the opposite.
    part(x < 0 ? "LeftArm" : "RightArm", kTop, {0.11f, 0.58f, 0.13f}, {x * 0.3f, 1.1f, 0.0f}, {0, 0, x * 25}, 4.0f, {x * 1.2f, 2.5f, 3.0f});
    part(x < 0 ? "LeftLeg" : "RightLeg", female ? kSkin : kBottom, {0.15f, 0.85f, 0.18f}, {x * 0.1f, 0.45f, 0.0f}, {-10, 0, 0}, 10.0f,
         {x * 0.6f, 2.0f, 2.5f});
  }
}

// The root is a kinematic body without gravity, so physics neither drops nor pushes the pedestrian
// and its pose is left to code. Contact is sensed by a trigger capsule on a child, centred 0.9 m
// up, half its height, so that it starts at the feet.
void PedestrianTemplate(SceneObject& root, bool female, int variant) {
  engine::RigidBodySetup setup;
  setup.isKinematic = true;
  setup.useGravity = false;
  root.Add<engine::RigidBody>(setup);
  root.Add<PedestrianWalker>();
  Draw(engine::Eng().CreateObject("Body", &root), fmt::format("person_{}_{}", female ? "f" : "m", variant), Person(female), Clothes(variant));
  SceneObject* trigger = engine::Eng().CreateObject("PedestrianTrigger", &root);
  auto* volume = trigger->Add<engine::CapsuleCollider>(0.45f, 1.8f);
  volume->SetCenter({0.0f, 0.9f, 0.0f});
  volume->SetTrigger(true);
  if (female) trigger->Add<FemalePadestrian>();
  else trigger->Add<MalePadestrian>();
  // Needs both the whole pedestrian, not just this trigger child, and the name of the template
  // that takes its place. The two names must match those given in RegisterStreetLifeTemplates.
  auto* converter = trigger->Add<RagdollConverter>();
  converter->Pedestrian = &root;
  converter->Ragdoll = TemplateRef{female ? "Ragdoll_Female" : "Ragdoll_Male"};
}

// Registration and the spawner's entries both take their names from here, so they cannot drift
// apart. The remainder folds large variants onto the registered ones: pedestrian 9 is a man with
// variant 4, which gives "Pedestrian_Male_0".
std::string PedestrianTemplateName(bool female, int variant) {
  return fmt::format("{}_{}", female ? "Pedestrian_Female" : "Pedestrian_Male", variant % kOutfitCount);
}

// The seat and the legs are separate shapes because Chair draws them with two renderers and hands
// both to its breakable component.
PropMesh ChairSeat() {
  PropMesh m;
  m.Box(Surface::Bark, {0.0f, 0.46f, 0.0f}, {0.44f, 0.05f, 0.44f});
  m.Box(Surface::Bark, {0.0f, 0.72f, -0.2f}, {0.44f, 0.42f, 0.04f});
  return m;
}
PropMesh ChairLegs() {
  PropMesh m;
  for (float x : {-0.19f, 0.19f})
    for (float z : {-0.19f, 0.19f}) m.Box(Surface::Metal, {x, 0.22f, z}, {0.04f, 0.44f, 0.04f});
  return m;
}

// The pieces repeat the sizes used in ChairSeat and ChairLegs, but each is centred on its own
// origin so that it can tumble. A change to the whole chair's measures has to be made here too.
void BrokenChairTemplate(SceneObject& root) {
  root.Add<DestroyAfterTime>();
  PropMesh seat, back, leg;
  seat.Box(Surface::Bark, {}, {0.44f, 0.05f, 0.44f});
  back.Box(Surface::Bark, {}, {0.44f, 0.42f, 0.04f});
  leg.Box(Surface::Metal, {}, {0.04f, 0.44f, 0.04f});
  Piece(&root, "Seat", "chair_seat", seat, {0.0f, 0.5f, 0.0f}, {10, 20, 0}, 3.0f, {0.5f, 2.5f, 2.0f});
  Piece(&root, "Back", "chair_back", back, {0.0f, 0.8f, -0.2f}, {-30, 0, 10}, 2.0f, {-0.5f, 3.0f, 1.5f});
  // The first two legs are on the left, and odd ones are at the front. Leg 3 starts at {0.2, 0.25,
  // 0.2}, rolled 130 degrees, with a kick of {1, 2, 1.9}. The four share one mesh through the key
  // "chair_leg".
  for (int i = 0; i < 4; ++i)
    Piece(&root, fmt::format("Leg_{}", i), "chair_leg", leg, {i < 2 ? -0.2f : 0.2f, 0.25f, i % 2 ? 0.2f : -0.2f}, {0, 0, 70.0f + 20.0f * i},
          0.5f, {i < 2 ? -1.0f : 1.0f, 2.0f, 1.0f + 0.3f * i});
}

// The back pane, the bench and the posts are on the -z side, so the shelter opens towards +z. The
// yaw given to BusStop must turn +z to the road.
PropMesh Shelter() {
  PropMesh m;
  for (float x : {-1.5f, 1.5f}) m.Box(Surface::Metal, {x, 1.25f, -0.55f}, {0.08f, 2.5f, 0.08f});
  m.Box(Surface::Metal, {0.0f, 2.55f, 0.0f}, {3.3f, 0.1f, 1.5f});
  m.Box(Surface::Glass, {0.0f, 1.35f, -0.6f}, {3.0f, 1.9f, 0.03f});
  m.Box(Surface::Glass, {1.5f, 1.35f, -0.1f}, {0.03f, 1.9f, 0.9f});
  m.Box(Surface::Bark, {0.0f, 0.45f, -0.4f}, {2.2f, 0.06f, 0.36f});
  m.Box(Surface::Metal, {-1.75f, 1.4f, 0.5f}, {0.06f, 2.8f, 0.06f});
  m.Box(Surface::SignBlue, {-1.75f, 2.55f, 0.5f}, {0.5f, 0.45f, 0.04f});
  return m;
}

// The two panes are 1.5 m wide each and together make up the 3 m back pane of the whole shelter.
// The pieces start low and already tilted, with the roof at 1.2 m instead of 2.55 m, so the stop
// looks knocked down from the first frame.
void BrokenBusStopTemplate(SceneObject& root) {
  root.Add<AutoDestroy>()->Time_To_Destroy = 10.0f;
  PropMesh roof, pane, side, post, bench, sign;
  roof.Box(Surface::Metal, {}, {3.3f, 0.1f, 1.5f});
  pane.Box(Surface::Glass, {}, {1.5f, 1.9f, 0.03f});
  side.Box(Surface::Glass, {}, {0.03f, 1.9f, 0.9f});
  post.Box(Surface::Metal, {}, {0.08f, 2.5f, 0.08f});
  bench.Box(Surface::Bark, {}, {2.2f, 0.06f, 0.36f});
  sign.Box(Surface::SignBlue, {}, {0.5f, 0.45f, 0.04f});
  Piece(&root, "Roof", "stop_roof", roof, {0.0f, 1.2f, 0.2f}, {-25, 5, 12}, 60.0f, {0.0f, 1.5f, 2.0f});
  Piece(&root, "Pane_0", "stop_pane", pane, {-0.75f, 0.6f, -0.4f}, {80, 0, 5}, 20.0f, {-1.0f, 1.0f, 1.0f});
  Piece(&root, "Pane_1", "stop_pane", pane, {0.8f, 0.5f, -0.2f}, {70, 30, -10}, 20.0f, {1.0f, 1.2f, 1.5f});
  Piece(&root, "Side", "stop_side", side, {1.6f, 0.5f, 0.3f}, {0, 40, 75}, 12.0f, {1.5f, 1.0f, 0.5f});
  for (int i = 0; i < 2; ++i) Piece(&root, fmt::format("Post_{}", i), "stop_post", post, {i ? 1.4f : -1.4f, 0.3f, 0.0f}, {0, 0, i ? -85.0f : 85.0f}, 8.0f, {0.0f, 1.0f, 1.0f});
  Piece(&root, "Bench", "stop_bench", bench, {0.0f, 0.3f, 0.2f}, {0, 20, 10}, 10.0f, {0.0f, 2.0f, 1.5f});
  Piece(&root, "Sign", "stop_sign", sign, {-1.8f, 0.4f, 0.8f}, {85, 0, 0}, 3.0f, {-0.5f, 2.0f, 1.0f});
}

PropMesh Bin() {
  PropMesh m;
  m.Frustum(Surface::Metal, {0.0f, 0.0f, 0.0f}, 0.0f, 0.9f, 0.27f, 0.3f, 12);
  m.Frustum(Surface::Rubber, {0.0f, 0.0f, 0.0f}, 0.9f, 0.98f, 0.31f, 0.2f, 12);
  return m;
}

void BrokenTrashTemplate(SceneObject& root) {
  root.Add<DestroyAfterTime>();
  PropMesh body, lid, litter;
  // The bin is modelled from -0.45 to 0.45 m, and the lid from -0.04 to 0.04 m, to put their
  // middles on the origin that Piece turns them about. Bin itself stands on its origin.
  body.Frustum(Surface::Metal, {0.0f, -0.45f, 0.0f}, 0.0f, 0.9f, 0.27f, 0.3f, 12);
  lid.Frustum(Surface::Rubber, {0.0f, -0.04f, 0.0f}, 0.0f, 0.08f, 0.31f, 0.2f, 12);
  litter.Box(Surface::Concrete, {}, {0.18f, 0.12f, 0.22f});
  Piece(&root, "Bin", "bin_body", body, {0.0f, 0.35f, 0.0f}, {80, 0, 0}, 8.0f, {0.0f, 1.5f, 3.0f});
  Piece(&root, "Lid", "bin_lid", lid, {0.1f, 1.0f, 0.1f}, {30, 0, 20}, 1.0f, {0.5f, 3.5f, 2.5f});
  // Centred on i = 1.5, so the litter fans out evenly to both sides: x runs from -0.225 to 0.225 m
  // and the sideways kick from -0.9 to 0.9.
  for (int i = 0; i < 4; ++i)
    Piece(&root, fmt::format("Litter_{}", i), "bin_litter", litter, {0.15f * (i - 1.5f), 0.5f, 0.1f * i}, {0, 40.0f * i, 0}, 0.3f,
          {0.6f * (i - 1.5f), 2.0f, 1.5f + 0.4f * i});
}

// --- sounds ---------------------------------------------------------------------------------------

std::shared_ptr<engine::AudioClip> Clip(const std::string& name) {
  // A clip is synthesised on first use and then registered under its name. A clip already
  // registered under that name is used as it is and nothing is made.
  auto& clips = engine::Eng().GetService<engine::AudioClips>();
  if (clips.Has(name)) return clips.Get(name);
  using namespace engine::synth;
  Samples s;
  if (name == "street_birds") {
    s = Noise(6.0f, 0.01f, Flat, 0.05f, 3);
    // Multiplying by 7 and taking the remainder by 9 jumbles the pitches, so the chirps don't
    // climb a scale: the first three start at 2600, 3860 and 3500 Hz. The last begins at 5.53 s
    // and lasts 0.09 s, well inside the 6 s of the loop.
    for (int i = 0; i < 14; ++i) {
      const float f = 2600.0f + 180.0f * static_cast<float>((i * 7) % 9);
      Mix(s, Sweep(f, f * 1.35f, 0.09f, Wave::Sine, 0.22f, {0.005f, 0.02f}), 1.0f, 0.2f + 0.41f * static_cast<float>(i));
    }
  } else if (name == "street_gulls") {
    s = Noise(7.0f, 0.05f, Flat, 0.03f, 4);  // the sea
    for (float at : {0.4f, 0.9f, 3.1f, 3.5f, 5.2f})
      Mix(s, Sweep(1400.0f, 800.0f, 0.35f, Wave::Saw, 0.12f, {0.02f, 0.1f}), 1.0f, at);
  } else if (name == "street_building_site") {
    s = Noise(4.0f, 0.04f, Flat, 0.1f, 5);
    const Samples knock = Noise(0.06f, 0.5f, {0.001f, 0.03f, 40.0f}, 0.4f, 6);
    MixRepeated(s, knock, 0.55f, 1.0f);
    Mix(s, Tone(180.0f, 1.2f, Wave::Square, 0.06f, {0.05f, 0.1f}), 1.0f, 2.2f);  // a drill
  } else if (name == "hit_cone" || name == "hit_crate" || name == "hit_barrel") {
    const float pitch = name == "hit_cone" ? 420.0f : name == "hit_crate" ? 150.0f : 260.0f;
    s = Noise(0.35f, 0.5f, {0.001f, 0.05f, 14.0f}, name == "hit_crate" ? 0.15f : 0.5f, 7);
    Mix(s, Tone(pitch, 0.35f, name == "hit_barrel" ? Wave::Triangle : Wave::Sine, 0.4f, {0.001f, 0.05f, 10.0f}));
  } else if (name == "gate_motor") {
    s = Sweep(70.0f, 95.0f, 2.5f, Wave::Saw, 0.18f, {0.2f, 0.3f});
    Mix(s, Tone(1200.0f, 0.12f, Wave::Square, 0.08f), 1.0f, 0.0f);  // the warning chirp
  } else {
    // A name not listed above gets a short plain tone instead of failing.
    s = Tone(440.0f, 0.2f);
  }
  const bool loop = name == "street_birds" || name == "street_gulls" || name == "street_building_site";
  // Looped clips are faded at both ends, as a jump between the last and the first sample would
  // click on each pass. A new looping clip must be added to the test above.
  if (loop) FadeEdges(s, 0.05f);
  auto clip = std::make_shared<engine::AudioClip>(name, std::move(s));
  clips.Register(clip);
  return clip;
}

// The source is positional by default, with its distance range set here. A caller that wants it
// heard evenly must set spatialBlend to 0 afterwards, as the sound zones do.
engine::AudioSource* Sound(SceneObject* o, const std::string& clip, bool loop, float volume = 1.0f) {
  auto* s = o->Add<engine::AudioSource>();
  s->clip = Clip(clip);
  s->loop = loop;
  s->volume = volume;
  s->spatialBlend = 1.0f;
  s->minDistance = 6.0f;
  s->maxDistance = 120.0f;
  s->outputGroup = engine::Eng().GetService<engine::AudioMixers>().Main().FindGroup("Sfx");
  return s;
}

// A trigger box: it reports what enters it but does not block the way.
engine::BoxCollider* Volume(SceneObject* o, Vec3 size, Vec3 centre = Vec3(0.0f)) {
  auto* box = o->Add<engine::BoxCollider>(size, centre);
  box->SetTrigger(true);
  return box;
}

// --- the plan -------------------------------------------------------------------------------------

struct Plan {
  // A reference, not a copy, so the layout must outlive the Plan.
  const CityLayout& l;
  std::vector<StreetLine> xs, zs;
  int columns, rows;  // plan blocks per side (the grid's and the two strips)
  float in;           // pavement middle from the kerb
  float y;            // the pavement's top

  // The block counts are read from `xs` and `zs`, so those two must stay declared before `columns`
  // and `rows`. There is one block fewer than there are street lines: 10 lines bound 9 blocks.
  explicit Plan(const CityLayout& layout)
      : l(layout), xs(StreetLinesX(layout)), zs(StreetLinesZ(layout)), columns(static_cast<int>(xs.size()) - 1),
        rows(static_cast<int>(zs.size()) - 1), in(0.5f * layout.pavementWidth), y(layout.kerbHeight) {}
  GroundRect Block(int c, int r) const { return BlockRect(l, c, r); }
  bool Park(int c, int r) const { return c == l.parkColumn && r == l.parkRow; }
  // Corners of a block on its pavement's middle: SW, SE, NE, NW.
  Vec3 Corner(int c, int r, int k) const {
    const GroundRect b = Block(c, r);
    const float x = (k == 0 || k == 3) ? b.minX + in : b.maxX - in;
    const float z = (k == 0 || k == 1) ? b.minZ + in : b.maxZ - in;
    return {x, y, z};
  }
  // The point half way between the lamps `k` and `k + 1` along a side from `from` to `to`, as the
  // city spaces its lamps (k clamped to the lamps there are).
  static float BetweenLamps(float from, float to, int k) {
    const float length = to - from;
    // Lamps are taken to stand in the middle of `count` equal stretches, so the gaps between them
    // are centred on the joints of the stretches. A side from 0 to 200 m has 4 lamps, and k = 0
    // gives 50 m, k = 1 gives 100 m. A side under 90 m has a single lamp in its middle, so the
    // quarter point is used.
    const int count = std::max(1, static_cast<int>(std::floor(length / kLampEvery)));
    if (count < 2) return from + 0.25f * length;
    k = std::clamp(k, 0, count - 2);
    return from + length * (static_cast<float>(k) + 1.0f) / static_cast<float>(count);
  }
};

// Places the street-life numbers ask for, kept clear of one another.
struct Taken {
  // Circles on the ground as centre and radius; height plays no part.
  std::vector<std::pair<Vec2, float>> spots;
  // Only tests. The caller must call Take once it decides to use the spot, or the next thing may
  // land on it. Circles that just touch count as free.
  bool Free(Vec3 p, float r) const {
    for (const auto& [q, qr] : spots)
      if (glm::distance(Vec2(p.x, p.z), q) < r + qr) return false;
    return true;
  }
  void Take(Vec3 p, float r) { spots.push_back({{p.x, p.z}, r}); }
};

// --- pedestrians ----------------------------------------------------------------------------------

PedestrianRoute PavementRoute(const Plan& p, engine::Random& rng) {
  // Along one side of a block, across the street at the corner, along the next block's side.
  for (;;) {
    // The integer Range leaves out its upper bound, so with 9 columns c runs from 1 to 6 and the
    // next block, c + 1, is at most 7. Both ends of the route thus stay off the outer strips at 0
    // and 8. The loop needs more than three columns and rows and at least one block in range that
    // is not the park.
    const int c = rng.Range(1, p.columns - 2), r = rng.Range(1, p.rows - 2);
    if (p.Park(c, r)) continue;
    PedestrianRoute route;
    if (rng.Range(0, 2) == 0) {
      const int side = rng.Range(0, 2) ? 0 : 3;  // south side (SW→SE) or north side (NW→NE)
      const int a = side, b = side == 0 ? 1 : 2;
      // Both blocks use the same two corners, so the points lie in one line: along the first side,
      // over the street, along the second side.
      route.points = {p.Corner(c, r, a), p.Corner(c, r, b), p.Corner(c + 1, r, a), p.Corner(c + 1, r, b)};
    } else {
      const int side = rng.Range(0, 2) ? 0 : 1;  // west side (SW→NW) or east side (SE→NE)
      const int a = side, b = side == 0 ? 3 : 2;
      route.points = {p.Corner(c, r, a), p.Corner(c, r, b), p.Corner(c, r + 1, a), p.Corner(c, r + 1, b)};
    }
    // One flag per leg between points, and the middle leg is the one over the street. The flags
    // read the same from both ends, so the points can be reversed below without touching them.
    route.crossing = {false, true, false};
    if (rng.Range(0, 2)) {
      std::reverse(route.points.begin(), route.points.end());
    }
    return route;
  }
}

PedestrianRoute ParkRoute(const Plan& p, int k) {
  // From a side's middle along its path to the pond, half round the pond, out by the opposite path.
  const GroundRect b = p.Block(p.l.parkColumn, p.l.parkRow);
  const Vec2 c = b.Centre();
  const float ring = p.l.pondRadius + 3.5f, y = p.y + 0.02f;
  // k picks the side to start from and, by being odd or even, the way round. For k = 1 the walker
  // starts at 90 degrees, on the +x side, goes round through 120, 150 and so on to 270, and leaves
  // on the -x side.
  const float start = 90.0f * static_cast<float>(k % 4);  // degrees round from +z
  auto at = [&](float degrees, float radius) {
    const float a = degrees * engine::Deg2Rad;
    return Vec3(c.x + radius * std::sin(a), y, c.y + radius * std::cos(a));
  };
  // Measured on the shorter side of the block, so both ends of the route stay within the park even
  // if it is not square.
  const float edge = 0.5f * std::min(b.Width(), b.Length()) - p.in;
  PedestrianRoute route;
  route.points.push_back(at(start, edge));
  const float turn = k % 2 ? 1.0f : -1.0f;
  for (int i = 0; i <= 6; ++i) route.points.push_back(at(start + turn * 30.0f * static_cast<float>(i), ring));
  route.points.push_back(at(start + turn * 180.0f, edge));
  // Nine points make eight legs, and none of them is over a street.
  route.crossing.assign(route.points.size() - 1, false);
  return route;
}

// --- furniture --------------------------------------------------------------------------------------

SceneObject* Chair(SceneObject* parent, int n, Vec3 foot, float yaw) {
  SceneObject* o = Make(parent, fmt::format("Chair_{}", n), foot, yaw);
  // The child "pos" has to exist before FindChild looks it up below. BusStop and TrashBin depend
  // on the same order.
  Make(o, "pos", {0.0f, 0.02f, 0.0f});
  auto* chair = o->Add<BreakableObjects_Chair>();
  chair->pos = o->FindChild("pos");
  chair->breakable_Chair = {"BrokenChair"};
  // These keys end in "_whole" because "chair_seat" already stands for the loose piece, which is
  // centred on its own origin; sharing a key would draw the wrong one of the two.
  chair->meshRenderers.emplace_back(Draw(Make(o, "meshRenderer_0", {}), "chair_seat_whole", ChairSeat()));
  chair->meshRenderers.emplace_back(Draw(Make(o, "meshRenderer_1", {}), "chair_legs_whole", ChairLegs()));
  o->Add<engine::BoxCollider>(Vec3(0.5f, 0.95f, 0.5f), Vec3(0.0f, 0.475f, 0.0f));
  return o;
}

SceneObject* BusStop(SceneObject* parent, int n, Vec3 foot, float yaw) {
  SceneObject* o = Make(parent, fmt::format("BusStop_{}", n), foot, yaw);
  Draw(o, "bus_stop", Shelter());
  o->Add<engine::BoxCollider>(Vec3(3.3f, 2.6f, 1.5f), Vec3(0.0f, 1.3f, 0.0f));
  Make(o, "pos", {0.0f, 0.05f, 0.0f});
  auto* stop = o->Add<Breakable_BusStop>();
  stop->pos = o->FindChild("pos");
  stop->breakable_busStop = {"BrokenBusStop"};
  return o;
}

SceneObject* TrashBin(SceneObject* parent, int n, Vec3 foot) {
  SceneObject* o = Make(parent, fmt::format("TrashBin_{}", n), foot);
  Draw(o, "bin", Bin());
  // One kind of collider only (see Breakable_Trash).
  auto* capsule = o->Add<engine::CapsuleCollider>(0.31f, 1.0f);
  capsule->SetCenter({0.0f, 0.5f, 0.0f});
  Make(o, "pos", {0.0f, 0.02f, 0.0f});
  auto* bin = o->Add<Breakable_Trash>();
  bin->pos = o->FindChild("pos");
  bin->breakable_Trash = {"BrokenTrash"};
  return o;
}

// The mirror has just a trigger and no solid collider, so a car drives through the post instead of
// being stopped by it.
SceneObject* Mirror(SceneObject* parent, int n, Vec3 foot, float yaw) {
  SceneObject* o = Make(parent, fmt::format("Mirror_{}", n), foot, yaw);
  Volume(o, {1.6f, 3.2f, 1.6f}, {0.0f, 1.6f, 0.0f});
  PropMesh post, plane, broken;
  post.Frustum(Surface::Metal, {}, 0.0f, 2.9f, 0.05f, 0.05f, 8);
  post.Box(Surface::BarrierRed, {0.0f, 2.9f, 0.1f}, {0.9f, 0.9f, 0.06f});
  plane.Sphere(Surface::Glass, {}, {0.8f, 0.8f, 0.12f}, 14);
  plane.Sphere(Surface::Reflective, {0.0f, 0.0f, 0.01f}, {0.7f, 0.7f, 0.1f}, 14);
  for (int i = 0; i < 5; ++i)
    broken.Box(Surface::Glass, {0.2f * std::cos(1.3f * i), 0.2f * std::sin(1.3f * i), 0.05f}, {0.28f, 0.2f, 0.02f}, {0, 10.0f * i, 37.0f * i});
  Draw(Make(o, "Post", {}), "mirror_post", post);
  SceneObject* intact = Make(o, "MirrorPlane", {0.0f, 2.9f, 0.16f});
  Draw(intact, "mirror_plane", plane);
  // The whole and the broken mirror sit in the same place, and the broken one starts hidden.
  // BrokenMirror holds both so that it can exchange them.
  SceneObject* shattered = Make(o, "MirrorBroken", {0.0f, 2.9f, 0.16f});
  Draw(shattered, "mirror_broken", broken);
  shattered->Hide();
  auto* mirror = o->Add<BrokenMirror>();
  mirror->MirrorPlane = intact;
  mirror->MirrorBroken = shattered;
  return o;
}

// `foot` is the point on the ground. The crate and the barrel are modelled up from it and have
// raised colliders, while the cone is modelled round its middle, so for a cone the whole object is
// lifted by half its 0.7 m height.
SceneObject* HitProp(SceneObject* parent, int n, int kind, Vec3 foot, float yaw) {
  SceneObject* o = Make(parent, fmt::format("HitProp_{}", n), foot, yaw);
  engine::RigidBodySetup s;
  const char* clip = "hit_cone";
  if (kind == 0) {  // a cone: its own look, centred 0.35 m up
    o->GetTransform().SetLocalPosition(foot + Vec3(0.0f, 0.35f, 0.0f));
    props::DrawCone(o);
    o->Add<engine::BoxCollider>(Vec3(0.4f, 0.7f, 0.4f));
    s.mass = 4.0f;
  } else if (kind == 1) {
    PropMesh crate;
    crate.Box(Surface::Bark, {0.0f, 0.4f, 0.0f}, Vec3(0.8f));
    crate.Box(Surface::Metal, {0.0f, 0.4f, 0.41f}, {0.82f, 0.1f, 0.02f});
    Draw(o, "crate", crate);
    o->Add<engine::BoxCollider>(Vec3(0.8f), Vec3(0.0f, 0.4f, 0.0f));
    s.mass = 25.0f;
    clip = "hit_crate";
  } else {
    PropMesh barrel;
    barrel.Frustum(Surface::BarrierRed, {}, 0.0f, 0.95f, 0.3f, 0.3f, 14);
    for (float y : {0.2f, 0.75f}) barrel.Frustum(Surface::Metal, {}, y, y + 0.05f, 0.31f, 0.31f, 14);
    Draw(o, "barrel", barrel);
    o->Add<engine::BoxCollider>(Vec3(0.6f, 0.95f, 0.6f), Vec3(0.0f, 0.475f, 0.0f));
    s.mass = 30.0f;
    clip = "hit_barrel";
  }
  o->Add<engine::RigidBody>(s);
  auto* hit = o->Add<CollisionSoundPlay>();
  hit->sound = Sound(o, clip, false);
  return o;
}

// A gate on a cycle: closed, opening (and sounding, when the car is near), open, closing. The
// leaf is a kinematic body the clip moves; `slide` slides it along x, else it swings up about z.
SceneObject* Gate(SceneObject* parent, int n, Vec3 at, float yaw, bool slide, float cycle, Vec3 zone) {
  SceneObject* o = Make(parent, fmt::format("Gate_{}", n), at, yaw);
  // The box is centred at half its height so that it stands on the ground. It sits on the gate's
  // root, together with the component that makes the sound, and not on the moving leaf.
  Volume(o, zone, {0.0f, 0.5f * zone.y, 0.0f});
  auto* opener = o->Add<GateOpener_Audio>();
  opener->aud = Sound(o, "gate_motor", false);
  PropMesh leaf, post;
  const float width = slide ? 14.0f : 8.0f;
  if (slide) {
    leaf.Box(Surface::Metal, {0.0f, 1.0f, 0.0f}, {width, 0.08f, 0.08f});
    leaf.Box(Surface::Metal, {0.0f, 1.9f, 0.0f}, {width, 0.08f, 0.08f});
    for (int i = 0; i <= 14; ++i) leaf.Box(Surface::Metal, {-0.5f * width + i, 1.0f, 0.0f}, {0.05f, 1.9f, 0.05f});
    post.Box(Surface::Concrete, {-0.5f * width - 0.5f, 1.2f, 0.0f}, {0.5f, 2.4f, 0.5f});
  } else {
    // The arm starts at the pivot, x = 0, and not round its middle, so that turning the leaf about
    // z lifts the far end. The reflective bands are 0.13 m thick on an arm of 0.12 m, so their
    // faces don't coincide with the arm's and flicker.
    leaf.Box(Surface::BarrierRed, {0.5f * width, 0.0f, 0.0f}, {width, 0.12f, 0.12f});
    for (int i = 1; i < 8; i += 2) leaf.Box(Surface::Reflective, {static_cast<float>(i) + 0.5f, 0.0f, 0.0f}, {1.0f, 0.13f, 0.13f});
    post.Box(Surface::Metal, {-0.3f, 0.55f, 0.0f}, {0.35f, 1.1f, 0.35f});
  }
  SceneObject* postObject = Make(o, "Post", {});
  Draw(postObject, slide ? "gate_post" : "barrier_post", post);
  postObject->Add<engine::BoxCollider>(slide ? Vec3(0.5f, 2.4f, 0.5f) : Vec3(0.35f, 1.1f, 0.35f),
                                       slide ? Vec3(-0.5f * width - 0.5f, 1.2f, 0.0f) : Vec3(-0.3f, 0.55f, 0.0f));
  SceneObject* leafObject = Make(o, "Leaf", slide ? Vec3(0.0f) : Vec3(0.0f, 1.0f, 0.0f));
  Draw(leafObject, slide ? "gate_leaf" : "barrier_arm", leaf);
  const auto [lo, hi] = leaf.Extent();
  leafObject->Add<engine::BoxCollider>(hi - lo, 0.5f * (lo + hi));
  engine::RigidBodySetup kinematic;
  kinematic.isKinematic = true;
  kinematic.useGravity = false;
  leafObject->Add<engine::RigidBody>(kinematic);

  engine::Engine::BuildScope build(engine::Eng());
  auto* anim = o->Add<engine::KeyedAnimation>();
  engine::KeyedClip clip;
  clip.name = "GateCycle";
  clip.length = cycle;
  clip.loop = true;
  // Fractions of the cycle. With a cycle of 20 s the gate starts to open at 4 s, is open from 7 to
  // 13 s and is shut again at 16 s, then stays shut over the loop point until 4 s. The first and
  // the last key hold the same pose, so the loop has no jump.
  const float open = 0.2f * cycle, opened = 0.35f * cycle, close = 0.65f * cycle, closed = 0.8f * cycle;
  const Vec3 shut = slide ? Vec3(0.0f) : Vec3(0.0f, 1.0f, 0.0f);
  if (slide) {
    // Tracks find what they move by name, so "Leaf" must match the child made above. The leaf
    // slides 14.5 m, its own width and half a metre more, which clears the opening.
    clip.tracks.push_back({"Leaf", engine::KeyedProperty::LocalPosition,
                           {{open, shut}, {opened, Vec3(width + 0.5f, 0.0f, 0.0f)}, {close, Vec3(width + 0.5f, 0.0f, 0.0f)}, {closed, shut}}});
  } else {
    clip.tracks.push_back({"Leaf", engine::KeyedProperty::LocalEuler,
                           {{open, Vec3(0.0f)}, {opened, Vec3(0.0f, 0.0f, 80.0f)}, {close, Vec3(0.0f, 0.0f, 80.0f)}, {closed, Vec3(0.0f)}}});
  }
  // The sound is asked for when each movement starts, once for opening and once for closing.
  clip.events = {{open, "PlayGateClip"}, {close, "PlayGateClip"}};
  anim->clips.push_back(std::move(clip));
  return o;
}

// --- district detail ---------------------------------------------------------------------------------

// Drawn-only detail of the blocks from column c0 / row r0, `span` each way: awnings and shop
// signs over the pavement, drain covers in the kerbside, the café tables among `tables` there.
// Never a collider.
PropMesh DistrictDetail(const Plan& p, int c0, int r0, int span, const std::vector<Vec3>& tables, engine::Random& rng) {
  PropMesh m;
  // Clamped because the last district may be cut short by the edge of the plan.
  for (int c = c0; c < std::min(c0 + span, p.columns); ++c)
    for (int r = r0; r < std::min(r0 + span, p.rows); ++r) {
      const GroundRect b = p.Block(c, r);
      // This comes before the skip below, so tables are drawn even in blocks that get no awnings
      // or signs. Each table is added with the block that contains it.
      for (const Vec3& at : tables)
        if (b.Contains({at.x, at.z})) {
          m.Frustum(Surface::Metal, at, 0.0f, 0.72f, 0.04f, 0.04f, 6);
          m.Frustum(Surface::Concrete, at, 0.72f, 0.75f, 0.4f, 0.4f, 12);
        }
      if (p.Park(c, r) || b.Width() < 30.0f || b.Length() < 30.0f) continue;
      const float back = p.l.pavementWidth - 0.2f;  // the building side of the pavement
      // Along the south and north sides: awnings and signs every so often, a cover in the gutter.
      for (float side : {-1.0f, 1.0f}) {
        const float zEdge = side < 0 ? b.minZ : b.maxZ;
        const float inward = -side;  // from the kerb into the block
        // The random step is drawn after each item, so the number of draws depends on the block's
        // width. Twelve metres at either end are left bare for the corners.
        for (float x = b.minX + 12.0f; x < b.maxX - 12.0f; x += rng.Range(18.0f, 30.0f)) {
          const float z = zEdge + inward * back;
          // About one in three is an awning, tilted by 12 degrees with the sign of the side it is
          // on; the rest are signs.
          if (rng.Range(0, 3) == 0) {
            m.Box(rng.Range(0, 2) ? Surface::BarrierRed : Surface::SignBlue, {x, p.y + 3.1f, z + inward * -0.6f}, {4.0f, 0.08f, 1.4f},
                  {side * 12.0f, 0.0f, 0.0f});
          } else {
            m.Box(Surface::SignBlue, {x, p.y + 3.4f, z + inward * -0.3f}, {0.08f, 0.6f, 0.9f});
          }
          // Half a metre outside the kerb, on the road, and raised 0.015 m so that it does not
          // flicker against the surface.
          m.Decal(Surface::Rubber, {x + 4.0f, 0.015f, zEdge - inward * 0.5f}, {0.8f, 0.5f});
        }
      }
    }
  return m;
}

}  // namespace

// Must run before anything is spawned by name; AddStreetLife calls it first. There are eight
// pedestrian templates, four outfits for each sex. `female` and `v` are captured by value because
// the functions are called long after the loop has ended.
void RegisterStreetLifeTemplates(engine::Engine& e) {
  e.RegisterTemplate("Ragdoll_Female", [](SceneObject& root) { RagdollTemplate(root, true); });
  e.RegisterTemplate("Ragdoll_Male", [](SceneObject& root) { RagdollTemplate(root, false); });
  e.RegisterTemplate("BrokenChair", BrokenChairTemplate);
  e.RegisterTemplate("BrokenBusStop", BrokenBusStopTemplate);
  e.RegisterTemplate("BrokenTrash", BrokenTrashTemplate);
  for (int v = 0; v < kOutfitCount; ++v)
    for (bool female : {true, false})
      e.RegisterTemplate(PedestrianTemplateName(female, v), [female, v](SceneObject& root) { PedestrianTemplate(root, female, v); });
}

// `pedestrians` must not be null, as the spawner is added to it. Reordering the steps, or adding a
// draw from `rng`, moves whatever is placed at random after it. The first two standing pedestrians
// don't depend on the seed for their place, and the district detail has its own generators.
void AddStreetLife(const CityLayout& l, SceneObject* pedestrians) {
  engine::Engine& e = engine::Eng();
  RegisterStreetLifeTemplates(e);
  const CityStreetLifeData& d = l.streetLife;
  const Plan p(l);
  engine::Random rng(d.seed);
  Taken taken;
  SceneObject* furniture = e.CreateObject("StreetFurniture");
  // The streets of the two standing pedestrians' straights: grid lines 2 (z) and 5 (z).
  const int stillRowA = 3, stillRowB = 5;  // plan rows whose south (A) / north (B) pavement they stand on
  const int stillColumnA = 2, stillColumnB = 5;

  // --- pedestrians ---
  auto* spawner = pedestrians->Add<PedestrianSpawner>();
  // `n` gives the name, the sex and the outfit: 0 is the first woman, 1 the first man, 2 the
  // second woman, and 8 comes back to the first outfit. It is called with rising n from 0, so
  // entry n is Pedestrian_n, which the RunUp step relies on. A speed is drawn for those who stand
  // too, so the random stream advances for them as well.
  auto add = [&](int n, PedestrianRoute route, float yaw) {
    const bool female = n % 2 == 0;
    PedestrianSpawner::Entry entry;
    entry.name = fmt::format("Pedestrian_{}", n);
    entry.templateName = PedestrianTemplateName(female, n / 2);
    entry.route = std::move(route);
    entry.walkSpeed = rng.Range(d.minWalkSpeed, d.maxWalkSpeed);
    entry.yaw = yaw;
    spawner->entries.push_back(std::move(entry));
  };
  // Pedestrian_0 and _1: on open pavement by the kerb, between two lamps, each facing the street;
  // the RunUp 40 m back along the kerbside of the street, facing the pedestrian.
  struct Still {
    Vec3 at, runUp;
    float yaw;
  };
  std::vector<Still> still;
  {
    // The pedestrian stands 0.8 m inside the kerb and the run-up lies 2.5 m outside it, so the
    // straight passes 3.3 m to the side over its 40 m. The second pair mirrors this on the north
    // side of its block.
    const GroundRect a = p.Block(stillColumnA, stillRowA);
    const Vec3 at(Plan::BetweenLamps(a.minX, a.maxX, 0), p.y, a.minZ + 0.8f);
    const Vec3 runUp(at.x + kRunUp, 0.05f, a.minZ - 2.5f);  // the westbound side, parking room
    still.push_back({at, runUp, 180.0f});
    const GroundRect b = p.Block(stillColumnB, stillRowB);
    const Vec3 at2(Plan::BetweenLamps(b.minX, b.maxX, 1), p.y, b.maxZ - 0.8f);
    const Vec3 runUp2(at2.x - kRunUp, 0.05f, b.maxZ + 2.5f);  // the eastbound side
    still.push_back({at2, runUp2, 0.0f});
  }
  for (int n = 0; n < 2; ++n) {
    // A route of one point with no legs: the pedestrian stays where it is and faces `yaw`.
    add(n, PedestrianRoute{{still[static_cast<size_t>(n)].at}, {}}, still[static_cast<size_t>(n)].yaw);
    // The radius is the 40 m of the run-up and 6 m to spare. This comes before the other
    // placements, as those that ask Free can then keep out of the circle.
    taken.Take(still[static_cast<size_t>(n)].at, 46.0f);  // keep the run-up's straight clear
  }

  // --- bus stops: on the avenues' pavements, facing the road, between lamps ---
  std::vector<SceneObject*> stops;
  {
    struct Place {
      Vec3 at;
      float yaw;
    };
    std::vector<Place> places;
    const int westOfX = l.avenueX, southOfZ = l.avenueZ;  // plan blocks beside the avenues (the lines are avenue + 1)
    // Stops alternate between the two sides of each avenue. For odd i the block before the avenue
    // is used, at its far edge and facing +x or +z; for even i the block beyond it, facing back.
    // The same i serves as a row for one avenue and as a column for the other.
    for (int i = 1; i + 1 < p.rows; ++i) {
      const GroundRect w = p.Block(i % 2 ? westOfX : westOfX + 1, i);
      places.push_back({{i % 2 ? w.maxX - 1.25f : w.minX + 1.25f, p.y, Plan::BetweenLamps(w.minZ, w.maxZ, 0)}, i % 2 ? 90.0f : -90.0f});
      const GroundRect s2 = p.Block(i, i % 2 ? southOfZ : southOfZ + 1);
      places.push_back({{Plan::BetweenLamps(s2.minX, s2.maxX, 1), p.y, i % 2 ? s2.maxZ - 1.25f : s2.minZ + 1.25f}, i % 2 ? 0.0f : 180.0f});
    }
    int placed = 0;
    // Candidates are taken in order until there are enough, and those too close to a reserved
    // circle are skipped. If the list runs out there are fewer stops than asked for. The number
    // rises just when a stop is built, so the names have no gaps.
    for (const Place& place : places) {
      if (placed >= d.busStops) break;
      if (!taken.Free(place.at, 6.0f)) continue;
      taken.Take(place.at, 6.0f);
      stops.push_back(BusStop(furniture, placed++, place.at, place.yaw));
    }
  }
  // Standing pedestrians: the rest wait by the bus stops.
  int n = 2;
  // Ends at the wanted number or when the stops run out. Since n carries on from here, people who
  // found no stop become walkers below.
  for (size_t s = 0; n < d.standing && s < stops.size(); ++s, ++n) {
    const engine::Transform& t = stops[s]->GetTransform();
    // Worked out in the stop's own axes: 2.2 m to the side is 0.55 m past the end of the 3.3 m
    // roof. The pedestrian takes the stop's yaw and so faces the road too.
    const Vec3 beside = t.Position() + engine::Rotate(t.Rotation(), Vec3(2.2f, 0.0f, 0.1f));
    add(n, PedestrianRoute{{beside}, {}}, engine::ToEuler(t.Rotation()).y);
  }
  // Walkers: a sixth of them in the park, the rest on the pavements.
  const int walkers = d.pedestrians - n;
  // At least one walker goes to the park if there are any. With 24 walkers, 4 go there and 20 take
  // the pavements.
  const int inPark = std::max(1, walkers / 6);
  for (int k = 0; n < d.pedestrians; ++n, ++k) add(n, k < inPark ? ParkRoute(p, k) : PavementRoute(p, rng), 0.0f);
  // Spawned after the list is complete; the loop below needs the live objects of the first two
  // entries.
  for (auto& entry : spawner->entries) spawner->SpawnEntry(entry);
  for (int k = 0; k < 2; ++k) {
    SceneObject* pedestrian = spawner->entries[static_cast<size_t>(k)].live.Get();
    SceneObject* runUp = e.CreateObject("RunUp", pedestrian);
    const Vec3 to = still[static_cast<size_t>(k)].at - still[static_cast<size_t>(k)].runUp;
    // SetPose is given the run-up's place in the city although the object is a child of the
    // pedestrian. The direction is flattened, so the RunUp looks level despite the height between
    // road and pavement.
    runUp->GetTransform().SetPose(still[static_cast<size_t>(k)].runUp, engine::LookRotation(glm::normalize(Vec3(to.x, 0.0f, to.z))));
  }

  // --- chairs: café terraces on the west side of a few blocks, and round the park's pond ---
  std::vector<Vec3> tables;
  {
    int placed = 0;
    // About two thirds of the chairs go to terraces, four at each, and the pond takes the rest.
    // For 30 chairs that is 5 terraces with 20 chairs and 10 round the pond.
    const int terraces = std::max(0, (d.chairs - d.chairs / 3) / 4);
    // `t` counts terraces that were placed and `tries` all attempts, so the loop ends even when no
    // free block is left.
    for (int t = 0, tries = 0; t < terraces && tries < 200; ++tries) {
      const int c = rng.Range(1, p.columns - 1), r = rng.Range(1, p.rows - 1);
      if (p.Park(c, r)) continue;
      const GroundRect b = p.Block(c, r);
      const Vec3 mid(b.minX + l.pavementWidth - 1.2f, p.y, b.Centre().y);
      if (!taken.Free(mid, 12.0f)) continue;
      taken.Take(mid, 12.0f);
      for (float dz : {-6.0f, 6.0f}) tables.push_back(mid + Vec3(0.0f, 0.0f, dz));
      for (int k = 0; k < 4; ++k) {
        // Chairs 0 and 1 share the first table and 2 and 3 the second, 0.7 m to either side of it.
        // The odd one is on the +z side and is turned 180 degrees, so the two face each other
        // across the table.
        const float dz = (k < 2 ? -6.0f : 6.0f) + (k % 2 ? 0.7f : -0.7f);
        Chair(furniture, placed++, mid + Vec3(0.0f, 0.0f, dz), k % 2 ? 180.0f : 0.0f);
      }
      ++t;
    }
    const GroundRect park = p.Block(l.parkColumn, l.parkRow);
    const float around = l.pondRadius + 7.0f;
    for (int k = 0; placed < d.chairs; ++k) {
      // Steps of 360 degrees over a third of the chairs, starting at 15: with 30 chairs they stand
      // at 15, 51, 87 and so on. The yaw adds 180 degrees to the angle so that each chair faces
      // the water. The circle is 3.5 m outside the one the park's walkers follow.
      const float a = (15.0f + 360.0f * static_cast<float>(k) / static_cast<float>(std::max(1, d.chairs / 3))) * engine::Deg2Rad;
      const Vec3 at(park.Centre().x + around * std::sin(a), p.y, park.Centre().y + around * std::cos(a));
      Chair(furniture, placed++, at, a * engine::Rad2Deg + 180.0f);
    }
  }

  // --- bins: at block corners, by the kerb ---
  {
    int placed = 0;
    // The limit on tries ends the search in a crowded city, so fewer bins than asked for may
    // appear.
    for (int tries = 0; placed < d.bins && tries < 400; ++tries) {
      const int c = rng.Range(1, p.columns - 1), r = rng.Range(1, p.rows - 1), k = rng.Range(0, 4);
      const GroundRect b = p.Block(c, r);
      const float x = (k == 0 || k == 3) ? b.minX + 7.0f : b.maxX - 7.0f;
      const float z = (k == 0 || k == 1) ? b.minZ + 0.7f : b.maxZ - 0.7f;
      const Vec3 at(x, p.y, z);
      if (!taken.Free(at, 3.0f)) continue;
      taken.Take(at, 3.0f);
      TrashBin(furniture, placed++, at);
    }
  }

  // --- mirrors: on the far corner of junctions of two plain streets, facing the junction ---
  {
    int placed = 0;
    for (int tries = 0; placed < d.mirrors && tries < 200; ++tries) {
      const int c = rng.Range(2, p.columns - 1), r = rng.Range(2, p.rows - 1);
      // The west line of block c has the index c, and the avenue's line is avenueX + 1, so this
      // drops corners that touch an avenue. It works the same way for r.
      if (c == l.avenueX + 1 || r == l.avenueZ + 1 || p.Park(c, r)) continue;  // the block's SW corner is on plain streets
      const GroundRect b = p.Block(c, r);
      const Vec3 at(b.minX + 0.6f, p.y, b.minZ + 0.6f);
      if (!taken.Free(at, 20.0f)) continue;
      taken.Take(at, 20.0f);
      // The mirror stands on the block's south-west corner, with the junction towards -x and -z,
      // and a yaw of 225 degrees faces just that way.
      Mirror(furniture, placed++, at, 225.0f);
    }
  }

  // --- the building site: roadworks in the kerbside of a street, cones, crates and barrels ---
  const GroundRect siteBlock = p.Block(3, p.rows - 3);
  // The street's middle is half a width south of the kerb, and 5.25 m north from there gives the
  // kerbside of this block. The sound zone for the building site is centred on the same point.
  const Vec3 site(siteBlock.Centre().x, 0.0f, siteBlock.minZ - 0.5f * l.streetWidth + 5.25f);
  for (int k = 0; k < d.hitProps; ++k) {
    // Two in three are cones, and the others alternate between crate and barrel. From k = 0 the
    // order is cone, crate, cone, cone, barrel, cone.
    const int kind = k % 3 == 0 ? 0 : k % 3 == 1 ? (k % 2 ? 1 : 2) : 0;
    // Spread evenly over 80 m, with the first and the last at the ends. The max keeps a single
    // prop from dividing by zero; it then stands at the west end.
    const float x = site.x - 40.0f + 80.0f * static_cast<float>(k) / static_cast<float>(std::max(1, d.hitProps - 1));
    const float z = kind == 0 ? site.z - 1.6f : site.z + 0.6f;
    HitProp(furniture, k, kind, {x, 0.0f, z}, static_cast<float>(k) * 37.0f);
  }

  // --- gates: the harbour's at the neck of a pier, the car park's barrier ---
  const GroundRect land = LandRect(l);
  const float quayTop = p.zs.front().at - 0.5f * p.zs.front().width;
  // Takes the third pier if there is one and otherwise the first, so the layout must have at least
  // one.
  const CityPier& pier = l.piers.size() > 2 ? l.piers[2] : l.piers.front();
  Gate(nullptr, 0, {pier.x, 0.0f, land.minZ + 4.0f}, 0.0f, true, d.gateCycleSeconds, {pier.width + 24.0f, 8.0f, 30.0f});
  // The car park: a roofed deck on the quay between the ring road and the containers.
  const Vec3 park(-260.0f, 0.0f, quayTop - 11.0f);
  const Vec3 parkSize(60.0f, 3.4f, 17.0f);
  {
    SceneObject* deck = e.CreateObject("CarPark");
    props::StaticScenery kit(deck, "CarParkDeck");
    PropMesh roof;
    roof.Box(Surface::Concrete, {0.0f, 3.6f, 0.0f}, {parkSize.x, 0.4f, parkSize.z});
    for (float x = -30.0f; x <= 30.0f; x += 15.0f) {
      roof.Box(Surface::Concrete, {x, 1.7f, -0.5f * parkSize.z}, {0.5f, 3.4f, 0.5f});
      // AddCollider takes the underside of its box in city coordinates, whereas the drawn parts
      // are centred boxes round the deck's own origin, moved by Pose at the end. The same pillar
      // is therefore at y = 0 here and at 1.7 above.
      kit.AddCollider({park.x + x, 0.0f, park.z - 0.5f * parkSize.z}, 0.0f, {0.5f, 3.4f, 0.5f});
    }
    // The side towards the street has just the two corner pillars, which leaves it open for cars
    // to drive in.
    for (float x : {-30.0f, 30.0f}) {
      roof.Box(Surface::Concrete, {x, 1.7f, 0.5f * parkSize.z}, {0.5f, 3.4f, 0.5f});
      kit.AddCollider({park.x + x, 0.0f, park.z + 0.5f * parkSize.z}, 0.0f, {0.5f, 3.4f, 0.5f});
    }
    for (float x = -25.0f; x <= 25.0f; x += 5.0f) roof.Decal(Surface::LinePaint, {x, 0.02f, -3.0f}, {0.12f, 5.0f});
    kit.AddCollider({park.x, 3.4f, park.z}, 0.0f, {parkSize.x, 0.4f, parkSize.z});
    kit.AddParts(roof, Pose(park));
    kit.Finish();
  }
  // The arm is 8 m long and starts 4 m west of the middle, so when shut it covers the central 8 m
  // of the open side.
  Gate(nullptr, 1, {park.x - 4.0f, 0.0f, park.z + 0.5f * parkSize.z + 0.6f}, 0.0f, false, d.gateCycleSeconds * 0.75f, {20.0f, 6.0f, 26.0f});

  // --- the underpass: a deck over the west ring road ---
  const StreetLine west = p.xs.front();
  // Half way between two cross streets, so that the deck does not stand over a junction.
  const Vec3 under(west.at, 0.0f, 0.5f * (p.zs[5].at + p.zs[6].at));
  {
    SceneObject* bridge = e.CreateObject("Underpass");
    props::StaticScenery kit(bridge, "UnderpassDeck");
    const float span = west.width + 6.0f, length = 30.0f;
    PropMesh deck;
    deck.Box(Surface::Concrete, {0.0f, 6.0f, 0.0f}, {span + 4.0f, 1.0f, length});
    deck.Box(Surface::Building, {0.0f, 9.0f, 0.0f}, {span + 4.0f, 5.0f, length - 4.0f});
    for (float s : {-1.0f, 1.0f}) {
      // The walls are centred 3 m outside the road's edges, and being 1 m thick they leave 2.5 m
      // free on either side.
      deck.Box(Surface::Concrete, {s * 0.5f * span, 2.75f, 0.0f}, {1.0f, 5.5f, length});
      kit.AddCollider({under.x + s * 0.5f * span, 0.0f, under.z}, 0.0f, {1.0f, 5.5f, length});
    }
    // One box stands for both the deck and the building on it: drawn from 5.5 to 6.5 m and from
    // 6.5 to 11.5 m, they are covered by a box that starts at 5.5 m and is 6 m high.
    kit.AddCollider({under.x, 5.5f, under.z}, 0.0f, {span + 4.0f, 6.0f, length});
    kit.AddParts(deck, Pose(under));
    kit.Finish();
  }

  // --- reverb: the underpass, the car park ---
  const struct {
    Vec3 at, size;
    // The centres are raised by half the height of the space, 2.5 of 5 m and 1.7 of 3.4 m, so that
    // the triggers start at the road.
    engine::ReverbSettings settings;
  } reverbs[] = {{under + Vec3(0.0f, 2.5f, 0.0f), {west.width + 4.0f, 5.0f, 30.0f}, {1.8f, -5.0f, 0.03f}},
                 {park + Vec3(0.0f, 1.7f, 0.0f), parkSize, {2.6f, -3.0f, 0.04f}}};
  for (size_t k = 0; k < std::size(reverbs); ++k) {
    SceneObject* trigger = Make(nullptr, fmt::format("ReverbTrigger_{}", k), reverbs[k].at);
    Volume(trigger, reverbs[k].size);
    SceneObject* zone = Make(trigger, "ReverbZone", {});
    // The reverb sits on a child and the trigger on its parent, so EnableReverbZone can switch the
    // child without touching the volume that senses the car.
    zone->Add<engine::AudioReverbZone>()->settings = reverbs[k].settings;
    trigger->Add<EnableReverbZone>()->ReverbZone = zone;
  }

  // --- sound zones: the park's birds, the harbour's gulls, the building site ---
  const GroundRect parkBlock = p.Block(l.parkColumn, l.parkRow);
  const struct {
    Vec3 at, size;
    const char* clip;
  } zones[] = {{{parkBlock.Centre().x, 4.0f, parkBlock.Centre().y}, {parkBlock.Width() + 10.0f, 8.0f, parkBlock.Length() + 10.0f}, "street_birds"},
               {{0.0f, 4.0f, 0.5f * (land.minZ + quayTop)}, {land.Width() - 40.0f, 8.0f, quayTop - land.minZ + 20.0f}, "street_gulls"},
               {{site.x, 4.0f, site.z}, {110.0f, 8.0f, 40.0f}, "street_building_site"}};
  for (size_t k = 0; k < std::size(zones); ++k) {
    SceneObject* o = Make(nullptr, fmt::format("AudioZone_{}", k), zones[k].at);
    Volume(o, zones[k].size);
    o->Add<PlayAudio>()->aud = Sound(o, zones[k].clip, true, 0.7f);
    o->Get<engine::AudioSource>()->spatialBlend = 0.0f;  // all round the listener while inside
  }

  // --- each district's close-up detail and the zones that show it ---
  const int span = (p.columns + kDistricts - 1) / kDistricts;
  for (int gz = 0; gz < kDistricts; ++gz)
    for (int gx = 0; gx < kDistricts; ++gx) {
      const int index = gz * kDistricts + gx;
      const int c0 = gx * span, r0 = gz * span;
      const GroundRect lo = p.Block(c0, r0), hi = p.Block(std::min(c0 + span, p.columns) - 1, std::min(r0 + span, p.rows) - 1);
      // Ten metres wider on each side than the blocks, to take in part of the streets round them.
      const GroundRect area{lo.minX - 10.0f, lo.minZ - 10.0f, hi.maxX + 10.0f, hi.maxZ + 10.0f};
      SceneObject* block = e.CreateObject(fmt::format("CityBlock_{}", index));
      // Each district has a generator of its own, so its awnings and signs don't depend on how
      // many draws the placements above or the other districts used.
      engine::Random detailRng(d.seed * 31u + static_cast<uint32_t>(index));
      const PropMesh detail = DistrictDetail(p, c0, r0, span, tables, detailRng);
      if (!detail.Empty()) {
        engine::Renderer* r = Draw(block, fmt::format("district_{}", index), detail);
        r->castShadows = false;
      }
      // Starts hidden; both zones below point at this same object, and it is up to them to show
      // it.
      block->Hide();
      // Zone 0 covers the district; zone 1 stands on the district's crossing nearest the city's
      // centre (its origin inside zone 0), facing along a street into the district, and reaches
      // out over the approach, so the detail is up before the car arrives.
      const Vec2 c = area.Centre();
      // The city's centre is the origin. A district that is itself centred there has no direction
      // to it, and normalising a length near zero would give nonsense, so +z is used.
      const Vec2 toCentre = glm::length(c) > 1.0f ? -glm::normalize(c) : Vec2(0.0f, 1.0f);
      SceneObject* z0 = Make(nullptr, fmt::format("CullZone_{}_0", index), {c.x, 15.0f, c.y});
      Volume(z0, {area.Width(), 30.0f, area.Length()});
      z0->Add<City_Optimisation>()->CityBlock = block;
      const Vec2 reach = c + toCentre * (0.5f * std::min(area.Width(), area.Length()) - 20.0f);
      auto nearest = [](const std::vector<StreetLine>& lines, float at, float from, float to) {
        // The middle of the range is the starting value and remains if no street line lies
        // strictly inside the area.
        float best = 0.5f * (from + to);
        for (const StreetLine& line : lines)
          if (line.at > from && line.at < to && std::abs(line.at - at) < std::abs(best - at)) best = line.at;
        return best;
      };
      const Vec2 crossing(nearest(p.xs, reach.x, area.minX, area.maxX), nearest(p.zs, reach.y, area.minZ, area.maxZ));
      const Vec2 in = c - crossing;
      // Snapped to the longer axis so that the zone faces along a street: an `in` of {100, -40}
      // gives 90 degrees, +x.
      const float yaw = std::abs(in.x) > std::abs(in.y) ? (in.x > 0 ? 90.0f : -90.0f) : (in.y > 0 ? 0.0f : 180.0f);
      SceneObject* z1 = Make(nullptr, fmt::format("CullZone_{}_1", index), {crossing.x, 0.3f, crossing.y}, yaw);
      // The origin is at 0.3 m and the centre 14.7 m above it, so the box reaches from the ground
      // to 30 m, as zone 0 does.
      Volume(z1, {80.0f, 30.0f, 80.0f}, {0.0f, 14.7f, 0.0f});
      z1->Add<City_Optimisation>()->CityBlock = block;
    }
}

}  // namespace backlot::content
