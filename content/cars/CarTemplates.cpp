// Car and wheel templates built from primitives.
#include "content/cars/Garage.h"
#include "content/cars/ReverseLights.h"
#include "garage/Door.h"
#include "garage/TireWidth.h"
#include "garage/VehicleCustomization.h"
#include "garage/VehicleDataManager.h"
#include "garage/VehicleParts.h"
#include "garage/VehicleRecords.h"
#include "garage/Vehicle_Elements.h"
#include "modes/CarAudioMixer.h"
#include "modes/PlayerVehicleSttings.h"
#include "modes/PlayerVehicle_Settings.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Light.h"
#include "platform/render/Lod.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/CarEngineSound.h"
#include "platform/vehicle/CarRig.h"
#include "platform/vehicle/ExhaustEffect.h"
#include "scenery/CarExhaust.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace backlot::content::cars {

namespace {

using engine::MeshKind;
using engine::SceneObject;
using engine::Pi;
using engine::Vec3;

std::shared_ptr<engine::Material> Mat(const char* name) { return engine::Material::Create(name); }

SceneObject* Group(SceneObject* parent, std::string name, Vec3 position = Vec3(0.0f), Vec3 euler = Vec3(0.0f)) {
  SceneObject* o = engine::Eng().CreateObject(std::move(name), parent);
  o->GetTransform().SetLocalPosition(position);
  o->GetTransform().SetLocalEulerAngles(euler);
  return o;
}

// One drawn primitive under `parent`.
SceneObject* Piece(SceneObject* parent, std::string name, MeshKind kind, Vec3 size, Vec3 position,
                   std::shared_ptr<engine::Material> material, Vec3 euler = Vec3(0.0f)) {
  SceneObject* o = Group(parent, std::move(name), position, euler);
  auto* r = o->Add<engine::Renderer>();
  r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(kind, size);
  r->sharedMaterials = {std::move(material)};
  return o;
}

// Marks a drawn part as detail, left out from level-of-detail step `step` on.
SceneObject* Detail(SceneObject* part, int step) {
  if (auto* r = part->Get<engine::Renderer>()) r->lodStep = step;
  return part;
}

// A cylinder whose axis runs along x (the axle), `width` long.
SceneObject* Disc(SceneObject* parent, std::string name, float radius, float width, float x,
                  std::shared_ptr<engine::Material> material, Vec3 offset = Vec3(0.0f)) {
  return Piece(parent, std::move(name), MeshKind::Cylinder, {2 * radius, width, 2 * radius}, Vec3(x, 0, 0) + offset,
               std::move(material), {0, 0, 90});
}

// --- wheels ----------------------------------------------------------------------------------------

// Spokes radiating in the wheel's plane, from the hub to the rim.
void Spokes(SceneObject* rim, int count, float inner, float outer, float width, float x, float twist, int perGroup = 1,
            float groupSpread = 0) {
  auto metal = Mat(kRimMaterial);
  float length = outer - inner;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < perGroup; ++k) {
      float angle = 360.0f * i / count + (perGroup > 1 ? (k - 0.5f * (perGroup - 1)) * groupSpread : 0.0f);
      engine::Quat turn = engine::FromEuler(angle, 0, 0);
      Vec3 mid = engine::Rotate(turn, Vec3(0, inner + length * 0.5f, 0));
      SceneObject* spoke = Detail(Piece(rim, fmt::format("Spoke_{}", i * perGroup + k), MeshKind::Box, {0.025f, length, width},
                                        Vec3(x, mid.y, mid.z), metal),
                                  1);
      // Blades of a turbine lean about their own length.
      spoke->GetTransform().SetLocalRotation(turn * engine::FromEuler(0, twist, 0));
    }
  }
}

// Small round dark openings in a disc face.
void Holes(SceneObject* rim, int count, float circle, float radius, float x) {
  auto dark = Mat("WheelHole");
  for (int i = 0; i < count; ++i) {
    Vec3 at = engine::Rotate(engine::FromEuler(360.0f * i / count, 0, 0), Vec3(0, circle, 0));
    Detail(Disc(rim, fmt::format("Hole_{}", i), radius, 0.012f, x - 0.004f, dark, Vec3(0, at.y, at.z)), 1);
  }
}

}  // namespace

void BuildWheelTemplate(SceneObject& root, const WheelDefinition& w) {
  const GarageContent& content = LoadedContent();
  auto* width = root.Add<TireWidth>();
  const float widest = content.tireWidths[3];
  // The wheel's face is on -x: the outer side of a left-hand wheel. Right-hand wheels are mirrored.
  const float face = -(widest * 0.5f) - 0.008f;

  SceneObject* rim = Group(&root, "Rim");
  width->Rim = rim;
  auto metal = Mat(kRimMaterial);
  // From the outside in: hub and spokes on the face, the lip round them, a dark dish behind, and
  // the barrel inside the tyre.
  Disc(rim, "Barrel", w.rimRadius, -(face + 0.03f), (face + 0.03f) * 0.5f, metal);
  Disc(rim, "Dish", w.rimRadius * 0.97f, 0.01f, face + 0.02f, Mat("WheelHole"));
  constexpr int kLipSegments = 24;
  for (int i = 0; i < kLipSegments; ++i) {
    engine::Quat turn = engine::FromEuler(360.0f * i / kLipSegments, 0, 0);
    Vec3 at = engine::Rotate(turn, Vec3(0, w.rimRadius * 0.99f, 0));
    SceneObject* segment = Piece(rim, fmt::format("Lip_{}", i), MeshKind::Box,
                                 {0.03f, 0.035f, 2 * Pi * w.rimRadius / kLipSegments * 1.08f}, Vec3(face, at.y, at.z), metal);
    segment->GetTransform().SetLocalRotation(turn);
    Detail(segment, 1);
  }
  Detail(Disc(rim, "Hub", w.rimRadius * 0.22f, 0.05f, face - 0.01f, Mat("Chrome")), 1);
  const float inner = w.rimRadius * 0.18f, outer = w.rimRadius * 0.98f;
  switch (w.style) {
    case WheelStyle::Spokes: Spokes(rim, w.spokes, inner, outer, w.spokeWidth, face, 0); break;
    case WheelStyle::Twin: Spokes(rim, w.spokes, inner, outer, w.spokeWidth, face, 0, 2, 9.0f); break;
    case WheelStyle::Turbine: Spokes(rim, w.spokes, inner, outer, w.spokeWidth, face, 28.0f); break;
    case WheelStyle::Disc:
      Disc(rim, "Face", w.rimRadius * 0.95f, 0.02f, face, metal);
      Holes(rim, w.spokes, w.rimRadius * 0.62f, w.rimRadius * 0.16f, face);
      break;
    case WheelStyle::Steel:
      Disc(rim, "Face", w.rimRadius * 0.96f, 0.02f, face, metal);
      Holes(rim, w.spokes, w.rimRadius * 0.7f, w.rimRadius * 0.08f, face);
      Detail(Disc(rim, "Ring", w.rimRadius * 0.45f, 0.03f, face - 0.006f, metal), 1);
      break;
  }

  auto tyre = Mat(kTyreMaterial);
  for (int level = 0; level < 4; ++level) {
    SceneObject* variant = Disc(&root, fmt::format("Width_{}", level), w.radius, content.tireWidths[level], 0, tyre);
    width->Width.push_back(variant);
    if (level != 0) variant->Hide();
  }
}

// --- cars ------------------------------------------------------------------------------------------

namespace {

// Wheel size the bodies are drawn around (the catalogue's wheels are within a few centimetres).
constexpr float kNominalWheelRadius = 0.36f;

struct BodyFrame {
  float halfLength, halfWidth, archTop, waist, roof, frontAxle, rearAxle, gap;
};

SceneObject* WheelModel(SceneObject* wheels, const char* name, float x, float z, bool mirrored) {
  SceneObject* model = Group(wheels, name, {x, kNominalWheelRadius, z});
  if (mirrored) model->GetTransform().SetLocalScale({-1, 1, 1});
  // The plain wheel the model shows before the first rebuild: a rounded tyre of its own (a sphere
  // squashed along the axle, since the model itself must not turn) and a hub.
  auto* tyre = model->Add<engine::Renderer>();
  tyre->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(MeshKind::Sphere, {0.22f, 2 * kNominalWheelRadius, 2 * kNominalWheelRadius});
  tyre->sharedMaterials = {Mat(kTyreMaterial)};
  Disc(model, "PlainHub", 0.2f, 0.02f, -0.12f, Mat("WheelHole"));
  return model;
}

void Spoiler(SceneObject* parent, SpoilerKind kind, int index, const BodyFrame& f, const std::shared_ptr<engine::Material>& body) {
  auto trim = Mat("CarTrim");
  SceneObject* s = Group(parent, fmt::format("Spoiler_{}", index), {0, f.waist, -f.halfLength + 0.18f});
  float span = f.halfWidth * 1.8f;
  auto wing = [&](float height, float width) {
    for (int side = -1; side <= 1; side += 2)
      Piece(s, side < 0 ? "PostLeft" : "PostRight", MeshKind::Box, {0.04f, height, 0.1f}, {side * span * 0.32f, height * 0.5f, 0}, trim);
    Piece(s, "Wing", MeshKind::Box, {span * width, 0.035f, 0.3f}, {0, height + 0.02f, -0.03f}, body, {-6, 0, 0});
    for (int side = -1; side <= 1; side += 2)
      Piece(s, side < 0 ? "PlateLeft" : "PlateRight", MeshKind::Box, {0.02f, 0.12f, 0.32f},
            {side * span * 0.5f, height + 0.02f, -0.03f}, trim);
  };
  switch (kind) {
    case SpoilerKind::Lip: Piece(s, "Lip", MeshKind::Box, {span, 0.05f, 0.16f}, {0, 0.03f, -0.05f}, body, {-12, 0, 0}); break;
    case SpoilerKind::Ducktail: Piece(s, "Tail", MeshKind::Wedge, {span, 0.1f, 0.3f}, {0, 0.05f, -0.02f}, body, {0, 180, 0}); break;
    case SpoilerKind::Wing: wing(0.18f, 0.92f); break;
    case SpoilerKind::Tall: wing(0.38f, 1.0f); break;
  }
  s->Hide();
}

void Scoop(SceneObject* hood, ScoopKind kind, int index, float hoodLength, const std::shared_ptr<engine::Material>& body) {
  auto dark = Mat("WheelHole");
  // The hood's panel runs forward from its hinge; scoops sit in its middle.
  SceneObject* s = Group(hood, fmt::format("Skooper_{}", index), {0, 0.03f, hoodLength * 0.45f});
  switch (kind) {
    case ScoopKind::Flat:
      Piece(s, "Scoop", MeshKind::Wedge, {0.6f, 0.07f, 0.5f}, {0, 0.035f, 0}, body, {0, 180, 0});
      Piece(s, "Intake", MeshKind::Box, {0.5f, 0.05f, 0.02f}, {0, 0.035f, 0.24f}, dark);
      break;
    case ScoopKind::Tall:
      Piece(s, "Scoop", MeshKind::Box, {0.5f, 0.16f, 0.55f}, {0, 0.08f, 0}, body);
      Piece(s, "Intake", MeshKind::Box, {0.42f, 0.11f, 0.02f}, {0, 0.09f, 0.28f}, dark);
      break;
    case ScoopKind::Twin:
      for (int side = -1; side <= 1; side += 2) {
        Piece(s, side < 0 ? "ScoopLeft" : "ScoopRight", MeshKind::Wedge, {0.28f, 0.08f, 0.45f}, {side * 0.3f, 0.04f, 0}, body, {0, 180, 0});
        Piece(s, side < 0 ? "IntakeLeft" : "IntakeRight", MeshKind::Box, {0.22f, 0.05f, 0.02f}, {side * 0.3f, 0.04f, 0.22f}, dark);
      }
      break;
  }
  s->Hide();
}

// A door swinging about its front edge.
SceneObject* Door(SceneObject* body, const char* name, int side, float front, float length, const BodyFrame& f, float cabinTop,
                  const std::shared_ptr<engine::Material>& paint) {
  SceneObject* hinge = Group(body, name, {side * (f.halfWidth + 0.012f), 0, front});
  float bottom = f.gap + 0.04f;
  Piece(hinge, "Panel", MeshKind::Box, {0.025f, f.waist - bottom, length}, {0, (f.waist + bottom) * 0.5f, -length * 0.5f}, paint);
  Piece(hinge, "Window", MeshKind::Box, {0.02f, (cabinTop - f.waist) * 0.75f, length * 0.8f},
        {-side * 0.06f, f.waist + (cabinTop - f.waist) * 0.4f, -length * 0.5f}, Mat("CarGlass"));
  Detail(Piece(hinge, "Handle", MeshKind::Box, {0.02f, 0.025f, 0.12f}, {side * 0.014f, f.waist - 0.07f, -length + 0.18f}, Mat("Chrome")), 1);
  return hinge;
}

// The garage opens a part about one local axis (x, y or z) to `openAngle` degrees, with a sound.
void Opens(SceneObject* part, int axis, float openAngle) {
  auto* d = part->Add<backlot::Door>();
  d->door = part;
  d->RotateOnAngleX = axis == 0;
  d->RotateOnAngleY = axis == 1;
  d->RotateOnAngleZ = axis == 2;
  d->rotationAngleX = axis == 0 ? openAngle : 0.0f;
  d->rotationAngleY = axis == 1 ? openAngle : 0.0f;
  d->rotationAngleZ = axis == 2 ? openAngle : 0.0f;
  auto& clips = engine::Eng().GetService<engine::AudioClips>();
  d->doorOpen = clips.Get("click");
  d->doorClose = clips.Get("click_back");
  d->doorSound = part->Add<engine::AudioSource>();
}

}  // namespace

engine::CarSetup ControllerSetup(const CarTuning& t) {
  engine::CarSetup s;
  s.mass = t.mass;
  s.engineTorque = t.maxEngineTorque;
  s.engineTorqueRpm = t.maxEngineTorqueAtRPM;
  s.idleRpm = t.minEngineRPM;
  s.maxRpm = t.maxEngineRPM;
  // Keep the automatic's change points inside each engine's own range.
  s.shiftUpRpm = t.maxEngineRPM * 0.9f;
  s.shiftDownRpm = std::max(t.minEngineRPM * 1.5f, t.maxEngineRPM * 0.42f);
  s.brakeTorque = t.brakeTorque;
  s.topSpeedKmh = t.maxSpeed;
  switch (t.drivenWheels) {
    case DrivenWheels::Front: s.drivenWheels = engine::DrivenWheels::Front; break;
    case DrivenWheels::Rear: s.drivenWheels = engine::DrivenWheels::Rear; break;
    case DrivenWheels::All: s.drivenWheels = engine::DrivenWheels::All; break;
  }
  s.downForce = t.downForce;
  s.steerAngle = t.steerAngle;
  s.highSpeedSteerAngle = t.highSpeedSteerAngle;
  s.antiLockBrakes = t.brakingAid == Breaking::ABS;
  s.tractionControl = t.brakingAid == Breaking::TCS;
  s.stabilityControl = t.brakingAid == Breaking::ESP;
  return s;
}

std::string BodyMaterialName(const CarDefinition& car) { return "Body_" + car.record.name; }

namespace {

// A car of the catalogue on `root`: body, lights, wheels and physics; with `playerParts`, also
// what only the player's car carries (customisation, elements, record, boost, distance counter,
// engine voice and sound routing). `paint` null: the car's own body material.
engine::CarController* BuildCar(SceneObject& root, int carIndex, std::shared_ptr<engine::Material> paint, bool playerParts) {
  const GarageContent& content = LoadedContent();
  if (carIndex < 0 || static_cast<size_t>(carIndex) >= content.cars.size())
    throw std::out_of_range(fmt::format("no car {} in the garage content", carIndex));
  const CarDefinition& car = content.cars[static_cast<size_t>(carIndex)];
  const CarLook& l = car.look;
  if (!paint) paint = engine::Material::Create(BodyMaterialName(car));
  auto trim = Mat("CarTrim");
  auto glass = Mat("CarGlass");

  BodyFrame f;
  f.halfLength = l.length * 0.5f;
  f.halfWidth = l.width * 0.5f;
  f.gap = l.rideHeight;
  f.archTop = l.rideHeight + l.lowerHeight;
  f.waist = f.archTop + l.upperHeight;
  f.roof = f.waist + l.cabinHeight;
  f.frontAxle = l.wheelbase * 0.5f;
  f.rearAxle = -l.wheelbase * 0.5f;
  const float arch = kNominalWheelRadius * 1.12f;

  // Body: the upper shell over the wheels, and the lower parts between and beyond the arches.
  SceneObject* body = Group(&root, "Body");
  Piece(body, "Shell", MeshKind::Box, {l.width, l.upperHeight, l.length}, {0, (f.archTop + f.waist) * 0.5f, 0}, paint);
  const float lowerMid = (f.gap + f.archTop) * 0.5f;
  auto lower = [&](const char* name, float zFrom, float zTo) {
    if (zTo - zFrom > 0.02f) Piece(body, name, MeshKind::Box, {l.width, l.lowerHeight, zTo - zFrom}, {0, lowerMid, (zFrom + zTo) * 0.5f}, paint);
  };
  lower("Sills", f.rearAxle + arch, f.frontAxle - arch);
  lower("FrontLower", f.frontAxle + arch, f.halfLength);
  lower("RearLower", -f.halfLength, f.rearAxle - arch);
  Detail(Piece(body, "Underbody", MeshKind::Box, {l.width * 0.7f, 0.08f, l.length * 0.9f}, {0, f.gap + 0.04f, 0}, trim), 1);
  Piece(body, "FrontBumper", MeshKind::Box, {l.width * 1.01f, 0.16f, 0.16f}, {0, f.gap + 0.1f, f.halfLength + 0.04f}, trim);
  Piece(body, "RearBumper", MeshKind::Box, {l.width * 1.01f, 0.16f, 0.16f}, {0, f.gap + 0.1f, -f.halfLength - 0.04f}, trim);
  Detail(Piece(body, "Grille", MeshKind::Box, {l.width * 0.45f, l.lowerHeight * 0.45f, 0.03f}, {0, lowerMid + 0.02f, f.halfLength + 0.005f}, trim), 1);

  // Cabin with its glass.
  const float cabinW = l.width * l.cabinWidth;
  const float cabinFront = l.cabinOffset + l.cabinLength * 0.5f, cabinRear = l.cabinOffset - l.cabinLength * 0.5f;
  SceneObject* cabin = Group(body, "Cabin");
  // The roof spans from the windshield's top to the rear window's; the side glass below it.
  Piece(cabin, "Roof", MeshKind::Box, {cabinW * 0.94f, 0.05f, l.cabinLength * 0.58f}, {0, f.roof - 0.025f, l.cabinOffset}, paint);
  Piece(cabin, "Pillars", MeshKind::Box, {cabinW, l.cabinHeight * 0.92f, l.cabinLength * 0.56f},
        {0, f.waist + l.cabinHeight * 0.46f, l.cabinOffset}, glass);
  const float rake = std::atan2(l.cabinLength * 0.22f, l.cabinHeight) * engine::Rad2Deg;
  const float slant = std::sqrt(l.cabinHeight * l.cabinHeight + (l.cabinLength * 0.22f) * (l.cabinLength * 0.22f));
  Piece(cabin, "Windshield", MeshKind::Box, {cabinW * 0.96f, slant, 0.03f},
        {0, f.waist + l.cabinHeight * 0.5f, cabinFront - l.cabinLength * 0.11f}, glass, {-rake, 0, 0});
  Piece(cabin, "RearWindow", MeshKind::Box, {cabinW * 0.94f, slant, 0.03f},
        {0, f.waist + l.cabinHeight * 0.5f, cabinRear + l.cabinLength * 0.11f}, glass, {rake, 0, 0});
  Detail(Piece(cabin, "Seats", MeshKind::Box, {cabinW * 0.8f, l.cabinHeight * 0.45f, l.cabinLength * 0.35f},
               {0, f.waist + l.cabinHeight * 0.2f, l.cabinOffset}, trim),
         1);

  // Hood and trunk swing about their hinges near the cabin.
  const float hoodHinge = f.halfLength - l.hoodLength;
  SceneObject* hood = Group(body, "Hood", {0, f.waist, hoodHinge});
  Piece(hood, "Panel", MeshKind::Box, {l.width * 0.96f, 0.03f, l.hoodLength}, {0, 0.015f, l.hoodLength * 0.5f}, paint);
  const float trunkHinge = -f.halfLength + l.trunkLength;
  SceneObject* trunk = Group(body, "Trunk", {0, f.waist, trunkHinge});
  Piece(trunk, "Panel", MeshKind::Box, {l.width * 0.96f, 0.03f, l.trunkLength}, {0, 0.015f, -l.trunkLength * 0.5f}, paint);

  // Doors: two, or four on the longer cabins.
  const float doorSpan = std::max(0.6f, l.cabinLength * (l.doors == 4 ? 0.5f : 0.75f));
  SceneObject* doorFL = Door(body, "Door_FL", -1, cabinFront, doorSpan, f, f.roof, paint);
  SceneObject* doorFR = Door(body, "Door_FR", 1, cabinFront, doorSpan, f, f.roof, paint);
  if (l.doors == 4) {
    Door(body, "Door_RL", -1, cabinFront - doorSpan, doorSpan * 0.9f, f, f.roof, paint);
    Door(body, "Door_RR", 1, cabinFront - doorSpan, doorSpan * 0.9f, f, f.roof, paint);
  }
  for (int side = -1; side <= 1; side += 2)
    Detail(Piece(body, side < 0 ? "MirrorLeft" : "MirrorRight", MeshKind::Box, {0.12f, 0.07f, 0.09f},
                 {side * (f.halfWidth + 0.06f), f.waist + 0.08f, cabinFront - 0.1f}, paint),
           1);

  // Lights.
  SceneObject* lights = Group(&root, "Lights");
  const float lampY = f.archTop + l.upperHeight * 0.45f;
  for (int side = -1; side <= 1; side += 2) {
    Piece(lights, side < 0 ? "HeadLampLeft" : "HeadLampRight", MeshKind::Box, {l.width * 0.2f, 0.08f, 0.04f},
          {side * f.halfWidth * 0.68f, lampY, f.halfLength + 0.01f}, Mat("Chrome"));
    Piece(lights, side < 0 ? "TailLampLeft" : "TailLampRight", MeshKind::Box, {l.width * 0.22f, 0.07f, 0.04f},
          {side * f.halfWidth * 0.7f, lampY, -f.halfLength - 0.01f}, Mat("TailLamp"));
  }
  SceneObject* frontFlares = Group(lights, "Front_Flares");
  SceneObject* rearFlares = Group(lights, "Rare_Flares");
  SceneObject* beams = Group(lights, "FrontLights");
  for (int side = -1; side <= 1; side += 2) {
    Piece(frontFlares, side < 0 ? "FlareLeft" : "FlareRight", MeshKind::Box, {l.width * 0.17f, 0.06f, 0.02f},
          {side * f.halfWidth * 0.68f, lampY, f.halfLength + 0.035f}, Mat("HeadLamp"));
    Piece(rearFlares, side < 0 ? "BrakeLeft" : "BrakeRight", MeshKind::Box, {l.width * 0.2f, 0.06f, 0.02f},
          {side * f.halfWidth * 0.7f, lampY, -f.halfLength - 0.035f}, Mat("BrakeLamp"));
    SceneObject* beam = Group(beams, side < 0 ? "BeamLeft" : "BeamRight", {side * f.halfWidth * 0.68f, lampY, f.halfLength + 0.05f}, {6, 0, 0});
    auto* light = beam->Add<engine::Light>();
    light->type = engine::LightType::Spot;
    light->color = {1.0f, 0.96f, 0.86f, 1.0f};
    light->intensity = 2.0f;
    light->range = 45.0f;
    light->spotAngle = 55.0f;
  }
  rearFlares->Hide();
  // Reverse lamps: white lenses beside the tail lamps, lit while the gearbox is in reverse.
  SceneObject* reverse = Group(lights, "Reverse_Lights");
  for (int side = -1; side <= 1; side += 2)
    Piece(reverse, side < 0 ? "ReverseLeft" : "ReverseRight", MeshKind::Box, {l.width * 0.08f, 0.06f, 0.02f},
          {side * f.halfWidth * 0.36f, lampY, -f.halfLength - 0.035f}, Mat("ReverseLamp"));
  reverse->Hide();
  root.Add<ReverseLights>()->Reverse_Lights = reverse;
  SceneObject* inner = Group(lights, "InnerLight", {0, f.roof - 0.12f, l.cabinOffset});
  auto* lamp = inner->Add<engine::Light>();
  lamp->type = engine::LightType::Point;
  lamp->color = {1.0f, 0.9f, 0.75f, 1.0f};
  lamp->intensity = 0.6f;
  lamp->range = 1.6f;

  // Far off, or at a quality level that caps the detail, the small parts are left out.
  root.Add<engine::LodGroup>()->distances = {35.0f, 90.0f};

  // Wheel models: the right-hand ones are mirrored.
  SceneObject* wheels = Group(&root, "Wheels");
  const float wheelX = l.track * 0.5f;
  const std::array<SceneObject*, 4> models{WheelModel(wheels, "FrontLeftWheel", -wheelX, f.frontAxle, false),
                                           WheelModel(wheels, "FrontRightWheel", wheelX, f.frontAxle, true),
                                           WheelModel(wheels, "RearLeftWheel", -wheelX, f.rearAxle, false),
                                           WheelModel(wheels, "RearRightWheel", wheelX, f.rearAxle, true)};
  engine::CarBody frame;
  frame.length = l.length;
  frame.width = l.width;
  frame.rideHeight = f.gap;
  frame.height = f.waist - f.gap;  // the cabin stays out of the collider: it is narrower than the body
  frame.wheelbase = l.wheelbase;
  frame.track = l.track;
  frame.wheelRadius = kNominalWheelRadius;
  engine::CarController* controller = engine::AddCarPhysics(root, frame, ControllerSetup(car.tuning), models);
  // The exhaust under the rear bumper, pointing back: every car smokes; the AI cars' smoke keeps
  // its idle rate (only the player's car carries the exhaust component the flames read).
  SceneObject* exhaust = Group(&root, "Exhaust", {f.halfWidth * 0.55f, f.gap + 0.12f, -f.halfLength - 0.08f}, {0, 180, 0});
  auto* smoke = exhaust->Add<engine::ParticleSystem>();
  smoke->startSize = 0.25f;
  smoke->startSpeed = 1.2f;
  smoke->lifetime = 0.8f;
  smoke->emissionRate = 4.0f;
  smoke->startColor = {0.75f, 0.75f, 0.78f, 0.35f};
  smoke->castShadows = false;
  if (!playerParts) {
    // The lamps' own lights stay off: a street full of them would cost the player's frame.
    beams->Hide();
    inner->Hide();
    return controller;
  }

  // Optional parts.
  auto* custom = root.Add<VehicleCustomization>();
  SceneObject* spoilers = Group(&root, "Spoilers");
  for (size_t i = 0; i < car.spoilers.size(); ++i) {
    Spoiler(spoilers, car.spoilers[i], static_cast<int>(i), f, paint);
    custom->Spoilers.push_back(spoilers->Child(i));
  }
  for (size_t i = 0; i < car.scoops.size(); ++i) {
    Scoop(hood, car.scoops[i], static_cast<int>(i), l.hoodLength, paint);
    custom->Skoopers.push_back(hood->FindChild(fmt::format("Skooper_{}", i)));
  }

  // The garage's opening parts: the front doors swing out 60 degrees about their front edges, the
  // hood tilts up 50 about its rear edge and the trunk 55 about its front edge.
  Opens(doorFL, 1, 60.0f);
  Opens(doorFR, 1, -60.0f);
  Opens(hood, 0, -50.0f);
  Opens(trunk, 0, 55.0f);
  auto* parts = root.Add<VehicleParts>();
  // The buttons follow the middle of each panel (a point that swings with it).
  const float doorMid = (f.gap + f.waist) * 0.5f;
  parts->leftDoor = Group(doorFL, "ButtonPoint", {0, doorMid, -doorSpan * 0.5f});
  parts->rightDoor = Group(doorFR, "ButtonPoint", {0, doorMid, -doorSpan * 0.5f});
  parts->hood = Group(hood, "ButtonPoint", {0, 0.05f, l.hoodLength * 0.5f});
  parts->trunk = Group(trunk, "ButtonPoint", {0, 0.05f, -l.trunkLength * 0.5f});
  parts->leftDoorModel = doorFL;
  parts->rightDoorModel = doorFR;
  parts->hoodModel = hood;
  parts->trunkModel = trunk;

  auto* elements = root.Add<Vehicle_Elements>();
  elements->Front_Flares = frontFlares;
  elements->Rare_Flares = rearFlares;
  elements->FrontLights = beams;
  elements->InnerLight = inner;

  auto* manager = root.Add<VehicleDataManager>();
  manager->data = engine::Eng().GetService<VehicleRecords>().Record(carIndex);
  manager->vehicleCustomization = custom;

  // The driving modes' helpers: the boost (a push and a lift at the nose, so the front rises), the
  // distance counter, the engine's voice and the routing of the car's sounds.
  auto* boost = root.Add<PlayerVehicleSttings>();
  boost->SpeedBoostThrust = 250.0f;           // m/s² for one physics step: about +18 km/h a press
  boost->jumpForce = car.tuning.mass * 1.4f;  // a lift of about 1.4 m/s, whatever the car weighs
  boost->jumpAnchor = Group(&root, "jumpAnchor", {0.0f, f.waist, f.halfLength * 0.7f});
  root.Add<PlayerVehicle_Settings>()->CanCalculateDistance = true;
  SceneObject* voice = Group(&root, "EngineSound", {0.0f, f.waist, f.frontAxle});
  auto* engineSource = voice->Add<engine::AudioSource>();
  engineSource->clip = engine::Eng().GetService<engine::AudioClips>().Get("engine_loop");
  engineSource->loop = true;
  root.Add<engine::CarEngineSound>()->source = engineSource;
  root.Add<CarAudioMixer>();

  // The player's exhaust follows the engine (the package's exhaust, which the garage's flame
  // preview reads), and has the flame (hidden at rest) that the boost and a lift-off show.
  exhaust->Add<engine::ExhaustEffect>()->smoke = smoke;
  auto flames = Mat("ExhaustFlame");
  if (!flames->MainTexture()) {
    flames->SetMainTexture(engine::Eng().GetService<engine::Textures>().Get("flames"));
    flames->SetShading(engine::Shading::Unlit);
    flames->SetBlend(engine::BlendMode::Additive);
  }
  SceneObject* flame = Piece(exhaust, "FlameParent", MeshKind::Cylinder, {0.12f, 0.45f, 0.12f}, {0, 0, 0.25f}, flames, {90, 0, 0});
  flame->Hide();
  exhaust->Add<CarExhaust>()->FlameParent = flame;
  return controller;
}

}  // namespace

void BuildCarTemplate(SceneObject& root, int carIndex) { BuildCar(root, carIndex, nullptr, true); }

engine::CarController* BuildAiCar(SceneObject& root, int carIndex, std::shared_ptr<engine::Material> paint) {
  return BuildCar(root, carIndex, std::move(paint), false);
}

}  // namespace backlot::content::cars
