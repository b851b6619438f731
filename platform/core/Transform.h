#pragma once
// Position, rotation and scale of a scene object relative to its parent, with the world pose
// derived lazily. The parent/children links themselves live in SceneObject.
#include "platform/math/Math.h"

#include <cstdint>

namespace engine {

class SceneObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(SceneObject* owner) : owner_(owner) {}

  SceneObject* Owner() const { return owner_; }
  SceneObject* Parent() const;

  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  Vec3 LocalEulerAngles() const { return ToEuler(localRotation_); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat r);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(FromEuler(deg)); }
  void SetLocalPose(Vec3 p, Quat r);

  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 EulerAngles() const { return ToEuler(Rotation()); }
  Vec3 LossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat r);
  void SetEulerAngles(Vec3 deg) { SetRotation(FromEuler(deg)); }
  void SetPose(Vec3 p, Quat r);

  Vec3 Forward() const { return engine::Rotate(Rotation(), Vec3(0, 0, 1)); }
  Vec3 Right() const { return engine::Rotate(Rotation(), Vec3(1, 0, 0)); }
  Vec3 Up() const { return engine::Rotate(Rotation(), Vec3(0, 1, 0)); }

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return engine::Rotate(Rotation(), local); }
  Vec3 InverseTransformDirection(Vec3 world) const { return engine::Rotate(Inverse(Rotation()), world); }

  void Translate(Vec3 delta, Space space = Space::Self);
  void Rotate(Vec3 eulerDeg, Space space = Space::Self);
  void LookAt(Vec3 worldTarget, Vec3 worldUp = Vec3(0, 1, 0));

  const Mat4& LocalToWorld() const;
  Mat4 WorldToLocal() const;

  // Bumped every time the world pose of this transform may have changed (its own change or an
  // ancestor's) since this value was last read. Lets physics and renderers notice moves without
  // callbacks.
  uint64_t Version() const {
    if (pending_) Observed();
    return version_;
  }

 private:
  friend class SceneObject;
  friend class Engine;
  void MarkDirty();
  // This transform's version or world pose is read, or a child comes under it: it and its ancestors
  // no longer have a whole subtree nobody looked at since it moved.
  void Observed() const;

  SceneObject* owner_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  mutable Mat4 world_{1.0f};
  mutable bool dirty_ = true;
  // This transform and every one under it have been bumped and made dirty since any of them was
  // read: moving it again needs no walk of the subtree (the cars' many visual parts, moved every
  // step, are read by nothing headless).
  mutable bool pending_ = false;
  uint64_t version_ = 1;
};

}  // namespace engine
