/*
 * Supplies the GLSL text for drawing the scene: a surface program whose two fixed bodies are
 * specialised by preprocessor switches, a depth-only program and a sky program. Header writes a
 * LitVariant as #define lines, and both stages of a variant must carry the same ones, since the
 * varyings they share depend on them. The depth program fills the map that the surface's fragment
 * stage reads back through the same light matrix. The sky triangle lies at depth exactly 1.0, so
 * over a cleared depth buffer it passes GL_LEQUAL but not GL_LESS. Nothing here calls GL or keeps
 * state.
 */
#include "app/window/Shaders.h"

#include <fmt/format.h>

namespace backlot::window {

namespace {

// The body of the lit surface, compiled once per variant (see LitVariant): what a variant leaves
// out costs nothing per pixel, where a run-time switch would still be paid by every pixel (a
// software rasteriser runs both sides of a branch over its block of pixels).
const char* const kLitVertexBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform;  // xy scale, zw offset
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
#if SHADOW_TAPS > 0
uniform mat4 uLightViewProj;
uniform float uShadowNormalOffset;  // metres the shadow lookup moves off the surface along its normal
out vec4 vLightClip;
#endif
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
#if SHADOW_TAPS > 0
  // Looked up a texel off the surface: faces that turn from the light do not shade themselves.
  vLightClip = uLightViewProj * vec4(world.xyz + normalize(vNormal) * uShadowNormalOffset, 1.0);
#endif
  gl_Position = uViewProj * world;
}
)";

// The cut-out test comes first, on the alpha after tinting by uColor. Faces turned from the light
// skip the shadow lookup, having no direct light to lose. The bias grows from one texel's depth at
// a cosine of 1 to ten where the slope is capped at 6 (1 + 1.5 * 6). uShadowRect is compared
// before uShadowUvScale is applied, so it counts in the part of the map in use. Emission is added
// before the fog, so glowing lamps fade with distance too. Linear fog from 50 to 150 leaves half
// the colour at 100; an end not beyond the start makes a hard step.
const char* const kLitFragmentBody = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uMainTex;
uniform vec4 uColor;
uniform vec3 uEmission;       // added unlit: lamps that glow
uniform vec3 uCameraPosition;
out vec4 fragColor;
#if DETAIL
uniform sampler2D uDetailTex;
uniform float uDetailScale;   // the detail texture at this share of the main tiling breaks its repeats
#endif
#if CUTOUT
uniform float uCutoff;        // alpha below this is cut
#endif
#if LIT
uniform float uSmoothness;
uniform float uMetallic;
uniform vec3 uLightDirection; // direction the light travels
uniform vec3 uLightColor;     // colour x intensity (black: no light)
uniform vec3 uAmbient;
#endif
#if FOG > 0
uniform vec3 uFogColor;
uniform vec3 uFogParams;      // density, start, end
#endif
#if SHADOW_TAPS > 0
in vec4 vLightClip;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;  // 0 as well where the object receives no shadows
uniform vec4 uShadowRect;     // the casters' rectangle in the part of the map in use (min xy, max xy)
uniform float uShadowUvScale; // share of the map's side in use
uniform float uShadowTexelDepth;
uniform float uShadowTexel;   // one texel of the map in its coordinates

float ShadowAt(vec3 n, vec3 toLight) {
  vec3 p = vLightClip.xyz / vLightClip.w * 0.5 + 0.5;
  // Outside the casters' rectangle nothing can be in shadow.
  if (p.x <= uShadowRect.x || p.x >= uShadowRect.z || p.y <= uShadowRect.y || p.y >= uShadowRect.w) return 1.0;
  // Slope-scaled: a texel, growing with the tangent of the angle to the light (capped), so
  // surfaces that graze the light stay clear of their own depth.
  float cosine = clamp(dot(n, toLight), 0.05, 1.0);
  float slope = min(sqrt(1.0 - cosine * cosine) / cosine, 6.0);
  float bias = uShadowTexelDepth * (1.0 + 1.5 * slope);
  // Past the far end of the map is behind every caster. Each tap's linear filter compares the
  // four texels around it; four taps a texel apart soften the edge over a 4x4 texel kernel.
  vec3 q = vec3(p.xy * uShadowUvScale, min(p.z, 1.0) - bias);
#if SHADOW_TAPS == 1
  float lit = texture(uShadowMap, q);
#else
  float o = uShadowTexel;
  float lit = 0.25 * (texture(uShadowMap, q + vec3(-o, -o, 0.0)) + texture(uShadowMap, q + vec3(o, -o, 0.0)) +
                      texture(uShadowMap, q + vec3(-o, o, 0.0)) + texture(uShadowMap, q + vec3(o, o, 0.0)));
#endif
  return mix(1.0, lit, uShadowStrength);
}
#endif

void main() {
  vec4 base = texture(uMainTex, vUv) * uColor;
#if CUTOUT
  if (base.a < uCutoff) discard;
#endif
#if DETAIL
  // The detail texture (mean grey 0.5) at a much larger scale brightens and darkens wide patches,
  // so a tiled ground shows no repeat at driving height.
  base.rgb *= 0.55 + 0.9 * texture(uDetailTex, vUv * uDetailScale + vec2(0.37, 0.61)).r;
#endif
  vec3 color = base.rgb;
#if LIT
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toLight = -normalize(uLightDirection);
  float diffuse = max(dot(n, toLight), 0.0);
#if SHADOW_TAPS > 0
  float shadow = diffuse > 0.0 ? ShadowAt(n, toLight) : 1.0;
#else
  float shadow = 1.0;
#endif
  vec3 toEye = normalize(uCameraPosition - vWorld);
  vec3 h = normalize(toLight + toEye);
  float power = mix(8.0, 256.0, uSmoothness * uSmoothness);
  // x^power, as x / (power - power x + x): the same highlight for a division instead of a power.
  float x = max(dot(n, h), 0.0);
  float specular = diffuse > 0.0 ? x / (power - power * x + x) * uSmoothness : 0.0;
  vec3 specColor = mix(vec3(0.35), base.rgb, uMetallic);
  color = base.rgb * (uAmbient + uLightColor * diffuse * shadow * (1.0 - 0.5 * uMetallic)) +
          specColor * uLightColor * specular * shadow;
#endif
  color += uEmission;
#if FOG > 0
  float d = length(uCameraPosition - vWorld);
#if FOG == 1
  float visibility = uFogParams.z > uFogParams.y ? clamp((uFogParams.z - d) / (uFogParams.z - uFogParams.y), 0.0, 1.0)
                                                 : (d < uFogParams.y ? 1.0 : 0.0);
#elif FOG == 2
  float visibility = exp(-uFogParams.x * d);
#else
  float k = uFogParams.x * d;
  float visibility = exp(-k * k);
#endif
  color = mix(uFogColor, color, visibility);
#endif
  fragColor = vec4(color, base.a);
}
)";

// Every switch gets a value, 0 included, because the bodies test them with #if, where GLSL does
// not take an undefined name as 0. A default LitVariant gives LIT 1 and 0 for the other four.
std::string Header(const LitVariant& v) {
  // The two numbers go in as they are: above 0, any tap count but 1 compiles the four-tap filter,
  // and any fog but 1 or 2 the squared exponential.
  return fmt::format("#define LIT {}\n#define SHADOW_TAPS {}\n#define FOG {}\n#define DETAIL {}\n#define CUTOUT {}\n",
                     v.lit ? 1 : 0, v.shadowTaps, v.fog, v.detail ? 1 : 0, v.cutout ? 1 : 0);
}

}  // namespace

// Link this only with the fragment source of an equal variant: vLightClip exists on either side
// only when shadowTaps is above 0. Texture coordinates are scaled, then shifted: 0.5 with scale 4
// and offset 0.25 becomes 2.25.
std::string LitVertexSource(const LitVariant& v) { return Header(v) + kLitVertexBody; }
std::string LitFragmentSource(const LitVariant& v) { return Header(v) + kLitFragmentBody; }

// Position sits at location 0 as in the lit surface, so ShadowPass can draw with the meshes' own
// vertex arrays. It sets uModel to the identity for its batch and to the object's matrix for each
// larger caster.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightViewProj;
uniform mat4 uModel;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPosition, 1.0); }
)";

// Depth is written without any help from the shader, and the shadow framebuffer has no colour to
// fill.
const char* const kDepthFragment = R"(
void main() {}
)";

// A triangle that covers the screen; the direction through each pixel picks the sky colour. The
// directions at the three corners come from the camera, scaled to one unit along its forward:
// those interpolate exactly, so a pixel only normalises its own.
const char* const kSkyVertex = R"(
uniform vec3 uCorners[3];
out vec3 vDirection;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vDirection = uCorners[gl_VertexID];
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Half way up (h = 0.5) the colour is about 66% of the way to uTop; the same distance down is
// about 76% of the way to uGround. uSunDirection must have unit length or be zero: a longer one
// lets s pass 1, and the exponential then grows without bound. With zero, s is 0 and both sun
// terms vanish. Fog is blended in last, whole at the horizon and gone where |h| reaches 0.25, so
// it covers the sun there as well.
const char* const kSkyFragment = R"(
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;  // towards the sun; zero: no sun disc
uniform vec3 uSunColor;
uniform int uFog;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(vDirection);
  float h = dir.y;
  // Up from the horizon to the top, or down to the ground, the gradient eased (one power for both).
  float t = pow(abs(h), h >= 0.0 ? 0.6 : 0.4);
  vec3 color = mix(uHorizon, h >= 0.0 ? uTop : uGround, t);
  // A pale band of haze along the horizon, brightest just above it.
  float band = exp(-abs(h - 0.02) * 22.0);
  color = mix(color, mix(uHorizon, vec3(1.0), 0.3), band * 0.55);
  // The sun: a sharp disc (s^900, near s = 1 the same as e^(900 (s - 1))) in a soft glow (s^12).
  float s = max(dot(dir, uSunDirection), 0.0);
  float s4 = (s * s) * (s * s);
  color += uSunColor * (exp(900.0 * (s - 1.0)) * 2.0 + s4 * s4 * s4 * 0.12);
  if (uFog == 1) color = mix(color, uFogColor, clamp(1.0 - abs(h) * 4.0, 0.0, 1.0));
  fragColor = vec4(color, 1.0);
}
)";

}  // namespace backlot::window
