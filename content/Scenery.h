#pragma once
// The scenery's content: the rotating billboard, the city's, each stunt course's and the menu's
// ambient props, the mini-map, and the numbers of content/data/scenery.json. Every prop here is
// drawn only: none has a collider, so none can stand in a road or a route.
//
// Hiding an object ends its timed sequences for good (a billboard's turn cycle, a fade): put the
// scenery under a group that no screen change, culling zone or quality preset hides.
//
// Names: billboards are `Billboard_<n>` (numbered in the order they are added to a scene, from 0),
// their slats `Slat_0`..`Slat_<k-1>` left to right as seen from the front; each billboard shows
// three pictures `billboard_<m>` no other billboard of the scene shows.
#include "platform/math/Math.h"
#include "scenery/RotatingBillboardScript.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
class Material;
class Scene;
class SceneObject;
}  // namespace engine

namespace backlot::content {

struct SceneryNumbers {
  struct Billboard {
    int slats = 9;
    float width = 8.1f, height = 4.0f, postHeight = 3.0f;  // m
    float turnSpeed = 70, waitBeforeTurn = 5, waitBetweenParts = 0.1f;  // degrees/s, s, s
  } billboard;
  struct City {
    std::vector<float> craneSpeeds;  // degrees/s, used in turn
    float skySpeed = 0.5f;           // degrees/s
    float cloudHeight = 250, cloudSpeed = 0.5f;  // m, m/s
    int clouds = 8;
    engine::Vec2 harbourScroll{0.02f, 0.01f}, tickerScroll{0.25f, 0.0f};  // texture widths/s
  } city;
  engine::Vec2 chevronScroll{0.0f, 0.8f};
  float miniMapHeight = 120;  // m above the car
  float miniMapSize = 0.22f;  // of the screen's height
};

std::optional<SceneryNumbers> ParseScenery(std::string_view json, std::string* error, std::string_view file = "scenery.json");
const SceneryNumbers& LoadedScenery();
void UseScenery(SceneryNumbers numbers);
std::string_view ShippedSceneryJson();

// Where a prop stands: its foot in the world (m) and its yaw (degrees).
struct ScenerySpot {
  engine::Vec3 position{0.0f};
  float yaw = 0.0f;
};

// The yaw that turns a billboard at `at` to face `viewer` (its pictures face its −z side).
float BillboardYawFacing(engine::Vec3 at, engine::Vec3 viewer);

struct BillboardSetup {
  int slats = -1;  // -1: the data's count (9); 0: a frame without slats
  OperationDirection pattern = OperationDirection::AllAtOnce;
  bool cycler = true;  // an AnimationCycler moves the pattern on after every turn
};

// A billboard under `parent` (null: a scene root) at `spot`: two posts, a back board and the slats,
// each a three-sided prism whose faces show strip i of each picture (scale 1/k, offset i/k).
// The pictures face the billboard's −z side. Timings from the data unless changed afterwards.
engine::SceneObject* MakeBillboard(engine::SceneObject* parent, std::string name, ScenerySpot spot,
                                   const BillboardSetup& setup = {});
// The "Billboard" template (nine slats, default timings, pictures billboard_0..2; a spawned copy
// is given its scene's next unused pictures by AddBillboard). Registered with the scenes.
void RegisterSceneryTemplates(engine::Engine& engine);
// The scene's next billboard from the template: named `Billboard_<n>`, with fresh pictures.
engine::SceneObject* AddBillboard(engine::SceneObject* parent, ScenerySpot spot,
                                  OperationDirection pattern = OperationDirection::AllAtOnce, bool cycler = true);

// The city's ambient scenery, placed by the city's builder. Adds under `parent`: a Billboard_<n>
// per entry of `billboards` (patterns mixed, every one with a cycler), a turbine per `turbines`
// (mast, `Rotor` with WindRotate), a crane per `cranes` (its `Jib` with CraneRotate at the data's
// speeds, 3-6 degrees/s), a rooftop sign per `rooftopSigns` (`RooftopSign_<n>`, Rotate), the sky
// dome `SkyDome` (SkyRotate 0.5 degrees/s) over `centre`, the clouds `Cloud_<n>` 250 m up drifting
// at 0.5 m/s across `radius`, and the scrolls: `harbourWater` (the city's water material; null:
// none) at (0.02, 0.01) and the news ticker `NewsTicker` (a band at `newsTicker`) at (0.25, 0).
struct CitySceneryPlan {
  engine::SceneObject* parent = nullptr;
  std::vector<ScenerySpot> billboards;    // 10 or more, beside avenues, facing them (BillboardYawFacing)
  std::vector<ScenerySpot> turbines;      // 3 or more, off the roads
  std::vector<ScenerySpot> cranes;        // building sites
  std::vector<ScenerySpot> rooftopSigns;  // 4 or more, on roofs (the foot at roof height)
  ScenerySpot newsTicker;                 // the ticker band's middle, its face towards −z
  engine::Vec3 centre{0.0f};
  float radius = 400;                     // m
  std::shared_ptr<engine::Material> harbourWater;
};
void AddCityScenery(const CitySceneryPlan& plan);

// One stunt course's scenery, from the course template's builder: Billboard_<n> at `start` and at
// `finish` (facing the route), turbines beside it, and the scroll of the ramps' chevrons
// (RampChevronMaterial, at (0, 0.8)) on `course` (`RampChevronScroll`).
struct StuntSceneryPlan {
  engine::SceneObject* course = nullptr;  // the course's root; the scenery goes under it
  ScenerySpot start, finish;
  std::vector<ScenerySpot> turbines;
};
void AddStuntScenery(const StuntSceneryPlan& plan);
// The shared chevron material the course builders put on their ramps' top faces.
std::shared_ptr<engine::Material> RampChevronMaterial();

// The menu's (and garage's) scenery: a Billboard_<n> at `billboard` (behind the showroom car) and
// the turning sign `MenuSign` (Rotate) at `sign`.
void AddMenuScenery(engine::SceneObject* parent, ScenerySpot billboard, ScenerySpot sign);

// The mini-map of the city and the stunt scene: the rig `MiniMap` (MiniMapFollow) 120 m over the
// player car, the corner camera `MiniMapCamera` looking down (the screen's right edge, `top` below its top, on
// top of the main camera), and `PlayerMarker` (ImageLookAt), an arrow on the layer only that
// camera draws. `top`: the share of the screen's height left above the map (clear of the scene's
// own top-right buttons). Returns the rig.
engine::SceneObject* AddMiniMap(engine::SceneObject* parent, float top = 0.04f);

// The developer scene "SceneryTest": unrotated billboards and one of each moving prop.
void BuildSceneryTest(engine::Scene& scene);
inline constexpr const char* kSceneryTestScene = "SceneryTest";

}  // namespace backlot::content
