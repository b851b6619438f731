#include "platform/core/Ref.h"

namespace engine {

std::vector<HandleTable::Slot>& HandleTable::Slots() {
  // Slot 0 is the null handle. Freed slots form a list threaded through nextFree (slot 0 heads it).
  static std::vector<Slot> slots(1);
  return slots;
}

HandleTable::Id HandleTable::Allocate(void* target) {
  auto& slots = Slots();
  uint32_t index = slots[0].nextFree;
  if (index != 0) {
    slots[0].nextFree = slots[index].nextFree;
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  Slot& s = slots[index];
  s.target = target;
  s.nextFree = 0;
  return {index, s.generation};
}

void HandleTable::Release(Id id) {
  auto& slots = Slots();
  if (id.index == 0 || id.index >= slots.size()) return;
  Slot& s = slots[id.index];
  if (s.generation != id.generation) return;
  s.target = nullptr;
  ++s.generation;
  if (s.generation == 0) s.generation = 1;  // generation 0 never names a live target
  s.nextFree = slots[0].nextFree;
  slots[0].nextFree = id.index;
}

std::size_t HandleTable::LiveCount() {
  size_t n = 0;
  for (const Slot& s : Slots()) n += s.target != nullptr;
  return n;
}

HandleOwner::HandleOwner() : id_(HandleTable::Allocate(this)) {}
HandleOwner::~HandleOwner() { HandleTable::Release(id_); }

}  // namespace engine
