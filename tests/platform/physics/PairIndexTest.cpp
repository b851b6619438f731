#include "platform/physics/PairIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace engine::physics_detail {
namespace {

// Against std::map as the model: inserts, replacements and removals in a random order over a
// small key range, so runs collide, wrap round the table's end and get removed from the middle.
TEST(PairIndex, AgreesWithAMapThroughInsertsReplacementsAndRemovals) {
  PairIndex index;
  std::map<uint64_t, size_t> model;
  std::mt19937_64 random(7);
  for (int step = 0; step < 20000; ++step) {
    const uint64_t key = (random() % 97) << (random() % 2 ? 32 : 0);
    if (random() % 3 == 0) {
      index.Erase(key);
      model.erase(key);
    } else {
      const size_t value = static_cast<size_t>(random() % 1000);
      index.Set(key, value);
      model[key] = value;
    }
    ASSERT_EQ(index.Size(), model.size()) << "step " << step;
    if (step % 97 != 0) continue;
    for (uint64_t n = 0; n < 2 * 97; ++n) {
      const uint64_t k = n < 97 ? n : (n - 97) << 32;
      const size_t* found = index.Find(k);
      const auto it = model.find(k);
      ASSERT_EQ(found != nullptr, it != model.end()) << "key " << k << " at step " << step;
      if (found) {
        ASSERT_EQ(*found, it->second);
      }
    }
  }
  index.Clear();
  EXPECT_EQ(index.Size(), 0u);
  EXPECT_EQ(index.Find(model.begin()->first), nullptr);
  EXPECT_EQ(PairIndex().Find(3), nullptr);
}

}  // namespace
}  // namespace engine::physics_detail
