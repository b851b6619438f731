// Local and world poses under rotated and scaled parents, re-parenting, Euler angles, versions.
#include "CoreTestUtil.h"

namespace engine::coretest {
namespace {

using Transforms = CoreTest;

// The tolerance is an absolute distance, so it does not grow with the size of the values. A result
// that is not a number compares false and so fails the check.
bool Near(Vec3 a, Vec3 b, float tol = 1e-4f) { return glm::length(a - b) < tol; }

// The parent's values are its world position, its turn in degrees and its scale; the local values
// belong to the child. The test puts another object above the parent and takes that offset out
// again.
struct PoseCase {
  const char* name;
  Vec3 parentPos, parentEuler, parentScale;
  Vec3 localPos, localEuler;
  Vec3 worldPos;  // expected world position of the child
};

class WorldLocal : public CoreTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(WorldLocal, RoundTripsUnderATurnedScaledParent) {
  const PoseCase c = GetParam();
  SceneObject* grand = e.CreateObject("Grand");
  // An offset above the parent makes the chain three levels deep, so world poses must be gathered
  // from more than the direct parent.
  grand->GetTransform().SetLocalPosition(Vec3(0, 1, 0));
  SceneObject* parent = e.CreateObject("Parent", grand);
  Transform& pt = parent->GetTransform();
  // Takes the grandparent's offset out, so the parent ends up at the world position given in the
  // case.
  pt.SetLocalPosition(c.parentPos - Vec3(0, 1, 0));
  pt.SetLocalEulerAngles(c.parentEuler);
  pt.SetLocalScale(c.parentScale);
  SceneObject* child = e.CreateObject("Child", parent);
  Transform& ct = child->GetTransform();
  ct.SetLocalPosition(c.localPos);
  ct.SetLocalEulerAngles(c.localEuler);

  EXPECT_TRUE(Near(ct.Position(), c.worldPos)) << glm::length(ct.Position() - c.worldPos);
  EXPECT_TRUE(Near(pt.TransformPoint(c.localPos), c.worldPos));
  // The way back must undo move, turn and scale in the opposite order; the uneven scale in the
  // table shows if it does not.
  EXPECT_TRUE(Near(pt.InverseTransformPoint(c.worldPos), c.localPos));
  // The parent's turn is on the left, so the child's own turn is applied first. Scale has no part
  // in it.
  EXPECT_TRUE(Approximately(ct.Rotation(), FromEuler(c.parentEuler) * FromEuler(c.localEuler)));

  // Setting the world pose back gives the same local pose.
  const Vec3 world = ct.Position();
  const Quat worldRot = ct.Rotation();
  // Spoils the local pose, so that the checks below pass only if SetPose really works it out again
  // from the world pose.
  ct.SetLocalPosition(Vec3(9, 9, 9));
  ct.SetLocalRotation(Identity());
  ct.SetPose(world, worldRot);
  EXPECT_TRUE(Near(ct.LocalPosition(), c.localPos));
  EXPECT_TRUE(Approximately(ct.LocalRotation(), FromEuler(c.localEuler)));
  // One unit along the world's axis, whatever the parent's turn and scale do to the local value.
  ct.SetPosition(world + Vec3(0, 0, 1));
  EXPECT_TRUE(Near(ct.Position(), world + Vec3(0, 0, 1)));
  ct.SetRotation(Identity());
  EXPECT_TRUE(Approximately(ct.Rotation(), Identity()));
}

// A local point is scaled, then turned, then moved. For the turned and scaled parent, (0, 0, 1)
// becomes (0, 0, 2), yaw 90 makes it (2, 0, 0), and adding (10, 0, 0) gives (12, 0, 0). With the
// uneven scale, z becomes 3 before the turn and ends on x, giving (3, 5, 0).
INSTANTIATE_TEST_SUITE_P(
    Table, WorldLocal,
    ::testing::Values(PoseCase{"Plain", Vec3(0), Vec3(0), Vec3(1), Vec3(1, 2, 3), Vec3(0), Vec3(1, 2, 3)},
                      // yaw 90 turns +z towards +x
                      PoseCase{"TurnedParent", Vec3(10, 0, 0), Vec3(0, 90, 0), Vec3(1), Vec3(0, 0, 1), Vec3(0), Vec3(11, 0, 0)},
                      PoseCase{"TurnedScaledParent", Vec3(10, 0, 0), Vec3(0, 90, 0), Vec3(2), Vec3(0, 0, 1), Vec3(0, 45, 0),
                               Vec3(12, 0, 0)},
                      // non-uniform scale applies in the parent's own axes, before its turn
                      PoseCase{"NonUniformScale", Vec3(0, 5, 0), Vec3(0, 90, 0), Vec3(1, 1, 3), Vec3(0, 0, 1), Vec3(10, 20, 30),
                               Vec3(3, 5, 0)},
                      // pitch 90 turns +z towards -y
                      PoseCase{"PitchedHalfScale", Vec3(0), Vec3(90, 0, 0), Vec3(0.5f), Vec3(0, 0, 4), Vec3(0, 0, 0), Vec3(0, -2, 0)}),
    CaseName());

// By default SetParent rewrites the local pose so that the object does not move in the world; with
// false it keeps the local pose and the object jumps along with the new parent.
TEST_F(Transforms, SetParentKeepsTheWorldPoseUnlessAskedNot) {
  SceneObject* a = e.CreateObject("A");
  a->GetTransform().SetPose(Vec3(5, 0, 0), FromEuler(0, 90, 0));
  a->GetTransform().SetLocalScale(Vec3(2));
  SceneObject* b = e.CreateObject("B");
  b->GetTransform().SetPose(Vec3(-3, 1, 2), FromEuler(0, 0, 30));
  SceneObject* o = e.CreateObject("O");
  o->GetTransform().SetPose(Vec3(1, 2, 3), FromEuler(10, 20, 0));
  o->GetTransform().SetLocalScale(Vec3(4, 2, 1));
  const Vec3 pos = o->GetTransform().Position();
  const Quat rot = o->GetTransform().Rotation();

  o->SetParent(a);
  EXPECT_EQ(o->Parent(), a);
  EXPECT_TRUE(Near(o->GetTransform().Position(), pos));
  EXPECT_TRUE(Approximately(o->GetTransform().Rotation(), rot));
  EXPECT_TRUE(Near(o->GetTransform().LossyScale(), Vec3(4, 2, 1)));
  // The world scale is divided by the parent's 2: (4, 2, 1) becomes (2, 1, 0.5).
  EXPECT_TRUE(Near(o->GetTransform().LocalScale(), Vec3(2, 1, 0.5f)));
  // Straight from one parent to another, so the pose has to be taken out of the first parent's
  // frame and put into the second's.
  o->SetParent(b);
  EXPECT_TRUE(Near(o->GetTransform().Position(), pos));
  EXPECT_TRUE(Approximately(o->GetTransform().Rotation(), rot));
  o->SetParent(nullptr);
  EXPECT_EQ(o->Parent(), nullptr);
  // Without a parent, local and world position are the same.
  EXPECT_TRUE(Near(o->GetTransform().LocalPosition(), pos));

  const Vec3 local = o->GetTransform().LocalPosition();
  o->SetParent(a, false);  // keeps the local pose: moves with the new parent
  EXPECT_TRUE(Near(o->GetTransform().LocalPosition(), local));
  EXPECT_TRUE(Near(o->GetTransform().Position(), a->GetTransform().TransformPoint(local)));

  log::ClearCaptured();
  // Would close a loop in the hierarchy, and walks up or down it would not end. The call changes
  // nothing and logs one error.
  a->SetParent(o);  // under its own child: refused
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(log::ErrorCount(), 1u);
  EXPECT_EQ(a->ChildCount(), 1u);
}

TEST_F(Transforms, ReparentingUnderAHiddenObjectDisablesAndBack) {
  SceneObject* hidden = e.CreateObject("Hidden");
  hidden->Hide();
  SceneObject* o = Obj("O");
  Take();
  o->SetParent(hidden);
  EXPECT_FALSE(o->ActiveInHierarchy());
  o->SetParent(nullptr);
  EXPECT_TRUE(o->ActiveInHierarchy());
  // Moving in and out of a hidden branch only disables and enables. The object is not destroyed,
  // woken or started again.
  EXPECT_EQ(Take(), (Journal{"O disable", "O enable"}));
}

// Angles are stored as a rotation and read back from it, so whole turns are lost: 400 reads as 40,
// 720.5 as 0.5 and -45 as 315.
TEST_F(Transforms, EulerAnglesReadBackInZeroTo360) {
  struct Case {
    Vec3 set, want;
  };
  const Case cases[] = {
      {Vec3(-45, 0, 0), Vec3(315, 0, 0)},     {Vec3(0, -90, 0), Vec3(0, 270, 0)},
      {Vec3(0, 360, 0), Vec3(0, 0, 0)},       {Vec3(0, 0, -1), Vec3(0, 0, 359)},
      {Vec3(30, 400, -30), Vec3(30, 40, 330)}, {Vec3(0, 720.5f, 0), Vec3(0, 0.5f, 0)},
  };
  SceneObject* parent = e.CreateObject("P");
  parent->GetTransform().SetLocalEulerAngles(Vec3(0, 90, 0));
  SceneObject* o = e.CreateObject("O", parent);
  for (const Case& c : cases) {
    o->GetTransform().SetLocalEulerAngles(c.set);
    Vec3 got = o->GetTransform().LocalEulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(got[i], 0.0f);
      // The upper end is left out: a full turn must read as 0, not as 360.
      EXPECT_LT(got[i], 360.0f);
    }
    EXPECT_TRUE(Near(got, c.want, 1e-3f)) << got.x << " " << got.y << " " << got.z;
  }
  // The parent is turned by 90, so a world yaw of 350 needs a local yaw of 260.
  o->GetTransform().SetEulerAngles(Vec3(0, -10, 0));  // world angles under the turned parent
  EXPECT_TRUE(Near(o->GetTransform().EulerAngles(), Vec3(0, 350, 0), 1e-3f));
  EXPECT_TRUE(Near(o->GetTransform().LocalEulerAngles(), Vec3(0, 260, 0), 1e-3f));
}

TEST_F(Transforms, DirectionsMovesAndLookAt) {
  SceneObject* o = e.CreateObject("O");
  Transform& t = o->GetTransform();
  t.SetLocalEulerAngles(Vec3(0, 90, 0));
  EXPECT_TRUE(Near(t.Forward(), Vec3(1, 0, 0)));
  EXPECT_TRUE(Near(t.Right(), Vec3(0, 0, -1)));
  // Moves are along the object's own axes unless world space is asked for. After the yaw of 90 its
  // forward is +x, so z 2 turns into x 2.
  t.Translate(Vec3(0, 0, 2));  // along its own forward
  EXPECT_TRUE(Near(t.Position(), Vec3(2, 0, 0)));
  t.Translate(Vec3(0, 0, 2), Space::World);
  EXPECT_TRUE(Near(t.Position(), Vec3(2, 0, 2)));
  // Adds to the turn it already has: 90 and 90 make 180, and forward is -z.
  t.Rotate(Vec3(0, 90, 0));
  EXPECT_TRUE(Near(t.Forward(), Vec3(0, 0, -1)));
  // The target is a point, not a direction. The object stands at (2, 0, 2), so the point lies
  // straight along +z.
  t.LookAt(Vec3(2, 0, 10));
  EXPECT_TRUE(Near(t.Forward(), Vec3(0, 0, 1)));
  t.LookAt(t.Position());  // no direction: unchanged
  EXPECT_TRUE(Near(t.Forward(), Vec3(0, 0, 1)));
}

// The version lets others notice a move by comparing numbers. It must change for each object whose
// world pose may have changed, and for no other.
TEST_F(Transforms, VersionBumpsForTheMovedObjectAndItsDescendantsOnly) {
  SceneObject* root = e.CreateObject("Root");
  SceneObject* a = e.CreateObject("A", root);
  SceneObject* b = e.CreateObject("B", a);
  SceneObject* sibling = e.CreateObject("Sibling", root);
  auto versions = [&] {
    return std::vector<uint64_t>{root->GetTransform().Version(), a->GetTransform().Version(),
                                 b->GetTransform().Version(), sibling->GetTransform().Version()};
  };
  // Looks only at whether each number differs, in the order root, A, B, sibling; by how much it
  // grows is left open.
  auto changed = [&](const std::vector<uint64_t>& before) {
    std::vector<bool> out;
    auto now = versions();
    for (size_t i = 0; i < now.size(); ++i) out.push_back(now[i] != before[i]);
    return out;
  };
  (void)b->GetTransform().Position();  // world pose cached
  auto v = versions();
  a->GetTransform().SetLocalPosition(Vec3(1, 0, 0));
  EXPECT_EQ(changed(v), (std::vector<bool>{false, true, true, false}));
  (void)b->GetTransform().Position();
  v = versions();
  root->GetTransform().SetLocalRotation(FromEuler(0, 90, 0));
  EXPECT_EQ(changed(v), (std::vector<bool>{true, true, true, true}));
  // B takes its offset (1, 0, 0) from A, and the root's yaw of 90 turns that into (0, 0, -1).
  EXPECT_TRUE(Near(b->GetTransform().Position(), Vec3(0, 0, -1))) << "a cached pose follows its ancestors";
  v = versions();
  root->GetTransform().SetLocalScale(Vec3(2));  // again while nothing was re-read
  EXPECT_EQ(changed(v), (std::vector<bool>{true, true, true, true}));
  EXPECT_TRUE(Near(b->GetTransform().Position(), Vec3(0, 0, -2)));
  v = versions();
  // Only the moved object counts as changed; neither its old parent nor its new one does.
  b->SetParent(sibling);
  EXPECT_EQ(changed(v), (std::vector<bool>{false, false, true, false}));
  v = versions();
  sibling->GetTransform().SetLocalPosition(Vec3(0, 1, 0));
  // B now follows its new parent, which shows that changes are passed down the current hierarchy.
  EXPECT_EQ(changed(v), (std::vector<bool>{false, false, true, true}));
  const Vec3 before = b->GetTransform().Position();  // the root stands at the origin
  root->GetTransform().SetLocalPosition(Vec3(0, 0, 5));
  v = versions();  // no pose read since: the whole tree is still dirty
  root->GetTransform().SetLocalPosition(Vec3(0, 0, 6));
  EXPECT_EQ(changed(v), (std::vector<bool>{true, true, true, true})) << "dirty descendants still count the move";
  // Positions are set and not added up, so the two moves leave the root at 6, not at 11.
  EXPECT_TRUE(Near(b->GetTransform().Position(), before + Vec3(0, 0, 6)));
}

// Moves of a subtree nobody read since it last moved skip the walk; what is read, or comes under it
// later (made there or moved there), still sees every later move.
TEST_F(Transforms, MovesOfAnUnreadSubtreeReachWhatIsReadOrAddedLater) {
  SceneObject* root = e.CreateObject("Root");
  SceneObject* a = e.CreateObject("A", root);
  SceneObject* leaf = e.CreateObject("Leaf", a);
  SceneObject* other = e.CreateObject("Other");
  root->GetTransform().SetLocalPosition(Vec3(1, 0, 0));
  // After the first move everything below is already out of date, so the second has nothing new to
  // mark and may stop early.
  root->GetTransform().SetLocalPosition(Vec3(2, 0, 0));  // nothing read between the two moves
  // Reading the version counts as a read, even without asking for the pose. From here on the next
  // move has to reach the leaf again, or this number would look current when it is not.
  const uint64_t leafSeen = leaf->GetTransform().Version();
  root->GetTransform().SetLocalPosition(Vec3(3, 0, 0));
  EXPECT_NE(leaf->GetTransform().Version(), leafSeen) << "a leaf read after a move sees the next one";
  EXPECT_TRUE(Near(leaf->GetTransform().Position(), Vec3(3, 0, 0)));

  root->GetTransform().SetLocalPosition(Vec3(4, 0, 0));  // unread again
  // The new object comes under a parent that is already out of date. If the next move stopped
  // early at that parent, the new object would miss it.
  SceneObject* made = e.CreateObject("Made", a);
  const uint64_t madeSeen = made->GetTransform().Version();
  root->GetTransform().SetLocalPosition(Vec3(5, 0, 0));
  EXPECT_NE(made->GetTransform().Version(), madeSeen) << "made under a moved, unread parent";
  // None of the objects below the root has an offset, so each world position equals the root's.
  EXPECT_TRUE(Near(made->GetTransform().Position(), Vec3(5, 0, 0)));

  root->GetTransform().SetLocalPosition(Vec3(6, 0, 0));  // unread again
  // Keeps the local pose, which is zero, so the object lands exactly on its new parent.
  other->SetParent(leaf, false);
  const uint64_t movedSeen = other->GetTransform().Version();
  root->GetTransform().SetLocalPosition(Vec3(7, 0, 0));
  // The same danger as for a newly made object, this time for one that had a history elsewhere
  // before it came under the unread branch.
  EXPECT_NE(other->GetTransform().Version(), movedSeen) << "moved under a moved, unread parent";
  EXPECT_TRUE(Near(other->GetTransform().Position(), Vec3(7, 0, 0)));
}

}  // namespace
}  // namespace engine::coretest
