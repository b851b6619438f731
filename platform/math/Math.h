#pragma once

// Backlot's math layer: value types, rotations, interpolation, bounds, colours and a seedable
// random generator. The value types are glm's; everything the game relies on goes through the
// functions below so that the engine's conventions live in one place.
//
// Coordinates are left-handed: x right, y up, z forward.
//
// Rotations are unit quaternions. A positive angle about an axis turns, in our coordinates:
//   about y: forward (+z) towards right (+x)   FromEuler({0, 90, 0}) * (0,0,1) == (1,0,0)
//   about x: forward (+z) towards down  (-y)   FromEuler({90, 0, 0}) * (0,0,1) == (0,-1,0)
//   about z: right   (+x) towards up    (+y)   FromEuler({0, 0, 90}) * (1,0,0) == (0,1,0)
// Seen from the positive end of the axis looking back at the origin, that is clockwise on screen.
//
// Euler angles are in degrees, (x = pitch, y = yaw, z = roll), applied about z first, then x, then
// y: FromEuler(e) == AngleAxis(e.y, Up()) * AngleAxis(e.x, Right()) * AngleAxis(e.z, Forward()).
// Angles read back with ToEuler lie in [0, 360): an angle of -45 reads back as 315.
//
// Angles passed to and returned by this layer are in degrees unless a name says otherwise.
//
// glm's default constructors leave values uninitialised: start rotations from Identity() and
// vectors from Zero() or an explicit value.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <limits>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float Pi = 3.14159265358979323846f;
inline constexpr float Deg2Rad = Pi / 180.0f;
inline constexpr float Rad2Deg = 180.0f / Pi;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

// Two vectors are equal when they are less than this far apart.
inline constexpr double VectorEqualityDistance = 0.00001;
// Two rotations are equal when |dot| of their quaternions exceeds 1 minus this.
inline constexpr double QuatEqualityTolerance = 0.000001;

// ---- Directions -------------------------------------------------------------------------------

constexpr Vec3 Zero() { return Vec3(0.0f, 0.0f, 0.0f); }
constexpr Vec3 One() { return Vec3(1.0f, 1.0f, 1.0f); }
constexpr Vec3 Forward() { return Vec3(0.0f, 0.0f, 1.0f); }
constexpr Vec3 Back() { return Vec3(0.0f, 0.0f, -1.0f); }
constexpr Vec3 Up() { return Vec3(0.0f, 1.0f, 0.0f); }
constexpr Vec3 Down() { return Vec3(0.0f, -1.0f, 0.0f); }
constexpr Vec3 Right() { return Vec3(1.0f, 0.0f, 0.0f); }
constexpr Vec3 Left() { return Vec3(-1.0f, 0.0f, 0.0f); }
// The rotation that changes nothing. glm's quaternion constructor takes (w, x, y, z).
constexpr Quat Identity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// ---- Equality ---------------------------------------------------------------------------------

// True when |a - b| is within a relative tolerance of 1e-6 of the larger magnitude (with a floor
// of a few smallest normal floats, so only values very close to zero equal zero).
bool Approximately(float a, float b);
// True when the two points are less than VectorEqualityDistance apart.
bool Approximately(Vec2 a, Vec2 b);
bool Approximately(Vec3 a, Vec3 b);
// True when |dot(a, b)| > 1 - QuatEqualityTolerance; q and -q are the same rotation.
bool Approximately(Quat a, Quat b);

// ---- Scalars ----------------------------------------------------------------------------------

float Clamp(float value, float lo, float hi);
int Clamp(int value, int lo, int hi);
float Clamp01(float value);
// a + (b - a) * t with t clamped to [0, 1].
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float value);
// from + (to - from) * (3t² - 2t³), t clamped to [0, 1].
float SmoothStep(float from, float to, float t);
// current moved towards target by at most maxDelta, never past it. A negative maxDelta moves away.
float MoveTowards(float current, float target, float maxDelta);
// t wrapped into [0, length); 0 when length <= 0.
float Repeat(float t, float length);
// t bounced back and forth between 0 and length.
float PingPong(float t, float length);
// Shortest signed difference from angle a to angle b, in (-180, 180].
float DeltaAngle(float a, float b);
// Interpolates angles along the shortest way round; t clamped to [0, 1]. The result is not wrapped.
float LerpAngle(float a, float b, float t);
// Like MoveTowards, but along the shortest way round the circle.
float MoveTowardsAngle(float current, float target, float maxDelta);
// Critically damped spring towards target. velocity is the caller's state, updated each call.
// smoothTime is roughly the time to reach the target (seconds, at least 0.0001); the speed is
// capped at maxSpeed. Never overshoots. deltaTime <= 0 changes nothing.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
               float maxSpeed = Infinity);

// ---- Vectors ----------------------------------------------------------------------------------

float Magnitude(Vec3 v);
float Distance(Vec3 a, Vec3 b);
// v scaled to length 1; the zero vector when v is too short to have a direction.
Vec3 Normalized(Vec3 v);
Vec3 ClampMagnitude(Vec3 v, float maxLength);
Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal);
// Unsigned angle between two directions, in [0, 180]; 0 when either is zero.
float Angle(Vec3 from, Vec3 to);
// Angle from `from` to `to` about `axis`, in [-180, 180]; positive follows the rotation sense above.
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
// Component-wise lerp with t clamped to [0, 1].
Vec3 Lerp(Vec3 a, Vec3 b, float t);
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
// current moved in a straight line towards target by at most maxDelta, never past it.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
// Spherical interpolation of positions about the origin: the direction turns along the great
// circle while the length is lerped. t clamped to [0, 1]. A zero-length end falls back to a
// straight lerp; opposite directions turn through a fixed perpendicular axis.
Vec3 SlerpPositions(Vec3 a, Vec3 b, float t);
// The spring of SmoothDamp on a vector; maxSpeed caps the length of the velocity.
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
              float maxSpeed = Infinity);

// ---- Rotations --------------------------------------------------------------------------------

// Rotation from Euler angles in degrees: about z, then x, then y (see the top of this file).
Quat FromEuler(Vec3 degrees);
inline Quat FromEuler(float x, float y, float z) { return FromEuler(Vec3(x, y, z)); }
// Euler angles of a rotation, each in [0, 360). At pitch ±90 (gimbal lock) roll reads back as 0
// and yaw carries the whole turn about the vertical.
Vec3 ToEuler(Quat q);
// Rotation by deg degrees about axis (any non-zero length); identity for a zero axis.
Quat AngleAxis(float deg, Vec3 axis);
// Angle in degrees, in [0, 180], of the rotation that takes a to b.
float Angle(Quat a, Quat b);
// from turned towards to along the shortest arc by at most maxDeg; exactly `to` when it is within
// reach. maxDeg <= 0 returns from.
Quat RotateTowards(Quat from, Quat to, float maxDeg);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible. Identity for a
// zero forward; when forward is parallel to up, the shortest turn from Forward() to forward.
Quat LookRotation(Vec3 forward, Vec3 up = Up());
// Shortest rotation that turns direction `from` into direction `to`.
Quat FromToRotation(Vec3 from, Vec3 to);
// Spherical interpolation along the shortest arc, t clamped to [0, 1]. The result is unit length.
Quat Slerp(Quat a, Quat b, float t);
Quat SlerpUnclamped(Quat a, Quat b, float t);
// Normalised linear interpolation along the shortest arc, t clamped to [0, 1].
Quat Lerp(Quat a, Quat b, float t);
Quat Inverse(Quat q);
Quat Normalize(Quat q);
Vec3 Rotate(Quat q, Vec3 v);

// ---- Matrices and transforms ------------------------------------------------------------------

// Translation · rotation · scale: a point is scaled, then rotated, then moved.
Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale);
Vec3 TransformPoint(const Mat4& m, Vec3 point);
// Direction through the linear part of m (no translation; scale applies).
Vec3 TransformVector(const Mat4& m, Vec3 vector);
// Direction rotated only: neither scale nor position affect it.
Vec3 TransformDirection(Quat rotation, Vec3 direction);
Vec3 InverseTransformDirection(Quat rotation, Vec3 direction);
Vec3 ExtractPosition(const Mat4& m);
// Scale per axis (lengths of the basis columns); x turns negative when m mirrors.
Vec3 ExtractScale(const Mat4& m);
// Rotation of m with scale removed. Shear, if any, is ignored.
Quat ExtractRotation(const Mat4& m);
// Splits m back into TRS(position, rotation, scale). Exact for matrices built by TRS with a
// non-zero scale; returns false (and leaves the outputs untouched) when an axis has zero scale.
bool Decompose(const Mat4& m, Vec3& position, Quat& rotation, Vec3& scale);

// ---- Bounds -----------------------------------------------------------------------------------

// Axis-aligned box given by its centre and its half size.
struct Bounds {
  Vec3 center{0.0f, 0.0f, 0.0f};   // Middle of the box, world or local units.
  Vec3 extents{0.0f, 0.0f, 0.0f};  // Half the size on each axis; never negative.

  Bounds() = default;
  Bounds(Vec3 centerIn, Vec3 size) : center(centerIn), extents(size * 0.5f) {}
  static Bounds FromMinMax(Vec3 min, Vec3 max);

  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }
  Vec3 Size() const { return extents * 2.0f; }
  void SetMinMax(Vec3 min, Vec3 max);
  // Grows the box to include the point (or the other box).
  void Encapsulate(Vec3 point);
  void Encapsulate(const Bounds& other);
  // Points on the surface count as inside.
  bool Contains(Vec3 point) const;
  // Boxes that only touch count as intersecting.
  bool Intersects(const Bounds& other) const;
};

// The axis-aligned box around `local` after it is taken through m.
Bounds TransformBounds(const Mat4& m, const Bounds& local);

// ---- Colour and rectangles --------------------------------------------------------------------

// Linear RGBA colour, each channel nominally in [0, 1].
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  static const Color White;
  static const Color Black;
  static const Color Clear;  // Transparent black.
  static const Color Red;
  static const Color Green;
  static const Color Blue;
  static const Color Yellow;
  static const Color Cyan;
  static const Color Magenta;
  static const Color Gray;

  Vec4 ToVec4() const { return Vec4(r, g, b, a); }
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color Color::White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::Clear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::Red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::Green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::Blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::Yellow{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::Cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::Magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::Gray{0.5f, 0.5f, 0.5f, 1.0f};

// Channel-wise lerp, t clamped to [0, 1].
Color Lerp(const Color& a, const Color& b, float t);
// True when every channel is Approximately equal.
bool Approximately(const Color& a, const Color& b);

// Rectangle from its corner (x, y) with a width and height, in the units of its canvas.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  Vec2 Center() const { return Vec2(x + width * 0.5f, y + height * 0.5f); }
  // Half-open: the low edges are inside, the high edges outside. A negative width or height
  // spans to the other side of (x, y).
  bool Contains(Vec2 point) const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// ---- Random numbers ---------------------------------------------------------------------------

// Small deterministic generator (PCG32). The same seed always gives the same sequence, on every
// machine and build, so runs started with the same --seed repeat exactly.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0);

  void Seed(std::uint64_t seed);
  // Next raw 32-bit value.
  std::uint32_t NextUInt();
  // Uniform in [0, 1], both ends included.
  float Value();
  // Uniform in [lo, hi], both ends included (lo and hi may come in either order).
  float Range(float lo, float hi);
  // Uniform integer in [lo, hiExclusive); lo when the range is empty.
  int Range(int lo, int hiExclusive);

  // Whole generator state, for saving and restoring a sequence mid-way.
  std::uint64_t State() const { return state_; }
  void SetState(std::uint64_t state) { state_ = state; }

 private:
  std::uint64_t state_ = 0;
};

}  // namespace engine
