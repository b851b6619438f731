// Street life on small fixtures: a real engine with its physics world, a ground, the first car of
// the garage content (the player's, several colliders, its speed read from a dashboard) or a
// plain box tagged "Player" where only a collider matters. Times are game seconds at 1/60 s frames.
#include "content/cars/Garage.h"
#include "modes/BrokenMirror.h"
#include "modes/CollisionSoundPlay.h"
#include "modes/Gameplay_Handler.h"
#include "modes/Lifetimes.h"
#include "modes/PedestrianWalker.h"
#include "modes/Pedestrians.h"
#include "modes/StreetBreakables.h"
#include "modes/TriggerZones.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioReverbZone.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Renderer.h"
#include "platform/storage/Files.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/KeyedAnimation.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

namespace backlot {
namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr double kFrame = 1.0 / 60.0;

std::shared_ptr<engine::AudioClip> Clip(const char* name, double seconds) {
  return std::make_shared<engine::AudioClip>(name, std::vector<float>(static_cast<size_t>(seconds * 44100.0), 0.1f));
}

class StreetLifeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetDataFolder(dir_.Path().string());
    e_ = std::make_unique<engine::Engine>();
    content::cars::RegisterCarContent(*e_);
    e_->RegisterScene("StreetFixture", [](engine::Scene&) {
      content::cars::EnsureGarageHolder();
      SceneObject* ground = engine::Eng().CreateObject("Ground");
      ground->GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
      ground->Add<engine::BoxCollider>(Vec3(200.0f, 1.0f, 200.0f));
    });
    for (const char* name : {"TestBroken", "TestRagdoll"})
      e_->RegisterTemplate(name, [name](SceneObject& root) { root.SetName(name); });
    e_->LoadScene("StreetFixture");
  }
  void TearDown() override {
    Gameplay_Handler::instance = nullptr;
    e_.reset();
  }

  engine::Engine& E() { return *e_; }
  double Now() { return E().GetTime().GameTime(); }
  void Run(double seconds) {
    const double until = Now() + seconds;
    while (Now() < until - 1e-9) E().Frame(kFrame);
  }

  // A box "car" of one collider, tagged "Player", that floats where it is put.
  SceneObject* Box(Vec3 at) {
    SceneObject* o = E().CreateObject("PlayerBox");
    o->SetTag("Player");
    o->GetTransform().SetPosition(at);
    engine::RigidBodySetup s;
    s.mass = 1500.0f;
    s.useGravity = false;
    s.canSleep = false;
    o->Add<engine::RigidBody>(s);
    o->Add<engine::BoxCollider>(Vec3(1.8f, 1.2f, 4.0f));
    return o;
  }
  // The garage's first car, the player's, with a live dashboard reading it.
  engine::CarController* Car(Vec3 at) {
    engine::Prefs().Set(keys::PlayerVehicleID, 0);
    engine::Prefs().Set(keys::CurrentVehicleID, 0);
    SceneObject* car = E().Spawn("Car_0", at, engine::Identity());
    // A bumper and a roof besides the body: several colliders reach a pedestrian in one step.
    for (auto [name, y, z] : {std::tuple{"Bumper", 0.5f, 2.2f}, std::tuple{"Roof", 1.3f, 0.0f}})
      E().CreateObject(name, car)->Add<engine::BoxCollider>(Vec3(1.7f, 0.3f, 0.4f), Vec3(0.0f, y, z));
    car->SetTag("Player");
    for (engine::Collider* c : car->GetAllInChildren<engine::Collider>()) c->Owner()->SetTag("Player");
    SceneObject* dash = E().CreateObject("Dashboard");
    auto* d = dash->Add<engine::VehicleDashboard>();
    d->speedLabel = E().CreateObject("SpeedLabel", dash)->Add<engine::Text>();
    d->car = car->Get<engine::CarController>();
    return d->car.Get();
  }
  // Holds the car at `kmh` along +z for `seconds`, as a cruise control would.
  void Cruise(engine::CarController* car, float kmh, double seconds) {
    car->externallyDriven = true;
    car->SetInputs({0.0f, 0.0f, 0.0f, false, 0.0f});
    auto* body = car->Owner()->Get<engine::RigidBody>();
    const double until = Now() + seconds;
    while (Now() < until - 1e-9) {
      body->SetVelocity({0.0f, body->Velocity().y, kmh / 3.6f});
      E().Frame(kFrame);
    }
  }
  // A city controller that never started (no car of its own), published, with its voice player.
  Gameplay_Handler* Controller() {
    SceneObject* holder = E().CreateObject("Gameplay_Handler");
    holder->Hide();
    auto* c = holder->Add<Gameplay_Handler>();
    c->StreetFx = E().CreateObject("StreetFx")->Add<engine::AudioSource>();
    c->WomenFx = {Clip("voice_a", 4.0), Clip("voice_b", 4.0)};
    c->MenFx = {Clip("voice_c", 4.0)};
    Gameplay_Handler::instance = c;
    return c;
  }
  // A pedestrian standing at `at`: its trigger carries a voice and a ragdoll converter.
  SceneObject* Pedestrian(const char* name, Vec3 at, bool female = true) {
    SceneObject* p = E().CreateObject(name);
    p->GetTransform().SetPosition(at);
    engine::RigidBodySetup s;
    s.isKinematic = true;
    p->Add<engine::RigidBody>(s);
    SceneObject* trigger = E().CreateObject("PedestrianTrigger", p);
    auto* col = trigger->Add<engine::CapsuleCollider>(0.4f, 1.8f);
    col->SetCenter({0.0f, 0.9f, 0.0f});
    col->SetTrigger(true);
    if (female) trigger->Add<FemalePadestrian>();
    else trigger->Add<MalePadestrian>();
    auto* r = trigger->Add<RagdollConverter>();
    r->Pedestrian = p;
    r->Ragdoll = TemplateRef{"TestRagdoll"};
    return p;
  }
  size_t Count(std::string_view name) { return E().FindAll(name).size(); }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_street"};
  std::unique_ptr<engine::Engine> e_;
};

// --- breakables -------------------------------------------------------------------------------

TEST(StreetBreakables, TheFirstColliderIsFoundInEachComponentsOrderOfKinds) {
  engine::Engine e;
  struct Case {
    std::vector<engine::ColliderKind> carried;
    engine::ColliderKind meshFirst, capsuleFirst;
  } cases[] = {
      {{engine::ColliderKind::Box, engine::ColliderKind::Capsule}, engine::ColliderKind::Box, engine::ColliderKind::Capsule},
      {{engine::ColliderKind::Capsule, engine::ColliderKind::Sphere}, engine::ColliderKind::Sphere, engine::ColliderKind::Capsule},
      {{engine::ColliderKind::Sphere, engine::ColliderKind::Box}, engine::ColliderKind::Box, engine::ColliderKind::Box},
      {{engine::ColliderKind::Sphere}, engine::ColliderKind::Sphere, engine::ColliderKind::Sphere},
  };
  for (const Case& c : cases) {
    SceneObject* o = e.CreateObject("Furniture");
    for (engine::ColliderKind k : c.carried) {
      if (k == engine::ColliderKind::Box) o->Add<engine::BoxCollider>();
      if (k == engine::ColliderKind::Sphere) o->Add<engine::SphereCollider>();
      if (k == engine::ColliderKind::Capsule) o->Add<engine::CapsuleCollider>();
    }
    ASSERT_NE(FirstColliderInOrder(*o, kMeshFirst), nullptr);
    EXPECT_EQ(FirstColliderInOrder(*o, kMeshFirst)->Kind(), c.meshFirst);
    EXPECT_EQ(FirstColliderInOrder(*o, kCapsuleFirst)->Kind(), c.capsuleFirst);
  }
  EXPECT_EQ(FirstColliderInOrder(*e.CreateObject("Bare"), kMeshFirst), nullptr);
}

// Hit: look and collider off, the broken copy under it at `pos`; the car then passes through and
// nothing breaks for 20 s; after them it is whole and breaks again.
TEST_F(StreetLifeTest, EachBreakableBreaksOnceAndIsWholeAndBreakableTwentySecondsLater) {
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    SceneObject* o = E().CreateObject("Breakable");
    o->GetTransform().SetPosition({0.0f, 0.6f, 0.0f});
    SceneObject* pos = E().CreateObject("pos", o);
    pos->GetTransform().SetLocalPose({1.0f, -0.6f, 2.0f}, engine::FromEuler({0.0f, 30.0f, 0.0f}));
    StreetBreakable* b = nullptr;
    std::vector<engine::Renderer*> look;
    engine::Collider* col = nullptr;
    if (kind == 0) {
      auto* chair = o->Add<BreakableObjects_Chair>();
      chair->breakable_Chair = {"TestBroken"};
      for (int i = 0; i < 2; ++i) {
        look.push_back(E().CreateObject("meshRenderer_" + std::to_string(i), o)->Add<engine::Renderer>());
        chair->meshRenderers.emplace_back(look.back());
      }
      col = o->Add<engine::BoxCollider>(Vec3(0.6f, 1.2f, 0.6f));
      b = chair;
    } else if (kind == 1) {
      auto* stop = o->Add<Breakable_BusStop>();
      stop->breakable_busStop = {"TestBroken"};
      look.push_back(o->Add<engine::Renderer>());
      col = o->Add<engine::BoxCollider>(Vec3(3.0f, 1.2f, 1.5f));
      b = stop;
    } else {
      auto* bin = o->Add<Breakable_Trash>();
      bin->breakable_Trash = {"TestBroken"};
      look.push_back(o->Add<engine::Renderer>());
      col = o->Add<engine::CapsuleCollider>(0.35f, 1.2f);
      b = bin;
    }
    b->pos = pos;
    SceneObject* car = Box({0.0f, 0.6f, -6.0f});
    auto* body = car->Get<engine::RigidBody>();
    body->SetVelocity({0.0f, 0.0f, 10.0f});
    Run(1.0);
    ASSERT_TRUE(b->Broken());
    const double brokeAt = Now() - 1.0;  // within a frame or so: the box reached it after ~0.4 s
    for (auto* r : look) EXPECT_FALSE(r->Enabled());
    EXPECT_FALSE(col->Enabled());
    std::vector<SceneObject*> copies = E().FindAll("TestBroken");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->Parent(), o);
    EXPECT_LT(glm::distance(copies[0]->GetTransform().Position(), pos->GetTransform().Position()), 1e-4f);
    EXPECT_GT(glm::dot(copies[0]->GetTransform().Rotation(), pos->GetTransform().Rotation()), 0.99999f);
    EXPECT_GT(body->Velocity().z, 6.5f) << "the car breaks through, keeping most of its speed";
    EXPECT_GT(car->GetTransform().Position().z, 1.0f);

    // Back through the spot, twice, within the 20 s: nothing breaks.
    for (int pass = 0; pass < 2; ++pass) {
      car->GetTransform().SetPosition({0.0f, 0.6f, pass == 0 ? 6.0f : -6.0f});
      body->SetVelocity({0.0f, 0.0f, pass == 0 ? -10.0f : 10.0f});
      Run(1.5);
    }
    body->SetVelocity({});
    car->GetTransform().SetPosition({30.0f, 0.6f, 0.0f});
    EXPECT_EQ(Count("TestBroken"), 1u);
    Run(brokeAt + 19.5 - Now());
    EXPECT_TRUE(b->Broken());
    EXPECT_FALSE(col->Enabled());
    Run(1.0);
    EXPECT_FALSE(b->Broken());
    for (auto* r : look) EXPECT_TRUE(r->Enabled());
    EXPECT_TRUE(col->Enabled());
    car->GetTransform().SetPosition({0.0f, 0.6f, -6.0f});
    body->SetVelocity({0.0f, 0.0f, 10.0f});
    Run(1.0);
    EXPECT_TRUE(b->Broken());
    EXPECT_EQ(Count("TestBroken"), 2u);
    E().Destroy(o);
    E().Destroy(car);
    Run(kFrame);
  }
}

// A bin with two kinds of collider: breaking takes the capsule off, restoring puts the box on
// (which was on), so the capsule stays off for good. Why the city's bins carry one kind only.
TEST_F(StreetLifeTest, ABinWithTwoColliderKindsLosesItsCapsuleForGood) {
  SceneObject* o = E().CreateObject("Bin");
  auto* bin = o->Add<Breakable_Trash>();
  auto* box = o->Add<engine::BoxCollider>();
  auto* capsule = o->Add<engine::CapsuleCollider>();
  SceneObject* car = Box({20.0f, 0.6f, 0.0f});
  engine::Collision hit;
  hit.other = car;
  bin->OnCollisionEnter(hit);
  EXPECT_FALSE(capsule->Enabled());
  EXPECT_TRUE(box->Enabled());
  Run(20.1);
  EXPECT_FALSE(bin->Broken());
  EXPECT_FALSE(capsule->Enabled());
  EXPECT_TRUE(box->Enabled());
}

// No collider of the four kinds and no `pos`: it still breaks and restores its look; a hit by
// anything not tagged "Player" does nothing.
TEST_F(StreetLifeTest, ABreakableWithoutCollidersStillBreaksAndRestoresItsLook) {
  SceneObject* o = E().CreateObject("Stop");
  auto* stop = o->Add<Breakable_BusStop>();
  auto* look = o->Add<engine::Renderer>();
  SceneObject* other = E().CreateObject("Litter");
  engine::Collision hit;
  hit.other = other;
  stop->OnCollisionEnter(hit);
  EXPECT_TRUE(look->Enabled());
  other->SetTag("Player");
  stop->OnCollisionEnter(hit);
  EXPECT_FALSE(look->Enabled());
  Run(20.05);
  EXPECT_TRUE(look->Enabled());
  EXPECT_EQ(testsupport::ErrorLines({}), std::vector<std::string>{});
}

// --- lifetimes, the mirror, the hit-sound props ------------------------------------------------

TEST_F(StreetLifeTest, LifetimesRemoveAtFiveSecondsAndOnTheFirstFramePastTheirTime) {
  Run(0.5);
  SceneObject* broken = E().CreateObject("Broken");
  broken->Add<DestroyAfterTime>();
  const double started = Now();
  Run(5.0 - kFrame * 1.5);
  EXPECT_NE(E().Find("Broken"), nullptr);
  Run(2 * kFrame);
  EXPECT_EQ(E().Find("Broken"), nullptr);
  EXPECT_LT(Now() - started, 5.0 + kFrame);

  // Frames of 1/8 s add up exactly: 0.5 s after four of them is not past 0.5 s; the fifth is.
  SceneObject* ragdoll = E().CreateObject("Ragdoll");
  auto* a = ragdoll->Add<AutoDestroy>();
  EXPECT_FLOAT_EQ(a->Time_To_Destroy, 0.5f);
  for (int i = 0; i < 4; ++i) E().Frame(0.125);
  ASSERT_NE(E().Find("Ragdoll"), nullptr);
  EXPECT_EQ(a->time, 0.5f);
  E().Frame(0.125);
  EXPECT_EQ(E().Find("Ragdoll"), nullptr);
}

TEST_F(StreetLifeTest, AMirrorShattersOnTheCarsEntryAndStaysBroken) {
  SceneObject* m = E().CreateObject("Mirror_0");
  auto* volume = m->Add<engine::BoxCollider>(Vec3(3.0f, 3.0f, 3.0f));
  volume->SetTrigger(true);
  auto* mirror = m->Add<BrokenMirror>();
  mirror->MirrorPlane = E().CreateObject("MirrorPlane", m);
  mirror->MirrorBroken = E().CreateObject("MirrorBroken", m);
  mirror->MirrorBroken->Hide();
  SceneObject* stranger = Box({0.0f, 0.6f, 0.0f});
  stranger->SetTag("Untagged");
  Run(0.2);
  EXPECT_TRUE(mirror->MirrorPlane->ActiveSelf());
  SceneObject* car = Box({0.0f, 0.6f, -20.0f});
  Run(0.1);
  car->GetTransform().SetPosition({0.0f, 0.6f, 0.0f});
  Run(0.2);
  EXPECT_FALSE(volume->Enabled());
  EXPECT_FALSE(mirror->MirrorPlane->ActiveSelf());
  EXPECT_TRUE(mirror->MirrorBroken->ActiveSelf());
  car->GetTransform().SetPosition({0.0f, 0.6f, -20.0f});
  Run(30.0);
  EXPECT_FALSE(mirror->MirrorPlane->ActiveSelf());
  EXPECT_TRUE(mirror->MirrorBroken->ActiveSelf());
}

// Each hit sounds again from the start; the first hit's 7 s end the prop.
TEST_F(StreetLifeTest, AHitSoundPropSoundsOnEveryHitAndHidesSevenSecondsAfterTheFirst) {
  SceneObject* prop = E().CreateObject("HitProp_0");
  auto* s = prop->Add<engine::AudioSource>();
  s->clip = Clip("thud", 5.0);
  auto* sounding = prop->Add<CollisionSoundPlay>();
  sounding->sound = s;
  SceneObject* car = Box({20.0f, 0.6f, 0.0f});
  engine::Collision hit;
  hit.other = car;
  sounding->OnCollisionEnter(hit);
  EXPECT_TRUE(s->IsPlaying());
  Run(3.0);
  EXPECT_GT(s->Time(), 2.9);
  sounding->OnCollisionEnter(hit);
  EXPECT_LT(s->Time(), 0.01);
  Run(3.9);
  EXPECT_TRUE(prop->ActiveSelf());
  Run(0.2);
  EXPECT_FALSE(prop->ActiveSelf());
}

// --- pedestrians --------------------------------------------------------------------------------

// 19 km/h: silent and upright. 20 km/h: the car's several colliders enter the trigger in one
// step; one voice through StreetFx moved to the pedestrian, one ragdoll where it stood.
TEST_F(StreetLifeTest, APedestrianTouchedAtNineteenIsIgnoredAndAtTwentyCriesOutAndFallsOnce) {
  Gameplay_Handler* c = Controller();
  for (int kmh : {19, 20}) {
    SCOPED_TRACE(kmh);
    SceneObject* walker = Pedestrian("Walker", {0.0f, 0.0f, 12.0f});
    engine::CarController* car = Car({0.0f, 0.05f, 0.0f});
    ASSERT_GE(car->Owner()->GetAllInChildren<engine::Collider>().size(), 3u);
    Run(0.5);
    auto* converter = walker->FindChild("PedestrianTrigger")->Get<RagdollConverter>();
    auto* voice = walker->FindChild("PedestrianTrigger")->Get<FemalePadestrian>();
    Cruise(car, static_cast<float>(kmh), 3.0);
    if (kmh == 19) {
      EXPECT_EQ(converter->speed, 19);
      EXPECT_EQ(voice->speed, 19);
      EXPECT_FALSE(c->StreetFx->IsPlaying());
      EXPECT_NE(E().Find("Walker"), nullptr);
      EXPECT_EQ(Count("TestRagdoll"), 0u);
      E().Destroy(walker);
    } else {
      EXPECT_EQ(c->ragDollPrefab, TemplateRef{"TestRagdoll"});
      ASSERT_EQ(c->StreetFx->Voices().size(), 1u);
      EXPECT_LT(glm::distance(c->StreetFx->GetTransform().Position(), Vec3(0.0f, 0.0f, 12.0f)), 1e-3f);
      EXPECT_EQ(E().Find("Walker"), nullptr);
      std::vector<SceneObject*> ragdolls = E().FindAll("TestRagdoll");
      ASSERT_EQ(ragdolls.size(), 1u);
      EXPECT_LT(glm::distance(ragdolls[0]->GetTransform().Position(), Vec3(0.0f, 0.0f, 12.0f)), 1e-3f);
    }
    E().Destroy(car->Owner());
    E().Destroy(E().Find("Dashboard"));
    Run(kFrame);
  }
}

// Two pedestrians hit within one voice: one voice.
TEST_F(StreetLifeTest, TwoPedestriansHitWithinOneVoiceGiveOneVoice) {
  Gameplay_Handler* c = Controller();
  Pedestrian("Walker_0", {0.0f, 0.0f, 10.0f}, true);
  Pedestrian("Walker_1", {0.0f, 0.0f, 14.0f}, false);
  engine::CarController* car = Car({0.0f, 0.05f, 0.0f});
  Run(0.5);
  Cruise(car, 40.0f, 2.0);
  EXPECT_EQ(E().Find("Walker_0"), nullptr);
  EXPECT_EQ(E().Find("Walker_1"), nullptr);
  EXPECT_EQ(Count("TestRagdoll"), 2u);
  ASSERT_EQ(c->StreetFx->Voices().size(), 1u);
  EXPECT_NE(c->StreetFx->Voices()[0].clip->Name(), "voice_c") << "the first hit, a woman, speaks";
}

// Nothing set: nothing removed, nothing made, nothing logged; a pedestrian alone is removed.
TEST_F(StreetLifeTest, PlayDeathWithNothingSetDoesNothing) {
  Gameplay_Handler* c = Controller();
  const size_t roots = E().ActiveScene()->Roots().size();
  c->PlayDeath();
  Run(0.1);
  EXPECT_EQ(E().ActiveScene()->Roots().size(), roots);
  EXPECT_EQ(testsupport::ErrorLines({}), std::vector<std::string>{});
  c->Pedestrian = E().CreateObject("Lonely");
  c->PlayDeath();
  Run(0.1);
  EXPECT_EQ(E().Find("Lonely"), nullptr);
  EXPECT_EQ(E().ActiveScene()->Roots().size(), roots);
}

TEST_F(StreetLifeTest, WalkersFollowTheirRouteWaitAtCrossingsAndTurnAtTheEnds) {
  SceneObject* p = E().CreateObject("Walker");
  auto* w = p->Add<PedestrianWalker>();
  w->walkSpeed = 2.0f;
  // 10 m of pavement, 10 m across a street, 10 m of pavement.
  w->route.points = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}};
  w->route.crossing = {false, true, false};
  // At 2 m/s: the kerb at 5 s, in the walk phase, so it crosses; the far end at 15 s, where it
  // turns; the crossing's far kerb at 20 s, outside the walk phase: it waits for the next at 24 s.
  ASSERT_TRUE(PedestrianWalker::WalkPhase(5.0));
  ASSERT_FALSE(PedestrianWalker::WalkPhase(20.0));
  Run(9.5 - Now());
  EXPECT_GT(p->GetTransform().Position().z, 15.0f);
  EXPECT_FALSE(w->Backwards());
  Run(16.0 - Now());
  EXPECT_TRUE(w->Backwards());
  EXPECT_NEAR(p->GetTransform().Position().z, 28.0f, 0.1f);
  Run(23.5 - Now());
  EXPECT_TRUE(w->Waiting());
  EXPECT_NEAR(p->GetTransform().Position().z, 20.0f, 1e-3f);
  Run(24.5 - Now());
  EXPECT_FALSE(w->Waiting());
  EXPECT_LT(p->GetTransform().Position().z, 19.5f);
  Run(30.0 - Now());
  EXPECT_NEAR(p->GetTransform().Position().z, 8.0f, 0.1f);

  SceneObject* stander = E().CreateObject("Stander");
  stander->GetTransform().SetPosition({5, 0, 5});
  stander->Add<PedestrianWalker>();
  Run(2.0);
  EXPECT_EQ(stander->GetTransform().Position(), Vec3(5, 0, 5));
}

// A removed pedestrian comes back at its route's start 30 s later, and only out of sight.
TEST_F(StreetLifeTest, ARemovedPedestrianIsReplacedAtItsStartThirtySecondsLaterOutOfSight) {
  E().RegisterTemplate("TestWalker", [](SceneObject& root) { root.Add<PedestrianWalker>(); });
  Gameplay_Handler* c = Controller();
  SceneObject* car = Box({0.0f, 0.6f, 0.0f});
  c->currentPlayer = car;
  SceneObject* group = E().CreateObject("PadestriansParent");
  auto* spawner = group->Add<PedestrianSpawner>();
  PedestrianSpawner::Entry entry;
  entry.name = "Pedestrian_5";
  entry.templateName = "TestWalker";
  entry.route.points = {{0, 0, 10}, {0, 0, 40}};
  entry.route.crossing = {false};
  spawner->entries.push_back(entry);
  SceneObject* first = spawner->SpawnEntry(spawner->entries[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "Pedestrian_5");
  Run(1.0);
  E().Destroy(first);
  Run(29.8);
  EXPECT_EQ(E().Find("Pedestrian_5"), nullptr);
  Run(1.0);
  EXPECT_EQ(E().Find("Pedestrian_5"), nullptr) << "its start is 10 m from the car";
  car->GetTransform().SetPosition({0.0f, 0.6f, 300.0f});
  Run(0.1);
  SceneObject* again = E().Find("Pedestrian_5");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Parent(), group);
  EXPECT_EQ(again->Get<PedestrianWalker>()->route.points.size(), 2u);
  EXPECT_LT(std::abs(again->GetTransform().Position().z - 10.0f), 0.5f);
  EXPECT_TRUE(PedestrianSpawner::OutOfSight({0, 0, 10}));
  EXPECT_FALSE(PedestrianSpawner::OutOfSight({0, 0, 290}));
}

// --- zones --------------------------------------------------------------------------------------

SceneObject* Zone(engine::Engine& e, const char* name, Vec3 at, Vec3 size) {
  SceneObject* o = e.CreateObject(name);
  o->GetTransform().SetPosition(at);
  o->Add<engine::BoxCollider>(size)->SetTrigger(true);
  return o;
}

// A gate opening on a cycle calls PlayGateClip; it sounds only with the car in its zone.
TEST_F(StreetLifeTest, AGateSoundsAsItOpensOnlyWithTheCarInItsZone) {
  SceneObject* g = Zone(E(), "Gate_0", {0, 1, 0}, {20, 4, 20});
  auto* aud = g->Add<engine::AudioSource>();
  aud->clip = Clip("gate", 1.0);
  auto* opener = g->Add<GateOpener_Audio>();
  opener->aud = aud;
  SceneObject* leaf = E().CreateObject("Leaf", g);
  {
    engine::Engine::BuildScope build(E());
    auto* anim = g->Add<engine::KeyedAnimation>();
    engine::KeyedClip cycle;
    cycle.name = "Cycle";
    cycle.length = 6.0f;
    cycle.loop = true;
    cycle.tracks.push_back({"Leaf", engine::KeyedProperty::LocalEuler, {{1.0f, Vec3(0)}, {3.0f, Vec3(0, 0, 80)}, {4.0f, Vec3(0, 0, 80)}, {5.5f, Vec3(0)}}});
    cycle.events = {{1.0f, "PlayGateClip"}, {4.0f, "PlayGateClip"}};
    anim->clips.push_back(cycle);
  }
  SceneObject* car = Box({0.0f, 0.6f, -60.0f});
  Run(6.0);
  EXPECT_FALSE(aud->IsPlaying());
  EXPECT_FALSE(opener->CanPlayAudio);
  EXPECT_NEAR(leaf->GetTransform().LocalEulerAngles().z, 0.0f, 1e-3f);
  car->GetTransform().SetPosition({0.0f, 0.6f, 0.0f});
  Run(0.9);  // the next lap's opening at 7 s
  EXPECT_TRUE(opener->CanPlayAudio);
  EXPECT_FALSE(aud->IsPlaying());
  Run(0.2);
  EXPECT_TRUE(aud->IsPlaying());
  Run(1.0);
  EXPECT_GT(leaf->GetTransform().LocalEulerAngles().z, 30.0f);
  car->GetTransform().SetPosition({0.0f, 0.6f, -60.0f});
  Run(4.0);  // the closing at 10 s and the next opening at 13 s, both outside
  EXPECT_FALSE(opener->CanPlayAudio);
  EXPECT_FALSE(aud->IsPlaying());
}

TEST_F(StreetLifeTest, ReverbAndSoundZonesFollowTheCarInAndOut) {
  std::optional<engine::Engine::BuildScope> build(E());  // the fields are set before the zones start
  SceneObject* tunnel = Zone(E(), "ReverbTrigger_0", {0, 1, 0}, {10, 4, 10});
  SceneObject* reverb = E().CreateObject("ReverbZone", tunnel);
  reverb->Add<engine::AudioReverbZone>();
  auto* enabler = tunnel->Add<EnableReverbZone>();
  enabler->ReverbZone = reverb;
  SceneObject* birds = Zone(E(), "AudioZone_0", {40, 1, 0}, {10, 4, 10});
  auto* song = birds->Add<engine::AudioSource>();
  song->clip = Clip("birds", 4.0);
  song->loop = true;
  birds->Add<PlayAudio>()->aud = song;
  build.reset();
  const engine::AudioReverb& mix = E().GetService<engine::AudioReverb>();
  Run(0.1);
  EXPECT_FALSE(reverb->ActiveSelf());
  EXPECT_FALSE(mix.Active());
  SceneObject* car = Box({0.0f, 0.6f, -60.0f});
  Run(0.1);
  car->GetTransform().SetPosition({0.0f, 0.6f, 0.0f});
  Run(0.1);
  EXPECT_TRUE(reverb->ActiveSelf());
  EXPECT_TRUE(mix.Active());
  EXPECT_GT(mix.WetGain(), 0.0f);
  car->GetTransform().SetPosition({40.0f, 0.6f, 0.0f});
  Run(0.1);
  EXPECT_FALSE(reverb->ActiveSelf());
  EXPECT_FALSE(mix.Active());
  EXPECT_EQ(mix.WetGain(), 0.0f);
  EXPECT_TRUE(song->IsPlaying());
  Run(3.0);
  const double into = song->Time();
  car->GetTransform().SetPosition({0.0f, 0.6f, -60.0f});
  Run(0.1);
  EXPECT_FALSE(song->IsPlaying());
  car->GetTransform().SetPosition({40.0f, 0.6f, 0.0f});
  Run(0.1);
  EXPECT_LT(song->Time(), into) << "from its start again";
}

// Two reverb zones: the one live last applies; when it goes, the other's settings come back.
TEST(AudioReverb, TheZoneLiveLastAppliesAndTheOtherReturnsWhenItGoes) {
  engine::Engine e;
  auto* outer = e.CreateObject("Outer")->Add<engine::AudioReverbZone>();
  outer->settings.wetDb = -12.0f;
  auto* inner = e.CreateObject("Inner")->Add<engine::AudioReverbZone>();
  inner->settings.wetDb = 0.0f;
  const engine::AudioReverb& mix = e.GetService<engine::AudioReverb>();
  EXPECT_EQ(mix.Current(), inner);
  EXPECT_FLOAT_EQ(mix.WetGain(), 1.0f);
  inner->Owner()->Hide();
  EXPECT_EQ(mix.Current(), outer);
  outer->SetEnabled(false);
  EXPECT_FALSE(mix.Active());
  outer->SetEnabled(true);
  inner->Owner()->Show();
  EXPECT_EQ(mix.Current(), inner);
  e.Destroy(inner->Owner());
  e.Frame(kFrame);
  EXPECT_EQ(mix.Current(), outer);
}

// Leaving one of two overlapping zones hides the block though the car is still in the other.
TEST_F(StreetLifeTest, LeavingACullingZoneHidesItsBlockEvenFromInsideAnother) {
  SceneObject* block = E().CreateObject("CityBlock_0");
  block->Hide();
  for (auto [name, x] : {std::pair{"CullZone_0_0", 0.0f}, std::pair{"CullZone_0_1", 15.0f}})
    Zone(E(), name, {x, 1, 0}, {20, 4, 20})->Add<City_Optimisation>()->CityBlock = block;
  SceneObject* car = Box({-40.0f, 0.6f, 0.0f});
  Run(0.2);
  EXPECT_FALSE(block->ActiveSelf()) << "as the scene set it until the car comes";
  car->GetTransform().SetPosition({8.0f, 0.6f, 0.0f});  // inside both
  Run(0.1);
  EXPECT_TRUE(block->ActiveSelf());
  car->GetTransform().SetPosition({20.0f, 0.6f, 0.0f});  // out of the first, still in the second
  Run(0.1);
  EXPECT_FALSE(block->ActiveSelf());
  car->GetTransform().SetPosition({-40.0f, 0.6f, 0.0f});
  Run(0.1);
  EXPECT_FALSE(block->ActiveSelf());
}

}  // namespace
}  // namespace backlot
