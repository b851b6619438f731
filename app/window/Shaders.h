#pragma once
// The GLSL sources of the scene pass (without their version line: see BuildProgram): the lit surface (with the shadow map lookup and fog) in
// variants, the shadow map's depth-only pass, and the sky gradient drawn on the far plane.
#include <cstdint>
#include <string>

namespace backlot::window {

// What one variant of the surface program does. Each is compiled the first time a draw needs it.
struct LitVariant {
  bool lit = true;      // lit by the sun and the ambient colour (else the colour as it is)
  int shadowTaps = 0;   // shadow map lookups per pixel: 0 (no shadows), 1, or 4 (filtered edges)
  int fog = 0;          // 0 none, 1 linear, 2 exponential, 3 exponential squared
  bool detail = false;  // the large-scale detail texture
  bool cutout = false;  // alpha below the cut-off is discarded

  uint32_t Key() const {
    return (lit ? 1u : 0u) | static_cast<uint32_t>(shadowTaps) << 1 | static_cast<uint32_t>(fog) << 4 |
           (detail ? 1u : 0u) << 6 | (cutout ? 1u : 0u) << 7;
  }
};

// The lit surface: vertex layout 0 position, 1 normal, 2 texture coordinate.
std::string LitVertexSource(const LitVariant& variant);
std::string LitFragmentSource(const LitVariant& variant);
// Depth only, into the shadow map.
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
// A full-screen triangle with no vertex data; the direction through each pixel picks the colour.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

}  // namespace backlot::window
