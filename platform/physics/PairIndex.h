#pragma once
// A map from a pair key to an index, in one flat table (open addressing, linear probing,
// backward-shift removal). It allocates only when it grows, so a step that finds the same pairs as
// the last one, or as many new pairs as ended, allocates nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

class PairIndex {
 public:
  // The index stored under `key`, or nullptr.
  size_t* Find(uint64_t key) {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(key);; i = Next(i)) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  // Stores `value` under `key`, replacing what was there.
  void Set(uint64_t key, size_t value) {
    if (size_t* v = Find(key)) {
      *v = value;
      return;
    }
    if ((size_ + 1) * 4 > slots_.size() * 3) Grow();
    Place(key, value);
    ++size_;
  }
  void Erase(uint64_t key) {
    if (slots_.empty()) return;
    size_t i = Home(key);
    while (slots_[i].used && slots_[i].key != key) i = Next(i);
    if (!slots_[i].used) return;
    slots_[i].used = false;
    --size_;
    // Pull later members of the run back into the gap when their home lies at or before it.
    for (size_t j = Next(i); slots_[j].used; j = Next(j)) {
      const size_t home = Home(slots_[j].key);
      const bool staysPut = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (staysPut) continue;
      slots_[i] = slots_[j];
      slots_[j].used = false;
      i = j;
    }
  }
  void Clear() {
    for (Slot& s : slots_) s.used = false;
    size_ = 0;
  }
  size_t Size() const { return size_; }

 private:
  struct Slot {
    uint64_t key = 0;
    size_t value = 0;
    bool used = false;
  };

  size_t Home(uint64_t key) const {
    key ^= key >> 33;  // a 64-bit mix, so pairs of small ids spread over the table
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<size_t>(key) & (slots_.size() - 1);
  }
  size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
  void Place(uint64_t key, size_t value) {
    size_t i = Home(key);
    while (slots_[i].used) i = Next(i);
    slots_[i] = Slot{key, value, true};
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    for (const Slot& s : old)
      if (s.used) Place(s.key, s.value);
  }

  std::vector<Slot> slots_;  // a power of two long, at most three quarters used
  size_t size_ = 0;
};

}  // namespace engine::physics_detail
