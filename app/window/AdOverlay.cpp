/*
 * Places the simulated network's adverts on the drawable and turns presses on the full-screen one
 * into closes and clicks. Layout is worked out afresh from the drawable's size on each call and
 * nothing of it is stored, so hit tests agree with the drawing as long as both pass the same size.
 * AdvertInput is the only part with state: it remembers which mouse buttons and fingers went down
 * on an advert, so that their later events stay away from the game. Positions are drawable pixels
 * with the origin at the bottom left, and events are converted to that before any test.
 */
#include "app/window/AdOverlay.h"

#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>

namespace backlot::window {

using engine::Rect;
using engine::Vec2;
using engine::ads::AdFormat;
using engine::ads::AdPosition;

namespace {

// The full-screen advert's parts, in canvas units.
constexpr float kCardWidth = 1000.0f, kCardHeight = 640.0f;
// Distances from the screen's centre: title and kind sit above it, the ring below.
constexpr float kTitleRise = 200.0f, kKindRise = 80.0f, kRingDrop = 140.0f;
constexpr float kRingSize = 240.0f;
constexpr float kCloseSize = 120.0f;
constexpr float kCloseInset = 100.0f;    // from the top-right corner to the button's centre
constexpr float kMinClosePixels = 24.0f; // still a target a finger can hit on a tiny window

Rect CenteredAt(Vec2 c, float w, float h) { return Rect{c.x - w * 0.5f, c.y - h * 0.5f, w, h}; }

}  // namespace

float CanvasScale(int width, int height) {
  // A side of 0 or less counts as 1, so the scale is never computed from an empty drawable.
  return engine::AdvertScale(Vec2(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))));
}

FullScreenLayout LayOutFullScreen(const engine::ads::FullScreenModel& advert, int width, int height) {
  const float fw = static_cast<float>(width), fh = static_cast<float>(height);
  const float s = CanvasScale(width, height);
  FullScreenLayout l;
  l.screen = Rect{0.0f, 0.0f, fw, fh};
  // The card keeps a margin on narrow or flat windows: its contents shrink with it.
  const float k = std::min({s, 0.9f * fw / kCardWidth, 0.9f * fh / kCardHeight});
  // A window 500 pixels wide limits k to 0.9 * 500 / 1000 = 0.45, which makes the card at most 450
  // pixels wide.
  l.textScale = k;
  const Vec2 mid(fw * 0.5f, fh * 0.5f);
  l.card = CenteredAt(mid, std::round(kCardWidth * k), std::round(kCardHeight * k));
  l.title = CenteredAt(mid + Vec2(0.0f, kTitleRise * k), 900.0f * k, 160.0f * k);
  l.kind = CenteredAt(mid + Vec2(0.0f, kKindRise * k), 900.0f * k, 70.0f * k);
  l.ring = CenteredAt(mid - Vec2(0.0f, kRingDrop * k), std::round(kRingSize * k), std::round(kRingSize * k));
  if (advert.closable) {
    // Uses s, not k, because the button belongs to the screen's corner and not to the card. At s =
    // 0.1 it would be 12 pixels, so it is raised to 24.
    float size = std::round(std::max(kCloseSize * s, kMinClosePixels));
    // Keeps the whole button at least 2 pixels inside the edges: a 24-pixel button at s = 0.1 gets
    // an inset of 14 instead of 10.
    float inset = std::max(kCloseInset * s, size * 0.5f + 2.0f);
    l.close = CenteredAt(Vec2(fw - inset, fh - inset), size, size);
  }
  return l;
}

Rect LayOutBanner(const engine::ads::BannerModel& banner, int width, int height) {
  // The interface lays itself out around the same box (platform/ui/Layout.h).
  return engine::AdvertBox(banner, Vec2(static_cast<float>(width), static_cast<float>(height)));
}

std::string_view AdvertKind(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Rewarded: return "Rewarded video";
    case AdFormat::AppOpen: return "App open";
    // The formats are listed without a default, so a compiler can warn when a new one is missing
    // here.
    case AdFormat::Banner:
    case AdFormat::MediumRectangle: break;
  }
  return {};
}

// 4.2 gives "5", 5.0000005 gives "5", and anything at or below zero gives "0".
std::string Countdown(double remainingSeconds) {
  // A hair under a whole second still reads as that second (frame times do not add up exactly).
  return std::to_string(static_cast<long>(std::ceil(std::max(remainingSeconds, 0.0) - 1e-6)));
}

double AdvertLength(AdFormat format) {
  return format == AdFormat::Rewarded ? engine::ads::AdNetwork::kRewardedSeconds
                                      : engine::ads::AdNetwork::kFullScreenSeconds;
}

AdvertHit HitAdvert(const engine::ads::AdNetwork& network, Vec2 pixels, int width, int height) {
  auto advert = network.FullScreen();
  if (!advert) return AdvertHit::Game;
  FullScreenLayout l = LayOutFullScreen(*advert, width, height);
  // Tested before the card, because on a small window the corner button can overlap it and must
  // win.
  if (l.close && l.close->Contains(pixels)) return AdvertHit::Close;
  if (l.card.Contains(pixels)) return AdvertHit::Card;
  return AdvertHit::Backdrop;
}

void AdvertInput::Release(AdvertHit pressed, Vec2 pixels, const WindowMetrics& metrics,
                          engine::ads::AdNetwork& network) {
  // The advert is looked up again, since it may have closed or the window may have changed size
  // since the press.
  AdvertHit now = HitAdvert(network, pixels, metrics.pixelWidth, metrics.pixelHeight);
  if (now != pressed) return;  // slid off, or the advert went away meanwhile
  if (now == AdvertHit::Close) network.CloseFullScreen();
  if (now == AdvertHit::Card) network.ClickFullScreen();
}

bool AdvertInput::Handle(const SDL_Event& event, const WindowMetrics& metrics, engine::ads::AdNetwork& network) {
  const int w = metrics.pixelWidth, h = metrics.pixelHeight;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Fingers come as finger events; SDL's mouse copies of them are not taps of their own.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button >= 32) return false;
      // The test above keeps the button number under 32, so the shift stays inside the 32-bit
      // mask.
      const uint32_t bit = 1u << event.button.button;
      Vec2 p = metrics.PixelsFromPoints(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        AdvertHit hit = HitAdvert(network, p, w, h);
        // A press the game received is not recorded, so its release goes to the game too, even if
        // an advert came up in between.
        if (hit == AdvertHit::Game) return false;
        mouseButtons_ |= bit;
        // The other buttons are swallowed as well, but only the left one can close or click.
        if (event.button.button == SDL_BUTTON_LEFT) mousePress_ = hit;
        return true;
      }
      if (!(mouseButtons_ & bit)) return false;
      mouseButtons_ &= ~bit;
      if (event.button.button == SDL_BUTTON_LEFT) Release(mousePress_, p, metrics, network);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions with y pointing down: y = 0.25 on a
      // 1000-pixel-high drawable becomes 750.
      Vec2 p(event.tfinger.x * static_cast<float>(w), (1.0f - event.tfinger.y) * static_cast<float>(h));
      auto it = fingers_.find(event.tfinger.fingerId);
      if (event.type == SDL_FINGERDOWN) {
        if (it != fingers_.end()) return true;
        AdvertHit hit = HitAdvert(network, p, w, h);
        if (hit == AdvertHit::Game) return false;
        fingers_[event.tfinger.fingerId] = hit;
        return true;
      }
      if (it == fingers_.end()) return false;
      if (event.type == SDL_FINGERUP) {
        // Copied out first, because erasing the entry invalidates the iterator.
        AdvertHit pressed = it->second;
        fingers_.erase(it);
        Release(pressed, p, metrics, network);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace backlot::window
