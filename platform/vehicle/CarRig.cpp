/*
 * Assembles a drivable car under a root object from a body shape and a setup. BuildSimpleCar first
 * draws the body and creates four wheel models, then hands them to AddCarPhysics, which adds the
 * rigid body, the collider box, the wheel mounts and, last, the controller. Both use the order
 * front-left, front-right, rear-left, rear-right, so a model and its mount share an index. Heights
 * are measured from the root's origin, which lies on the ground.
 */
#include "platform/vehicle/CarRig.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/CarWheel.h"

#include <algorithm>
#include <string>

namespace engine {

namespace {

SceneObject* Child(SceneObject* parent, std::string name, Vec3 position, Vec3 euler = Vec3(0.0f)) {
  SceneObject* o = Eng().CreateObject(std::move(name), parent);
  o->GetTransform().SetLocalPosition(position);
  o->GetTransform().SetLocalEulerAngles(euler);
  return o;
}

void Draw(SceneObject* o, MeshKind kind, Vec3 size, const char* material, Color colour) {
  auto* r = o->Add<Renderer>();
  r->mesh = Eng().GetService<Meshes>().Primitive(kind, size);
  auto m = Material::Create(material);
  m->SetColor(colour);
  r->sharedMaterials = {m};
}

}  // namespace

CarController* AddCarPhysics(SceneObject& root, const CarBody& b, const CarSetup& setup,
                             const std::array<SceneObject*, 4>& wheelModels) {
  // Validated before any use, so the spring rate is above 0 when the rest compression is divided
  // out below, and the body, mounts and controller share the same values.
  const CarSetup s = setup.Validated();
  RigidBodySetup rs;
  rs.mass = s.mass;
  rs.centerOfMass = Vec3(0.0f, b.centerOfMassHeight, 0.0f);
  rs.angularDrag = 0.3f;
  rs.canSleep = false;  // the wheels push every step anyway
  root.Add<RigidBody>(rs);

  SceneObject* collider = Child(&root, "Collider", Vec3(0.0f, b.rideHeight + b.height * 0.5f, 0.0f));
  collider->SetTag(root.Tag());  // trigger volumes see this object: it answers for the car
  auto* box = collider->Add<BoxCollider>(Vec3(b.width, b.height, b.length));
  box->SetMaterial({0.3f, 0.0f});  // scrapes along walls rather than sticking

  // Mounted so that each wheel centre sits at its radius above the ground with the car at rest.
  const float rest = s.mass * 9.81f / (4.0f * s.springRate);
  const float travel = b.suspensionDistance;
  // At rest each spring carries a quarter of the weight: 1400 kg on 38000 N/m compresses it by
  // about 0.09 m, leaving 0.11 m of the 0.2 m travel, so the mount goes 0.45 m up for a 0.34 m
  // wheel. Springs too soft for the travel count as fully compressed.
  const float mountY = b.wheelRadius + std::max(0.0f, travel - rest);
  SceneObject* colliders = Child(&root, "WheelMounts", Vec3(0.0f));
  const float x = b.track * 0.5f, z = b.wheelbase * 0.5f;
  const struct {
    const char* name;
    WheelPosition position;
    Vec3 at;
  } corners[4] = {{"FrontLeft", WheelPosition::FrontLeft, {-x, mountY, z}},
                  {"FrontRight", WheelPosition::FrontRight, {x, mountY, z}},
                  {"RearLeft", WheelPosition::RearLeft, {-x, mountY, -z}},
                  {"RearRight", WheelPosition::RearRight, {x, mountY, -z}}};
  for (size_t i = 0; i < 4; ++i) {
    SceneObject* o = Child(colliders, corners[i].name, corners[i].at);
    auto* w = o->Add<CarWheel>(corners[i].position, b.wheelRadius);
    w->suspensionDistance = travel;
    w->model = wheelModels[i];
  }
  Child(&root, "HoodCamera", Vec3(0.0f, b.rideHeight + b.height + 0.05f, b.length * 0.3f));
  return root.Add<CarController>(s);
}

CarController* BuildSimpleCar(SceneObject& root, const CarBody& b, const CarSetup& setup) {
  // A narrow chassis between the wheels and a full-width upper body above them, so the wheels show.
  const Color paint{0.85f, 0.2f, 0.15f, 1.0f};
  SceneObject* body = Child(&root, "Body", Vec3(0.0f));
  const float top = b.rideHeight + b.height;
  // With the default body the top is at 1.32 m and the waist at 0.74 m, 0.06 m above the tyres; on
  // a low body the upper box still keeps 0.2 m.
  const float waist = std::min(top - 0.2f, 2.0f * b.wheelRadius + 0.06f);
  Draw(Child(body, "Chassis", Vec3(0.0f, (b.rideHeight + waist) * 0.5f, 0.0f)), MeshKind::Box,
       Vec3(std::max(0.4f, b.track - 0.35f), waist - b.rideHeight, b.length), "SimpleCarBody", paint);
  Draw(Child(body, "Upper", Vec3(0.0f, (waist + top) * 0.5f, 0.0f)), MeshKind::Box, Vec3(b.width, top - waist, b.length),
       "SimpleCarBody", paint);
  SceneObject* wheels = Child(&root, "Wheels", Vec3(0.0f));
  std::array<SceneObject*, 4> models{};
  const char* names[4] = {"FrontLeftWheel", "FrontRightWheel", "RearLeftWheel", "RearRightWheel"};
  const float x = b.track * 0.5f, z = b.wheelbase * 0.5f;
  const Vec3 at[4] = {{-x, b.wheelRadius, z}, {x, b.wheelRadius, z}, {-x, b.wheelRadius, -z}, {x, b.wheelRadius, -z}};
  for (size_t i = 0; i < 4; ++i) {
    models[i] = Child(wheels, names[i], at[i]);
    // The cylinder's axis is its y axis, so a quarter turn about z lays it along the axle. It sits
    // on a child because the model itself is turned by steering and rolling.
    SceneObject* tyre = Child(models[i], "Tyre", Vec3(0.0f), Vec3(0.0f, 0.0f, 90.0f));
    Draw(tyre, MeshKind::Cylinder, Vec3(2.0f * b.wheelRadius, 0.25f, 2.0f * b.wheelRadius), "SimpleCarTyre",
         {0.08f, 0.08f, 0.09f, 1.0f});
  }
  return AddCarPhysics(root, b, setup, models);
}

}  // namespace engine
