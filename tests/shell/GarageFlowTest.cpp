// The garage in the main menu: the screens the garage handlers open and close, the main camera's
// zoom, the statistic bars, browsing and unlocking cars, the hub's part buttons, the upgrade
// screen, and the cars standing still in the showroom.
#include "ShellTestUtil.h"
#include "garage/Garage_Customization.h"
#include "garage/Upgrades_Manager.h"
#include "garage/VehicleComplete_info.h"
#include "garage/VehicleData.h"
#include "garage/VehicleDataManager.h"
#include "garage/VehicleRecords.h"
#include "garage/VehicleSelection.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Toast.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleSceneManager.h"
#include "shell/Manu_Handler.h"
#include "shell/PrefKeys.h"
#include "shell/Wallet.h"

#include <fmt/format.h>

#include <filesystem>
#include <string>

namespace backlot::test {
namespace {

using engine::SceneObject;

class GarageFlowTest : public ShellTest {
 protected:
  void OpenMenu() {
    Store().Set(keys::DemoInfo, 1);
    E().LoadScene("MainMenu");
    Frame();
  }
  // The garage open and its camera settled: switched on it snaps to 20 degrees and eases to the
  // main screen's 40 in 20 physics steps.
  void OpenGarage(double settle = 0.5) {
    OpenMenu();
    Menu().Garage_Btn();
    Frame();
    RunFor(settle);
  }
  Manu_Handler& Menu() { return *Manu_Handler::instance.Get(); }
  VehicleSelection& Browser() { return *VehicleSelection::instance.Get(); }
  Upgrades_Manager& Upgrades() { return *Upgrades_Manager::instance.Get(); }
  engine::Camera& MainCamera() { return *engine::Camera::Main(); }
  std::string TextOf(const std::string& path) {
    SceneObject* o = Obj(path);
    return o && o->Get<engine::Text>() ? o->Get<engine::Text>()->text : "<no text>";
  }
  VehicleData& Record(int car) { return *E().GetService<VehicleRecords>().Record(car); }
  // Frames until the zoom stops; the number of frames it moved.
  int ZoomFrames() {
    int frames = 0;
    while (Menu().ZoomRunning() && frames < 200) {
      Frame();
      ++frames;
    }
    return frames;
  }
};

TEST_F(GarageFlowTest, TheCarsStandInTheShowroomOneShownAndHeldStill) {
  OpenMenu();
  for (int i = 0; i < 8; ++i) {
    SceneObject* car = Obj(fmt::format("Vehicles/Car_{}", i));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->ActiveInHierarchy(), i == 0) << i;
  }
  SceneObject* shown = Obj("Vehicles/Car_0");
  EXPECT_EQ(engine::VehicleSceneManager::Get().currentVehicle.Get(), shown);
  auto* body = shown->Get<engine::RigidBody>();
  auto* car = shown->Get<engine::CarController>();
  ASSERT_TRUE(body && car);
  EXPECT_TRUE(body->IsKinematic());
  EXPECT_FALSE(car->EngineRunning());
  const engine::Vec3 start = shown->GetTransform().Position();
  EXPECT_LT(glm::length(start), 1e-4f);  // at the world origin, where the orbit turns
  RunFor(3.0);
  EXPECT_LT(glm::length(shown->GetTransform().Position() - start), 1e-5f);  // no settling, no creeping
  // The garage camera is the main camera while it is on.
  Menu().Garage_Btn();
  Frame();
  EXPECT_EQ(engine::Camera::Main()->Owner(), Menu().GarageCam.Get());
  EXPECT_TRUE(Active("GarageCam/GarageCamBody"));
  EXPECT_EQ(Obj("GarageCamBody")->Tag(), "GarageCam");
}

// One degree a frame whatever the frame time, ending within a degree of each screen's target.
TEST_F(GarageFlowTest, EveryScreenZoomsTheMainCameraOneDegreeAFrame) {
  OpenGarage();
  struct Case {
    void (Manu_Handler::*open)();
    void (Manu_Handler::*close)();
    float fov;
  };
  const Case cases[] = {
      {&Manu_Handler::PaintCustomization_Btn, &Manu_Handler::PaintCustomizationBack_Btn, 23.0f},
      {&Manu_Handler::VinylsCustomization_Btn, &Manu_Handler::VinylsCustomizationBack_Btn, 23.0f},
      {&Manu_Handler::SpoilerCustomization_Btn, &Manu_Handler::SpoilerCustomizationBack_Btn, 23.0f},
      {&Manu_Handler::SkooperCustomization_Btn, &Manu_Handler::SkooperCustomizationBack_Btn, 23.0f},
      {&Manu_Handler::SmokeCustomization_Btn, &Manu_Handler::SmokeCustomizationBack_Btn, 23.0f},
      {&Manu_Handler::TiresCustomization_Btn, &Manu_Handler::TiresCustomizationBack_Btn, 25.0f},
      {&Manu_Handler::RimsCustomization_Btn, &Manu_Handler::RimsCustomizationBack_Btn, 25.0f},
  };
  EXPECT_EQ(MainCamera().fieldOfView, 40.0f);
  Menu().Customization_Btn();
  EXPECT_EQ(ZoomFrames(), 10);
  EXPECT_EQ(MainCamera().fieldOfView, 30.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fov);
    (Menu().*c.open)();
    EXPECT_EQ(ZoomFrames(), static_cast<int>(30.0f - c.fov));
    EXPECT_EQ(MainCamera().fieldOfView, c.fov);
    (Menu().*c.close)();
    E().Frame(0.2);  // a long frame still moves one degree
    EXPECT_EQ(MainCamera().fieldOfView, c.fov + 1.0f);
    ZoomFrames();
    EXPECT_EQ(MainCamera().fieldOfView, 30.0f);
  }
  // Paint opened at 40 reaches 23 in 17 frames; back to the hub's 30 in 7.
  Menu().CustomizationBack_Btn();
  EXPECT_EQ(ZoomFrames(), 10);
  Menu().PaintCustomization_Btn();
  EXPECT_EQ(ZoomFrames(), 17);
  EXPECT_EQ(MainCamera().fieldOfView, 23.0f);
  Menu().PaintCustomizationBack_Btn();
  EXPECT_EQ(ZoomFrames(), 7);
  EXPECT_EQ(MainCamera().fieldOfView, 30.0f);
  // A target off the whole-degree grid ends within a degree, and a new request replaces the old.
  MainCamera().fieldOfView = 30.5f;
  Menu().InspectVehicleBack_Btn();  // to 40
  Frame();
  Menu().InspectVehicle_Btn();  // to 30 before 40 was reached
  ZoomFrames();
  EXPECT_NEAR(MainCamera().fieldOfView, 30.0f, 1.0f);
}

TEST_F(GarageFlowTest, TheScreensOpenAndCloseAsTheHandlersSay) {
  OpenGarage(0.0);  // the blackout is still up
  EXPECT_TRUE(Active("GarageMainPanel"));
  EXPECT_TRUE(Active("ToBeDisableDuringUpgrades"));
  EXPECT_FALSE(Active("MainTopBar_Panel"));
  EXPECT_FALSE(Active("Scroller_Garage_Panel"));
  EXPECT_TRUE(Active("GarageCam"));
  EXPECT_FALSE(Active("RendererCam"));
  EXPECT_TRUE(Active("BlackoutAnim"));
  // The hub, each screen and back.
  Click("Customization_Btn");
  EXPECT_TRUE(Active("CustomizationPanel"));
  EXPECT_FALSE(Active("GarageMainPanel"));
  const std::pair<const char*, const char*> screens[] = {
      {"PaintCustomization_Btn", "Paint_CustomizePanel"},  {"VinylsCustomization_Btn", "Vinyl_CustomizePanel"},
      {"TiresCustomization_Btn", "Tire_CustomizePanel"},   {"RimsCustomization_Btn", "Rims_CustomizePanel"},
      {"Spoiler_Btn", "Spoiler_CustomizePanel"},           {"SmokeCustomization_Btn", "Smoke_CustomizePanel"},
  };
  for (auto [entry, panel] : screens) {
    SCOPED_TRACE(panel);
    Click(entry);
    EXPECT_TRUE(Active(panel));
    EXPECT_FALSE(Active("CustomizationPanel"));
    const std::string back = std::string(panel) + "/" + (std::string(entry) == "Spoiler_Btn" ? "SpoilerCustomizationBack_Btn"
                                                                                              : std::string(entry).insert(std::string(entry).size() - 4, "Back"));
    Click(back);
    EXPECT_FALSE(Active(panel));
    EXPECT_TRUE(Active("CustomizationPanel"));
  }
  // The rim screen's two lists.
  Click("RimsCustomization_Btn");
  EXPECT_TRUE(Active("ChangeRims_Bottom"));
  EXPECT_FALSE(Active("ChangeRimsColor_Bottom"));
  EXPECT_FALSE(Active("ChangeRim_Btn"));
  Click("ChangeRimColor_Btn");
  EXPECT_TRUE(Active("ChangeRimsColor_Bottom"));
  EXPECT_FALSE(Active("ChangeRims_Bottom"));
  EXPECT_TRUE(Active("ChangeRim_Btn"));
  EXPECT_FALSE(Active("ChangeRimColor_Btn"));
  Click("ChangeRim_Btn");
  EXPECT_TRUE(Active("ChangeRims_Bottom"));
  Click("RimsCustomizationBack_Btn");
  Click("CustomizationBack_Btn");
  EXPECT_TRUE(Active("GarageMainPanel"));
  // Inspection hides the garage's screens; its own panel sits beside them.
  Click("InspectVehicle_Btn");
  EXPECT_FALSE(Active("GarageScreens"));
  EXPECT_TRUE(Active("VehicleInspectPanel"));
  Click("VehicleInspectPanel/InspectVehicleBack_Btn");
  EXPECT_TRUE(Active("GarageScreens"));
  EXPECT_TRUE(Active("GarageMainPanel"));
  EXPECT_FALSE(Active("VehicleInspectPanel"));
  // Details and upgrades.
  Click("VehicleMoreInfo_Btn");
  EXPECT_TRUE(Active("MoreInfoScreen"));
  EXPECT_FALSE(Active("GarageMainPanel"));
  Click("VehicleMoreInfoBack_Btn");
  EXPECT_TRUE(Active("GarageMainPanel"));
  Click("TuneButton");
  EXPECT_TRUE(Active("UpGradesPanel"));
  EXPECT_FALSE(Active("ToBeDisableDuringUpgrades"));
  Click("UpGradesBack_Btn");
  EXPECT_FALSE(Active("UpGradesPanel"));
  EXPECT_TRUE(Active("TuneButton"));
  Click("Garage_Back_Btn");
  EXPECT_FALSE(Active("GarageScreens"));
  EXPECT_TRUE(Active("MainTopBar_Panel"));
  EXPECT_TRUE(Active("RendererCam"));
  EXPECT_FALSE(Active("GarageCam"));
  EXPECT_TRUE(UnexpectedErrors().empty()) << UnexpectedErrors().front();
}

// The bars drop to 0 on every return to the main screen and rise half a second later, reaching
// the record's value exactly.
TEST_F(GarageFlowTest, TheBarsRiseHalfASecondAfterEveryReturnAndReachTheirValue) {
  OpenGarage();
  auto speed = [&] { return Browser().Speed->Value(); };
  for (void (Manu_Handler::*back)() : {&Manu_Handler::CustomizationBack_Btn, &Manu_Handler::InspectVehicleBack_Btn}) {
    RunFor(5.0);
    EXPECT_EQ(speed(), 32.0f);
    EXPECT_EQ(TextOf("speedValue_Txt"), "32%");
    EXPECT_EQ(TextOf("AccelerationValue_Txt"), "38%");
    EXPECT_EQ(TextOf("HandlingValue_Txt"), "52%");
    (Menu().*back)();
    EXPECT_EQ(speed(), 0.0f);
    EXPECT_EQ(TextOf("speedValue_Txt"), "0%");
    RunFor(0.45);
    EXPECT_EQ(speed(), 0.0f);
    RunFor(0.1);
    EXPECT_GT(speed(), 0.0f);
  }
  // A second delay started inside the first one waits its own half second.
  RunFor(5.0);
  Menu().CustomizationBack_Btn();
  RunFor(0.3);
  Menu().InspectVehicleBack_Btn();
  RunFor(0.3);
  EXPECT_EQ(speed(), 0.0f);
  RunFor(0.25);
  EXPECT_GT(speed(), 0.0f);
}

TEST_F(GarageFlowTest, BrowsingShowsTheCarAndOnlyAnUnlockedCarBecomesThePlayers) {
  OpenGarage();
  EXPECT_EQ(TextOf("OwnedText"), "Owned");
  EXPECT_EQ(TextOf("StatusText"), "Status: Unlocked");
  Click("SelectVehicle_3");
  EXPECT_EQ(Store().Get(keys::CurrentVehicleID), 3);
  EXPECT_EQ(Store().Get(keys::PlayerVehicleID), 0);
  EXPECT_TRUE(Active("Vehicles/Car_3"));
  EXPECT_FALSE(Active("Vehicles/Car_0"));
  EXPECT_EQ(TextOf("PriceText"), "Price: 450");
  EXPECT_EQ(TextOf("ClassText"), "Type: Class B");
  EXPECT_EQ(TextOf("StatusText"), "Status: Locked");
  EXPECT_EQ(TextOf("adsToWatchText"), "0/3");
  EXPECT_FALSE(Active("OwnedText"));
  EXPECT_FALSE(Active("TuneButton"));
  EXPECT_TRUE(Active("buyBtn"));
  EXPECT_TRUE(Active("CarUnlockReward_btn"));
  for (int car = 4; car < 8; ++car) {
    Click(fmt::format("SelectVehicle_{}", car));
    EXPECT_FALSE(Active("CarUnlockReward_btn")) << car;
  }
  // Car 5's details.
  Click("SelectVehicle_5");
  Click("VehicleMoreInfo_Btn");
  EXPECT_EQ(TextOf("name_Txt"), "Vireo RS");
  EXPECT_EQ(TextOf("maker_Text"), "Maker: Halvik");
  EXPECT_EQ(TextOf("topSpeed_Txt"), "Top Speed: 245Km/h");
  EXPECT_EQ(TextOf("maxTorque_Txt"), "Max Torque: 460Nm");
  EXPECT_EQ(TextOf("transmissionType_Txt"), "Transmission: Manual");
  EXPECT_EQ(TextOf("mileage_Txt"), "Mileage: 8Kmpl");
  EXPECT_EQ(TextOf("classType_Txt"), "Type: Class-A");
  // The icon is the car on show's, though the player's car is another.
  EXPECT_EQ(Obj("vehicle_icon")->Get<engine::Image>()->sprite, "Icon_Car_5");
  Click("VehicleMoreInfoBack_Btn");
  // Back to car 0: unlocked again, the player's.
  Click("SelectVehicle_0");
  EXPECT_EQ(TextOf("StatusText"), "Status: Unlocked");
  EXPECT_TRUE(Active("TuneButton"));
  EXPECT_EQ(Store().Get(keys::PlayerVehicleID), 0);
}

// Leaving with a locked car on show brings the player's car back, fully: the key names it again
// and its upgrade button is there.
TEST_F(GarageFlowTest, LeavingWithALockedCarOnShowPresentsThePlayersCarAgain) {
  OpenGarage();
  Click("SelectVehicle_6");
  EXPECT_EQ(Store().Get(keys::CurrentVehicleID), 6);
  Click("Garage_Back_Btn");
  EXPECT_EQ(Store().Get(keys::CurrentVehicleID), 0);
  EXPECT_TRUE(Obj("Vehicles/Car_0")->ActiveInHierarchy());
  EXPECT_FALSE(Obj("Vehicles/Car_6")->ActiveInHierarchy());
  Click("Garage_Btn");
  EXPECT_TRUE(Active("TuneButton"));
  EXPECT_EQ(TextOf("NameText"), "Pippa");
  EXPECT_EQ(TextOf("StatusText"), "Status: Unlocked");
  EXPECT_FALSE(Active("PriceText"));
  EXPECT_FALSE(Active("buyBtn"));
  // A hub's every exit re-spawns the player's car as well.
  Click("SelectVehicle_2");
  Click("Customization_Btn");
  EXPECT_TRUE(Active("Vehicles/Car_2"));
  Click("PaintCustomization_Btn");
  Click("PaintCustomizationBack_Btn");
  EXPECT_TRUE(Active("Vehicles/Car_0"));
  EXPECT_FALSE(Active("Vehicles/Car_2"));
  EXPECT_EQ(Store().Get(keys::CurrentVehicleID), 0);
}

TEST_F(GarageFlowTest, AStoredCarOutsideTheShowroomFallsBackToCarZero) {
  Store().Set(keys::PlayerVehicleID, 99);
  OpenMenu();
  EXPECT_EQ(Store().Get(keys::PlayerVehicleID), 0);
  EXPECT_EQ(Store().Get(keys::CurrentVehicleID), 0);
  EXPECT_TRUE(Active("Vehicles/Car_0"));
  EXPECT_FALSE(UnexpectedErrors().empty());
}

TEST_F(GarageFlowTest, ExactlyThePriceUnlocksACarAndTheUnlockIsSaved) {
  OpenGarage();
  Click("SelectVehicle_1");
  Store().Set(keys::TotalDiamond, 149);
  Click("buyBtn");
  EXPECT_EQ(Store().Get(keys::TotalDiamond), 149);
  EXPECT_FALSE(Record(1).isUnlocked);
  EXPECT_EQ(Store().Get(keys::PlayerVehicleID), 0);
  Store().Set(keys::TotalDiamond, 150);
  Click("buyBtn");
  EXPECT_EQ(Store().Get(keys::TotalDiamond), 0);
  EXPECT_EQ(Store().Get(keys::PlayerVehicleID), 1);
  EXPECT_EQ(Store().Get(keys::TotalUnlockedCars), 2);
  EXPECT_TRUE(Active("VehicleInspectPanel"));
  EXPECT_TRUE(Active("VehicleUnlockedPanel"));
  EXPECT_TRUE(Active("CarUnlockedCam"));
  EXPECT_FALSE(Active("GarageCam"));
  EXPECT_FALSE(Active("GarageScreens"));
  Click("VehicleUnlockedPanel/InspectVehicleBack_Btn");
  EXPECT_TRUE(Active("GarageCam"));
  EXPECT_FALSE(Active("CarUnlockedCam"));
  EXPECT_FALSE(Active("VehicleUnlockedPanel"));
  EXPECT_TRUE(Active("TuneButton"));
  // The save file says so: the car re-read from it on its next activation is still unlocked.
  Record(1).isUnlocked = false;
  Click("SelectVehicle_0");
  Click("SelectVehicle_1");
  EXPECT_TRUE(Record(1).isUnlocked);
  EXPECT_EQ(TextOf("StatusText"), "Status: Unlocked");
}

TEST_F(GarageFlowTest, VideosUnlockByCountAndReselectingResetsTheProgress) {
  OpenGarage();
  Click("SelectVehicle_2");
  EXPECT_EQ(TextOf("adsToWatchText"), "0/2");
  Browser().RewardedCar();
  EXPECT_EQ(TextOf("adsToWatchText"), "1/2");
  // Choosing the car on show again starts over, and the text says so.
  Click("SelectVehicle_2");
  EXPECT_EQ(Browser().watchedAds, 0);
  EXPECT_EQ(TextOf("adsToWatchText"), "0/2");
  const int diamonds = Store().Get(keys::TotalDiamond);
  Browser().RewardedCar();
  Browser().RewardedCar();
  EXPECT_EQ(TextOf("adsToWatchText"), "2/2");
  EXPECT_TRUE(Record(2).isUnlocked);
  EXPECT_EQ(Store().Get(keys::PlayerVehicleID), 2);
  EXPECT_EQ(Store().Get(keys::TotalDiamond), diamonds);
  EXPECT_FALSE(Active("CarUnlockReward_btn"));
  // Without a video the toast says so at the top for three seconds.
  Click("VehicleUnlockedPanel/InspectVehicleBack_Btn");
  Click("SelectVehicle_3");
  auto& toast = E().GetService<engine::Toast>();
  const size_t mark = toast.Mark();
  Browser().VideoNotAvailable();
  EXPECT_TRUE(toast.WasShownSince(mark, "Ad Is Not Available"));
  ASSERT_NE(toast.Current(), nullptr);
  EXPECT_EQ(toast.Current()->position, engine::ToastPosition::Top);
  EXPECT_EQ(toast.Current()->seconds, 3.0f);
}

TEST_F(GarageFlowTest, TheHubsPartButtonsFollowWhatTheCarOffers) {
  OpenGarage();
  const Garage_Customization& colours = *Garage_Customization::instance.Get();
  struct Case {
    int car;
    bool spoilers, scoops;
  };
  for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{4, false, false}, Case{5, true, true}}) {
    SCOPED_TRACE(c.car);
    Store().Set(keys::PlayerVehicleID, c.car);
    Record(c.car).isUnlocked = true;
    Browser().SpawnVehicle();
    Menu().Customization_Btn();
    EXPECT_EQ(Obj("Spoiler_Btn")->Get<engine::Button>()->interactable, c.spoilers);
    EXPECT_EQ(Obj("Skooper_Btn")->Get<engine::Button>()->interactable, c.scoops);
    EXPECT_EQ(Obj("SpoilerBtn_icon")->Get<engine::Image>()->color,
              c.spoilers ? colours.CustomizationBtn_ImgEnabledColor : colours.CustomizationBtn_ImgDisabledColor);
    EXPECT_EQ(Obj("SkooperBtn_Text")->Get<engine::Text>()->color,
              c.scoops ? colours.CustomizationBtn_TxtEnabledColor : colours.CustomizationBtn_TxtDisabledColor);
    Menu().CustomizationBack_Btn();
  }
}

TEST_F(GarageFlowTest, UpgradesTakeTheirPriceRaiseTheStatisticAndStopAtStageFive) {
  OpenGarage();
  Click("TuneButton");
  // The bonus texts come 0.6 s after the screen opens.
  EXPECT_FALSE(Active("SpeedUpgradedValue_Text"));
  RunFor(0.55);
  EXPECT_FALSE(Active("HandlingUpgradedValue_Text"));
  RunFor(0.1);
  EXPECT_TRUE(Active("SpeedUpgradedValue_Text"));
  EXPECT_TRUE(Active("HandlingUpgradedValue_Text"));
  EXPECT_EQ(TextOf("CurrentUpgradeStageValue_Text"), "01");
  EXPECT_EQ(TextOf("SpeedUpgradedValue_Text"), "+2");
  EXPECT_EQ(TextOf("UpgradeBtninfo_Text"), "Upgrade to Stage 2");
  EXPECT_EQ(TextOf("UpgradingPrice"), "10");
  EXPECT_EQ(TextOf("UpgradesInfo_Text"), "Upgrade the Engine Power and Speed by 2%");
  EXPECT_FALSE(Obj("SpeedUpgrade_Btn")->Get<engine::Button>()->interactable);
  EXPECT_TRUE(Obj("HandlingUpgrade_Btn")->Get<engine::Button>()->interactable);

  const VehicleData before = Record(0);
  Store().Set(keys::TotalDiamond, 9);
  Click("UpgradeVehicleBtn");
  EXPECT_EQ(Record(0).SpeedLevel, 1);
  EXPECT_EQ(Store().Get(keys::TotalDiamond), 9);
  int spent = 0;
  for (int price : {10, 20, 35, 50}) {
    Store().Set(keys::TotalDiamond, price);
    Click("UpgradeVehicleBtn");
    EXPECT_EQ(Store().Get(keys::TotalDiamond), 0) << price;
    spent += price;
  }
  EXPECT_EQ(spent, 115);
  EXPECT_EQ(Record(0).SpeedLevel, 5);
  EXPECT_EQ(Record(0).TopSpeed, before.TopSpeed + 8);
  EXPECT_FLOAT_EQ(Record(0).SpeedValue, before.SpeedValue + 8.0f);
  EXPECT_EQ(TextOf("CurrentUpgradeStageValue_Text"), "05");
  EXPECT_EQ(TextOf("SpeedUpgradedValue_Text"), "+10");
  EXPECT_TRUE(Active("UpgradedToMax"));
  EXPECT_FALSE(Active("NotMaxedYet"));
  EXPECT_FALSE(Obj("UpgradeVehicleBtn")->Get<engine::Button>()->interactable);
  // Saved: the car's file holds the new stage and top speed.
  VehicleData reread = Record(0);
  ASSERT_TRUE(LoadSaveFile(VehicleDataManager::instance->SaveFilePath(), reread));
  EXPECT_EQ(reread.SpeedLevel, 5);
  EXPECT_EQ(reread.TopSpeed, before.TopSpeed + 8);

  // The other kinds have their own prices and leave the top speed alone.
  Click("HandlingUpgrade_Btn");
  EXPECT_EQ(TextOf("UpgradingPrice"), "6");
  EXPECT_EQ(TextOf("UpgradesInfo_Text"), "Upgrade the Ruber Quality and Handling by 2%");
  Store().Set(keys::TotalDiamond, 6);
  Click("UpgradeVehicleBtn");
  EXPECT_EQ(Record(0).HandlingLevel, 2);
  EXPECT_FLOAT_EQ(Record(0).HandlingValue, before.HandlingValue + 2.0f);
  EXPECT_EQ(TextOf("UpgradingPrice"), "12");
  EXPECT_EQ(TextOf("HandlingUpgradedValue_Text"), "+4");
  Click("AccelerationUpgrade_Btn");
  EXPECT_EQ(TextOf("UpgradingPrice"), "8");
  EXPECT_EQ(Record(0).TopSpeed, before.TopSpeed + 8);
}

TEST_F(GarageFlowTest, AStageOutsideOneToFiveIsTakenAsTheNearestLogged) {
  OpenGarage();
  Record(0).SpeedLevel = 9;
  Record(0).AccelerationLevel = -3;
  Click("TuneButton");
  EXPECT_EQ(TextOf("CurrentUpgradeStageValue_Text"), "05");
  EXPECT_TRUE(Active("UpgradedToMax"));
  EXPECT_FALSE(Obj("UpgradeVehicleBtn")->Get<engine::Button>()->interactable);
  Click("AccelerationUpgrade_Btn");
  EXPECT_EQ(TextOf("CurrentUpgradeStageValue_Text"), "01");
  EXPECT_EQ(TextOf("UpgradingPrice"), "8");
  EXPECT_EQ(Record(0).AccelerationLevel, 1);
  bool logged = false;
  for (const std::string& line : UnexpectedErrors()) logged |= line.find("SpeedLevel") != std::string::npos;
  EXPECT_TRUE(logged);
}

// The city spawns the player's car with the top speed its upgrades reached.
TEST_F(GarageFlowTest, TheCityDrivesTheUpgradedTopSpeed) {
  OpenGarage();
  Click("TuneButton");
  Store().Set(keys::TotalDiamond, 30);
  Click("UpgradeVehicleBtn");
  Click("UpgradeVehicleBtn");
  const int topSpeed = Record(0).TopSpeed;
  EXPECT_EQ(topSpeed, 164);
  E().LoadScene("Gameplay_City");
  RunFor(0.5);
  engine::CarController* car = engine::VehicleSceneManager::Get().PlayerCar();
  ASSERT_NE(car, nullptr);
  EXPECT_FLOAT_EQ(car->TopSpeed(), static_cast<float>(topSpeed));
  EXPECT_FALSE(car->Owner()->Get<engine::RigidBody>()->IsKinematic());  // the driving cars stay dynamic
}

}  // namespace
}  // namespace backlot::test
