#include "platform/math/Math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

// Rotations are computed in double precision and rounded to float once at the end: Euler angles
// read back from a rotation built from whole degrees then land on the same float, which game rules
// that compare angles exactly depend on.

namespace engine {

namespace {

using DVec3 = glm::dvec3;
using DQuat = glm::dquat;

constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;
constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;

DQuat ToDouble(Quat q) { return DQuat(q.w, q.x, q.y, q.z); }
Quat ToFloat(const DQuat& q) {
  return Quat(static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z));
}

DQuat NormalizedOrIdentity(const DQuat& q) {
  const double len = std::sqrt(glm::dot(q, q));
  // Written as !(len > 0) so that NaN is caught along with zero; an infinite length also ends as
  // the identity.
  if (!(len > 0.0) || !std::isfinite(len)) return DQuat(1.0, 0.0, 0.0, 0.0);
  return DQuat(q.w / len, q.x / len, q.y / len, q.z / len);
}

// A unit quaternion holds the cosine and sine of half the angle: 90 degrees about y gives w = y =
// 0.7071. The axis must have length 1, or the result will not.
DQuat AxisAngleRad(const DVec3& unitAxis, double rad) {
  const double s = std::sin(rad * 0.5);
  return DQuat(std::cos(rad * 0.5), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s);
}

// Wraps an angle in degrees into [0, 360) *as a float*: a value just below 360 that rounds up to
// 360.0f reads as 0.
float WrapDegrees(double deg) {
  // fmod keeps the sign of its input, so -30 stays -30 here and the next line lifts it to 330.
  double d = std::fmod(deg, 360.0);
  if (d < 0.0) d += 360.0;
  float f = static_cast<float>(d);
  if (f >= 360.0f) f = 0.0f;
  return f + 0.0f;  // turns -0 into +0
}

DQuat SlerpDouble(DQuat a, DQuat b, double t) {
  double d = glm::dot(a, b);
  // q and -q are the same rotation. Flipping b when the dot product is negative makes the blend
  // take the shorter arc.
  if (d < 0.0) {
    b = -b;
    d = -d;
  }
  // Rounding can push the dot product of two unit quaternions just above 1, where acos gives NaN.
  d = std::min(d, 1.0);
  const double theta = std::acos(d);
  const double sinTheta = std::sin(theta);
  DQuat r;
  // After the flip theta is at most 90 degrees, so a tiny sine means nearly equal rotations. A
  // straight blend is accurate there and avoids dividing by almost zero.
  if (sinTheta < 1e-9) {
    r = a * (1.0 - t) + b * t;
  } else {
    const double wa = std::sin((1.0 - t) * theta) / sinTheta;
    const double wb = std::sin(t * theta) / sinTheta;
    r = a * wa + b * wb;
  }
  return NormalizedOrIdentity(r);
}

// Some unit vector perpendicular to the unit vector v.
DVec3 AnyPerpendicular(const DVec3& v) {
  DVec3 p = glm::cross(DVec3(1.0, 0.0, 0.0), v);
  // When v lies almost along x the first cross product vanishes; y is then far from parallel to v.
  if (glm::dot(p, p) < 1e-6) p = glm::cross(DVec3(0.0, 1.0, 0.0), v);
  return glm::normalize(p);
}

}  // namespace

// ---- Equality ---------------------------------------------------------------------------------

bool Approximately(float a, float b) {
  // Also makes equal infinities match, since their difference below would be NaN.
  if (a == b) return true;
  // The tolerance is relative: about 0.001 near 1000 and 0.000001 near 1. Close to zero it shrinks
  // to a tiny floor, so 0 and 1e-7 count as different.
  const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                   8.0f * std::numeric_limits<float>::min());
  return std::fabs(a - b) < tolerance;
}

bool Approximately(Vec2 a, Vec2 b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return dx * dx + dy * dy < VectorEqualityDistance * VectorEqualityDistance;
}

bool Approximately(Vec3 a, Vec3 b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
  return dx * dx + dy * dy + dz * dz < VectorEqualityDistance * VectorEqualityDistance;
}

// For unit quaternions the dot product is the cosine of half the angle between them; fabs makes q
// and -q equal. The inputs are not normalised here.
bool Approximately(Quat a, Quat b) {
  const double d = double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
  return std::fabs(d) > 1.0 - QuatEqualityTolerance;
}

// ---- Scalars ----------------------------------------------------------------------------------

float Clamp(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }
int Clamp(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }
// NaN passes through, because both comparisons in Clamp() are false for it.
float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

// The ends may run downwards: a = 10, b = 0, value = 2.5 gives -7.5 / -10 = 0.75. Equal ends give
// 0 rather than a division by zero.
float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The curve is flat at both ends, so motion eases in and out: 0.25 becomes 0.0625 * 2.5 =
  // 0.15625.
  t = t * t * (3.0f - 2.0f * t);
  return from + (to - from) * t;
}

// Returns the target itself once it is within reach, so repeated calls settle exactly: 0 towards
// 10 by 3 gives 3, 6, 9, 10. A negative maxDelta moves away from the target.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

// Wraps t into [0, length), also for negative t: Repeat(-30, 360) is 330. A length that is zero,
// negative or NaN gives 0.
float Repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  double r = std::fmod(double(t), double(length));
  if (r < 0.0) r += length;
  float f = static_cast<float>(r);
  // A tiny negative t lands just below length in double and can round up to length as a float,
  // which would break the half-open range.
  if (f >= length) f = 0.0f;
  return f + 0.0f;
}

// Folds a sawtooth of twice the length into a triangle: with length 3, t = 4 gives 3 - |4 - 3| =
// 2.
float PingPong(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  const float r = Repeat(t, length * 2.0f);
  return length - std::fabs(r - length);
}

// The signed short way from a to b, in (-180, 180]: 350 to 10 gives 20, 10 to 350 gives -20, and
// an exact half turn gives +180.
float DeltaAngle(float a, float b) {
  float d = Repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float d = DeltaAngle(current, target);
  // Returns current + d, not target, so the angle stays continuous: from 350 towards 10 it arrives
  // at 370.
  if (std::fabs(d) <= maxDelta) return current + d;
  return MoveTowards(current, current + d, maxDelta);
}

// The critically damped spring: exact for a spring with damping ratio 1, with the exponential
// replaced by a cheap rational fit that is accurate for the step sizes games use.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  // With no time elapsed, velocity is left untouched too. The caller must keep that velocity
  // between calls, one for each smoothed value.
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float goal = target;
  // Caps the gap the spring feels, which limits the speed. The target is then moved to match the
  // capped gap, while goal keeps the real one for the arrival test.
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Arrived or passed the goal this step: stop on it.
  if ((goal - current > 0.0f) == (output > goal)) {
    // The test reads output > goal on the way up and output <= goal on the way down. Clearing the
    // velocity keeps the overshoot out of the next call.
    output = goal;
    velocity = 0.0f;
  }
  return output;
}

// ---- Vectors ----------------------------------------------------------------------------------

float Magnitude(Vec3 v) { return glm::length(v); }
float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

Vec3 Normalized(Vec3 v) {
  const float len = glm::length(v);
  // Vectors at or below the equality distance become zero, so the result is not guaranteed to have
  // length 1.
  if (len > static_cast<float>(VectorEqualityDistance)) return v / len;
  return Zero();
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
  const float lenSq = glm::dot(v, v);
  // Squared lengths are compared, so the root is taken only when shortening: (3, 4, 0) limited to
  // 2.5 is scaled by 0.5 to (1.5, 2, 0).
  if (lenSq > maxLength * maxLength && lenSq > 0.0f) return v * (maxLength / std::sqrt(lenSq));
  return v;
}

Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal) {
  const float nSq = glm::dot(planeNormal, planeNormal);
  if (!(nSq > 0.0f)) return v;
  // Dividing by the squared length lets the normal have any non-zero length.
  return v - planeNormal * (glm::dot(v, planeNormal) / nSq);
}

// The cross product's length and the dot product both scale with the inputs, so atan2 needs no
// normalising. It also stays precise near 0 and 180 degrees, where acos does not.
float Angle(Vec3 from, Vec3 to) {
  const DVec3 a(from), b(to);
  const double c = glm::length(glm::cross(a, b));
  const double d = glm::dot(a, b);
  if (c == 0.0 && d == 0.0) return 0.0f;
  return static_cast<float>(std::atan2(c, d) * kRad2Deg);
}

// The axis decides the sign alone: x to y is +90 about +z and -90 about -z. An axis in the plane
// of both vectors gives the positive angle.
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  const float unsignedAngle = Angle(from, to);
  const float s = glm::dot(axis, glm::cross(from, to));
  return s < 0.0f ? -unsignedAngle : unsignedAngle;
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  const Vec3 diff = target - current;
  const float dist = glm::length(diff);
  // The zero test matters for a negative maxDelta, where the first test fails and the division
  // below would be by zero.
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + diff * (maxDelta / dist);
}

// Direction and length are blended separately: halfway from (2, 0, 0) to (0, 4, 0) lies at 45
// degrees with length 3. A vector near zero has no direction, so that case falls back to a
// straight line.
Vec3 SlerpPositions(Vec3 a, Vec3 b, float t) {
  t = Clamp01(t);
  const DVec3 da(a), db(b);
  const double la = glm::length(da), lb = glm::length(db);
  constexpr double kTiny = 1e-12;
  if (la < kTiny || lb < kTiny) return LerpUnclamped(a, b, t);

  const DVec3 ua = da / la, ub = db / lb;
  const double length = la + (lb - la) * t;
  const double cosTheta = std::clamp(glm::dot(ua, ub), -1.0, 1.0);
  DVec3 dir;
  if (cosTheta > 1.0 - 1e-12) {
    dir = glm::normalize(ua + (ub - ua) * double(t));
  } else if (cosTheta < -1.0 + 1e-12) {
    // No unique great circle between opposite directions: turn about a fixed perpendicular.
    const DVec3 axis = AnyPerpendicular(ua);
    const DQuat q = AxisAngleRad(axis, 3.14159265358979323846 * t);
    dir = q * ua;
  } else {
    const double theta = std::acos(cosTheta);
    const double s = std::sin(theta);
    dir = ua * (std::sin((1.0 - t) * theta) / s) + ub * (std::sin(t * theta) / s);
  }
  return Vec3(dir * length);
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vec3 goal = target;
  // Capping the gap by its length, not per component, keeps the pull pointed at the target.
  const Vec3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  target = current - change;
  const Vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  Vec3 output = target + (change + temp) * decay;
  // Positive when output lies beyond the goal as seen from current, the vector form of the scalar
  // overshoot test.
  if (glm::dot(goal - current, output - goal) > 0.0f) {
    output = goal;
    velocity = Zero();
  }
  return output;
}

// ---- Rotations --------------------------------------------------------------------------------

Quat FromEuler(Vec3 degrees) {
  const DQuat yaw = AxisAngleRad(DVec3(0.0, 1.0, 0.0), degrees.y * kDeg2Rad);
  const DQuat pitch = AxisAngleRad(DVec3(1.0, 0.0, 0.0), degrees.x * kDeg2Rad);
  const DQuat roll = AxisAngleRad(DVec3(0.0, 0.0, 1.0), degrees.z * kDeg2Rad);
  // Applied to a vector, roll acts first, then pitch, then yaw. ToEuler() undoes exactly this
  // order, so the two must change together.
  return ToFloat(yaw * pitch * roll);
}

Vec3 ToEuler(Quat qf) {
  const DQuat q = NormalizedOrIdentity(ToDouble(qf));
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  // Elements of the rotation matrix R = Ry(yaw) · Rx(pitch) · Rz(roll), row-column.
  const double r00 = 1.0 - 2.0 * (y * y + z * z);
  const double r01 = 2.0 * (x * y - w * z);
  const double r02 = 2.0 * (x * z + w * y);
  const double r10 = 2.0 * (x * y + w * z);
  const double r11 = 1.0 - 2.0 * (x * x + z * z);
  const double r12 = 2.0 * (y * z - w * x);
  const double r20 = 2.0 * (x * z - w * y);
  const double r22 = 1.0 - 2.0 * (x * x + y * y);

  // R12 = -sin(pitch); R10, R11 = cos(pitch) · (sin, cos)(roll).
  const double cosPitch = std::hypot(r10, r11);
  // The cosine from hypot is not negative, so pitch stays within -90..90 until WrapDegrees()
  // turns, say, -30 into 330.
  const double pitch = std::atan2(-r12, cosPitch);
  const double sp = std::sin(pitch), cp = std::cos(pitch);

  // Roll keeps this 0 at the pole: pitch 90, yaw 30, roll 10 reads back as yaw 20, roll 0, which
  // is the same rotation.
  double yaw = 0.0, roll = 0.0;
  if (cosPitch > 1e-6) {
    yaw = std::atan2(r02, r22);  // R02, R22 = cos(pitch) · (sin, cos)(yaw)
    // Roll from what remains once yaw and pitch are undone, so the three angles rebuild the
    // rotation even near the pole, where yaw is poorly conditioned.
    const double sy = std::sin(yaw), cy = std::cos(yaw);
    roll = std::atan2(cp * r10 + sp * (sy * r00 + cy * r20), cy * r00 - sy * r20);
  } else {
    // Gimbal lock: yaw and roll turn about the same axis; give the whole turn to yaw. Here
    // R00 = cos(yaw ∓ roll) and R01 = ±sin(yaw ∓ roll) for pitch = ±90.
    yaw = std::atan2(sp > 0.0 ? r01 : -r01, r00);
  }

  return Vec3(WrapDegrees(pitch * kRad2Deg), WrapDegrees(yaw * kRad2Deg), WrapDegrees(roll * kRad2Deg));
}

Quat AngleAxis(float deg, Vec3 axis) {
  const DVec3 a(axis);
  const double len = glm::length(a);
  // The axis may have any length, since it is divided out below; a zero axis means no turn.
  if (!(len > 0.0)) return Identity();
  return ToFloat(AxisAngleRad(a / len, deg * kDeg2Rad));
}

float Angle(Quat a, Quat b) {
  const DQuat r = glm::conjugate(NormalizedOrIdentity(ToDouble(a))) * NormalizedOrIdentity(ToDouble(b));
  const double s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // The relative rotation's w is the cosine of half the turn. Taking fabs picks the short way
  // round, so 270 degrees reads as 90 and the result stays within 0..180.
  return static_cast<float>(2.0 * std::atan2(s, std::fabs(r.w)) * kRad2Deg);
}

Quat RotateTowards(Quat from, Quat to, float maxDeg) {
  const float angle = Angle(from, to);
  // Comes first so that arrival returns `to` exactly, and so that equal rotations do not reach the
  // division by angle below.
  if (angle <= maxDeg) return to;
  if (!(maxDeg > 0.0f)) return from;
  const DQuat a = NormalizedOrIdentity(ToDouble(from));
  const DQuat b = NormalizedOrIdentity(ToDouble(to));
  return ToFloat(SlerpDouble(a, b, double(maxDeg) / angle));
}

Quat FromToRotation(Vec3 from, Vec3 to) {
  const double lf = glm::length(DVec3(from)), lt = glm::length(DVec3(to));
  if (!(lf > 0.0) || !(lt > 0.0)) return Identity();
  const DVec3 f = DVec3(from) / lf, t = DVec3(to) / lt;
  const double d = glm::dot(f, t);
  // For opposite vectors both 1 + d and the cross product vanish, leaving no axis; a half turn
  // about any perpendicular does the job.
  if (d < -1.0 + 1e-12) return ToFloat(AxisAngleRad(AnyPerpendicular(f), 3.14159265358979323846));
  const DVec3 c = glm::cross(f, t);
  // (1 + cos, cross) already points along the half-angle quaternion, so normalising replaces the
  // trigonometry. At 90 degrees, (1, axis) becomes 0.7071 in each part.
  return ToFloat(NormalizedOrIdentity(DQuat(1.0 + d, c.x, c.y, c.z)));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  const DVec3 f(forward);
  const double lf = glm::length(f);
  if (!(lf > 0.0)) return Identity();
  const DVec3 zAxis = f / lf;
  DVec3 xAxis = glm::cross(DVec3(up), zAxis);
  const double lx = glm::length(xAxis);
  const double lu = glm::length(DVec3(up));
  // With up zero or parallel to forward there is no sideways axis, so the shortest turn from
  // Forward() is used. The cross product grows with up's length, hence the threshold relative to
  // lu.
  if (!(lx > 1e-9 * lu) || !(lu > 0.0)) return FromToRotation(Forward(), forward);
  xAxis /= lx;
  // Rebuilt from the other two axes: forward is kept exactly, and up is only a hint that gets
  // tilted to be perpendicular.
  const DVec3 yAxis = glm::cross(zAxis, xAxis);
  const glm::dmat3 basis(xAxis, yAxis, zAxis);
  return ToFloat(NormalizedOrIdentity(glm::quat_cast(basis)));
}

Quat SlerpUnclamped(Quat a, Quat b, float t) {
  return ToFloat(SlerpDouble(NormalizedOrIdentity(ToDouble(a)), NormalizedOrIdentity(ToDouble(b)), t));
}

Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Quat Lerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  // Takes the shorter arc, as in SlerpDouble(). Blending components and normalising follows the
  // same arc as Slerp(), but not at constant speed.
  if (glm::dot(a, b) < 0.0f) b = -b;
  return Normalize(a * (1.0f - t) + b * t);
}

Quat Inverse(Quat q) { return glm::inverse(q); }
Quat Normalize(Quat q) { return ToFloat(NormalizedOrIdentity(ToDouble(q))); }
Vec3 Rotate(Quat q, Vec3 v) { return q * v; }

// ---- Matrices and transforms ------------------------------------------------------------------

Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale) {
  // Normalising first keeps a non-unit quaternion from adding scale of its own. Scaling the
  // columns afterwards means points are scaled, then rotated, then moved.
  Mat4 m = glm::mat4_cast(Normalize(rotation));
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1.0f);
  return m;
}

Vec3 TransformPoint(const Mat4& m, Vec3 point) { return Vec3(m * Vec4(point, 1.0f)); }
// w = 0 drops the translation column, whereas TransformPoint() uses 1 to include it.
Vec3 TransformVector(const Mat4& m, Vec3 vector) { return Vec3(m * Vec4(vector, 0.0f)); }
Vec3 TransformDirection(Quat rotation, Vec3 direction) { return rotation * direction; }
Vec3 InverseTransformDirection(Quat rotation, Vec3 direction) { return glm::inverse(rotation) * direction; }

Vec3 ExtractPosition(const Mat4& m) { return Vec3(m[3]); }

Vec3 ExtractScale(const Mat4& m) {
  const Vec3 c0(m[0]), c1(m[1]), c2(m[2]);
  Vec3 s(glm::length(c0), glm::length(c1), glm::length(c2));
  // A negative determinant means the matrix mirrors, but not along which axis. The sign goes to x
  // by convention: a scale of (1, -2, 1) reads back as (-1, 2, 1), with the rotation making up the
  // difference.
  if (glm::dot(glm::cross(c0, c1), c2) < 0.0f) s.x = -s.x;
  return s;
}

Quat ExtractRotation(const Mat4& m) {
  const Vec3 s = ExtractScale(m);
  if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return Identity();
  // Dividing by the signed scale also removes any mirroring, which a quaternion cannot express.
  const glm::dmat3 basis{DVec3(Vec3(m[0])) / double(s.x), DVec3(Vec3(m[1])) / double(s.y),
                         DVec3(Vec3(m[2])) / double(s.z)};
  return ToFloat(NormalizedOrIdentity(glm::quat_cast(basis)));
}

bool Decompose(const Mat4& m, Vec3& position, Quat& rotation, Vec3& scale) {
  const Vec3 s = ExtractScale(m);
  // A flattened axis leaves the rotation undefined. The outputs are not written in that case.
  if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return false;
  position = ExtractPosition(m);
  rotation = ExtractRotation(m);
  scale = s;
  return true;
}

// ---- Bounds -----------------------------------------------------------------------------------

Bounds Bounds::FromMinMax(Vec3 min, Vec3 max) {
  Bounds b;
  b.SetMinMax(min, max);
  return b;
}

void Bounds::SetMinMax(Vec3 min, Vec3 max) {
  // Sorting per component accepts corners in any order and keeps the extents from going negative.
  const Vec3 lo = glm::min(min, max), hi = glm::max(min, max);
  center = (lo + hi) * 0.5f;
  extents = (hi - lo) * 0.5f;
}

void Bounds::Encapsulate(Vec3 point) { SetMinMax(glm::min(Min(), point), glm::max(Max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
  SetMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

bool Bounds::Contains(Vec3 point) const {
  const Vec3 lo = Min(), hi = Max();
  return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y && point.z >= lo.z &&
         point.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& other) const {
  const Vec3 lo = Min(), hi = Max(), olo = other.Min(), ohi = other.Max();
  // Boxes that merely touch count as intersecting.
  return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

Bounds TransformBounds(const Mat4& m, const Bounds& local) {
  Bounds out;
  out.center = TransformPoint(m, local.center);
  for (int row = 0; row < 3; ++row) {
    // Absolute matrix entries give the farthest reach of the box along each world axis, so the
    // result encloses the turned box: half-extents of 0.5 turned 45 degrees about z grow to about
    // 0.707 in x and y.
    out.extents[row] = std::fabs(m[0][row]) * local.extents.x + std::fabs(m[1][row]) * local.extents.y +
                       std::fabs(m[2][row]) * local.extents.z;
  }
  return out;
}

// ---- Colour and rectangles --------------------------------------------------------------------

Color Lerp(const Color& a, const Color& b, float t) {
  t = Clamp01(t);
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool Approximately(const Color& a, const Color& b) {
  return Approximately(a.r, b.r) && Approximately(a.g, b.g) && Approximately(a.b, b.b) && Approximately(a.a, b.a);
}

bool Rect::Contains(Vec2 point) const {
  // Width or height may be negative: x = 10 with width -4 covers 6 up to, but not including, 10.
  // The open far edge keeps neighbouring rectangles from sharing a point.
  const float x0 = std::min(x, x + width), x1 = std::max(x, x + width);
  const float y0 = std::min(y, y + height), y1 = std::max(y, y + height);
  return point.x >= x0 && point.x < x1 && point.y >= y0 && point.y < y1;
}

// ---- Random numbers ---------------------------------------------------------------------------

namespace {
constexpr std::uint64_t kPcgMultiplier = 6364136223846793005ull;
// Must stay odd for the state to run through its full period. Changing either constant changes
// every seeded sequence.
constexpr std::uint64_t kPcgIncrement = 1442695040888963407ull;
}  // namespace

Random::Random(std::uint64_t seed) { Seed(seed); }

void Random::Seed(std::uint64_t seed) {
  state_ = 0;
  // Stepping before and after adding the seed mixes it into the state before the first number is
  // drawn.
  NextUInt();
  state_ += seed;
  NextUInt();
}

std::uint32_t Random::NextUInt() {
  const std::uint64_t old = state_;
  state_ = old * kPcgMultiplier + kPcgIncrement;
  const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  // Rotates right by the state's top five bits. The mask keeps the left shift at 0 when rot is 0,
  // since shifting by 32 would be undefined.
  return (xorShifted >> rot) | (xorShifted << ((0u - rot) & 31u));
}

float Random::Value() {
  // 24 random bits divided by 2^24 - 1: every result is exact and both 0 and 1 occur.
  return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float Random::Range(float lo, float hi) {
  const float v = Value();
  const float r = lo * (1.0f - v) + hi * v;
  // Trims rounding that strays past an end; sorting the bounds lets lo exceed hi.
  return Clamp(r, std::min(lo, hi), std::max(lo, hi));
}

int Random::Range(int lo, int hiExclusive) {
  // An empty range returns without drawing, so the sequence does not advance.
  if (hiExclusive <= lo) return lo;
  // The subtraction is done in 64 bits because the distance between two ints can overflow an int.
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(hiExclusive) - lo);
  // Multiply-and-shift with rejection of the short first stretch, so every value is equally likely.
  std::uint64_t m = std::uint64_t(NextUInt()) * span;
  auto low = static_cast<std::uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span, 4 for a span of 6. Redrawing below it leaves each value the same
    // number of inputs, and the costly modulo runs only when low < span.
    const std::uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = std::uint64_t(NextUInt()) * span;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(m >> 32));
}

}  // namespace engine
