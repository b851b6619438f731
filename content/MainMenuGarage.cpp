/*
 * Builds the menu's garage at run time: the showroom cars and the screens for browsing,
 * customising, inspecting, reading details and upgrading. AddGarageScreens is the way in. It
 * spawns the cars into a VehicleSelection and passes that browser and the Manu_Handler through the
 * Build functions, which fill panels the menu already has, store the new widgets in the fields of
 * the browser, the menu or the Upgrades_Manager, and bind each button to a method of one of these.
 * Those panels must therefore exist before the call. Small helpers such as Header, Stat, HubEntry
 * and UpgradeTab keep repeated pieces alike across the screens.
 */
#include "content/MainMenuGarage.h"

#include "content/MenuPictures.h"
#include "content/UiKit.h"
#include "content/cars/CarContent.h"
#include "content/cars/Garage.h"
#include "garage/Upgrades_Manager.h"
#include "garage/VehicleComplete_info.h"
#include "garage/VehicleSelection.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "platform/vehicle/CarController.h"
#include "shell/Manu_Handler.h"
#include "shell/MenuWidgets.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

namespace backlot::content {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

constexpr Vec2 kPlateSize{200.0f, 100.0f};      // a wallet plate, as on the menu's other screens
constexpr Vec2 kActionSize{250.0f, 120.0f};     // the garage's action buttons
constexpr Vec2 kCarEntry{230.0f, 128.0f};       // one car of the list
// Used both between the two columns and between the rows, so the list's size and the step from
// button to button follow from it together.
constexpr float kCarEntryGap = 14.0f;
constexpr Vec2 kHubEntry{180.0f, 160.0f};       // one of the hub's seven entries
constexpr float kInfoWidth = 560.0f;            // the car's card on the right
constexpr float kBarWidth = 220.0f;

// Upgrade kind icons, drawn here.
constexpr const char* kSpeedIcon = "Upgrade_Speed";
constexpr const char* kAccelerationIcon = "Upgrade_Acceleration";
constexpr const char* kHandlingIcon = "Upgrade_Handling";

// Changes the caption only if the button has a child named "Caption", and hands the same button
// back so the call can wrap MakeButton in one expression.
engine::Button* SmallCaption(engine::Button* button, float size = 32.0f) {
  if (SceneObject* caption = button->Owner()->FindChild("Caption")) caption->Get<engine::Text>()->fontSize = size;
  return button;
}

// A grow-in restarted by the menu's PlayAnimations.
void PopIn(SceneObject* o, float seconds = 0.25f, std::string id = "ScaleIn") {
  // Starts at 92 percent of the width and height and ends at full size; depth stays at 1. The id
  // is what tells this tween apart from others on the same object.
  o->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(0.92f, 0.92f, 1.0f), Vec3(1.0f), seconds, std::move(id));
}

// A wallet readout: a caption on the left, the value on the right (as on the menu's lists).
engine::Text* Plate(SceneObject* parent, std::string plateName, std::string caption, std::string valueName) {
  // Worked through for the 200 wide plate: the caption is centred at 44 / 2 + 8 = 30 and covers 8
  // to 52. The value is 200 - 44 - 24 = 132 wide and centred 78 in from the right, so it covers 56
  // to 188. That leaves 4 between the two and 12 at the right edge.
  const Vec2 size = kPlateSize;
  const float captionWidth = 44.0f;
  engine::Image* plate = ui::MakePanel(parent, std::move(plateName), ui::Centered({}, size), ui::palette::HudPlate);
  // The plate is only a readout, so it must not catch presses meant for something else.
  plate->raycastTarget = false;
  ui::MakeLabel(plate->Owner(), "Caption", std::move(caption), ui::text_size::Caption,
        ui::At({0.0f, 0.5f}, {captionWidth * 0.5f + 8.0f, 0.0f}, {captionWidth, size.y - 20.0f}), ui::palette::Accent, true);
  // The value text goes back to the caller, which stores it where the wallet component can write
  // to it; "00" stands there until then.
  return ui::MakeLabel(plate->Owner(), std::move(valueName), "00", ui::text_size::Body,
               ui::At({1.0f, 0.5f}, {-(size.x - captionWidth - 16.0f) * 0.5f - 8.0f, 0.0f}, {size.x - captionWidth - 24.0f, size.y - 20.0f}),
               ui::palette::Text, true);
}

// A screen's header: its title on the left, the wallet and the way back on the right.
template <typename Back>
void Header(SceneObject* safe, Manu_Handler& menu, const char* title, const char* backName, const char* backCaption, Back back) {
  // The title is centred at 330 and 600 wide, so it begins 30 from the left edge. Left alignment
  // below makes short and long titles start at that same point.
  engine::Text* heading = ui::MakeLabel(safe, "Title", title, ui::text_size::Heading, ui::At({0.0f, 1.0f}, {330.0f, -74.0f}, {600.0f, 100.0f}),
                                ui::palette::Text, true);
  heading->alignment = engine::TextAlignment::MiddleLeft;
  ui::KeepClear(heading->Owner());
  // The offset 338 is a 24 margin plus half the row's width: two 200 plates, a 200 button and two
  // 14 gaps make 628, half of which is 314. Changing a plate, the button or the gap means working
  // this out again.
  SceneObject* top = ui::MakeRow(safe, "TopRow", ui::At({1.0f, 1.0f}, {-338.0f, -74.0f}, {}), 14.0f)->Owner();
  ui::KeepClear(top);
  SceneObject* wallet = ui::MakeRow(top, "ShowCash", ui::Centered({}, {}), 14.0f)->Owner();
  // Each header gets a ShowCash of its own, wired to the two plates made just below, so no screen
  // depends on another screen's wallet texts.
  auto* show = wallet->Add<ShowCash>();
  show->cash_txt = Plate(wallet, "CashPlate", "$", "cash_txt");
  show->diamond_txt = Plate(wallet, "DiamondPlate", "\u25C6", "diamond_txt");
  // Back is a Manu_Handler method, bound to the menu passed in. As a template parameter it lets
  // each screen supply its own way back while the layout stays shared.
  ui::OnClick(*ui::MakeButton(top, backName, backCaption, ui::Centered({}, {200.0f, kPlateSize.y}), false), &menu, back);
}

// A button of the garage's action row.
engine::Button* Action(SceneObject* row, std::string name, std::string caption, bool accent = false) {
  // SmallCaption returns the button it was given, which is why the creation can be nested in it.
  // The caller still has to bind the click.
  engine::Button* b = SmallCaption(ui::MakeButton(row, std::move(name), std::move(caption), ui::Centered({}, kActionSize), accent), 34.0f);
  PopIn(b->Owner());
  return b;
}

// --- pictures ----------------------------------------------------------------------------------

// A small white-on-clear picture from a coverage test in the unit square (x right, y up).
template <typename F>
void RegisterIcon(engine::Textures& textures, const char* name, F inside) {
  // A name that is already registered is left alone, so calling this again neither redraws the
  // picture nor replaces the texture.
  if (textures.Has(name)) return;
  constexpr int kSize = 128;
  // The painter captures the coverage test by value, so it does not depend on this function's
  // parameter still being alive when it runs.
  auto texture = std::make_shared<engine::Texture>(name, kSize, kSize, [inside](engine::Texture& t) {
    for (int py = 0; py < t.Height(); ++py)
      for (int px = 0; px < t.Width(); ++px) {
        // Each pixel is tested at 16 points, a 4 by 4 grid at offsets 0.125, 0.375, 0.625 and
        // 0.875 of its width and height. The share of points inside gives a smooth edge where a
        // single test would give steps.
        int covered = 0;
        for (int s = 0; s < 16; ++s) {
          const float x = (static_cast<float>(px) + (static_cast<float>(s % 4) + 0.5f) / 4.0f) / static_cast<float>(t.Width());
          const float y = (static_cast<float>(py) + (static_cast<float>(s / 4) + 0.5f) / 4.0f) / static_cast<float>(t.Height());
          covered += inside(x, y) ? 1 : 0;
        }
        // Only alpha carries the shape: 0 hits give 0, 8 give 127 (integer division) and 16 give
        // 255. The colour stays the same even where the pixel is clear, so bilinear filtering does
        // not blend a dark fringe into the edges.
        t.SetPixel(px, py, engine::Color32{255, 236, 210, static_cast<uint8_t>(covered * 255 / 16)});
      }
  });
  // Clamping keeps the filter from blending one edge of the icon with the opposite one.
  texture->wrap = engine::TextureWrap::Clamp;
  texture->filter = engine::TextureFilter::Bilinear;
  texture->mipmaps = false;
  textures.Register(std::move(texture));
}

// Draws the three icons under the names that BuildUpgrades gives to the Upgrades_Manager. Each
// lambda answers whether a point of the unit square belongs to the shape, so sizes are fractions
// of the icon's side.
void RegisterUpgradeIcons() {
  auto& textures = engine::Eng().GetService<engine::Textures>();
  // Speed: a dial with its needle up to the right.
  RegisterIcon(textures, kSpeedIcon, [](float x, float y) {
    const float dx = x - 0.5f, dy = y - 0.38f, d = std::sqrt(dx * dx + dy * dy);
    // The ring is cut a little below the hub, at dy = -0.05, which leaves a dial open at the
    // bottom. With the hub at y = 0.38 the ring tops out at 0.80.
    const bool arc = d > 0.34f && d < 0.42f && dy > -0.05f;
    const float nx = 0.62f, ny = 0.62f;  // needle's unit direction from the hub
    // along is measured outwards in the needle's direction and across sideways from it. The limit
    // on along lets the needle end about 0.39 from the hub, inside the ring's band of 0.34 to
    // 0.42, so needle and dial touch. Requiring along to be positive keeps it from showing on the
    // far side of the hub.
    const float along = dx * nx + dy * ny, across = std::fabs(dx * ny - dy * nx);
    return arc || d < 0.07f || (along > 0.0f && along < 0.34f && across < 0.035f);
  });
  // Acceleration: two chevrons pointing up.
  RegisterIcon(textures, kAccelerationIcon, [](float x, float y) {
    // below is the distance under the tip, and the band slopes down by 0.9 for each unit sideways.
    // For the tip at 0.86 the middle covers y from 0.72 to 0.86, and at the outer limit dx = 0.36
    // it covers about 0.40 to 0.54. The second tip lies 0.30 lower, more than the 0.14 thickness,
    // so a gap stays between the two.
    auto chevron = [&](float tip) {
      const float dx = std::fabs(x - 0.5f), below = tip - y;
      return below > dx * 0.9f && below < dx * 0.9f + 0.14f && dx < 0.36f;
    };
    return chevron(0.86f) || chevron(0.56f);
  });
  // Handling: a steering wheel.
  RegisterIcon(textures, kHandlingIcon, [](float x, float y) {
    const float dx = x - 0.5f, dy = y - 0.5f, d = std::sqrt(dx * dx + dy * dy);
    const bool rim = d > 0.33f && d < 0.42f;
    const bool hub = d < 0.1f;
    // One spoke runs left and right through the hub and one runs down only. They end at 0.36, past
    // the rim's inner edge at 0.33, so no gap shows where they meet it.
    const bool spokes = d < 0.36f && ((std::fabs(dy) < 0.04f) || (dy < 0.0f && std::fabs(dx) < 0.04f));
    return rim || hub || spokes;
  });
}

// --- the showroom's cars -------------------------------------------------------------------------

// A car standing in the showroom: its body follows its transform (no physics moves it), the
// engine is off and nothing drives it, so it stays exactly where it was placed.
class ShowroomCar : public engine::Component {
 public:
  // Only sets fixed states, so running it again each time the car is enabled does no harm. Either
  // component may be absent and is then skipped.
  void OnEnable() override {
    if (auto* body = Owner()->Get<engine::RigidBody>()) body->SetKinematic(true);
    if (auto* car = Owner()->Get<engine::CarController>()) {
      car->StopEngine();
      // Empty inputs clear anything the controller was still holding, such as throttle or
      // steering.
      car->SetInputs({});
      car->externallyDriven = true;  // no on-screen or keyboard controls take it
    }
  }
};

// Spawns one instance for each car template, in content order, the same order in which
// BuildGarageMain numbers its list buttons. The result holds Refs, while the objects themselves
// live in the scene under "Vehicles".
std::vector<engine::Ref<SceneObject>> BuildCars() {
  engine::Engine& e = engine::Eng();
  SceneObject* root = e.CreateObject("Vehicles");
  std::vector<engine::Ref<SceneObject>> cars;
  const auto& content = cars::LoadedContent();
  for (size_t i = 0; i < content.cars.size(); ++i) {
    const std::string name = content.cars[i].templateName;
    // All cars are placed at the same point, which works because each is hidden straight away and
    // the browser shows one at a time.
    SceneObject* car = e.Spawn(name, Vec3(0.0f), engine::Identity(), root);
    if (!car) continue;
    // Gives the instance the plain template name, whatever name spawning left on it.
    car->SetName(name);
    car->Hide();  // the browser shows one; a hidden car does not wake, so no record loads yet
    // Done here as well as in ShowroomCar, so the body is already kinematic before that
    // component's OnEnable has run.
    if (auto* body = car->Get<engine::RigidBody>()) body->SetKinematic(true);
    car->Add<ShowroomCar>();
    cars.emplace_back(car);
  }
  return cars;
}

// --- the garage's main screen ------------------------------------------------------------------------

struct StatRow {
  // Both pointers refer to components that belong to the scene; the struct only carries them from
  // Stat to the browser's fields.
  engine::Slider* bar;
  engine::Text* value;
};

// Builds one line of the card and returns the two parts that change. On the 520 wide row the
// caption covers 0 to 175, the bar 190 to 410 and the value 430 to 520, so widening one part means
// shifting the others.
StatRow Stat(SceneObject* card, const char* caption, const char* barName, const char* valueName) {
  constexpr float kRow = kInfoWidth - 40.0f;  // caption 175, gap, bar, gap, value 90
  SceneObject* row = ui::MakeRect(card, fmt::format("{}Row", barName), ui::Centered({}, {kRow, 54.0f}));
  ui::MakeLabel(row, "Caption", caption, ui::text_size::Caption, ui::At({0.0f, 0.5f}, {87.5f, 0.0f}, {175.0f, 44.0f}), ui::palette::TextMuted, true)
      ->alignment = engine::TextAlignment::MiddleLeft;
  engine::Slider* bar = ui::MakeProgressBar(row, barName, ui::At({0.0f, 0.5f}, {190.0f + kBarWidth * 0.5f, 0.0f}, {kBarWidth, 22.0f}));
  // The range of 0 to 100 matches the percentage printed beside the bar. The first value is set
  // without notifying, so building the screen triggers no change handler.
  bar->SetRange(0.0f, 100.0f);
  bar->SetValueWithoutNotify(0.0f);
  engine::Text* value = ui::MakeLabel(row, valueName, "0%", ui::text_size::Caption, ui::At({1.0f, 0.5f}, {-45.0f, 0.0f}, {90.0f, 44.0f}),
                              ui::palette::Text, true);
  value->alignment = engine::TextAlignment::MiddleRight;
  return {bar, value};
}

// Fills the main screen and hands the browser each widget that depends on the chosen car. Buttons
// about the car's purchase are bound to the browser; those that open another view are bound to the
// menu.
void BuildGarageMain(Manu_Handler& menu, VehicleSelection& browser) {
  SceneObject* panel = menu.GarageMainPanel.Get();
  // Everything of the main screen the upgrade screen replaces lives in ToBeDisableDuringUpgrades.
  SceneObject* main = menu.ToBeDisableDuringUpgrades.Get();
  main->SetParent(panel, false);
  main->Show();
  SceneObject* safe = ui::MakeSafeArea(main, "SafeArea");
  Header(safe, menu, "GARAGE", "Garage_Back_Btn", "BACK", &Manu_Handler::Garage_Back_Btn);

  // The cars down the left, two across.
  const auto& content = cars::LoadedContent();
  const int count = static_cast<int>(content.cars.size());
  // Rounds up so that an odd last car gets a row of its own: 5 cars make 3 rows. The list is then
  // 2 * 230 + 14 = 474 wide and 3 * 128 + 2 * 14 = 412 high.
  const int rows = (count + 1) / 2;
  const float listW = 2.0f * kCarEntry.x + kCarEntryGap;
  const float listH = static_cast<float>(rows) * kCarEntry.y + static_cast<float>(rows - 1) * kCarEntryGap;
  SceneObject* list = ui::MakeRect(safe, "VehicleList", ui::At({0.0f, 0.5f}, {24.0f + listW * 0.5f, -20.0f}, {listW, listH}));
  ui::KeepClear(list);
  for (int i = 0; i < count; ++i) {
    // Positions are measured from the list's centre, with even indices on the left and odd ones on
    // the right. With 5 cars, car 0 lands at (-122, 142), car 3 at (122, 0) and car 4 at (-122,
    // -142), whose lower edge is exactly the list's bottom at -206.
    const float x = (i % 2 == 0 ? -0.5f : 0.5f) * (kCarEntry.x + kCarEntryGap);
    const float y = listH * 0.5f - kCarEntry.y * 0.5f - static_cast<float>(i / 2) * (kCarEntry.y + kCarEntryGap);
    SceneObject* o = ui::MakeRect(list, fmt::format("SelectVehicle_{}", i), ui::Centered({x, y}, kCarEntry));
    o->Add<ui::PanelLook>();
    // The image is white so that the button's state colours set below show as they are.
    auto* face = o->Add<engine::Image>(engine::Color::White);
    auto* button = o->Add<engine::Button>();
    button->targetGraphic = face;
    button->normalColor = ui::palette::Secondary;
    button->pressedColor = ui::palette::SecondaryPressed;
    // The picture is looked up by "Icon_" plus the template name, so a car needs a picture
    // registered under that name. It covers 6.5 to 81.5 from the top of the 128 high entry and the
    // name 87 to 121, so they do not overlap.
    ui::MakePicture(o, "Icon", fmt::format("Icon_{}", content.cars[static_cast<size_t>(i)].templateName),
            ui::At({0.5f, 1.0f}, {0.0f, -44.0f}, {150.0f, 75.0f}));
    ui::MakeLabel(o, "Name", content.cars[static_cast<size_t>(i)].record.VehicleName, 26.0f, ui::At({0.5f, 0.0f}, {0.0f, 24.0f}, {kCarEntry.x - 16.0f, 34.0f}));
    // The index is bound to the click, which lets one SelectVehicle method serve the whole list.
    ui::OnClick(*button, &browser, &VehicleSelection::SelectVehicle, i);
  }

  // The car's card on the right: name, class, lock state or price, and the three bars.
  engine::Image* cardImage = ui::MakeColumnPanel(safe, "VehicleInfo", ui::At({1.0f, 0.5f}, {-24.0f - (kInfoWidth - 40.0f) * 0.5f - ui::kPanelPadding, -20.0f}, {}),
                                                 ui::palette::HudPlate);
  SceneObject* card = cardImage->Owner();
  ui::KeepClear(card);
  browser.NameText = ui::MakeLabel(card, "NameText", "", ui::text_size::Heading * 0.8f, ui::Centered({}, {kInfoWidth - 100.0f, 70.0f}),
                           ui::palette::Text, true);
  browser.ClassText = ui::MakeLabel(card, "ClassText", "", ui::text_size::Caption, ui::Centered({}, {kInfoWidth - 100.0f, 40.0f}), ui::palette::Accent);
  browser.StatusText = ui::MakeLabel(card, "StatusText", "", ui::text_size::Caption, ui::Centered({}, {kInfoWidth - 100.0f, 40.0f}),
                             ui::palette::TextMuted);
  // Price and "Owned" are handed over as objects rather than texts, so a whole line can be shown
  // or hidden. They start in opposite states: price hidden, "Owned" visible. The buttons below
  // start to match, with UPGRADE visible and UNLOCK and WATCH hidden.
  browser.PriceText = ui::Hidden(ui::MakeLabel(card, "PriceText", "", ui::text_size::Body, ui::Centered({}, {kInfoWidth - 100.0f, 50.0f}),
                                   ui::palette::Accent, true)->Owner());
  browser.OwnedText = ui::MakeLabel(card, "OwnedText", "Owned", ui::text_size::Body, ui::Centered({}, {kInfoWidth - 100.0f, 50.0f}),
                            ui::palette::Highlight, true)->Owner();
  StatRow speed = Stat(card, "SPEED", "Speed", "speedValue_Txt");
  StatRow acceleration = Stat(card, "ACCEL", "Acceleration", "AccelerationValue_Txt");
  StatRow handling = Stat(card, "HANDLING", "Handling", "HandlingValue_Txt");
  // The browser's fields take the parts apart again: the bar goes into the field named after the
  // stat and the text into the matching value field.
  browser.Speed = speed.bar;
  browser.speedValue_Txt = speed.value;
  browser.Acceleration = acceleration.bar;
  browser.AccelerationValue_Txt = acceleration.value;
  browser.Handling = handling.bar;
  browser.HandlingValue_Txt = handling.value;

  // What can be done with the car on show, along the bottom.
  SceneObject* row = ui::MakeRow(safe, "GarageActions", ui::At({0.5f, 0.0f}, {0.0f, 24.0f + kActionSize.y * 0.5f}, {}), 20.0f)->Owner();
  ui::KeepClear(row);
  ui::OnClick(*Action(row, "Customization_Btn", "CUSTOMISE"), &menu, &Manu_Handler::Customization_Btn);
  ui::OnClick(*Action(row, "InspectVehicle_Btn", "INSPECT"), &menu, &Manu_Handler::InspectVehicle_Btn);
  ui::OnClick(*Action(row, "VehicleMoreInfo_Btn", "DETAILS"), &menu, &Manu_Handler::VehicleMoreInfo_Btn);
  engine::Button* tune = Action(row, "TuneButton", "UPGRADE", true);
  browser.TuneButton = tune->Owner();
  ui::OnClick(*tune, &menu, &Manu_Handler::UpGrades_Btn);
  engine::Button* buy = Action(row, "buyBtn", "UNLOCK", true);
  browser.buyBtn = ui::Hidden(buy->Owner());
  ui::OnClick(*buy, &browser, &VehicleSelection::UnlockVehicle);
  engine::Button* video = Action(row, "CarUnlockReward_btn", "WATCH");
  browser.CarUnlockReward_btn = ui::Hidden(video->Owner());
  if (SceneObject* caption = video->Owner()->FindChild("Caption")) {  // the caption above the progress
    // The progress text added below covers -48 to -8 around the button's centre, so the caption
    // moves into the upper half to make room for it.
    caption->Get<engine::UIRect>()->anchoredPosition.y = 22.0f;
    caption->Get<engine::UIRect>()->sizeDelta.y = 50.0f;
  }
  browser.adsToWatchText = ui::MakeLabel(video->Owner(), "adsToWatchText", "0/0", ui::text_size::Caption * 0.85f,
                                 ui::Centered({0.0f, -28.0f}, {kActionSize.x - 40.0f, 40.0f}), ui::palette::Text, true);
  ui::OnClick(*video, &browser, &VehicleSelection::WatchVideosUnlockCar);

  // The entrance: a bright band sweeps over the screen once and hides itself.
  SceneObject* sweep = menu.MainGarageAnim.Get();
  // The band's object hangs under the garage's main panel beside the screen content, not inside
  // it, so hiding it at the end affects nothing else.
  sweep->SetParent(panel, false);
  SceneObject* band = ui::MakeRect(sweep, "Band", ui::At({0.0f, 0.5f}, {-200.0f, 0.0f}, {160.0f, 1080.0f}));
  auto* bandImage = band->Add<engine::Image>(engine::Color{1.0f, 0.588f, 0.118f, 0.18f});
  bandImage->raycastTarget = false;
  // The band is 160 wide and starts centred 200 left of the edge, fully out of view. It ends at
  // 2600, far enough right to leave a wide screen as well.
  auto* move = band->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Move, Vec3(-200.0f, 0.0f, 0.0f),
                                                 Vec3(2600.0f, 0.0f, 0.0f), 0.6f, "Sweep");
  // The listener keeps a Ref instead of a raw pointer and checks it, so a sweep object destroyed
  // before the tween ends is simply ignored. It hides the whole MainGarageAnim object, not just
  // the band.
  engine::Ref<SceneObject> sweepRef(sweep);
  move->onComplete.AddListener([sweepRef] {
    if (SceneObject* s = sweepRef.Get()) s->Hide();
  });
}

// --- the customisation hub and its screens' frames ------------------------------------------------------

// A hub entry: the icon above the caption.
engine::Button* HubEntry(SceneObject* row, SceneObject* existing, const std::string& name, const std::string& caption,
                         engine::Image** iconOut = nullptr, engine::Text** captionOut = nullptr) {
  // Makes a new entry, or takes over an object the menu already has, as for the spoiler and the
  // scoop. Keeping the menu's own object means its field still points at the button on screen.
  SceneObject* o = existing ? existing : ui::MakeRect(row, name, ui::Centered({}, kHubEntry));
  if (existing) {
    o->SetParent(row, false);
    o->Show();
    auto* rect = o->Get<engine::UIRect>();
    // A reused object brings its own layout, so anchors, position and size are all reset to what
    // MakeRect gives a new entry. Without this it would not line up with its neighbours in the
    // row.
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->anchoredPosition = {0.0f, 0.0f};
    rect->sizeDelta = kHubEntry;
  }
  o->Add<ui::PanelLook>();
  auto* face = o->Add<engine::Image>(engine::Color::White);
  auto* button = o->Add<engine::Button>();
  button->targetGraphic = face;
  button->normalColor = ui::palette::Secondary;
  button->pressedColor = ui::palette::SecondaryPressed;
  // An entry that cannot be used takes the plain panel colour, which sets it apart from the active
  // ones.
  button->disabledColor = ui::palette::Panel;
  PopIn(o);
  // The icon and the caption: the spoiler and scoop entries' own objects when they exist.
  const std::string iconName = name == "Spoiler_Btn" ? "SpoilerBtn_icon" : name == "Skooper_Btn" ? "SkooperBtn_icon" : "Icon";
  // These names have to match the children of the menu's objects exactly. If a child is not found,
  // a new one is made under the same name.
  const std::string textName = name == "Spoiler_Btn" ? "SpoilerBtn_Text" : name == "Skooper_Btn" ? "SkooperBtn_Text" : "Caption";
  SceneObject* iconObject = o->FindChild(iconName);
  if (!iconObject) iconObject = ui::MakeRect(o, iconName, {});
  auto* iconRect = iconObject->Get<engine::UIRect>();
  iconRect->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
  // From the top of the 160 high entry the icon covers 20 to 84 and the caption 106 to 146.
  iconRect->anchoredPosition = {0.0f, -52.0f};
  iconRect->sizeDelta = {64.0f, 64.0f};
  auto* icon = iconObject->Get<engine::Image>();
  // An Image is added only if the found or new object has none, so a reused icon keeps the
  // component that other code may already refer to. The text below is handled the same way.
  if (!icon) icon = iconObject->Add<engine::Image>();
  icon->color = ui::palette::Accent;
  icon->raycastTarget = false;
  // A radius of 32 is half the icon's 64 side, which turns the square into a circle.
  iconObject->Add<ui::PanelLook>()->cornerRadius = 32.0f;
  SceneObject* textObject = o->FindChild(textName);
  if (!textObject) textObject = ui::MakeRect(o, textName, {});
  auto* textRect = textObject->Get<engine::UIRect>();
  textRect->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
  textRect->anchoredPosition = {0.0f, 34.0f};
  textRect->sizeDelta = {kHubEntry.x - 16.0f, 40.0f};
  auto* text = textObject->Get<engine::Text>();
  if (!text) text = textObject->Add<engine::Text>();
  text->text = caption;
  text->fontSize = 28.0f;
  text->bold = true;
  text->color = ui::palette::Text;
  text->raycastTarget = false;
  // Both outputs are optional; entries whose icon and text are not needed later pass nothing.
  if (iconOut) *iconOut = icon;
  if (captionOut) *captionOut = text;
  return button;
}

// Moves the customisation screens next to the hub and fills the hub with its header and entries.
// As siblings they can be visible while the hub itself is hidden.
void BuildHub(Manu_Handler& menu) {
  SceneObject* hub = menu.CustomizationPanel.Get();
  SceneObject* screens = menu.GarageScreens.Get();
  // The seven screens replace the hub: they are its siblings, not its children.
  for (auto* field : {&menu.Paint_CustomizePanel, &menu.Tire_CustomizePanel, &menu.Vinyl_CustomizePanel, &menu.Rims_CustomizePanel,
                      &menu.Spoiler_CustomizePanel, &menu.Skooper_CustomizePanel, &menu.Smoke_CustomizePanel})
    (*field)->SetParent(screens, false);
  SceneObject* safe = ui::MakeSafeArea(hub, "SafeArea");
  Header(safe, menu, "CUSTOMISE", "CustomizationBack_Btn", "BACK", &Manu_Handler::CustomizationBack_Btn);
  SceneObject* row = ui::MakeRow(safe, "Entries", ui::At({0.5f, 0.0f}, {0.0f, 24.0f + kHubEntry.y * 0.5f}, {}), 16.0f)->Owner();
  ui::KeepClear(row);
  ui::OnClick(*HubEntry(row, nullptr, "PaintCustomization_Btn", "PAINT"), &menu, &Manu_Handler::PaintCustomization_Btn);
  ui::OnClick(*HubEntry(row, nullptr, "VinylsCustomization_Btn", "VINYLS"), &menu, &Manu_Handler::VinylsCustomization_Btn);
  ui::OnClick(*HubEntry(row, nullptr, "TiresCustomization_Btn", "TYRES"), &menu, &Manu_Handler::TiresCustomization_Btn);
  ui::OnClick(*HubEntry(row, nullptr, "RimsCustomization_Btn", "RIMS"), &menu, &Manu_Handler::RimsCustomization_Btn);
  // One pair of variables serves both the spoiler and the scoop entry. Each result has to be
  // stored in the menu before the next HubEntry call overwrites it.
  engine::Image* icon = nullptr;
  engine::Text* text = nullptr;
  ui::OnClick(*HubEntry(row, menu.Spoiler_Btn.Get(), "Spoiler_Btn", "SPOILER", &icon, &text), &menu, &Manu_Handler::SpoilerCustomization_Btn);
  menu.SpoilerBtn_icon = icon;
  menu.SpoilerBtn_Text = text;
  ui::OnClick(*HubEntry(row, menu.Skooper_Btn.Get(), "Skooper_Btn", "SCOOP", &icon, &text), &menu, &Manu_Handler::SkooperCustomization_Btn);
  menu.SkooperBtn_icon = icon;
  menu.SkooperBtn_Text = text;
  ui::OnClick(*HubEntry(row, nullptr, "SmokeCustomization_Btn", "SMOKE"), &menu, &Manu_Handler::SmokeCustomization_Btn);
}

// A customisation screen's frame: its title and the way back to the hub. Its options come later
// (the screen's "Options" area holds them).
template <typename Back>
SceneObject* SubScreen(Manu_Handler& menu, SceneObject* panel, const char* title, const char* backName, Back back) {
  // Returns the safe area so a caller can add more to the screen; the rim screen is the one that
  // uses it.
  SceneObject* safe = ui::MakeSafeArea(panel, "SafeArea");
  Header(safe, menu, title, backName, "BACK", back);
  // Centred 140 above the bottom edge and 230 high, the area covers 25 to 255 from the bottom. It
  // is left empty here.
  SceneObject* options = ui::MakeRect(safe, "Options", ui::At({0.5f, 0.0f}, {0.0f, 140.0f}, {1300.0f, 230.0f}));
  ui::KeepClear(options);
  return safe;
}

void BuildSubScreens(Manu_Handler& menu) {
  SubScreen(menu, menu.Paint_CustomizePanel.Get(), "PAINT", "PaintCustomizationBack_Btn", &Manu_Handler::PaintCustomizationBack_Btn);
  SubScreen(menu, menu.Vinyl_CustomizePanel.Get(), "VINYLS", "VinylsCustomizationBack_Btn", &Manu_Handler::VinylsCustomizationBack_Btn);
  SubScreen(menu, menu.Tire_CustomizePanel.Get(), "TYRES", "TiresCustomizationBack_Btn", &Manu_Handler::TiresCustomizationBack_Btn);
  SceneObject* rims = SubScreen(menu, menu.Rims_CustomizePanel.Get(), "RIMS", "RimsCustomizationBack_Btn", &Manu_Handler::RimsCustomizationBack_Btn);
  SubScreen(menu, menu.Spoiler_CustomizePanel.Get(), "SPOILER", "SpoilerCustomizationBack_Btn", &Manu_Handler::SpoilerCustomizationBack_Btn);
  SubScreen(menu, menu.Skooper_CustomizePanel.Get(), "SCOOP", "SkooperCustomizationBack_Btn", &Manu_Handler::SkooperCustomizationBack_Btn);
  SubScreen(menu, menu.Smoke_CustomizePanel.Get(), "SMOKE", "SmokeCustomizationBack_Btn", &Manu_Handler::SmokeCustomizationBack_Btn);

  // The rim screen switches between its models and its colours; one switch shows at a time.
  auto rimSwitch = [&](engine::Ref<SceneObject>& field, const char* caption, auto handler) {
    // The switch is an object the menu already owns. It is moved into the rim screen and given its
    // look and click here, so the menu's field stays valid for showing and hiding it.
    SceneObject* o = field.Get();
    o->SetParent(rims, false);
    auto* rect = o->Get<engine::UIRect>();
    rect->SetAnchors({1.0f, 1.0f}, {1.0f, 1.0f});
    // Both switches use this same spot, which is why only one may show at a time. It covers 155 to
    // 245 from the top, below the header row that ends at 124.
    rect->anchoredPosition = {-160.0f, -200.0f};
    rect->sizeDelta = {270.0f, 90.0f};
    o->Add<ui::PanelLook>();
    auto* face = o->Add<engine::Image>(engine::Color::White);
    auto* button = o->Add<engine::Button>();
    button->targetGraphic = face;
    button->normalColor = ui::palette::Secondary;
    button->pressedColor = ui::palette::SecondaryPressed;
    ui::MakeLabel(o, "Caption", caption, 30.0f, ui::Centered({}, {250.0f, 70.0f}), ui::palette::Text, true);
    ui::KeepClear(o);
    ui::OnClick(*button, &menu, handler);
  };
  // Each switch names what it leads to: ChangeRimColor_Btn opens the colours and ChangeRim_Btn
  // goes to the models.
  rimSwitch(menu.ChangeRimColor_Btn, "RIM COLOUR", &Manu_Handler::RimsCustomization_ChangeRimColor_Btn);
  rimSwitch(menu.ChangeRim_Btn, "RIM MODELS", &Manu_Handler::RimsCustomization_ChangeRim_Btn);
  // The two option lists of the rim screen.
  for (auto* field : {&menu.ChangeRims_Bottom, &menu.ChangeRimsColor_Bottom}) (*field)->SetParent(rims, false);

  // Each screen's buy, remove and video buttons belong to that screen.
  const std::pair<engine::Ref<SceneObject>*, SceneObject*> owners[] = {
      {&menu.SaveColorData_Btn, menu.Paint_CustomizePanel.Get()},   {&menu.UnlockPaintReward_btn, menu.Paint_CustomizePanel.Get()},
      {&menu.SaveVinylsData_Btn, menu.Vinyl_CustomizePanel.Get()},  {&menu.UnlockVinylsReward_btn, menu.Vinyl_CustomizePanel.Get()},
      {&menu.SaveTiresData_Btn, menu.Tire_CustomizePanel.Get()},    {&menu.UnlockTiresReward_btn, menu.Tire_CustomizePanel.Get()},
      {&menu.SaveRimsData_Btn, menu.Rims_CustomizePanel.Get()},     {&menu.UnlockRimsReward_btn, menu.Rims_CustomizePanel.Get()},
      {&menu.SaveSpoilersData_Btn, menu.Spoiler_CustomizePanel.Get()}, {&menu.RemoveSpoilersData_Btn, menu.Spoiler_CustomizePanel.Get()},
      {&menu.SaveSkoopersData_Btn, menu.Skooper_CustomizePanel.Get()}, {&menu.RemoveSkoopersData_Btn, menu.Skooper_CustomizePanel.Get()},
  };
  // An empty field is skipped, so a button the menu lacks does not stop the rest. Once moved, a
  // button is hidden together with its screen, whatever its own state.
  for (const auto& [field, owner] : owners)
    if (SceneObject* o = field->Get()) o->SetParent(owner, false);
}

// --- inspection, the unlock celebration, the car's details --------------------------------------------------

void BuildInspection(Manu_Handler& menu) {
  // Both views hide the garage's screens, so they sit beside them.
  SceneObject* canvas = menu.GarageScreens->Parent();
  // Parented to the canvas, both views stay visible when GarageScreens is switched off.
  for (auto* field : {&menu.VehicleInspectPanel, &menu.VehicleUnlockedPanel}) (*field)->SetParent(canvas, false);

  SceneObject* inspect = ui::MakeSafeArea(menu.VehicleInspectPanel.Get(), "SafeArea");
  // Centred 130 from the right and 200 wide, which leaves a 30 margin.
  engine::Button* back = ui::MakeButton(inspect, "InspectVehicleBack_Btn", "BACK", ui::At({1.0f, 1.0f}, {-130.0f, -74.0f}, {200.0f, kPlateSize.y}), false);
  ui::KeepClear(back->Owner());
  ui::OnClick(*back, &menu, &Manu_Handler::InspectVehicleBack_Btn);
  engine::Text* hint = ui::MakeLabel(inspect, "Hint", "Drag to look around the car", ui::text_size::Caption,
                             ui::At({0.0f, 1.0f}, {354.0f, -74.0f}, {660.0f, 60.0f}), ui::palette::TextMuted);
  hint->alignment = engine::TextAlignment::MiddleLeft;
  ui::KeepClear(hint->Owner());

  SceneObject* unlocked = ui::MakeSafeArea(menu.VehicleUnlockedPanel.Get(), "SafeArea");
  engine::Image* banner = ui::MakeColumnPanel(unlocked, "UnlockedBanner", ui::At({0.5f, 0.0f}, {0.0f, 270.0f}, {}), ui::palette::HudPlate);
  ui::KeepClear(banner->Owner());
  PopIn(banner->Owner(), 0.35f);
  ui::MakeLabel(banner->Owner(), "Title", "NEW CAR UNLOCKED", ui::text_size::Heading, ui::Centered({}, {900.0f, 90.0f}), ui::palette::Accent, true);
  ui::MakeLabel(banner->Owner(), "Text", "It is yours to drive, paint and upgrade.", ui::text_size::Body, ui::Centered({}, {900.0f, 56.0f}));
  engine::Button* done = ui::MakeButton(banner->Owner(), "InspectVehicleBack_Btn", "CONTINUE", ui::Centered({}, ui::kButtonSize));
  // CONTINUE runs the same handler as the inspection's BACK, so that method has to serve as the
  // way out of both views.
  ui::OnClick(*done, &menu, &Manu_Handler::InspectVehicleBack_Btn);
}

void BuildMoreInfo(Manu_Handler& menu) {
  SceneObject* screen = menu.MoreInfoScreen.Get();
  SceneObject* safe = ui::MakeSafeArea(screen, "SafeArea");
  engine::Image* cardImage = ui::MakeColumnPanel(safe, "InfoCard", ui::At({1.0f, 0.5f}, {-24.0f - 330.0f, 0.0f}, {}));
  SceneObject* card = cardImage->Owner();
  ui::KeepClear(card);
  PopIn(card);
  // The component sits on an object under the screen, so it becomes active and inactive together
  // with it. The texts and pictures made below are stored in its fields and start without the
  // car's data.
  auto* info = engine::Eng().CreateObject("VehicleComplete_info", screen)->Add<VehicleComplete_info>();
  SceneObject* top = ui::MakeRect(card, "Pictures", ui::Centered({}, {560.0f, 110.0f}));
  // On the 560 wide strip the car covers 10 to 210 and the stars 354 to 546, so neither reaches
  // the other.
  info->vehicle_icon = ui::MakePicture(top, "vehicle_icon", "", ui::At({0.0f, 0.5f}, {110.0f, 0.0f}, {200.0f, 100.0f}));
  info->stars_icon = ui::MakePicture(top, "stars_icon", kStarsFilled[0], ui::At({1.0f, 0.5f}, {-110.0f, 0.0f}, {192.0f, 64.0f}));
  const Vec2 line{560.0f, 46.0f};
  info->name_Txt = ui::MakeLabel(card, "name_Txt", "", ui::text_size::Heading * 0.75f, ui::Centered({}, {560.0f, 64.0f}), ui::palette::Text, true);
  info->maker_Text = ui::MakeLabel(card, "maker_Text", "", ui::text_size::Caption, ui::Centered({}, line));
  info->classType_Txt = ui::MakeLabel(card, "classType_Txt", "", ui::text_size::Caption, ui::Centered({}, line), ui::palette::Accent);
  info->topSpeed_Txt = ui::MakeLabel(card, "topSpeed_Txt", "", ui::text_size::Caption, ui::Centered({}, line));
  info->maxTorque_Txt = ui::MakeLabel(card, "maxTorque_Txt", "", ui::text_size::Caption, ui::Centered({}, line));
  info->transmissionType_Txt = ui::MakeLabel(card, "transmissionType_Txt", "", ui::text_size::Caption, ui::Centered({}, line));
  info->mileage_Txt = ui::MakeLabel(card, "mileage_Txt", "", ui::text_size::Caption, ui::Centered({}, line));
  ui::OnClick(*ui::MakeButton(card, "VehicleMoreInfoBack_Btn", "BACK", ui::Centered({}, {300.0f, 110.0f}), false), &menu,
              &Manu_Handler::VehicleMoreInfoBack_Btn);
}

// --- the upgrade screen ------------------------------------------------------------------------------------

engine::Button* UpgradeTab(SceneObject* column, const char* name, const char* caption, const char* bonusName, engine::Text** bonus) {
  // Returns the tab's button and passes the bonus text back through the last parameter, which must
  // not be null. The bonus starts hidden; the caller stores it and binds the click.
  SceneObject* o = ui::MakeRect(column, name, ui::Centered({}, {360.0f, 130.0f}));
  o->Add<ui::PanelLook>();
  // The tab's own image is the selection frame: opaque white when chosen, clear otherwise.
  auto* frame = o->Add<engine::Image>(engine::Color::White);
  auto* button = o->Add<engine::Button>();
  button->targetGraphic = frame;
  button->normalColor = engine::Color::White;
  button->pressedColor = engine::Color{0.85f, 0.85f, 0.85f, 1.0f};
  button->disabledColor = engine::Color::White;  // the chosen tab is not pressable but shows fully
  // Two opposite tweens on one object, told apart by id: this one grows the tab to full size and
  // the next shrinks it back to 0.85. The second has playOnEnable off, since otherwise both would
  // drive the scale at once when the tab appears.
  o->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(0.85f, 0.85f, 1.0f), Vec3(1.0f), 0.3f, "UpgradesAnimation");
  o->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(1.0f), Vec3(0.85f, 0.85f, 1.0f), 0.2f, "UpgradesAnimation_Rewind")
      ->playOnEnable = false;
  // The face is 346 by 116 on a 360 by 130 tab, so 7 of the frame shows on every side. That strip
  // is what marks the chosen tab.
  SceneObject* face = ui::MakeRect(o, "Face", ui::Centered({}, {346.0f, 116.0f}));
  face->Add<ui::PanelLook>()->dropShadow = false;
  // The face lies over the button's own image, so it must let presses through to it.
  face->Add<engine::Image>(ui::palette::Panel)->raycastTarget = false;
  ui::MakeLabel(face, "Caption", caption, ui::text_size::Caption, ui::At({0.0f, 0.5f}, {120.0f, 0.0f}, {210.0f, 60.0f}), ui::palette::Text, true)
      ->alignment = engine::TextAlignment::MiddleLeft;
  *bonus = ui::MakeLabel(face, bonusName, "+2", ui::text_size::Body, ui::At({1.0f, 0.5f}, {-60.0f, 0.0f}, {100.0f, 60.0f}), ui::palette::Accent, true);
  (*bonus)->alignment = engine::TextAlignment::MiddleRight;
  (*bonus)->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(1.4f, 1.4f, 1.0f), Vec3(1.0f), 0.3f, "Bonus");
  (*bonus)->Owner()->Hide();
  return button;
}

// Builds the upgrade screen and the Upgrades_Manager behind it, then wires them together: prices,
// icon names and sound go in first, followed by the widgets the manager updates. The tabs and the
// UPGRADE button call the manager, while BACK calls the menu.
void BuildUpgrades(Manu_Handler& menu) {
  SceneObject* panel = menu.UpGradesPanel.Get();
  // Under the same parent as ToBeDisableDuringUpgrades but not inside it, so the main screen can
  // be switched off while this one shows.
  panel->SetParent(menu.GarageMainPanel.Get(), false);
  SceneObject* safe = ui::MakeSafeArea(panel, "SafeArea");
  Header(safe, menu, "UPGRADES", "UpGradesBack_Btn", "BACK", &Manu_Handler::UpGradesBack_Btn);

  // Done before the icon names are handed out below, so that they already refer to registered
  // textures.
  RegisterUpgradeIcons();
  // Created without a parent, so hiding the upgrade panel does not switch the manager off with it.
  auto* upgrades = engine::Eng().CreateObject("Upgrades_Manager")->Add<Upgrades_Manager>();
  const cars::UpgradePrices& prices = cars::LoadedContent().upgradePrices;
  upgrades->SpeedPrices = prices.speed;
  upgrades->AccelerationPrices = prices.acceleration;
  upgrades->HandlingPrices = prices.handling;
  upgrades->SpeedUpgrade_icon = kSpeedIcon;
  upgrades->AccelerationUpgrade_icon = kAccelerationIcon;
  upgrades->HandlingUpgrade_icon = kHandlingIcon;
  // The sound has its own object under the manager. Routing it to the "SFX" group puts it under
  // that group's settings in the mixer.
  auto* audio = engine::Eng().CreateObject("UpgradeSuccessAudio", upgrades->Owner())->Add<engine::AudioSource>();
  audio->clip = engine::Eng().GetService<engine::AudioClips>().Get("upgrade");
  audio->outputGroup = engine::Eng().GetService<engine::AudioMixers>().Main().FindGroup("SFX");
  upgrades->UpgradeSuccessAudio = audio;

  // The three kinds down the left.
  SceneObject* tabs = ui::MakeColumn(safe, "Kinds", ui::At({0.0f, 0.5f}, {24.0f + 180.0f, -30.0f}, {}), 20.0f)->Owner();
  ui::KeepClear(tabs);
  // Reused for all three tabs: each UpgradeTab call overwrites it, so the text has to be stored in
  // the manager before the next call.
  engine::Text* bonus = nullptr;
  engine::Button* speed = UpgradeTab(tabs, "SpeedUpgrade_Btn", "SPEED", "SpeedUpgradedValue_Text", &bonus);
  upgrades->SpeedUpgrade_Btn = speed;
  upgrades->SpeedUpgradedValue_Text = bonus;
  engine::Button* acceleration = UpgradeTab(tabs, "AccelerationUpgrade_Btn", "ACCEL", "AccelerationUpgradedValue_Text", &bonus);
  upgrades->AccelerationUpgrade_Btn = acceleration;
  upgrades->AccelerationUpgradedValue_Text = bonus;
  engine::Button* handling = UpgradeTab(tabs, "HandlingUpgrade_Btn", "HANDLING", "HandlingUpgradedValue_Text", &bonus);
  upgrades->HandlingUpgrade_Btn = handling;
  upgrades->HandlingUpgradedValue_Text = bonus;
  ui::OnClick(*speed, upgrades, &Upgrades_Manager::SelectSpeedUpgrade);
  ui::OnClick(*acceleration, upgrades, &Upgrades_Manager::SelectAccelerationUpgrade);
  ui::OnClick(*handling, upgrades, &Upgrades_Manager::SelectHandlingUpgrade);

  // The chosen kind on the right: its icon and stage, what the next stage does and costs.
  engine::Image* cardImage = ui::MakeColumnPanel(safe, "UpgradesMiddleScreen", ui::At({1.0f, 0.5f}, {-24.0f - 330.0f, -30.0f}, {}),
                                                 ui::palette::HudPlate);
  SceneObject* card = cardImage->Owner();
  ui::KeepClear(card);
  // The manager gets the whole card as well as the single widgets in it, so it can act on the card
  // as one object.
  upgrades->UpgradesMiddleScreen = card;
  engine::Text* price = ui::MakeLabel(card, "VehiclePrice_Text", "PERFORMANCE", ui::text_size::Caption, ui::Centered({}, {560.0f, 40.0f}),
                              ui::palette::TextMuted, true);
  // As with the tabs, the forward tween plays on enable and its rewind only when something starts
  // it by its id.
  price->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(0.8f, 0.8f, 1.0f), Vec3(1.0f), 0.3f, "PriceAnimation");
  price->Owner()
      ->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(1.0f), Vec3(0.8f, 0.8f, 1.0f), 0.2f, "PriceAnimation_Rewind")
      ->playOnEnable = false;
  upgrades->VehiclePrice_Text = price;

  SceneObject* stageRow = ui::MakeRect(card, "Stage", ui::Centered({}, {560.0f, 170.0f}));
  // Begins with the speed icon; the manager holds this image and the three icon names, which is
  // what it needs to swap the picture.
  engine::Image* icon = ui::MakePicture(stageRow, "Upgrades_iconHandler", kSpeedIcon, ui::At({0.0f, 0.5f}, {100.0f, 0.0f}, {150.0f, 150.0f}));
  icon->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(1.25f, 1.25f, 1.0f), Vec3(1.0f), 0.35f, "Pop");
  upgrades->Upgrades_iconHandler = icon;
  // The shine: a bright band that crosses the icon once.
  SceneObject* shine = ui::Hidden(ui::MakeRect(icon->Owner(), "Shine", ui::Centered({-60.0f, 0.0f}, {28.0f, 150.0f})));
  // The band lies on top of the icon and is only decoration, so it takes no presses.
  shine->Add<engine::Image>(engine::Color{1.0f, 1.0f, 1.0f, 0.55f})->raycastTarget = false;
  // The band is 28 wide and its centre travels from -60 to 60, so its edges reach 74 at most. That
  // stays within the 150 wide icon, which ends at 75, and no masking is needed.
  auto* sweep = shine->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Move, Vec3(-60.0f, 0.0f, 0.0f), Vec3(60.0f, 0.0f, 0.0f), 0.4f, "Shine");
  // The band hides itself after each pass, so it has to be shown again before the next one. The
  // Ref guards against the object being gone by then.
  engine::Ref<SceneObject> shineRef(shine);
  sweep->onComplete.AddListener([shineRef] {
    if (SceneObject* s = shineRef.Get()) s->Hide();
  });
  engine::Text* heading = ui::MakeLabel(stageRow, "StageHeading", "STAGE", ui::text_size::Caption, ui::At({1.0f, 0.5f}, {-150.0f, 58.0f}, {260.0f, 44.0f}),
                                ui::palette::TextMuted, true);
  // This field takes the tween, not the text: the word "STAGE" stays the same and only its
  // animation is needed later.
  upgrades->StageHeading =
      heading->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(1.3f, 1.3f, 1.0f), Vec3(1.0f), 0.3f, "StageHeading");
  engine::Text* stage = ui::MakeLabel(stageRow, "CurrentUpgradeStageValue_Text", "01", ui::text_size::Title * 0.7f,
                              ui::At({1.0f, 0.5f}, {-150.0f, -28.0f}, {260.0f, 100.0f}), ui::palette::Text, true);
  stage->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(1.3f, 1.3f, 1.0f), Vec3(1.0f), 0.3f, "Pop");
  upgrades->CurrentUpgradeStageValue_Text = stage;
  upgrades->UpgradesInfo_Text = ui::MakeLabel(card, "UpgradesInfo_Text", "", ui::text_size::Caption * 0.85f, ui::Centered({}, {560.0f, 80.0f}));

  // This block and UpgradedToMax below have the same 560 by 100 size and start in opposite states,
  // so one can take the other's place in the card.
  SceneObject* notMaxed = ui::MakeRect(card, "NotMaxedYet", ui::Centered({}, {560.0f, 100.0f}));
  upgrades->NotMaxedYet = notMaxed;
  engine::Image* infoBg = ui::MakePanel(notMaxed, "UpgradeInfo_Bg", ui::Centered({}, {520.0f, 96.0f}), ui::palette::Panel);
  infoBg->raycastTarget = false;
  upgrades->UpgradeInfo_Bg = infoBg->Owner();
  // Across the 520 wide background the text covers 10 to 380, the diamond 384 to 420 and the price
  // 424 to 512. The gaps are only 4, so a longer price needs the other two moved.
  upgrades->UpgradeBtninfo_Text = ui::MakeLabel(infoBg->Owner(), "UpgradeBtninfo_Text", "", ui::text_size::Caption,
                                        ui::At({0.0f, 0.5f}, {195.0f, 0.0f}, {370.0f, 60.0f}), ui::palette::Text, true);
  ui::MakeLabel(infoBg->Owner(), "Diamond", "\u25C6", ui::text_size::Caption, ui::At({1.0f, 0.5f}, {-118.0f, 0.0f}, {36.0f, 60.0f}), ui::palette::Accent, true);
  upgrades->UpgradingPrice = ui::MakeLabel(infoBg->Owner(), "UpgradingPrice", "", ui::text_size::Body, ui::At({1.0f, 0.5f}, {-52.0f, 0.0f}, {88.0f, 60.0f}),
                                   ui::palette::Accent, true);
  SceneObject* maxed = ui::Hidden(ui::MakeRect(card, "UpgradedToMax", ui::Centered({}, {560.0f, 100.0f})));
  upgrades->UpgradedToMax = maxed;
  ui::MakeLabel(maxed, "Caption", "FULLY UPGRADED", ui::text_size::Body, ui::Centered({}, {520.0f, 80.0f}), ui::palette::Highlight, true);
  // Made outside NotMaxedYet, so hiding that block does not hide the button; the manager gets the
  // button itself to control it.
  engine::Button* upgrade = ui::MakeButton(card, "UpgradeVehicleBtn", "UPGRADE", ui::Centered({}, {420.0f, 120.0f}));
  upgrades->UpgradeVehicleBtn = upgrade;
  ui::OnClick(*upgrade, upgrades, &Upgrades_Manager::UpgradeVehicle_Btn);
}

}  // namespace

// Builds the whole garage and returns the browser, which belongs to its scene object and must not
// be deleted by the caller. Meant to run once for a menu, as each call creates new cars, a new
// browser and another set of widgets.
VehicleSelection* AddGarageScreens(Manu_Handler& menu) {
  engine::Engine& e = engine::Eng();
  // Runs ahead of everything else, so the garage holder exists before any car or screen that may
  // need it.
  cars::EnsureGarageHolder();

  // The garage camera (its tag, its trigger body and its orbit come with the showroom) starts at
  // the main screen's zoom.
  if (SceneObject* cam = menu.GarageCam.Get())
    if (auto* camera = cam->Get<engine::Camera>()) camera->fieldOfView = Manu_Handler::kGarageFOV;

  // The browser comes before the screens because BuildGarageMain stores widgets in it and binds
  // buttons to it. Its cars are set before any of those buttons exist.
  auto* browser = e.CreateObject("VehicleSelection")->Add<VehicleSelection>();
  browser->Vehicles = BuildCars();
  browser->rewardedCarsIndex = cars::LoadedContent().rewardedCarsIndex;

  BuildGarageMain(menu, *browser);
  BuildHub(menu);
  BuildSubScreens(menu);
  BuildInspection(menu);
  BuildMoreInfo(menu);
  BuildUpgrades(menu);

  // The menu's garage button opens it.
  if (SceneObject* open = menu.Scroller_Garage_Panel ? menu.Scroller_Garage_Panel->FindDescendant("Garage_Btn") : nullptr)
    if (auto* button = open->Get<engine::Button>()) {
      // The button is made pressable only here, after all the screens it leads to have been built.
      // If the panel or the button is missing, the garage is still built and returned.
      button->interactable = true;
      ui::OnClick(*button, &menu, &Manu_Handler::Garage_Btn);
    }
  return browser;
}

}  // namespace backlot::content
