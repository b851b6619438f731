#pragma once
// Weak handles to scene objects and components.
//
// Every object and component owns one slot in a process-wide handle table: an index plus a
// generation. A Ref keeps the index and the generation it saw; once the target is destroyed the
// slot's generation moves on and the Ref reads as empty. Zero is the null index.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class SceneObject;
class Component;

class HandleTable {
 public:
  struct Id {
    uint32_t index = 0;
    uint32_t generation = 0;
  };
  static Id Allocate(void* target);
  static void Release(Id id);
  static void* Resolve(Id id) {
    auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size()) return nullptr;
    const Slot& s = slots[id.index];
    return s.generation == id.generation ? s.target : nullptr;
  }
  static std::size_t LiveCount();

 private:
  struct Slot {
    void* target = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
  };
  static std::vector<Slot>& Slots();
};

// Things a Ref can point at carry their handle id.
class HandleOwner {
 public:
  HandleOwner();
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  virtual ~HandleOwner();
  HandleTable::Id HandleId() const { return id_; }

 private:
  HandleTable::Id id_;
};

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit on purpose, like a pointer
    if (target) id_ = static_cast<const HandleOwner*>(target)->HandleId();
  }
  template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  // The target, or nullptr once it was destroyed.
  T* Get() const {
    void* p = HandleTable::Resolve(id_);
    if (!p) return nullptr;
    // The table stores the HandleOwner base; get back to T from there.
    return static_cast<T*>(static_cast<HandleOwner*>(p));
  }
  // A Ref of another type to the same target when it is of that type.
  template <typename U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(Get()));
  }

  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  bool operator==(const Ref& o) const { return id_.index == o.id_.index && id_.generation == o.id_.generation; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  void Reset() { id_ = {}; }

 private:
  HandleTable::Id id_;
};

}  // namespace engine
