/*
 * Turns a scene object's transform and lens settings into matrices, and converts points between
 * world space and screen pixels. OnEnable and OnDisable keep the RenderWorld list that Main and
 * AllLive read, so a camera can be found there only between the two calls. WorldToScreen and
 * ScreenRay run the same projection and view product in opposite directions, so a change to either
 * matrix reaches both.
 */
#include "platform/render/Camera.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine {

Camera* Camera::Main() {
  Camera* tagged = nullptr;
  Camera* any = nullptr;
  for (Camera* c : Eng().GetService<RenderWorld>().Cameras()) {
    if (!any || c->depth > any->depth) any = c;
    if (c->Owner()->CompareTag(MainCameraTag) && (!tagged || c->depth > tagged->depth)) tagged = c;
  }
  return tagged ? tagged : any;
}

std::vector<Camera*> Camera::AllLive() {
  // auto takes a copy, so sorting leaves the RenderWorld's own order alone; Main depends on that
  // order to settle ties.
  auto cams = Eng().GetService<RenderWorld>().Cameras();
  std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cams;
}

Mat4 Camera::ViewMatrix() const {
  const Transform& t = Owner()->GetTransform();
  const Vec3 eye = t.Position();
  return glm::lookAtLH(eye, eye + t.Forward(), t.Up());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  // The limits apply only to this result; the fields keep their values. They stop near and far
  // from meeting, which would divide by zero: near 0.3 with far 0.1 uses a far of 0.301.
  const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  const float n = std::max(nearClip, 1e-4f);
  const float f = std::max(farClip, n + 1e-3f);
  return glm::perspectiveLH_NO(fov * Deg2Rad, aspect > 0 ? aspect : 1.0f, n, f);
}

float Camera::Aspect(Vec2 screenSize) const {
  const float w = screenSize.x * viewport.width, h = screenSize.y * viewport.height;
  return h > 0 ? w / h : 1.0f;
}

Vec3 Camera::WorldToScreen(Vec3 world, Vec2 screenSize) const {
  const Mat4 view = ViewMatrix();
  const Vec4 clip = ProjectionMatrix(Aspect(screenSize)) * view * Vec4(world, 1.0f);
  const float depthAhead = (view * Vec4(world, 1.0f)).z;
  // Keeps the divide finite for a point level with the camera. Behind it w is negative and x and y
  // come out mirrored, so check the sign of z first.
  const float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
  const Vec2 ndc(clip.x / w, clip.y / w);
  const float x = (viewport.x + (ndc.x * 0.5f + 0.5f) * viewport.width) * screenSize.x;
  const float y = (viewport.y + (ndc.y * 0.5f + 0.5f) * viewport.height) * screenSize.y;
  return Vec3(x, y, depthAhead);
}

Vec3 Camera::WorldToScreen(Vec3 world) const {
  return WorldToScreen(world, Eng().GetService<Screen>().Size());
}

Ray Camera::ScreenRay(Vec2 screenPoint, Vec2 screenSize) const {
  const float vw = std::max(viewport.width * screenSize.x, 1e-6f);
  const float vh = std::max(viewport.height * screenSize.y, 1e-6f);
  // Undoes the viewport mapping: on a full 1920 pixel wide view, x = 960 gives 0. Points outside
  // the viewport are not clamped.
  const Vec2 ndc(((screenPoint.x - viewport.x * screenSize.x) / vw) * 2.0f - 1.0f,
                 ((screenPoint.y - viewport.y * screenSize.y) / vh) * 2.0f - 1.0f);
  const Mat4 inv = glm::inverse(ProjectionMatrix(Aspect(screenSize)) * ViewMatrix());
  Vec4 nearP = inv * Vec4(ndc, -1.0f, 1.0f);
  Vec4 farP = inv * Vec4(ndc, 1.0f, 1.0f);
  // The inverse of a perspective matrix leaves w other than 1, so both points need this divide
  // before they can be subtracted.
  nearP /= nearP.w;
  farP /= farP.w;
  Ray ray;
  ray.origin = Vec3(nearP);
  ray.direction = Normalized(Vec3(farP) - Vec3(nearP));
  return ray;
}

Ray Camera::ScreenRay(Vec2 screenPoint) const {
  return ScreenRay(screenPoint, Eng().GetService<Screen>().Size());
}

void Camera::OnEnable() { Eng().GetService<RenderWorld>().Add(this); }
void Camera::OnDisable() { Eng().GetService<RenderWorld>().Remove(this); }

}  // namespace engine
