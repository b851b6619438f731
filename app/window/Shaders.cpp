#include "app/window/Shaders.h"

namespace backlot::window {

const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform;  // xy scale, zw offset
uniform float uShadowNormalOffset;  // metres the shadow lookup moves off the surface along its normal
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLightClip;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  // Looked up a texel off the surface: faces that turn from the light do not shade themselves.
  vLightClip = uLightViewProj * vec4(world.xyz + normalize(vNormal) * uShadowNormalOffset, 1.0);
  gl_Position = uViewProj * world;
}
)";

const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLightClip;
uniform sampler2D uMainTex;
uniform sampler2D uDetailTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform vec3 uEmission;       // added unlit: lamps that glow
uniform float uDetailScale;   // > 0: the detail texture at this share of the main tiling breaks its repeats
uniform int uLit;
uniform float uCutoff;        // alpha below this is cut (negative: no cut-out)
uniform float uSmoothness;
uniform float uMetallic;
uniform vec3 uLightDirection; // direction the light travels
uniform vec3 uLightColor;     // colour x intensity (black: no light)
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform int uShadows;         // 1: sample the shadow map
uniform float uShadowStrength;
uniform vec4 uShadowRect;     // the casters' rectangle in the part of the map in use (min xy, max xy)
uniform float uShadowUvScale; // share of the map's side in use
uniform float uShadowTexelDepth;
uniform float uShadowTexel;    // one texel of the map in its coordinates
uniform int uShadowTaps;       // 1, or 4 taps for filtered edges
uniform int uReceiveShadows;
uniform int uFogMode;         // 0 off, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFogColor;
uniform vec3 uFogParams;      // density, start, end
out vec4 fragColor;

float ShadowAt(vec3 n, vec3 toLight) {
  if (uShadows == 0 || uReceiveShadows == 0) return 1.0;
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
  float lit;
  if (uShadowTaps <= 1) {
    lit = texture(uShadowMap, q);
  } else {
    float o = uShadowTexel;
    lit = 0.25 * (texture(uShadowMap, q + vec3(-o, -o, 0.0)) + texture(uShadowMap, q + vec3(o, -o, 0.0)) +
                  texture(uShadowMap, q + vec3(-o, o, 0.0)) + texture(uShadowMap, q + vec3(o, o, 0.0)));
  }
  return mix(1.0, lit, uShadowStrength);
}

void main() {
  vec4 base = texture(uMainTex, vUv) * uColor;
  if (uCutoff >= 0.0 && base.a < uCutoff) discard;
  // The detail texture (mean grey 0.5) at a much larger scale brightens and darkens wide patches,
  // so a tiled ground shows no repeat at driving height.
  if (uDetailScale > 0.0) base.rgb *= 0.55 + 0.9 * texture(uDetailTex, vUv * uDetailScale + vec2(0.37, 0.61)).r;
  vec3 color = base.rgb;
  if (uLit == 1) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toLight = -normalize(uLightDirection);
    float diffuse = max(dot(n, toLight), 0.0);
    float shadow = diffuse > 0.0 ? ShadowAt(n, toLight) : 1.0;
    vec3 toEye = normalize(uCameraPosition - vWorld);
    vec3 h = normalize(toLight + toEye);
    float power = mix(8.0, 256.0, uSmoothness * uSmoothness);
    float specular = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), power) * uSmoothness : 0.0;
    vec3 specColor = mix(vec3(0.35), base.rgb, uMetallic);
    color = base.rgb * (uAmbient + uLightColor * diffuse * shadow * (1.0 - 0.5 * uMetallic)) +
            specColor * uLightColor * specular * shadow;
  }
  color += uEmission;
  if (uFogMode != 0) {
    float d = length(uCameraPosition - vWorld);
    float visibility = 1.0;
    if (uFogMode == 1) visibility = uFogParams.z > uFogParams.y ? clamp((uFogParams.z - d) / (uFogParams.z - uFogParams.y), 0.0, 1.0) : (d < uFogParams.y ? 1.0 : 0.0);
    else if (uFogMode == 2) visibility = exp(-uFogParams.x * d);
    else { float k = uFogParams.x * d; visibility = exp(-k * k); }
    color = mix(uFogColor, color, visibility);
  }
  fragColor = vec4(color, base.a);
}
)";

const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightViewProj;
uniform mat4 uModel;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPosition, 1.0); }
)";

const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

// A triangle that covers the screen; the direction through each pixel picks the sky colour.
const char* const kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;  // towards the sun; zero: no sun disc
uniform vec3 uSunColor;
uniform int uFog;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
  vec4 nearPoint = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 farPoint = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
  float h = dir.y;
  vec3 color = h >= 0.0 ? mix(uHorizon, uTop, pow(h, 0.6)) : mix(uHorizon, uGround, pow(-h, 0.4));
  // A pale band of haze along the horizon, brightest just above it.
  float band = exp(-abs(h - 0.02) * 22.0);
  color = mix(color, mix(uHorizon, vec3(1.0), 0.3), band * 0.55);
  if (dot(uSunDirection, uSunDirection) > 0.0) {
    float s = max(dot(dir, uSunDirection), 0.0);
    color += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 12.0) * 0.12);
  }
  if (uFog == 1) color = mix(color, uFogColor, clamp(1.0 - abs(h) * 4.0, 0.0, 1.0));
  fragColor = vec4(color, 1.0);
}
)";

}  // namespace backlot::window
