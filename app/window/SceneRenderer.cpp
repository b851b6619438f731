#include "app/window/SceneRenderer.h"

#include "app/window/SceneRendererParts.h"
#include "app/window/Shaders.h"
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
          Loc(lit, "uFogColor"),       Loc(lit, "uFogParams"),     Loc(lit, "uDetailTex"),
          Loc(lit, "uDetailScale"),    Loc(lit, "uEmission"),      Loc(lit, "uShadowTexel"),
          Loc(lit, "uShadowTaps"),     Loc(lit, "uShadowNormalOffset")};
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
  gpu->order = ++firstSeen_;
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
  s.cutoff = s.blend == engine::BlendMode::Cutout ? material->GetFloat("_Cutoff", 0.5f) : -1.0f;
  s.smoothness = material->Smoothness();
  s.metallic = material->Metallic();
  s.emission = material->IsKeywordEnabled("_EMISSION") ? material->GetColor("_EmissionColor") : Color{0, 0, 0, 1};
  s.detailTexture = material->GetTexture("_DetailTex");
  s.detailScale = s.detailTexture ? material->GetTextureScale("_DetailTex").x : 0.0f;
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
      // By first sight, not by address: surfaces at equal depth (paint far off) then cover each
      // other the same way in every run.
      if (a->material != b->material) return a->material->order < b->material->order;
      if (a->receiveShadows != b->receiveShadows) return a->receiveShadows;
      if (a->batchable != b->batchable) return a->batchable;
      return a->mesh->order < b->mesh->order;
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
    glUniform1f(P.u.shadowTexel, frame.shadowTexelSize);
    glUniform1i(P.u.shadowTaps, frame.shadowTaps);
    glUniform1f(P.u.shadowNormalOffset, frame.shadows ? frame.shadowTexelWorld * 1.2f : 0.0f);
    int fogMode = !settings.fog ? 0
                  : settings.fogMode == engine::FogMode::Linear      ? 1
                  : settings.fogMode == engine::FogMode::Exponential ? 2
                                                                     : 3;
    glUniform1i(P.u.fogMode, fogMode);
    SetColor3(P.u.fogColor, settings.fogColor);
    glUniform3f(P.u.fogParams, settings.fogDensity, settings.fogStart, settings.fogEnd);
    glUniform1i(P.u.mainTex, 0);
    glUniform1i(P.u.shadowMap, 1);
    glUniform1i(P.u.detailTex, 2);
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
      if (m.detailScale > 0.0f) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, TextureFor(m.detailTexture, frame.mipDrop));
        glActiveTexture(GL_TEXTURE0);
      }
      glUniform1f(P.u.detailScale, m.detailScale);
      glUniform3f(P.u.emission, m.emission.r, m.emission.g, m.emission.b);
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
