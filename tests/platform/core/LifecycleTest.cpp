// Wake, enable, start, disable and destroy: when each runs, exactly once, in which order.
#include "CoreTestUtil.h"

namespace engine::coretest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Lifecycle = CoreTest;

TEST_F(Lifecycle, SceneLoadWakesAndEnablesEveryComponentBeforeStartingAny) {
  e.RegisterScene("Level", [this](Scene& s) {
    SceneObject* a = s.CreateObject("A");
    Rec(a, "A");
    SceneObject* b = e.CreateObject("B", a);
    Rec(b, "B1");
    Rec(b, "B2")->SetEnabled(false);  // woken, never enabled
    Obj("H", a)->Hide();               // inactive: nothing at all
    Obj("C");
    journal.push_back("built");
  });
  e.LoadScene("Level");
  EXPECT_THAT(Take(), ElementsAre("built", "A wake", "A enable", "B1 wake", "B1 enable", "B2 wake", "C wake",
                                  "C enable", "A start", "B1 start", "C start"));
  Frames(3);
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(Lifecycle, ComponentActivatedLaterStartsInsideTheSameCall) {
  SceneObject* h = e.CreateObject("H");
  h->Hide();
  Rec(h, "H");
  SceneObject* k = Obj("K", h);
  Recorder* off = Rec(Obj("D"), "Off");
  Take();
  off->SetEnabled(false);
  EXPECT_THAT(Take(), ElementsAre("Off disable"));

  h->Show();
  EXPECT_THAT(Take(), ElementsAre("H wake", "H enable", "K wake", "K enable", "H start", "K start"));
  h->Hide();
  EXPECT_THAT(Take(), ElementsAre("H disable", "K disable"));
  h->Show();  // wake and start never again
  EXPECT_THAT(Take(), ElementsAre("H enable", "K enable"));

  k->Hide();
  off->SetEnabled(true);
  EXPECT_THAT(Take(), ElementsAre("K disable", "Off enable"));

  Rec(h, "Late");  // added to a live object: the whole start-up inside Add
  EXPECT_THAT(Take(), ElementsAre("Late wake", "Late enable", "Late start"));

  Obj("N", k);  // under a hidden object: waits for it
  EXPECT_THAT(Take(), IsEmpty());
  k->Show();
  EXPECT_THAT(Take(), ElementsAre("K enable", "N wake", "N enable", "N start"));
}

TEST_F(Lifecycle, DisabledComponentStartsOnItsFirstEnable) {
  SceneObject* o = e.CreateObject("O");
  Recorder* r = o->Add<Recorder>("R", &journal);
  Take();
  r->SetEnabled(false);
  r->SetEnabled(true);
  r->SetEnabled(false);
  r->SetEnabled(true);
  EXPECT_THAT(Take(), ElementsAre("R disable", "R enable", "R disable", "R enable"));

  // Disabled before its object was ever shown: woken on show, started on enable.
  SceneObject* p = e.CreateObject("P");
  p->Hide();
  Recorder* q = Rec(p, "Q");
  q->SetEnabled(false);
  p->Show();
  EXPECT_THAT(Take(), ElementsAre("Q wake"));
  q->SetEnabled(true);
  EXPECT_THAT(Take(), ElementsAre("Q enable", "Q start"));
}

TEST_F(Lifecycle, WarmUpShowAndHideDuringSceneStartRunsEnableAndStart) {
  // A menu's warm-up: at start, show every screen and hide it again at once.
  e.RegisterScene("Menu", [this](Scene& s) {
    SceneObject* menu = s.CreateObject("Menu");
    Recorder* m = Rec(menu, "Menu");
    SceneObject* screen = Obj("Screen", menu);
    Obj("List", screen);
    screen->Hide();
    Obj("Other");
    Ref<SceneObject> sref(screen);
    m->on["start"] = [sref] {
      sref->Show();
      sref->Hide();
    };
  });
  e.LoadScene("Menu");
  EXPECT_THAT(Take(), ElementsAre("Menu wake", "Menu enable", "Other wake", "Other enable", "Menu start",
                                  "Screen wake", "Screen enable", "List wake", "List enable", "Screen start",
                                  "List start", "Screen disable", "List disable", "Other start"));
}

TEST_F(Lifecycle, TemplateSpawnedDuringAFrameStartsInsideTheSpawn) {
  e.RegisterTemplate("Crate", [this](SceneObject& root) {
    Rec(&root, "R", true);
    Obj("K", &root, true);
  });
  Recorder* spawner = Rec(e.CreateObject("Spawner"), "Spawner");
  Ref<SceneObject> spawned;
  spawner->on["frame"] = [&] {
    if (e.GetTime().FrameCount() != 2) return;
    journal.push_back("spawn");
    spawned = e.Spawn("Crate", Vec3(0.0f), Identity());
    journal.push_back("spawned");
  };
  Frames(1);
  Take();
  e.Frame(0.001);  // no physics step in this frame
  Journal frame2 = Take();
  ASSERT_GE(frame2.size(), 8u);
  EXPECT_THAT(Journal(frame2.begin(), frame2.begin() + 8),
              ElementsAre("spawn", "R wake", "R enable", "K wake", "K enable", "R start", "K start", "spawned"));
  ASSERT_TRUE(spawned);
  EXPECT_TRUE(spawned->ActiveInHierarchy());
  e.Frame(0.001);
  EXPECT_THAT(Take(), ElementsAre("R frame", "K frame", "R late", "K late"));
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndEveryRefEmpties) {
  static Ref<Recorder> instance;  // like a controller's static instance
  SceneObject* killer = e.CreateObject("Killer");
  Recorder* k = Rec(killer, "Killer");
  SceneObject* x = Obj("X", nullptr, true);
  SceneObject* y = Obj("Y", x, true);
  y->SetTag("Doomed");
  instance = x->Get<Recorder>();
  Ref<SceneObject> xr(x), yr(y);
  Ref<Component> yc(y->Get<Recorder>());
  bool stillThere = false;
  k->on["frame"] = [&] {
    if (!xr) return;
    e.Destroy(xr.Get());
    e.Destroy(xr.Get());  // twice is once
    // Still there to use, but no longer found: neither it nor anything under it.
    stillThere = xr && yr && instance && e.Find("X") == nullptr && e.Find("Y") == nullptr &&
                 e.FindWithTag("Doomed").empty() && e.FindPath("Y").empty();
  };
  Take();
  e.Frame(0.02);  // exactly one physics step
  EXPECT_TRUE(stillThere);
  EXPECT_THAT(Take(), ElementsAre("X physics", "Y physics", "X frame", "Y frame", "X late", "Y late", "X disable",
                                  "Y disable", "X destroy", "Y destroy"));
  EXPECT_FALSE(xr);
  EXPECT_FALSE(yr);
  EXPECT_FALSE(yc);
  EXPECT_FALSE(instance);
  EXPECT_TRUE(instance == nullptr);
  EXPECT_EQ(e.FindAll("Y").size(), 0u);
  e.Frame(0.02);
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(Lifecycle, DestroyRunsOnlyForWokenComponents) {
  SceneObject* hidden = e.CreateObject("Hidden");
  hidden->Hide();
  Rec(hidden, "Never");
  SceneObject* shown = e.CreateObject("Shown");
  Rec(shown, "Off")->SetEnabled(false);
  SceneObject* wasShown = Obj("Was");
  wasShown->Hide();
  Take();
  e.Destroy(hidden);
  e.Destroy(shown);
  e.Destroy(wasShown);
  e.Frame(kFrame);
  EXPECT_THAT(Take(), ElementsAre("Off destroy", "Was destroy"));
}

TEST_F(Lifecycle, DestroyingOneComponentLeavesItsObject) {
  SceneObject* o = Obj("O", nullptr, true);
  Recorder* second = Rec(o, "Second");
  Ref<Recorder> first(o->Get<Recorder>()), sref(second);
  Take();
  e.Destroy(first.Get());
  EXPECT_TRUE(first);
  e.Frame(0.001);
  EXPECT_THAT(Take(), ElementsAre("O frame", "O late", "O disable", "O destroy"));
  EXPECT_FALSE(first);
  EXPECT_TRUE(sref);
  EXPECT_EQ(o->Components().size(), 1u);
  e.Frame(0.001);
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(Lifecycle, RefsNeverResolveToAReusedSlot) {
  SceneObject* a = Obj("A");
  Ref<SceneObject> ar(a);
  Ref<Recorder> rr(a->Get<Recorder>());
  Ref<Component> cr = rr;  // converts to the base
  EXPECT_EQ(cr.As<Recorder>().Get(), rr.Get());
  e.Destroy(a);
  e.Frame(kFrame);
  for (int i = 0; i < 50; ++i) Obj("New" + std::to_string(i));  // reuses the freed slots
  EXPECT_FALSE(ar);
  EXPECT_FALSE(rr);
  EXPECT_FALSE(cr);
  EXPECT_EQ(ar.Get(), nullptr);
  EXPECT_FALSE(Ref<SceneObject>());
  EXPECT_FALSE(Ref<SceneObject>(nullptr));
}

// One hook throws; the engine logs it and every other hook, of that component and of the
// others, still runs, frame after frame.
class HookErrors : public CoreTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HookErrors, AreLoggedAndTheGameGoesOn) {
  const std::string hook = GetParam();
  e.RegisterScene("Level", [&](Scene& s) {
    SceneObject* o = s.CreateObject("O");
    Recorder* t = Rec(o, "T", true);
    t->throwIn.insert(hook);
    Rec(o, "N", true);
  });
  e.LoadScene("Level");
  e.Frame(0.02);
  SceneObject* o = e.Find("O");
  ASSERT_NE(o, nullptr);
  o->Hide();
  o->Show();
  e.Destroy(o);
  e.Frame(0.02);
  Journal got = Take();
  Journal want = {"T wake",    "T enable",  "N wake",    "N enable",  "T start",   "N start",   "T physics",
                  "N physics", "T frame",   "N frame",   "T late",    "N late",    "T disable", "N disable",
                  "T enable",  "N enable",  "T physics", "N physics", "T frame",   "N frame",   "T late",
                  "N late",    "T disable", "N disable", "T destroy", "N destroy"};
  EXPECT_EQ(got, want);
  EXPECT_GE(log::ErrorCount(), 1u);
  EXPECT_TRUE(log::Contains("boom in " + hook)) << hook;
  EXPECT_TRUE(log::Contains("Recorder.On")) << "the message names the component and hook";
}

INSTANTIATE_TEST_SUITE_P(EveryHook, HookErrors,
                         ::testing::Values("wake", "enable", "start", "physics", "frame", "late", "disable",
                                           "destroy"),
                         [](const auto& p) { return std::string(p.param); });

// A family of components where the leaf overrides the steps and calls its base's version, which
// is the engine's default.
class StepBase : public Component {};
class StepLeaf : public StepBase {
 public:
  void OnPhysicsStep() override {
    StepBase::OnPhysicsStep();
    ++physics;
  }
  void OnFrame() override {
    StepBase::OnFrame();
    ++frames;
  }
  void OnLateFrame() override {
    StepBase::OnLateFrame();
    ++lates;
  }
  int physics = 0, frames = 0, lates = 0;
};

TEST_F(Lifecycle, AnOverrideThatCallsItsBaseKeepsStepping) {
  StepLeaf* leaf = e.CreateObject("Leaf")->Add<StepLeaf>();
  e.CreateObject("Idle")->Add<StepBase>();
  Frames(3, 0.02);
  EXPECT_EQ(leaf->physics, 3);
  EXPECT_EQ(leaf->frames, 3);
  EXPECT_EQ(leaf->lates, 3);
  EXPECT_EQ(e.FrameListSize(), 1u) << "a component without a frame step costs nothing per frame";
}

TEST_F(Lifecycle, CallbacksDuringASceneChangeSeeAWorkingEngine) {
  // Teardown of the old scene runs game code: it may look things up, create and add.
  e.RegisterScene("Old", [this](Scene& s) {
    SceneObject* o = s.CreateObject("Old");
    Recorder* r = Rec(o, "Old");
    Ref<SceneObject> self(o);
    r->on["disable"] = [this] { journal.push_back(e.Find("Kept") ? "found kept" : "kept missing"); };
    r->on["destroy"] = [this, self] {
      self->Add<Recorder>("Added", &journal);  // on a dying object: never woken
      e.CreateObject("Debris");
      journal.push_back(e.FindComponent<Recorder>() ? "found a recorder" : "no recorder");
    };
    Rec(o, "Old2");
  });
  e.RegisterScene("New", [this](Scene&) { Obj("New"); });
  SceneObject* kept = Obj("Kept");
  kept->KeepAcrossLoads();
  e.LoadScene("Old");
  Take();
  e.LoadScene("New");
  EXPECT_THAT(Take(), ElementsAre("Old disable", "found kept", "Old2 disable", "Old destroy", "found a recorder",
                                  "Old2 destroy", "New wake", "New enable", "New start"));
  EXPECT_EQ(e.Find("Old"), nullptr);
  EXPECT_EQ(e.Find("Debris"), nullptr) << "made by the old scene, gone with it";
}

TEST_F(Lifecycle, EngineTeardownDisablesAndDestroysWhatIsLive) {
  Journal j;
  {
    Engine inner;
    SceneObject* a = inner.CreateObject("A");
    a->Add<Recorder>("A", &j);
    SceneObject* kept = inner.CreateObject("Kept");
    kept->Add<Recorder>("Kept", &j);
    kept->KeepAcrossLoads();
    SceneObject* hidden = inner.CreateObject("Hidden");
    hidden->Hide();
    hidden->Add<Recorder>("Hidden", &j);
    j.clear();
  }
  EXPECT_THAT(j, ElementsAre("A disable", "A destroy", "Kept disable", "Kept destroy"));
  EXPECT_EQ(&Engine::Current(), &e);
}

TEST_F(Lifecycle, TheCurrentEngineIsTheNewestStillAliveWhateverOrderEnginesDieIn) {
  auto a = std::make_unique<Engine>();
  auto b = std::make_unique<Engine>();
  auto c = std::make_unique<Engine>();
  EXPECT_EQ(&Engine::Current(), c.get());
  b.reset();  // from the middle
  EXPECT_EQ(&Engine::Current(), c.get());
  c.reset();
  EXPECT_EQ(&Engine::Current(), a.get());
  b = std::make_unique<Engine>();
  a.reset();  // the older one first
  EXPECT_EQ(&Engine::Current(), b.get());
  b.reset();
  EXPECT_EQ(&Engine::Current(), &e);
  EXPECT_TRUE(Engine::HasCurrent());
}

// One build, three ways in: a scene load, a build scope and a template copy. Each wakes and
// enables in hierarchy order, then starts in the same order, whatever order the builder made
// things in.
class BuildOrder;
struct BuildCase {
  const char* name;
  std::function<void(BuildOrder&, SceneObject* top)> build;
  std::vector<std::string> hierarchy;  // the recorders, in hierarchy order (T is the top)
};

class BuildOrder : public CoreTest, public ::testing::WithParamInterface<BuildCase> {
 public:
  using CoreTest::Obj;
  using CoreTest::Rec;

 protected:
  Journal Expected() const {
    Journal out;
    for (const std::string& n : GetParam().hierarchy) {
      out.push_back(n + " wake");
      out.push_back(n + " enable");
    }
    for (const std::string& n : GetParam().hierarchy) out.push_back(n + " start");
    return out;
  }
};

TEST_P(BuildOrder, WakesAndStartsInHierarchyOrderForSceneLoadsBuildScopesAndSpawns) {
  const auto& build = GetParam().build;
  e.RegisterScene("Level", [this, &build](Scene& s) {
    SceneObject* top = s.CreateObject("T");
    Rec(top, "T");
    build(*this, top);
  });
  e.LoadScene("Level");
  EXPECT_EQ(Take(), Expected()) << "scene load";

  {
    Engine::BuildScope scope(e);
    SceneObject* top = e.CreateObject("T");
    Rec(top, "T");
    build(*this, top);
  }
  EXPECT_EQ(Take(), Expected()) << "build scope";

  e.RegisterTemplate("T", [this, &build](SceneObject& root) {
    Rec(&root, "T");
    build(*this, &root);
  });
  e.Spawn("T");
  EXPECT_EQ(Take(), Expected()) << "spawn";
}

INSTANTIATE_TEST_SUITE_P(
    Builders, BuildOrder,
    ::testing::Values(
        BuildCase{"CreationOrder",
                  [](BuildOrder& b, SceneObject* top) {
                    SceneObject* a = b.Obj("A", top);
                    b.Obj("B", a);
                    b.Obj("C", top);
                  },
                  {"T", "A", "B", "C"}},
        // Made before its parent's sibling, then moved deeper under that sibling.
        BuildCase{"ReparentedDeeper",
                  [](BuildOrder& b, SceneObject* top) {
                    SceneObject* c = b.Obj("C", top);
                    SceneObject* a = b.Obj("A", top);
                    c->SetParent(b.Obj("B", a), false);
                  },
                  {"T", "A", "B", "C"}},
        BuildCase{"MovedToTheFront",
                  [](BuildOrder& b, SceneObject* top) {
                    b.Obj("B", top);
                    b.Obj("A", top)->SetSiblingIndex(0);
                  },
                  {"T", "A", "B"}},
        // A component added to an earlier object after later objects were made.
        BuildCase{"ComponentAddedLater",
                  [](BuildOrder& b, SceneObject* top) {
                    SceneObject* a = b.Obj("A", top);
                    b.Obj("B", top);
                    b.Rec(a, "A2");
                    b.Rec(top, "T2");
                  },
                  {"T", "T2", "A", "A2", "B"}}),
    CaseName());

TEST_F(Lifecycle, ABuildScopeWakesWhatItAddedToLiveObjectsInHierarchyOrderToo) {
  SceneObject* first = Obj("First");
  SceneObject* hidden = Obj("Hidden");
  hidden->Hide();
  Take();
  {
    Engine::BuildScope scope(e);
    Obj("New");
    Rec(first, "First2");  // a root before the new one
    hidden->Show();        // between the two
  }
  EXPECT_THAT(Take(), ElementsAre("First2 wake", "First2 enable", "Hidden enable", "New wake", "New enable",
                                  "First2 start", "New start"));
}

TEST_F(Lifecycle, AFrameRunFromASceneTeardownIsRefused) {
  Recorder* old = nullptr;
  e.RegisterScene("Old", [this, &old](Scene&) {
    old = Obj("Old")->Get<Recorder>();
    old->on["destroy"] = [this] {
      e.LoadScene("Other");  // waits for the new scene, as any load asked for in a callback
      e.Frame(kFrame);       // would load it in the middle of tearing down the old one
    };
  });
  e.RegisterScene("New", [this](Scene&) { Obj("New"); });
  e.RegisterScene("Other", [this](Scene&) { Obj("Other"); });
  e.LoadScene("Old");
  Take();
  EXPECT_REFUSED(e.LoadScene("New"), "asked for from inside game code");
#ifdef BACKLOT_DEBUG_CHECKS
  old->on.clear();  // the load ran in the dying child: here the old scene is still loaded
#else
  EXPECT_EQ(e.GetTime().FrameCount(), 0u);
  EXPECT_THAT(Take(), ElementsAre("Old disable", "Old destroy", "New wake", "New enable", "New start", "New disable",
                                  "New destroy", "Other wake", "Other enable", "Other start"));
  EXPECT_EQ(e.ActiveSceneName(), "Other");
#endif
}

}  // namespace
}  // namespace engine::coretest
