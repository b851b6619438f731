/*
 * Keeps the object tree consistent: who owns an object, which scene it belongs to and whether it
 * is effectively active. An object is owned by its parent's child list or, without a parent, by
 * its scene's root list, so moves pass that unique_ptr from one list to another. Activity changes
 * first update the flags of the affected subtree, collecting the objects that flipped, and only
 * then notify the engine, deactivations before activations.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace engine {

SceneObject::SceneObject(std::string name, Scene* scene) : name_(std::move(name)), transform_(this), scene_(scene) {}

SceneObject::~SceneObject() {
  // Children first, then components; lifecycle calls were made by the engine before this.
  children_.clear();
  components_.clear();
}

// Under an inactive parent only the own switch changes: both lists stay empty and the engine is
// not called.
void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  std::vector<SceneObject*> on, off;
  RecomputeActive(on, off);
  Engine& e = scene_->GetEngine();
  if (!off.empty()) e.OnObjectsDeactivated(off, true);
  if (!on.empty()) e.OnObjectsActivated(on);
}

// Stops at an object whose effective state did not change, since its descendants depend on nothing
// else above them. Parents enter the lists before their children.
void SceneObject::RecomputeActive(std::vector<SceneObject*>& on, std::vector<SceneObject*>& off) {
  bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  (now ? on : off).push_back(this);
  for (auto& c : children_) c->RecomputeActive(on, off);
}

void SceneObject::SetActiveInHierarchyFromParent(std::vector<SceneObject*>& on, std::vector<SceneObject*>& off) {
  RecomputeActive(on, off);
}

// The caller receives ownership and must store it, or the object dies with the returned pointer.
// parent_ and scene_ still name the old place afterwards.
std::unique_ptr<SceneObject> SceneObject::DetachFromParent() {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<SceneObject> self = std::move(*it);
  list.erase(it);
  return self;
}

namespace {
void SetSceneRecursive(SceneObject* o, Scene* s, void (*set)(SceneObject*, Scene*)) {
  set(o, s);
  for (size_t i = 0; i < o->ChildCount(); ++i) SetSceneRecursive(o->Child(i), s, set);
}
}  // namespace

// With a null parent the object becomes a root of the scene it is already in.
void SceneObject::SetParent(SceneObject* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  if (parent == this || (parent && parent->IsDescendantOf(this))) {
    log::Error("Cannot parent {} under its own descendant {}", Path(), parent->Path());
    return;
  }
  // Read before relinking, while parent_ still names the old parent.
  Vec3 worldPos = transform_.Position();
  Quat worldRot = transform_.Rotation();
  Vec3 worldScale = transform_.LossyScale();
  std::unique_ptr<SceneObject> self = DetachFromParent();
  if (!self) return;
  Scene* target = parent ? parent->scene_ : scene_;
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(self));
    parent->transform_.Observed();  // a later move of the new parent must reach this object
  } else {
    target->roots_.push_back(std::move(self));
  }
  // Each object stores its own scene pointer, so the whole subtree has to be updated.
  if (target != scene_)
    SetSceneRecursive(this, target, [](SceneObject* o, Scene* s) { o->scene_ = s; });
  if (keepWorldPose) {
    transform_.SetPose(worldPos, worldRot);
    Vec3 parentScale = parent ? parent->transform_.LossyScale() : Vec3(1.0f);
    // World scale 6 under a parent scale of 2 gives local 3; a zero parent scale keeps the world
    // value to avoid dividing by zero.
    transform_.SetLocalScale(Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                                  parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                                  parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z));
  } else {
    transform_.MarkDirty();
  }
  std::vector<SceneObject*> on, off;
  RecomputeActive(on, off);
  Engine& e = scene_->GetEngine();
  if (!off.empty()) e.OnObjectsDeactivated(off, true);
  if (!on.empty()) e.OnObjectsActivated(on);
}

size_t SceneObject::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return i;
  return 0;
}

// The index is the final position, counted after removal: in A, B, C, moving A to 2 leaves B, C
// and then gives B, C, A. Larger values are clamped to the end.
void SceneObject::SetSiblingIndex(size_t index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  size_t from = SiblingIndex();
  index = std::min(index, list.size() - 1);
  if (from == index) return;
  auto self = std::move(list[from]);
  list.erase(list.begin() + static_cast<ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<ptrdiff_t>(index), std::move(self));
}

// Follows the first child matching each part and never backtracks to a later sibling of the same
// name. An empty path gives nullptr.
SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(cur == this ? nullptr : cur);
}

SceneObject* SceneObject::FindDescendant(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (auto* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

// An object is not its own descendant, so SetParent tests that case separately.
bool SceneObject::IsDescendantOf(const SceneObject* ancestor) const {
  for (const SceneObject* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

// The owner is set before the engine hears of the component.
void SceneObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  components_.push_back(std::move(c));
  scene_->GetEngine().ComponentAttached(raw);
}

int SceneObject::SendMessage(std::string_view method) {
  // Receivers are gathered as weak references first, because a handler may add or destroy
  // components; those gone by their turn are skipped.
  std::vector<Ref<Component>> receivers;
  for (auto& c : components_)
    if (c->Handlers().Arity(method) == 0) receivers.emplace_back(c.get());
  int n = 0;
  for (auto& r : receivers)
    if (Component* c = r.Get()) {
      HandlerResult res = c->CallHandler(method);
      n += res.ok;
    }
  return n;
}

// May be called on any object of a tree; the whole tree moves, starting from its root.
void SceneObject::KeepAcrossLoads() {
  SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  Engine& e = scene_->GetEngine();
  Scene& kept = e.KeptScene();
  if (root->scene_ == &kept) return;
  std::unique_ptr<SceneObject> self = root->DetachFromParent();
  if (!self) return;
  kept.roots_.push_back(std::move(self));
  // Comes after detaching, which finds the old root list through scene_.
  SetSceneRecursive(root, &kept, [](SceneObject* o, Scene* s) { o->scene_ = s; });
}

std::string SceneObject::Path() const {
  std::string p = name_;
  for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

}  // namespace engine
