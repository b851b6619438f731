#pragma once
// The GLSL 3.30 sources of the scene pass: the lit surface (with the shadow map lookup and fog),
// the shadow map's depth-only pass, and the sky gradient drawn on the far plane.

namespace backlot::window {

// The lit surface: vertex layout 0 position, 1 normal, 2 texture coordinate.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
// Depth only, into the shadow map.
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
// A full-screen triangle with no vertex data; the direction through each pixel picks the colour.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

}  // namespace backlot::window
