#pragma once
// Inside the physics module only: trigger and collision events, from the pairs Bullet finds to the
// callbacks on the components.
//
// The tracker hears every pair the broadphase makes or drops and keeps those with a trigger in
// them (candidates). After the world step it decides trigger overlaps on the new poses by a real
// shape test and collision enters from the step's contact points (contacts), queues an event for
// each change, and sends them out: trigger leaves, trigger enters, then collision enters. A
// collider leaving the world is forgotten at once: its overlaps and contacts end without events
// and its queued events are dropped.
#include "platform/physics/PairIndex.h"
#include "platform/physics/PhysicsDetail.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {
class Engine;
}  // namespace engine

namespace engine::physics_detail {

// A collider pair inside each other, one of them a trigger.
struct Overlap {
  uint32_t aId = 0, bId = 0;  // link ids; a is the trigger
  Ref<Collider> a, b;
};

// A broadphase pair with a trigger in it.
struct Candidate {
  uint64_t key = 0;
  PhysObject* a = nullptr;
  PhysObject* b = nullptr;
  bool inBroadphase = true;
  bool fresh = true;  // not tested yet
  size_t slot = 0;
  std::vector<Overlap> overlaps;
};

// A touching pair of participants (bodies, or static colliders).
struct ContactState {
  uint64_t key = 0;
  uint32_t a = 0, b = 0;
  uint64_t lastSeen = 0;
  bool touching = false;
  int event = -1;  // enter event being built this step
};

struct PendingEvent {
  enum Kind { TriggerLeave = 0, TriggerEnter = 1, CollisionEnter = 2 } kind = TriggerEnter;
  Ref<Collider> a, b;
  uint32_t aId = 0, bId = 0;
  float depth = 0;                  // collisions: distance of the chosen point
  Vec3 point{0.0f}, normal{0.0f};   // normal from b towards a
  Vec3 relativeVelocity{0.0f};      // b's velocity minus a's at the point
};

class EventTracker final : public btOverlappingPairCallback {
 public:
  // --- broadphase pairs (Bullet calls these) ------------------------------------------------------
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override;
  // The pair cache removes such pairs one by one through removeOverlappingPair.
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

  // --- after the world step ---------------------------------------------------------------------
  // Drops the queue of the last step (events not sent because the step was cut short).
  void ClearQueue() { events_.clear(); }
  // Trigger overlaps of the candidates whose objects moved in step `step` (or are new).
  void FindTriggerEvents(uint64_t step);
  // Collision enters from the dispatcher's contact points; a point this close counts as touching.
  void FindCollisionEvents(btCollisionDispatcher& dispatcher, btScalar enterDistance, uint64_t step);
  // Sends the queued events, leaves first, then enters, then collisions.
  void Dispatch(Engine& engine);

  // --- colliders and objects leaving the world ----------------------------------------------------
  void ForgetCollider(uint32_t linkId);
  void ForgetObject(const PhysObject& o);
  // Everything, without events (the world is going away).
  void Clear();

  // --- counters ---------------------------------------------------------------------------------
  size_t TouchingPairs() const;
  size_t TriggerOverlaps() const;

 private:
  void TestCandidate(Candidate& c);
  void QueueTrigger(PendingEvent::Kind kind, const Overlap& overlap);
  void RemoveCandidate(size_t index);
  void ForgetContacts(uint32_t participant);

  std::vector<std::unique_ptr<Candidate>> candidates_;  // Broadphase pairs with a trigger.
  std::unordered_map<uint64_t, Candidate*> candidateIndex_;
  std::vector<ContactState> contacts_;                  // Touching body/scenery pairs.
  PairIndex contactIndex_;                              // Pair key -> index in contacts_.
  std::vector<PendingEvent> events_;                    // This step's queue.
  std::vector<PendingEvent> dispatching_;               // The queue being delivered.
};

}  // namespace engine::physics_detail
