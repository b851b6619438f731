/*
 * Takes the consent service through the steps a game follows: update the information, load a form,
 * show it and read the status. The fixture's Update and Load turn callback calls into plain ones
 * by running frames for the advert network's default latency. A table fixes how region, debug
 * settings and age decide the status, and the other tests cover the player's answers and failures
 * armed in advance.
 */
#include "SdkTestUtil.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/sdk/Consent.h"

#include <optional>

namespace engine::sdktest {
namespace {

using namespace engine::consent;

class ConsentTest : public SdkTest {
 protected:
  ConsentService& Consent() { return E().GetService<ConsentService>(); }

  // Runs an update and returns its error, if any.
  std::optional<FormError> Update(const RequestParameters& p) {
    // Tells an update that succeeded from one that never reported, since both leave the error
    // empty.
    bool done = false;
    std::optional<FormError> error;
    Consent().Update(p, [&](std::optional<FormError> e) {
      done = true;
      error = e;
    });
    RunFor(ads::AdNetwork::kDefaultLatency);
    EXPECT_TRUE(done);
    return error;
  }
  std::shared_ptr<ConsentForm> Load() {
    std::shared_ptr<ConsentForm> form;
    // The error is dropped here; a failed load shows as a null form.
    Consent().LoadForm([&](std::shared_ptr<ConsentForm> f, std::optional<FormError>) { form = std::move(f); });
    RunFor(ads::AdNetwork::kDefaultLatency);
    return form;
  }
};

// One row of inputs to the decision. The geography is a debug override, and listsThisDevice
// decides whether it counts.
struct RegionCase {
  const char* name;
  bool regionNeeds;
  DebugGeography geography;
  bool listsThisDevice;
  bool underAge;
  ConsentStatus expected;
};

class ConsentRegions : public ConsentTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(ConsentRegions, DecideWhetherConsentIsRequired) {
  const RegionCase& c = GetParam();
  Consent().SetRegionNeedsConsent(c.regionNeeds);
  RequestParameters p;
  p.tagForUnderAgeOfConsent = c.underAge;
  p.debugSettings.geography = c.geography;
  p.debugSettings.testDeviceHashedIds = {c.listsThisDevice ? Consent().DeviceHashedId() : "00000000000000000000000000000000"};
  EXPECT_EQ(Consent().Status(), ConsentStatus::Unknown);
  EXPECT_FALSE(Update(p));
  EXPECT_EQ(Consent().Status(), c.expected);
  // A form is available even where consent is not required, so availability alone does not mean
  // that the player must be asked.
  EXPECT_TRUE(Consent().IsConsentFormAvailable());
}

// The two debug rows differ only in whether this device is listed. The last row shows that the age
// tag wins over a region that needs consent.
INSTANTIATE_TEST_SUITE_P(
    Consent, ConsentRegions,
    ::testing::Values(
        RegionCase{"outside_the_region_by_default", false, DebugGeography::Disabled, false, false, ConsentStatus::NotRequired},
        RegionCase{"inside_the_region", true, DebugGeography::Disabled, false, false, ConsentStatus::Required},
        RegionCase{"debug_area_on_a_listed_device", false, DebugGeography::EEA, true, false, ConsentStatus::Required},
        RegionCase{"debug_area_ignored_on_other_devices", false, DebugGeography::EEA, false, false, ConsentStatus::NotRequired},
        RegionCase{"under_age_players_are_never_asked", true, DebugGeography::Disabled, false, true, ConsentStatus::NotRequired}),
    CaseName{});

TEST_F(ConsentTest, AnAnsweredFormEndsTheAskingADismissedOneDoesNot) {
  Consent().SetRegionNeedsConsent(true);
  ASSERT_FALSE(Update({}));
  auto form = Load();
  ASSERT_TRUE(form);
  EXPECT_EQ(Consent().FormsLoaded(), 1);

  // The answer is chosen before the form is shown, standing in for the player's tap.
  Consent().SetAnswer(ConsentService::Answer::Dismiss);
  int shown = 0;
  // Adds 1 only when the completion carries no error, so the count reaches 2 after two clean
  // shows.
  form->Show([&](std::optional<FormError> e) { shown += !e; });
  EXPECT_TRUE(Consent().FormShowing());
  RunFor(ads::AdNetwork::kDefaultLatency);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Consent().Status(), ConsentStatus::Required);

  Consent().SetAnswer(ConsentService::Answer::Refuse);
  // The dismissed form can be shown again without another load.
  form->Show([&](std::optional<FormError> e) { shown += !e; });
  RunFor(ads::AdNetwork::kDefaultLatency);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Consent().Status(), ConsentStatus::Obtained) << "a refusal is an answer too";
  EXPECT_FALSE(Update({}));
  EXPECT_EQ(Consent().Status(), ConsentStatus::Obtained) << "an answer outlives later updates";
}

TEST_F(ConsentTest, ErrorsReachTheirCompletions) {
  // An armed failure hits one call only: the updates further down succeed, and so does the second
  // of the two loads.
  Consent().FailNextUpdate({7, "network down"});
  auto error = Update({});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "network down");
  EXPECT_FALSE(Consent().IsConsentFormAvailable());

  Consent().SetFormAvailable(false);
  ASSERT_FALSE(Update({}));
  EXPECT_FALSE(Load()) << "no form configured";
  Consent().SetFormAvailable(true);
  ASSERT_FALSE(Update({}));
  Consent().FailNextLoad({8, "form broken"});
  EXPECT_FALSE(Load());
  auto form = Load();
  ASSERT_TRUE(form);
  Consent().FailNextShow({9, "cannot show"});
  std::optional<FormError> showError;
  form->Show([&](std::optional<FormError> e) { showError = e; });
  // A show that fails reports within one frame, with no latency to wait out, and is not counted as
  // shown.
  Frame();
  ASSERT_TRUE(showError);
  EXPECT_EQ(showError->message, "cannot show");
  EXPECT_EQ(Consent().FormsShown(), 0);
}

}  // namespace
}  // namespace engine::sdktest
