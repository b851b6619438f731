#pragma once
// The simulated network's adverts as the window shows them: where the full-screen advert and the
// banners go on the drawable (UiRenderer draws them there), and the taps the full-screen advert
// takes while it is up (its close button closes it, a tap on the advert is a click on it).
//
// Sizes follow the interface: the reference canvas is 1920 x 1080 units, scaled to the drawable
// with width and height matched half and half. A banner's density-independent pixels are turned
// into canvas units as a 1080-line phone in landscape would show them.
#include "app/window/InputBridge.h"
#include "app/window/Sdl.h"
#include "platform/math/Math.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/ui/Layout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace backlot::window {

// Drawable pixels per unit of the 1920 x 1080 reference canvas.
float CanvasScale(int width, int height);

// A 1080-pixel-tall phone in landscape is about 411 dp tall: one dp is this many canvas units.
inline constexpr float kCanvasUnitsPerDp = engine::kCanvasUnitsPerDp;

// Pixel rectangles (origin bottom-left) of the full-screen advert's parts.
struct FullScreenLayout {
  engine::Rect screen;               // the backdrop over the whole game
  engine::Rect card;                 // the advert itself; a tap on it is a click on the advert
  engine::Rect title;                // "Advert"
  engine::Rect kind;                 // its kind: interstitial, rewarded video, app open
  engine::Rect ring;                 // the countdown: a square holding the ring and the seconds left
  std::optional<engine::Rect> close; // the close button; none for a video that plays to its end
  float textScale = 1.0f;            // pixels per canvas unit inside the card
};

FullScreenLayout LayOutFullScreen(const engine::ads::FullScreenModel& advert, int width, int height);
// The banner's box at its position and size on a width x height drawable.
engine::Rect LayOutBanner(const engine::ads::BannerModel& banner, int width, int height);

// "Interstitial", "Rewarded video", "App open"; empty for the banner formats.
std::string_view AdvertKind(engine::ads::AdFormat format);
// The seconds left as the countdown shows them: whole seconds, rounded up.
std::string Countdown(double remainingSeconds);
// How long an advert of this format runs when nobody acts, in seconds.
double AdvertLength(engine::ads::AdFormat format);

// What a tap at a point would land on.
enum class AdvertHit { Game, Backdrop, Card, Close };
AdvertHit HitAdvert(const engine::ads::AdNetwork& network, engine::Vec2 pixels, int width, int height);

// Pointer events for the full-screen advert. A press that starts while an advert is up belongs to
// the advert, and so does its release (even if the advert has gone by then); everything else goes
// to the game as before.
class AdvertInput {
 public:
  // True when the event was the advert's and must not reach the game.
  bool Handle(const SDL_Event& event, const WindowMetrics& metrics, engine::ads::AdNetwork& network);

 private:
  // A press on `hit` acts when it is released over the same part.
  void Release(AdvertHit pressed, engine::Vec2 pixels, const WindowMetrics& metrics, engine::ads::AdNetwork& network);

  uint32_t mouseButtons_ = 0;                  // SDL mouse buttons whose press the advert took
  AdvertHit mousePress_ = AdvertHit::Game;     // where the left button went down
  std::map<SDL_FingerID, AdvertHit> fingers_;  // fingers that went down on the advert
};

}  // namespace backlot::window
