#pragma once
// Builders that turn an object into a drivable car: rigid body, body collider, four wheel
// colliders and the controller. Car templates call AddCarPhysics with their own wheel models;
// tests and the test track use BuildSimpleCar, which also draws a plain body and wheels.
#include "platform/math/Math.h"
#include "platform/vehicle/CarSetup.h"

#include <array>

namespace engine {

class SceneObject;
class CarController;

// Shape of a car, metres. The car's origin is on the ground between the axles, +z forward.
struct CarBody {
  float length = 4.2f;
  float width = 1.8f;
  float height = 1.1f;               // of the body collider box
  float rideHeight = 0.22f;          // ground to the underside of the body collider
  float wheelbase = 2.6f;            // between the axles
  float track = 1.55f;               // between the left and right wheel centres
  float wheelRadius = 0.34f;
  float suspensionDistance = 0.2f;   // travel of each wheel
  float centerOfMassHeight = 0.42f;  // above the ground: kept low so the car does not roll over
};

// Adds the physics of a car to `root`: a RigidBody (mass from `setup`, centre of mass low), a
// child "Collider" with the body box (tagged as `root` is when this runs: set the "Player" tag
// first, trigger volumes check the tag of the collider's object), a child "WheelMounts" with
// "FrontLeft", "FrontRight", "RearLeft" and "RearRight" CarWheels mounted so the car rests on
// its wheels, a child "HoodCamera" point for the hood view, and the CarController. `wheelModels` (may hold nulls) are
// the models the wheels move, in the order front-left, front-right, rear-left, rear-right.
CarController* AddCarPhysics(SceneObject& root, const CarBody& body, const CarSetup& setup,
                             const std::array<SceneObject*, 4>& wheelModels = {});

// AddCarPhysics with a drawn box body and cylinder wheels (models under a child "Wheels").
CarController* BuildSimpleCar(SceneObject& root, const CarBody& body = {}, const CarSetup& setup = {});

}  // namespace engine
