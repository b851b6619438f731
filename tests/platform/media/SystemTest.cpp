/*
 * Checks the application, resource and screen services of a headless desktop engine, each fetched
 * from the engine that the shared fixture owns. The tests go through the public calls and then
 * look at what those calls left behind: remembered links, changed settings or a raised version
 * number. The captured log is a second witness, searched for message text or counted for errors.
 * Each test builds on its own earlier steps, so its calls must stay in order, and the log is
 * cleared just before an exact error count is taken.
 */
#include "MediaTestUtil.h"

#include "platform/render/Screen.h"
#include "platform/system/Application.h"
#include "platform/system/Resources.h"


#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {

class SystemTest : public media_test::EngineTest {
 protected:
  Application& app = e.GetService<Application>();
};

TEST_F(SystemTest, OpenUrlHandsTheExactLinkToTheOpenerAndNeverAShell) {
  const testsupport::ScratchFolder scratch("backlot-url");
  const auto marker = scratch / "marker";
  // Holds three ways to make a shell run touch: a semicolon, a dollar substitution and backticks.
  // If a shell ever expanded the link, the marker file would appear, so its absence is the proof.
  const std::string hostile = "https://example.com/?q=a;touch " + marker.string() + "&x=$(touch " +
                              marker.string() + ")`touch " + marker.string() + "`";

  // Headless: no opener; the link is logged and remembered, nothing runs.
  EXPECT_TRUE(app.OpenUrl(hostile));
  EXPECT_TRUE(log::Contains("Opening link: " + hostile));
  EXPECT_EQ(app.OpenedUrls(), std::vector<std::string>{hostile});
  EXPECT_FALSE(std::filesystem::exists(marker));

  std::vector<std::string> handed;
  bool accept = true;
  // The opener captures both locals by reference, so changing accept later alters its answer
  // without installing it again.
  app.SetUrlOpener([&](const std::string& url) {
    handed.push_back(url);
    return accept;
  });
  const std::string store = "https://play.example.com/store/apps/details?id=" + app.Identifier();
  EXPECT_TRUE(app.OpenUrl(store));
  accept = false;
  // Drops earlier messages so that the single error counted below can only come from the refusal.
  log::ClearCaptured();
  EXPECT_FALSE(app.OpenUrl(hostile)) << "the system refused it";
  EXPECT_EQ(log::ErrorCount(), 1u);
  EXPECT_EQ(handed, (std::vector<std::string>{store, hostile})) << "byte for byte";
  EXPECT_FALSE(std::filesystem::exists(marker));

  for (const char* bad : {"", "https://example.com/\nrm -rf", "https://a\tb"}) {
    EXPECT_FALSE(app.OpenUrl(bad)) << bad;
  }
  EXPECT_EQ(handed.size(), 2u) << "refused links never reach the opener";
  // The headless link, the store link and the link the opener refused are all remembered. The
  // three malformed ones are not.
  EXPECT_EQ(app.OpenedUrls().size(), 3u);
}

TEST_F(SystemTest, QuitReachesTheEngineAndPlatformFacts) {
  EXPECT_FALSE(e.QuitRequested());
  app.Quit();
  EXPECT_TRUE(e.QuitRequested());

  EXPECT_EQ(app.Identifier(), "com.backlot.game");
  EXPECT_EQ(app.Platform(), AppPlatform::Desktop);
  EXPECT_FALSE(app.IsMobile());
  EXPECT_FALSE(app.InternetReachable());
  EXPECT_EQ(app.TargetFrameRate(), -1);
  app.SetTargetFrameRate(60);
  EXPECT_EQ(app.TargetFrameRate(), 60);
  app.SetTargetFrameRate(0);
  // Zero means no target, and it reads back as the same -1 that an untouched application reports.
  EXPECT_EQ(app.TargetFrameRate(), -1);
  EXPECT_FALSE(app.Version().empty());
}

struct StoreData {
  std::string keystoreAlias;
};

TEST_F(SystemTest, ResourcesLoadByNameAndType) {
  auto& res = e.GetService<Resources>();
  EXPECT_EQ(res.Load<StoreData>("StoreData"), nullptr);
  EXPECT_TRUE(log::Contains("no resource named 'StoreData'"));

  ASSERT_TRUE(res.Register("StoreData", std::make_shared<StoreData>(StoreData{"release"})));
  auto data = res.Load<StoreData>("StoreData");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->keystoreAlias, "release");

  // Clears what the first failed load logged, so the count covers only the type mismatch.
  log::ClearCaptured();
  EXPECT_EQ(res.Load<std::string>("StoreData"), nullptr);
  EXPECT_EQ(log::ErrorCount(), 1u) << "wrong type is an error, not a crash";
  EXPECT_EQ(res.TryLoad<std::string>("StoreData"), nullptr);
  EXPECT_EQ(log::ErrorCount(), 1u) << "TryLoad stays quiet";
  // A null resource is turned away at registration, so a name can't be bound to nothing.
  EXPECT_FALSE(res.Register<StoreData>("Empty", nullptr));
}

TEST_F(SystemTest, ScreenRequestsAndDriverSize) {
  auto& screen = e.GetService<Screen>();
  EXPECT_EQ(screen.Width(), 1920);
  EXPECT_EQ(screen.Height(), 1080);
  // Taken before any request. The test asks only that the number has grown, not by how much.
  const uint64_t v = screen.Version();
  screen.SetSleepTimeout(Screen::NeverSleep);
  EXPECT_EQ(screen.SleepTimeout(), Screen::NeverSleep);
  screen.SetResolution(screen.DisplayResolution().width, screen.DisplayResolution().height, true);
  EXPECT_TRUE(screen.FullScreen());
  screen.SetResolution(1280, 720, false);
  EXPECT_FALSE(screen.FullScreen());
  EXPECT_EQ(screen.Size(), Vec2(1280, 720));
  EXPECT_GT(screen.Version(), v);
  // One zero side is enough for refusal: the width stays at the 1280 set by the last
  // SetResolution.
  screen.SetSize(0, 100);
  EXPECT_EQ(screen.Width(), 1280) << "a bad size from the driver is refused";
}

}  // namespace
