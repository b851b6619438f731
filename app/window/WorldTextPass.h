#pragma once
// The scene pass's world texts (engine::WorldText): each a strip of lettering in its object's x/y
// plane, drawn after the scene's transparent surfaces, depth-tested but not written, blended. Its
// own text cache rasterises each line once at a fixed size; the quad takes the line's height in
// metres. Texts seen from behind, on layers the camera leaves out, or far off are skipped.
#include "app/window/Gl.h"
#include "app/window/TextCache.h"
#include "platform/math/Math.h"

namespace engine {
class Camera;
class Engine;
}  // namespace engine

namespace backlot::window {

class WorldTextPass {
 public:
  // Draws into the bound framebuffer with the scene pass's view-projection.
  void Draw(engine::Engine& engine, const engine::Camera& camera, const engine::Mat4& viewProj, engine::Vec3 eye,
            float farClip);
  // Texts drawn by the last Draw.
  int Drawn() const { return drawn_; }

 private:
  bool Ready();

  TextCache text_;
  GlProgram program_;
  GlVertexArray vao_;
  GLint uViewProj_ = -1, uModel_ = -1, uSize_ = -1, uColor_ = -1;
  bool tried_ = false;
  int drawn_ = 0;
};

}  // namespace backlot::window
