/*
 * Checks the math library's conventions and edge cases, mostly by running small tables of inputs
 * and expected results through one loop per test. The tests share no state and can run in any
 * order. Vectors are compared through ExpectNear with a tolerance chosen by the caller, or through
 * Approximately, which is also the usual comparison for rotations. Approximately is itself under
 * test here, so loosening it would quietly weaken the rotation tests that rely on it. Exact
 * comparisons are kept for results that must be returned unchanged or repeat bit for bit.
 */
#include "platform/math/Math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace engine {
namespace {

// Prints vectors and rotations in failure messages.
std::string Str(Vec3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
std::string Str(Quat q) {
  return "(w " + std::to_string(q.w) + ", " + std::to_string(q.x) + ", " + std::to_string(q.y) + ", " +
         std::to_string(q.z) + ")";
}

// The tolerance bounds the distance between the two points, not each axis on its own. It is
// compared with "less or equal", so a tolerance of 0 is allowed and demands an exact match.
void ExpectNear(Vec3 actual, Vec3 expected, float tol, const std::string& what = "") {
  EXPECT_LE(glm::length(actual - expected), tol) << what << " got " << Str(actual) << " want " << Str(expected);
}

// ---- Euler conventions ------------------------------------------------------------------------

TEST(Euler, PositiveAnglesTurnTheDocumentedWay) {
  struct Case {
    Vec3 euler;
    Vec3 input;
    Vec3 expected;
  };
  const std::vector<Case> cases = {
      {{0, 90, 0}, Forward(), Right()},   // yaw: forward towards right
      {{90, 0, 0}, Forward(), Down()},    // pitch: forward towards down
      {{0, 0, 90}, Right(), Up()},        // roll: right towards up
      {{0, -90, 0}, Forward(), Left()},
      {{0, 180, 0}, Forward(), Back()},
      // Order: roll, then pitch, then yaw. Pitch first turns forward to down; yaw keeps down.
      {{90, 90, 0}, Forward(), Down()},
      // Roll first turns right to up; yaw keeps up. (Yaw first would give back.)
      {{0, 90, 90}, Right(), Up()},
      // Roll turns up to left; pitch keeps left; yaw 90 turns left to forward.
      {{90, 90, 90}, Up(), Forward()},
  };
  for (const Case& c : cases) {
    const Quat q = FromEuler(c.euler);
    EXPECT_TRUE(Approximately(Rotate(q, c.input), c.expected))
        << "euler " << Str(c.euler) << " input " << Str(c.input) << " got " << Str(Rotate(q, c.input));
    // In a quaternion product the rightmost factor acts first, so this spells out roll, then
    // pitch, then yaw. It pins the order for whole rotations, where a single rotated vector could
    // agree by chance.
    const Quat composed =
        AngleAxis(c.euler.y, Up()) * AngleAxis(c.euler.x, Right()) * AngleAxis(c.euler.z, Forward());
    EXPECT_TRUE(Approximately(q, composed)) << Str(c.euler);
  }
}

TEST(Euler, ReadsBackInZeroTo360) {
  struct Case {
    Vec3 in;
    Vec3 expected;
  };
  const std::vector<Case> cases = {
      {{-45, 0, 0}, {315, 0, 0}},
      {{0, -45, 0}, {0, 315, 0}},
      {{0, 0, -45}, {0, 0, 315}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{0, 360, 0}, {0, 0, 0}},
      {{0, 750, -720}, {0, 30, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      // Pitch beyond 90 is the same rotation as a smaller pitch with yaw and roll turned round.
      {{120, 0, 0}, {60, 180, 180}},
      // Gimbal lock: roll folds into yaw (yaw - roll at +90, yaw + roll at -90).
      {{90, 30, 0}, {90, 30, 0}},
      {{90, 30, 20}, {90, 10, 0}},
      {{-90, 30, 20}, {270, 50, 0}},
  };
  for (const Case& c : cases) {
    // The raw angles are compared, not their difference modulo 360, so 359.9999 in place of 0
    // fails. That is why the inputs with whole turns matter: a yaw of 750 must come back as 30 and
    // a roll of -720 as 0.
    const Vec3 back = ToEuler(FromEuler(c.in));
    ExpectNear(back, c.expected, 2e-4f, "from " + Str(c.in));
  }
}

TEST(Euler, RoundTripOverGrid) {
  int checked = 0;
  for (int x = -180; x <= 360; x += 30) {
    for (int y = -180; y <= 360; y += 45) {
      for (int z = -180; z <= 360; z += 45) {
        const Vec3 e{float(x), float(y), float(z)};
        const Quat q = FromEuler(e);
        const Vec3 back = ToEuler(q);
        for (int i = 0; i < 3; ++i) {
          ASSERT_GE(back[i], 0.0f) << Str(e);
          ASSERT_LT(back[i], 360.0f) << Str(e);
        }
        // Holds for every grid point, even where the angles themselves come back different: 120,
        // 0, 0 reads back as 60, 180, 180 but is the same rotation.
        ASSERT_TRUE(Approximately(FromEuler(back), q)) << Str(e) << " read back " << Str(back);
        // Wraps the pitch so that one pair of limits covers negative input too: -30 becomes 330
        // and counts as inside (-90, 90), and -90 becomes 270, which is gimbal lock.
        const float pitch = Repeat(float(x), 360.0f);
        if (pitch < 90.0f || pitch > 270.0f) {
          // Pitch inside (-90, 90): the same three angles come back.
          for (int i = 0; i < 3; ++i) {
            // DeltaAngle is used because the grid runs from -180 to 360 while the result lies in 0
            // to 360: -45 and 315 must count as equal.
            ASSERT_NEAR(DeltaAngle(back[i], e[i]), 0.0f, 2e-4f) << Str(e) << " read back " << Str(back);
          }
        } else if (pitch == 90.0f || pitch == 270.0f) {
          // The exact comparisons with 90 and 270 work because the grid pitches are whole numbers
          // that a float holds exactly. Pitches between the two get only the range and rotation
          // checks above.
          ASSERT_EQ(back.z, 0.0f) << "gimbal lock gives the turn to yaw, " << Str(e);
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// Game rules compare an angle read back plus 360 with a target plus 360 in single precision, so
// whole-degree rotations on one axis must read back to the same float sum.
TEST(Euler, SingleAxisWholeDegreesReadBackExactlyEnoughForFloatCompare) {
  for (int axis = 0; axis < 3; ++axis) {
    for (int deg = -359; deg <= 359; ++deg) {
      // A pitch beyond 90 either way reads back as a different set of three angles, so it has no
      // single value to compare. 270 and -270 stay in because they are the same as -90 and 90.
      if (axis == 0 && (deg > 90 || deg < -90) && deg != 270 && deg != -270) continue;
      Vec3 e(0.0f);
      e[axis] = float(deg);
      const float back = ToEuler(FromEuler(e))[axis];
      const float wrapped = float(deg < 0 ? deg + 360 : deg);
      // Adding 360 absorbs tiny errors: floats from 256 to 512 lie about 0.00003 apart, so an
      // error well under half of that vanishes in the sum. A larger error would change the sum and
      // break an equality test in the game rules.
      ASSERT_EQ(back + 360.0f, wrapped + 360.0f) << "axis " << axis << " deg " << deg << " back " << back;
    }
  }
}

// ---- Equality ---------------------------------------------------------------------------------

TEST(Approximately, Vectors) {
  struct Case {
    Vec3 a, b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3}, {1, 2, 3}, true},
      {{0, 0, 0}, {0.000009f, 0, 0}, true},
      {{0, 0, 0}, {0.000011f, 0, 0}, false},
      {{0, 0, 0}, {0.000006f, 0.000006f, 0.000006f}, false},  // each axis close, distance 0.0000104
      {{0, 0, 0}, {0.000005f, 0.000005f, 0.000005f}, true},   // distance 0.0000087
      {{5, 5, 5}, {5, 5.00002f, 5}, false},
  };
  // The limit of about 0.00001 is on distance and does not grow with the vectors: at 5, 5, 5 a
  // shift of 0.00002 is already too much.
  for (const Case& c : cases) EXPECT_EQ(Approximately(c.a, c.b), c.equal) << Str(c.a) << " vs " << Str(c.b);
}

TEST(Approximately, Rotations) {
  const Quat q = FromEuler({10, 20, 30});
  EXPECT_TRUE(Approximately(q, q));
  EXPECT_TRUE(Approximately(q, -q)) << "q and -q are the same rotation";
  // |dot| > 1 - 0.000001 allows about 0.16 degrees.
  EXPECT_TRUE(Approximately(q, q * AngleAxis(0.1f, Up())));
  // The dot product is the cosine of half the angle. For 0.1 degrees it falls short of 1 by about
  // 0.0000004, inside the limit; for 0.25 degrees by about 0.0000024, outside it.
  EXPECT_FALSE(Approximately(q, q * AngleAxis(0.25f, Up())));
  EXPECT_FALSE(Approximately(Identity(), AngleAxis(180.0f, Right())));
}

TEST(Approximately, FloatsAreRelative) {
  struct Case {
    float a, b;
    bool equal;
  };
  // The tolerance scales with the size of the numbers: a gap of 0.5 passes at a million, while
  // 0.00001 fails at 1.
  const std::vector<Case> cases = {
      {0.0f, 0.0f, true},          {1.0f, 1.0000001f, true},   {1.0f, 1.00001f, false},
      {1e6f, 1e6f + 0.5f, true},   {1e6f, 1e6f + 2.0f, false}, {0.0f, 1e-3f, false},
      {-1.0f, -1.0000001f, true},  {1.0f, -1.0f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Approximately(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

// ---- Rotations --------------------------------------------------------------------------------

TEST(Rotation, AngleIsPreciseForSmallTurns) {
  EXPECT_NEAR(Angle(Identity(), AngleAxis(30.0f, Up())), 30.0f, 1e-4f);
  EXPECT_NEAR(Angle(AngleAxis(10.0f, Right()), AngleAxis(-20.0f, Right())), 30.0f, 1e-4f);
  // An arc cosine of a single-precision dot product would fail here: the cosine of 0.005 degrees
  // differs from 1 by about 4e-9, which a float rounds away, and the angle would read as 0.
  EXPECT_NEAR(Angle(Identity(), AngleAxis(0.01f, Up())), 0.01f, 1e-4f);
  EXPECT_NEAR(Angle(Identity(), AngleAxis(270.0f, Up())), 90.0f, 1e-4f) << "the shorter way round";
  // A quaternion and its negative are the same rotation, so the angle must be 0 and not 360.
  EXPECT_NEAR(Angle(FromEuler({1, 2, 3}), -FromEuler({1, 2, 3})), 0.0f, 1e-4f);
}

TEST(Rotation, RotateTowardsStepsAlongShortestArc) {
  struct Case {
    Quat to;
    float maxDeg;
    Quat expected;
  };
  const std::vector<Case> cases = {
      {AngleAxis(90.0f, Up()), 30.0f, AngleAxis(30.0f, Up())},
      {AngleAxis(270.0f, Up()), 30.0f, AngleAxis(-30.0f, Up())},   // -90 is shorter than 270
      {-AngleAxis(90.0f, Up()), 30.0f, AngleAxis(30.0f, Up())},    // sign of the target is irrelevant
      {AngleAxis(90.0f, Right()), 0.0f, Identity()},
      {AngleAxis(90.0f, Right()), -10.0f, Identity()},
  };
  for (const Case& c : cases) {
    // A step of zero or less leaves the start where it is; a negative step must not turn away from
    // the target.
    const Quat r = RotateTowards(Identity(), c.to, c.maxDeg);
    EXPECT_TRUE(Approximately(r, c.expected)) << "to " << Str(c.to) << " got " << Str(r);
  }
}

TEST(Rotation, RotateTowardsEndsExactlyOnTarget) {
  const Quat to = FromEuler({0, -90, 0});
  // The comparison is exact on purpose: once the step covers what is left, the target itself must
  // come back, not a computed value close to it. The door loop below ends only on that equality.
  EXPECT_EQ(RotateTowards(Identity(), to, 90.0f), to);
  EXPECT_EQ(RotateTowards(Identity(), to, 500.0f), to);

  // A door opening at 7 degrees a step reaches the target in 13 steps and reads back exactly.
  Quat q = Identity();
  int steps = 0;
  // The cap of 100 keeps a rotation that never lands exactly on the target from looping for ever.
  // Twelve steps cover 84 degrees, and the thirteenth covers the last 6 without passing the
  // target.
  while (q != to && steps < 100) {
    q = RotateTowards(q, to, 7.0f);
    ++steps;
    if (q != to) {
      EXPECT_NEAR(Angle(q, to), 90.0f - 7.0f * float(steps), 1e-3f);
    }
  }
  EXPECT_EQ(steps, 13);
  EXPECT_EQ(ToEuler(q).y, 270.0f);
}

TEST(Rotation, LookRotation) {
  struct Case {
    Vec3 forward;
    Vec3 up;
  };
  const std::vector<Case> cases = {
      {Forward(), Up()}, {Right(), Up()}, {Back(), Up()}, {Vec3(1, 1, 1), Up()},
      {Vec3(0.3f, -2, 5), Vec3(0, 1, 0.2f)}, {Forward(), Right()},
      {Up(), Up()},  // parallel to up: still faces the way asked
      {Vec3(0, -3, 0), Up()},
  };
  for (const Case& c : cases) {
    const Quat q = LookRotation(c.forward, c.up);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    EXPECT_TRUE(Approximately(Rotate(q, Forward()), glm::normalize(c.forward))) << Str(c.forward);
    const Vec3 upOut = Rotate(q, Up());
    // With forward parallel to up the cross product is near zero and the requested up says nothing
    // about roll, so only the facing is checked for those cases.
    if (glm::length(glm::cross(c.forward, c.up)) > 1e-3f) {
      // Up stays in the plane of forward and the requested up, on the requested side.
      EXPECT_NEAR(glm::dot(upOut, glm::normalize(glm::cross(c.forward, c.up))), 0.0f, 1e-5f) << Str(c.forward);
      EXPECT_GT(glm::dot(upOut, c.up), 0.0f) << Str(c.forward);
    }
  }
  EXPECT_TRUE(Approximately(LookRotation(Right()), FromEuler({0, 90, 0})));
  // Asking for up to point right is a roll of -90, since a positive roll takes right to up. A zero
  // direction, on the next line, gives exactly the identity.
  EXPECT_TRUE(Approximately(LookRotation(Forward(), Right()), FromEuler({0, 0, -90})));
  EXPECT_EQ(LookRotation(Zero()), Identity());
}

TEST(Rotation, SlerpAndLerpTakeShortArcAndClampT) {
  const Quat a = Identity();
  const Quat b = AngleAxis(270.0f, Up());  // same as -90
  // Slerp's type settles the type of interp, which then picks the quaternion version of Lerp from
  // its overloads. The two must keep the same signature for this to compile.
  for (auto interp : {&Slerp, &Lerp}) {
    // Halfway is the one inner point where both must agree, by symmetry. At other values of t a
    // normalised linear blend turns unevenly, so the quarter-way check after the loop is for Slerp
    // alone.
    EXPECT_TRUE(Approximately(interp(a, b, 0.5f), AngleAxis(-45.0f, Up())));
    EXPECT_TRUE(Approximately(interp(a, b, -1.0f), a));
    EXPECT_TRUE(Approximately(interp(a, b, 2.0f), b));
    EXPECT_NEAR(glm::length(interp(a, b, 0.3f)), 1.0f, 1e-6f);
  }
  EXPECT_TRUE(Approximately(Slerp(a, AngleAxis(120.0f, Right()), 0.25f), AngleAxis(30.0f, Right())));
}

TEST(Rotation, InverseAndFromTo) {
  const Quat q = FromEuler({33, -71, 12});
  const Vec3 v(1, 2, 3);
  EXPECT_TRUE(Approximately(Rotate(Inverse(q), Rotate(q, v)), v));
  EXPECT_TRUE(Approximately(InverseTransformDirection(q, TransformDirection(q, v)), v));
  // Back is the hard case: it is opposite to forward, so their cross product is zero and gives no
  // axis to turn about. Forward to itself must give no turn, and the targets need not have unit
  // length.
  for (Vec3 to : {Right(), Back(), Vec3(1, -2, 0.5f), Forward()}) {
    EXPECT_TRUE(Approximately(Rotate(FromToRotation(Forward(), to), Forward()), glm::normalize(to))) << Str(to);
  }
  EXPECT_EQ(AngleAxis(45.0f, Zero()), Identity());
}

// ---- Positions and vectors --------------------------------------------------------------------

TEST(SlerpPositions, InterpolatesDirectionAndLength) {
  const float h = std::sqrt(0.5f);
  struct Case {
    Vec3 a, b;
    float t;
    Vec3 expected;
  };
  const std::vector<Case> cases = {
      {{2, 0, 0}, {0, 0, 4}, 0.5f, Vec3(h, 0, h) * 3.0f},
      {{2, 0, 0}, {0, 0, 4}, 0.0f, {2, 0, 0}},
      {{2, 0, 0}, {0, 0, 4}, 1.0f, {0, 0, 4}},
      {{2, 0, 0}, {0, 0, 4}, -1.0f, {2, 0, 0}},  // t clamped
      {{2, 0, 0}, {0, 0, 4}, 3.0f, {0, 0, 4}},
      {{0, 0, 0}, {0, 0, 2}, 0.5f, {0, 0, 1}},   // zero length: straight line
      {{0, 0, 2}, {0, 0, 0}, 0.25f, {0, 0, 1.5f}},
      {{1, 0, 0}, {3, 0, 0}, 0.5f, {2, 0, 0}},   // same direction
  };
  for (const Case& c : cases) {
    ExpectNear(SlerpPositions(c.a, c.b, c.t), c.expected, 1e-5f, Str(c.a) + "->" + Str(c.b) + " t " + std::to_string(c.t));
  }
}

TEST(SlerpPositions, OppositeDirectionsTurnThroughAPerpendicular) {
  const Vec3 a(1, 0, 0), b(-3, 0, 0);
  // Opposite directions do not fix a plane to turn in, so only what must hold for any
  // perpendicular is checked: the length is halfway between 1 and 3, and the angle is half of 180.
  // Blending straight through would pass near zero length.
  const Vec3 mid = SlerpPositions(a, b, 0.5f);
  EXPECT_NEAR(glm::length(mid), 2.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(mid, a), 0.0f, 1e-5f);
  const Vec3 quarter = SlerpPositions(a, b, 0.25f);
  EXPECT_NEAR(Angle(quarter, a), 45.0f, 1e-3f);
  ExpectNear(SlerpPositions(a, b, 1.0f), b, 1e-5f);
}

TEST(Vectors, MoveTowardsNeverPasses) {
  ExpectNear(MoveTowards(Vec3(0), Vec3(10, 0, 0), 3.0f), Vec3(3, 0, 0), 1e-6f);
  // The vector (1, 2, 2) has length 3, so this step exactly reaches the target, which must come
  // back unrounded. Below, a distance of zero with a step of zero must not divide by zero.
  EXPECT_EQ(MoveTowards(Vec3(0), Vec3(1, 2, 2), 3.0f), Vec3(1, 2, 2));
  EXPECT_EQ(MoveTowards(Vec3(0), Vec3(1, 2, 2), 5.0f), Vec3(1, 2, 2));
  EXPECT_EQ(MoveTowards(Vec3(4), Vec3(4), 0.0f), Vec3(4));
  // A vector this short gives zero instead of a unit vector built from noise.
  EXPECT_EQ(Normalized(Vec3(0.000001f, 0, 0)), Zero());
  EXPECT_NEAR(SignedAngle(Forward(), Right(), Up()), 90.0f, 1e-4f);
  EXPECT_NEAR(SignedAngle(Forward(), Left(), Up()), -90.0f, 1e-4f);
  ExpectNear(ClampMagnitude(Vec3(3, 4, 0), 2.5f), Vec3(1.5f, 2, 0), 1e-6f);
}

// ---- Scalars ----------------------------------------------------------------------------------

TEST(Scalars, SmoothStep) {
  struct Case {
    float from, to, t, expected;
  };
  const std::vector<Case> cases = {
      {0, 1, 0, 0},         {0, 1, 1, 1},          {0, 1, 0.5f, 0.5f},  {0, 1, 0.25f, 0.15625f},
      {0, 1, 0.75f, 0.84375f}, {10, 20, 0.25f, 11.5625f}, {1, 0, 0.25f, 0.84375f},
      {0, 1, -1, 0},        {0, 1, 2, 1},          {5, 5, 0.3f, 5},
  };
  // The curve is 3t² - 2t³ with t clamped to 0 to 1: at 0.25 it is 0.1875 - 0.03125 = 0.15625, so
  // from 10 to 20 gives 11.5625. Descending ends work the same way.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(SmoothStep(c.from, c.to, c.t), c.expected) << c.from << " " << c.to << " " << c.t;
}

TEST(Scalars, DeltaAngleRepeatPingPong) {
  struct Case {
    float a, b, expected;
  };
  const std::vector<Case> delta = {
      {0, 90, 90},  {0, 270, -90}, {0, 180, 180}, {180, 0, 180}, {0, -180, 180}, {350, 10, 20},
      {10, 350, -20}, {720, 45, 45}, {0, 540, 180}, {-90, 90, 180}, {45, 45, 0},
  };
  // Results lie above -180 and up to 180, so an exact half turn is positive in either direction: 0
  // to -180 gives 180, not -180.
  for (const Case& c : delta) EXPECT_FLOAT_EQ(DeltaAngle(c.a, c.b), c.expected) << c.a << " -> " << c.b;

  // For -1e-7, adding 360 in single precision rounds to 360 itself, which lies outside the range
  // and has to become 0. A length of zero gives 0 and not NaN.
  const std::vector<Case> repeat = {{370, 360, 10}, {-10, 360, 350}, {360, 360, 0}, {-1e-7f, 360, 0}, {5, 0, 0}};
  for (const Case& c : repeat) EXPECT_FLOAT_EQ(Repeat(c.a, c.b), c.expected) << c.a << " " << c.b;

  // The value runs up to the length and back, so with length 2 the pattern repeats every 4: 3
  // gives 1 and 5 gives 1. Negative input is mirrored the same way.
  const std::vector<Case> pingPong = {{0, 2, 0}, {1.5f, 2, 1.5f}, {3, 2, 1}, {4, 2, 0}, {5, 2, 1}, {-1, 2, 1}};
  for (const Case& c : pingPong) EXPECT_FLOAT_EQ(PingPong(c.a, c.b), c.expected) << c.a << " " << c.b;

  // Results carry on from the first angle and are not wrapped: from 350 to 10 is +20, so halfway
  // is 360 and the end is 370, as the last check shows. Callers that need 0 to 360 must wrap them.
  EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.5f), 360.0f);
  EXPECT_FLOAT_EQ(LerpAngle(10, 350, 2.0f), -10.0f);
  EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 5), 355.0f);
  EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 50), 370.0f);
}

TEST(Scalars, LerpClampMoveTowards) {
  EXPECT_FLOAT_EQ(Lerp(2, 4, 0.5f), 3);
  EXPECT_FLOAT_EQ(Lerp(2, 4, 1.5f), 4);
  EXPECT_FLOAT_EQ(LerpUnclamped(2, 4, 1.5f), 5);
  EXPECT_FLOAT_EQ(InverseLerp(2, 4, 3), 0.5f);
  EXPECT_FLOAT_EQ(InverseLerp(2, 4, 10), 1);
  // Reversed ends count from the first: 3.5 is 0.5 of the way along the 2 from 4 down to 2. Equal
  // ends have no span to divide by and give 0.
  EXPECT_FLOAT_EQ(InverseLerp(4, 2, 3.5f), 0.25f);
  EXPECT_FLOAT_EQ(InverseLerp(3, 3, 3), 0);
  EXPECT_FLOAT_EQ(Clamp(5.0f, 0.0f, 1.0f), 1);
  EXPECT_EQ(Clamp(-5, 0, 3), 0);
  EXPECT_FLOAT_EQ(Clamp01(-0.5f), 0);
  EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(MoveTowards(0, -10, 3), -3);
  EXPECT_FLOAT_EQ(MoveTowards(0, 2, 3), 2);
}

TEST(Scalars, SmoothDampConvergesWithoutOvershoot) {
  struct Case {
    float start, target, smoothTime, dt, initialVelocity;
  };
  const std::vector<Case> cases = {
      {0, 10, 0.3f, 0.02f, 0}, {10, -5, 1.0f, 1.0f / 60.0f, 0}, {0, 10, 0.1f, 0.1f, 0},
      {0, 10, 0.5f, 0.02f, -20},  // starts moving away
  };
  for (const Case& c : cases) {
    float x = c.start, v = c.initialVelocity;
    // Flips the sign for falling cases, so one check catches passing the target from either side.
    const float dir = c.target > c.start ? 1.0f : -1.0f;
    for (int i = 0; i < int(10.0f * c.smoothTime / c.dt) + 100; ++i) {
      // The velocity is passed by reference and carries over to the next step; each moving value
      // needs its own, kept between calls.
      x = SmoothDamp(x, c.target, v, c.smoothTime, c.dt);
      ASSERT_LE((x - c.target) * dir, 0.0f) << "overshoot at step " << i;
    }
    EXPECT_NEAR(x, c.target, 1e-3f);
    EXPECT_NEAR(v, 0.0f, 1e-2f);
  }
}

TEST(Scalars, SmoothDampIsACriticallyDampedSpring) {
  // From rest, a critically damped spring with omega = 2 / smoothTime covers 1 - 3/e² (59.4 %)
  // of the way in smoothTime, whatever the step.
  for (float dt : {0.005f, 0.02f, 0.05f}) {
    float x = 0, v = 0;
    // Stopping half a step early keeps rounding in t from adding a step: with dt 0.05 the limit is
    // 0.475, which gives ten steps and exactly half a second.
    for (float t = 0; t < 0.5f - dt * 0.5f; t += dt) x = SmoothDamp(x, 1.0f, v, 0.5f, dt);
    EXPECT_NEAR(x, 1.0f - 3.0f * std::exp(-2.0f), 0.01f) << "dt " << dt;
  }
  // Speed limit and a step of zero.
  float x = 0, v = 0;
  // With a top speed of 5, a step of 0.1 may move at most 0.5, however far the target is.
  const float next = SmoothDamp(x, 1000.0f, v, 1.0f, 0.1f, 5.0f);
  EXPECT_LE(next, 5.0f * 0.1f + 1e-4f);
  float v2 = 3.0f;
  // A step of zero must return the current value and leave the velocity alone; working out a speed
  // by dividing by the step would spoil it.
  EXPECT_EQ(SmoothDamp(7.0f, 10.0f, v2, 0.3f, 0.0f), 7.0f);
  EXPECT_EQ(v2, 3.0f);
}

TEST(Vectors, SmoothDampConvergesAlongTheLine) {
  const Vec3 target(10, -4, 2);
  Vec3 x(0), v(0);
  float prevDist = Distance(x, target);
  for (int i = 0; i < 300; ++i) {
    x = SmoothDamp(x, target, v, 0.3f, 0.02f);
    const float d = Distance(x, target);
    ASSERT_LE(d, prevDist + 1e-6f);
    prevDist = d;
    // The start is the origin, so a zero cross product of position and target means the point is
    // still on the line between them. Damping or limiting each axis differently would bend the
    // path.
    ASSERT_NEAR(glm::length(glm::cross(x, target)), 0.0f, 1e-3f) << "left the straight line";
  }
  EXPECT_TRUE(Approximately(x, target) || Distance(x, target) < 1e-3f);
  Vec3 limited(0);
  const Vec3 step = SmoothDamp(Vec3(0), Vec3(1000, 0, 0), limited, 1.0f, 0.1f, 5.0f);
  EXPECT_LE(glm::length(step), 5.0f * 0.1f + 1e-4f);
}

// ---- Matrices ---------------------------------------------------------------------------------

TEST(Matrix, TrsTransformsAndDecomposes) {
  const Vec3 pos(1, 2, 3);
  const Quat rot = FromEuler({0, 90, 0});
  const Mat4 m = TRS(pos, rot, Vec3(2, 3, 4));
  // Scale, then rotate, then move.
  ExpectNear(TransformPoint(m, Vec3(1, 0, 0)), pos + Vec3(0, 0, -2), 1e-5f);
  // Scale turns (0, 0, 1) into (0, 0, 4), and the yaw of 90 takes forward to right, giving (4, 0,
  // 0) before the move. The next line uses a direction, which takes scale and rotation but no
  // move.
  ExpectNear(TransformPoint(m, Vec3(0, 0, 1)), pos + Vec3(4, 0, 0), 1e-5f);
  ExpectNear(TransformVector(m, Vec3(0, 1, 0)), Vec3(0, 3, 0), 1e-5f);

  for (Vec3 scale : {Vec3(2, 3, 4), Vec3(-2, 3, 4), Vec3(1, 1, -0.5f)}) {
    const Quat r = FromEuler({20, -40, 75});
    const Mat4 original = TRS(pos, r, scale);
    Vec3 p, s;
    Quat q;
    ASSERT_TRUE(Decompose(original, p, q, s));
    ExpectNear(p, pos, 1e-5f);
    // The parts are compared through the rebuilt matrix because a mirrored one has several valid
    // splits: a negative x scale can also be read as another negative axis with a different
    // rotation.
    const Mat4 rebuilt = TRS(p, q, s);
    for (int c = 0; c < 4; ++c) ExpectNear(Vec3(rebuilt[c]), Vec3(original[c]), 1e-5f, "column " + std::to_string(c));
  }
  Vec3 p(7), s(7);
  Quat q = Identity();
  // A scale of zero flattens an axis and leaves no rotation to recover, so the call reports
  // failure, and the position passed in must keep its old value.
  EXPECT_FALSE(Decompose(TRS(pos, rot, Vec3(1, 0, 1)), p, q, s));
  EXPECT_EQ(p, Vec3(7));
}

// ---- Bounds, colours, rectangles --------------------------------------------------------------

TEST(Bounds, EncapsulateContainsIntersects) {
  // Starts as a box of no size around a real point, so growing it takes in nothing but the points
  // given. Starting from a default box could drag in the origin.
  Bounds b = Bounds::FromMinMax(Vec3(1, 2, 3), Vec3(1, 2, 3));
  b.Encapsulate(Vec3(-1, 4, 3));
  b.Encapsulate(Vec3(0, 0, 5));
  ExpectNear(b.Min(), Vec3(-1, 0, 3), 0);
  ExpectNear(b.Max(), Vec3(1, 4, 5), 0);
  ExpectNear(b.Size(), Vec3(2, 4, 2), 0);
  ExpectNear(b.center, Vec3(0, 2, 4), 0);

  EXPECT_TRUE(b.Contains(Vec3(0, 2, 4)));
  EXPECT_TRUE(b.Contains(Vec3(1, 4, 5))) << "surface is inside";
  EXPECT_FALSE(b.Contains(Vec3(1.01f, 2, 4)));

  // The second argument is the full size, not half: a box centred at x 2 with size 2 starts at 1,
  // exactly on this box's face. At 2.1 it starts at 1.1 and misses.
  EXPECT_TRUE(b.Intersects(Bounds(Vec3(2, 2, 4), Vec3(2, 1, 1)))) << "touching faces";
  EXPECT_FALSE(b.Intersects(Bounds(Vec3(2.1f, 2, 4), Vec3(2, 1, 1))));
  EXPECT_FALSE(b.Intersects(Bounds(Vec3(0, 2, 10), Vec3(1, 1, 1)))) << "overlap on x and y only";

  Bounds other(Vec3(10, 0, 0), Vec3(2, 2, 2));
  // The other box spans (9, -1, -1) to (11, 1, 1), so both of its corners must be taken in, not
  // just its centre.
  b.Encapsulate(other);
  ExpectNear(b.Max(), Vec3(11, 4, 5), 0);
  ExpectNear(b.Min(), Vec3(-1, -1, -1), 0);

  // Turning a 2x4x6 box a quarter turn about y swaps its x and z sizes.
  const Bounds turned = TransformBounds(TRS(Vec3(5, 0, 0), FromEuler({0, 90, 0}), One()), Bounds(Zero(), Vec3(2, 4, 6)));
  ExpectNear(turned.center, Vec3(5, 0, 0), 1e-5f);
  ExpectNear(turned.Size(), Vec3(6, 4, 2), 1e-5f);
}

TEST(ColorAndRect, LerpAndContains) {
  EXPECT_EQ(Lerp(Color::Black, Color::White, 0.5f), (Color{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(Lerp(Color::Clear, Color::Red, 2.0f), Color::Red);
  EXPECT_EQ(Color::Clear.a, 0.0f);
  EXPECT_EQ((Color{1, 0, 0}), Color::Red) << "alpha defaults to opaque";

  const Rect r{10, 20, 100, 50};
  EXPECT_TRUE(r.Contains(Vec2(10, 20)));
  EXPECT_TRUE(r.Contains(Vec2(109.9f, 69.9f)));
  EXPECT_FALSE(r.Contains(Vec2(110, 30))) << "high edge is outside";
  EXPECT_FALSE(r.Contains(Vec2(50, 19.9f)));
  // A negative width reaches left from x, so this rectangle covers 5 to 10 and contains 6.
  EXPECT_TRUE((Rect{10, 20, -5, 5}).Contains(Vec2(6, 21)));
}

// ---- Random -----------------------------------------------------------------------------------

TEST(Random, SameSeedSameSequence) {
  Random a(12345), b(12345), c(54321);
  bool anyDifferent = false;
  for (int i = 0; i < 200; ++i) {
    const std::uint32_t x = a.NextUInt();
    ASSERT_EQ(x, b.NextUInt());
    // The |= does not short-circuit, so c draws in every round and stays in step with a and b.
    anyDifferent |= x != c.NextUInt();
  }
  EXPECT_TRUE(anyDifferent);

  // Re-seeding restarts the sequence; a saved state resumes it.
  Random r(7);
  const float first = r.Value();
  // Saved after one draw, so restoring it must continue with the second draw, whereas seeding
  // again goes back to the first.
  const std::uint64_t saved = r.State();
  const int next = r.Range(0, 1000);
  r.Seed(7);
  EXPECT_EQ(r.Value(), first);
  r.SetState(saved);
  EXPECT_EQ(r.Range(0, 1000), next);

  // The sequence itself is part of the contract: recorded runs replay it.
  Random pinned(1);
  std::vector<std::uint32_t> firstThree = {pinned.NextUInt(), pinned.NextUInt(), pinned.NextUInt()};
  EXPECT_EQ(firstThree, (std::vector<std::uint32_t>{1412771199u, 1791099446u, 124312908u}));
}

TEST(Random, RangesStayInsideAndCoverEveryValue) {
  Random r(99);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    // Whole-number ranges leave out the high end, so -2 to 4 has six values; the float range and
    // Value allow both ends. The fixed seed makes the coverage check below repeatable.
    const int v = r.Range(-2, 4);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 4);
    seen.insert(v);
    const float f = r.Range(1.5f, 2.5f);
    ASSERT_GE(f, 1.5f);
    ASSERT_LE(f, 2.5f);
    const float u = r.Value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(r.Range(5, 5), 5);
  // An empty or reversed range returns its low argument instead of taking a remainder by zero or a
  // negative span.
  EXPECT_EQ(r.Range(5, 2), 5);
  EXPECT_EQ(r.Range(3.0f, 3.0f), 3.0f);
  for (int i = 0; i < 100; ++i) {
    // The span from INT_MIN to INT_MAX is 4294967295, too large for a signed 32-bit int, so it
    // must be worked out in an unsigned or wider type.
    const int v = r.Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
  }
}

}  // namespace
}  // namespace engine
