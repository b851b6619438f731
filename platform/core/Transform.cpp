#include "platform/core/Transform.h"

#include "platform/core/SceneObject.h"

namespace engine {

SceneObject* Transform::Parent() const { return owner_->Parent(); }

void Transform::MarkDirty() {
  // The world pose of this transform and of everything under it may have changed: each one drops
  // its cached matrix and bumps its version. Already dirty descendants are still visited, because
  // their versions must move too (change detection reads them without reading the pose), unless
  // none of the subtree was read since it was last bumped: then every reader still holds an older
  // version and will see the change.
  if (pending_) return;
  ++version_;
  dirty_ = true;
  for (size_t i = 0; i < owner_->ChildCount(); ++i) owner_->Child(i)->GetTransform().MarkDirty();
  pending_ = true;
}

void Transform::Observed() const {
  // A pending transform's ancestors may be pending too (never the other way round): clear upwards
  // until one is not.
  for (const Transform* t = this; t && t->pending_;) {
    t->pending_ = false;
    SceneObject* p = t->owner_->Parent();
    t = p ? &p->GetTransform() : nullptr;
  }
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(Quat r) {
  localRotation_ = glm::normalize(r);
  MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}
void Transform::SetLocalPose(Vec3 p, Quat r) {
  localPosition_ = p;
  localRotation_ = glm::normalize(r);
  MarkDirty();
}

const Mat4& Transform::LocalToWorld() const {
  if (pending_) Observed();
  if (dirty_) {
    Mat4 local = TRS(localPosition_, localRotation_, localScale_);
    SceneObject* p = owner_->Parent();
    world_ = p ? p->GetTransform().LocalToWorld() * local : local;
    dirty_ = false;
  }
  return world_;
}

Mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

Vec3 Transform::Position() const { return Vec3(LocalToWorld()[3]); }

Quat Transform::Rotation() const {
  Quat r = localRotation_;
  for (SceneObject* p = owner_->Parent(); p; p = p->Parent()) r = p->GetTransform().localRotation_ * r;
  return r;
}

Vec3 Transform::LossyScale() const {
  Vec3 s = localScale_;
  for (SceneObject* p = owner_->Parent(); p; p = p->Parent()) s *= p->GetTransform().localScale_;
  return s;
}

void Transform::SetPosition(Vec3 p) {
  SceneObject* parent = owner_->Parent();
  SetLocalPosition(parent ? parent->GetTransform().InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quat r) {
  SceneObject* parent = owner_->Parent();
  SetLocalRotation(parent ? Inverse(parent->GetTransform().Rotation()) * r : r);
}

void Transform::SetPose(Vec3 p, Quat r) {
  SceneObject* parent = owner_->Parent();
  if (!parent) {
    SetLocalPose(p, r);
    return;
  }
  const Transform& pt = parent->GetTransform();
  SetLocalPose(pt.InverseTransformPoint(p), Inverse(pt.Rotation()) * r);
}

Vec3 Transform::TransformPoint(Vec3 local) const { return Vec3(LocalToWorld() * Vec4(local, 1.0f)); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const { return Vec3(WorldToLocal() * Vec4(world, 1.0f)); }

void Transform::Translate(Vec3 delta, Space space) {
  if (space == Space::Self) delta = TransformDirection(delta);
  SetPosition(Position() + delta);
}

void Transform::Rotate(Vec3 eulerDeg, Space space) {
  Quat q = FromEuler(eulerDeg);
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * Rotation());
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
  Vec3 dir = worldTarget - Position();
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(LookRotation(glm::normalize(dir), worldUp));
}

}  // namespace engine
