#pragma once
// The garage's showroom in "MainMenu": the room round the car on show (turntable, walls, light
// strips, tool wall, tyre racks, two pillars the orbit keeps in front of), the focus points, the
// menu camera, the orbiting garage camera with its part-button zones, the car-unlocked camera, the
// four part buttons and the doors' button handler. The car on show stands at the world origin.
#include <array>

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace backlot {
class Canvas3D_Trigger;
class CanvasGarage_3D;
class DoorsHandler;
class DragMouseOrbitAutomated;
class Manu_Handler;
class OrbitDragArea;
class UltimateGarageCam;
class VehicleSelection;
}  // namespace backlot

namespace backlot::content {

// The layer of the scenery the garage cameras keep in front of (the pillars).
inline constexpr int kCameraObstacleLayer = 8;
// Where the orbit's zones sit: metres from the car, and their size across, up and out.
inline constexpr float kZoneRadius = 7.5f;

struct Showroom {
  engine::SceneObject* vehicle = nullptr;  // focus points
  engine::SceneObject* rims = nullptr;
  engine::SceneObject* spoiler = nullptr;
  engine::SceneObject* skooper = nullptr;
  engine::SceneObject* smoke = nullptr;
  engine::SceneObject* RendererCam = nullptr;     // the menu's camera
  engine::SceneObject* GarageCam = nullptr;       // hidden until the garage opens
  engine::SceneObject* CarUnlockedCam = nullptr;  // hidden until a car is unlocked
  UltimateGarageCam* garageCam = nullptr;
  DragMouseOrbitAutomated* unlockedCam = nullptr;
  OrbitDragArea* dragArea = nullptr;
  DoorsHandler* doors = nullptr;
  // Zones and buttons in the order left door, right door, hood, trunk.
  std::array<Canvas3D_Trigger*, 4> zones{};
  std::array<CanvasGarage_3D*, 4> buttons{};
};

// Builds the room and its cameras, buttons and zones.
Showroom BuildShowroomRoom();
// The car browser the zones and the doors' buttons ask for the car on show.
void ConnectShowroom(const Showroom& room, VehicleSelection& browser);
// The menu's showroom: the room, with the menu's focus-point and camera fields set from it.
Showroom AddShowroom(Manu_Handler& menu);

// A developer scene: the showroom with car 0 on show, its browser and the garage camera on.
void BuildGarageCamTest(engine::Scene&);

}  // namespace backlot::content
