// The simulated network's adverts in the window: the full-screen advert over the game with its
// countdown and close button, taps on it through window events, the banners at their places, and
// the window's focus reaching the application's life.
#include "tests/window/WindowTestUtil.h"

#include "app/window/AdOverlay.h"
#include "content/UiKit.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/sdk/AppLifecycle.h"
#include "platform/ui/Controls.h"

#include <vector>

namespace backlot::window::testing {
namespace {

using engine::Color;
using engine::Rect;
using engine::Vec2;
using engine::ads::AdFormat;
using engine::ads::AdPosition;
namespace ads = engine::ads;
namespace ui = content::ui;

// A box in picture coordinates (rows from the top), exclusive of x1 and y1.
struct Box {
  int x0, y0, x1, y1;
};

Box InPicture(Rect r, int height) {
  return Box{static_cast<int>(r.x), height - static_cast<int>(r.YMax()), static_cast<int>(r.XMax()),
             height - static_cast<int>(r.y)};
}

bool Reddish(Rgb c) { return c.r > 150 && c.g < 60 && c.b < 60; }
bool Orange(Rgb c) { return c.r > 200 && c.g > 110 && c.g < 190 && c.b < 80; }

int Count(const Picture& p, Box b, bool (*match)(Rgb)) {
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) n += match(PixelAt(p, x, y));
  return n;
}

class AdvertTest : public WindowSuite {
 protected:
  ads::AdNetwork& Net() { return E().GetService<ads::AdNetwork>(); }

  // The game: a red screen with a button in the top-right corner, where a close button goes.
  void ShowGame() {
    gameClicks = 0;
    Show([this] {
      engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
      ui::MakeBackdrop(canvas, "Red", Color{0.9f, 0.05f, 0.05f, 1.0f});
      engine::Button* b = ui::MakeButton(canvas, "Corner", "", ui::At({1, 1}, {-100, -100}, {400, 400}));
      b->onClick.AddListener([this] { ++gameClicks; });
      engine::Button* middle = ui::MakeButton(canvas, "Middle", "", ui::Centered({0, 0}, {600, 300}));
      middle->onClick.AddListener([this] { ++gameClicks; });
    });
  }

  // Loads an advert of `format` from the test unit and puts it on screen.
  std::shared_ptr<ads::FullScreenAd> ShowAdvert(AdFormat format) {
    std::shared_ptr<ads::FullScreenAd> loaded;
    auto keep = [&loaded](auto ad, const std::optional<ads::AdError>&) { loaded = ad; };
    if (format == AdFormat::Interstitial) ads::InterstitialAd::Load(std::string(ads::test_units::Interstitial), {}, keep);
    if (format == AdFormat::Rewarded) ads::RewardedAd::Load(std::string(ads::test_units::Rewarded), {}, keep);
    if (format == AdFormat::AppOpen)
      ads::AppOpenAd::Load(std::string(ads::test_units::AppOpen), engine::ScreenOrientation::LandscapeLeft, {}, keep);
    for (int i = 0; i < 120 && !loaded; ++i) Frames(1);
    EXPECT_TRUE(loaded) << "no " << ads::FormatName(format) << " advert loaded";
    if (!loaded) return nullptr;
    if (auto* a = dynamic_cast<ads::InterstitialAd*>(loaded.get())) a->Show();
    if (auto* a = dynamic_cast<ads::AppOpenAd*>(loaded.get())) a->Show();
    if (auto* a = dynamic_cast<ads::RewardedAd*>(loaded.get())) a->Show([this](const ads::Reward&) { ++rewards; });
    Frames(1);
    EXPECT_TRUE(Net().FullScreen()) << ads::FormatName(format);
    return loaded;
  }

  FullScreenLayout Layout() {
    auto advert = Net().FullScreen();
    EXPECT_TRUE(advert);
    return advert ? LayOutFullScreen(*advert, kWidth, kHeight) : FullScreenLayout{};
  }

  void Tap(Vec2 at) {
    Front().PushMouse(at, true);
    Front().PushMouse(at, false);
    Frames(1);
  }

  int gameClicks = 0;
  int rewards = 0;
};

TEST_F(AdvertTest, AnInterstitialCoversTheGameWithItsPanelAndCountdown) {
  ShowGame();
  ASSERT_TRUE(Reddish(PixelAt(Frame(), 10, kHeight - 10)));
  auto ad = ShowAdvert(AdFormat::Interstitial);
  ASSERT_TRUE(ad);
  TempFolder out;
  std::string error;
  ASSERT_TRUE(Front().SaveScreenshot(out.File("advert.png"), &error)) << error;
  Picture p;
  ASSERT_TRUE(LoadPng(out.File("advert.png"), p));
  const FullScreenLayout l = Layout();

  EXPECT_EQ(Count(p, Box{0, 0, kWidth, kHeight}, Reddish), 0) << "the game shows through the advert";
  // The card in the panel colour, lighter than the backdrop round it.
  Box card = InPicture(l.card, kHeight);
  Rgb inCard = PixelAt(p, card.x0 + 4, (card.y0 + card.y1) / 2), outside = PixelAt(p, 4, kHeight / 2);
  EXPECT_GT(inCard.Luma(), outside.Luma() + 10);
  // "Advert", the kind, the seconds left and the X are all there: light glyphs on a dark ground.
  for (auto [rect, what] : {std::pair{l.title, "title"}, {l.kind, "kind"}, {l.ring, "countdown"}, {*l.close, "close"}}) {
    Box b = InPicture(rect, kHeight);
    auto [lo, hi] = LumaRange(p, b.x0, b.y0, b.x1, b.y1);
    EXPECT_LT(lo, 70) << what;
    EXPECT_GT(hi, 130) << what;  // the kind is in the muted text colour
  }
  // The close button sits in the top-right corner.
  EXPECT_GT(l.close->x, kWidth * 0.75f);
  EXPECT_GT(l.close->y, kHeight * 0.6f);

  // It counts down: a second later the digit and the ring are different, the ring shorter.
  Box ring = InPicture(l.ring, kHeight);
  int fullRing = Count(p, ring, Orange);
  EXPECT_GT(fullRing, 50);
  Frames(60);
  Picture later = Frame();
  EXPECT_LT(Count(later, ring, Orange), fullRing * 0.9);
  int changed = 0;
  for (int y = ring.y0; y < ring.y1; ++y)
    for (int x = ring.x0; x < ring.x1; ++x) changed += PixelAt(p, x, y).Luma() != PixelAt(later, x, y).Luma();
  EXPECT_GT(changed, 20);
  EXPECT_EQ(Countdown(Net().FullScreen()->remainingSeconds), "4");
}

TEST_F(AdvertTest, TheCloseButtonClosesTheAdvertByMouseOrFinger) {
  for (bool finger : {false, true}) {
    SCOPED_TRACE(finger ? "finger" : "mouse");
    ShowGame();
    auto ad = ShowAdvert(AdFormat::Interstitial);
    ASSERT_TRUE(ad);
    int closed = 0, clicked = 0;
    ad->OnAdFullScreenContentClosed += [&] { ++closed; };
    ad->OnAdClicked += [&] { ++clicked; };
    const FullScreenLayout l = Layout();
    const Vec2 x = l.close->Center();
    if (finger) {
      SDL_Event e{};
      e.tfinger.type = SDL_FINGERDOWN;
      e.tfinger.fingerId = 5;
      e.tfinger.x = x.x / kWidth;
      e.tfinger.y = 1.0f - x.y / kHeight;
      SDL_PushEvent(&e);
      e.tfinger.type = SDL_FINGERUP;
      SDL_PushEvent(&e);
      Frames(1);
    } else {
      // A tap on the card is a click on the advert; pressing on the card and letting go on the
      // close button is neither.
      Tap(l.card.Center());
      EXPECT_TRUE(Net().FullScreen());
      Front().PushMouse(l.card.Center(), true);
      Front().PushMouse(x, false);
      Frames(1);
      EXPECT_TRUE(Net().FullScreen());
      Tap(x);
    }
    EXPECT_FALSE(Net().FullScreen());
    Frames(1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(clicked, finger ? 0 : 1);
    EXPECT_EQ(gameClicks, 0) << "the tap went through to the game";
    EXPECT_TRUE(Reddish(PixelAt(Frame(), 10, kHeight - 10))) << "the advert is still drawn";
    // The game has its taps back.
    Tap(x);
    EXPECT_EQ(gameClicks, 1);
  }
}

TEST_F(AdvertTest, OnlyTheRewardedVideoHasNoCloseButton) {
  struct Case {
    AdFormat format;
    bool closable;
  };
  for (Case c : {Case{AdFormat::Interstitial, true}, Case{AdFormat::AppOpen, true}, Case{AdFormat::Rewarded, false}}) {
    SCOPED_TRACE(ads::FormatName(c.format));
    ShowGame();
    // Where an interstitial's close button is.
    const Rect closeSpot = *LayOutFullScreen({AdFormat::Interstitial, "", 5.0, true}, kWidth, kHeight).close;
    ASSERT_TRUE(ShowAdvert(c.format));
    EXPECT_EQ(Layout().close.has_value(), c.closable);
    Box b = InPicture(closeSpot, kHeight);
    auto [lo, hi] = LumaRange(Frame(), b.x0, b.y0, b.x1, b.y1);
    EXPECT_EQ(hi - lo > 60, c.closable) << "luma " << lo << ".." << hi;
    Tap(closeSpot.Center());
    EXPECT_EQ(Net().FullScreen().has_value(), !c.closable);
    EXPECT_EQ(gameClicks, 0);
  }
  // The video plays on until it is watched to the end; then it goes and the reward comes.
  Net().WatchFullScreen();
  Frames(1);
  EXPECT_EQ(rewards, 1);
  EXPECT_TRUE(Reddish(PixelAt(Frame(), 10, kHeight - 10)));
}

TEST_F(AdvertTest, APressUnderWayWhenTheAdvertGoesUpClicksNothing) {
  ShowGame();
  const Vec2 middle(kWidth / 2.0f, kHeight / 2.0f);
  Front().PushMouse(middle, true);
  Frames(1);
  auto ad = ShowAdvert(AdFormat::Interstitial);
  ASSERT_TRUE(ad);
  int clicked = 0;
  ad->OnAdClicked += [&] { ++clicked; };
  Front().PushMouse(middle, false);
  Frames(2);
  EXPECT_EQ(gameClicks, 0);
  EXPECT_EQ(clicked, 0);
  EXPECT_TRUE(Net().FullScreen());
  Net().CloseFullScreen();
  Frames(1);
}

TEST_F(AdvertTest, BannersAreDrawnAtTheirPositionAndSize) {
  Show([] {
    engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
    ui::MakeBackdrop(canvas, "Black", Color{0, 0, 0, 1});
  });
  // The box of everything that is not the black backdrop.
  auto drawn = [&] {
    Picture p = Frame();
    Box b{kWidth, kHeight, 0, 0};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (PixelAt(p, x, y).Luma() > 8) b = Box{std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
    return b;
  };
  auto banner = ads::BannerView::Create(std::string(ads::test_units::Banner), ads::AdSize::Banner(), AdPosition::Top);
  banner->LoadAd({});
  banner->Show();
  for (int i = 0; i < 120 && Net().VisibleBanners().empty(); ++i) Frames(1);
  ASSERT_EQ(Net().VisibleBanners().size(), 1u);

  struct Case {
    AdPosition position;
    float fx, fy;  // 0 left / top edge, 0.5 centred, 1 right / bottom edge
  };
  const Case cases[] = {
      {AdPosition::Top, 0.5f, 0.0f},      {AdPosition::Bottom, 0.5f, 1.0f},   {AdPosition::TopLeft, 0.0f, 0.0f},
      {AdPosition::TopRight, 1.0f, 0.0f}, {AdPosition::BottomLeft, 0.0f, 1.0f}, {AdPosition::BottomRight, 1.0f, 1.0f},
      {AdPosition::Center, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    banner->SetPosition(c.position);
    Frames(1);
    Box b = drawn();
    SCOPED_TRACE(static_cast<int>(c.position));
    int w = b.x1 - b.x0, h = b.y1 - b.y0;
    EXPECT_NEAR(static_cast<float>(w) / static_cast<float>(h), 320.0f / 50.0f, 0.4f);
    EXPECT_GT(w, kWidth / 3);  // a phone-sized banner, scaled like the interface
    EXPECT_LT(w, kWidth);
    EXPECT_NEAR(b.x0, c.fx * static_cast<float>(kWidth - w), 1.0f);
    EXPECT_NEAR(b.y0, c.fy * static_cast<float>(kHeight - h), 1.0f);
    // A frame round a dark card with its label: the middle row has light, dark and light again.
    auto [lo, hi] = LumaRange(Frame(), b.x0, (b.y0 + b.y1) / 2, b.x1, (b.y0 + b.y1) / 2 + 1);
    EXPECT_LT(lo, 70);
    EXPECT_GT(hi, 150);
  }

  // A medium rectangle beside it, taller than wide banners; hiding both leaves the game alone.
  auto mrec = ads::BannerView::Create(std::string(ads::test_units::Banner), ads::AdSize::MediumRectangle(),
                                      AdPosition::BottomRight);
  mrec->LoadAd({});
  mrec->Show();
  banner->SetPosition(AdPosition::TopLeft);
  for (int i = 0; i < 120 && Net().VisibleBanners().size() < 2; ++i) Frames(1);
  ASSERT_EQ(Net().VisibleBanners().size(), 2u);
  EXPECT_EQ(Front().Ui().Stats().banners, 2);
  Rect box = LayOutBanner(Net().VisibleBanners()[1], kWidth, kHeight);
  EXPECT_NEAR(box.width / box.height, 300.0f / 250.0f, 0.05f);
  Box m = InPicture(box, kHeight);
  EXPECT_GT(LumaRange(Frame(), m.x0, m.y0, m.x1, m.y1).second, 60);
  EXPECT_EQ(m.x1, kWidth);
  EXPECT_EQ(m.y1, kHeight);
  banner->Hide();
  mrec->Destroy();
  Frames(1);
  EXPECT_EQ(drawn().x1, 0) << "a hidden or destroyed banner is still drawn";
}

TEST(AdvertLayout, AMediumRectangleShrinksToFitAFlatWindow) {
  ads::BannerModel mrec{AdFormat::MediumRectangle, "", ads::AdSize::MediumRectangle(), AdPosition::Center};
  Rect box = LayOutBanner(mrec, 800, 120);
  EXPECT_EQ(box.height, 120.0f);
  EXPECT_NEAR(box.width, 144.0f, 1.0f);
}

TEST_F(AdvertTest, LosingTheWindowSendsTheGameToTheBackground) {
  Show([] {});
  auto& life = E().GetService<engine::AppLifecycle>();
  std::vector<bool> notices;
  std::vector<ads::AppState> states;
  uint64_t a = life.BackgroundChanged.Add([&](bool away) { notices.push_back(away); });
  uint64_t b = Net().AppStateChanged.Add([&](ads::AppState s) { states.push_back(s); });
  struct Step {
    SDL_WindowEventID event;
    bool inBackground;
  };
  const Step steps[] = {
      {SDL_WINDOWEVENT_FOCUS_LOST, true},   {SDL_WINDOWEVENT_FOCUS_LOST, true},
      {SDL_WINDOWEVENT_FOCUS_GAINED, false}, {SDL_WINDOWEVENT_MINIMIZED, true},
      {SDL_WINDOWEVENT_FOCUS_GAINED, true},  // still minimised
      {SDL_WINDOWEVENT_RESTORED, false},
  };
  int i = 0;
  for (const Step& s : steps) {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(s.event);
    e.window.windowID = Front().GetWindow().Id();
    SDL_PushEvent(&e);
    Frames(1);
    EXPECT_EQ(life.InBackground(), s.inBackground) << "step " << i++;
  }
  life.BackgroundChanged.Remove(a);
  Net().AppStateChanged.Remove(b);
  EXPECT_EQ(notices, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(states, (std::vector<ads::AppState>{ads::AppState::Background, ads::AppState::Foreground,
                                                ads::AppState::Background, ads::AppState::Foreground}));
}

}  // namespace
}  // namespace backlot::window::testing
