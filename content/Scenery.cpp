/*
 * Builds the moving backdrop of the city, stunt course and menu, plus the mini-map rig and a test
 * scene, out of primitives. Group makes a posed object, Draw gives it a mesh, and Piece does both.
 * The Make functions assemble a prop from these and put its motion component on the node that has
 * to turn, so the parts below follow. The Add functions place props from a plan, with sizes and
 * speeds from LoadedScenery. Billboards take their names and pictures from one running number per
 * scene load, so the order of AddBillboard calls decides which pictures appear where.
 */
#include "content/Scenery.h"

#include "content/ArtKit.h"
#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Graphics.h"
#include "scenery/AmbientMotion.h"
#include "scenery/ColorLerp_WithTime.h"
#include "scenery/ImageLookAt.h"
#include "scenery/MiniMap.h"

#include <fmt/format.h>

#include <cmath>

namespace backlot::content {

using engine::MeshKind;
using engine::SceneObject;
using engine::Vec3;

namespace {

// The pose is local to `parent`, so a part placed under a turning node is carried round with it.
// BuildSceneryTest passes a null parent for its top objects.
SceneObject* Group(SceneObject* parent, std::string name, Vec3 position = Vec3(0.0f), Vec3 euler = Vec3(0.0f)) {
  SceneObject* o = engine::Eng().CreateObject(std::move(name), parent);
  o->GetTransform().SetLocalPosition(position);
  o->GetTransform().SetLocalEulerAngles(euler);
  return o;
}

// `size` goes into the primitive's mesh and not into the object's scale, so children of a drawn
// object are not stretched. `materials` follows the mesh's sub-mesh order: the billboard prism
// passes four, three faces and then the ends.
engine::Renderer* Draw(SceneObject* o, MeshKind kind, Vec3 size, std::vector<std::shared_ptr<engine::Material>> materials) {
  auto* r = o->Add<engine::Renderer>();
  r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(kind, size);
  r->sharedMaterials = std::move(materials);
  return r;
}

SceneObject* Piece(SceneObject* parent, std::string name, MeshKind kind, Vec3 size, Vec3 position,
                   std::shared_ptr<engine::Material> material, Vec3 euler = Vec3(0.0f)) {
  SceneObject* o = Group(parent, std::move(name), position, euler);
  Draw(o, kind, size, {std::move(material)});
  return o;
}

// A material of one colour (and optionally a texture), shared by name.
std::shared_ptr<engine::Material> Paint(const char* name, engine::Color color, std::string_view texture = {},
                                        bool unlit = false) {
  // The colour is written on every call but the texture only while there is none. Callers that use
  // the same name therefore share one look, and the last colour given wins.
  auto m = engine::Material::Create(name);
  m->SetColor(color);
  if (!texture.empty() && !m->MainTexture()) m->SetMainTexture(engine::Eng().GetService<engine::Textures>().Get(texture));
  if (unlit) m->SetShading(engine::Shading::Unlit);
  return m;
}

// The scene's numbering of billboards (and with it of their pictures), reset for every scene load.
struct BillboardCounter {
  const engine::Engine* engine = nullptr;
  uint64_t load = ~0ull;
  int next = 0;
};

// Returns 0, 1, 2 and so on within one scene load. The count lives in a static, so it outlasts
// scenes and must be restarted by comparison.
int NextBillboard() {
  static BillboardCounter counter;
  engine::Engine& e = engine::Eng();
  // The engine's address is compared as well as the load count, because a second engine in the
  // same process can reach the same count. The null engine at the start makes the first call reset
  // too.
  if (counter.engine != &e || counter.load != e.SceneLoadCount()) counter = {&e, e.SceneLoadCount(), 0};
  return counter.next++;
}

std::shared_ptr<engine::Texture> Picture(int n) {
  return engine::Eng().GetService<engine::Textures>().Get(fmt::format("billboard_{}", n));
}

// Takes three pictures in a row. Callers pass 3 * n for billboard n, so billboard 2 shows pictures
// 6, 7 and 8 and neighbours do not overlap.
void SetPictures(RotatingBillboardScript& b, int first) {
  b.Advertisement1 = Picture(first);
  b.Advertisement2 = Picture(first + 1);
  b.Advertisement3 = Picture(first + 2);
}

// City billboards step through this list by index, so the sixth one starts again at AllAtOnce.
// Reordering the entries changes which billboard turns which way.
constexpr OperationDirection kPatterns[] = {OperationDirection::AllAtOnce, OperationDirection::LeftToRight,
                                            OperationDirection::InsideOut, OperationDirection::RightToLeft,
                                            OperationDirection::OutsideIn};

// Part positions are centres: the 40 m mast sits at y = 20 to put its foot on the spot. The
// nacelle ends at z = 2, and the rotor stands just in front of it at 2.3.
SceneObject* MakeTurbine(SceneObject* parent, std::string name, ScenerySpot spot) {
  SceneObject* t = Group(parent, std::move(name), spot.position, {0.0f, spot.yaw, 0.0f});
  auto white = Paint("Scenery_Turbine", {0.93f, 0.94f, 0.95f, 1.0f});
  Piece(t, "Mast", MeshKind::Cylinder, {1.6f, 40.0f, 1.6f}, {0.0f, 20.0f, 0.0f}, white);
  Piece(t, "Nacelle", MeshKind::Box, {1.8f, 1.8f, 4.0f}, {0.0f, 40.5f, 0.0f}, white);
  // The rotor turns about its own X axis: its blades stand in the y/z plane, the hub facing x.
  SceneObject* rotor = Group(t, "Rotor", {0.0f, 40.5f, 2.3f}, {0.0f, 90.0f, 0.0f});
  // On the rotor node, so the hub and blades turn together while the mast and nacelle stay still.
  // The node's 90 degree yaw lays its X axis along the nacelle.
  rotor->Add<WindRotate>();
  Piece(rotor, "Hub", MeshKind::Sphere, {1.4f, 1.4f, 1.4f}, {}, white);
  // Each blade hangs under a node of its own turned 0, 120 or 240 degrees about X, which swings
  // the blade's offset round the hub. A 16 m blade centred at 8.5 runs from 0.5 to 16.5 m, so its
  // root is hidden inside the hub.
  for (int i = 0; i < 3; ++i)
    Piece(Group(rotor, fmt::format("Blade_{}", i), {}, {static_cast<float>(i) * 120.0f, 0.0f, 0.0f}), "Blade", MeshKind::Box,
          {0.3f, 16.0f, 1.2f}, {0.0f, 8.5f, 0.0f}, white);
  return t;
}

// Only the jib node turns; the tower is its sibling and stands still. The 46 m arm centred at z =
// 12 reaches from -11 to 35, and the counterweight ends flush with it at -11. The cable's top, at
// y = 1, is inside the arm.
SceneObject* MakeCrane(SceneObject* parent, std::string name, ScenerySpot spot, float speed) {
  SceneObject* c = Group(parent, std::move(name), spot.position, {0.0f, spot.yaw, 0.0f});
  auto yellow = Paint("Scenery_Crane", {0.95f, 0.72f, 0.1f, 1.0f});
  Piece(c, "Tower", MeshKind::Box, {2.0f, 50.0f, 2.0f}, {0.0f, 25.0f, 0.0f}, yellow);
  SceneObject* jib = Group(c, "Jib", {0.0f, 50.0f, 0.0f});
  jib->Add<CraneRotate>()->speed = speed;
  Piece(jib, "Arm", MeshKind::Box, {1.6f, 1.6f, 46.0f}, {0.0f, 1.0f, 12.0f}, yellow);
  Piece(jib, "Counterweight", MeshKind::Box, {3.0f, 2.5f, 4.0f}, {0.0f, 0.5f, -9.0f}, art::Material(art::Surface::Concrete));
  Piece(jib, "Cable", MeshKind::Box, {0.1f, 18.0f, 0.1f}, {0.0f, -8.0f, 30.0f}, art::Material(art::Surface::Metal));
  return c;
}

// The yaw comes from `spot`, so `tilt.y` is ignored. Rotate sits on the root and turns pole and
// board as one. All signs use the same face material and so show the same picture.
SceneObject* MakeSign(SceneObject* parent, std::string name, ScenerySpot spot, Vec3 tilt = Vec3(0.0f)) {
  SceneObject* s = Group(parent, std::move(name), spot.position, {tilt.x, spot.yaw, tilt.z});
  s->Add<Rotate>();
  auto face = Paint("Scenery_SignFace", {1.0f, 1.0f, 1.0f, 1.0f}, "billboard_0", true);
  Piece(s, "Pole", MeshKind::Cylinder, {0.3f, 3.0f, 0.3f}, {0.0f, 1.5f, 0.0f}, art::Material(art::Surface::Metal));
  Piece(s, "Board", MeshKind::Box, {4.0f, 2.0f, 0.3f}, {0.0f, 4.0f, 0.0f}, face);
  return s;
}

}  // namespace

// Yaw 0 is forward along +z, hence x before z in atan2. A billboard at (10, 0, 0) seen from the
// origin gets 90 degrees. Heights play no part, and two points at the same x and z give 0.
float BillboardYawFacing(Vec3 at, Vec3 viewer) {
  // The pictures face −z: the billboard's forward points from the viewer to it.
  return std::atan2(at.x - viewer.x, at.z - viewer.z) * engine::Rad2Deg;
}

namespace {

// Puts a billboard's parts and components on `root`.
void BuildBillboardOn(SceneObject* root, const BillboardSetup& setup) {
  const SceneryNumbers::Billboard& n = LoadedScenery().billboard;
  // A negative count means the default from the numbers; 0 is a real choice and gives a bare frame
  // without slats.
  const int slats = setup.slats < 0 ? n.slats : setup.slats;
  auto* script = root->Add<RotatingBillboardScript>();
  script->OperationDirection = setup.pattern;
  script->Turnspeed = n.turnSpeed;
  script->WaitBeforeTurnTime = n.waitBeforeTurn;
  script->WaitTimeBetweenParts = n.waitBetweenParts;
  // Starting pictures, which a billboard made from the template keeps. AddBillboard and the test
  // scene replace them once they have a number.
  SetPictures(*script, 0);
  if (setup.cycler) root->Add<AnimationCycler>();

  // With a default of 10 m and 5 slats, asking for 7 gives a board 14 m wide with slats still 2 m
  // each. A frame without slats takes half the default width, which also avoids dividing by zero
  // below.
  const float width = slats > 0 ? n.width / n.slats * slats : n.width * 0.5f;  // one slat's width kept
  const float pitch = slats > 0 ? width / slats : 0.0f;
  const float middle = n.postHeight + n.height * 0.5f;
  auto metal = art::Material(art::Surface::Metal);
  // Runs for -1 and +1. The posts reach the top of the panel: with a post height of 4 and a panel
  // of 3, `middle` is 5.5 and each post is 7 tall, centred at 3.5. They stand at positive z,
  // behind the pictures.
  for (int side = -1; side <= 1; side += 2)
    Piece(root, side < 0 ? "PostLeft" : "PostRight", MeshKind::Box, {0.3f, middle + n.height * 0.5f, 0.3f},
          {side * (width * 0.5f - 0.4f), (middle + n.height * 0.5f) * 0.5f, 0.5f}, metal);
  Piece(root, "Back", MeshKind::Box, {width + 0.3f, n.height + 0.3f, 0.1f}, {0.0f, middle, 0.45f}, metal);

  // Each face's own copy shows its strip of the picture.
  auto face = Paint("Scenery_BillboardFace", {1.0f, 1.0f, 1.0f, 1.0f});
  // Slat centres lie half a pitch in from each edge: four slats of 2 m stand at x = -3, -1, 1 and
  // 3. With 0 slats the body never runs, so the divisions by `slats` inside are not reached.
  for (int i = 0; i < slats; ++i) {
    SceneObject* slat = Group(root, fmt::format("Slat_{}", i), {-width * 0.5f + pitch * (i + 0.5f), middle, 0.0f});
    engine::Renderer* r = Draw(slat, MeshKind::TriangularPrism, {pitch, n.height, pitch}, {face, face, face, metal});
    for (size_t m = 0; m < 3; ++m) {
      // The strip must be set on the renderer's own materials. Writing it to the shared `face`
      // would give all slats the same strip. Slat 2 of 5 shows the picture from 0.4 to 0.6 of its
      // width; the metal ends, index 3, are left alone.
      const auto& own = r->Materials()[m];
      own->SetTextureScale(engine::Material::MainTex, {1.0f / slats, 1.0f});
      own->SetTextureOffset(engine::Material::MainTex, {static_cast<float>(i) / slats, 0.0f});
    }
    // Added in order of rising x, so an index in the script's list is also the slat's place in the
    // row.
    script->AdvertisementParts.push_back(slat);
  }
}

}  // namespace

// Does not draw a number, so the result shows pictures 0 to 2 until the caller sets others.
SceneObject* MakeBillboard(SceneObject* parent, std::string name, ScenerySpot spot, const BillboardSetup& setup) {
  SceneObject* root = Group(parent, std::move(name), spot.position, {0.0f, spot.yaw, 0.0f});
  BuildBillboardOn(root, setup);
  return root;
}

void RegisterSceneryTemplates(engine::Engine& engine) {
  engine.RegisterTemplate("Billboard", [](SceneObject& root) { BuildBillboardOn(&root, {}); });
}

// One number gives both the name and the pictures. The -1 asks for the default slat count.
SceneObject* AddBillboard(SceneObject* parent, ScenerySpot spot, OperationDirection pattern, bool cycler) {
  const int n = NextBillboard();
  SceneObject* b = MakeBillboard(parent, fmt::format("Billboard_{}", n), spot, {-1, pattern, cycler});
  SetPictures(*b->Get<RotatingBillboardScript>(), 3 * n);
  return b;
}

// Billboards are numbered in plan order, so inserting one shifts the pictures of those after it.
// Crane speeds repeat when there are more cranes than speeds; a plan with cranes needs at least
// one speed, or the modulo divides by zero.
void AddCityScenery(const CitySceneryPlan& plan) {
  const SceneryNumbers& n = LoadedScenery();
  SceneObject* root = Group(plan.parent, "CityScenery");
  for (size_t i = 0; i < plan.billboards.size(); ++i)
    AddBillboard(root, plan.billboards[i], kPatterns[i % std::size(kPatterns)], true);
  for (size_t i = 0; i < plan.turbines.size(); ++i) MakeTurbine(root, fmt::format("Turbine_{}", i), plan.turbines[i]);
  for (size_t i = 0; i < plan.cranes.size(); ++i)
    MakeCrane(root, fmt::format("Crane_{}", i), plan.cranes[i], n.city.craneSpeeds[i % n.city.craneSpeeds.size()]);
  for (size_t i = 0; i < plan.rooftopSigns.size(); ++i) MakeSign(root, fmt::format("RooftopSign_{}", i), plan.rooftopSigns[i]);

  // The sky dome: a high veil of cloud turning slowly about the vertical (its own Z points up).
  SceneObject* sky = Group(root, "SkyDome", plan.centre, {-90.0f, 0.0f, 0.0f});
  sky->Add<SkyRotate>()->speed = n.city.skySpeed;
  auto veil = Paint("Scenery_SkyVeil", {1.0f, 1.0f, 1.0f, 0.35f}, "noise", true);
  veil->SetBlend(engine::BlendMode::Transparent);
  // The view is from inside the sphere, where one-sided faces would be culled.
  veil->SetDoubleSided(true);
  // Kept out of the shadow pass, since a sphere this size encloses the scene and would stretch the
  // shadow map over it.
  Draw(sky, MeshKind::Sphere, Vec3(1800.0f), {veil})->castShadows = false;

  auto cloud = Paint("Scenery_Cloud", {0.97f, 0.98f, 1.0f, 0.9f}, {}, true);
  cloud->SetBlend(engine::BlendMode::Transparent);
  for (int i = 0; i < n.city.clouds; ++i) {
    // Spreads the clouds evenly round the circle: eight of them stand 45 degrees apart.
    const float a = static_cast<float>(i) / std::max(1, n.city.clouds) * 2.0f * engine::Pi;
    // Varies the distance without random numbers, so a run repeats. For i = 0 to 4 the remainder
    // is 0, 2, 4, 1, 3, which puts the clouds at 0.35, 0.65, 0.95, 0.5 and 0.8 of the radius.
    const float r = plan.radius * (0.35f + 0.6f * static_cast<float>((i * 7) % 5) / 4.0f);
    SceneObject* c = Group(root, fmt::format("Cloud_{}", i),
                           plan.centre + Vec3(r * std::cos(a), n.city.cloudHeight, r * std::sin(a)));
    c->Add<Movement>()->movementVector = {n.city.cloudSpeed, 0.0f, 0.0f};
    Draw(c, MeshKind::Sphere, {60.0f + 10.0f * (i % 3), 14.0f, 36.0f}, {cloud})->castShadows = false;
  }

  // The object has no mesh; it only carries the scroller, which works on the material the plan
  // hands in. Without a material nothing is made.
  if (plan.harbourWater) {
    SceneObject* water = Group(root, "HarbourWater");
    auto* scroll = water->Add<Scroll_Texture>();
    scroll->material = plan.harbourWater;
    scroll->Scroll_X = n.city.harbourScroll.x;
    scroll->Scroll_Y = n.city.harbourScroll.y;
  }
  SceneObject* ticker = Group(root, "NewsTicker", plan.newsTicker.position, {0.0f, plan.newsTicker.yaw, 0.0f});
  auto band = engine::Material::Create("Scenery_NewsTicker");
  band->SetMainTexture(engine::Eng().GetService<engine::Textures>().Get("stripes"));
  band->SetShading(engine::Shading::Unlit);
  band->SetTextureScale(engine::Material::MainTex, {6.0f, 1.0f});
  Draw(ticker, MeshKind::Box, {24.0f, 1.5f, 0.2f}, {band})->castShadows = false;
  auto* scroll = ticker->Add<Scroll_Texture>();
  scroll->material = band;
  scroll->Scroll_X = n.city.tickerScroll.x;
  scroll->Scroll_Y = n.city.tickerScroll.y;
}

// The missing texture marks a material not yet set up, so later calls hand back the same one
// unchanged. AddStuntScenery scrolls this material, so a ramp has to be drawn with it for its
// chevrons to move.
std::shared_ptr<engine::Material> RampChevronMaterial() {
  auto m = engine::Material::Create("Scenery_RampChevrons");
  if (!m->MainTexture()) {
    m->SetMainTexture(engine::Eng().GetService<engine::Textures>().Get("arrow"));
    m->SetBlend(engine::BlendMode::Cutout);
    m->SetColor({1.0f, 0.6f, 0.1f, 1.0f});
    m->SetTextureScale(engine::Material::MainTex, {1.0f, 3.0f});
  }
  return m;
}

// The start board is added before the finish: in a fresh scene it is number 0 with pictures 0 to
// 2, and the finish gets 3 to 5.
void AddStuntScenery(const StuntSceneryPlan& plan) {
  const SceneryNumbers& n = LoadedScenery();
  SceneObject* root = Group(plan.course, "CourseScenery");
  AddBillboard(root, plan.start, OperationDirection::LeftToRight, true);
  AddBillboard(root, plan.finish, OperationDirection::InsideOut, true);
  for (size_t i = 0; i < plan.turbines.size(); ++i) MakeTurbine(root, fmt::format("Turbine_{}", i), plan.turbines[i]);
  auto* scroll = Group(root, "RampChevronScroll")->Add<Scroll_Texture>();
  scroll->material = RampChevronMaterial();
  scroll->Scroll_X = n.chevronScroll.x;
  scroll->Scroll_Y = n.chevronScroll.y;
}

void AddMenuScenery(SceneObject* parent, ScenerySpot billboard, ScenerySpot sign) {
  AddBillboard(parent, billboard, OperationDirection::AllAtOnce, true);
  MakeSign(parent, "MenuSign", sign);
}

// The rig holds an eye turned 90 degrees about x to look straight down, and a marker below it.
// MiniMapFollow gets references to both.
SceneObject* AddMiniMap(SceneObject* parent, float top) {
  const SceneryNumbers& n = LoadedScenery();
  SceneObject* rig = Group(parent, "MiniMap");
  auto* follow = rig->Add<MiniMapFollow>();
  follow->height = n.miniMapHeight;
  SceneObject* eye = Group(rig, "MiniMapCamera", {}, {90.0f, 0.0f, 0.0f});
  auto* camera = eye->Add<engine::Camera>();
  camera->fieldOfView = 40.0f;
  camera->farClip = n.miniMapHeight * 2.0f;
  camera->depth = 10.0f;  // over the main camera
  camera->clearMode = engine::ClearMode::Sky;
  // The viewport is in fractions of the screen, so equal fractions would not be square. With h =
  // 0.32, w is 0.18, and both come to about 346 pixels at 1920 x 1080.
  const float h = n.miniMapSize, w = h * 9.0f / 16.0f;  // square on a 16:9 screen
  // Leaves 0.02 of the width free at the side and `top` of the height: x + w + 0.02 and y + h +
  // top both make 1.
  camera->viewport = {1.0f - w - 0.02f, 1.0f - h - top, w, h};
  follow->MiniMapCamera = camera;
  // Measured from the camera, which sits at the rig's origin: with a height of 60 the marker is 52
  // m below it, well inside the far clip of 120.
  SceneObject* marker = Group(rig, "PlayerMarker", {0.0f, -n.miniMapHeight + 8.0f, 0.0f});
  marker->SetLayer(MiniMapFollow::kMarkerLayer);
  auto arrow = Paint("Scenery_PlayerMarker", {1.0f, 0.59f, 0.12f, 1.0f}, "arrow", true);
  arrow->SetBlend(engine::BlendMode::Cutout);
  Draw(marker, MeshKind::Plane, {8.0f, 1.0f, 12.0f}, {arrow})->castShadows = false;
  follow->PlayerMarker = marker->Add<ImageLookAt>();
  // All layers, and so the marker's too. A narrower mask must keep the bit of kMarkerLayer or the
  // arrow disappears from the map.
  camera->layerMask = 0xffffffffu;
  return rig;
}

void BuildSceneryTest(engine::Scene&) {
  engine::Engine& e = engine::Eng();
  art::ApplyOutdoorLook(e.GetService<engine::RenderSettings>());
  // A directional light shines by its rotation alone; the position has no effect on the lighting.
  SceneObject* sun = Group(nullptr, "Sun", {0.0f, 50.0f, 0.0f}, {50.0f, 30.0f, 0.0f});
  sun->Add<engine::Light>()->type = engine::LightType::Directional;
  SceneObject* ground = Group(nullptr, "Ground");
  Draw(ground, MeshKind::Plane, {400.0f, 1.0f, 400.0f}, {art::GroundAsphalt(400.0f)});

  // The billboards stand in a row along x, their pictures towards −z where the camera is.
  struct Board {
    int slats;
    OperationDirection pattern;
    bool cycler;
  };
  // Just one entry has a cycler, and the label below is attached to it without a null check, so
  // one must stay. The last entry, with 0 slats, shows the bare frame.
  const Board boards[] = {{5, OperationDirection::InsideOut, false}, {4, OperationDirection::InsideOut, false},
                          {5, OperationDirection::OutsideIn, false}, {4, OperationDirection::OutsideIn, false},
                          {7, OperationDirection::AllAtOnce, true},  {0, OperationDirection::AllAtOnce, false}};
  SceneObject* row = Group(nullptr, "Billboards");
  AnimationCycler* cycler = nullptr;
  // The count must match `boards`. Steps of 10 m from -40 put the fifth board at x = 0, straight
  // ahead of the camera.
  for (int i = 0; i < 6; ++i) {
    const int number = NextBillboard();
    // Calls MakeBillboard directly because AddBillboard cannot choose the slat count; numbering
    // and pictures are then done here in the same way.
    SceneObject* b = MakeBillboard(row, fmt::format("Billboard_{}", number), {{i * 10.0f - 40.0f, 0.0f, 0.0f}, 0.0f},
                                   {boards[i].slats, boards[i].pattern, boards[i].cycler});
    SetPictures(*b->Get<RotatingBillboardScript>(), 3 * number);
    if (boards[i].cycler) cycler = b->Get<AnimationCycler>();
  }
  SceneObject* canvas = ui::MakeCanvas("SceneryCanvas");
  engine::Text* label = ui::MakeLabel(canvas, "OperationDirectionLabel", "", ui::text_size::Heading,
                                      ui::At({0.5f, 0.0f}, {0.0f, 110.0f}, {900.0f, 100.0f}), ui::palette::Text, true);
  cycler->OperationDirectionLabel = label;
  engine::Text* fading = ui::MakeLabel(canvas, "ColorLerp_WithTime", "SCENERY", ui::text_size::Heading,
                                       ui::At({0.5f, 1.0f}, {0.0f, -90.0f}, {900.0f, 100.0f}));
  // Sits on the label's own object and fades that label through the three colours listed.
  auto* fade = fading->Owner()->Add<ColorLerp_WithTime>();
  fade->lerpTime = 1.5f;
  fade->Colors = {ui::palette::Accent, {1.0f, 0.82f, 0.2f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  fade->ToChangeColors = {fading};

  // One of each moving prop, beside the row.
  SceneObject* props = Group(nullptr, "Props", {0.0f, 0.0f, 30.0f});
  Piece(props, "WindRotate", MeshKind::Box, {0.5f, 6.0f, 0.5f}, {-30.0f, 10.0f, 0.0f}, art::Material(art::Surface::Metal))
      ->Add<WindRotate>();
  SceneObject* sky = Piece(props, "SkyRotate", MeshKind::Box, {3.0f, 0.5f, 0.5f}, {-20.0f, 10.0f, 0.0f},
                           art::Material(art::Surface::Metal));
  sky->Add<SkyRotate>()->speed = 10.0f;
  SceneObject* crane = Piece(props, "CraneRotate", MeshKind::Box, {0.5f, 0.5f, 6.0f}, {-10.0f, 10.0f, 0.0f},
                             art::Material(art::Surface::Metal));
  crane->Add<CraneRotate>()->speed = 30.0f;
  SceneObject* spin = Piece(props, "ContinuousRotation", MeshKind::Box, {0.5f, 3.0f, 3.0f}, {0.0f, 10.0f, 0.0f},
                            art::Material(art::Surface::Metal));
  auto* c = spin->Add<ContinuousRotation>();
  c->speed = 30.0f;
  c->x = true;
  c->z = true;
  SceneObject* sign = Piece(props, "Rotate", MeshKind::Box, {4.0f, 2.0f, 0.3f}, {10.0f, 10.0f, 0.0f},
                            art::Material(art::Surface::SignBlue), {20.0f, 0.0f, 10.0f});
  sign->Add<Rotate>();
  Piece(props, "Movement", MeshKind::Sphere, {4.0f, 2.0f, 3.0f}, {20.0f, 12.0f, 0.0f}, Paint("Scenery_Cloud", {1, 1, 1, 0.9f}))
      ->Add<Movement>()
      ->movementVector = {1.0f, 0.0f, 2.0f};
  // A material under its own name, so scrolling it does not move the city's news ticker. The
  // scroll speeds stay at the component's defaults.
  auto ticker = engine::Material::Create("SceneryTest_Ticker");
  ticker->SetMainTexture(e.GetService<engine::Textures>().Get("stripes"));
  SceneObject* band = Piece(props, "Scroll_Texture", MeshKind::Box, {12.0f, 1.5f, 0.2f}, {0.0f, 3.0f, -8.0f}, ticker);
  band->Add<Scroll_Texture>()->material = ticker;

  // The camera looks at Billboard_4 from its picture side.
  SceneObject* eye = Group(nullptr, "SceneryCamera", {0.0f, 5.0f, -16.0f}, {4.0f, 0.0f, 0.0f});
  eye->SetTag(engine::Camera::MainCameraTag);
  eye->Add<engine::Camera>();
}

}  // namespace backlot::content
