#pragma once
// The run's random generator: every random choice of the game (music, camera paths, voices) draws
// from it, so one seed (--seed) replays a run exactly.
#include "platform/core/Engine.h"
#include "platform/math/Math.h"

namespace engine {

class Randomness : public Service {
 public:
  static constexpr uint64_t DefaultSeed = 1;
  explicit Randomness(Engine&) : random_(DefaultSeed) {}
  void Seed(uint64_t seed) { random_.Seed(seed); }
  Random& Generator() { return random_; }

 private:
  Random random_;
};

inline Random& Rng() { return Eng().GetService<Randomness>().Generator(); }

}  // namespace engine
