#pragma once
// A scene object: name, tag, layer, transform, ordered children and components.
//
// Objects own their children and components. Everything else refers to them through Ref<>.
// Showing an object runs the wake/enable (and, outside a build, start) steps of every component
// that becomes active before the call returns; hiding runs disable and stops their sequences.
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class Scene;

namespace step_detail {
// True when T inherits the engine's empty default of a step hook: neither T nor a class between it
// and Component declares it. A hook declared anywhere on the way (even one that calls its base's
// version, even a private one) counts as a real step.
template <typename T>
concept InheritsPhysicsStep = std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>;
template <typename T>
concept InheritsFrame = std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
template <typename T>
concept InheritsLateFrame = std::is_same_v<decltype(&T::OnLateFrame), void (Component::*)()>;
}  // namespace step_detail

class SceneObject final : public HandleOwner {
 public:
  SceneObject(std::string name, Scene* scene);
  ~SceneObject() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  // Own switch and the effective one (this object and every parent switched on).
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  void Show() { SetActive(true); }
  void Hide() { SetActive(false); }

  // Hierarchy. SetParent(nullptr) makes the object a root of its scene.
  SceneObject* Parent() const { return parent_; }
  void SetParent(SceneObject* parent, bool keepWorldPose = true);
  size_t ChildCount() const { return children_.size(); }
  SceneObject* Child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  size_t SiblingIndex() const;
  void SetSiblingIndex(size_t index);
  // Direct child by name, or a "a/b/c" path of direct children from here.
  SceneObject* FindChild(std::string_view path) const;
  // First descendant (depth first, inactive included) with this name.
  SceneObject* FindDescendant(std::string_view name) const;
  bool IsDescendantOf(const SceneObject* ancestor) const;
  Scene* GetScene() const { return scene_; }

  // Components.
  template <typename T, typename... Args>
  T* Add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    raw->noPhysicsStep_ = step_detail::InheritsPhysicsStep<T>;
    raw->noFrame_ = step_detail::InheritsFrame<T>;
    raw->noLateFrame_ = step_detail::InheritsLateFrame<T>;
    Attach(std::move(c));
    return raw;
  }
  template <typename T>
  T* Get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first. Inactive objects only when asked.
  template <typename T>
  T* GetInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = Get<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetAllInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // This object first, then its parents up to the root.
  template <typename T>
  T* GetInParents(bool includeInactive = false) const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (includeInactive || o->activeInHierarchy_)
        if (auto* t = o->Get<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Calls the handler `method` (no arguments) on every component of this object that has one.
  // No receiver is fine. Returns how many components received it.
  int SendMessage(std::string_view method);

  // Destruction is deferred to the end of the frame (see Engine::Destroy).
  bool IsBeingDestroyed() const { return destroying_; }

  // Keeps the (root) object across scene loads.
  void KeepAcrossLoads();

  // Full "a/b/c" path from the root, for messages.
  std::string Path() const;

 private:
  friend class Engine;
  friend class Component;
  friend class Transform;
  friend class Scene;

  void Attach(std::unique_ptr<Component> c);
  void RecomputeActive(std::vector<SceneObject*>& becameActive, std::vector<SceneObject*>& becameInactive);
  void SetActiveInHierarchyFromParent(std::vector<SceneObject*>& on, std::vector<SceneObject*>& off);
  std::unique_ptr<SceneObject> DetachFromParent();
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set when it joins a live tree
  bool destroying_ = false;
  Transform transform_;
  SceneObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
