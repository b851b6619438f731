#pragma once
// A bare engine with a scratch data folder, driven frame by frame at 1/60 s of real time, for
// the SDK stand-ins.
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/sdk/MainThreadQueue.h"
#include "platform/storage/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::sdktest {

inline constexpr double kFrame = 1.0 / 60.0;

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataFolder(dir_.Path().string());
    engine_ = std::make_unique<Engine>();
  }
  void TearDown() override { engine_.reset(); }

  Engine& E() { return *engine_; }
  double Now() { return E().GetTime().RealTime(); }
  void Frame() { E().Frame(kFrame); }
  // Frames until `seconds` of real time have passed (up to rounding).
  void RunFor(double seconds) {
    double end = Now() + seconds - 1e-9;
    while (Now() < end) Frame();
  }
  std::string Dir() const { return dir_.Path().string(); }

 private:
  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_sdk"};
  std::unique_ptr<Engine> engine_;
};

// Names table cases after their `name` field in test listings.
struct CaseName {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

}  // namespace engine::sdktest
