#include "app/window/SceneRenderer.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Quality.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace backlot::window {

using engine::Color;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

namespace {

constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform;  // xy scale, zw offset
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLightClip;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  vLightClip = uLightViewProj * world;
  gl_Position = uViewProj * world;
}
)";

constexpr const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLightClip;
uniform sampler2D uMainTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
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
uniform float uShadowTexel;
uniform int uReceiveShadows;
uniform int uFogMode;         // 0 off, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFogColor;
uniform vec3 uFogParams;      // density, start, end
out vec4 fragColor;

float ShadowAt(vec3 n, vec3 toLight) {
  if (uShadows == 0 || uReceiveShadows == 0) return 1.0;
  vec3 p = vLightClip.xyz / vLightClip.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = max(0.0025 * (1.0 - dot(n, toLight)), 0.0008);
  float lit = 0.0;
  for (int y = -1; y <= 1; y += 2)
    for (int x = -1; x <= 1; x += 2)
      lit += texture(uShadowMap, vec3(p.xy + vec2(x, y) * 0.5 * uShadowTexel, p.z - bias));
  return mix(1.0, lit * 0.25, uShadowStrength);
}

void main() {
  vec4 base = texture(uMainTex, vUv) * uColor;
  if (uCutoff >= 0.0 && base.a < uCutoff) discard;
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

constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightViewProj;
uniform mat4 uModel;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPosition, 1.0); }
)";

constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// A triangle that covers the screen; the direction through each pixel picks the sky colour.
constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(#version 330 core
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
  if (dot(uSunDirection, uSunDirection) > 0.0) {
    float s = max(dot(dir, uSunDirection), 0.0);
    color += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 12.0) * 0.12);
  }
  if (uFog == 1) color = mix(color, uFogColor, clamp(1.0 - abs(h) * 4.0, 0.0, 1.0));
  fragColor = vec4(color, 1.0);
}
)";

GLint Loc(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

void SetColor3(GLint loc, const Color& c) { glUniform3f(loc, c.r, c.g, c.b); }

float Radius(const engine::Bounds& b) { return glm::length(b.extents); }

// Planes of a view-projection (OpenGL clip space): a sphere is outside when it lies wholly behind one.
std::array<Vec4, 6> FrustumPlanes(const Mat4& m) {
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  std::array<Vec4, 6> planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                                row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  for (Vec4& p : planes) p /= glm::length(Vec3(p));
  return planes;
}

bool SphereOutside(const std::array<Vec4, 6>& planes, Vec3 center, float radius) {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3(p), center) + p.w < -radius) return true;
  return false;
}

}  // namespace

struct SceneRenderer::GpuMesh {
  std::weak_ptr<engine::Mesh> source;
  GlVertexArray vao;
  GlBuffer vertices, indices;
  std::vector<engine::SubMesh> subMeshes;
};

struct SceneRenderer::GpuTexture {
  std::weak_ptr<engine::Texture> source;
  uint64_t version = 0;
  int mipDrop = 0;
  GlTexture texture;
};

struct SceneRenderer::MaterialState {
  std::weak_ptr<engine::Material> source;
  uint64_t version = 0;
  Color color = Color::White;
  std::shared_ptr<engine::Texture> mainTexture;
  engine::Vec2 uvScale{1.0f, 1.0f}, uvOffset{0.0f, 0.0f};
  engine::BlendMode blend = engine::BlendMode::Opaque;
  int queue = engine::Material::OpaqueQueue;
  bool lit = true;
  bool doubleSided = false;
  float cutoff = -1.0f;
  float smoothness = 0.5f;
  float metallic = 0.0f;
};

struct SceneRenderer::DrawItem {
  GpuMesh* mesh;
  const MaterialState* material;
  uint32_t subMesh;
  Mat4 model;
  float distance;
  bool receiveShadows;
};

struct SceneRenderer::Programs {
  GlProgram lit, depth, sky;
  struct {
    GLint model, viewProj, lightViewProj, normalMatrix, uvTransform, mainTex, shadowMap, color, isLit, cutoff,
        smoothness, metallic, lightDirection, lightColor, ambient, cameraPosition, shadows, shadowStrength,
        shadowTexel, receiveShadows, fogMode, fogColor, fogParams;
  } u{};
  GLint depthLightViewProj = -1, depthModel = -1;
  GLint skyInverse = -1, skyTop = -1, skyHorizon = -1, skyGround = -1, skySun = -1, skySunColor = -1, skyFog = -1,
        skyFogColor = -1;
};

// Per-frame facts shared by every camera.
struct SceneRenderer::Frame {
  const engine::Light* light = nullptr;
  Vec3 lightDirection{0.3f, -1.0f, 0.4f};
  Color lightColor{0.0f, 0.0f, 0.0f, 1.0f};
  bool shadows = false;
  float shadowStrength = 1.0f;
  Mat4 lightViewProj{1.0f};
  float drawDistance = 500.0f;
  int mipDrop = 0;
  const engine::RenderSettings* settings = nullptr;
};

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init() {
  auto p = std::make_unique<Programs>();
  p->lit = BuildProgram("lit", kLitVertex, kLitFragment);
  p->depth = BuildProgram("shadow depth", kDepthVertex, kDepthFragment);
  p->sky = BuildProgram("sky", kSkyVertex, kSkyFragment);
  if (!p->lit || !p->depth || !p->sky) return false;
  GLuint lit = p->lit.Get();
  p->u = {Loc(lit, "uModel"),          Loc(lit, "uViewProj"),      Loc(lit, "uLightViewProj"),
          Loc(lit, "uNormalMatrix"),   Loc(lit, "uUvTransform"),   Loc(lit, "uMainTex"),
          Loc(lit, "uShadowMap"),      Loc(lit, "uColor"),         Loc(lit, "uLit"),
          Loc(lit, "uCutoff"),         Loc(lit, "uSmoothness"),    Loc(lit, "uMetallic"),
          Loc(lit, "uLightDirection"), Loc(lit, "uLightColor"),    Loc(lit, "uAmbient"),
          Loc(lit, "uCameraPosition"), Loc(lit, "uShadows"),       Loc(lit, "uShadowStrength"),
          Loc(lit, "uShadowTexel"),    Loc(lit, "uReceiveShadows"), Loc(lit, "uFogMode"),
          Loc(lit, "uFogColor"),       Loc(lit, "uFogParams")};
  p->depthLightViewProj = Loc(p->depth.Get(), "uLightViewProj");
  p->depthModel = Loc(p->depth.Get(), "uModel");
  GLuint sky = p->sky.Get();
  p->skyInverse = Loc(sky, "uInverseViewProj");
  p->skyTop = Loc(sky, "uTop");
  p->skyHorizon = Loc(sky, "uHorizon");
  p->skyGround = Loc(sky, "uGround");
  p->skySun = Loc(sky, "uSunDirection");
  p->skySunColor = Loc(sky, "uSunColor");
  p->skyFog = Loc(sky, "uFog");
  p->skyFogColor = Loc(sky, "uFogColor");
  programs_ = std::move(p);

  white_ = MakeTexture();
  const uint8_t white[4] = {255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_2D, white_.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  emptyVao_ = MakeVertexArray();
  CheckGl("scene renderer set-up");
  return true;
}

SceneRenderer::GpuMesh* SceneRenderer::MeshFor(const std::shared_ptr<engine::Mesh>& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end() && it->second->source.lock() == mesh) return it->second.get();
  const engine::MeshData& data = mesh->Data();
  auto gpu = std::make_unique<GpuMesh>();
  gpu->source = mesh;
  gpu->subMeshes = data.subMeshes;
  if (gpu->subMeshes.empty() && !data.indices.empty())
    gpu->subMeshes.push_back({0, static_cast<uint32_t>(data.indices.size())});
  std::vector<float> interleaved;
  interleaved.reserve(data.positions.size() * 8);
  for (size_t i = 0; i < data.positions.size(); ++i) {
    const Vec3& p = data.positions[i];
    Vec3 n = i < data.normals.size() ? data.normals[i] : Vec3(0, 1, 0);
    engine::Vec2 uv = i < data.uvs.size() ? data.uvs[i] : engine::Vec2(0.0f);
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
  }
  gpu->vao = MakeVertexArray();
  gpu->vertices = MakeBuffer();
  gpu->indices = MakeBuffer();
  glBindVertexArray(gpu->vao.Get());
  glBindBuffer(GL_ARRAY_BUFFER, gpu->vertices.Get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->indices.Get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glBindVertexArray(0);
  ++stats_.meshUploads;
  GpuMesh* raw = gpu.get();
  meshes_[mesh.get()] = std::move(gpu);
  return raw;
}

GLuint SceneRenderer::TextureFor(const std::shared_ptr<engine::Texture>& texture, int mipDrop) {
  if (!texture) return white_.Get();
  auto& slot = textures_[texture.get()];
  if (slot && slot->source.lock() == texture && slot->version == texture->Version() && slot->mipDrop == mipDrop)
    return slot->texture.Get();
  if (!slot || slot->source.lock() != texture) {
    slot = std::make_unique<GpuTexture>();
    slot->source = texture;
    slot->texture = MakeTexture();
  }
  const std::vector<uint8_t>& pixels = texture->Pixels();
  glBindTexture(GL_TEXTURE_2D, slot->texture.Get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  GLint wrap = texture->wrap == engine::TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  bool point = texture->filter == engine::TextureFilter::Point;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
  if (texture->mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    GLint minFilter = point ? GL_NEAREST_MIPMAP_NEAREST
                            : texture->filter == engine::TextureFilter::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                                                                                 : GL_LINEAR_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    // Lower quality levels sample from smaller mip levels.
    int levels = static_cast<int>(std::floor(std::log2(std::max(texture->Width(), texture->Height()))));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::clamp(mipDrop, 0, std::max(levels, 0)));
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  }
  slot->version = texture->Version();
  slot->mipDrop = mipDrop;
  ++stats_.textureUploads;
  return slot->texture.Get();
}

const SceneRenderer::MaterialState& SceneRenderer::MaterialFor(const std::shared_ptr<engine::Material>& material) {
  auto& slot = materials_[material.get()];
  if (slot && slot->source.lock() == material && slot->version == material->Version()) return *slot;
  if (!slot || slot->source.lock() != material) {
    slot = std::make_unique<MaterialState>();
    slot->source = material;
  }
  MaterialState& s = *slot;
  s.version = material->Version();
  s.color = material->GetColor();
  s.mainTexture = material->MainTexture();
  s.uvScale = material->GetTextureScale(engine::Material::MainTex);
  s.uvOffset = material->GetTextureOffset(engine::Material::MainTex);
  s.blend = material->Blend();
  s.queue = material->RenderQueue();
  s.lit = material->GetShading() == engine::Shading::Lit;
  s.doubleSided = material->DoubleSided();
  s.cutoff = s.blend == engine::BlendMode::Cutout ? material->GetFloat("_Cutoff", 0.5f) : -1.0f;
  s.smoothness = material->Smoothness();
  s.metallic = material->Metallic();
  ++stats_.materialRefreshes;
  return s;
}

void SceneRenderer::Collect(engine::Engine& engine, const engine::Camera& camera, const std::array<Vec4, 6>& planes,
                            float farClip, std::vector<DrawItem>& out) {
  static const std::shared_ptr<engine::Material> fallback = [] {
    auto m = std::make_shared<engine::Material>("Default-Material");
    m->SetColor(Color{0.8f, 0.8f, 0.8f, 1.0f});
    return m;
  }();
  out.clear();
  Vec3 eye = camera.Owner()->GetTransform().Position();
  for (engine::Renderer* r : engine.GetService<engine::RenderWorld>().Renderers()) {
    if (!r->IsVisible() || r->Kind() != engine::RendererKind::Mesh || !r->mesh) continue;
    if ((camera.layerMask & (1u << (r->Owner()->Layer() & 31))) == 0) continue;
    // Frustum and draw-distance culling on the renderer's world bounds.
    engine::Bounds wb = r->WorldBounds();
    float distance = glm::length(wb.center - eye);
    if (distance - Radius(wb) > farClip || SphereOutside(planes, wb.center, Radius(wb))) {
      ++stats_.culled;
      continue;
    }
    GpuMesh* mesh = MeshFor(r->mesh);
    const Mat4& model = r->Owner()->GetTransform().LocalToWorld();
    for (uint32_t i = 0; i < mesh->subMeshes.size(); ++i) {
      std::shared_ptr<engine::Material> m;
      if (r->sharedMaterials.empty())
        m = fallback;
      else if (i < r->sharedMaterials.size())
        m = r->sharedMaterials[i];
      if (!m) continue;  // an empty slot draws nothing
      out.push_back(DrawItem{mesh, &MaterialFor(m), i, model, distance, r->receiveShadows});
    }
  }
}

void SceneRenderer::ShadowPass(engine::Engine& engine, Frame& frame) {
  auto& quality = engine.GetService<engine::Quality>();
  engine::Camera* main = engine::Camera::Main();
  frame.shadows = false;
  stats_.shadowResolution = 0;
  if (!frame.light || !frame.light->shadows || !quality.ShadowsEnabled() || !main) return;
  int size = std::clamp(quality.Current().shadowResolution, 64, 8192);
  float distance = quality.ShadowDistance();
  if (distance <= 0.0f) return;
  if (size != shadowSize_) {
    shadowMap_ = MakeTexture();
    glBindTexture(GL_TEXTURE_2D, shadowMap_.Get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    shadowFbo_ = MakeFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.Get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_.Get(), 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      engine::log::Error("Shadow map {}x{} cannot be made; drawing without shadows", size, size);
      shadowFbo_.Reset();
      shadowMap_.Reset();
      shadowSize_ = 0;
      return;
    }
    shadowSize_ = size;
  }

  // An orthographic box along the light around the part of the view that gets shadows.
  const engine::Transform& eye = main->Owner()->GetTransform();
  float radius = distance * 0.5f;
  Vec3 center = eye.Position() + eye.Forward() * radius;
  Vec3 dir = glm::normalize(frame.lightDirection);
  Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  // Whole shadow-map texels: the shadows do not crawl as the camera moves.
  Mat4 view = glm::lookAtLH(Vec3(0.0f) - dir, Vec3(0.0f), up);
  float texel = 2.0f * radius / static_cast<float>(size);
  Vec3 lc = Vec3(view * Vec4(center, 1.0f));
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  Vec3 snapped = Vec3(glm::inverse(view) * Vec4(lc, 1.0f));
  Mat4 lightView = glm::lookAtLH(snapped - dir * (radius * 3.0f), snapped, up);
  Mat4 lightProj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, radius * 6.0f);
  frame.lightViewProj = lightProj * lightView;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.Get());
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(programs_->depth.Get());
  glUniformMatrix4fv(programs_->depthLightViewProj, 1, GL_FALSE, glm::value_ptr(frame.lightViewProj));
  auto planes = FrustumPlanes(frame.lightViewProj);
  int draws = 0;
  for (engine::Renderer* r : engine.GetService<engine::RenderWorld>().Renderers()) {
    if (!r->IsVisible() || !r->castShadows || r->Kind() != engine::RendererKind::Mesh || !r->mesh) continue;
    if (r->sharedMaterials.size() == 1 && r->sharedMaterials[0] && r->sharedMaterials[0]->IsTransparent()) continue;
    engine::Bounds wb = r->WorldBounds();
    if (SphereOutside(planes, wb.center, Radius(wb))) continue;
    GpuMesh* mesh = MeshFor(r->mesh);
    glUniformMatrix4fv(programs_->depthModel, 1, GL_FALSE, glm::value_ptr(r->Owner()->GetTransform().LocalToWorld()));
    glBindVertexArray(mesh->vao.Get());
    for (const engine::SubMesh& sm : mesh->subMeshes) {
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(sm.firstIndex) * sizeof(uint32_t)));
      ++draws;
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  stats_.shadowDraws = draws;
  stats_.shadowResolution = size;
  frame.shadows = true;
}

void SceneRenderer::DrawSky(const Frame& frame, const Mat4& viewProj) {
  const engine::RenderSettings& rs = *frame.settings;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glUseProgram(programs_->sky.Get());
  glUniformMatrix4fv(programs_->skyInverse, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
  SetColor3(programs_->skyTop, rs.skyTopColor);
  SetColor3(programs_->skyHorizon, rs.skyHorizonColor);
  SetColor3(programs_->skyGround, rs.skyGroundColor);
  Vec3 sun = frame.light ? -glm::normalize(frame.lightDirection) : Vec3(0.0f);
  glUniform3f(programs_->skySun, sun.x, sun.y, sun.z);
  SetColor3(programs_->skySunColor, frame.lightColor);
  glUniform1i(programs_->skyFog, rs.fog ? 1 : 0);
  SetColor3(programs_->skyFogColor, rs.fogColor);
  glBindVertexArray(emptyVao_.Get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
}

void SceneRenderer::Draw(engine::Engine& engine, GLuint target, int width, int height) {
  ++frames_;
  stats_.cameras = stats_.drawCalls = stats_.culled = stats_.shadowDraws = 0;
  auto& settings = engine.GetService<engine::RenderSettings>();
  auto& quality = engine.GetService<engine::Quality>();
  if (frames_ % 300 == 0) Prune();
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  glClearColor(settings.skyHorizonColor.r, settings.skyHorizonColor.g, settings.skyHorizonColor.b, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  std::vector<engine::Camera*> cameras = engine::Camera::AllLive();
  if (!programs_ || cameras.empty()) return;

  Frame frame;
  frame.settings = &settings;
  frame.drawDistance = std::max(quality.Current().drawDistance, 1.0f);
  frame.mipDrop = quality.Current().textureMipDrop;
  stats_.drawDistance = frame.drawDistance;
  const engine::Light* light = nullptr;
  if (engine::Light* sun = settings.sun.Get(); sun && sun->IsLive() && sun->type == engine::LightType::Directional)
    light = sun;
  if (!light)
    for (engine::Light* l : engine.GetService<engine::RenderWorld>().Lights())
      if (l->type == engine::LightType::Directional) {
        light = l;
        break;
      }
  if (light) {
    frame.light = light;
    frame.lightDirection = light->Direction();
    frame.lightColor = Color{light->color.r * light->intensity, light->color.g * light->intensity,
                             light->color.b * light->intensity, 1.0f};
    frame.shadowStrength = std::clamp(light->shadowStrength, 0.0f, 1.0f);
  }
  ShadowPass(engine, frame);

  const Programs& P = *programs_;
  std::vector<DrawItem> items;
  for (engine::Camera* camera : cameras) {
    ++stats_.cameras;
    const engine::Rect& vp = camera->viewport;
    int x0 = static_cast<int>(std::lround(std::clamp(vp.x, 0.0f, 1.0f) * static_cast<float>(width)));
    int y0 = static_cast<int>(std::lround(std::clamp(vp.y, 0.0f, 1.0f) * static_cast<float>(height)));
    int x1 = static_cast<int>(std::lround(std::clamp(vp.x + vp.width, 0.0f, 1.0f) * static_cast<float>(width)));
    int y1 = static_cast<int>(std::lround(std::clamp(vp.y + vp.height, 0.0f, 1.0f) * static_cast<float>(height)));
    if (x1 <= x0 || y1 <= y0) continue;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(x0, y0, x1 - x0, y1 - y0);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glEnable(GL_SCISSOR_TEST);

    const engine::Transform& eyeTransform = camera->Owner()->GetTransform();
    Vec3 eye = eyeTransform.Position();
    float aspect = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
    float nearClip = std::max(camera->nearClip, 0.001f);
    float farClip = std::max(std::min(camera->farClip, frame.drawDistance), nearClip * 1.01f);
    Mat4 view = camera->ViewMatrix();
    Mat4 proj = glm::perspectiveLH_NO(glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f)), aspect, nearClip,
                                      farClip);
    Mat4 viewProj = proj * view;

    switch (camera->clearMode) {
      case engine::ClearMode::Sky:
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawSky(frame, viewProj);
        break;
      case engine::ClearMode::SolidColor:
        glClearColor(camera->clearColor.r, camera->clearColor.g, camera->clearColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case engine::ClearMode::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
      case engine::ClearMode::Nothing: break;
    }

    Collect(engine, *camera, FrustumPlanes(viewProj), farClip, items);
    std::vector<DrawItem*> opaque, transparent;
    for (DrawItem& item : items) {
      if (item.material->blend == engine::BlendMode::Transparent || item.material->blend == engine::BlendMode::Additive)
        transparent.push_back(&item);
      else
        opaque.push_back(&item);
    }
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem* a, const DrawItem* b) {
      if (a->material->queue != b->material->queue) return a->material->queue < b->material->queue;
      return a->material < b->material;
    });
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem* a, const DrawItem* b) {
      if (a->material->queue != b->material->queue) return a->material->queue < b->material->queue;
      return a->distance > b->distance;
    });

    glUseProgram(P.lit.Get());
    glUniformMatrix4fv(P.u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(P.u.lightViewProj, 1, GL_FALSE, glm::value_ptr(frame.lightViewProj));
    glUniform3f(P.u.lightDirection, frame.lightDirection.x, frame.lightDirection.y, frame.lightDirection.z);
    SetColor3(P.u.lightColor, frame.lightColor);
    SetColor3(P.u.ambient, settings.ambientColor);
    glUniform3f(P.u.cameraPosition, eye.x, eye.y, eye.z);
    glUniform1i(P.u.shadows, frame.shadows ? 1 : 0);
    glUniform1f(P.u.shadowStrength, frame.shadowStrength);
    glUniform1f(P.u.shadowTexel, shadowSize_ > 0 ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
    int fogMode = !settings.fog ? 0
                  : settings.fogMode == engine::FogMode::Linear      ? 1
                  : settings.fogMode == engine::FogMode::Exponential ? 2
                                                                     : 3;
    glUniform1i(P.u.fogMode, fogMode);
    SetColor3(P.u.fogColor, settings.fogColor);
    glUniform3f(P.u.fogParams, settings.fogDensity, settings.fogStart, settings.fogEnd);
    glUniform1i(P.u.mainTex, 0);
    glUniform1i(P.u.shadowMap, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, frame.shadows ? shadowMap_.Get() : 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CCW);

    const MaterialState* bound = nullptr;
    const GpuMesh* boundMesh = nullptr;
    auto drawList = [&](std::vector<DrawItem*>& list, bool blended) {
      for (DrawItem* item : list) {
        const MaterialState& m = *item->material;
        if (&m != bound) {
          bound = &m;
          glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture, frame.mipDrop));
          glUniform4f(P.u.color, m.color.r, m.color.g, m.color.b, m.color.a);
          glUniform4f(P.u.uvTransform, m.uvScale.x, m.uvScale.y, m.uvOffset.x, m.uvOffset.y);
          glUniform1i(P.u.isLit, m.lit ? 1 : 0);
          glUniform1f(P.u.cutoff, m.cutoff);
          glUniform1f(P.u.smoothness, m.smoothness);
          glUniform1f(P.u.metallic, m.metallic);
          if (m.doubleSided) {
            glDisable(GL_CULL_FACE);
          } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
          }
          if (blended) {
            glEnable(GL_BLEND);
            if (m.blend == engine::BlendMode::Additive)
              glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else
              glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
          }
        }
        if (item->mesh != boundMesh) {
          boundMesh = item->mesh;
          glBindVertexArray(item->mesh->vao.Get());
        }
        glUniformMatrix4fv(P.u.model, 1, GL_FALSE, glm::value_ptr(item->model));
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item->model)));
        glUniformMatrix3fv(P.u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glUniform1i(P.u.receiveShadows, item->receiveShadows ? 1 : 0);
        const engine::SubMesh& sm = item->mesh->subMeshes[item->subMesh];
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sm.firstIndex) * sizeof(uint32_t)));
        ++stats_.drawCalls;
      }
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drawList(opaque, false);
    bound = nullptr;
    glDepthMask(GL_FALSE);
    drawList(transparent, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
  }
  glViewport(0, 0, width, height);
  CheckGl("scene pass");
}

void SceneRenderer::Prune() {
  std::erase_if(meshes_, [](const auto& kv) { return kv.second->source.expired(); });
  std::erase_if(textures_, [](const auto& kv) { return kv.second->source.expired(); });
  std::erase_if(materials_, [](const auto& kv) { return kv.second->source.expired(); });
}

}  // namespace backlot::window
