#pragma once
// A bare engine with a physics world, box-building helpers and a component that writes down the
// physics events its object receives:
//   "<object> enter <other collider's object>", "<object> leave <...>",
//   "<object> hit <Collision::other> <Collision::otherTag>".
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::physicstest {

inline constexpr double kStep = 0.02;  // one frame of this length is exactly one physics step

using Journal = std::vector<std::string>;

class Listener : public Component {
 public:
  explicit Listener(Journal* journal) : journal(journal) {}

  void OnTriggerEnter(Collider& other) override {
    Note("enter " + other.Owner()->Name());
    if (onEnter) onEnter(other);
  }
  void OnTriggerLeave(Collider& other) override {
    Note("leave " + other.Owner()->Name());
    if (onLeave) onLeave(other);
  }
  void OnCollisionEnter(const Collision& c) override {
    last = c;
    Note("hit " + (c.other ? c.other->Name() : std::string("?")) + " " + c.otherTag);
    if (onHit) onHit(c);
  }

  Journal* journal;
  std::function<void(Collider&)> onEnter, onLeave;
  std::function<void(const Collision&)> onHit;
  Collision last;
  bool heardInsideStep = false;  // an event arrived while Bullet was stepping

 private:
  void Note(const std::string& what) {
    if (Physics::Of(*this).IsStepping()) heardInsideStep = true;
    journal->push_back(Owner()->Name() + " " + what);
  }
};

inline RigidBodySetup Floating(float mass = 1.0f) {
  RigidBodySetup s;
  s.mass = mass;
  s.useGravity = false;
  s.angularDrag = 0;
  return s;
}

class PhysicsTest : public ::testing::Test {
 protected:
  Physics& P() { return e.GetService<Physics>(); }

  // An object with an optional body and one box collider, switched on only once complete.
  SceneObject* Box(const std::string& name, Vec3 pos, Vec3 size, bool trigger, std::optional<RigidBodySetup> body,
                   SceneObject* parent = nullptr) {
    Engine::BuildScope build(e);
    SceneObject* o = e.CreateObject(name, parent);
    o->GetTransform().SetPosition(pos);
    if (body) o->Add<RigidBody>(*body);
    o->Add<BoxCollider>(size)->SetTrigger(trigger);
    return o;
  }
  SceneObject* StaticBox(const std::string& name, Vec3 pos, Vec3 size = Vec3(1.0f)) {
    return Box(name, pos, size, false, std::nullopt);
  }
  SceneObject* TriggerBox(const std::string& name, Vec3 pos, Vec3 size = Vec3(2.0f)) {
    return Box(name, pos, size, true, std::nullopt);
  }
  SceneObject* DynamicBox(const std::string& name, Vec3 pos, Vec3 size = Vec3(1.0f), RigidBodySetup setup = Floating()) {
    return Box(name, pos, size, false, setup);
  }
  Listener* Listen(SceneObject* o) { return o->Add<Listener>(&journal); }

  static RigidBody* Body(SceneObject* o) { return o->Get<RigidBody>(); }
  static Vec3 Pos(SceneObject* o) { return o->GetTransform().Position(); }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) e.Frame(kStep);
  }
  Journal Take() {
    Journal out = std::move(journal);
    journal.clear();
    return out;
  }

  // Declared before the engine: teardown may still write to them.
  testsupport::LogCapture log_;
  Journal journal;
  Engine e;
};

// Names table cases after their `name` field in test listings.
struct CaseName {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

}  // namespace engine::physicstest
