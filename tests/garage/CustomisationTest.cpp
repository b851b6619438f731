// The customisation screens on a small menu: previews, purchases (cash and video), marks, the
// width slider, the idle camera paths and the wheel instances a garage keeps.
#include "GarageTestUtil.h"

#include "content/CustomisationScreens.h"
#include "content/UiKit.h"
#include "garage/CustomizationPreviews.h"
#include "garage/Data_Handler.h"
#include "garage/Garage_Customization.h"
#include "garage/TireWidth.h"
#include "garage/VehicleCustomization.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/tween/PathAnimator.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Toast.h"
#include "shell/Manu_Handler.h"
#include "shell/Wallet.h"

#include <filesystem>
#include <set>

namespace backlot::test {
namespace {

using engine::SceneObject;

// Counts the object itself plus everything below it, so an object without children gives 1.
// Comparing two counts of the same car shows whether wheel instances were left behind.
size_t CountTree(const SceneObject* o) {
  size_t n = 1;
  for (size_t i = 0; i < o->ChildCount(); ++i) n += CountTree(o->Child(i));
  return n;
}

// Builds a garage controller and a menu whose panels hang under one hub, then lets the content
// code fill them with controls. The tests press those controls by object name and read the outcome
// from the record, the save file, the wallet and the widgets.
class CustomisationTest : public GarageTest {
 protected:
  void SetUp() override {
    GarageTest::SetUp();
    {
      // The controller, the menu and all panels are put together inside this scope, and the first
      // Frame() runs only after it has ended. Setup objects that a test adds to the fixture belong
      // inside the same braces.
      engine::Engine::BuildScope build(E());
      garage_ = E().CreateObject("Garage_Customization")->Add<Garage_Customization>();
      menu_ = E().CreateObject("Manu_Handler")->Add<Manu_Handler>();
      menu_->RendererCam = E().CreateObject("RendererCam");
      menu_->RendererCam->Add<engine::Camera>();
      SceneObject* canvas = content::ui::MakeCanvas("MenuCanvas");
      SceneObject* hub = content::ui::MakeFill(canvas, "CustomizationPanel");
      menu_->CustomizationPanel = hub;
      // Panels start hidden, so a test has to show the one it works on. Active() asks about the
      // whole hierarchy, which means a button below a hidden panel reads as inactive whatever its
      // own state is.
      auto panel = [&](const char* name) {
        SceneObject* p = content::ui::MakeFill(hub, name);
        p->Hide();
        return p;
      };
      menu_->Paint_CustomizePanel = panel("Paint_CustomizePanel");
      menu_->Vinyl_CustomizePanel = panel("Vinyl_CustomizePanel");
      menu_->Tire_CustomizePanel = panel("Tire_CustomizePanel");
      menu_->Rims_CustomizePanel = panel("Rims_CustomizePanel");
      // The two rim sub-panels hang under the rims panel itself, not under the hub, so they can
      // only be seen while that panel is shown.
      menu_->ChangeRims_Bottom = content::ui::MakeFill(menu_->Rims_CustomizePanel.Get(), "ChangeRims_Bottom");
      menu_->ChangeRimsColor_Bottom = content::ui::MakeFill(menu_->Rims_CustomizePanel.Get(), "ChangeRimsColor_Bottom");
      menu_->Spoiler_CustomizePanel = panel("Spoiler_CustomizePanel");
      menu_->Skooper_CustomizePanel = panel("Skooper_CustomizePanel");
      menu_->Smoke_CustomizePanel = panel("Smoke_CustomizePanel");
      // Has to follow the assignments above, because it is handed the menu whose panel fields they
      // fill.
      content::AddCustomisationScreens(*menu_, *garage_);
    }
    Frame();
  }

  // An object by name or by "a/b" path (as playtests name them); unique.
  SceneObject* Obj(std::string_view name) {
    // A missing or doubled name is reported but does not end the test. With several matches the
    // first is used; with none the result is nullptr, and the helpers below dereference it, so a
    // name must exist before they are called.
    std::vector<SceneObject*> found = E().FindPath(name);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? nullptr : found[0];
  }
  bool Active(std::string_view name) { return Obj(name)->ActiveInHierarchy(); }
  // The press itself must be accepted by the button, which fails the test otherwise. ASSERT_TRUE
  // returns from this helper only, so the calling test still runs on after a refused press.
  void Press(std::string_view name) { ASSERT_TRUE(Obj(name)->Get<engine::Button>()->Press()) << name; }
  std::string Text(std::string_view name) { return Obj(name)->Get<engine::Text>()->text; }
  Data_Handler& Purchases() { return *Data_Handler::instance; }
  // The car shown and one screen open.
  SceneObject* Open(int car, const char* panel) {
    // The car is spawned first, so that the panel opens with a car to show.
    SceneObject* shown = Spawn(car);
    Obj(panel)->Show();
    return shown;
  }
  VehicleData ReadBack(int car) {
    // The file is loaded into a copy, so the live record stays as it is and a test can tell what
    // was really written from what is only in memory.
    VehicleData copy = *Record(car);
    std::vector<uint8_t> buffer;
    std::string why;
    EXPECT_TRUE(LoadSaveFile(SaveFile(car).string(), copy, buffer, &why)) << why;
    return copy;
  }
  void SetCash(int cash) { engine::Prefs().Set(keys::TotalCash, cash); }

  Garage_Customization* garage_ = nullptr;
  Manu_Handler* menu_ = nullptr;
};

TEST_F(CustomisationTest, PaintPreviewOffersTheColourAndTheBoughtColourIsNotOfferedAgain) {
  Open(0, "Paint_CustomizePanel");
  // The body starts Black so that option 7, Blue, differs from the car's own paint. The cash and
  // video buttons are expected only for a colour the car does not have.
  Record(0)->BodyColor = BodyColorValue::Black;
  Press("ApplyBodyPaint_7");
  EXPECT_EQ(Text("ShowColorsPrice_Txt"), "1000");
  EXPECT_TRUE(Active("SaveColorData_Btn"));
  EXPECT_TRUE(Active("UnlockPaintReward_btn"));
  EXPECT_TRUE(Active("ApplyBodyPaint_7/Tick"));
  EXPECT_FALSE(Active("ApplyBodyPaint_0/Tick"));
  // The preview leaves the chosen name in Data_Handler; SaveColorData later turns that name into
  // the record's BodyColor.
  EXPECT_EQ(Purchases().Color_Value, "Blue");

  SetCash(1000);  // exactly the price
  // Cash equal to the price is enough: 1000 - 1000 leaves 0. The other side of the limit, 999, is
  // tried in ShortCashBuzzesAndBuysNothing.
  Press("SaveColorData_Btn");
  EXPECT_EQ(wallet::Cash(), 0);
  EXPECT_EQ(Record(0)->BodyColor, BodyColorValue::Blue);
  EXPECT_FALSE(Record(0)->vinylIsApplied);
  EXPECT_EQ(ReadBack(0).BodyColor, BodyColorValue::Blue);
  EXPECT_TRUE(garage_->SaveDataAudio->IsPlaying());
  EXPECT_FALSE(Active("SaveColorData_Btn"));
  EXPECT_FALSE(Active("UnlockPaintReward_btn"));

  // Blue is the car's now: a second preview offers nothing, another colour is for sale.
  Press("ApplyBodyPaint_7");
  EXPECT_FALSE(Active("SaveColorData_Btn"));
  Press("ApplyBodyPaint_3");
  EXPECT_TRUE(Active("SaveColorData_Btn"));
  // Under a vinyl no paint is the car's.
  Record(0)->vinylIsApplied = true;
  // BodyColor is still Blue here, since colour 3 was only previewed. The vinyl flag alone brings
  // the offer back.
  Press("ApplyBodyPaint_7");
  EXPECT_TRUE(Active("SaveColorData_Btn"));
}

TEST_F(CustomisationTest, APaintNameOfNoColourTakesTheCashAndKeepsTheBody) {
  Spawn(1);
  Record(1)->BodyColor = BodyColorValue::Red;
  Record(1)->vinylIsApplied = true;
  // The fields a preview would fill are set by hand, so the purchase can be run with a name that
  // matches no colour. The price is then taken as usual, 500 - 300 = 200.
  Purchases().Color_Value = "blue";  // names are case-sensitive
  Purchases().PaintPrice = 300;
  SetCash(500);
  Purchases().SaveColorData();
  EXPECT_EQ(wallet::Cash(), 200);
  EXPECT_EQ(Record(1)->BodyColor, BodyColorValue::Red);
  // The vinyl flag is cleared although no colour matched, so that step does not depend on the name
  // being found.
  EXPECT_FALSE(Record(1)->vinylIsApplied);
}

TEST_F(CustomisationTest, ShortCashBuzzesAndBuysNothing) {
  Open(2, "Paint_CustomizePanel");
  Press("ApplyBodyPaint_5");
  // Both snapshots are taken after the preview, so anything the preview itself changes is not held
  // against the refused purchase.
  const VehicleData before = *Record(2);
  const auto fileBefore = ReadBytes(SaveFile(2));
  // One below the paint price of 1000, the largest amount that must still be refused.
  SetCash(999);
  Press("SaveColorData_Btn");
  EXPECT_EQ(wallet::Cash(), 999);
  EXPECT_EQ(*Record(2), before);
  EXPECT_EQ(ReadBytes(SaveFile(2)), fileBefore);
  EXPECT_TRUE(garage_->NotEnoughCashAudio->IsPlaying());
  EXPECT_FALSE(garage_->SaveDataAudio->IsPlaying());
  EXPECT_TRUE(Active("SaveColorData_Btn"));
}

// The save file is written before the cash is taken: a file that cannot be written leaves the
// record, the wallet and the screen as they were, for cash and for a watched video alike.
TEST_F(CustomisationTest, AFailedSaveBuysNothing) {
  Open(0, "Paint_CustomizePanel");
  Press("ApplyBodyPaint_4");
  const VehicleData before = *Record(0);
  // The file has to go first, because a folder cannot be created at a path that a file holds. The
  // inner folder keeps the outer one from being empty, so a plain remove or a rename over it fails
  // as well.
  std::filesystem::remove(SaveFile(0));
  std::filesystem::create_directories(SaveFile(0) / "in_the_way");  // a folder where the file goes
  SetCash(5000);
  // Cleared so that the search below can only find a message logged by this press.
  engine::log::ClearCaptured();
  Press("SaveColorData_Btn");
  EXPECT_EQ(wallet::Cash(), 5000);
  EXPECT_EQ(*Record(0), before);
  EXPECT_TRUE(Active("SaveColorData_Btn"));
  EXPECT_TRUE(Active("UnlockPaintReward_btn"));
  EXPECT_FALSE(garage_->SaveDataAudio->IsPlaying());
  EXPECT_TRUE(engine::log::Contains("the paint was not bought"));

  Purchases().EnablePaint();  // a video's reward
  // The reward path takes no cash, so the unchanged record and the button that is still up are
  // what show that nothing was granted.
  EXPECT_EQ(*Record(0), before);
  EXPECT_TRUE(Active("SaveColorData_Btn"));
  Obj("Spoiler_CustomizePanel")->Show();
  Press("ApplySpoiler_1");
  // Spoiler 1 costs 3500 in the shipped prices, which 5000 would cover, so only the blocked save
  // file can stop this purchase.
  Purchases().SaveSpoilersData();
  EXPECT_FALSE(Record(0)->SpoilerIsApplied);
  EXPECT_EQ(wallet::Cash(), 5000);
  EXPECT_FALSE(Active("RemoveSpoilersData_Btn"));
}

TEST_F(CustomisationTest, TyreTextIsTyreAndWidthAndTheBoughtPairHidesTheButtons) {
  // Tyre 0 with width 0 is the owned pair, so both the tyre and the width chosen below are new to
  // the car and both are charged.
  Record(3)->SavedTire_index = 0;
  Record(3)->SavedTireWidth_index = 0;
  Open(3, "Tire_CustomizePanel");
  Press("ApplyTire_2");
  auto* slider = Obj("TireWidthSlider")->Get<engine::Slider>();
  slider->SetValue(2.0f);
  // The text is a sum: the shipped price of width 2 is 750, which leaves 1000 for the tyre.
  EXPECT_EQ(Text("ShowTirePrice_Txt"), "1750");
  EXPECT_TRUE(Active("SaveTiresData_Btn"));
  EXPECT_TRUE(Active("TireWidthSelections_2"));
  EXPECT_FALSE(Active("TireWidthSelections_0"));
  // Only a purchase changes the record's width: every other control of the screen leaves it.
  for (const char* option : {"ApplyTire_0", "ApplyTire_1", "ApplyTire_3", "ApplyTire_2"}) Press(option);
  // The loop ended on ApplyTire_2, so the purchase below is again for tyre 2 with width 2, and
  // 2000 - 1750 leaves 250.
  EXPECT_EQ(Record(3)->SavedTireWidth_index, 0);

  SetCash(2000);
  Press("SaveTiresData_Btn");
  EXPECT_EQ(wallet::Cash(), 250);
  EXPECT_EQ(ReadBack(3).SavedTire_index, 2);
  EXPECT_EQ(ReadBack(3).SavedTireWidth_index, 2);
  EXPECT_FALSE(Active("SaveTiresData_Btn"));
  Press("ApplyTire_2");
  // Going to 1 and back makes the slider change twice, so the price checked next comes from a
  // fresh change to width 2 and not from a value that was already there.
  slider->SetValue(1.0f);
  slider->SetValue(2.0f);
  EXPECT_EQ(Text("ShowTirePrice_Txt"), "0");
  EXPECT_FALSE(Active("SaveTiresData_Btn"));
  EXPECT_FALSE(Active("UnlockTiresReward_btn"));
}

// As the shop has always worked: the width price held from the tyre screen goes on the next rim,
// and a rim bought without a colour preview takes the colour the scene started with (Black).
TEST_F(CustomisationTest, RimPurchaseChargesTheHeldWidthPriceAndTheSceneRimColour) {
  Record(4)->SavedRim_index = 0;
  // Any colour other than 0 serves here, so that the 0 written by the purchase shows up as a
  // change.
  Record(4)->SavedRimColor_index = 5;
  Open(4, "Rims_CustomizePanel");
  Obj("TireWidthSlider")->Get<engine::Slider>()->SetValue(3.0f);  // width price 1000 held
  Press("ApplyWheels_2");                                           // Wheel_Disc, 1800
  EXPECT_EQ(Text("ShowRimsPrice_Txt"), "1800");
  SetCash(10000);
  Press("SaveRimsData_Btn");
  // The price text names the rim alone, 1800, but the charge also holds the width's 1000: 2800 in
  // total, leaving 7200.
  EXPECT_EQ(wallet::Cash(), 10000 - 1800 - 1000);
  const VehicleData saved = ReadBack(4);
  EXPECT_EQ(saved.SavedRim_index, 2);
  EXPECT_EQ(saved.SavedTireWidth_index, 3);
  EXPECT_EQ(saved.SavedRimColor_index, 0);

  // A rim colour preview is stored at once and changes no button.
  Obj("ChangeRimsColor_Bottom")->Show();
  Press("ApplyRimPaint_6");
  EXPECT_EQ(engine::Prefs().Get(keys::RimColorIndex), 6);
  // The purchase above hid this button, and picking a rim colour must not bring it back.
  EXPECT_FALSE(Active("SaveRimsData_Btn"));
  garage_->CheckRimColorTick();
  EXPECT_TRUE(Active("ApplyRimPaint_6/Tick"));
}

// The record read at activation holds the player's width (a later run): the slider and the
// previewed width follow it, so the next purchase keeps it.
TEST_F(CustomisationTest, TheSliderShowsTheWidthTheSaveFileHolds) {
  Record(5)->SavedTire_index = 0;
  SceneObject* car = Spawn(5);
  // Width 3 is written to the file and the live record is then set back to 0, so a 3 seen after
  // Reactivate can only have come from the file.
  Record(5)->SavedTireWidth_index = 3;
  Manager(car).SaveVehicleData();
  Record(5)->SavedTireWidth_index = 0;  // the content's width, as a new run starts
  Reactivate(car);
  EXPECT_EQ(Obj("TireWidthSlider")->Get<engine::Slider>()->Value(), 3.0f);
  EXPECT_EQ(Purchases().TireWidthIndex, 3);
  // The width has to reach the wheel instances too, not just the slider and the value held for the
  // next purchase.
  for (auto& w : Manager(car).wheels) EXPECT_EQ(w->Get<TireWidth>()->tireWidth_index, 3);
  Obj("Tire_CustomizePanel")->Show();
  Press("ApplyTire_1");
  // The purchase uses up exactly 800, less than the 1000 that width 3 costs by itself, so a width
  // the car already owns is not charged again.
  SetCash(800);
  Press("SaveTiresData_Btn");
  EXPECT_EQ(ReadBack(5).SavedTireWidth_index, 3);
  EXPECT_EQ(wallet::Cash(), 0);
}

// A thousand previews at a player's pace (a frame after each): the car holds the wheels of the
// last one only.
TEST_F(CustomisationTest, RimPreviewsReplaceTheWheelsAndLeavingRestoresTheBoughtOnes) {
  Record(0)->SavedRim_index = 0;
  SceneObject* car = Open(0, "Rims_CustomizePanel");
  // Taken with the bought rim mounted, as the figure the car must return to once the screen
  // closes.
  const size_t bought = CountTree(car);
  Press("ApplyWheels_2");
  Frame();
  // Counted one frame after the press, just as the count after the loop is, so that the two can be
  // compared exactly and even one leftover object shows.
  const size_t previewed = CountTree(car);
  for (int i = 0; i < 1000; ++i) {
    // Calls the component directly and cycles through options 0 to 5. The last pass, i = 999,
    // lands on option 3, so the press after the loop really changes the rim back to 2.
    Obj(fmt::format("ApplyWheels_{}", i % 6))->Get<ApplyWheels>()->ChangeWheels();
    Frame();
  }
  Press("ApplyWheels_2");
  Frame();
  EXPECT_EQ(CountTree(car), previewed) << "wheel instances pile up";
  ASSERT_EQ(Manager(car).wheels.size(), 4u);
  EXPECT_EQ(Manager(car).wheels[0]->Name(), "Wheel_Disc");
  EXPECT_TRUE(Active("ApplyWheels_2/Tick"));
  // A preview does reach the record, through SelectedWheel. Reactivate still brings back the wheel
  // of the saved index 0, because nothing was bought.
  EXPECT_EQ(Record(0)->SelectedWheel.name, "Wheel_Disc");
  Reactivate(car);  // the screen closes
  Frame();
  EXPECT_EQ(Manager(car).wheels[0]->Name(), "Wheel_Blade5");
  EXPECT_EQ(CountTree(car), bought);
}

TEST_F(CustomisationTest, SpoilersPreviewBuyAndRemove) {
  SceneObject* car = Open(6, "Spoiler_CustomizePanel");  // three spoilers
  auto& spoilers = car->Get<VehicleCustomization>()->Spoilers;
  ASSERT_EQ(spoilers.size(), 3u);
  Press("ApplySpoiler_0");
  Press("ApplySpoiler_2");
  // A spoiler preview switches its part on without hiding the one previewed before, so both are
  // up. The price follows the last press only.
  EXPECT_TRUE(spoilers[0]->ActiveSelf());
  EXPECT_TRUE(spoilers[2]->ActiveSelf());
  EXPECT_EQ(Text("ShowSpoilersPrice_Txt"), "4000");
  EXPECT_TRUE(Active("SaveSpoilersData_Btn"));
  SetCash(4000);
  Press("SaveSpoilersData_Btn");
  EXPECT_EQ(wallet::Cash(), 0);
  EXPECT_TRUE(ReadBack(6).SpoilerIsApplied);
  EXPECT_EQ(ReadBack(6).SavedSpoiler_index, 2);
  EXPECT_FALSE(Active("SaveSpoilersData_Btn"));
  EXPECT_TRUE(Active("RemoveSpoilersData_Btn"));
  // Run by hand so that the tick is placed from the record, not left over from the last preview.
  garage_->CheckSpoilerTick();
  EXPECT_TRUE(Active("ApplySpoiler_2/Tick"));

  Press("RemoveSpoilersData_Btn");
  for (auto& s : spoilers) EXPECT_FALSE(s->ActiveSelf());
  EXPECT_FALSE(ReadBack(6).SpoilerIsApplied);
  // Removing a spoiler gives no refund.
  EXPECT_EQ(wallet::Cash(), 0);
  EXPECT_FALSE(Active("RemoveSpoilersData_Btn"));
  garage_->CheckSpoilerTick();
  EXPECT_FALSE(Active("ApplySpoiler_2/Tick"));
}

TEST_F(CustomisationTest, OptionButtonsFollowTheShownCarsLists) {
  struct Case {
    int car;
    const char* panel;
    const char* option;
    size_t buttons;
  };
  for (const Case& c : {Case{0, "Spoiler_CustomizePanel", "ApplySpoiler", 3}, Case{1, "Skooper_CustomizePanel", "ApplySkoopers", 2},
                        Case{2, "Skooper_CustomizePanel", "ApplySkoopers", 2}, Case{4, "Vinyl_CustomizePanel", "ApplyBodyVisuals", 3},
                        Case{0, "Vinyl_CustomizePanel", "ApplyBodyVisuals", 3}}) {
    SceneObject* car = Spawn(c.car);
    Obj(c.panel)->Show();
    auto* custom = car->Get<VehicleCustomization>();
    // Spoilers and scoops are counted on the spawned car, vinyls in the car's content entry.
    // Button i must show exactly when i is below that count: with two vinyls, buttons 0 and 1 are
    // up and button 2 is not.
    const size_t has = std::string_view(c.panel).starts_with("Spoiler")   ? custom->Spoilers.size()
                       : std::string_view(c.panel).starts_with("Skooper") ? custom->Skoopers.size()
                                                                           : Entry(c.car).Vinyls.size();
    for (size_t i = 0; i < c.buttons; ++i)
      EXPECT_EQ(Active(fmt::format("{}_{}", c.option, i)), i < has) << "car " << c.car << " " << c.option << " " << i;
    // The panel is closed and the car destroyed before the next case, so each Show() opens the
    // screen afresh for a new car, even where two cases in a row use the same panel.
    Obj(c.panel)->Hide();
    E().Destroy(car);
    Frame();
  }
}

TEST_F(CustomisationTest, MarksFromTheRecord) {
  Spawn(0);
  VehicleData& r = *Record(0);
  r.SavedVinyl_index = 0;
  r.vinylIsApplied = false;
  Obj("Vinyl_CustomizePanel")->Show();
  // Puts a tick on button 1 first, so that the check from the record has something to clear;
  // without it, finding no ticks would prove little.
  garage_->ApplyVisualsTickImage(1);
  garage_->CheckVisualsTick();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Active(fmt::format("ApplyBodyVisuals_{}/Tick", i)));
  // The saved index is 0 before and after this line. An index of 0 therefore does not mean "no
  // vinyl"; the flag decides.
  r.vinylIsApplied = true;
  garage_->CheckVisualsTick();
  EXPECT_TRUE(Active("ApplyBodyVisuals_0/Tick"));
  // Out of the list: none from the record, an error from a choice.
  r.SavedVinyl_index = 7;
  garage_->CheckVisualsTick();
  EXPECT_FALSE(Active("ApplyBodyVisuals_0/Tick"));
  EXPECT_THROW(garage_->ApplyColorTickImage(9), std::out_of_range);
  EXPECT_THROW(garage_->ApplyVehicleButtonTick(0), std::out_of_range);  // no car list in this menu
}

TEST_F(CustomisationTest, CarListMarks) {
  std::vector<SceneObject*> buttons;
  // The fixture's menu has no car list, so the buttons are made here and then handed to the
  // garage, which adds a tick to each.
  for (int i = 0; i < 3; ++i) buttons.push_back(content::ui::MakeRect(Obj("MenuCanvas"), fmt::format("SelectVehicle_{}", i), {}));
  content::AddVehicleButtonTicks(*garage_, buttons);
  garage_->ApplyVehicleButtonTick(2);
  EXPECT_TRUE(Active("SelectVehicle_2/Tick"));
  engine::Prefs().Set(keys::CurrentVehicleID, 1);
  // Takes the car from the stored CurrentVehicleID and moves the mark: 1 gains its tick and 2
  // loses it.
  garage_->ApplyDefaultVehicleButtonTick();
  EXPECT_TRUE(Active("SelectVehicle_1/Tick"));
  EXPECT_FALSE(Active("SelectVehicle_2/Tick"));
  garage_->DiableAllVehicleButtonTicks();
  EXPECT_FALSE(Active("SelectVehicle_1/Tick"));
}

TEST_F(CustomisationTest, CameraPathsNeverRepeatAndStopHidesThem) {
  ASSERT_EQ(garage_->AnimationPaths.size(), 3u);
  // The controller's enable picked the first path: never path 0.
  EXPECT_NE(garage_->previousAnimIndex, 0);
  auto* first = garage_->AnimationPaths[static_cast<size_t>(garage_->currentAnimIndex)]->Get<engine::PathAnimator>();
  EXPECT_TRUE(first->playing);
  // The path has to move the renderer camera, so the distance covered in a second shows that it
  // really runs and is not merely flagged as playing.
  const engine::Vec3 at = menu_->RendererCam->GetTransform().Position();
  RunFor(1.0);
  EXPECT_GT(engine::Distance(at, menu_->RendererCam->GetTransform().Position()), 0.1f);
  int last = garage_->currentAnimIndex;
  std::set<int> seen{last};
  for (int i = 0; i < 40; ++i) {
    garage_->StopCamAnimation();
    for (auto& p : garage_->AnimationPaths) {
      EXPECT_FALSE(p->ActiveSelf());
      EXPECT_FALSE(p->Get<engine::PathAnimator>()->playOnStart);
      EXPECT_FALSE(p->Get<engine::PathAnimator>()->playing);
    }
    garage_->currentAnimIndex = garage_->previousAnimIndex;  // as the last call left them
    garage_->PlayCamAnimation();
    // With three paths, each round must pick one of the other two; forty rounds give a repeat
    // plenty of chances to appear.
    EXPECT_NE(garage_->currentAnimIndex, last);
    last = garage_->currentAnimIndex;
    seen.insert(last);
    Frame();
    EXPECT_TRUE(garage_->AnimationPaths[static_cast<size_t>(last)]->Get<engine::PathAnimator>()->playing);
  }
  // Swapping between two paths would also avoid repeats, so all three must have had a turn.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CustomisationTest, NoVideoGivesTheToastAtTheTop) {
  auto& toast = E().GetService<engine::Toast>();
  // Marks the point before the request, so that only a toast shown afterwards counts.
  const size_t mark = toast.Mark();
  Purchases().SavePaintWithReward();
  EXPECT_TRUE(toast.WasShownSince(mark, "Ad Is Not Available"));
  ASSERT_TRUE(toast.Current());
  EXPECT_EQ(toast.Current()->position, engine::ToastPosition::Top);
  EXPECT_FLOAT_EQ(toast.Current()->seconds, 3.0f);
}

TEST(CustomisationPrices, TheFileIsReadStrictly) {
  std::string why;
  auto shipped = content::ParseCustomisationPrices(content::ShippedCustomisationJson(), &why);
  ASSERT_TRUE(shipped) << why;
  EXPECT_EQ(shipped->tireWidths, (std::vector<int>{250, 500, 750, 1000}));
  EXPECT_EQ(shipped->spoilers, (std::vector<int>{3000, 3500, 4000}));
  // The closing brace is left off on purpose. The first bad case adds an unknown member before
  // closing, while the last check adds only the brace, proving that the base is valid and that the
  // extra member was what failed.
  const char* base = R"({"paint": 1000, "vinyls": [1], "tires": [1], "tireWidths": [1, 2, 3, 4], "spoilers": [1], "scoops": [1])";
  struct Bad {
    std::string json;
    const char* member;
  };
  // The cases are an unknown member, missing members, three widths where four are needed, a
  // negative price and a fractional one. The message must name both the file and the member at
  // fault.
  for (const Bad& b : {Bad{std::string(base) + R"(, "smoke": 5})", "smoke"}, Bad{R"({"paint": 1000})", "vinyls"},
                       Bad{R"({"paint": 1000, "vinyls": [1], "tires": [1], "tireWidths": [1, 2, 3], "spoilers": [1], "scoops": [1]})", "tireWidths"},
                       Bad{R"({"paint": -1, "vinyls": [1], "tires": [1], "tireWidths": [1, 2, 3, 4], "spoilers": [1], "scoops": [1]})", "paint"},
                       Bad{R"({"paint": 1, "vinyls": [1.5], "tires": [1], "tireWidths": [1, 2, 3, 4], "spoilers": [1], "scoops": [1]})", "vinyls"}}) {
    // Emptied so that the message of an earlier case cannot satisfy the searches below.
    why.clear();
    EXPECT_FALSE(content::ParseCustomisationPrices(b.json, &why, "customisation.json")) << b.json;
    EXPECT_NE(why.find("customisation.json"), std::string::npos) << why;
    EXPECT_NE(why.find(b.member), std::string::npos) << why;
  }
  EXPECT_TRUE(content::ParseCustomisationPrices(std::string(base) + "}", &why)) << why;
}

}  // namespace
}  // namespace backlot::test
