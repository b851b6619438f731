#pragma once
// Draws the scene graph: every live camera in depth order, the live mesh renderers it sees, lit
// by the first directional light with a shadow map (its size from the quality level, off at the
// low levels), with fog and a sky gradient. Meshes and textures go to the GPU once and again only
// when a texture's version moves; a material's uniforms are refreshed when its version moves.
// Small opaque meshes sharing a material are drawn together, one call per run. Each kind of
// surface (lit or not, shadowed, fogged, detailed, cut out) has its own program, compiled the first
// time a draw needs it. Detail parts are left out at the level of detail their model is drawn at.
#include "app/window/Gl.h"
#include "platform/math/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {
class Engine;
class Mesh;
class Texture;
class Material;
class Camera;
class Renderer;
class Light;
}  // namespace engine

namespace backlot::window {

class WorldTextPass;

// What the last Draw did, for tests, benchmarks and the frame readout.
struct SceneStats {
  int cameras = 0;
  int drawCalls = 0;          // sub-mesh draws in the colour pass
  int culled = 0;             // renderers left out by the frustum or the draw distance
  int shadowDraws = 0;        // draws into the shadow map (0: no shadow pass)
  int shadowResolution = 0;   // side of the shadow map in use (0: shadows off)
  int shadowArea = 0;         // texels of the map cleared and drawn this frame
  int lodDropped = 0;         // detail parts left out by the level of detail
  float drawDistance = 0.0f;  // metres, the quality level's cap on the far clip
  uint64_t meshUploads = 0;   // since start
  uint64_t textureUploads = 0;
  uint64_t materialRefreshes = 0;
  uint64_t programsBuilt = 0;  // surface programs compiled since start
};

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Sets up what every frame needs. The programs are compiled at their first use; one the GL driver
  // refuses is logged once and what needs it is not drawn.
  bool Init();
  // Draws into the bound framebuffer of `width` x `height` pixels. With no live camera the frame
  // is cleared to the sky's horizon colour, so the interface still has a backdrop.
  void Draw(engine::Engine& engine, GLuint target, int width, int height);
  const SceneStats& Stats() const { return stats_; }
  size_t CachedMeshes() const { return meshes_.size(); }
  size_t CachedTextures() const { return textures_.size(); }

 private:
  struct GpuMesh;
  struct GpuTexture;
  struct MaterialState;
  struct DrawItem;
  struct Batch;
  struct Programs;
  struct LitProgram;
  struct Frame;

  GpuMesh* MeshFor(const std::shared_ptr<engine::Mesh>& mesh);
  GLuint TextureFor(const std::shared_ptr<engine::Texture>& texture, int mipDrop);
  const MaterialState& MaterialFor(const std::shared_ptr<engine::Material>& material);
  LitProgram* LitFor(uint32_t key);
  bool EnsureDepthProgram();
  bool EnsureSkyProgram();
  void Collect(engine::Engine& engine, const Frame& frame, const engine::Camera& camera,
               const std::array<engine::Vec4, 6>& planes, float farClip, std::vector<DrawItem>& out);
  void ShadowPass(engine::Engine& engine, Frame& frame);
  void DrawSky(const Frame& frame, const engine::Mat4& viewProj);
  void Prune();

  std::unique_ptr<Programs> programs_;
  std::unique_ptr<WorldTextPass> worldText_;  // the signs' lettering, after the transparent surfaces
  std::unordered_map<uint32_t, std::unique_ptr<LitProgram>> lit_;
  uint64_t passes_ = 0;  // camera passes drawn: a program's per-pass uniforms are set once a pass
  std::unordered_map<const engine::Mesh*, std::unique_ptr<GpuMesh>> meshes_;
  std::unordered_map<const engine::Texture*, std::unique_ptr<GpuTexture>> textures_;
  std::unordered_map<const engine::Material*, std::unique_ptr<MaterialState>> materials_;
  GlTexture white_;
  GlVertexArray emptyVao_;  // the sky's full-screen triangle needs no vertex data
  std::unique_ptr<Batch> batch_, shadowBatch_;
  GlFramebuffer shadowFbo_;
  GlTexture shadowMap_;
  int shadowSize_ = 0;
  SceneStats stats_;
  uint64_t frames_ = 0;
  uint64_t firstSeen_ = 0;  // numbers materials and meshes as first drawn: a draw order that repeats run to run
};

}  // namespace backlot::window
