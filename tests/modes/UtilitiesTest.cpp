// The player car's utilities on a real car: the distance counter shown in the city, the speed gauge
// fed by the dashboard, and the routing of the car's sounds into the mixer's "Driving" group.
#include "modes/CarAudioMixer.h"
#include "modes/PlayerVehicle_Settings.h"
#include "modes/SpeedMeterContainer.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/CarRig.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace backlot {
namespace {

using testsupport::LoggedError;

constexpr double kFrame = 1.0 / 60.0;

// Stands in for the city's mode controller: all the counter asks of it is that it exists.
class CityControllerStandIn : public engine::Component {};

class UtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e_ = std::make_unique<engine::Engine>();
    ASSERT_TRUE(e_->GetService<engine::PrefService>().OpenInFolder(dir_.Path().string()));
    engine::Engine::BuildScope build(*e_);
    const float h = 2000.0f;
    e_->CreateObject("Ground")->Add<engine::MeshCollider>(
        std::vector<engine::Vec3>{{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}}, std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
  }
  void TearDown() override {
    CityDistanceReadout::controller = nullptr;
    CityDistanceReadout::DistanceTravelled_Text = nullptr;
    e_.reset();
  }

  // A plain car resting on the ground at the origin, facing +z.
  engine::CarController* MakeCar(float topSpeedKmh = 250.0f, float maxRpm = 6800.0f) {
    engine::Engine::BuildScope build(*e_);
    car_ = e_->CreateObject("PlayerCar");
    engine::CarSetup setup;
    setup.topSpeedKmh = topSpeedKmh;
    setup.maxRpm = maxRpm;
    return engine::BuildSimpleCar(*car_, engine::CarBody{}, setup);
  }
  void Run(double seconds) {
    const double end = e_->GetTime().GameTime() + seconds - 1e-9;
    while (e_->GetTime().GameTime() < end) e_->Frame(kFrame);
  }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_utils"};
  std::unique_ptr<engine::Engine> e_;
  engine::SceneObject* car_ = nullptr;
};

// ---- distance counter ---------------------------------------------------------------------------

class DistanceCounterTest : public UtilitiesTest {
 protected:
  void SetUp() override {
    UtilitiesTest::SetUp();
    car = MakeCar();
    engine::Engine::BuildScope build(*e_);
    counter = car_->Add<PlayerVehicle_Settings>();
    city = e_->CreateObject("Gameplay_Handler");
    readout = e_->CreateObject("DistanceTravelled_Text", city)->Add<engine::Text>("-");
  }
  void OpenCity() {
    CityDistanceReadout::controller = city->Add<CityControllerStandIn>();
    CityDistanceReadout::DistanceTravelled_Text = readout;
  }
  // Moves the car by `by` at rest and lets one frame count it.
  void Move(engine::Vec3 by) {
    car->Teleport(car_->GetTransform().Position() + by, engine::Quat(1, 0, 0, 0));
    e_->Frame(kFrame);
  }

  engine::CarController* car = nullptr;
  PlayerVehicle_Settings* counter = nullptr;
  engine::SceneObject* city = nullptr;
  engine::Text* readout = nullptr;
};

TEST_F(DistanceCounterTest, StandingCarReadsZeroFromItsFirstCountedFrameOn) {
  OpenCity();
  EXPECT_EQ(PlayerVehicle_Settings::instance.Get(), counter);
  for (int frame = 0; frame < 300; ++frame) {
    e_->Frame(kFrame);
    ASSERT_EQ(readout->text, "0 M") << "frame " << frame;
  }
  EXPECT_EQ(counter->calculateDistance, 0);
  EXPECT_LT(counter->TotalDistanceTravelled, 0.05f);
}

TEST_F(DistanceCounterTest, CountsTheStraightLineDistanceInWholeMetres) {
  OpenCity();
  Run(0.5);  // settled on its wheels
  Move({30.0f, 0.0f, 40.0f});
  EXPECT_NEAR(counter->TotalDistanceTravelled, 50.0f, 0.05f);
  EXPECT_EQ(readout->text, "50 M");
  Move({-30.0f, 0.0f, -40.0f});
  EXPECT_EQ(readout->text, "100 M");
  // 1234.5 m in all: cut to the whole metre, not rounded.
  Move({0.0f, 0.0f, 1134.5f});
  EXPECT_NEAR(counter->TotalDistanceTravelled, 1234.5f, 0.1f);
  EXPECT_EQ(counter->calculateDistance, 1234);
  EXPECT_EQ(readout->text, "1234 M");
  EXPECT_NEAR(counter->PreviousPosition.z, car_->GetTransform().Position().z, 1e-3f);
}

TEST_F(DistanceCounterTest, CountsOnlyWhileACityControllerExistsAndTheCounterIsOn) {
  // Outside the city nothing counts and the readout is left alone.
  Move({0.0f, 0.0f, 60.0f});
  Run(0.2);
  EXPECT_EQ(counter->TotalDistanceTravelled, 0.0f);
  // In the city, with the counter switched off on the car: still nothing.
  counter->CanCalculateDistance = false;
  OpenCity();
  Move({0.0f, 0.0f, 20.0f});
  EXPECT_EQ(counter->TotalDistanceTravelled, 0.0f);
  EXPECT_EQ(readout->text, "-");
  // The first count starts from where the car is then: the drive before it is not counted.
  counter->CanCalculateDistance = true;
  e_->Frame(kFrame);
  EXPECT_EQ(readout->text, "0 M");
  Move({0.0f, 0.0f, 20.0f});
  EXPECT_EQ(readout->text, "20 M");
  // The city controller gone: no count.
  e_->Destroy(city);
  e_->Frame(kFrame);
  Move({0.0f, 0.0f, 20.0f});
  EXPECT_NEAR(counter->TotalDistanceTravelled, 20.0f, 0.05f);
}

// ---- speed gauge --------------------------------------------------------------------------------

class SpeedGaugeTest : public UtilitiesTest {
 protected:
  // The dashboard of `car` and the gauge, under one UI object.
  void MakeUi(engine::CarController* car) {
    engine::Engine::BuildScope build(*e_);
    engine::SceneObject* ui = e_->CreateObject("UI");
    dash = engine::BuildDashboard(ui);
    dash->car = car;
    engine::SceneObject* g = e_->CreateObject("SpeedMeterContainer", ui);
    gauge = g->Add<SpeedMeterContainer>();
    gauge->SpeedMeter = e_->CreateObject("SpeedMeter", g)->Add<engine::Slider>();
    gauge->RpmMeter = e_->CreateObject("RpmMeter", g)->Add<engine::Slider>();
    gauge->SpeedFill_img = e_->CreateObject("SpeedFill_img", gauge->SpeedMeter->Owner())->Add<engine::Image>();
    gauge->Speed_text = e_->CreateObject("Speed_text", g)->Add<engine::Text>("-");
  }
  // Gives the shown car this speed over the ground and runs a frame without a physics step, so the
  // dashboard's label reads exactly that number.
  void ShowSpeed(engine::CarController& car, float kmh) {
    car.Body()->SetVelocity({0.0f, 0.0f, kmh / 3.6f});
    dash->Refresh();
    e_->Frame(0.0);
  }
  engine::Slider& Meter() { return *gauge->SpeedMeter; }

  engine::VehicleDashboard* dash = nullptr;
  SpeedMeterContainer* gauge = nullptr;
};

TEST_F(SpeedGaugeTest, EnabledWithACarTakesItsTopSpeedAndRpmAsMaxima) {
  engine::CarController* car = MakeCar(250.0f, 6800.0f);
  MakeUi(car);
  EXPECT_EQ(gauge->car_Controller.Get(), car);
  EXPECT_EQ(Meter().MaxValue(), 250.0f);
  EXPECT_EQ(gauge->RpmMeter->MaxValue(), 6800.0f);
  Run(0.2);
  EXPECT_EQ(gauge->RpmMeter->Value(), 0.0f);  // the rpm slider only gets its maximum
}

TEST_F(SpeedGaugeTest, EnabledBeforeAnyCarStaysIdleUntilEnabledAgain) {
  MakeUi(nullptr);
  Run(0.1);
  engine::CarController* car = MakeCar(250.0f, 6800.0f);
  dash->car = car;
  ShowSpeed(*car, 120.0f);
  ASSERT_EQ(engine::DashboardSpeed(), 120);
  EXPECT_FALSE(gauge->car_Controller);
  EXPECT_EQ(Meter().Value(), 0.0f);
  EXPECT_EQ(Meter().MaxValue(), 1.0f);
  EXPECT_EQ(gauge->Speed_text->text, "-");

  gauge->SetEnabled(false);
  gauge->SetEnabled(true);
  EXPECT_EQ(gauge->car_Controller.Get(), car);
  EXPECT_EQ(Meter().MaxValue(), 250.0f);
  EXPECT_EQ(gauge->RpmMeter->MaxValue(), 6800.0f);
  ShowSpeed(*car, 120.0f);
  EXPECT_EQ(Meter().Value(), 120.0f);
  EXPECT_EQ(gauge->Speed_text->text, "120");
}

// A police or traffic car about (no player's car yet) is never the gauge's car.
TEST_F(SpeedGaugeTest, AnotherCarIsNeverTakenForThePlayers) {
  engine::SceneObject* police = nullptr;
  {
    engine::Engine::BuildScope build(*e_);
    police = e_->CreateObject("PoliceCar_0");
    engine::BuildSimpleCar(*police, engine::CarBody{}, engine::CarSetup{});
  }
  MakeUi(nullptr);
  Run(0.1);
  EXPECT_FALSE(gauge->car_Controller);
  engine::CarController* car = MakeCar(250.0f, 6800.0f);
  gauge->SetEnabled(false);
  gauge->SetEnabled(true);
  EXPECT_EQ(gauge->car_Controller.Get(), car);
}

enum class Band { Green, Yellow, Red };

Band BandOf(engine::Color c) {
  if (c.r == 0.0f && c.g == 1.0f && c.b == 0.0f) return Band::Green;
  if (c.r == 1.0f && c.g > 0.8f && c.b < 0.1f) return Band::Yellow;
  if (c.r == 1.0f && c.g == 0.0f && c.b == 0.0f) return Band::Red;
  ADD_FAILURE() << "not a band colour: " << c.r << " " << c.g << " " << c.b;
  return Band::Red;
}

TEST_F(SpeedGaugeTest, NumberSliderAndBandFollowTheDashboardSpeed) {
  struct Case {
    float topSpeed, kmh;
    float slider;
    Band band;
  };
  const Case cases[] = {
      {250, 0, 0, Band::Green},     {250, 100, 100, Band::Green}, {250, 101, 101, Band::Yellow},
      {250, 200, 200, Band::Yellow}, {250, 201, 201, Band::Red},   {201, 201, 201, Band::Red},
      {250, 300, 250, Band::Red},    // the slider stops at its maximum; the number does not
      {40, 120, 40, Band::Green},    // a parking car's gauge: the band follows the slider
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.topSpeed << ", " << c.kmh << " km/h");
    engine::CarController* car = MakeCar(c.topSpeed);
    MakeUi(car);
    ShowSpeed(*car, c.kmh);
    ASSERT_EQ(engine::DashboardSpeed(), static_cast<int>(c.kmh));
    EXPECT_EQ(Meter().Value(), c.slider);
    EXPECT_LE(Meter().Value(), Meter().MaxValue());
    EXPECT_EQ(gauge->Speed_text->text, std::to_string(static_cast<int>(c.kmh)));
    EXPECT_EQ(BandOf(gauge->SpeedFill_img->color), c.band);
    e_->Destroy(car_);
    e_->Destroy(gauge->Owner()->Parent());
    e_->Frame(0.0);
  }
}

TEST_F(SpeedGaugeTest, DrivenCarNeverPushesTheSliderPastItsMaximum) {
  engine::CarController* car = MakeCar(60.0f);
  MakeUi(car);
  car->StartEngine();
  car->SetThrottle(1.0f);
  float fastest = 0.0f;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    e_->Frame(kFrame);
    ASSERT_LE(Meter().Value(), Meter().MaxValue()) << "frame " << frame;
    fastest = std::max(fastest, Meter().Value());
    ASSERT_EQ(gauge->Speed_text->text, std::to_string(engine::DashboardSpeed()));
  }
  EXPECT_GT(fastest, 50.0f);  // it did get near the top speed
}

// ---- car audio routing --------------------------------------------------------------------------

class CarAudioTest : public UtilitiesTest {
 protected:
  // A car with a source on its root, one on a child and one on a hidden child, routed by `mixer`.
  void MakeCarWithSounds(engine::AudioMixer* mixer) {
    MakeCar();
    engine::Engine::BuildScope build(*e_);
    sources.push_back(car_->Add<engine::AudioSource>());
    sources.push_back(e_->CreateObject("Engine", car_)->Add<engine::AudioSource>());
    engine::SceneObject* horn = e_->CreateObject("Horn", car_);
    sources.push_back(horn->Add<engine::AudioSource>());
    horn->Hide();
    audio = car_->Add<CarAudioMixer>();
    audio->Mixer = mixer;
  }
  engine::AudioSource* AddSourceToCar() {
    engine::Engine::BuildScope build(*e_);
    return e_->CreateObject("LateSound", car_)->Add<engine::AudioSource>();
  }
  // Master -> Music, Driving -> Driving/Engine; the "Driving" group comes after "Music".
  static std::shared_ptr<engine::AudioMixer> MixerWithDriving() {
    auto m = std::make_shared<engine::AudioMixer>("CarMixer");
    m->AddGroup("Music");
    m->AddGroup("Driving");
    m->AddGroup("Engine", "Master/Driving");
    return m;
  }

  std::vector<engine::AudioSource*> sources;
  CarAudioMixer* audio = nullptr;
};

TEST_F(CarAudioTest, RoutesTheCarsSoundsToTheFirstDrivingGroupAfterAFifthOfASecondOfGameTime) {
  auto mixer = MixerWithDriving();
  MakeCarWithSounds(mixer.get());
  engine::MixerGroup* driving = mixer->FindGroup("Master/Driving");
  EXPECT_EQ(CarAudioMixer::instance.Get(), audio);
  EXPECT_EQ(audio->group.size(), 2u);
  // A stopped clock holds the routing back.
  e_->GetTime().SetTimeScale(0.0);
  for (int i = 0; i < 60; ++i) e_->Frame(kFrame);
  e_->GetTime().SetTimeScale(1.0);
  engine::AudioSource* early = AddSourceToCar();  // in the car before the collection
  Run(0.18);
  for (engine::AudioSource* s : sources) EXPECT_EQ(s->outputGroup, nullptr);
  Run(0.04);
  ASSERT_EQ(audio->audioSource.size(), 4u);
  for (engine::AudioSource* s : sources) EXPECT_EQ(s->outputGroup, driving);
  EXPECT_EQ(early->outputGroup, driving);
}

TEST_F(CarAudioTest, PauseAndResumeReachOnlyTheCollectedSounds) {
  MakeCarWithSounds(nullptr);  // the game's main mixer
  Run(0.25);
  engine::AudioSource* late = AddSourceToCar();
  Run(0.25);
  EXPECT_EQ(late->outputGroup, nullptr);
  EXPECT_EQ(sources[0]->outputGroup, e_->GetService<engine::AudioMixers>().Main().FindGroup("Master/Driving"));

  audio->PauseCarAudio();
  for (engine::AudioSource* s : sources) EXPECT_TRUE(s->mute);
  EXPECT_FALSE(late->mute);
  late->mute = true;
  audio->ResumeCarAudio();
  for (engine::AudioSource* s : sources) EXPECT_FALSE(s->mute);
  EXPECT_TRUE(late->mute);
  // A collected sound destroyed since is skipped.
  e_->Destroy(sources[1]->Owner());
  e_->Frame(kFrame);
  audio->PauseCarAudio();
  EXPECT_TRUE(sources[0]->mute);
}

TEST_F(CarAudioTest, MixerWithoutADrivingGroupLeavesTheSoundsUnroutedAndSaysSo) {
  auto mixer = std::make_shared<engine::AudioMixer>("BareMixer");
  mixer->AddGroup("Music");
  MakeCarWithSounds(mixer.get());
  EXPECT_TRUE(LoggedError("BareMixer"));
  EXPECT_TRUE(LoggedError("\"Driving\""));
  Run(0.5);
  EXPECT_EQ(audio->audioSource.size(), 3u);
  for (engine::AudioSource* s : sources) EXPECT_EQ(s->outputGroup, nullptr);
  audio->PauseCarAudio();
  for (engine::AudioSource* s : sources) EXPECT_TRUE(s->mute);
}

}  // namespace
}  // namespace backlot
