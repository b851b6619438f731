#include "app/window/Icon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace backlot::window {

namespace {

// Coverage (0..1) of a rounded rectangle at pixel centre (x, y), with one pixel of soft edge.
float RoundedRect(float x, float y, float x0, float y0, float x1, float y1, float radius) {
  float cx = std::clamp(x, x0 + radius, x1 - radius);
  float cy = std::clamp(y, y0 + radius, y1 - radius);
  float d = std::hypot(x - cx, y - cy) - radius;
  return std::clamp(0.5f - d, 0.0f, 1.0f);
}

}  // namespace

SurfacePtr MakeIcon(int size) {
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32));
  if (!surface) return surface;
  const float s = static_cast<float>(size);
  const float u = s / 64.0f;  // drawn on a 64-unit grid
  for (int py = 0; py < size; ++py) {
    auto* row = static_cast<uint8_t*>(surface->pixels) + py * surface->pitch;
    for (int px = 0; px < size; ++px) {
      float x = static_cast<float>(px) + 0.5f, y = static_cast<float>(py) + 0.5f;
      float tile = RoundedRect(x, y, 2 * u, 2 * u, 62 * u, 62 * u, 12 * u);
      // "P": a stem and a bowl with a hole.
      float stem = RoundedRect(x, y, 20 * u, 14 * u, 29 * u, 50 * u, 2 * u);
      float bowl = RoundedRect(x, y, 20 * u, 14 * u, 46 * u, 36 * u, 10 * u);
      float hole = RoundedRect(x, y, 29 * u, 21 * u, 38 * u, 29 * u, 4 * u);
      float glyph = std::max(stem, bowl * (1.0f - hole));
      // Orange fading slightly towards the bottom, the glyph in the game's dark blue.
      float shade = 1.0f - 0.18f * (y / s);
      float r = 255 * shade, g = 150 * shade, b = 30 * shade;
      r += (14 - r) * glyph;
      g += (16 - g) * glyph;
      b += (22 - b) * glyph;
      uint8_t* p = row + px * 4;
      p[0] = static_cast<uint8_t>(std::lround(r));
      p[1] = static_cast<uint8_t>(std::lround(g));
      p[2] = static_cast<uint8_t>(std::lround(b));
      p[3] = static_cast<uint8_t>(std::lround(255 * tile));
    }
  }
  return surface;
}

}  // namespace backlot::window
