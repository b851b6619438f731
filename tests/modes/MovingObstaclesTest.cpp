// The moving obstacles on small fixtures: a real engine with its physics world, a road, the
// obstacles with their kinematic bodies and, where a car matters, the first car of the garage
// content. Times are game seconds from the scene's start at 1/60 s frames.
#include "content/cars/Garage.h"
#include "modes/Clutch_Script.h"
#include "modes/HammerScript.h"
#include "modes/MovingFloors.h"
#include "modes/MovingPlatform.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/storage/Files.h"
#include "platform/storage/Prefs.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace backlot {
namespace {

using engine::Vec3;
using testsupport::LoggedError;

constexpr double kFrame = 1.0 / 60.0;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(engine::Quat q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }

// Angle in degrees of a rotation about the world's forward axis, in (-180, 180].
float RollOf(engine::Quat q) { return 2.0f * std::atan2(q.z, q.w) * engine::Rad2Deg; }

class MovingObstaclesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetDataFolder(dir_.Path().string());
    e_ = std::make_unique<engine::Engine>();
    content::cars::RegisterCarContent(*e_);
    e_->RegisterScene("ObstacleFixture", [](engine::Scene&) {
      content::cars::EnsureGarageHolder();
      // A road along z ending at z = 0, its top at y = 0.
      engine::SceneObject* road = engine::Eng().CreateObject("Road");
      road->GetTransform().SetPosition({0.0f, -0.5f, -30.0f});
      road->Add<engine::BoxCollider>(Vec3(10.0f, 1.0f, 60.0f));
    });
    e_->LoadScene("ObstacleFixture");
  }
  void TearDown() override {
    e_.reset();
  }

  engine::Engine& E() { return *e_; }
  double Now() { return E().GetTime().GameTime(); }
  void RunUntil(double time) {
    while (Now() < time - 1e-9) E().Frame(kFrame);
  }

  static engine::RigidBodySetup Kinematic() {
    engine::RigidBodySetup s;
    s.isKinematic = true;
    s.useGravity = false;
    return s;
  }

  // A floor whose origin is the middle of its deck's top, with a carrying volume on the deck
  // when asked for. The floor stands at `at`.
  MovingFloors* Floor(Vec3 at, Vec3 start, Vec3 mid, Vec3 final, bool platform = false, float wait = 3.0f,
                      float speed = 0.5f) {
    engine::Engine::BuildScope build(E());
    engine::SceneObject* o = E().CreateObject("MovingFloor_0_0");
    o->GetTransform().SetPosition(at);
    o->Add<engine::RigidBody>(Kinematic());
    o->Add<engine::BoxCollider>(Vec3(8.0f, 0.4f, 12.0f))->SetCenter({0.0f, -0.2f, 0.0f});
    auto* floor = o->Add<MovingFloors>();
    floor->startPosition = start;
    floor->midPosition = mid;
    floor->finalPosition = final;
    floor->waitTime = wait;
    floor->speed = speed;
    if (platform) {
      engine::SceneObject* volume = E().CreateObject("Platform_0_0", o);
      auto* box = volume->Add<engine::BoxCollider>(Vec3(7.0f, 2.0f, 11.0f));
      box->SetCenter({0.0f, 1.0f, 0.0f});
      box->SetTrigger(true);
      volume->Add<MovingPlatform>();
    }
    return floor;
  }

  engine::SceneObject* SpawnCar(Vec3 at) {
    engine::Prefs().Set(keys::PlayerVehicleID, 0);
    engine::Prefs().Set(keys::CurrentVehicleID, 0);
    engine::SceneObject* car = E().Spawn("Car_0", at, engine::Identity());
    car->SetTag("Player");
    for (engine::BoxCollider* c : car->GetAllInChildren<engine::BoxCollider>()) c->Owner()->SetTag("Player");
    return car;
  }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_obstacles"};
  std::unique_ptr<engine::Engine> e_;
};

// --- moving floors ----------------------------------------------------------------------------

TEST_F(MovingObstaclesTest, FloorRestsFourSecondsAtEachPointAndTravelsEachLegInTwo) {
  const Vec3 start(0, 0, 20), mid(0, 0, 40), final(20, 0, 40);
  MovingFloors* floor = Floor(start, start, mid, final);
  engine::Transform& t = floor->GetTransform();
  auto* body = floor->Owner()->Get<engine::RigidBody>();
  auto at = [&](Vec3 p) { return engine::Approximately(t.Position(), p); };
  // Arrivals land on the 100th step of each leg, so a frame either side tells them apart.
  const struct {
    double time;
    Vec3 where;
    bool there;
  } timeline[] = {{3.98, start, true},  {4.05, start, false}, {5.98, mid, false},  {6.02, mid, true},
                  {9.98, mid, true},    {10.05, mid, false},  {11.98, final, false}, {12.02, final, true},
                  {15.98, final, true}, {17.98, start, false}, {18.02, start, true}, {21.98, start, true},
                  {24.02, mid, true}};
  for (const auto& row : timeline) {
    RunUntil(row.time);
    EXPECT_EQ(at(row.where), row.there) << "at " << row.time << " s the floor is at (" << t.Position().x << ", "
                                        << t.Position().y << ", " << t.Position().z << ")";
  }
  EXPECT_FALSE(LoggedError("MovingFloors"));

  // Half way along the second leg the world holds the floor where its transform is, moving at the
  // leg's speed (20 m in 2 s).
  RunUntil(29.0);
  EXPECT_NEAR(floor->fraction, 0.5f, 0.02f);
  EXPECT_NEAR(body->Velocity().x, 10.0f, 1e-3f);
  EXPECT_NEAR(body->Velocity().z, 0.0f, 1e-3f);
  engine::RaycastHit hit;
  const Vec3 above = t.Position() + Vec3(0, 5, 0);
  ASSERT_TRUE(engine::Physics::Of(*floor).Raycast(above, {0, -1, 0}, 10.0f, engine::AllLayers, hit));
  EXPECT_EQ(hit.object.Get(), floor->Owner());
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
}

TEST_F(MovingObstaclesTest, FloorPushesABoxInItsWay) {
  const Vec3 start(0, 0, 20), mid(0, 0, 40), final(20, 0, 40);
  Floor(start, start, mid, final);
  engine::SceneObject* box;
  {
    engine::Engine::BuildScope build(E());
    box = E().CreateObject("Crate");
    box->GetTransform().SetPosition({0.0f, -0.2f, 28.0f});  // just ahead of the deck's front edge at 26 m
    engine::RigidBodySetup s;
    s.mass = 50.0f;
    s.useGravity = false;
    box->Add<engine::RigidBody>(s);
    box->Add<engine::BoxCollider>(Vec3(1.0f));
  }
  RunUntil(6.1);
  EXPECT_GT(box->GetTransform().Position().z, 46.0f) << "the floor's front edge reached 46 m";
}

TEST_F(MovingObstaclesTest, FloorHiddenMidLegFinishesItWhenShownAgain) {
  const Vec3 start(0, 0, 20), mid(0, 0, 40), final(20, 0, 40);
  MovingFloors* floor = Floor(start, start, mid, final);
  RunUntil(5.0);
  floor->Owner()->Hide();
  RunUntil(8.0);
  EXPECT_NEAR(floor->GetTransform().Position().z, 30.0f, 0.2f) << "a hidden floor stands still";
  floor->Owner()->Show();
  RunUntil(9.02);  // the second half of the leg
  EXPECT_TRUE(engine::Approximately(floor->GetTransform().Position(), mid));
  RunUntil(15.02);  // rests 4 s, then the next leg
  EXPECT_TRUE(engine::Approximately(floor->GetTransform().Position(), final));
}

struct FaultCase {
  const char* name;
  Vec3 at;            // where the floor stands
  float speed;
  float wait;
  const char* error;  // part of the error line
  // Where it is at 3.98, 6.02, 12.02 and 18.02 s.
  Vec3 places[4];
};

TEST_F(MovingObstaclesTest, FloorsWithFaultsLogAndNeverStall) {
  const Vec3 start(0, 0, 20), mid(0, 0, 40), final(20, 0, 40);
  const Vec3 nearMid(1, 0, 38);
  const FaultCase cases[] = {
      // Off its points: rests where it stands, then leaves from there for the point after the
      // nearest one (mid), and keeps the cycle.
      {"off its points", nearMid, 0.5f, 3.0f, "at none of its three points; it takes the nearest, the mid point",
       {nearMid, final, start, mid}},
      {"no speed", mid, 0.0f, 3.0f, "must be above 0", {mid, mid, mid, mid}},
      {"negative rest", mid, 0.5f, -1.0f, "must be above 0", {mid, mid, mid, mid}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    E().LoadScene("ObstacleFixture");
    engine::log::ClearCaptured();
    const double base = Now();
    MovingFloors* floor = Floor(c.at, start, mid, final, false, c.wait, c.speed);
    EXPECT_TRUE(LoggedError(c.error)) << c.name;
    const double times[4] = {3.98, 6.02, 12.02, 18.02};
    for (int i = 0; i < 4; ++i) {
      RunUntil(base + times[i]);
      EXPECT_TRUE(engine::Approximately(floor->GetTransform().Position(), c.places[i]))
          << "at " << times[i] << " s: " << floor->GetTransform().Position().x << ", " << floor->GetTransform().Position().z;
    }
  }
}

// --- hammer -------------------------------------------------------------------------------------

class HammerTest : public MovingObstaclesTest {
 protected:
  HammerScript* Hammer(float rotation, float timer) {
    engine::Engine::BuildScope build(E());
    engine::SceneObject* o = E().CreateObject("Hammer_0_0");
    o->GetTransform().SetPosition({0.0f, 4.0f, 10.0f});
    o->GetTransform().SetEulerAngles({0.0f, 30.0f, 10.0f});  // replaced by the swing
    o->Add<engine::RigidBody>(Kinematic());
    o->Add<engine::BoxCollider>(Vec3(0.6f, 4.0f, 0.6f))->SetCenter({0.0f, -2.0f, 0.0f});
    auto* h = o->Add<HammerScript>();
    h->rotation = rotation;
    h->timer = timer;
    return h;
  }
};

TEST_F(HammerTest, SwingsFromItsRestLineToPlusAndMinusItsAmplitude) {
  HammerScript* h = Hammer(60.0f, 0.0f);
  engine::Transform& t = h->GetTransform();
  const double frame = engine::Pi / 2.0 / 40.0;  // 40 frames to a quarter swing
  E().Frame(frame);
  EXPECT_TRUE(engine::Approximately(t.Rotation(), engine::Identity())) << RollOf(t.Rotation());
  for (int i = 1; i <= 40; ++i) E().Frame(frame);  // the 41st frame shows timer = pi/2
  EXPECT_TRUE(engine::Approximately(t.Rotation(), engine::AngleAxis(60.0f, engine::Forward()))) << RollOf(t.Rotation());
  for (int i = 1; i <= 80; ++i) E().Frame(frame);  // timer = 3 pi/2
  EXPECT_TRUE(engine::Approximately(t.Rotation(), engine::AngleAxis(-60.0f, engine::Forward()))) << RollOf(t.Rotation());
  EXPECT_FALSE(LoggedError("HammerScript"));
}

TEST_F(HammerTest, ItsBodyFollowsTheSwingEveryPhysicsStep) {
  HammerScript* h = Hammer(60.0f, 0.0f);
  auto* body = h->Owner()->Get<engine::RigidBody>();
  // Frames of 1/60 s hold none or one step of 0.02 s each; every step must see the swing's true
  // speed, 60 cos(t) degrees per second. Bullet's float turn per step reads as nothing below about
  // 0.04 degrees, so the slow ends of the swing are left out.
  int checked = 0;
  for (int i = 0; i < 400; ++i) {
    const uint64_t steps = engine::Physics::Of(*h).Stats().steps;
    E().Frame(kFrame);
    if (i < 2 || engine::Physics::Of(*h).Stats().steps == steps) continue;
    const double stepMid = E().GetTime().GameTime();  // roughly; the speed changes slowly
    const float want = 60.0f * engine::Deg2Rad * static_cast<float>(std::cos(stepMid - kFrame));
    if (std::fabs(want) < 0.3f) continue;
    EXPECT_NEAR(body->AngularVelocity().z, want, 0.05f) << "frame " << i;
    EXPECT_NEAR(body->AngularVelocity().x, 0.0f, 1e-4f);
    ++checked;
  }
  EXPECT_GT(checked, 200);

  // Hidden for a while and shown again, it takes up the swing where its timer stood, without a
  // jump the body would strike with (the first step may carry one frame's turn on top of its own,
  // a jump by the time away would be a hundred times more).
  h->Owner()->Hide();
  for (int i = 0; i < 100; ++i) E().Frame(kFrame);
  h->Owner()->Show();
  for (int i = 0; i < 30; ++i) {
    E().Frame(kFrame);
    EXPECT_LT(std::fabs(body->AngularVelocity().z), 60.0f * engine::Deg2Rad * 2.0f) << "frame " << i << " after showing";
  }
}

struct SoundCase {
  const char* name;
  float pointDegrees;  // the sound point, about the forward axis
  int fewestFrames;    // frames of a whole swing spent within 0.16 degrees of it, at least
};

TEST_F(HammerTest, SoundPointsPlayOnEveryFrameWithinAboutASixthOfADegree) {
  // Two rotations are equal within 2 acos(1 - 0.000001) = 0.162 degrees; frames nearer the edge
  // than these margins are not judged.
  const double surelyIn = 0.15, surelyOut = 0.175;
  const SoundCase cases[] = {{"never passed within 0.16 degrees", 60.2f, 0},
                             {"at the swing's end, where it dwells", 60.0f, 5},
                             {"on the rest line, passed fast", 0.0f, 1}};
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    E().LoadScene("ObstacleFixture");
    HammerScript* h = Hammer(60.0f, 0.0f);
    auto* source = h->Owner()->Add<engine::AudioSource>();
    source->clip = std::make_shared<engine::AudioClip>("thud", std::vector<float>(8 * 44100, 0.2f));
    h->aud = source;
    h->angleForAudio_0 = engine::AngleAxis(c.pointDegrees, engine::Forward());
    h->angleForAudio_1 = engine::AngleAxis(-90.0f, engine::Forward());  // never reached
    uint64_t lastVoice = 0;
    int within = 0;
    for (int i = 0; i < 400; ++i) {  // more than a whole swing (2 pi s)
      const double shown = h->timer;
      E().Frame(kFrame);
      const double off = std::fabs(std::sin(shown) * 60.0 - c.pointDegrees);
      const auto& voices = source->Voices();
      const uint64_t voice = voices.empty() ? 0 : voices.front().id;
      if (off < surelyIn) {
        ++within;
        EXPECT_NE(voice, lastVoice) << "frame " << i << " did not restart the sound";
        ASSERT_FALSE(voices.empty());
        EXPECT_EQ(voices.front().time, 0.0) << "frame " << i;
      } else if (off > surelyOut) {
        EXPECT_EQ(voice, lastVoice) << "frame " << i << " restarted the sound " << off << " degrees away";
      }
      lastVoice = voice;
    }
    EXPECT_GE(within, c.fewestFrames);
    if (c.fewestFrames == 0) {
      EXPECT_FALSE(source->IsPlaying());
    }
  }
}

// --- spinning part --------------------------------------------------------------------------------

struct BurstCase {
  const char* name;
  float rotation;
  float timer;
};

TEST_F(MovingObstaclesTest, SpinnerBurstsNeverGiveItOrAStruckCarANonFinitePose) {
  const BurstCase cases[] = {
      {"a burst of turns at pi/2", 90.0f, 1.40f},
      {"the float nearest pi/2", 90.0f, 1.5707964f},  // tan is about -2.3e7 there
      {"a huge multiplier", 3.0e38f, 1.5707964f},
      {"a broken multiplier", std::numeric_limits<float>::quiet_NaN(), 1.0f},
  };
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(c.name);
    E().LoadScene("ObstacleFixture");
    engine::log::ClearCaptured();
    engine::SceneObject* car = SpawnCar({1.5f, 0.05f, -6.0f});
    Clutch_Script* spinner;
    {
      engine::Engine::BuildScope build(E());
      engine::SceneObject* o = E().CreateObject("Spinner_0_0");
      o->GetTransform().SetPosition({0.0f, 2.0f, -6.0f});  // its arm sweeps through the car
      o->Add<engine::RigidBody>(Kinematic());
      o->Add<engine::BoxCollider>(Vec3(9.0f, 0.5f, 1.5f));
      spinner = o->Add<Clutch_Script>();
      spinner->rotation = c.rotation;
      spinner->timer = c.timer;
    }
    auto* body = car->Get<engine::RigidBody>();
    float fastest = 0.0f;
    for (int i = 0; i < 240; ++i) {
      E().Frame(kFrame);
      const engine::Quat r = spinner->GetTransform().Rotation();
      ASSERT_TRUE(Finite(r)) << "frame " << i;
      ASSERT_NEAR(glm::length(r), 1.0f, 1e-4f) << "frame " << i;
      ASSERT_TRUE(Finite(car->GetTransform().Position())) << "frame " << i;
      ASSERT_TRUE(Finite(car->GetTransform().Rotation())) << "frame " << i;
      ASSERT_TRUE(Finite(body->Velocity())) << "frame " << i;
      fastest = std::max(fastest, engine::Magnitude(body->Velocity()));
    }
    if (std::isnan(c.rotation))
      EXPECT_LT(fastest, 0.5f) << "a part that stays as it is strikes nothing";
    else
      EXPECT_GT(fastest, 2.0f) << "the arm never struck the car";
    EXPECT_EQ(LoggedError("Clutch_Script"), std::isnan(c.rotation));
  }
}

TEST_F(MovingObstaclesTest, SpinnerTurnsByTheTangentOfItsTimer) {
  Clutch_Script* spinner;
  {
    engine::Engine::BuildScope build(E());
    engine::SceneObject* o = E().CreateObject("Spinner_0_0");
    o->Add<engine::RigidBody>(Kinematic());
    o->Add<engine::BoxCollider>(Vec3(6.0f, 0.5f, 0.5f));
    spinner = o->Add<Clutch_Script>();
    spinner->rotation = 30.0f;
    spinner->timer = 0.5f;
  }
  for (float shown : {0.5f, 0.9f, 2.0f}) {
    spinner->timer = shown;
    E().Frame(kFrame);
    const float want = std::tan(shown) * 30.0f;
    EXPECT_TRUE(engine::Approximately(spinner->GetTransform().Rotation(), engine::AngleAxis(want, engine::Forward())))
        << shown << ": " << RollOf(spinner->GetTransform().Rotation()) << " want " << want;
  }
}

// --- carrying platform ----------------------------------------------------------------------------

class PlatformTest : public MovingObstaclesTest {
 protected:
  // How far, in metres, the car strays from its place on the deck while the floor travels from
  // `from` s to `to` s.
  float StrayDuring(engine::SceneObject* car, MovingFloors* floor, double from, double to) {
    engine::Transform& deck = floor->GetTransform();
    RunUntil(from);
    EXPECT_EQ(car->Parent(), floor->Owner()->FindChild("Platform_0_0"));
    const Vec3 place = deck.InverseTransformPoint(car->GetTransform().Position());
    const Vec3 deckFrom = deck.Position();
    float stray = 0.0f;
    while (Now() < to) {
      E().Frame(kFrame);
      stray = std::max(stray, engine::Distance(deck.InverseTransformPoint(car->GetTransform().Position()), place));
    }
    EXPECT_GT(engine::Distance(deck.Position(), deckFrom), 5.0f) << "the floor did not travel";
    return stray;
  }
};

TEST_F(PlatformTest, ACarStandingOnThePlatformKeepsItsPlaceThroughEachLeg) {
  // 12 m ahead in 2 s, then 8 m to the side, then back: the deck starts and stops at once.
  const Vec3 start(0, 0, 6.1f), mid(0, 0, 18.1f), final(8, 0, 18.1f);
  MovingFloors* floor = Floor(start, start, mid, final, true);
  engine::SceneObject* car = SpawnCar({0.0f, 0.05f, 6.1f});
  EXPECT_LT(StrayDuring(car, floor, 3.9, 6.3), 0.3f);
  EXPECT_LT(StrayDuring(car, floor, 9.9, 12.3), 0.3f);
  EXPECT_LT(StrayDuring(car, floor, 15.9, 18.3), 0.3f);
  EXPECT_GT(car->GetTransform().Rotation().w, 0.99f) << "the car turned on the deck";
  EXPECT_TRUE(Finite(car->GetTransform().Position()));
}

TEST_F(PlatformTest, ACarDrivenOntoTheRestingPlatformRidesTheLegWithoutDrifting) {
  const Vec3 start(0, 0, 6.1f), mid(0, 0, 18.1f), final(8, 0, 18.1f);
  MovingFloors* floor = Floor(start, start, mid, final, true, 9.0f);  // rests 10 s first
  engine::SceneObject* car = SpawnCar({0.0f, 0.05f, -14.0f});
  RunUntil(0.5);
  auto* controller = car->Get<engine::CarController>();
  controller->StartEngine();
  auto* pilot = car->Add<engine::Autopilot>();
  pilot->DriveTo(floor->Owner()->FindChild("Platform_0_0"));
  while (!pilot->Arrived() && Now() < 9.5) E().Frame(kFrame);
  ASSERT_TRUE(pilot->Arrived());
  pilot->Stop();
  EXPECT_LT(StrayDuring(car, floor, 9.9, 12.3), 0.3f);
}

TEST_F(PlatformTest, TheFirstLeaveOfACarWithTwoPlayerCollidersDetachesIt) {
  engine::SceneObject* volume;
  engine::SceneObject* car;
  {
    engine::Engine::BuildScope build(E());
    volume = E().CreateObject("Platform_0_0");
    volume->GetTransform().SetPosition({0.0f, 1.0f, 20.0f});
    volume->Add<engine::BoxCollider>(Vec3(6.0f, 2.0f, 6.0f))->SetTrigger(true);
    volume->Add<MovingPlatform>();
    car = E().CreateObject("Car");
    car->SetTag("Player");
    engine::RigidBodySetup s;
    s.useGravity = false;
    s.mass = 1000.0f;
    car->Add<engine::RigidBody>(s);
    for (float z : {-1.0f, 1.0f}) {
      engine::SceneObject* part = E().CreateObject(z < 0 ? "Rear" : "Front", car);
      part->SetTag("Player");
      part->GetTransform().SetLocalPosition({0.0f, 0.0f, z});
      part->Add<engine::BoxCollider>(Vec3(1.5f, 1.0f, 1.8f));
    }
    car->Add<engine::CarController>();
    car->GetTransform().SetPosition({0.0f, 1.0f, 40.0f});
  }
  auto place = [&](float z) {
    car->GetTransform().SetPosition({0.0f, 1.0f, z});
    E().Frame(0.02);
  };
  place(20.0f);
  EXPECT_EQ(car->Parent(), volume);
  place(24.2f);  // the rear part is still inside the volume (it ends at 23 m), the front is out
  EXPECT_EQ(car->Parent(), nullptr);
  place(40.0f);  // the second leave changes nothing
  EXPECT_EQ(car->Parent(), nullptr);
  place(20.0f);
  EXPECT_EQ(car->Parent(), volume);
  EXPECT_EQ(engine::log::ErrorCount(), 0u);
}

}  // namespace
}  // namespace backlot

namespace backlot {
namespace {

// A plain floor (no carrying volume) carries a car standing on it by the car's own standstill
// brake hold: the hold reads the speed against the deck, and holds once the car has stopped.
TEST_F(PlatformTest, APlainFloorCarriesACarStandingOnIt) {
  const Vec3 start(0, 0, 6.1f), mid(0, 0, 18.1f), final(8, 0, 18.1f);
  MovingFloors* floor = Floor(start, start, mid, final, false);
  engine::SceneObject* car = SpawnCar({0.0f, 0.05f, 6.1f});
  RunUntil(3.9);
  engine::Transform& deck = floor->GetTransform();
  const Vec3 place = deck.InverseTransformPoint(car->GetTransform().Position());
  float stray = 0.0f;
  while (Now() < 6.3) {
    E().Frame(kFrame);
    stray = std::max(stray, engine::Distance(deck.InverseTransformPoint(car->GetTransform().Position()), place));
  }
  EXPECT_GT(deck.Position().z, 17.0f) << "the floor did not travel";
  // The deck starts and stops at 6 m/s at once; tyres that grip at about 1 g take under 2 m to
  // catch up with it (a car left behind would be 12 m off).
  EXPECT_LT(stray, 2.5f);
  EXPECT_LT(engine::Distance(deck.InverseTransformPoint(car->GetTransform().Position()), place), 1.0f);
}

// Hidden with a car on it, the platform first lets the car go: the car stays in the world, shown
// and driving (its body falls once the floor is gone).
TEST_F(PlatformTest, HidingTheFloorLeavesTheCarInTheWorld) {
  const Vec3 start(0, 0, 6.1f), mid(0, 0, 18.1f), final(8, 0, 18.1f);
  MovingFloors* floor = Floor(start, start, mid, final, true);
  engine::SceneObject* car = SpawnCar({0.0f, 0.05f, 6.1f});
  RunUntil(1.0);
  ASSERT_EQ(car->Parent(), floor->Owner()->FindChild("Platform_0_0"));
  const Vec3 at = car->GetTransform().Position();
  floor->Owner()->Hide();
  EXPECT_EQ(car->Parent(), nullptr);
  EXPECT_TRUE(car->ActiveInHierarchy());
  EXPECT_LT(engine::Distance(car->GetTransform().Position(), at), 0.01f);
  RunUntil(1.6);
  EXPECT_TRUE(car->ActiveInHierarchy());
  EXPECT_LT(car->GetTransform().Position().y, at.y - 0.5f) << "its body no longer steps: it should fall with the floor gone";
}

// Destroyed with a car on it, the floor takes the car with it (only a hide lets it go).
TEST_F(PlatformTest, DestroyingTheFloorTakesTheCarAlong) {
  const Vec3 start(0, 0, 6.1f), mid(0, 0, 18.1f), final(8, 0, 18.1f);
  MovingFloors* floor = Floor(start, start, mid, final, true);
  engine::Ref<engine::SceneObject> car = SpawnCar({0.0f, 0.05f, 6.1f});
  RunUntil(1.0);
  ASSERT_EQ(car->Parent(), floor->Owner()->FindChild("Platform_0_0"));
  E().Destroy(floor->Owner());
  RunUntil(1.2);
  EXPECT_FALSE(car);
}

}  // namespace
}  // namespace backlot
