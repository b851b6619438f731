// Analytics, the Android bridge, the stall watchdog and the store data.
#include "SdkTestUtil.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/AndroidBridge.h"
#include "platform/sdk/StallWatchdog.h"
#include "platform/sdk/StoreData.h"
#include "platform/system/Application.h"
#include "platform/system/Resources.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace engine::sdktest {
namespace {

using StandInsTest = SdkTest;

// Gives an empty list when the file is missing. A line that is not valid JSON throws and so fails
// the test.
std::vector<nlohmann::json> EventLines() {
  std::vector<nlohmann::json> out;
  std::ifstream in(analytics::EventFile());
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

TEST_F(StandInsTest, AnalyticsEventsAreAppendedAsJsonLinesWithTheirTime) {
  // Moves the clock off zero so that the recorded times can be told apart: 1.0 for the first
  // event, 1.5 for the next.
  RunFor(1.0);
  E().GetService<analytics::AnalyticsSdk>().LogEvent("MainMenu_Play");
  RunFor(0.5);
  E().GetService<analytics::EngineAnalytics>().CustomEvent("Stage-1");
  E().GetService<analytics::AnalyticsSdk>().LogEvent("");
  EXPECT_EQ(analytics::EventFile(), Dir() + "/analytics.jsonl");
  // Read straight after logging, so each event has to be in the file by the time its call returns.
  // Both services append to the same file, told apart by "via".
  auto lines = EventLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "MainMenu_Play");
  EXPECT_EQ(lines[0]["via"], "sdk");
  EXPECT_NEAR(lines[0]["time"].get<double>(), 1.0, 1e-6);
  EXPECT_EQ(lines[1]["event"], "Stage-1");
  EXPECT_EQ(lines[1]["via"], "engine");
  EXPECT_NEAR(lines[1]["time"].get<double>(), 1.5, 1e-6);
  EXPECT_EQ(lines[2]["event"], "");
}

TEST_F(StandInsTest, DependencyCheckReportsOnAWorkerThread) {
  auto& sdk = E().GetService<analytics::AnalyticsSdk>();
  sdk.SetDependencyStatus(analytics::DependencyStatus::UnavailableMissing);
  std::thread::id reportedOn;
  // Starts at a value other than the one set above, so a callback that never ran cannot pass.
  analytics::DependencyStatus reported = analytics::DependencyStatus::Available;
  sdk.CheckAndFixDependenciesAsync([&](analytics::DependencyStatus s) {
    reportedOn = std::this_thread::get_id();
    reported = s;
  });
  // The callback writes to locals of this test from another thread, so they may be read, or go out
  // of scope, only after this wait.
  sdk.WaitForChecks();
  EXPECT_NE(reportedOn, std::this_thread::get_id());
  EXPECT_EQ(reported, analytics::DependencyStatus::UnavailableMissing);
  EXPECT_EQ(analytics::StatusName(reported), "UnavailableMissing");
  EXPECT_EQ(analytics::App::DefaultInstance(), analytics::App::DefaultInstance());
  EXPECT_NE(analytics::App::Create(), analytics::App::Create());
}

TEST_F(StandInsTest, BridgeRefusesOffAndroidAndRunsThePluginOnAndroid) {
  auto& bridge = E().GetService<android::Bridge>();
  auto& app = E().GetService<Application>();
  EXPECT_FALSE(bridge.IsAndroid());
  // The same class name is found further down, so it is the platform that causes this refusal.
  EXPECT_THROW(bridge.FindClass("com.anr.vorta.ProcessExecuter"), std::runtime_error);

  app.SetPlatform(AppPlatform::Android);
  EXPECT_TRUE(bridge.IsAndroid());
  EXPECT_THROW(bridge.FindClass("com.example.Missing"), std::runtime_error);
  auto plugin = bridge.FindClass("com.anr.vorta.ProcessExecuter");
  ASSERT_TRUE(plugin);
  // An unknown method throws and leaves no trace in Calls, whereas the early "start" that does
  // nothing is listed.
  EXPECT_THROW(plugin->CallStatic("stop"), std::runtime_error);
  auto& watchdog = E().GetService<StallWatchdog>();
  plugin->CallStatic("start");
  EXPECT_FALSE(watchdog.Running()) << "start before create does nothing";
  plugin->CallStatic("create");
  plugin->CallStatic("start");
  EXPECT_TRUE(watchdog.Running());
  EXPECT_EQ(bridge.Calls(), (std::vector<std::string>{"com.anr.vorta.ProcessExecuter.start", "com.anr.vorta.ProcessExecuter.create",
                                                      "com.anr.vorta.ProcessExecuter.start"}));
}

TEST_F(StandInsTest, WatchdogReportsEachStallOnceWithTheScene) {
  E().RegisterScene("Garage", [](Scene&) {});
  E().LoadScene("Garage");
  auto& watchdog = E().GetService<StallWatchdog>();
  watchdog.SetThreshold(0.15);
  watchdog.Create();
  watchdog.Start();
  // Works by the wall clock, unlike RunFor, which moves engine time on without waiting. The
  // watchdog needs real time to pass between frames.
  auto frameFor = [&](std::chrono::milliseconds total) {
    auto end = std::chrono::steady_clock::now() + total;
    while (std::chrono::steady_clock::now() < end) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // Longer than the 0.15 s threshold, so the silence is due to the frames finishing about every 10
  // ms.
  frameFor(std::chrono::milliseconds(400));
  EXPECT_EQ(watchdog.StallsReported(), 0) << "a loop that keeps finishing frames is fine";
  // Four times the threshold without a frame, and still a single report.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(watchdog.StallsReported(), 1) << "one line per stall, however long it lasts";
  EXPECT_TRUE(log::Contains("(scene Garage)"));
  // Finished frames end the first stall; only then can the next sleep count as a new one.
  frameFor(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(watchdog.StallsReported(), 2);
}

TEST_F(StandInsTest, StoreDataCarriesTheBuildsAlias) {
  auto& resources = E().GetService<Resources>();
  // Registered from code, then looked up by name. The alias that comes back must match the one the
  // build gives.
  RegisterStoreData(resources);
  auto data = resources.TryLoad<StoreData>(kStoreDataResource);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->keystoreAlias, BuildStoreAlias());
  EXPECT_FALSE(BuildStoreAlias().empty());
  // Passes when there are no stores, but a listed one may not have a blank alias.
  for (const auto& alias : BuildWatchdogStores()) EXPECT_FALSE(alias.empty());
}

}  // namespace
}  // namespace engine::sdktest
