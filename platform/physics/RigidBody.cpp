/*
 * Holds a body's settings and passes velocities, forces and sleep requests to its Bullet body. The
 * settings live in setup_ whether or not the body is in the world; their setters check the input,
 * store it and end in Changed(), which leaves applying it to Physics. Velocities, forces and
 * impulses go straight to the Bullet body behind obj_ and are not kept here, so calls made while
 * obj_ is null are dropped. Physics sets and clears obj_ and steps the body.
 */
#include "platform/physics/RigidBody.h"

#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsDetail.h"

#include <cmath>

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToVec;

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Reports a bad value and says which one is used instead.
template <typename T>
bool Check(bool ok, const char* what, const char* rule, T fallback) {
  // The fallback's type is a template parameter because some callers pass a number and others a
  // phrase such as "none".
  if (!ok) log::Error("RigidBody: {} must be {}; using {}", what, rule, fallback);
  return ok;
}

// Replaces bad values one by one: a mass of -2 becomes the default 1 while a good drag beside it
// stays.
RigidBodySetup Validated(const RigidBodySetup& in) {
  const RigidBodySetup d;
  RigidBodySetup s = in;
  if (!Check(std::isfinite(s.mass) && s.mass > 0, "mass", "finite and above 0", d.mass)) s.mass = d.mass;
  if (!Check(std::isfinite(s.drag) && s.drag >= 0, "drag", "finite and 0 or more", d.drag)) s.drag = d.drag;
  if (!Check(std::isfinite(s.angularDrag) && s.angularDrag >= 0, "angular drag", "finite and 0 or more", d.angularDrag))
    s.angularDrag = d.angularDrag;
  if (!Check(Finite(s.centerOfMass), "the centre of mass", "finite", "the object's origin")) s.centerOfMass = Vec3(0.0f);
  // One unknown bit drops the whole set: 65 is PositionX plus the unknown bit 64, and it becomes
  // None.
  if (!Check((uint32_t(s.constraints) & ~uint32_t(Freeze::All)) == 0, "the frozen axes", "Freeze flags", "none"))
    s.constraints = Freeze::None;
  if (!Check(std::isfinite(s.sleepSpeed) && s.sleepSpeed >= 0, "the sleep speed", "finite and 0 or more", d.sleepSpeed))
    s.sleepSpeed = d.sleepSpeed;
  if (!Check(std::isfinite(s.sleepAngularSpeed) && s.sleepAngularSpeed >= 0, "the sleep angular speed",
             "finite and 0 or more", d.sleepAngularSpeed))
    s.sleepAngularSpeed = d.sleepAngularSpeed;
  return s;
}

}  // namespace

RigidBody::RigidBody(const RigidBodySetup& setup) : setup_(Validated(setup)) {}

RigidBody::~RigidBody() {
  // ~Physics clears obj_, so a body that outlives the service does not reach for it through
  // physics_.
  if (obj_ && physics_) physics_->BodyDestroyed(*this);
}

void RigidBody::OnEnable() { Physics::Of(*this).BodyWanted(*this); }

void RigidBody::OnDisable() {
  if (physics_)
    physics_->BodyUnwanted(*this);
  else
    wantsWorld_ = false;
}

// A body that is neither in the world nor waiting to enter needs no notice; its new values simply
// stay in setup_.
void RigidBody::Changed() {
  if (physics_ && (obj_ || wantsWorld_)) physics_->BodyChanged(*this);
}

void RigidBody::SetMass(float kg) {
  // The finite test is needed besides the comparison, because NaN <= 0 is false. A bad value keeps
  // the current mass here, while the constructor falls back to the default.
  if (!std::isfinite(kg) || kg <= 0) {
    log::Error("RigidBody: mass must be finite and above 0 (got {}); kept {}", kg, setup_.mass);
    return;
  }
  setup_.mass = kg;
  Changed();
}

void RigidBody::SetKinematic(bool kinematic) {
  // Setting the same value again returns early and so does not bother Physics.
  if (setup_.isKinematic == kinematic) return;
  setup_.isKinematic = kinematic;
  Changed();
}

void RigidBody::SetDrag(float perSecond) {
  if (!std::isfinite(perSecond) || perSecond < 0) {
    log::Error("RigidBody: drag must be finite and 0 or more (got {}); kept {}", perSecond, setup_.drag);
    return;
  }
  setup_.drag = perSecond;
  Changed();
}

void RigidBody::SetAngularDrag(float perSecond) {
  if (!std::isfinite(perSecond) || perSecond < 0) {
    log::Error("RigidBody: angular drag must be finite and 0 or more (got {}); kept {}", perSecond, setup_.angularDrag);
    return;
  }
  setup_.angularDrag = perSecond;
  Changed();
}

void RigidBody::SetUseGravity(bool use) {
  if (setup_.useGravity == use) return;
  setup_.useGravity = use;
  Changed();
}

void RigidBody::SetConstraints(Freeze frozen) {
  if ((uint32_t(frozen) & ~uint32_t(Freeze::All)) != 0) {
    log::Error("RigidBody: unknown frozen axes {:#x}; kept the old ones", uint32_t(frozen));
    return;
  }
  setup_.constraints = frozen;
  Changed();
}

void RigidBody::SetCenterOfMass(Vec3 localOffset) {
  if (!Finite(localOffset)) {
    log::Error("RigidBody: the centre of mass must be finite; kept the old one");
    return;
  }
  setup_.centerOfMass = localOffset;
  Changed();
}

void RigidBody::SetSleeping(bool canSleep, float sleepSpeed, float sleepAngularSpeed) {
  // Both speeds are checked before anything is stored, so one bad speed leaves canSleep unchanged
  // too.
  if (!std::isfinite(sleepSpeed) || sleepSpeed < 0 || !std::isfinite(sleepAngularSpeed) || sleepAngularSpeed < 0) {
    log::Error("RigidBody: sleep speeds must be finite and 0 or more (got {}, {}); kept the old ones", sleepSpeed,
               sleepAngularSpeed);
    return;
  }
  setup_.canSleep = canSleep;
  setup_.sleepSpeed = sleepSpeed;
  setup_.sleepAngularSpeed = sleepAngularSpeed;
  Changed();
}

// In the world this is Bullet's position, which follows a hand move of the transform only once the
// next step has polled it. Outside the world it comes from the transform.
Vec3 RigidBody::WorldCenterOfMass() const {
  if (obj_) return ToVec(obj_->rb()->getCenterOfMassPosition());
  return GetTransform().TransformPoint(setup_.centerOfMass);
}

Vec3 RigidBody::Velocity() const { return obj_ ? ToVec(obj_->rb()->getLinearVelocity()) : Vec3(0.0f); }

void RigidBody::SetVelocity(Vec3 velocity) {
  if (!obj_ || setup_.isKinematic) return;
  if (!Finite(velocity)) {
    log::Error("RigidBody on {}: velocity must be finite", Owner()->Path());
    return;
  }
  btRigidBody* rb = obj_->rb();
  // The factor removes speed along axes where it is 0: (3, 2, 0) with factor (1, 0, 1) becomes (3,
  // 0, 0).
  rb->setLinearVelocity(ToBt(velocity) * rb->getLinearFactor());
  // A zero velocity does not wake a sleeping body.
  if (velocity != Vec3(0.0f)) rb->activate(true);
}

Vec3 RigidBody::AngularVelocity() const { return obj_ ? ToVec(obj_->rb()->getAngularVelocity()) : Vec3(0.0f); }

void RigidBody::SetAngularVelocity(Vec3 angularVelocity) {
  if (!obj_ || setup_.isKinematic) return;
  if (!Finite(angularVelocity)) {
    log::Error("RigidBody on {}: angular velocity must be finite", Owner()->Path());
    return;
  }
  btRigidBody* rb = obj_->rb();
  rb->setAngularVelocity(ToBt(angularVelocity) * rb->getAngularFactor());
  if (angularVelocity != Vec3(0.0f)) rb->activate(true);
}

// Adds the speed from turning to that of the centre of mass, so the point is first made relative
// to that centre. Moving at (1, 0, 0) and turning at (0, 2, 0), a point 1 m along x has velocity
// (1, 0, -2).
Vec3 RigidBody::PointVelocity(Vec3 worldPoint) const {
  if (!obj_) return Vec3(0.0f);
  const btRigidBody* rb = obj_->rb();
  return ToVec(rb->getVelocityInLocalPoint(ToBt(worldPoint) - rb->getCenterOfMassPosition()));
}

namespace {
// The Bullet body when forces may act on it.
btRigidBody* Pushable(physics_detail::PhysObject* o, bool kinematic, Vec3 a, Vec3 b = Vec3(0.0f)) {
  if (!o || kinematic) return nullptr;
  if (!Finite(a) || !Finite(b)) {
    log::Error("RigidBody: forces, impulses and their points must be finite");
    return nullptr;
  }
  // Bullet does not integrate sleeping bodies, so the body is woken first. Even a zero force wakes
  // it, unlike a zero velocity.
  o->rb()->activate(true);
  return o->rb();
}
}  // namespace

void RigidBody::AddForce(Vec3 newtons) {
  if (btRigidBody* rb = Pushable(obj_, setup_.isKinematic, newtons)) rb->applyCentralForce(ToBt(newtons));
}

// Bullet wants the point as an offset from the centre of mass in world axes; a force whose line
// passes through that centre causes no turning.
void RigidBody::AddForceAtPoint(Vec3 newtons, Vec3 worldPoint) {
  if (btRigidBody* rb = Pushable(obj_, setup_.isKinematic, newtons, worldPoint))
    rb->applyForce(ToBt(newtons), ToBt(worldPoint) - rb->getCenterOfMassPosition());
}

// Bullet divides forces by mass, so multiplying by it first cancels out: 3 m/s² on 4 kg is applied
// as 12 N.
void RigidBody::AddAcceleration(Vec3 a) {
  if (btRigidBody* rb = Pushable(obj_, setup_.isKinematic, a)) rb->applyCentralForce(ToBt(a) * setup_.mass);
}

void RigidBody::AddTorque(Vec3 newtonMetres) {
  if (btRigidBody* rb = Pushable(obj_, setup_.isKinematic, newtonMetres)) rb->applyTorque(ToBt(newtonMetres));
}

void RigidBody::AddImpulse(Vec3 impulse) {
  if (btRigidBody* rb = Pushable(obj_, setup_.isKinematic, impulse)) rb->applyCentralImpulse(ToBt(impulse));
}

void RigidBody::AddImpulseAtPoint(Vec3 impulse, Vec3 worldPoint) {
  if (btRigidBody* rb = Pushable(obj_, setup_.isKinematic, impulse, worldPoint))
    rb->applyImpulse(ToBt(impulse), ToBt(worldPoint) - rb->getCenterOfMassPosition());
}

// A body that Bullet only marks as ready to sleep still counts as awake.
bool RigidBody::IsSleeping() const { return obj_ && obj_->rb()->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::WakeUp() {
  if (obj_) obj_->rb()->activate(true);
}

// Does nothing for a body that may not sleep. The velocities are cleared first, or the body would
// carry on with its old motion when woken.
void RigidBody::Sleep() {
  if (!obj_ || !setup_.canSleep) return;
  btRigidBody* rb = obj_->rb();
  rb->setLinearVelocity(btVector3(0, 0, 0));
  rb->setAngularVelocity(btVector3(0, 0, 0));
  rb->forceActivationState(ISLAND_SLEEPING);
}

btRigidBody* RigidBody::BulletBody() const { return obj_ ? obj_->rb() : nullptr; }

}  // namespace engine
