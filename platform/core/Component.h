#pragma once
// Base of every behaviour that sits on a scene object.
//
// Lifecycle (see docs/frame-order.md for the whole frame):
//   OnWake      once, when its object is first active in the hierarchy
//   OnEnable    each time it becomes live (enabled and its object active in the hierarchy)
//   OnStart     once, after its first enable (at scene start: after every component of the
//               scene was woken and enabled, in hierarchy order)
//   OnPhysicsStep / OnFrame / OnLateFrame   while live
//   OnDisable   each time it stops being live
//   OnDestroy   once, when destroyed, if it was woken
// Exceptions thrown from any hook or handler are caught and logged; the game goes on.
#include "platform/core/Fields.h"
#include "platform/core/Handlers.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class SceneObject;
class Transform;
class Collider;
struct Collision;

class Component : public HandleOwner {
 public:
  Component() = default;
  ~Component() override;

  SceneObject* Owner() const { return owner_; }
  Transform& GetTransform() const;
  Ref<SceneObject> OwnerRef() const { return Ref<SceneObject>(owner_); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object active in the hierarchy.
  bool IsLive() const;
  bool WasStarted() const { return started_; }

  // Readable class name ("LoadingManager"), for logs and lookups by type name.
  std::string_view TypeName() const;

  // --- lifecycle hooks -------------------------------------------------------------------
  virtual void OnWake() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  // A component whose class declares none of these three is never put on that step's list (see
  // SceneObject::Add), so only components that really step cost anything per frame.
  virtual void OnPhysicsStep() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Physics events, delivered after the world step.
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerLeave(Collider&) {}
  virtual void OnCollisionEnter(const Collision&) {}

  // --- handlers by name ---------------------------------------------------------------------
  // Override to list the public handlers of the class: table.Add("LoadScene", &LoadingManager::LoadScene).
  virtual void BindHandlers(HandlerTable&) {}
  const HandlerTable& Handlers() const;
  HandlerResult CallHandler(std::string_view name, std::span<const std::string> args = {});

  // --- referencing fields ---------------------------------------------------------------------
  // Override to list the fields that reference scene objects or components: refs.Add("NextBtn", NextBtn).
  virtual void ListReferences(ReferenceList&) {}

  // --- timed sequences -----------------------------------------------------------------------
  // Runs the sequence at once up to its first wait. Refused (logged, returns 0) when the object is
  // not active in the hierarchy.
  uint64_t StartSequence(Sequence sequence);
  void StopSequence(uint64_t id);
  void StopAllSequences();
  bool IsSequenceRunning(uint64_t id) const;
  size_t RunningSequenceCount() const { return sequences_.size(); }

  // --- delayed calls ---------------------------------------------------------------------------
  // Calls fn after `seconds` of game time, unless cancelled or this component is destroyed.
  uint64_t CallLater(double seconds, std::function<void()> fn, std::string name = {});
  // Calls the handler `method` (no arguments) later.
  uint64_t CallLater(std::string_view method, double seconds);
  void CancelCall(uint64_t id);
  void CancelCalls(std::string_view name);  // every pending call with this name
  void CancelAllCalls();
  bool IsCallPending(std::string_view name) const;

 private:
  friend class SceneObject;
  friend class Engine;
  friend class Scheduler;
  friend struct Sequence::promise_type::FinalAwaiter;

  void SequenceFinished(uint64_t id);

  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool woken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool destroyed_ = false;
  // Positions in the engine's step lists (-1: not listed); the no* flags: the class keeps the
  // empty default of that hook.
  int64_t physicsSlot_ = -1, frameSlot_ = -1, lateSlot_ = -1;
  bool noPhysicsStep_ = false, noFrame_ = false, noLateFrame_ = false;
  std::vector<std::pair<uint64_t, Sequence::Handle>> sequences_;
};

}  // namespace engine
