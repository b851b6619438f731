/*
 * Keeps lists of references to renderers, cameras and lights and hands out plain pointers to the
 * live ones. Add and Remove change the lists and sweep out references that have gone empty; the
 * getters only filter, so they can stay const.
 */
#include "platform/render/RenderWorld.h"

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"

#include <algorithm>

namespace engine {

namespace {

// Adding an item that is already listed changes nothing: it keeps its first place and is not
// returned twice.
template <typename T>
void AddTo(std::vector<Ref<T>>& list, T* item) {
  Ref<T> ref(item);
  std::erase_if(list, [](const Ref<T>& r) { return !r; });
  if (std::find(list.begin(), list.end(), ref) == list.end()) list.push_back(ref);
}

template <typename T>
void RemoveFrom(std::vector<Ref<T>>& list, T* item) {
  Ref<T> ref(item);
  std::erase_if(list, [&](const Ref<T>& r) { return !r || r == ref; });
}

// A reference may be empty or its target not live while still listed, so both are checked on every
// call.
template <typename T>
std::vector<T*> Live(const std::vector<Ref<T>>& list) {
  std::vector<T*> out;
  out.reserve(list.size());
  for (const auto& r : list)
    if (T* t = r.Get(); t && t->IsLive()) out.push_back(t);
  return out;
}

}  // namespace

std::vector<Renderer*> RenderWorld::Renderers() const { return Live(renderers_); }
std::vector<Camera*> RenderWorld::Cameras() const { return Live(cameras_); }
std::vector<Light*> RenderWorld::Lights() const { return Live(lights_); }

void RenderWorld::Add(Renderer* r) { AddTo(renderers_, r); }
void RenderWorld::Remove(Renderer* r) { RemoveFrom(renderers_, r); }
void RenderWorld::Add(Camera* c) { AddTo(cameras_, c); }
void RenderWorld::Remove(Camera* c) { RemoveFrom(cameras_, c); }
void RenderWorld::Add(Light* l) { AddTo(lights_, l); }
void RenderWorld::Remove(Light* l) { RemoveFrom(lights_, l); }

}  // namespace engine
