#pragma once
// The live renderers, cameras and lights of this run, kept as they become live and stop being
// live, so a front end (and Camera::Main) need not walk the scene every frame.
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

#include <vector>

namespace engine {

class Renderer;
class Camera;
class Light;

class RenderWorld : public Service {
 public:
  explicit RenderWorld(Engine&) {}

  // Live ones, in the order they became live.
  std::vector<Renderer*> Renderers() const;
  std::vector<Camera*> Cameras() const;
  std::vector<Light*> Lights() const;

  void Add(Renderer* r);
  void Remove(Renderer* r);
  void Add(Camera* c);
  void Remove(Camera* c);
  void Add(Light* l);
  void Remove(Light* l);

 private:
  std::vector<Ref<Renderer>> renderers_;
  std::vector<Ref<Camera>> cameras_;
  std::vector<Ref<Light>> lights_;
};

}  // namespace engine
