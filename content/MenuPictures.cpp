#include "content/MenuPictures.h"

#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

namespace backlot::content {

namespace {

using engine::Color32;
using engine::Texture;

constexpr Color32 kGold{255, 196, 46, 255};
constexpr Color32 kGoldEdge{214, 140, 20, 255};
constexpr Color32 kSlate{70, 78, 98, 255};
constexpr Color32 kSlateEdge{120, 128, 150, 255};
constexpr Color32 kClear{0, 0, 0, 0};

// A shape as a coverage test in the unit square (x right, y up).
using Shape = std::function<bool(float x, float y)>;

// A five-pointed star centred at (cx, cy) with outer radius r (inner radius 0.45 r), point up.
bool InStar(float x, float y, float cx, float cy, float r) {
  const float dx = x - cx, dy = y - cy;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d > r) return false;
  // The star's edge at this angle: between the outer points (every 72 degrees from straight up)
  // and the inner corners half-way between, along straight lines.
  const float pi = std::numbers::pi_v<float>;
  float a = std::atan2(dx, dy);  // 0 straight up, clockwise
  const float sector = 2.0f * pi / 5.0f;
  a = std::fmod(a + 2.0f * pi, sector);
  const float half = sector * 0.5f;
  const float t = std::fabs(a - half) / half;  // 1 at an outer point, 0 at an inner corner
  const float inner = 0.45f * r;
  // Outer point and inner corner as points, then the distance of the line between them along this ray.
  const float ax = 0.0f, ay = r;                                      // outer, at angle 0
  const float bx = inner * std::sin(half), by = inner * std::cos(half);  // inner, at angle `half`
  const float ang = (1.0f - t) * half;  // angle from the outer point towards the inner corner
  const float rx = std::sin(ang), ry = std::cos(ang);
  // Solve ray (s * rx, s * ry) against segment a + u (b - a).
  const float ex = bx - ax, ey = by - ay;
  const float den = rx * ey - ry * ex;
  if (std::fabs(den) < 1e-6f) return d <= r;
  const float s = (ax * ey - ay * ex) / den;
  return d <= s;
}

// Paints `layers` (shape, colour) in order, 4x4 samples a pixel for smooth edges.
Texture::Fill Paint(std::vector<std::pair<Shape, Color32>> layers) {
  return [layers = std::move(layers)](Texture& t) {
    const int w = t.Width(), h = t.Height();
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        float r = 0, g = 0, b = 0, a = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) {
            const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / 4.0f) / static_cast<float>(w);
            const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / 4.0f) / static_cast<float>(h);
            Color32 c = kClear;
            for (const auto& [shape, colour] : layers)
              if (shape(x, y)) c = colour;
            const float ca = static_cast<float>(c.a) / 255.0f;
            r += static_cast<float>(c.r) * ca, g += static_cast<float>(c.g) * ca, b += static_cast<float>(c.b) * ca, a += ca;
          }
        Color32 out = kClear;
        if (a > 0.0f) {
          out.r = static_cast<uint8_t>(std::lround(r / a));
          out.g = static_cast<uint8_t>(std::lround(g / a));
          out.b = static_cast<uint8_t>(std::lround(b / a));
          out.a = static_cast<uint8_t>(std::lround(255.0f * a / 16.0f));
        }
        t.SetPixel(px, py, out);
      }
  };
}

// One star filling the square: a rim and a face.
std::vector<std::pair<Shape, Color32>> OneStar(bool filled) {
  return {{[](float x, float y) { return InStar(x, y, 0.5f, 0.47f, 0.48f); }, filled ? kGoldEdge : kSlateEdge},
          {[](float x, float y) { return InStar(x, y, 0.5f, 0.47f, 0.40f); }, filled ? kGold : kSlate}};
}

// Three stars in a row, the middle one raised, the first `filled` of them gold.
std::vector<std::pair<Shape, Color32>> ThreeStars(int filled) {
  std::vector<std::pair<Shape, Color32>> layers;
  const float cx[] = {0.18f, 0.5f, 0.82f};
  const float cy[] = {0.46f, 0.54f, 0.46f};
  // The picture is three times as wide as it is high: shapes are drawn in width units.
  for (int i = 0; i < 3; ++i) {
    const bool gold = i < filled;
    const float x0 = cx[i], y0 = cy[i];
    layers.emplace_back([x0, y0](float x, float y) { return InStar(x, y / 3.0f, x0, y0 / 3.0f, 0.155f); },
                        gold ? kGoldEdge : kSlateEdge);
    layers.emplace_back([x0, y0](float x, float y) { return InStar(x, y / 3.0f, x0, y0 / 3.0f, 0.125f); },
                        gold ? kGold : kSlate);
  }
  return layers;
}

// A padlock: a round shackle over a body with a key hole.
std::vector<std::pair<Shape, Color32>> Padlock() {
  const Color32 body{228, 232, 240, 255};
  const Color32 hole{40, 44, 56, 255};
  return {{[](float x, float y) {
             const float dx = x - 0.5f, dy = y - 0.58f;
             const float d = std::sqrt(dx * dx + dy * dy);
             return y > 0.58f && d < 0.27f && d > 0.17f;
           },
           body},
          {[](float x, float y) { return y >= 0.5f && y <= 0.6f && ((x > 0.23f && x < 0.33f) || (x > 0.67f && x < 0.77f)); },
           body},
          {[](float x, float y) { return x > 0.16f && x < 0.84f && y > 0.1f && y < 0.58f; }, body},
          {[](float x, float y) {
             const float dx = x - 0.5f, dy = y - 0.38f;
             return dx * dx + dy * dy < 0.006f || (std::fabs(dx) < 0.03f && y > 0.2f && y < 0.38f);
           },
           hole}};
}

void Add(engine::Textures& textures, std::string_view name, int w, int h, std::vector<std::pair<Shape, Color32>> layers) {
  if (textures.Has(name)) return;
  auto texture = std::make_shared<Texture>(std::string(name), w, h, Paint(std::move(layers)));
  texture->wrap = engine::TextureWrap::Clamp;
  texture->filter = engine::TextureFilter::Bilinear;
  texture->mipmaps = false;
  textures.Register(std::move(texture));
}

}  // namespace

void RegisterMenuPictures(engine::Textures& textures) {
  Add(textures, kEmptyStar, 96, 96, OneStar(false));
  Add(textures, kFilledStar, 96, 96, OneStar(true));
  for (int k = 0; k < 4; ++k) Add(textures, kStarsFilled[static_cast<size_t>(k)], 192, 64, ThreeStars(k));
  Add(textures, kLock, 96, 96, Padlock());
  Add(textures, kRateStarEmpty, 96, 96, OneStar(false));
  Add(textures, kRateStarFilled, 96, 96, OneStar(true));
}

}  // namespace backlot::content
