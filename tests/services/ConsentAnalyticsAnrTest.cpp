// The consent flow, analytics events and the ANR handler.
#include "ServicesTestUtil.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/AndroidBridge.h"
#include "platform/sdk/Consent.h"
#include "platform/sdk/StallWatchdog.h"
#include "platform/system/Application.h"
#include "services/AnalyticsBootstrap.h"
#include "services/AnalyticsManager.h"
#include "services/GDPRInitilizationForm.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace backlot::adtest {
namespace {

using engine::consent::ConsentService;

// Exercises the consent flow, the analytics events and start-up, and the ANR handler through the
// engine's own services. Where a case needs a certain region, dependency status or platform, it
// sets that on the service first and then loads the scene or calls the handler, because the code
// under test reads that state as it runs. The ANR cases load no scene and use a handler on the
// stack. Results come back through counters on the services, the event file and the captured log.
class ConsentFlowTest : public AdsTest {
 protected:
  ConsentService& Consent() { return E().GetService<ConsentService>(); }
  // StartReady also runs the network latency, so the form has already had some time when this
  // returns. Region, device id and a planned failure are set before the call, since the form
  // begins its work once the scene is loaded.
  void StartWithForm() {
    StartReady({.extra = [](engine::SceneObject& root) { root.Add<GDPRInitilizationForm>(); }});
  }
};

TEST_F(ConsentFlowTest, OutsideTheRegionTheFormIsLoadedButNotShown) {
  StartWithForm();
  RunFor(3.0);
  EXPECT_EQ(Consent().Status(), engine::consent::ConsentStatus::NotRequired);
  // The form is loaded even where consent is not needed, so one load with no show differs from a
  // flow that broke off, which loads none.
  EXPECT_EQ(Consent().FormsLoaded(), 1);
  EXPECT_EQ(Consent().FormsShown(), 0);
}

TEST_F(ConsentFlowTest, WhereConsentIsRequiredTheFormComesBackUntilThePlayerAnswers) {
  Consent().SetRegionNeedsConsent(true);
  Consent().SetAnswer(ConsentService::Answer::Dismiss);
  StartWithForm();
  RunFor(4.0);
  // How many forms fit into four seconds depends on timing, so the count is kept for the
  // comparison below.
  int dismissed = Consent().FormsShown();
  EXPECT_GE(dismissed, 2) << "a dismissed form is shown again";
  Consent().SetAnswer(ConsentService::Answer::Consent);
  RunFor(3.0);
  EXPECT_EQ(Consent().Status(), engine::consent::ConsentStatus::Obtained);
  int answered = Consent().FormsShown();
  RunFor(3.0);
  EXPECT_EQ(Consent().FormsShown(), answered) << "no more forms once answered";
  // One further form is allowed, because the changed answer may need one more showing to be given.
  EXPECT_LE(answered, dismissed + 1);
}

TEST_F(ConsentFlowTest, TheDebugGeographyAppliesOnTheTestPhone) {
  // The region flag is left alone here, so the matching device id is what has to bring up the
  // form.
  Consent().SetDeviceHashedId(GDPRInitilizationForm::kTestDeviceHashedId);
  StartWithForm();
  RunFor(2.0);
  EXPECT_EQ(Consent().FormsShown(), 1) << "the test phone is treated as inside the region";
}

TEST_F(ConsentFlowTest, AnErrorIsLoggedAndEndsTheFlow) {
  Consent().SetRegionNeedsConsent(true);
  Consent().FailNextUpdate({3, "Consent info update failed: offline"});
  StartWithForm();
  RunFor(3.0);
  EXPECT_EQ(Logged("Consent info update failed: offline"), 1);
  EXPECT_EQ(Consent().FormsLoaded(), 0);
}

// Reads one JSON object per line and returns the names sent through the given channel, in file
// order. A missing file gives an empty list; a line that is not JSON makes parse throw and fails
// the test.
std::vector<std::string> Events(const char* via) {
  std::vector<std::string> out;
  std::ifstream in(engine::analytics::EventFile());
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line);
    if (j["via"] == via) out.push_back(j["event"]);
  }
  return out;
}

using AnalyticsTest = AdsTest;

TEST_F(AnalyticsTest, EventNamesAreTheLabelsWithTheirPrefixes) {
  StartReady({.extra = [](engine::SceneObject& root) { root.Add<AnalyticsManager>(); }});
  ASSERT_TRUE(AnalyticsManager::instance);
  auto& a = *AnalyticsManager::instance;
  // Controls reach the one-argument operations by name.
  const std::vector<std::pair<std::string, std::string>> bound = {
      {"MainMenu", "Play"}, {"ADS", ""}, {"Garage", "Paint"}, {"SendCustomMessage", "Custom Thing"}, {"test", "Start"}};
  for (const auto& [handler, label] : bound) ASSERT_TRUE(a.CallHandler(handler, std::vector<std::string>{label}).ok) << handler;
  // Levels takes two arguments, so it is not bound by name and is called directly below.
  EXPECT_FALSE(a.Handlers().Has("Levels"));
  a.Levels("Parking_", 3);
  a.Levels("Stage", -1);
  a.CustomAnalyticsEvent("Level_", 12);
  // Comparing whole lists also checks order and extras. An empty label leaves the bare prefix
  // "ADS_", SendCustomMessage adds nothing, and test puts 1 after the label, so "Start" becomes
  // "Start1".
  EXPECT_EQ(Events("sdk"), (std::vector<std::string>{"MainMenu_Play", "ADS_", "Garage_Paint", "Custom Thing", "Start1",
                                                     "Parking_3", "Stage-1"}));
  EXPECT_EQ(Events("engine"), std::vector<std::string>{"Level_12"});
}

struct BootstrapCase {
  const char* name;
  engine::analytics::DependencyStatus status;
  bool android;
  const char* appName;  // empty: none kept
};

class AnalyticsStartUp : public AdsTest, public ::testing::WithParamInterface<BootstrapCase> {};

TEST_P(AnalyticsStartUp, KeepsTheApplicationObjectOnlyWhenEverythingIsAvailable) {
  const auto& c = GetParam();
  auto& sdk = E().GetService<engine::analytics::AnalyticsSdk>();
  sdk.SetDependencyStatus(c.status);
  if (c.android) E().GetService<engine::Application>().SetPlatform(engine::AppPlatform::Android);
  engine::Ref<AnalyticsBootstrap> bootstrap;
  Start({.storeData = false, .extra = [&bootstrap](engine::SceneObject& root) { bootstrap = root.Add<AnalyticsBootstrap>(); }});
  // The check must have finished before app is read; otherwise an empty app could just mean that
  // no answer had come yet.
  sdk.WaitForChecks();
  ASSERT_TRUE(bootstrap);
  auto app = bootstrap->app.load();
  if (*c.appName) {
    ASSERT_TRUE(app);
    EXPECT_EQ(app->Name(), c.appName);
  } else {
    EXPECT_FALSE(app);
    EXPECT_EQ(Logged(std::string("Could not resolve all analytics dependencies: ") +
                     std::string(engine::analytics::StatusName(c.status))),
              1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Analytics, AnalyticsStartUp,
    ::testing::Values(BootstrapCase{"desktop_creates_one", engine::analytics::DependencyStatus::Available, false, "desktop"},
                      BootstrapCase{"device_takes_the_default", engine::analytics::DependencyStatus::Available, true, "[DEFAULT]"},
                      BootstrapCase{"missing_dependency", engine::analytics::DependencyStatus::UnavailableMissing, false, ""}),
    CaseName{});

// The alias separates a missing asset (nullopt) from an asset with an empty alias: the first is
// logged, the second passes silently.
struct AnrCase {
  const char* name;
  std::optional<std::string> alias;  // the asset's alias; none: no asset
  bool android;
  std::vector<std::string> lines;    // the handler's log lines
  std::vector<std::string> bridgeCalls;
  bool watching;
};

class AnrStart : public AdsTest, public ::testing::WithParamInterface<AnrCase> {};

TEST_P(AnrStart, RunsThePluginOnlyForAWatchedStoreAccount) {
  const auto& c = GetParam();
  if (c.android) E().GetService<engine::Application>().SetPlatform(engine::AppPlatform::Android);
  if (c.alias)
    E().GetService<engine::Resources>().Register(std::string(engine::kStoreDataResource),
                                                 std::make_shared<engine::StoreData>(engine::StoreData{*c.alias}));
  ANRHandler handler;
  ASSERT_EQ(handler.keystores, engine::BuildWatchdogStores());
  handler.AnalyseANRThreads();
  // The whole captured log is compared, so an unmatched account must leave no line at all.
  EXPECT_EQ(Lines(), c.lines);
  EXPECT_EQ(E().GetService<engine::android::Bridge>().Calls(), c.bridgeCalls);
  EXPECT_EQ(E().GetService<engine::StallWatchdog>().Running(), c.watching);
  // A match on desktop starts the watchdog but makes no bridge calls and leaves pluginClass empty;
  // on Android both are expected.
  EXPECT_EQ(static_cast<bool>(handler.pluginClass), c.android && c.watching);
}

// Taken from the build's own list so that the cases follow it; the list needs at least three
// entries.
const std::string kWatched = engine::BuildWatchdogStores()[2];

INSTANTIATE_TEST_SUITE_P(
    Anr, AnrStart,
    ::testing::Values(
        AnrCase{"no_store_data", std::nullopt, false, {"'storeData' not found, ANR-Threads will not be analysed."}, {}, false},
        AnrCase{"desktop_match_runs_the_watchdog_in_process", kWatched, false, {"STORE MATCHED = " + kWatched}, {}, true},
        AnrCase{"android_match_starts_the_plugin",
                kWatched,
                true,
                {"STORE MATCHED = " + kWatched},
                {"com.anr.vorta.ProcessExecuter.create", "com.anr.vorta.ProcessExecuter.start"},
                true},
        AnrCase{"other_account", std::string("someone-else"), true, {}, {}, false},
        AnrCase{"case_matters", [] {
                  // The cast to unsigned char is needed because toupper is undefined for negative
                  // char values. The alias must contain a lower-case letter, or this copy would
                  // still match.
                  std::string upper = kWatched;
                  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                  return upper;
                }(), false, {}, {}, false},
        AnrCase{"empty_alias", std::string(), false, {}, {}, false}),
    CaseName{});

}  // namespace
}  // namespace backlot::adtest
