#pragma once
// A bare engine with flat ground and helpers to put a car on it and drive it step by step.
// One frame of kStep seconds is exactly one physics step.
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/CarRig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace engine::vehicletest {

inline constexpr double kStep = 0.02;

// The tunings the driving modes give a car (damage off, torque at 4500 rpm, brake torque 4000,
// down force 100, steering-wheel multiplier 2).
inline CarSetup ParkingTuning() {
  CarSetup s;
  s.damageModel = false;
  s.drivenWheels = DrivenWheels::Front;
  s.engineTorque = 250;
  s.engineTorqueRpm = 4500;
  s.brakeTorque = 4000;
  s.topSpeedKmh = 40;
  s.downForce = 100;
  s.idleRpm = 1000;
  s.maxRpm = 7000;
  s.antiLockBrakes = true;
  s.tractionControl = false;
  s.stabilityControl = false;
  s.steeringWheelMultiplier = 2;
  return s;
}

inline CarSetup CityTuning(float topSpeedKmh) {
  CarSetup s = ParkingTuning();
  s.drivenWheels = DrivenWheels::All;
  s.engineTorque = 1000;
  s.topSpeedKmh = topSpeedKmh;
  s.idleRpm = 2000;
  s.antiLockBrakes = false;
  return s;
}

class VehicleTest : public ::testing::Test {
 protected:
  // A flat square of static ground, its surface at `centre`. A triangle mesh: line casts against
  // it are exact however large it is.
  SceneObject* Ground(Vec3 centre = Vec3(0.0f), float size = 8000.0f, const std::string& name = "Ground") {
    Engine::BuildScope build(e);
    SceneObject* o = e.CreateObject(name);
    o->GetTransform().SetPosition(centre);
    float h = size * 0.5f;
    o->Add<MeshCollider>(std::vector<Vec3>{{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}}, std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
    return o;
  }
  SceneObject* Wall(const std::string& name, Vec3 centre, Vec3 size) {
    Engine::BuildScope build(e);
    SceneObject* o = e.CreateObject(name);
    o->GetTransform().SetPosition(centre);
    o->Add<BoxCollider>(size);
    return o;
  }

  CarController* Car(const CarSetup& setup, Vec3 at = Vec3(0.0f, 0.05f, 0.0f), float yaw = 0.0f,
                     const std::string& name = "PlayerCar") {
    Engine::BuildScope build(e);
    SceneObject* o = e.CreateObject(name);
    o->GetTransform().SetPose(at, FromEuler({0.0f, yaw, 0.0f}));
    return BuildSimpleCar(*o, CarBody{}, setup);
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) e.Frame(kStep);
  }
  void Seconds(double s) { Steps(static_cast<int>(s / kStep + 0.5)); }
  // Runs until `done` holds or `limit` seconds pass; returns the seconds it took (or -1).
  double Until(const std::function<bool()>& done, double limit) {
    for (int i = 0; i < static_cast<int>(limit / kStep); ++i) {
      if (done()) return i * kStep;
      e.Frame(kStep);
    }
    return -1.0;
  }

  static Vec3 Pos(const CarController* car) { return car->GetTransform().Position(); }
  static float Heading(const CarController* car) {
    Vec3 f = car->GetTransform().Forward();
    return std::atan2(f.x, f.z) * Rad2Deg;
  }

  testsupport::LogCapture log_;
  Engine e;
};

// Names table cases after their `name` field in test listings.
struct CaseName {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

}  // namespace engine::vehicletest
