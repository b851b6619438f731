// Static scenery merged into compound tiles: one collision object per cell of `staticTileSize`
// and surface material, so that scenery far apart costs the step nothing. Merged colliders are
// checked for hand moves a few per step, round robin; one found moved leaves its tile for good.
#include "platform/physics/Physics.h"

#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsDetail.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

// Sorts the loose static colliders into groups by tile and surface, then moves each group into one
// compound. It can run again after more scenery arrives, because a group whose key already has a
// tile joins that tile.
void Physics::MergeStatics() {
  if (stepping_) {
    log::Error("Physics: static colliders cannot be merged while the world steps");
    return;
  }
  FlushPending();
  std::map<TileKey, std::vector<ColliderLink*>> groups;
  const float tile = setup_.staticTileSize;
  std::vector<ColliderLink*> candidates;
  for (const PollEntry& p : statics_) candidates.push_back(p.link);
  for (ColliderLink* l : candidates) {
    if (l->trigger || l->host->kind != kStatic || l->collider->movedByHand_) continue;
    if (!l->shape->isConvex()) continue;  // triangle meshes keep their own tree
    btVector3 mn, mx;
    l->host->co->getCollisionShape()->getAabb(l->host->co->getWorldTransform(), mn, mx);
    // The centre of the world box picks the tile, so a collider reaching over a tile border still
    // belongs to exactly one.
    const btVector3 c = (mn + mx) * btScalar(0.5);
    TileKey key;
    // Floor keeps cells equal in size on both sides of zero: with 50 m tiles, x = -10 gives cell
    // -1 and x = 10 gives cell 0, where a plain int cast would put both in 0.
    key.x = int(std::floor(c.x() / tile));
    key.y = int(std::floor(c.y() / tile));
    key.z = int(std::floor(c.z() / tile));
    // Bullet keeps friction and restitution on the collision object, not on compound children, so
    // differing surfaces cannot share a tile.
    key.friction = l->collider->material_.friction;
    key.bounciness = l->collider->material_.bounciness;
    groups[key].push_back(l);
  }
  btDiscreteDynamicsWorld& world = parts_->world;
  for (auto& [key, links] : groups) {
    auto existing = parts_->tiles.find(key);
    if (links.size() < 2 && existing == parts_->tiles.end()) continue;  // a lone collider gains nothing
    PhysObject* t = existing != parts_->tiles.end() ? existing->second : nullptr;
    const bool fresh = t == nullptr;
    if (fresh) {
      t = &NewObject(kTile);
      t->compound = std::make_unique<btCompoundShape>(true, int(links.size()));
      t->co = std::make_unique<btCollisionObject>();
      t->co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      t->co->forceActivationState(ISLAND_SLEEPING);
      t->co->setFriction(key.friction);
      t->co->setRestitution(key.bounciness);
      t->group = kGroupStatic;
      t->mask = kMaskStatic;
      parts_->tiles[key] = t;
      tiles_.push_back(t);
    }
    for (ColliderLink* l : links) {
      PhysObject* old = l->host;
      ListRemove(statics_, *l);
      // The tile object stays at the identity transform, so the collider's world pose serves as
      // its local pose. It has to be copied before the old object is freed.
      l->local = old->co->getWorldTransform();
      old->children.clear();
      FreeObject(*old);
      AddToCompound(*t, *l);
      ListAdd(merged_, *l);
    }
    if (fresh) {
      t->co->setCollisionShape(t->compound.get());
      AddToWorld(*t);
    } else {
      // The compound's own box comes first, because the broadphase box is computed from it.
      t->compound->recalculateLocalAabb();
      world.updateSingleAabb(t->co.get());
      t->moved = Stamp();
    }
  }
}

void Physics::LeaveTile(ColliderLink& link) {
  PhysObject* h = link.host;
  ListRemove(merged_, link);
  RemoveFromCompound(link);
  if (h->children.empty()) {
    // The entry is found by pointer, so a material changed since the merge cannot hide it.
    for (auto it = parts_->tiles.begin(); it != parts_->tiles.end(); ++it)
      if (it->second == h) {
        parts_->tiles.erase(it);
        break;
      }
    Erase(tiles_, h);
    FreeObject(*h);
  } else {
    parts_->world.updateSingleAabb(h->co.get());
    h->moved = Stamp();
  }
}

// With 10 merged colliders and a budget of 4, successive steps check 0-3, 4-7, then 8, 9, 0, 1.
// Capping the budget at the list size avoids checking one twice in a step.
void Physics::PollMerged(std::vector<Collider*>& redo) {
  const size_t n = merged_.size();
  const size_t budget = std::min(n, size_t(setup_.mergedMoveChecksPerStep));
  for (size_t k = 0; k < budget; ++k) {
    // Also brings the cursor back when the list has shrunk since the last step.
    if (mergedCursor_ >= n) mergedCursor_ = 0;
    PollEntry& p = merged_[mergedCursor_++];
    if (p.transform->Version() == p.version) continue;
    p.version = p.transform->Version();
    // MergeStatics skips colliders with this flag.
    p.link->collider->movedByHand_ = true;
    redo.push_back(p.link->collider);
  }
}

}  // namespace engine
