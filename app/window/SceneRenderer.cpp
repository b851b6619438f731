/*
 * Draws the view of each live camera into a given framebuffer with OpenGL. Draw runs the frame: it
 * picks a directional light, runs ShadowPass, then per camera has Collect cull the renderers into
 * draw items, sorts and batches the opaque ones, fills the gaps with sky and ends with blended
 * items and world text. Meshes, textures, materials and shader variants get GPU-side entries on
 * first use, kept in caches; those keyed by address also hold a weak reference to tell a reused
 * address from the same object. Init must come first with a current GL context; without it Draw
 * only clears the target.
 */
#include "app/window/SceneRenderer.h"

#include "app/window/SceneRendererParts.h"
#include "app/window/Shaders.h"
#include "app/window/WorldTextPass.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Lod.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Quality.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

#include <fmt/format.h>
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

// Describes vertices of 8 floats (32 bytes): position at byte 0, normal at 12, texture coordinates
// at 24. It applies to the vertex array and array buffer bound at the call, and must match the
// order in which MeshFor interleaves the data.
void SetMeshVertexLayout() {
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
}

namespace {

// Gives -1 for a uniform that a variant does not use. OpenGL ignores writes to -1, so callers can
// set the full list for any variant.
GLint Loc(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

void SetColor3(GLint loc, const Color& c) { glUniform3f(loc, c.r, c.g, c.b); }

// Radius of a sphere through the corners of the box, taking the extents as half sizes: (3, 4, 12)
// gives 13.
float Radius(const engine::Bounds& b) { return glm::length(b.extents); }

// Planes of a view-projection (OpenGL clip space): a sphere is outside when it lies wholly behind one.
std::array<Vec4, 6> FrustumPlanes(const Mat4& m) {
  // glm stores columns first, so a row has to be gathered across the four columns.
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  // A clip-space point is inside when -w <= x <= w, and likewise for y and z. Each inequality is
  // one plane: x >= -w becomes row 3 + row 0.
  std::array<Vec4, 6> planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                                row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  // Scaled to a unit normal so the plane equation gives a distance in world units, which
  // SphereOutside can compare with a radius.
  for (Vec4& p : planes) p /= glm::length(Vec3(p));
  return planes;
}

// With radius 2, a centre 1.5 behind a plane is kept and one 2.5 behind is dropped. A sphere near
// a corner of the frustum may pass although it is out of view; that costs a draw but loses nothing
// visible.
bool SphereOutside(const std::array<Vec4, 6>& planes, Vec3 center, float radius) {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3(p), center) + p.w < -radius) return true;
  return false;
}

}  // namespace

// Defined here, where the types behind the unique_ptr members are complete, as deleting them
// requires.
SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

// Makes the containers and small shared objects only. Shader programs are built when first needed,
// by LitFor and the two Ensure methods.
bool SceneRenderer::Init() {
  programs_ = std::make_unique<Programs>();
  worldText_ = std::make_unique<WorldTextPass>();
  batch_ = std::make_unique<Batch>();
  shadowBatch_ = std::make_unique<Batch>();

  // A single white pixel that TextureFor returns for a missing texture, so a material without one
  // needs no separate shader path.
  white_ = MakeTexture();
  const uint8_t white[4] = {255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_2D, white_.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter expects mipmaps; without them the texture would be incomplete and
  // not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The sky triangle has no vertex attributes, but a core profile still needs some vertex array
  // bound to draw.
  emptyVao_ = MakeVertexArray();
  CheckGl("scene renderer set-up");
  return true;
}

// Finds or builds the shader for a packed set of features: bit 0 lit, bits 1-3 shadow taps, bits
// 4-5 fog, bit 6 detail, bit 7 cutout. Key 0x19 unpacks to lit, (0x19 >> 1) & 7 = 4 taps and fog
// mode 1. The layout has to agree with LitVariant::Key.
SceneRenderer::LitProgram* SceneRenderer::LitFor(uint32_t key) {
  auto& slot = lit_[key];
  // A slot without a program records a failed build, so the variant is not compiled again each
  // frame.
  if (slot) return slot->program ? slot.get() : nullptr;
  slot = std::make_unique<LitProgram>();
  LitVariant v;
  v.lit = key & 1u;
  v.shadowTaps = static_cast<int>((key >> 1) & 7u);
  v.fog = static_cast<int>((key >> 4) & 3u);
  v.detail = (key >> 6) & 1u;
  v.cutout = (key >> 7) & 1u;
  const std::string name = fmt::format("surface {:#x}", key);
  slot->program = BuildProgram(name.c_str(), LitVertexSource(v).c_str(), LitFragmentSource(v).c_str());
  if (!slot->program) return nullptr;  // logged by BuildProgram; never tried again
  ++stats_.programsBuilt;
  const GLuint p = slot->program.Get();
  // Filled by position: the names must stay in the order of the fields they initialise.
  slot->u = {Loc(p, "uModel"),           Loc(p, "uViewProj"),        Loc(p, "uLightViewProj"),
             Loc(p, "uNormalMatrix"),    Loc(p, "uUvTransform"),     Loc(p, "uColor"),
             Loc(p, "uCutoff"),          Loc(p, "uSmoothness"),      Loc(p, "uMetallic"),
             Loc(p, "uLightDirection"),  Loc(p, "uLightColor"),      Loc(p, "uAmbient"),
             Loc(p, "uCameraPosition"),  Loc(p, "uShadowStrength"),  Loc(p, "uShadowRect"),
             Loc(p, "uShadowUvScale"),   Loc(p, "uShadowTexelDepth"), Loc(p, "uShadowTexel"),
             Loc(p, "uShadowNormalOffset"), Loc(p, "uFogColor"),    Loc(p, "uFogParams"),
             Loc(p, "uDetailScale"),     Loc(p, "uEmission")};
  // Uniform writes go to the program in use. The texture units are fixed for the program's life,
  // so setting them once is enough; Draw binds the main texture to 0, the shadow map to 1 and the
  // detail texture to 2.
  glUseProgram(p);
  glUniform1i(Loc(p, "uMainTex"), 0);
  glUniform1i(Loc(p, "uShadowMap"), 1);
  glUniform1i(Loc(p, "uDetailTex"), 2);
  return slot.get();
}

bool SceneRenderer::EnsureDepthProgram() {
  Programs& P = *programs_;
  // Set before the build, so a failure is final and later calls just return false.
  if (!P.depthTried) {
    P.depthTried = true;
    P.depth = BuildProgram("shadow depth", kDepthVertex, kDepthFragment);
    if (P.depth) {
      P.depthLightViewProj = Loc(P.depth.Get(), "uLightViewProj");
      P.depthModel = Loc(P.depth.Get(), "uModel");
    }
  }
  return static_cast<bool>(P.depth);
}

// Built once in the same way as the depth program. When it fails, DrawSky returns early and the
// pixels keep the colour already in the target.
bool SceneRenderer::EnsureSkyProgram() {
  Programs& P = *programs_;
  if (!P.skyTried) {
    P.skyTried = true;
    P.sky = BuildProgram("sky", kSkyVertex, kSkyFragment);
    if (P.sky) {
      const GLuint sky = P.sky.Get();
      P.skyCorners = Loc(sky, "uCorners");
      P.skyTop = Loc(sky, "uTop");
      P.skyHorizon = Loc(sky, "uHorizon");
      P.skyGround = Loc(sky, "uGround");
      P.skySun = Loc(sky, "uSunDirection");
      P.skySunColor = Loc(sky, "uSunColor");
      P.skyFog = Loc(sky, "uFog");
      P.skyFogColor = Loc(sky, "uFogColor");
    }
  }
  return static_cast<bool>(P.sky);
}

// Returns the GPU copy of a mesh, uploading it on first sight. A new mesh can be allocated at the
// address of a freed one, so the entry counts only if its weak reference still leads to this very
// mesh.
SceneRenderer::GpuMesh* SceneRenderer::MeshFor(const std::shared_ptr<engine::Mesh>& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end() && it->second->source.lock() == mesh) return it->second.get();
  const engine::MeshData& data = mesh->Data();
  auto gpu = std::make_unique<GpuMesh>();
  gpu->source = mesh;
  // A running number shared with the materials, used by Draw as a sort key that does not depend on
  // memory addresses.
  gpu->order = ++firstSeen_;
  gpu->subMeshes = data.subMeshes;
  gpu->vertexCount = data.positions.size();
  // A mesh without submeshes becomes one that spans all its indices, so Collect need not treat it
  // apart. With no indices either, it yields no draw items.
  if (gpu->subMeshes.empty() && !data.indices.empty())
    gpu->subMeshes.push_back({0, static_cast<uint32_t>(data.indices.size())});
  std::vector<float> interleaved;
  interleaved.reserve(data.positions.size() * 8);
  for (size_t i = 0; i < data.positions.size(); ++i) {
    const Vec3& p = data.positions[i];
    // Short or missing arrays are filled in: normals point up and texture coordinates are zero, so
    // each vertex still has its 8 floats.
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
  // The vertex array records this binding, so it must be bound now and unbound afterwards, before
  // another index buffer could replace this one in it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->indices.Get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  SetMeshVertexLayout();
  glBindVertexArray(0);
  ++stats_.meshUploads;
  // The map owns the object through a unique_ptr, so this pointer stays good when the map grows,
  // and draw items can hold it for the pass.
  GpuMesh* raw = gpu.get();
  meshes_[mesh.get()] = std::move(gpu);
  return raw;
}

// Returns the GL texture for an image, uploading it when it is new or its version has changed. The
// caller must bind the result: a hit returns without binding, and an upload binds on whichever
// unit is active.
GLuint SceneRenderer::TextureFor(const std::shared_ptr<engine::Texture>& texture, int mipDrop) {
  if (!texture) return white_.Get();
  auto& slot = textures_[texture.get()];
  // Lower quality levels sample from smaller mip levels: the pixels stay, only the first level moves.
  auto baseLevel = [&] {
    // The longer side gives the last mip level: 1024x512 gives 10, and a drop of 2 samples from
    // 256x128 down. A drop beyond the last level stops there, and a texture without mipmaps stays
    // at level 0.
    const int levels = static_cast<int>(std::floor(std::log2(std::max(texture->Width(), texture->Height()))));
    return texture->mipmaps ? std::clamp(mipDrop, 0, std::max(levels, 0)) : 0;
  };
  // Pixels are current, so at most the quality level has changed, which takes one parameter and no
  // upload.
  if (slot && slot->source.lock() == texture && slot->version == texture->Version()) {
    if (slot->mipDrop != mipDrop) {
      glBindTexture(GL_TEXTURE_2D, slot->texture.Get());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, baseLevel());
      slot->mipDrop = mipDrop;
    }
    return slot->texture.Get();
  }
  // A new version of the same texture reuses its GL object; only a different texture at this
  // address gets a fresh one.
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
    // Trilinear filtering blends two mips for every lookup: a software rasteriser pays about half
    // again per textured pixel for a change hardly seen with the grain of the kit's surfaces, so
    // the nearest mip is filtered alone.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, baseLevel());
  slot->version = texture->Version();
  slot->mipDrop = mipDrop;
  ++stats_.textureUploads;
  return slot->texture.Get();
}

// Keeps a flat copy of a material's settings, read again only when its version changes. The
// refresh is done in place, so the address and order stay the same and Draw can compare materials
// by pointer.
const SceneRenderer::MaterialState& SceneRenderer::MaterialFor(const std::shared_ptr<engine::Material>& material) {
  auto& slot = materials_[material.get()];
  if (slot && slot->source.lock() == material && slot->version == material->Version()) return *slot;
  if (!slot || slot->source.lock() != material) {
    slot = std::make_unique<MaterialState>();
    slot->source = material;
    slot->order = ++firstSeen_;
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
  // -1 means no cutout; Collect picks the cutout variant for values of 0 and up.
  s.cutoff = s.blend == engine::BlendMode::Cutout ? material->GetFloat("_Cutoff", 0.5f) : -1.0f;
  s.smoothness = material->Smoothness();
  s.metallic = material->Metallic();
  // Black unless the keyword is on, so the colour can stay set on the material without showing.
  s.emission = material->IsKeywordEnabled("_EMISSION") ? material->GetColor("_EmissionColor") : Color{0, 0, 0, 1};
  s.detailTexture = material->GetTexture("_DetailTex");
  // 0 also stands for no detail texture: it selects the variant in Collect and skips the binding
  // in Draw. Only the x scale is used.
  s.detailScale = s.detailTexture ? material->GetTextureScale("_DetailTex").x : 0.0f;
  ++stats_.materialRefreshes;
  return s;
}

// Fills `out` with one item per visible submesh for one camera. Items point into the mesh and
// material caches and at the mesh data, so they are good only for the pass they were collected
// for.
void SceneRenderer::Collect(engine::Engine& engine, const Frame& frame, const engine::Camera& camera,
                            const std::array<Vec4, 6>& planes, float farClip, std::vector<DrawItem>& out) {
  // Made on the first call and shared by the renderers that have no materials at all.
  static const std::shared_ptr<engine::Material> fallback = [] {
    auto m = std::make_shared<engine::Material>("Default-Material");
    m->SetColor(Color{0.8f, 0.8f, 0.8f, 1.0f});
    return m;
  }();
  out.clear();
  const auto& quality = engine.GetService<engine::Quality>();
  Vec3 eye = camera.Owner()->GetTransform().Position();
  for (engine::Renderer* r : engine.GetService<engine::RenderWorld>().Renderers()) {
    if (!r->IsVisible() || r->Kind() != engine::RendererKind::Mesh || !r->mesh) continue;
    // Layers are bits of the camera's mask: layer 3 tests the value 8. The & 31 keeps the shift
    // within 32 bits.
    if ((camera.layerMask & (1u << (r->Owner()->Layer() & 31))) == 0) continue;
    // Frustum and draw-distance culling on the renderer's world bounds.
    engine::Bounds wb = r->WorldBounds();
    // Taking off the radius gives the nearest point of the sphere: a centre at 110 with radius 15
    // is still drawn when the far clip is 100, since 110 - 15 = 95.
    float distance = glm::length(wb.center - eye);
    if (distance - Radius(wb) > farClip || SphereOutside(planes, wb.center, Radius(wb))) {
      ++stats_.culled;
      continue;
    }
    // Asked only after culling, so a renderer out of view counts as culled and not as dropped by
    // its level of detail.
    if (engine::LodDrops(*r, eye, quality)) {
      ++stats_.lodDropped;
      continue;
    }
    GpuMesh* mesh = MeshFor(r->mesh);
    const Mat4& model = r->Owner()->GetTransform().LocalToWorld();
    // Large needs more vertices than a batch takes, and batchable needs at most that many, so no
    // item is both.
    const bool large = Radius(wb) > kLargeRadius && mesh->vertexCount > kBatchVertices;
    for (uint32_t i = 0; i < mesh->subMeshes.size(); ++i) {
      // No materials at all means the fallback; a list shorter than the submeshes leaves the rest
      // null, and those are skipped.
      std::shared_ptr<engine::Material> m;
      if (r->sharedMaterials.empty())
        m = fallback;
      else if (i < r->sharedMaterials.size())
        m = r->sharedMaterials[i];
      if (!m) continue;  // an empty slot draws nothing
      const MaterialState& state = MaterialFor(m);
      const bool opaque = state.blend != engine::BlendMode::Transparent && state.blend != engine::BlendMode::Additive;
      // Only the features that this surface and frame use go into the key, so an unlit surface or
      // one that takes no shadows gets a shader with 0 taps.
      LitVariant v;
      v.lit = state.lit;
      v.shadowTaps = state.lit && frame.shadows && r->receiveShadows ? frame.shadowTaps : 0;
      v.fog = frame.fogMode;
      v.detail = state.detailScale > 0.0f;
      v.cutout = state.cutoff >= 0.0f;
      out.push_back(DrawItem{mesh, &state, v.Key(), i, model, distance, r->receiveShadows, &r->mesh->Data(),
                             opaque && mesh->vertexCount <= kBatchVertices, opaque && large});
    }
  }
}

// Fills uncovered pixels with the sky. It leaves its own program and vertex array bound and
// culling off, so the caller has to forget what it had cached.
void SceneRenderer::DrawSky(const Frame& frame, const Mat4& viewProj) {
  if (!EnsureSkyProgram()) return;
  const engine::RenderSettings& rs = *frame.settings;
  const Programs& P = *programs_;
  // Drawn after the opaque pass on the far plane: only the pixels nothing covers pay for it.
  glEnable(GL_DEPTH_TEST);
  // The sky lies at the depth the buffer was cleared to, so a strict test would reject it
  // everywhere.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(P.sky.Get());
  // The view directions at the corners of the screen-covering triangle, one unit along the view.
  const Mat4 inverse = glm::inverse(viewProj);
  std::array<Vec3, 3> corners;
  // One triangle reaching to 3 covers the whole -1..1 square, with no seam across the middle.
  const engine::Vec2 ndc[3] = {{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}};
  const Vec4 nearCentre = inverse * Vec4(0.0f, 0.0f, -1.0f, 1.0f), farCentre = inverse * Vec4(0.0f, 0.0f, 1.0f, 1.0f);
  const Vec3 axis = glm::normalize(Vec3(farCentre) / farCentre.w - Vec3(nearCentre) / nearCentre.w);
  for (int i = 0; i < 3; ++i) {
    const Vec4 n = inverse * Vec4(ndc[i], -1.0f, 1.0f), f = inverse * Vec4(ndc[i], 1.0f, 1.0f);
    // Far point minus near point cancels the eye position and leaves a pure direction.
    const Vec3 d = Vec3(f) / f.w - Vec3(n) / n.w;
    // Dividing by the length along the view axis puts the three corners on one plane a unit ahead,
    // so plain interpolation across the triangle gives the right direction at each pixel. The
    // small floor avoids a division by zero.
    corners[static_cast<size_t>(i)] = d / std::max(glm::dot(d, axis), 1e-6f);
  }
  glUniform3fv(P.skyCorners, 3, glm::value_ptr(corners[0]));
  SetColor3(P.skyTop, rs.skyTopColor);
  SetColor3(P.skyHorizon, rs.skyHorizonColor);
  SetColor3(P.skyGround, rs.skyGroundColor);
  // Without a sun the glow's direction is zero: nothing is added.
  Vec3 sun = frame.light ? -glm::normalize(frame.lightDirection) : Vec3(0.0f);
  glUniform3f(P.skySun, sun.x, sun.y, sun.z);
  SetColor3(P.skySunColor, frame.lightColor);
  glUniform1i(P.skyFog, rs.fog ? 1 : 0);
  SetColor3(P.skyFogColor, rs.fogColor);
  glBindVertexArray(emptyVao_.Get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
}

// Draws one frame into `target`. The clear comes before the early return, so the target holds the
// horizon colour even with no cameras.
void SceneRenderer::Draw(engine::Engine& engine, GLuint target, int width, int height) {
  ++frames_;
  // These count one frame; uploads, refreshes and built programs keep adding up across frames.
  stats_.cameras = stats_.drawCalls = stats_.culled = stats_.shadowDraws = stats_.lodDropped = 0;
  auto& settings = engine.GetService<engine::RenderSettings>();
  auto& quality = engine.GetService<engine::Quality>();
  // Done before the frame takes pointers to cache entries, which pruning could otherwise leave
  // dangling.
  if (frames_ % 300 == 0) Prune();
  // glClear obeys both the scissor box and the depth mask, so one must be off and the other on for
  // the whole target to be cleared.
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
  // 0 is no fog, 1 linear, 2 exponential and 3 the remaining mode; the value fits the two fog bits
  // of the variant key.
  frame.fogMode = !settings.fog ? 0
                  : settings.fogMode == engine::FogMode::Linear      ? 1
                  : settings.fogMode == engine::FogMode::Exponential ? 2
                                                                     : 3;
  stats_.drawDistance = frame.drawDistance;
  // The sun named in the settings wins if it is live and directional; otherwise the first
  // directional light in the world is taken. With neither, the frame has no light.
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
  // Runs once for all cameras, which is why each of them binds the target and sets its viewport
  // again below.
  ShadowPass(engine, frame);

  std::vector<DrawItem> items;
  for (engine::Camera* camera : cameras) {
    ++stats_.cameras;
    const engine::Rect& vp = camera->viewport;
    // The edges are rounded, not the sizes, so neighbours meet exactly: on a width of 1001, halves
    // give 0..501 and 501..1001. Edges outside the target are clamped, and a rectangle left empty
    // skips its camera.
    int x0 = static_cast<int>(std::lround(std::clamp(vp.x, 0.0f, 1.0f) * static_cast<float>(width)));
    int y0 = static_cast<int>(std::lround(std::clamp(vp.y, 0.0f, 1.0f) * static_cast<float>(height)));
    int x1 = static_cast<int>(std::lround(std::clamp(vp.x + vp.width, 0.0f, 1.0f) * static_cast<float>(width)));
    int y1 = static_cast<int>(std::lround(std::clamp(vp.y + vp.height, 0.0f, 1.0f) * static_cast<float>(height)));
    if (x1 <= x0 || y1 <= y0) continue;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(x0, y0, x1 - x0, y1 - y0);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    // glClear ignores the viewport, so the scissor box is what keeps one camera's clear out of
    // another's area.
    glEnable(GL_SCISSOR_TEST);

    const engine::Transform& eyeTransform = camera->Owner()->GetTransform();
    Vec3 eye = eyeTransform.Position();
    float aspect = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
    // The projection needs a near plane above 0 and a far plane beyond it. The quality's draw
    // distance may pull the far plane in, but it stays at least 1% past the near one.
    float nearClip = std::max(camera->nearClip, 0.001f);
    float farClip = std::max(std::min(camera->farClip, frame.drawDistance), nearClip * 1.01f);
    Mat4 view = camera->ViewMatrix();
    // Left-handed, with depth from -1 to 1, the range that FrustumPlanes and DrawSky assume.
    Mat4 proj = glm::perspectiveLH_NO(glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f)), aspect, nearClip,
                                      farClip);
    Mat4 viewProj = proj * view;

    switch (camera->clearMode) {
      // Colour is left alone here because the sky pass covers the uncovered pixels later.
      case engine::ClearMode::Sky: glClear(GL_DEPTH_BUFFER_BIT); break;
      case engine::ClearMode::SolidColor:
        glClearColor(camera->clearColor.r, camera->clearColor.g, camera->clearColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case engine::ClearMode::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
      case engine::ClearMode::Nothing: break;
    }

    Collect(engine, frame, *camera, FrustumPlanes(viewProj), farClip, items);
    // These point into `items`, which must not grow or be cleared until the camera is done.
    std::vector<DrawItem*> opaque, transparent;
    for (DrawItem& item : items) {
      if (item.material->blend == engine::BlendMode::Transparent || item.material->blend == engine::BlendMode::Additive)
        transparent.push_back(&item);
      else
        opaque.push_back(&item);
    }
    // Ground-sized surfaces go last, so the pixels the car and the props cover are never shaded
    // for the ground under them; the rest by program, then material, so runs share both.
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem* a, const DrawItem* b) {
      if (a->material->queue != b->material->queue) return a->material->queue < b->material->queue;
      // True when only b is large, which puts a first.
      if (a->large != b->large) return b->large;
      if (a->program != b->program) return a->program < b->program;
      // By first sight, not by address: surfaces at equal depth (paint far off) then cover each
      // other the same way in every run.
      if (a->material != b->material) return a->material->order < b->material->order;
      // Keeps the batchable items of a material next to each other, since a run ends at the first
      // item that cannot join.
      if (a->batchable != b->batchable) return a->batchable;
      return a->mesh->order < b->mesh->order;
    });
    // Runs of small opaque meshes with one material and one program become one draw each.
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
               (*end)->program == (*it)->program)
          ++end;
      // A run of one is drawn from its mesh's own buffers; only longer runs are copied into the
      // batch.
      Run run{it, static_cast<size_t>(end - it), 0, 0};
      if (run.count > 1) {
        // All runs of a camera share one index list, uploaded once after the loop. If the first
        // run adds 300 indices, the second starts at 300.
        run.firstIndex = static_cast<uint32_t>(batch_->i.size());
        for (auto k = it; k != end; ++k)
          batch_->Append(*(*k)->data, (*k)->mesh->subMeshes[(*k)->subMesh], (*k)->model, true);
        run.indexCount = static_cast<uint32_t>(batch_->i.size()) - run.firstIndex;
      }
      runs.push_back(run);
      it = end;
    }
    if (!batch_->i.empty()) batch_->Upload();
    // Blended surfaces go from far to near within a queue, by the distance to the centre of their
    // bounds, as blending depends on what is already behind them.
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem* a, const DrawItem* b) {
      if (a->material->queue != b->material->queue) return a->material->queue < b->material->queue;
      return a->distance > b->distance;
    });

    // A new number for each camera tells useProgram which programs still hold the previous
    // camera's values.
    ++passes_;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, frame.shadows ? shadowMap_.Get() : 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CCW);

    LitProgram* program = nullptr;
    // Variant keys use only the low 8 bits, so this matches none and the first item loads its
    // program.
    uint32_t programKey = ~0u;
    const MaterialState* bound = nullptr;
    GLuint boundVao = 0;
    // The program of a variant, with what stays the same over the pass set the first time it is
    // used in it. Null when the variant does not compile.
    auto useProgram = [&](uint32_t key) -> LitProgram* {
      if (key == programKey) return program;
      programKey = key;
      // Material uniforms belong to a program, so they must be sent again after a switch, even for
      // the same material.
      bound = nullptr;
      program = LitFor(key);
      if (!program) return nullptr;
      glUseProgram(program->program.Get());
      // Uniforms persist in a program, so coming back to it within the same pass needs no second
      // upload.
      if (program->pass == passes_) return program;
      program->pass = passes_;
      const auto& u = program->u;
      glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
      glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, glm::value_ptr(frame.lightViewProj));
      glUniform3f(u.lightDirection, frame.lightDirection.x, frame.lightDirection.y, frame.lightDirection.z);
      SetColor3(u.lightColor, frame.lightColor);
      SetColor3(u.ambient, settings.ambientColor);
      glUniform3f(u.cameraPosition, eye.x, eye.y, eye.z);
      glUniform1f(u.shadowStrength, frame.shadowStrength);
      glUniform4f(u.shadowRect, frame.shadowRect.x, frame.shadowRect.y, frame.shadowRect.z, frame.shadowRect.w);
      glUniform1f(u.shadowUvScale, frame.shadowUvScale);
      glUniform1f(u.shadowTexelDepth, frame.shadowTexelDepth);
      glUniform1f(u.shadowTexel, frame.shadowTexelSize);
      // The offset is 1.2 shadow texels measured in world units, so it follows the resolution of
      // the shadow map; without shadows it is zero.
      glUniform1f(u.shadowNormalOffset, frame.shadows ? frame.shadowTexelWorld * 1.2f : 0.0f);
      SetColor3(u.fogColor, settings.fogColor);
      glUniform3f(u.fogParams, settings.fogDensity, settings.fogStart, settings.fogEnd);
      return program;
    };
    // Needs a successful useProgram just before, as it writes to that program's uniforms.
    auto useMaterial = [&](const MaterialState& m, bool blended) {
      if (&m == bound) return;
      bound = &m;
      const auto& u = program->u;
      if (m.detailScale > 0.0f) {
        // The unit is chosen before TextureFor runs, since an upload binds to the active one. Unit
        // 0 is restored for the main texture below.
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, TextureFor(m.detailTexture, frame.mipDrop));
        glActiveTexture(GL_TEXTURE0);
      }
      glUniform1f(u.detailScale, m.detailScale);
      glUniform3f(u.emission, m.emission.r, m.emission.g, m.emission.b);
      glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture, frame.mipDrop));
      glUniform4f(u.color, m.color.r, m.color.g, m.color.b, m.color.a);
      glUniform4f(u.uvTransform, m.uvScale.x, m.uvScale.y, m.uvOffset.x, m.uvOffset.y);
      glUniform1f(u.cutoff, m.cutoff);
      glUniform1f(u.smoothness, m.smoothness);
      glUniform1f(u.metallic, m.metallic);
      if (m.doubleSided) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
      }
      if (blended) {
        glEnable(GL_BLEND);
        // Additive surfaces add colour scaled by alpha and keep what is there. The other mode
        // treats alpha apart: source 0.5 over target 1 gives 0.5 + 1 * 0.5 = 1, so an opaque
        // target stays opaque.
        if (m.blend == engine::BlendMode::Additive)
          glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
    };
    auto draw = [&](GLuint vao, const Mat4& model, uint32_t firstIndex, uint32_t count) {
      if (vao != boundVao) {
        boundVao = vao;
        glBindVertexArray(vao);
      }
      glUniformMatrix4fv(program->u.model, 1, GL_FALSE, glm::value_ptr(model));
      // The inverse transpose keeps normals at right angles to the surface when the model is
      // scaled unevenly.
      glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
      glUniformMatrix3fv(program->u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(firstIndex) * sizeof(uint32_t)));
      ++stats_.drawCalls;
    };
    auto drawItem = [&](const DrawItem& item, bool blended) {
      // An item whose variant did not compile is left out.
      if (!useProgram(item.program)) return;
      useMaterial(*item.material, blended);
      const engine::SubMesh& sm = item.mesh->subMeshes[item.subMesh];
      draw(item.mesh->vao.Get(), item.model, sm.firstIndex, sm.indexCount);
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // The ground-sized runs come last in `runs`, drawn in reverse order with a strict depth test:
    // each then wins exactly where it would have drawn first (paint at the ground's own depth
    // stays on top of it, as when the ground is drawn before it).
    auto firstLarge = std::find_if(runs.begin(), runs.end(), [](const Run& r) { return (*r.first)->large; });
    auto drawRun = [&](const Run& run) {
      const DrawItem& first = **run.first;
      if (run.count == 1) {
        drawItem(first, false);
        return;
      }
      if (!useProgram(first.program)) return;
      useMaterial(*first.material, false);
      // The identity matrix is right here because Append was given each item's model matrix when
      // the batch was filled.
      draw(batch_->vao.Get(), Mat4(1.0f), run.firstIndex, run.indexCount);
    };
    for (auto it = runs.begin(); it != firstLarge; ++it) drawRun(*it);
    glDepthFunc(GL_LESS);
    // Without large runs firstLarge equals the end, and this loop does nothing.
    for (auto it = runs.end(); it != firstLarge;) drawRun(*--it);
    glDepthFunc(GL_LEQUAL);
    if (camera->clearMode == engine::ClearMode::Sky) {
      DrawSky(frame, viewProj);
      // DrawSky bound its own program and vertex array, so the cached ones no longer describe the
      // GL state.
      programKey = ~0u;
      boundVao = 0;
    }
    // Makes the first blended item go through useMaterial in full, which turns blending on and
    // sets culling again.
    bound = nullptr;
    // Blended surfaces are tested against the depth buffer but do not write to it, so they do not
    // hide one another.
    glDepthMask(GL_FALSE);
    for (const DrawItem* item : transparent) drawItem(*item, true);
    worldText_->Draw(engine, *camera, viewProj, eye, farClip);
    // The next camera's depth clear would have no effect with depth writes off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    // Unbound so that a later index buffer binding does not change the vertex array of the last
    // mesh.
    glBindVertexArray(0);
  }
  glViewport(0, 0, width, height);
  CheckGl("scene pass");
}

// Drops cache entries whose source object is gone. A cached material holds its textures, so a
// texture kept alive only by that copy expires when the material's entry is erased, and its own
// entry goes in the next round.
void SceneRenderer::Prune() {
  std::erase_if(meshes_, [](const auto& kv) { return kv.second->source.expired(); });
  std::erase_if(textures_, [](const auto& kv) { return kv.second->source.expired(); });
  std::erase_if(materials_, [](const auto& kv) { return kv.second->source.expired(); });
}

}  // namespace backlot::window
