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
#include <limits>

namespace backlot::window {

using engine::Color;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

namespace {

// The interleaved vertex of every mesh buffer: position, normal, texture coordinate (8 floats),
// set on the bound vertex array.
void SetMeshVertexLayout() {
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
}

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
uniform vec4 uShadowRect;     // the casters' rectangle in the part of the map in use (min xy, max xy)
uniform float uShadowUvScale; // share of the map's side in use
uniform float uShadowTexelDepth;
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
  // A texel or more, more on surfaces that turn from the light.
  float bias = uShadowTexelDepth * (1.5 + 3.0 * (1.0 - max(dot(n, toLight), 0.0)));
  // Past the far end of the map is behind every caster. One tap: the map's linear filter
  // compares the four texels around it (a software rasteriser pays for every further tap on
  // every pixel of the screen).
  float lit = texture(uShadowMap, vec3(p.xy * uShadowUvScale, min(p.z, 1.0) - bias));
  return mix(1.0, lit, uShadowStrength);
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

// Meshes up to this many vertices are drawn in batches.
constexpr size_t kBatchVertices = 256;

bool SphereOutside(const std::array<Vec4, 6>& planes, Vec3 center, float radius) {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3(p), center) + p.w < -radius) return true;
  return false;
}

}  // namespace

struct SceneRenderer::GpuMesh {
  std::weak_ptr<engine::Mesh> source;
  size_t vertexCount = 0;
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
  const engine::MeshData* data;  // the vertices, for drawing it in a batch
  bool batchable;                // small enough to be copied into a batch each frame
};

// Small meshes drawn with the same material go to the GPU together: their vertices, moved into
// the world, are copied into one stream each frame and drawn in one call. Dozens of wheel spokes,
// lamps and trim parts cost one draw instead of one each (a draw's fixed cost dwarfs copying a
// few dozen vertices).
struct SceneRenderer::Batch {
  GlVertexArray vao;
  GlBuffer vertices, indices;
  std::vector<float> v;
  std::vector<uint32_t> i;

  void Clear() {
    v.clear();
    i.clear();
  }
  // The indices of `sub` and the vertices of `data`, moved by `model`.
  void Append(const engine::MeshData& data, const engine::SubMesh& sub, const Mat4& model, bool normals) {
    const auto base = static_cast<uint32_t>(v.size() / 8);
    const glm::mat3 turn = normals ? glm::transpose(glm::inverse(glm::mat3(model))) : glm::mat3(1.0f);
    for (size_t k = 0; k < data.positions.size(); ++k) {
      Vec3 p = Vec3(model * Vec4(data.positions[k], 1.0f));
      Vec3 n = normals && k < data.normals.size() ? turn * data.normals[k] : Vec3(0, 1, 0);
      engine::Vec2 uv = k < data.uvs.size() ? data.uvs[k] : engine::Vec2(0.0f);
      v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    for (uint32_t k = 0; k < sub.indexCount; ++k) i.push_back(base + data.indices[sub.firstIndex + k]);
  }
  void Upload() {
    if (!vao) {
      vao = MakeVertexArray();
      vertices = MakeBuffer();
      indices = MakeBuffer();
      glBindVertexArray(vao.Get());
      glBindBuffer(GL_ARRAY_BUFFER, vertices.Get());
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.Get());
      SetMeshVertexLayout();
    }
    glBindVertexArray(vao.Get());
    glBindBuffer(GL_ARRAY_BUFFER, vertices.Get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(i.size() * sizeof(uint32_t)), i.data(), GL_STREAM_DRAW);
  }
};

struct SceneRenderer::Programs {
  GlProgram lit, depth, sky;
  struct {
    GLint model, viewProj, lightViewProj, normalMatrix, uvTransform, mainTex, shadowMap, color, isLit, cutoff,
        smoothness, metallic, lightDirection, lightColor, ambient, cameraPosition, shadows, shadowStrength,
        receiveShadows, shadowRect, shadowUvScale, shadowTexelDepth, fogMode, fogColor, fogParams;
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
  Vec4 shadowRect{0.0f};        // the casters' rectangle in the part of the map in use (0..1)
  float shadowUvScale = 1.0f;   // share of the map's side in use
  float shadowTexelDepth = 0.0f; // one texel's width in the map's depth units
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
          Loc(lit, "uReceiveShadows"), Loc(lit, "uShadowRect"),     Loc(lit, "uShadowUvScale"),
          Loc(lit, "uShadowTexelDepth"), Loc(lit, "uFogMode"),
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
  batch_ = std::make_unique<Batch>();
  shadowBatch_ = std::make_unique<Batch>();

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
  gpu->vertexCount = data.positions.size();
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
  SetMeshVertexLayout();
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
      const MaterialState& state = MaterialFor(m);
      const bool opaque = state.blend != engine::BlendMode::Transparent && state.blend != engine::BlendMode::Additive;
      out.push_back(DrawItem{mesh, &state, i, model, distance, r->receiveShadows, &r->mesh->Data(),
                             opaque && mesh->vertexCount <= kBatchVertices});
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

  // The part of the world that gets shadows: a square along the light around the stretch of the
  // view within the shadow distance, in light space (x, y across the light, z along it).
  const engine::Transform& eye = main->Owner()->GetTransform();
  const float radius = distance * 0.5f;
  const Vec3 dir = glm::normalize(frame.lightDirection);
  const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const Mat4 light = glm::lookAtLH(Vec3(0.0f) - dir, Vec3(0.0f), up);
  const Vec3 reach = Vec3(light * Vec4(eye.Position() + eye.Forward() * radius, 1.0f));
  const engine::Vec2 regionLo = engine::Vec2(reach) - radius, regionHi = engine::Vec2(reach) + radius;

  // The casters in it, and the box around them.
  struct Caster {
    const engine::Renderer* renderer;
    bool twoSided;
  };
  std::vector<Caster> casters;
  Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (engine::Renderer* r : engine.GetService<engine::RenderWorld>().Renderers()) {
    if (!r->IsVisible() || !r->castShadows || r->Kind() != engine::RendererKind::Mesh || !r->mesh) continue;
    if (r->sharedMaterials.size() == 1 && r->sharedMaterials[0] && r->sharedMaterials[0]->IsTransparent()) continue;
    const Mat4& model = r->Owner()->GetTransform().LocalToWorld();
    bool twoSided = false;
    for (const auto& m : r->sharedMaterials)
      if (m && MaterialFor(m).doubleSided) twoSided = true;
    // A one-sided plane facing the light has nothing but lit faces: it casts nothing.
    if (!twoSided && r->mesh->Kind() == engine::MeshKind::Plane && glm::dot(Vec3(model[1]), dir) < 0.0f) continue;
    engine::Bounds wb = r->WorldBounds();
    Vec3 clo(std::numeric_limits<float>::max()), chi(std::numeric_limits<float>::lowest());
    for (int corner = 0; corner < 8; ++corner) {
      Vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
      Vec3 p = Vec3(light * Vec4(wb.center + wb.extents * sign, 1.0f));
      clo = glm::min(clo, p);
      chi = glm::max(chi, p);
    }
    if (chi.x < regionLo.x || clo.x > regionHi.x || chi.y < regionLo.y || clo.y > regionHi.y) continue;
    casters.push_back({r, twoSided});
    lo = glm::min(lo, clo);
    hi = glm::max(hi, chi);
  }
  stats_.shadowResolution = size;
  stats_.shadowDraws = 0;
  if (casters.empty()) return;  // nothing casts a shadow: the colour pass skips the lookups
  lo = Vec3(glm::max(engine::Vec2(lo), regionLo), lo.z);
  hi = Vec3(glm::min(engine::Vec2(hi), regionHi), hi.z);

  // The map covers the casters' box, its half side a power of two metres so the texel size stays
  // put while they move, and its centre on whole texels so the shadows do not crawl. Texels finer
  // than a centimetre buy nothing on screen: a small box uses only a corner of the map, and only
  // that corner is cleared and drawn.
  float half = 1.0f;
  while (half < 0.5f * std::max(hi.x - lo.x, hi.y - lo.y) + 0.1f && half < radius) half *= 2.0f;
  half = std::min(half, radius);
  const float texel = std::max(2.0f * half / static_cast<float>(size), 0.01f);
  const int used = std::clamp(static_cast<int>(std::ceil(2.0f * half / texel)), 16, size);
  half = 0.5f * texel * static_cast<float>(used);
  engine::Vec2 centre = 0.5f * (engine::Vec2(lo) + engine::Vec2(hi));
  centre = glm::floor(centre / texel) * texel;
  // Depth from just before the nearest caster; anything past the far end lies behind them all.
  const float nearZ = lo.z - 1.0f, farZ = hi.z + 1.0f;
  const Mat4 proj = glm::orthoLH_NO(centre.x - half, centre.x + half, centre.y - half, centre.y + half, nearZ, farZ);
  frame.lightViewProj = proj * light;
  frame.shadowUvScale = static_cast<float>(used) / static_cast<float>(size);
  frame.shadowTexelDepth = texel / (farZ - nearZ);

  // Only the casters' own rectangle (with two texels to spare) is cleared and drawn, and only the
  // pixels that fall inside it look the map up.
  auto texelOf = [&](float x, float c) { return (x - (c - half)) / texel; };
  int x0 = std::max(static_cast<int>(std::floor(texelOf(lo.x, centre.x))) - 2, 0);
  int y0 = std::max(static_cast<int>(std::floor(texelOf(lo.y, centre.y))) - 2, 0);
  int x1 = std::min(static_cast<int>(std::ceil(texelOf(hi.x, centre.x))) + 2, used);
  int y1 = std::min(static_cast<int>(std::ceil(texelOf(hi.y, centre.y))) + 2, used);
  if (x1 - x0 < 3 || y1 - y0 < 3) return;
  const float inv = 1.0f / static_cast<float>(used);
  frame.shadowRect = Vec4(static_cast<float>(x0 + 1) * inv, static_cast<float>(y0 + 1) * inv,
                          static_cast<float>(x1 - 1) * inv, static_cast<float>(y1 - 1) * inv);

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.Get());
  glViewport(0, 0, used, used);
  glScissor(x0, y0, x1 - x0, y1 - y0);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Only the faces turned away from the light go into the map: a closed shape casts the same
  // shadow, its lit faces do not shadow themselves, and the ground (one-sided, facing the sun)
  // costs nothing here. Double-sided materials keep both faces.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  bool culling = true;
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(programs_->depth.Get());
  glUniformMatrix4fv(programs_->depthLightViewProj, 1, GL_FALSE, glm::value_ptr(frame.lightViewProj));
  int draws = 0;
  auto setCulling = [&](bool twoSided) {
    if (twoSided != culling) return;
    culling = !twoSided;
    if (culling)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
  };
  // Small casters go in one batch per face setting (one-sided first); the others one by one.
  shadowBatch_->Clear();
  uint32_t oneSidedIndices = 0;
  for (bool twoSided : {false, true}) {
    for (const Caster& c : casters) {
      if (c.twoSided != twoSided || MeshFor(c.renderer->mesh)->vertexCount > kBatchVertices) continue;
      const engine::MeshData& data = c.renderer->mesh->Data();
      const Mat4& model = c.renderer->Owner()->GetTransform().LocalToWorld();
      for (const engine::SubMesh& sm : MeshFor(c.renderer->mesh)->subMeshes) shadowBatch_->Append(data, sm, model, false);
    }
    if (!twoSided) oneSidedIndices = static_cast<uint32_t>(shadowBatch_->i.size());
  }
  glUniformMatrix4fv(programs_->depthModel, 1, GL_FALSE, glm::value_ptr(Mat4(1.0f)));
  if (!shadowBatch_->i.empty()) {
    shadowBatch_->Upload();
    const uint32_t counts[2] = {oneSidedIndices, static_cast<uint32_t>(shadowBatch_->i.size()) - oneSidedIndices};
    for (int k = 0; k < 2; ++k) {
      if (counts[k] == 0) continue;
      setCulling(k == 1);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(counts[k]), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(k == 0 ? 0 : oneSidedIndices) * sizeof(uint32_t)));
      ++draws;
    }
  }
  const GpuMesh* bound = nullptr;
  for (const Caster& c : casters) {
    GpuMesh* mesh = MeshFor(c.renderer->mesh);
    if (mesh->vertexCount <= kBatchVertices) continue;
    setCulling(c.twoSided);
    glUniformMatrix4fv(programs_->depthModel, 1, GL_FALSE, glm::value_ptr(c.renderer->Owner()->GetTransform().LocalToWorld()));
    if (mesh != bound) {
      bound = mesh;
      glBindVertexArray(mesh->vao.Get());
    }
    for (const engine::SubMesh& sm : mesh->subMeshes) {
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(sm.firstIndex) * sizeof(uint32_t)));
      ++draws;
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_SCISSOR_TEST);
  glDepthFunc(GL_LEQUAL);
  stats_.shadowDraws = draws;
  frame.shadows = true;
}

void SceneRenderer::DrawSky(const Frame& frame, const Mat4& viewProj) {
  const engine::RenderSettings& rs = *frame.settings;
  // Drawn after the opaque pass on the far plane: only the pixels nothing covers pay for it.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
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
      case engine::ClearMode::Sky: glClear(GL_DEPTH_BUFFER_BIT); break;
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
      if (a->material != b->material) return a->material < b->material;
      if (a->receiveShadows != b->receiveShadows) return a->receiveShadows;
      if (a->batchable != b->batchable) return a->batchable;
      return a->mesh < b->mesh;
    });
    // Runs of small opaque meshes with one material and one shadow setting become one draw each.
    struct Run {
      std::vector<DrawItem*>::const_iterator first;
      size_t count;
      uint32_t firstIndex, indexCount;  // in the batch (count > 1)
    };
    std::vector<Run> runs;
    batch_->Clear();
    for (auto it = opaque.cbegin(); it != opaque.cend();) {
      auto end = it + 1;
      if ((*it)->batchable)
        while (end != opaque.cend() && (*end)->batchable && (*end)->material == (*it)->material &&
               (*end)->receiveShadows == (*it)->receiveShadows)
          ++end;
      Run run{it, static_cast<size_t>(end - it), 0, 0};
      if (run.count > 1) {
        run.firstIndex = static_cast<uint32_t>(batch_->i.size());
        for (auto k = it; k != end; ++k)
          batch_->Append(*(*k)->data, (*k)->mesh->subMeshes[(*k)->subMesh], (*k)->model, true);
        run.indexCount = static_cast<uint32_t>(batch_->i.size()) - run.firstIndex;
      }
      runs.push_back(run);
      it = end;
    }
    if (!batch_->i.empty()) batch_->Upload();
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
    glUniform4f(P.u.shadowRect, frame.shadowRect.x, frame.shadowRect.y, frame.shadowRect.z, frame.shadowRect.w);
    glUniform1f(P.u.shadowUvScale, frame.shadowUvScale);
    glUniform1f(P.u.shadowTexelDepth, frame.shadowTexelDepth);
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
    GLuint boundVao = 0;
    auto useMaterial = [&](const MaterialState& m, bool blended) {
      if (&m == bound) return;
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
    };
    auto draw = [&](GLuint vao, const Mat4& model, bool receiveShadows, uint32_t firstIndex, uint32_t count) {
      if (vao != boundVao) {
        boundVao = vao;
        glBindVertexArray(vao);
      }
      glUniformMatrix4fv(P.u.model, 1, GL_FALSE, glm::value_ptr(model));
      glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
      glUniformMatrix3fv(P.u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
      glUniform1i(P.u.receiveShadows, receiveShadows ? 1 : 0);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(firstIndex) * sizeof(uint32_t)));
      ++stats_.drawCalls;
    };
    auto drawItem = [&](const DrawItem& item, bool blended) {
      useMaterial(*item.material, blended);
      const engine::SubMesh& sm = item.mesh->subMeshes[item.subMesh];
      draw(item.mesh->vao.Get(), item.model, item.receiveShadows, sm.firstIndex, sm.indexCount);
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const Run& run : runs) {
      const DrawItem& first = **run.first;
      if (run.count == 1) {
        drawItem(first, false);
        continue;
      }
      useMaterial(*first.material, false);
      draw(batch_->vao.Get(), Mat4(1.0f), first.receiveShadows, run.firstIndex, run.indexCount);
    }
    if (camera->clearMode == engine::ClearMode::Sky) {
      DrawSky(frame, viewProj);
      glUseProgram(P.lit.Get());
      boundVao = 0;
    }
    bound = nullptr;
    glDepthMask(GL_FALSE);
    for (const DrawItem* item : transparent) drawItem(*item, true);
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
