#pragma once
#include "platform/core/Engine.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

namespace media_test {

// A fresh engine per test with the console quiet and the log capture empty.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    engine::log::SetConsole(false);
    engine::log::ClearCaptured();
  }
  // Runs n frames of dt seconds (0.125 is exact in binary, so sums of it are too).
  void Frames(int n, double dt = 0.125) {
    for (int i = 0; i < n; ++i) e.Frame(dt);
  }
  engine::Engine e;
};

}  // namespace media_test
