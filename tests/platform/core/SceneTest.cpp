// Scenes (direct and background loads, kept objects), finding objects and components, templates.
#include "CoreTestUtil.h"

namespace engine::coretest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Registers three scenes whose builders each create one journaled object named "in " plus the
// scene's name. A test can then tell which scene is in by finding that object, and can read from
// the journal in which order the old scene was torn down and the new one brought up. Builders run
// at load time, so the tests steer everything through load requests made between frames, inside a
// frame or in the background.
class Scenes : public CoreTest {
 protected:
  Scenes() {
    // The builders run long after this loop, so each one copies the pointer; the literals it
    // points to last for the whole program.
    for (const char* name : {"A", "B", "C"})
      e.RegisterScene(name, [this, name](Scene&) { Obj(std::string("in ") + name); });
  }
};

// Marks its object to survive loads when it starts.
class Keep : public Component {
 public:
  // The mark is made at start, so an object survives only loads that come after its own start. The
  // start step runs within the load that created the object, which is early enough for the next
  // load.
  void OnStart() override { Owner()->KeepAcrossLoads(); }
};

// Between frames LoadScene does its work before it returns, so the test can check the result
// without running a frame. The old scene is disabled and destroyed before the first object of the
// new one wakes.
TEST_F(Scenes, DirectLoadReplacesTheScene) {
  e.LoadScene("A");
  // A Ref turns false once its object is destroyed, so it can be tested after the load where a raw
  // pointer would dangle.
  Ref<SceneObject> a(e.Find("in A"));
  ASSERT_TRUE(a);
  // Take also empties the journal. Without this call the wake, enable and start of A would lead
  // the next list.
  Take();
  e.LoadScene("B");
  EXPECT_THAT(Take(), ElementsAre("in A disable", "in A destroy", "in B wake", "in B enable", "in B start"));
  EXPECT_FALSE(a);
  EXPECT_EQ(e.ActiveSceneName(), "B");
  EXPECT_NE(e.Find("in B"), nullptr);
  EXPECT_EQ(e.SceneLoadCount(), 2u);

  log::ClearCaptured();
  // An unknown name leaves the running scene alone: B stays active and the log names the scene
  // that was asked for.
  e.LoadScene("Nowhere");
  EXPECT_EQ(e.ActiveSceneName(), "B");
  EXPECT_TRUE(log::Contains("Nowhere"));
}

TEST_F(Scenes, LoadRequestedDuringAFrameHappensAtItsEnd) {
  e.LoadScene("A");
  Recorder* r = e.Find("in A")->Get<Recorder>();
  // Only adds the frame and late steps to the journal. The "frame" handler below would run without
  // it, as the hand-over test further down shows.
  r->steps = true;
  r->on["frame"] = [this] { e.LoadScene("B"); };
  Take();
  e.Frame(0.001);
  // The late step still runs after the request, which shows that the load waits until the object's
  // steps for this frame are over.
  EXPECT_THAT(Take(), ElementsAre("in A frame", "in A late", "in A disable", "in A destroy", "in B wake",
                                  "in B enable", "in B start"));
}

// Loads a scene from inside a handler and then keeps using its own members.
class Loader : public Component {
 public:
  // Binds the method to a text name, so that CallHandler can reach it with its arguments given as
  // strings.
  void BindHandlers(HandlerTable& t) override { t.Add("Go", &Loader::Go); }
  // The load would destroy this very component, so the engine has to put it off until the method
  // has returned; the increment after the request writes to a member and relies on that.
  void Go(std::string scene) {
    Eng().LoadScene(scene);
    ++presses;  // must still be alive here
  }
  int presses = 0;
};

// No frame is running here, yet the load must not happen at once as it does when a test calls
// LoadScene itself. The request comes from inside a component's handler, so the scene changes only
// in the next frame.
TEST_F(Scenes, LoadFromAComponentBetweenFramesWaitsForTheEndOfTheNextFrame) {
  e.RegisterScene("Menu", [](Scene& s) { s.CreateObject("Menu")->Add<Loader>(); });
  e.LoadScene("Menu");
  Loader* l = e.Find("Menu")->Get<Loader>();
  ASSERT_TRUE(l->CallHandler("Go", std::vector<std::string>{"A"}).ok);  // as a playtest's "call" does
  // The pointer is still good because Menu has not been replaced. After the frame below its object
  // is gone, so it must not be used there.
  EXPECT_EQ(l->presses, 1);
  EXPECT_EQ(e.ActiveSceneName(), "Menu");
  e.Frame(kFrame);
  EXPECT_EQ(e.ActiveSceneName(), "A");
}

// A held load makes its progress in the first frame, stops at 0.9 and stays there while the old
// scene goes on. Activation needs both the permission and a further frame.
TEST_F(Scenes, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
  e.LoadScene("A");
  Take();
  auto op = e.LoadSceneInBackground("B");
  op->SetAllowActivation(false);
  // Asking for the load does no work yet; progress is made only when a frame runs.
  EXPECT_EQ(op->Progress(), 0.0f);
  // Several frames, to show that 0.9 is a resting point: the value neither creeps on nor turns
  // into done by itself.
  for (int i = 0; i < 5; ++i) {
    e.Frame(kFrame);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
  }
  EXPECT_EQ(e.ActiveSceneName(), "A");
  EXPECT_EQ(e.Find("in B"), nullptr) << "a held scene is not found";
  EXPECT_THAT(Take(), IsEmpty()) << "nothing of a held scene runs";
  op->SetAllowActivation(true);
  e.Frame(kFrame);
  EXPECT_TRUE(op->IsDone());
  EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
  EXPECT_EQ(e.ActiveSceneName(), "B");
  // The objects of B wake only now, after those of A are gone, in the same order as in a direct
  // load.
  EXPECT_THAT(Take(), ElementsAre("in A disable", "in A destroy", "in B wake", "in B enable", "in B start"));

  // An unknown scene still gives an operation to look at, but it stays at 0 and is not done after
  // three frames. Code that waits for IsDone must not count on it ending.
  auto bad = e.LoadSceneInBackground("Nowhere");
  Frames(3);
  EXPECT_EQ(bad->Progress(), 0.0f);
  EXPECT_FALSE(bad->IsDone());
}

// A later direct load cancels the held one. Allowing the activation afterwards must not bring B in
// over C, and the journal shows no trace of B.
TEST_F(Scenes, DirectLoadWinsOverAHeldBackgroundLoad) {
  e.LoadScene("A");
  auto op = e.LoadSceneInBackground("B");
  op->SetAllowActivation(false);
  // Brings the background load to its held state, so that C arrives while B is waiting and not
  // before it has begun.
  Frames(2);
  Take();
  e.LoadScene("C");
  EXPECT_EQ(e.ActiveSceneName(), "C");
  op->SetAllowActivation(true);
  Frames(2);
  EXPECT_EQ(e.ActiveSceneName(), "C");
  EXPECT_THAT(Take(), ElementsAre("in A disable", "in A destroy", "in C wake", "in C enable", "in C start"));
}

// Keeping an object keeps what is under it too. Keeper and Child pass through one direct and one
// background load, while Gone, made beside them without the mark, goes with its scene.
TEST_F(Scenes, ObjectsKeptAcrossLoadsSurviveAndAreFound) {
  e.RegisterScene("Splash", [this](Scene& s) {
    SceneObject* k = s.CreateObject("Keeper");
    Rec(k, "Keeper");
    // Only the root carries the mark; Child survives because it hangs under it.
    k->Add<Keep>();
    Obj("Child", k);
    Obj("Gone");
  });
  e.LoadScene("Splash");
  Ref<SceneObject> keeper(e.Find("Keeper"));
  Take();
  e.LoadScene("A");
  e.Frame(kFrame);
  // Activation is not held back here, so a single frame is enough to finish the load.
  auto op = e.LoadSceneInBackground("B");
  e.Frame(kFrame);
  // Keeper and Child are missing from this list on purpose: a kept object is neither disabled,
  // destroyed nor woken a second time.
  EXPECT_THAT(Take(), ElementsAre("Gone disable", "Gone destroy", "in A wake", "in A enable", "in A start",
                                  "in A disable", "in A destroy", "in B wake", "in B enable", "in B start"));
  ASSERT_TRUE(keeper);
  EXPECT_EQ(e.Find("Keeper"), keeper.Get());
  EXPECT_EQ(e.FindPath("Keeper/Child").size(), 1u);
  EXPECT_NE(e.FindComponent<Keep>(), nullptr);
  EXPECT_TRUE(keeper->ActiveInHierarchy());
}

// A load asked for during another load's start step is carried out after that scene has started.
// Dev therefore goes through its whole life, from wake to destroy, before B wakes.
TEST_F(Scenes, ASceneThatLoadsAnotherFromItsStartHandsOver) {
  e.RegisterScene("Dev", [this](Scene& s) {
    Recorder* r = Rec(s.CreateObject("Dev"), "Dev");
    // Set in the builder, so each time Dev is built its start asks for B again; the second half of
    // the test depends on this.
    r->on["start"] = [this] { e.LoadScene("B"); };
  });
  e.LoadScene("Dev");  // between frames
  EXPECT_EQ(e.ActiveSceneName(), "B");
  EXPECT_THAT(Take(), ElementsAre("Dev wake", "Dev enable", "Dev start", "Dev disable", "Dev destroy", "in B wake",
                                  "in B enable", "in B start"));

  Recorder* b = e.Find("in B")->Get<Recorder>();
  b->on["frame"] = [this] { e.LoadScene("Dev"); };
  // The frame handler asks for Dev, and Dev's start asks for B. Both loads fit into the end of
  // this one frame, so B is active again, though with a new object.
  e.Frame(kFrame);  // during a frame: both loads at its end
  EXPECT_EQ(e.ActiveSceneName(), "B");
  EXPECT_THAT(Take(), ElementsAre("in B disable", "in B destroy", "Dev wake", "Dev enable", "Dev start",
                                  "Dev disable", "Dev destroy", "in B wake", "in B enable", "in B start"));
}

// Each start asks for the next load, so the chain has no natural end. The engine must cut it off
// after a bounded number of rounds, or LoadScene and Frame would not return.
TEST_F(Scenes, ASceneThatReloadsItselfForeverDoesNotHang) {
  e.RegisterScene("Loop", [this](Scene& s) {
    Recorder* r = Rec(s.CreateObject("Loop"), "Loop");
    r->on["start"] = [this] { e.LoadScene("Loop"); };
  });
  e.LoadScene("Loop");
  EXPECT_EQ(e.ActiveSceneName(), "Loop");
  EXPECT_TRUE(log::Contains("Loop"));
  Frames(2);  // still going, one bounded round per frame
  // At least one error, not an exact count, since the number of reports depends on how many rounds
  // were cut off.
  EXPECT_GE(log::ErrorCount(), 1u);
}

// --- finding ------------------------------------------------------------------------------------

class Finding : public CoreTest {
 protected:
  // Root/A/B/C, Root/A/C, Other/C, Tagged objects, an inactive branch.
  Finding() {
    // Four objects share the name C, so a test can tell which one a lookup picked. The C under
    // Other is made before the one under Hidden, yet hierarchy order lists it last; results in
    // creation order would therefore fail.
    SceneObject* root = e.CreateObject("Root");
    SceneObject* a = e.CreateObject("A", root);
    SceneObject* b = e.CreateObject("B", a);
    abc = e.CreateObject("C", b);
    ac = e.CreateObject("C", a);
    SceneObject* other = e.CreateObject("Other");
    oc = e.CreateObject("C", other);
    hidden = e.CreateObject("Hidden", root);
    hc = e.CreateObject("C", hidden);
    // Only the parent is hidden. The C under it becomes inactive through its parent, without being
    // switched off itself.
    hidden->Hide();
    // Two tagged objects are active and one sits in the hidden branch.
    for (SceneObject* o : {a, oc, hc}) o->SetTag("Player");
  }
  // Where they stand: Root/A/B/C, Root/A/C, Other/C, Root/Hidden and Root/Hidden/C.
  SceneObject *abc, *ac, *oc, *hidden, *hc;
};

// The last part names the object; the earlier parts must occur among its ancestors in that order,
// with gaps allowed. For "A/C" the deepest C has B as its parent, which is passed over, and then A
// matches. "B/A/C" finds nothing, as no A has a B above it.
TEST_F(Finding, PathNamesAncestorsNotOnlyParents) {
  struct Case {
    const char* path;
    std::vector<SceneObject*> want;
  };
  const Case cases[] = {
      {"A/C", {abc, ac}},           // A is the grandparent of one, the parent of the other
      {"A/B/C", {abc}},             //
      {"Root/C", {abc, ac, hc}},    // inactive ones too
      {"Root/A/C", {abc, ac}},      //
      {"Other/C", {oc}},            //
      {"C", {abc, ac, hc, oc}},     // hierarchy order
      {"B/A/C", {}},                // order matters
      {"X/C", {}},                  //
      {"/A//C/", {abc, ac}},        // empty parts are ignored
      {"", {}},
  };
  // Whole vectors are compared, so the order of the results counts as well as their content.
  for (const Case& c : cases) EXPECT_EQ(e.FindPath(c.path), c.want) << c.path;
  // Of several objects with one name, Find gives the first in hierarchy order.
  EXPECT_EQ(e.Find("C"), abc);
  EXPECT_EQ(e.FindAll("Hidden").size(), 1u);
  // Here each part must be a direct child of the one before, unlike in FindPath, where levels may
  // be left out.
  EXPECT_EQ(e.Find("Root")->FindChild("A/B/C"), abc);
  EXPECT_EQ(e.Find("Root")->FindChild("B"), nullptr) << "FindChild walks direct children only";
  EXPECT_EQ(e.Find("Root")->FindDescendant("B")->Name(), "B");
}

TEST_F(Finding, TagsFindActiveObjectsOnly) {
  std::vector<SceneObject*> players = e.FindWithTag("Player");
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0]->Name(), "A");
  EXPECT_EQ(players[1], oc);
  // Showing the parent makes the tagged C under it active, which adds the third result.
  hidden->Show();
  EXPECT_EQ(e.FindWithTag("Player").size(), 3u);
  // Objects that were given no tag are found under this one.
  EXPECT_TRUE(e.FindWithTag("Untagged").size() > 0);
}

// Has no behaviour, so lookups by type find just the ones a test adds.
class Marker : public Component {};

// Adds markers step by step, so each lookup has one clear answer. Being inactive hides a component
// from the default lookups; being switched off does not.
TEST_F(Finding, ComponentsInChildrenAndParentsSkipInactiveObjectsUnlessAsked) {
  SceneObject* root = e.Find("Root");
  Marker* onHidden = hc->Add<Marker>();
  EXPECT_EQ(root->GetInChildren<Marker>(), nullptr);
  EXPECT_EQ(root->GetInChildren<Marker>(true), onHidden);
  EXPECT_EQ(e.FindComponent<Marker>(), nullptr);
  EXPECT_EQ(e.FindComponent<Marker>(true), onHidden);
  // The search upwards begins with the object itself, so its own marker would be the answer if the
  // object were active.
  EXPECT_EQ(hc->GetInParents<Marker>(), nullptr) << "the object itself is inactive";
  EXPECT_EQ(hc->GetInParents<Marker>(true), onHidden);

  Marker* onA = e.Find("A")->Add<Marker>();
  Marker* onAbc = abc->Add<Marker>();
  EXPECT_EQ(root->GetInChildren<Marker>(), onA);
  EXPECT_EQ(root->GetAllInChildren<Marker>(), (std::vector<Marker*>{onA, onAbc}));
  EXPECT_EQ(root->GetAllInChildren<Marker>(true), (std::vector<Marker*>{onA, onAbc, onHidden}));
  EXPECT_EQ(abc->GetInParents<Marker>(), onAbc);
  EXPECT_EQ(hc->GetInParents<Marker>(true), onHidden);
  hc->Get<Marker>()->SetEnabled(false);
  EXPECT_EQ(hidden->GetInChildren<Marker>(true), onHidden) << "a switched-off component is still found";
  Marker* onRoot = root->Add<Marker>();
  hidden->Show();
  // Hidden has no marker of its own, so the search climbs to Root. It had to be shown first,
  // because a default lookup passes over inactive objects.
  EXPECT_EQ(hidden->GetInParents<Marker>(), onRoot);
  // Root, A, the deepest C and the C under Hidden. The last one is still switched off and counts
  // all the same.
  EXPECT_EQ(e.FindComponents<Marker>().size(), 4u);
}

// Destroy only queues the objects, so they exist until the end of the frame. Lookups must leave
// them out from the moment of the request, or callers would pick up objects about to vanish.
TEST_F(Finding, NothingQueuedForDestructionNorUnderItIsFoundByAnyLookup) {
  SceneObject* a = e.Find("A");
  a->Add<Marker>();
  abc->Add<Marker>();
  Marker* left = oc->Add<Marker>();
  e.Destroy(a);  // A, B and both Cs under A are queued until the end of the frame
  EXPECT_EQ(e.Find("A"), nullptr);
  EXPECT_EQ(e.FindAll("C"), (std::vector<SceneObject*>{hc, oc}));
  EXPECT_THAT(e.FindPath("A/C"), IsEmpty());
  // Two tagged objects are missing for different reasons: A is queued for destruction, and the C
  // under Hidden is inactive.
  EXPECT_EQ(e.FindWithTag("Player"), std::vector<SceneObject*>{oc});
  // Asking for inactive objects must not bring the queued ones back.
  for (bool includeInactive : {false, true}) {
    EXPECT_EQ(e.FindComponent<Marker>(includeInactive), left) << includeInactive;
    EXPECT_EQ(e.FindComponents<Marker>(includeInactive), std::vector<Marker*>{left}) << includeInactive;
  }
  Frames(1);
  EXPECT_EQ(e.FindComponents<Marker>(true), std::vector<Marker*>{left});
}

// --- templates ----------------------------------------------------------------------------------

class Templates : public CoreTest {
 protected:
  // The builder gives the root a scale and a place of its own and adds a child. Copies should take
  // over the scale and the child, but not the place.
  Templates() {
    e.RegisterTemplate("Wheel", [this](SceneObject& root) {
      ++builds;
      Rec(&root, "Wheel");
      root.GetTransform().SetLocalPosition(Vec3(5, 5, 5));  // the prototype's own place
      root.GetTransform().SetLocalScale(Vec3(2.0f));
      SceneObject* rim = e.CreateObject("Rim", &root);
      rim->GetTransform().SetLocalPosition(Vec3(0, 0, 1));
      Rec(rim, "Rim");
    });
  }
  // Counts runs of the builder, which shows when a prototype or a copy is really built.
  int builds = 0;
};

// The prototype lives apart from the running objects: no lookup on the engine returns it, not even
// one that includes inactive objects, and frames do not wake it. Only code holding its pointer can
// look inside.
TEST_F(Templates, PrototypeIsInactiveNeverWokenAndNotFound) {
  SceneObject* p = e.Prototype("Wheel");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(e.Prototype("Wheel"), p) << "built once";
  EXPECT_FALSE(p->ActiveInHierarchy());
  EXPECT_FALSE(p->ActiveSelf());
  EXPECT_NE(p->FindChild("Rim"), nullptr);
  EXPECT_EQ(e.Find("Wheel"), nullptr);
  EXPECT_EQ(e.Find("Rim"), nullptr);
  EXPECT_EQ(e.FindComponent<Recorder>(true), nullptr);
  Frames(3);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_EQ(p->GetInChildren<Recorder>(true)->name, "Wheel") << "but code can inspect it";
  EXPECT_EQ(e.Prototype("Nope"), nullptr);
}

TEST_F(Templates, SpawnBuildsLiveCopiesAtAPose) {
  SceneObject* p = e.Prototype("Wheel");
  SceneObject* parent = e.CreateObject("Car");
  // Moved and turned, so that a pose wrongly taken as local to the parent would put the second
  // copy somewhere else.
  parent->GetTransform().SetPose(Vec3(100, 0, 0), FromEuler(0, 90, 0));
  Take();
  const Quat yaw180 = FromEuler(0, 180, 0);
  SceneObject* w1 = e.Spawn("Wheel", Vec3(1, 2, 3), yaw180);
  SceneObject* w2 = e.Spawn("Wheel", Vec3(10, 0, 0), Identity(), parent);
  // Within a copy each object wakes and is enabled, root first, and only then do the starts
  // follow. The first copy has finished starting before the second wakes, so Spawn hands back
  // objects that are already running.
  EXPECT_THAT(Take(), ElementsAre("Wheel wake", "Wheel enable", "Rim wake", "Rim enable", "Wheel start", "Rim start",
                                  "Wheel wake", "Wheel enable", "Rim wake", "Rim enable", "Wheel start",
                                  "Rim start"));
  ASSERT_NE(w1, nullptr);
  ASSERT_NE(w2, nullptr);
  EXPECT_NE(w1, p);
  EXPECT_TRUE(w1->ActiveInHierarchy());
  EXPECT_TRUE(Approximately(w1->GetTransform().Position(), Vec3(1, 2, 3)));
  EXPECT_TRUE(Approximately(w1->GetTransform().Rotation(), yaw180));
  EXPECT_TRUE(Approximately(w1->GetTransform().LossyScale(), Vec3(2.0f))) << "the template's scale stays";
  // The rim follows its root: 1 forward in the root's frame, scaled by 2, turned round.
  EXPECT_TRUE(Approximately(w1->FindChild("Rim")->GetTransform().Position(), Vec3(1, 2, 1)));
  EXPECT_EQ(w2->Parent(), parent);
  // The pose given to Spawn is a world pose, even with a parent: the copy stands at 10, not at an
  // offset from the parent's 100.
  EXPECT_TRUE(Approximately(w2->GetTransform().Position(), Vec3(10, 0, 0)));
  EXPECT_TRUE(Approximately(w2->GetTransform().Rotation(), Identity()));
  EXPECT_EQ(e.FindAll("Wheel").size(), 2u);
  EXPECT_TRUE(Approximately(p->GetTransform().Position(), Vec3(5, 5, 5))) << "the prototype is untouched";
  EXPECT_FALSE(p->ActiveInHierarchy());
  // One run for the prototype and one for each Spawn, so a copy comes from running the builder
  // again.
  EXPECT_EQ(builds, 3);

  log::ClearCaptured();
  EXPECT_EQ(e.Spawn("Nope"), nullptr);
  EXPECT_TRUE(log::Contains("Nope"));
}

TEST_F(Templates, ADestroyedPrototypeIsBuiltAgain) {
  e.Destroy(e.Prototype("Wheel"));
  // Destruction happens at the end of a frame, so one has to pass before the prototype is asked
  // for again.
  Frames(1);
  SceneObject* p = e.Prototype("Wheel");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Name(), "Wheel");
  EXPECT_NE(p->FindChild("Rim"), nullptr);
  EXPECT_EQ(builds, 2);
  EXPECT_THAT(Take(), IsEmpty()) << "never woken, so no destroy either";
}

// The error stays inside Spawn, which logs its text and returns the object with whatever the
// builder had added by then.
TEST_F(Templates, ABuilderThatThrowsIsLoggedAndWhatWasBuiltRuns) {
  e.RegisterTemplate("Broken", [this](SceneObject& root) {
    // Added before the throw, so that there is something whose wake and start can be seen.
    Rec(&root, "Half");
    throw std::runtime_error("missing mesh");
  });
  SceneObject* o = e.Spawn("Broken");
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(log::Contains("missing mesh"));
  EXPECT_THAT(Take(), ElementsAre("Half wake", "Half enable", "Half start"));
}

}  // namespace
}  // namespace engine::coretest
