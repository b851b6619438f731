#pragma once
// Inside the scene renderer: what SceneRenderer.cpp and ShadowPass.cpp share (the GPU copies of
// meshes, textures and materials, the draw batches, the programs and the per-frame facts).
#include "app/window/SceneRenderer.h"
#include "app/window/Shaders.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace backlot::window {

// The interleaved vertex of every mesh buffer: position, normal, texture coordinate (8 floats),
// set on the bound vertex array.
void SetMeshVertexLayout();

// Meshes up to this many vertices are drawn in batches.
constexpr size_t kBatchVertices = 256;
// Opaque meshes reaching farther than this from their centre (metres; and too big to batch) are
// ground-sized: drawn after everything else.
constexpr float kLargeRadius = 20.0f;

struct SceneRenderer::GpuMesh {
  std::weak_ptr<engine::Mesh> source;
  uint64_t order = 0;  // when first seen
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
  uint64_t order = 0;  // when first seen
  uint64_t version = 0;
  engine::Color color = engine::Color::White;
  std::shared_ptr<engine::Texture> mainTexture;
  engine::Vec2 uvScale{1.0f, 1.0f}, uvOffset{0.0f, 0.0f};
  engine::BlendMode blend = engine::BlendMode::Opaque;
  int queue = engine::Material::OpaqueQueue;
  bool lit = true;
  bool doubleSided = false;
  float cutoff = -1.0f;
  float smoothness = 0.5f;
  float metallic = 0.0f;
  engine::Color emission{0.0f, 0.0f, 0.0f, 1.0f};  // "_EmissionColor" with "_EMISSION" on; else black
  std::shared_ptr<engine::Texture> detailTexture;  // "_DetailTex"
  float detailScale = 0.0f;                        // its tiling against the main texture's; 0: none
};

struct SceneRenderer::DrawItem {
  GpuMesh* mesh;
  const MaterialState* material;
  uint32_t program;  // LitVariant key
  uint32_t subMesh;
  engine::Mat4 model;
  float distance;
  bool receiveShadows;
  const engine::MeshData* data;  // the vertices, for drawing it in a batch
  bool batchable;                // small enough to be copied into a batch each frame
  bool large;                    // ground-sized: drawn after the rest, only where nothing nearer is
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
  void Append(const engine::MeshData& data, const engine::SubMesh& sub, const engine::Mat4& model, bool normals) {
    const auto base = static_cast<uint32_t>(v.size() / 8);
    const glm::mat3 turn = normals ? glm::transpose(glm::inverse(glm::mat3(model))) : glm::mat3(1.0f);
    for (size_t k = 0; k < data.positions.size(); ++k) {
      engine::Vec3 p = engine::Vec3(model * engine::Vec4(data.positions[k], 1.0f));
      engine::Vec3 n = normals && k < data.normals.size() ? turn * data.normals[k] : engine::Vec3(0, 1, 0);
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

// The depth and sky programs (compiled at first use; `tried` once, so a refusal is logged once).
struct SceneRenderer::Programs {
  GlProgram depth, sky;
  bool depthTried = false, skyTried = false;
  GLint depthLightViewProj = -1, depthModel = -1;
  GLint skyCorners = -1, skyTop = -1, skyHorizon = -1, skyGround = -1, skySun = -1, skySunColor = -1, skyFog = -1,
        skyFogColor = -1;
};

// One variant of the surface program with its uniform locations (-1 where the variant has none).
struct SceneRenderer::LitProgram {
  GlProgram program;
  struct {
    GLint model, viewProj, lightViewProj, normalMatrix, uvTransform, color, cutoff, smoothness, metallic,
        lightDirection, lightColor, ambient, cameraPosition, shadowStrength, shadowRect, shadowUvScale,
        shadowTexelDepth, shadowTexel, shadowNormalOffset, fogColor, fogParams, detailScale, emission;
  } u{};
  uint64_t pass = 0;  // the camera pass its per-pass uniforms were last set for
};

// Per-frame facts shared by every camera.
struct SceneRenderer::Frame {
  const engine::Light* light = nullptr;
  engine::Vec3 lightDirection{0.3f, -1.0f, 0.4f};
  engine::Color lightColor{0.0f, 0.0f, 0.0f, 1.0f};
  bool shadows = false;
  float shadowStrength = 1.0f;
  engine::Mat4 lightViewProj{1.0f};
  engine::Vec4 shadowRect{0.0f};        // the casters' rectangle in the part of the map in use (0..1)
  float shadowUvScale = 1.0f;   // share of the map's side in use
  float shadowTexelDepth = 0.0f; // one texel's width in the map's depth units
  float shadowTexelSize = 0.0f;  // one texel in map coordinates (0..1 over the whole map)
  float shadowTexelWorld = 0.0f; // one texel's width in metres
  int shadowTaps = 1;
  int fogMode = 0;  // as LitVariant::fog
  float drawDistance = 500.0f;
  int mipDrop = 0;
  const engine::RenderSettings* settings = nullptr;
};

}  // namespace backlot::window
