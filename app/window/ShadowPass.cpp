// The shadow pass: the depth map of the first directional light, fitted to the casters near the
// view.
#include "app/window/SceneRendererParts.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Lod.h"
#include "platform/render/Quality.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace backlot::window {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

void SceneRenderer::ShadowPass(engine::Engine& engine, Frame& frame) {
  auto& quality = engine.GetService<engine::Quality>();
  engine::Camera* main = engine::Camera::Main();
  frame.shadows = false;
  stats_.shadowResolution = 0;
  stats_.shadowArea = 0;
  if (!frame.light || !frame.light->shadows || !quality.ShadowsEnabled() || !main) return;
  int size = std::clamp(quality.Current().shadowResolution, 64, 8192);
  float distance = quality.ShadowDistance();
  if (distance <= 0.0f || !EnsureDepthProgram()) return;
  if (size != shadowSize_) {
    shadowMap_ = MakeTexture();
    glBindTexture(GL_TEXTURE_2D, shadowMap_.Get());
    // 24-bit depth goes up as unsigned integers: the one type ES takes for it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    shadowFbo_ = MakeFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.Get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_.Get(), 0);
    const GLenum noColour = GL_NONE;
    glDrawBuffers(1, &noColour);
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
    if (engine::LodDrops(*r, eye.Position(), quality)) continue;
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
  frame.shadowTexelSize = 1.0f / static_cast<float>(size);
  frame.shadowTexelWorld = texel;
  frame.shadowTaps = quality.Current().shadowFilterTaps > 1 ? 4 : 1;

  // Only the casters' own rectangle (with three texels to spare: the filter's taps reach two
  // texels past the lookup) is cleared and drawn, and only the pixels inside it look the map up.
  auto texelOf = [&](float x, float c) { return (x - (c - half)) / texel; };
  int x0 = std::max(static_cast<int>(std::floor(texelOf(lo.x, centre.x))) - 3, 0);
  int y0 = std::max(static_cast<int>(std::floor(texelOf(lo.y, centre.y))) - 3, 0);
  int x1 = std::min(static_cast<int>(std::ceil(texelOf(hi.x, centre.x))) + 3, used);
  int y1 = std::min(static_cast<int>(std::ceil(texelOf(hi.y, centre.y))) + 3, used);
  if (x1 - x0 < 5 || y1 - y0 < 5) return;
  const float inv = 1.0f / static_cast<float>(used);
  frame.shadowRect = Vec4(static_cast<float>(x0 + 2) * inv, static_cast<float>(y0 + 2) * inv,
                          static_cast<float>(x1 - 2) * inv, static_cast<float>(y1 - 2) * inv);

  stats_.shadowArea = (x1 - x0) * (y1 - y0);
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

}  // namespace backlot::window
