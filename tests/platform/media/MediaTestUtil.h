#pragma once
#include "platform/core/Engine.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace media_test {

// A fresh engine per test with the console quiet and the log capture empty.
class EngineTest : public ::testing::Test {
 protected:
  // Runs n frames of dt seconds (0.125 is exact in binary, so sums of it are too).
  void Frames(int n, double dt = 0.125) {
    for (int i = 0; i < n; ++i) e.Frame(dt);
  }
  testsupport::LogCapture log_;
  engine::Engine e;
};

}  // namespace media_test
