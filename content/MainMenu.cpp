/*
 * Builds the main menu in code: the main screen, the mode selection, two paged mission lists, the
 * settings, exit, rating and welcome screens, the closing fades and the music. Manu_Handler is the
 * shared hub: the builders store their panels in its fields, and most buttons call its methods. A
 * tap on a mission entry does two things in turn, telling the list which index was chosen and then
 * asking the menu to go to the scene. BuildMainMenu fixes the order, since some builders need what
 * an earlier one made, such as the rating component behind the RATE button.
 */
#include "content/AdsObject.h"
#include "content/CustomisationScreens.h"
#include "content/DailyRewardsPanel.h"
#include "content/LoaderPanel.h"
#include "content/MainMenuGarage.h"
#include "content/MenuPictures.h"
#include "content/ParkingMissions.h"
#include "content/Props.h"
#include "content/Scenery.h"
#include "content/Scenes.h"
#include "content/SettingsPanel.h"
#include "content/Showroom.h"
#include "content/StuntCourses.h"
#include "content/UiKit.h"
#include "garage/Garage_Customization.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Texture.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIRect.h"
#include "shell/EventsManagers.h"
#include "shell/ExitScript.h"
#include "shell/Manu_Handler.h"
#include "shell/MenuWidgets.h"
#include "shell/RateUsScreen.h"
#include "shell/SceneNames.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace backlot::content {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

// Sort orders of the menu's canvases: the main screen at the back, the full-screen screens above
// it in the order they can be opened over one another.
constexpr int kSelectionSort = 10;
constexpr int kListSort = 11;
constexpr int kSettingsSort = 12;
constexpr int kExitSort = 13;
constexpr int kRatePromptSort = 14;
constexpr int kStarPanelSort = 15;
constexpr int kDemoInfoSort = 16;
// Above the menu's other canvases, so the fade covers whichever screen is open. The loader's
// canvas sits higher still, at 100.
constexpr int kBlackoutSort = 20;

// Must stay equal to kColumns times two: the grid height in MakeListScreen and the two y values in
// EntryPlace both assume exactly two rows.
constexpr int kEntriesPerPage = 8;  // four across, two down
constexpr int kColumns = 4;
constexpr Vec2 kEntrySize{360.0f, 260.0f};
constexpr float kEntryGap = 24.0f;
constexpr Vec2 kPlateSize{200.0f, 100.0f};   // a wallet readout
constexpr Vec2 kCornerButton{170.0f, 90.0f};  // the main screen's buttons down the right edge
constexpr Vec2 kModeCard{380.0f, 230.0f};
constexpr float kClosingSeconds = 0.4f;  // a panel's closing variant, then DisAbleImg

// The background colour with its alpha set to 1, whatever the palette holds, so a screen behind it
// cannot show through. ClosingVeil lowers the alpha again on its own image.
const engine::Color kVeil{ui::palette::Background.r, ui::palette::Background.g, ui::palette::Background.b, 1.0f};

// A wallet readout: a plate with a small caption on the left and the value on the right.
engine::Text* Plate(SceneObject* parent, std::string plateName, std::string caption, std::string valueName,
                    Vec2 size = kPlateSize, float captionWidth = 44.0f) {
  engine::Image* plate = ui::MakePanel(parent, std::move(plateName), ui::Centered({}, size), ui::palette::HudPlate);
  plate->raycastTarget = false;
  ui::MakeLabel(plate->Owner(), "Caption", std::move(caption), ui::text_size::Caption,
        ui::At({0.0f, 0.5f}, {captionWidth * 0.5f + 8.0f, 0.0f}, {captionWidth, size.y - 20.0f}), ui::palette::Accent, true);
  // The two boxes are placed from opposite edges. For a plate 200 wide with a 44 caption, the
  // caption spans 8 to 52 and the value 56 to 188, so a wider caption takes its room from the
  // value.
  return ui::MakeLabel(plate->Owner(), std::move(valueName), "00", ui::text_size::Body,
               ui::At({1.0f, 0.5f}, {-(size.x - captionWidth - 16.0f) * 0.5f - 8.0f, 0.0f},
                      {size.x - captionWidth - 24.0f, size.y - 20.0f}),
               ui::palette::Text, true);
}

// Cash and diamonds from the garage singleton's copies, as a row of two plates.
SceneObject* WalletRow(SceneObject* parent, const ui::Place& place) {
  SceneObject* row = ui::MakeRow(parent, "ShowCash", place, 14.0f)->Owner();
  // ShowCash gets the two labels and fills them in. Until it does, they read "00".
  auto* show = row->Add<ShowCash>();
  show->cash_txt = Plate(row, "CashPlate", "$", "cash_txt");
  show->diamond_txt = Plate(row, "DiamondPlate", "\u25C6", "diamond_txt");
  return row;
}

// A button whose caption is set smaller than the kit's, for short buttons.
engine::Button* SmallCaption(engine::Button* button, float size = 30.0f) {
  // Does nothing when the button has no child called "Caption". The same button is returned so the
  // call can wrap ui::MakeButton.
  if (SceneObject* caption = button->Owner()->FindChild("Caption")) caption->Get<engine::Text>()->fontSize = size;
  return button;
}

// A full-screen screen of its own: an opaque backdrop (nothing behind shows or takes taps) and a
// safe area for its content.
SceneObject* Screen(std::string name, int sortOrder, SceneObject** safe) {
  // Returns the root, still visible, and writes the safe area through `safe`, which must not be
  // null. Callers that want the screen closed at the start wrap the call in ui::Hidden. The
  // backdrop is made first so that the content is drawn over it.
  SceneObject* root = ui::MakeCanvas(std::move(name), sortOrder);
  ui::MakeBackdrop(root, "Backdrop", kVeil);
  *safe = ui::MakeSafeArea(root, "SafeArea");
  return root;
}

// A card that sizes to its column and keeps clear of the adverts.
SceneObject* Card(SceneObject* parent, std::string name) {
  // No size is given because the column panel grows with the rows added to it.
  engine::Image* card = ui::MakeColumnPanel(parent, std::move(name), ui::Centered({}, {}));
  ui::KeepClear(card->Owner());
  return card->Owner();
}

// An entrance on a card: it grows in, restarted by PlayAnimations.
void PopIn(SceneObject* o, float seconds = 0.25f) {
  // The depth scale stays at 1; just width and height grow, from 92 percent to full size.
  o->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(0.92f, 0.92f, 1.0f), Vec3(1.0f), seconds, "ScaleIn");
}

// The closing variant of a panel: a veil that fades in over kClosingSeconds, then DisAbleImg.
DisbaleEnableImg* ClosingVeil(SceneObject* parent, std::string name, bool exitPanel, bool settingsPanel) {
  SceneObject* veil = ui::MakeFill(parent, std::move(name));
  auto* image = veil->Add<engine::Image>(kVeil);
  // Starts clear, matching the fade's first value, so the veil does not flash opaque when it is
  // shown.
  image->color.a = 0.0f;
  auto* close = veil->Add<DisbaleEnableImg>();
  // The two flags tell the shared closing component which panel it serves. The exit screen passes
  // true and false, the settings screen false and true.
  close->isExitPanel = exitPanel;
  close->isSettingsPanel = settingsPanel;
  // The veil names itself as the object to disable, so it is gone again once its fade has ended.
  close->ObjectToDisbale = veil;
  auto* fade = veil->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Fade, Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f),
                                                 kClosingSeconds, "ScaleOut");
  // The listener holds a Ref, not the raw pointer. If the component is destroyed before the fade
  // completes, Get returns null and the callback does nothing.
  engine::Ref<DisbaleEnableImg> closer(close);
  fade->onComplete.AddListener([closer] {
    if (DisbaleEnableImg* c = closer.Get()) c->DisAbleImg();
  });
  // Left hidden with its fade prepared; the menu holds the veil and shows it when the panel
  // closes.
  veil->Hide();
  return close;
}

// An OK button that closes `panel` through DisbaleEnableImg.
void OkCloses(SceneObject* card, SceneObject* panel) {
  // The component sits on the panel, not on the card, so OK takes away the backdrop or veil
  // together with the card.
  auto* close = panel->Add<DisbaleEnableImg>();
  close->ObjectToDisbale = panel;
  ui::OnClick(*ui::MakeButton(card, "DisAbleImg", "OK", ui::Centered({}, {ui::kButtonSize.x, 120.0f})), close,
              &DisbaleEnableImg::DisAbleImg);
}

// Shows which page of a list is in view ("1 / 2"), beside the list's title.
class PageCounter : public engine::Component {
 public:
  // A Ref, so a counter that outlives its swiper keeps its last text instead of reading a dead
  // object.
  engine::Ref<Page_Swiper> swiper;
  void OnFrame() override {
    const Page_Swiper* s = swiper.Get();
    auto* text = Owner()->Get<engine::Text>();
    // CurrentPage counts from zero, hence the added one: page 0 of 2 reads "1 / 2". The text is
    // rewritten on each frame, so a swipe needs no notification.
    if (s && text) text->text = fmt::format("{} / {}", s->CurrentPage() + 1, s->pageCount);
  }
};

// --- the main screen ---------------------------------------------------------------------------------

void BuildMainScreen(Manu_Handler& menu, RateUsScreen& rate) {
  // `rate` must exist before this runs, because the RATE button is bound to it here.
  SceneObject* canvas = ui::MakeCanvas("MenuCanvas");
  SceneObject* safe = ui::MakeSafeArea(canvas, "MenuSafeArea");

  SceneObject* topBar = ui::MakeFill(safe, "MainTopBar_Panel");
  menu.MainTopBar_Panel = topBar;
  // The animated bar is a child of the panel, so the menu can switch MainTopBar_Panel on and off
  // and treat the bar's entrance separately.
  SceneObject* bar = ui::MakeFill(topBar, "TopBarAnimation");
  menu.TopBarAnimation = bar;
  // The canvas group lets a single fade carry the title, the wallet and the corner buttons
  // together.
  bar->Add<engine::CanvasGroup>();
  bar->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Fade, Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), 0.35f, "FadeIn");

  engine::Text* title = ui::MakeLabel(bar, "Title", "BACKLOT", ui::text_size::Heading, ui::At({0.0f, 1.0f}, {270.0f, -84.0f}, {480.0f, 110.0f}),
                              ui::palette::Text, true);
  ui::KeepClear(title->Owner());

  // The wallet along the top right, clear of a medium rectangle in the top left on every shape.
  // 190 + 200 + 200 + 140 units and three gaps: its right end 24 units from the edge.
  SceneObject* wallet = ui::MakeRow(bar, "Wallet", ui::At({1.0f, 1.0f}, {-410.0f, -74.0f}, {}), 14.0f)->Owner();
  ui::KeepClear(wallet);
  menu.NumberofUnlockedCars = Plate(wallet, "CarsPlate", "CARS", "NumberofUnlockedCars", {190.0f, kPlateSize.y}, 96.0f);
  menu.TotalCash = Plate(wallet, "CashPlate", "$", "TotalCash");
  menu.TotalDiamond = Plate(wallet, "DiamondPlate", "\u25C6", "TotalDiamond");
  engine::Button* coins = SmallCaption(ui::MakeButton(wallet, "RewardCoins", "+100", ui::Centered({}, {140.0f, kPlateSize.y})), 40.0f);
  menu.RewardCoins = coins;

  // The round buttons down the right edge.
  // Four buttons down the right edge (rate, settings, exit and the reward calendar's), under the wallet.
  SceneObject* corner = ui::MakeColumn(bar, "CornerButtons", ui::At({1.0f, 1.0f}, {-109.0f, -352.0f}, {}), 16.0f)->Owner();
  ui::KeepClear(corner);
  engine::Ref<RateUsScreen> rateRef(&rate);
  ui::OnClick(*SmallCaption(ui::MakeButton(corner, "ShowRateUs", "RATE", ui::Centered({}, kCornerButton), false)), rateRef,
              &RateUsScreen::ShowRateUs);
  ui::OnClick(*SmallCaption(ui::MakeButton(corner, "Settings_Btn", "SETTINGS", ui::Centered({}, kCornerButton), false)), &menu,
              &Manu_Handler::Settings_Btn);
  ui::OnClick(*SmallCaption(ui::MakeButton(corner, "Exit_Btn", "EXIT", ui::Centered({}, kCornerButton), false)), &menu,
              &Manu_Handler::Exit_Btn);

  // PLAY and the garage along the bottom.
  SceneObject* scroller = ui::MakeFill(safe, "Scroller_Garage_Panel");
  menu.Scroller_Garage_Panel = scroller;
  SceneObject* row = ui::MakeRow(scroller, "MainActions", ui::At({0.5f, 0.0f}, {0.0f, 180.0f}, {}), 40.0f)->Owner();
  ui::KeepClear(row);
  engine::Button* garage = ui::MakeButton(row, "Garage_Btn", "GARAGE", ui::Centered({}, {380.0f, ui::kButtonSize.y}), false);
  garage->interactable = false;  // the garage screens come later
  menu.anim = ui::MakeLabel(garage->Owner(), "anim", "1", ui::text_size::Caption, ui::At({1.0f, 1.0f}, {-34.0f, -30.0f}, {52.0f, 44.0f}),
                    ui::palette::Accent, true);
  if (auto* caption = garage->Owner()->FindChild("Caption")) {  // left of the badge
    // Makes room for the badge. On the 380-wide button the caption now spans 30 to 290 and the
    // badge 320 to 372, so they do not overlap.
    caption->Get<engine::UIRect>()->anchoredPosition.x = -30.0f;
    caption->Get<engine::UIRect>()->sizeDelta.x = 260.0f;
  }
  ui::OnClick(*ui::MakeButton(row, "GoToEventSelection", "PLAY", ui::Centered({}, ui::kButtonSize)), &menu,
              &Manu_Handler::GoToEventSelection);

  // What the start-up found wrong with the store, in the player's words: a line above the
  // actions and a toast.
  const std::string notice = engine::Eng().GetService<engine::PrefService>().TakeMenuNotice();
  if (!notice.empty()) {
    engine::Text* line = ui::MakeLabel(scroller, "StoreNotice", notice, ui::text_size::Caption,
                               ui::At({0.5f, 0.0f}, {0.0f, 330.0f}, {1200.0f, 56.0f}), ui::palette::Accent);
    ui::KeepClear(line->Owner());
    // The toast is brief, while the line above the actions stays for as long as its panel is
    // shown.
    engine::Eng().GetService<engine::Toast>().Show(notice, 6.0f);
  }

  // The garage's screens: named, empty and hidden until the garage is built.
  SceneObject* garageScreens = ui::Hidden(ui::MakeFill(canvas, "GarageScreens"));
  menu.GarageScreens = garageScreens;
  // Makes a full-size, empty, hidden object and returns it, so a field can be filled in the same
  // line.
  auto screen = [&](SceneObject* parent, const char* name) { return ui::Hidden(ui::MakeFill(parent, name)); };
  menu.GarageMainPanel = screen(garageScreens, "GarageMainPanel");
  menu.MainGarageAnim = screen(garageScreens, "MainGarageAnim");
  menu.GarageTopBarToDisbale = screen(garageScreens, "GarageTopBarToDisbale");
  // The customisation panels and save buttons hang under this one, so hiding it takes them with it
  // whatever their own state.
  SceneObject* custom = screen(garageScreens, "CustomizationPanel");
  menu.CustomizationPanel = custom;
  menu.Paint_CustomizePanel = screen(custom, "Paint_CustomizePanel");
  menu.Tire_CustomizePanel = screen(custom, "Tire_CustomizePanel");
  menu.Vinyl_CustomizePanel = screen(custom, "Vinyl_CustomizePanel");
  SceneObject* rimsPanel = screen(custom, "Rims_CustomizePanel");
  menu.Rims_CustomizePanel = rimsPanel;
  menu.ChangeRims_Bottom = screen(rimsPanel, "ChangeRims_Bottom");
  menu.ChangeRimsColor_Bottom = screen(rimsPanel, "ChangeRimsColor_Bottom");
  menu.Spoiler_CustomizePanel = screen(custom, "Spoiler_CustomizePanel");
  menu.Skooper_CustomizePanel = screen(custom, "Skooper_CustomizePanel");
  menu.Smoke_CustomizePanel = screen(custom, "Smoke_CustomizePanel");
  // Pairs of a field's address and an object name, which the loop body turns into hidden objects.
  // The first pair names its type and the others take it over, so the fields listed here must
  // share one type.
  for (auto [field, name] : {std::pair{&menu.SaveColorData_Btn, "SaveColorData_Btn"}, {&menu.SaveRimsData_Btn, "SaveRimsData_Btn"},
                             {&menu.SaveVinylsData_Btn, "SaveVinylsData_Btn"}, {&menu.SaveTiresData_Btn, "SaveTiresData_Btn"},
                             {&menu.SaveSpoilersData_Btn, "SaveSpoilersData_Btn"},
                             {&menu.RemoveSpoilersData_Btn, "RemoveSpoilersData_Btn"},
                             {&menu.SaveSkoopersData_Btn, "SaveSkoopersData_Btn"},
                             {&menu.RemoveSkoopersData_Btn, "RemoveSkoopersData_Btn"},
                             {&menu.ChangeRimColor_Btn, "ChangeRimColor_Btn"}, {&menu.ChangeRim_Btn, "ChangeRim_Btn"},
                             {&menu.UnlockVinylsReward_btn, "UnlockVinylsReward_btn"},
                             {&menu.UnlockPaintReward_btn, "UnlockPaintReward_btn"},
                             {&menu.UnlockRimsReward_btn, "UnlockRimsReward_btn"},
                             {&menu.UnlockTiresReward_btn, "UnlockTiresReward_btn"}})
    *field = screen(custom, name);
  // The spoiler and skooper buttons get an icon and a text as separate children, because the menu
  // has a field for each.
  SceneObject* spoilerBtn = screen(custom, "Spoiler_Btn");
  menu.Spoiler_Btn = spoilerBtn;
  menu.SpoilerBtn_icon = ui::MakeRect(spoilerBtn, "SpoilerBtn_icon", {})->Add<engine::Image>();
  menu.SpoilerBtn_Text = ui::MakeRect(spoilerBtn, "SpoilerBtn_Text", {})->Add<engine::Text>();
  SceneObject* skooperBtn = screen(custom, "Skooper_Btn");
  menu.Skooper_Btn = skooperBtn;
  menu.SkooperBtn_icon = ui::MakeRect(skooperBtn, "SkooperBtn_icon", {})->Add<engine::Image>();
  menu.SkooperBtn_Text = ui::MakeRect(skooperBtn, "SkooperBtn_Text", {})->Add<engine::Text>();
  menu.VehicleUnlockedPanel = screen(garageScreens, "VehicleUnlockedPanel");
  menu.VehicleInspectPanel = screen(garageScreens, "VehicleInspectPanel");
  menu.MoreInfoScreen = screen(garageScreens, "MoreInfoScreen");
  menu.UpGradesPanel = screen(garageScreens, "UpGradesPanel");
  menu.ToBeDisableDuringUpgrades = screen(garageScreens, "ToBeDisableDuringUpgrades");
}

// --- the mode selection ----------------------------------------------------------------------------------

engine::Button* ModeCard(SceneObject* parent, std::string name, std::string caption, std::string detail) {
  engine::Button* b = ui::MakeButton(parent, std::move(name), std::move(caption), ui::Centered({}, kModeCard));
  // The caption moves up to leave room for the detail line. Measured from the card's centre, the
  // caption covers -5 to 65 and the detail -70 to -20, with 15 units between them.
  if (auto* c = b->Owner()->FindChild("Caption")) c->Get<engine::UIRect>()->anchoredPosition.y = 30.0f;
  if (auto* c = b->Owner()->FindChild("Caption")) c->Get<engine::UIRect>()->sizeDelta.y = 70.0f;
  ui::MakeLabel(b->Owner(), "Detail", std::move(detail), ui::text_size::Caption, ui::Centered({0.0f, -45.0f}, {kModeCard.x - 40.0f, 50.0f}),
        ui::palette::TextOnAccent);
  PopIn(b->Owner());
  return b;
}

// The counts come from the loaded data and are used just for wording: the two card details and the
// notice about the locked chase.
void BuildSelection(Manu_Handler& menu, int parkingCount, int stuntCount) {
  SceneObject* safe = nullptr;
  SceneObject* root = ui::Hidden(Screen("EventsSelectionCanvas", kSelectionSort, &safe));
  menu.EventsSelectionCanvas = root;

  // The row holds the wallet alone: 200 + 14 + 200 is 414, and half of that plus a margin of 24
  // gives the offset of 231.
  SceneObject* top = ui::MakeRow(safe, "TopRow", ui::At({1.0f, 1.0f}, {-231.0f, -74.0f}, {}), 14.0f)->Owner();
  ui::KeepClear(top);
  WalletRow(top, ui::Centered({}, {}));

  SceneObject* block = ui::MakeColumn(safe, "Modes", ui::Centered({0.0f, -20.0f}, {}), 24.0f)->Owner();
  ui::KeepClear(block);
  // As wide as a row of cards below it: twice 380 and a gap of 24 make 784.
  ui::MakeLabel(block, "Title", "CHOOSE A MODE", ui::text_size::Heading, ui::Centered({}, {784.0f, 90.0f}), ui::palette::Text, true);
  SceneObject* rowA = ui::MakeRow(block, "RowA", ui::Centered({}, {}), 24.0f)->Owner();
  SceneObject* rowB = ui::MakeRow(block, "RowB", ui::Centered({}, {}), 24.0f)->Owner();
  ui::OnClick(*ModeCard(rowA, "ParkingEvents_Btn", "PARKING", fmt::format("{} missions", parkingCount)), &menu,
              &Manu_Handler::ParkingEvents_Btn);
  ui::OnClick(*ModeCard(rowA, "StuntsEvents_Btn", "STUNTS", fmt::format("{} courses", stuntCount)), &menu,
              &Manu_Handler::StuntsEvents_Btn);
  // Free ride and the police chase open the same city scene name through different handlers. The
  // name is bound to the button when it is built.
  ui::OnClick(*ModeCard(rowB, "GoToGameplay_Gameplay_City", "FREE RIDE", "The open city"), &menu, &Manu_Handler::GoToGameplay,
              std::string(kCityScene));
  engine::Button* chase = ModeCard(rowB, "PoliceChaseMode_Gameplay_City", "POLICE CHASE", "Outrun the police");
  ui::OnClick(*chase, &menu, &Manu_Handler::PoliceChaseMode, std::string(kCityScene));
  // Nothing here decides whether the chase is locked. The button stays wired either way, and the
  // menu is given the lock icon and the warning panel to show or hide.
  menu.PoliceChase_Lockicon =
      ui::MakePicture(chase->Owner(), "PoliceChase_Lockicon", kLock, ui::At({1.0f, 1.0f}, {-40.0f, -40.0f}, {56.0f, 56.0f}))->Owner();

  ui::OnClick(*ui::MakeButton(safe, "EventSelectionBack_Btn", "BACK", ui::At({0.0f, 0.0f}, {160.0f, 100.0f}, ui::kSmallButtonSize), false),
              &menu, &Manu_Handler::EventSelectionBack_Btn);

  // The notice in front of the selection while the chase is locked.
  SceneObject* warning = ui::Hidden(ui::MakeFill(root, "PoliceChaseWarningPanel"));
  menu.PoliceChaseWarningPanel = warning;
  warning->Add<engine::Image>(kVeil);
  SceneObject* card = Card(ui::MakeSafeArea(warning, "SafeArea"), "WarningCard");
  PopIn(card);
  ui::MakeLabel(card, "Title", "POLICE CHASE LOCKED", ui::text_size::Heading, ui::Centered({}, {900.0f, 90.0f}), ui::palette::Accent, true);
  ui::MakeLabel(card, "Text", fmt::format("Finish all {} stunt courses to open the police chase.", stuntCount), ui::text_size::Body,
        ui::Centered({}, {900.0f, 110.0f}));
  // Closes just the warning and leaves the selection behind it open.
  OkCloses(card, warning);
}

// --- the mission lists -------------------------------------------------------------------------------------

struct ListEntry {
  // These point at parts of the entry MakeEntry has created in the scene. The struct owns nothing
  // and is a temporary: the lists copy the pointers they need.
  engine::Button* button;
  engine::Text* number;
  engine::Image* lock;
  engine::Image* star;
  engine::Text* detail;  // child 4: the reward (parking) or the best time (stunts)
  engine::Button* rewarded;
};

// One entry: a card button whose children are, in this order, the number, the lock, the star, the
// name, the detail line and the unlock-by-video button (the parking list finds it as child 5).
ListEntry MakeEntry(SceneObject* grid, int number, const std::string& name, std::string_view starSprite, Vec2 starSize,
                    const std::string& detailName, const std::string& detail, Vec2 at) {
  // The object's name keeps the zero-based index, while the label on the card shows one more:
  // Mission_0 displays 1.
  SceneObject* o = ui::MakeRect(grid, fmt::format("Mission_{}", number), ui::Centered(at, kEntrySize));
  o->Add<ui::PanelLook>();
  auto* face = o->Add<engine::Image>(engine::Color::White);
  auto* button = o->Add<engine::Button>();
  button->targetGraphic = face;
  // Four looks come from one face image: the button tints it, so the image itself is plain white.
  button->normalColor = ui::palette::Secondary;
  button->pressedColor = ui::palette::SecondaryPressed;
  button->disabledColor = ui::palette::Panel;
  PopIn(o);
  const float w = kEntrySize.x, h = kEntrySize.y;
  ListEntry e{};
  e.button = button;
  // The order of creation fixes the child indices: number 0, lock 1, star 2, name 3, detail 4,
  // unlock button 5. A new child has to go after the unlock button, or the lookups by index hit
  // the wrong part.
  e.number = ui::MakeLabel(o, "Number", std::to_string(number + 1), ui::text_size::Heading, ui::At({0.0f, 1.0f}, {60.0f, -48.0f}, {100.0f, 76.0f}),
                   ui::palette::Text, true);
  e.lock = ui::MakePicture(o, "Lock", kLock, ui::At({1.0f, 1.0f}, {-52.0f, -50.0f}, {72.0f, 72.0f}));
  // The caller picks the sprite and its size, because parking shows a square star and the stunts a
  // picture three times as wide as it is high.
  e.star = ui::MakePicture(o, "Star", starSprite, ui::At({0.5f, 1.0f}, {0.0f, -96.0f}, starSize));
  // From the bottom: the detail line, the name, then the unlock button where the star goes on a
  // reached entry, below the number.
  ui::MakeLabel(o, "Name", name, 28.0f, ui::At({0.5f, 0.0f}, {0.0f, 88.0f}, {w - 24.0f, 40.0f}), ui::palette::Text);
  e.detail = ui::MakeLabel(o, detailName, detail, ui::text_size::Caption, ui::At({0.5f, 0.0f}, {0.0f, 40.0f}, {w - 30.0f, 40.0f}),
                   ui::palette::TextMuted);
  // On a 260-high card the centre is 141 from the bottom, so the button covers 111 to 171. The
  // name ends at 108 and the number begins at 174, which leaves 3 units on either side; a taller
  // button would overlap them.
  e.rewarded = ui::MakeButton(o, "rewardedLevelBtn", "WATCH TO OPEN", ui::At({0.5f, 0.0f}, {0.0f, h - 119.0f}, {260.0f, 60.0f}));
  if (auto* c = e.rewarded->Owner()->FindChild("Caption")) c->Get<engine::Text>()->fontSize = ui::text_size::Caption * 0.8f;
  return e;
}

// What a list builder needs back from MakeListScreen: the hidden root to give to the menu, and the
// grids to fill. Entry i goes into grids[i / kEntriesPerPage].
struct ListScreen {
  SceneObject* root;
  SceneObject* pages;
  std::vector<SceneObject*> grids;  // one per page
};

// A list screen: the wallet and BACK along the top, the title, and the pages of entries.
template <typename Back>
ListScreen MakeListScreen(Manu_Handler& menu, const char* name, const char* title, int count, const char* backName, Back back) {
  SceneObject* safe = nullptr;
  SceneObject* root = ui::Hidden(Screen(name, kListSort, &safe));
  // The pages first: the header drawn after them stays in front of the pages' clear surfaces.
  ListScreen s{root, ui::MakeFill(safe, "Pages"), {}};
  // Wallet 414, gap 14 and BACK 200 add up to 628; half of that and the margin of 24 give the
  // offset of 338.
  SceneObject* top = ui::MakeRow(safe, "TopRow", ui::At({1.0f, 1.0f}, {-338.0f, -74.0f}, {}), 14.0f)->Owner();
  ui::KeepClear(top);
  WalletRow(top, ui::Centered({}, {}));
  ui::OnClick(*ui::MakeButton(top, backName, "BACK", ui::Centered({}, {200.0f, kPlateSize.y}), false), &menu, back);
  engine::Text* heading = ui::MakeLabel(safe, "Title", title, ui::text_size::Heading, ui::At({0.0f, 1.0f}, {330.0f, -74.0f}, {600.0f, 100.0f}),
                                ui::palette::Text, true);
  heading->alignment = engine::TextAlignment::MiddleLeft;
  ui::KeepClear(heading->Owner());

  auto* swiper = s.pages->Add<Page_Swiper>();
  // Rounds up: 8 entries need one page, 9 need two. An empty list still gets one page, so the
  // swiper has something to show.
  const int pageCount = count > 0 ? (count + kEntriesPerPage - 1) / kEntriesPerPage : 1;
  swiper->pageCount = pageCount;
  // With a single page there is nothing to count, so the label is left out.
  if (pageCount > 1) {
    engine::Text* pageLabel = ui::MakeLabel(safe, "PageLabel", "", ui::text_size::Body, ui::At({0.0f, 1.0f}, {720.0f, -74.0f}, {160.0f, 100.0f}),
                                    ui::palette::TextMuted, true);
    ui::KeepClear(pageLabel->Owner());
    pageLabel->Owner()->Add<PageCounter>()->swiper = swiper;
  }
  // Four cards of 360 and three gaps of 24 make 1512; two rows of 260 and one gap make 544.
  // EntryPlace uses the same sizes, measured from the grid's centre.
  const float gridWidth = kColumns * kEntrySize.x + (kColumns - 1) * kEntryGap;
  const float gridHeight = 2.0f * kEntrySize.y + kEntryGap;
  for (int p = 0; p < pageCount; ++p) {
    SceneObject* page = ui::MakeFill(s.pages, fmt::format("page_{}", p));
    auto* rect = page->Get<engine::UIRect>();
    // Anchors are fractions of the parent, so page 1 runs from 1.0 to 2.0 and lies directly to the
    // right of page 0.
    rect->SetAnchors({static_cast<float>(p), 0.0f}, {static_cast<float>(p + 1), 1.0f});  // one screen width each
    // Clear, but it takes the finger: a swipe may start anywhere on the page in view.
    page->Add<engine::Image>(engine::Color{0.0f, 0.0f, 0.0f, 0.0f});
    // Pages and grids are appended in the same loop, so index p means the same page in both lists.
    swiper->pages.push_back(page);
    SceneObject* grid = ui::MakeRect(page, "Grid", ui::Centered({0.0f, -60.0f}, {gridWidth, gridHeight}));
    ui::KeepClear(grid);
    s.grids.push_back(grid);
  }
  return s;
}

// Turns a list index into an offset from the centre of its page's grid. Index 10 is slot 2 on the
// second page: column 2, top row, so x = (2 - 1.5) * 384 = 192 and y = 0.5 * 284 = 142. Slots fill
// from left to right, then the lower row.
Vec2 EntryPlace(int i) {
  const int slot = i % kEntriesPerPage;
  const int col = slot % kColumns, rowIndex = slot / kColumns;
  const float x = (static_cast<float>(col) - (kColumns - 1) * 0.5f) * (kEntrySize.x + kEntryGap);
  const float y = (rowIndex == 0 ? 0.5f : -0.5f) * (kEntrySize.y + kEntryGap);
  return {x, y};
}

void BuildParkingList(Manu_Handler& menu) {
  const auto& missions = LoadedParkingMissions();
  const int count = static_cast<int>(missions.size());
  ListScreen s = MakeListScreen(menu, "ParkingEventsPanel", "PARKING", count, "ParkingEventsBack_Btn", &Manu_Handler::ParkingEventsBack_Btn);
  menu.ParkingEventsPanel = s.root;
  // Lives under the list's hidden root, so it is active together with the screen it serves.
  auto* list = engine::Eng().CreateObject("ParkingEventsManager", s.root)->Add<ParkingEventsManager>();
  list->EmptyStar = std::string(kEmptyStar);
  list->FilledStar = std::string(kFilledStar);
  for (int i = 0; i < count; ++i) {
    const ParkingMissionLayout& m = missions[static_cast<size_t>(i)];
    // Integer division picks the page and EntryPlace the spot on it, so entries 0 to 7 fill the
    // first grid and entry 8 opens the second.
    ListEntry e = MakeEntry(s.grids[static_cast<size_t>(i / kEntriesPerPage)], i, m.name, kEmptyStar, {96.0f, 96.0f}, "Reward",
                            fmt::format("${}  +{} gems", m.cash, m.diamond), EntryPlace(i));
    // The last slot is null and e.rewarded is not passed on: this list reaches the unlock button
    // as child 5 of the entry. The order of the values must follow the fields of the list's
    // mission struct.
    list->missions.push_back({e.number, e.button, e.lock, e.star, nullptr});
    // The selection is registered before the scene change, so the chosen index is in place when
    // the parking scene is asked for. Keep the two in this order.
    ui::OnClick(*e.button, list, &ParkingEventsManager::SelectParkingEvent, i);
    ui::OnClick(*e.button, &menu, &Manu_Handler::GoToGameplay, std::string(kParkingScene));
  }
}

// Works like the parking list, but returns its manager because the menu keeps a pointer to it.
StuntsEventsManager* BuildStuntsList(Manu_Handler& menu) {
  const auto& courses = LoadedStuntCourses();
  const int count = static_cast<int>(courses.size());
  ListScreen s = MakeListScreen(menu, "StuntsEventsPanel", "STUNTS", count, "StuntsEventsBack_Btn", &Manu_Handler::StuntsEventsBack_Btn);
  menu.StuntsEventsPanel = s.root;
  auto* list = engine::Eng().CreateObject("StuntsEventsManager", s.root)->Add<StuntsEventsManager>();
  // The list holds the set of star pictures, and an entry has one image to show one of them. New
  // entries start with the first.
  for (std::string_view sprite : kStarsFilled) list->Stars_Filled.emplace_back(sprite);
  for (int i = 0; i < count; ++i) {
    const StuntCourseLayout& c = courses[static_cast<size_t>(i)];
    // "Best: 00:00" is a placeholder text; e.detail goes to the list so the line can be replaced.
    ListEntry e = MakeEntry(s.grids[static_cast<size_t>(i / kEntriesPerPage)], i, c.name, kStarsFilled[0], {192.0f, 64.0f},
                            "BestTime", "Best: 00:00", EntryPlace(i));
    // The order differs from the parking list: the detail line comes third, and the unlock button
    // is passed directly rather than found by index.
    list->missions.push_back({e.number, e.button, e.detail, e.lock, e.star, e.rewarded});
    ui::OnClick(*e.button, list, &StuntsEventsManager::SelectStuntsEvent, i);
    ui::OnClick(*e.button, &menu, &Manu_Handler::GoToGameplay, std::string(kStuntsScene));
  }
  return list;
}

// --- settings, exit, the rate prompt, the first-visit page ---------------------------------------------------

void BuildSettings(Manu_Handler& menu) {
  SceneObject* safe = nullptr;
  SceneObject* root = ui::Hidden(Screen("Settings_Panel", kSettingsSort, &safe));
  menu.Settings_Panel = root;
  // The header is a separate object from the card so that the menu can switch it on its own when
  // the screen opens.
  SceneObject* header = ui::MakeFill(safe, "Settings_TopBar_ToEnable");
  menu.Settings_TopBar_ToEnable = header;
  // The card (AddSettingsContent below) carries the screen's title; the header holds the way back.
  engine::Button* back = ui::MakeButton(header, "Settings_Back", "BACK", ui::At({1.0f, 1.0f}, {-130.0f, -74.0f}, {200.0f, kPlateSize.y}), false);
  ui::KeepClear(back->Owner());
  ui::OnClick(*back, &menu, &Manu_Handler::Settings_Back);
  // Put on the root after the safe area, so the veil is drawn over both the header and the card as
  // it fades in.
  menu.Settings_TopBar_ToDisable = ClosingVeil(root, "Settings_TopBar_ToDisable", false, true)->Owner();
  AddSettingsContent(safe);  // the card between the header and the screen's foot
}

void BuildExit(Manu_Handler& menu) {
  SceneObject* safe = nullptr;
  SceneObject* root = ui::Hidden(Screen("Exit_Panel", kExitSort, &safe));
  menu.Exit_Panel = root;
  SceneObject* card = Card(safe, "ExitPanel_TopBar_ToEnable");
  // The card itself is the part the menu enables on opening, so it also carries the entrance.
  menu.ExitPanel_TopBar_ToEnable = card;
  PopIn(card);
  ui::MakeLabel(card, "Title", "LEAVE THE GAME?", ui::text_size::Heading, ui::Centered({}, {800.0f, 90.0f}), ui::palette::Text, true);
  SceneObject* row = ui::MakeRow(card, "Answers", ui::Centered({}, {}), 40.0f)->Owner();
  ui::OnClick(*ui::MakeButton(row, "Exit_No", "STAY", ui::Centered({}, {340.0f, ui::kButtonSize.y})), &menu, &Manu_Handler::Exit_No);
  ui::OnClick(*ui::MakeButton(row, "Exit_Yes", "QUIT", ui::Centered({}, {340.0f, ui::kButtonSize.y}), false), &menu, &Manu_Handler::Exit_Yes);
  // The same closing pattern as in the settings, with the exit flag set instead.
  menu.ExitPanel_TopBar_ToDisbale = ClosingVeil(root, "ExitPanel_TopBar_ToDisbale", true, false)->Owner();
}

RateUsScreen* BuildRatePrompt(Manu_Handler& menu) {
  // The prompt carries the star panel's component; the star panel is a screen of its own, opened
  // from the top bar whether the prompt is up or not.
  SceneObject* safe = nullptr;
  // Hidden unless the menu's visit count brings it up (a rated game leaves it so).
  SceneObject* prompt = ui::Hidden(Screen("RateUsScreen", kRatePromptSort, &safe));
  menu.RateUsScreen = prompt;
  auto* rate = prompt->Add<RateUsScreen>();
  SceneObject* card = Card(safe, "PromptCard");
  PopIn(card);
  ui::MakeLabel(card, "Title", "ENJOYING BACKLOT?", ui::text_size::Heading, ui::Centered({}, {900.0f, 90.0f}), ui::palette::Text, true);
  ui::MakeLabel(card, "Text", "A rating in the store helps us build more cars and courses.", ui::text_size::Body,
        ui::Centered({}, {900.0f, 110.0f}));
  SceneObject* row = ui::MakeRow(card, "Answers", ui::Centered({}, {}), 40.0f)->Owner();
  ui::OnClick(*ui::MakeButton(row, "RateNow", "RATE NOW", ui::Centered({}, {360.0f, ui::kButtonSize.y})), &menu, &Manu_Handler::RateNow);
  ui::OnClick(*ui::MakeButton(row, "RateLater", "LATER", ui::Centered({}, {360.0f, ui::kButtonSize.y}), false), &menu,
              &Manu_Handler::RateLater);

  SceneObject* starsSafe = nullptr;
  SceneObject* panel = ui::Hidden(Screen("rateUsPanel", kStarPanelSort, &starsSafe));
  rate->rateUsPanel = panel;
  // The store page's address is copied into the component here, so it comes from one place,
  // Manu_Handler.
  rate->RateUS = Manu_Handler::ProductPage();
  SceneObject* starsCard = Card(starsSafe, "StarsCard");
  ui::MakeLabel(starsCard, "Title", "HOW DO YOU LIKE IT?", ui::text_size::Heading, ui::Centered({}, {900.0f, 90.0f}), ui::palette::Text, true);
  SceneObject* stars = ui::MakeRow(starsCard, "Stars", ui::Centered({}, {}), 20.0f)->Owner();
  engine::Ref<RateUsScreen> rateRef(rate);
  for (int i = 0; i < 5; ++i) {
    SceneObject* o = ui::MakeRect(stars, fmt::format("RateStar_{}", i), ui::Centered({}, {140.0f, 140.0f}));
    auto* face = o->Add<engine::Image>();
    face->sprite = std::string(kRateStarEmpty);
    auto* b = o->Add<engine::Button>();
    b->targetGraphic = face;
    // Stars report a zero-based index from 0 to 4. The filled pictures are appended in the same
    // order, so starsImages[i] lies on the star that reports i.
    ui::OnClick(*b, rateRef, &RateUsScreen::RateStar, i);
    // The empty star stays on the button as its face; the filled one is a hidden child on top of
    // it with the same size. Showing it marks the star without touching the button.
    rate->starsImages.push_back(ui::Hidden(ui::MakePicture(o, fmt::format("starsImages_{}", i), kRateStarFilled, ui::Centered({}, {140.0f, 140.0f}))->Owner()));
  }
  rate->okayButton = ui::MakeButton(starsCard, "okayButton", "OK", ui::Centered({}, ui::kButtonSize));
  PopIn(rate->okayButton->Owner());
  // Returned so that BuildMainScreen can wire its RATE button to the same component.
  return rate;
}

void BuildDemoInfo(Manu_Handler& menu) {
  SceneObject* safe = nullptr;
  SceneObject* root = ui::Hidden(Screen("DemoInfo", kDemoInfoSort, &safe));
  menu.DemoInfo = root;
  SceneObject* card = Card(safe, "DemoCard");
  PopIn(card);
  // Small enough to step out of a medium rectangle's way on every screen shape.
  ui::MakeLabel(card, "Title", "WELCOME TO BACKLOT", ui::text_size::Heading, ui::Centered({}, {980.0f, 80.0f}), ui::palette::Text, true);
  ui::MakeLabel(card, "Modes", "Park in the bay. Race the stunt clock.", ui::text_size::Body, ui::Centered({}, {980.0f, 56.0f}));
  ui::MakeLabel(card, "City", "Roam the city, or outrun the police.", ui::text_size::Body, ui::Centered({}, {980.0f, 56.0f}));
  // Passes the root instead of the card, so the opaque backdrop disappears too and the menu can be
  // used.
  OkCloses(card, root);
}

void BuildBlackout(Manu_Handler& menu) {
  // No safe area here: the black image sits on the canvas root, so it reaches the screen's edges.
  SceneObject* root = ui::MakeCanvas("BlackoutAnim", kBlackoutSort);
  auto* black = root->Add<engine::Image>(engine::Color{0.0f, 0.0f, 0.0f, 1.0f});
  // Taps pass through the black image, so the screen below responds while the fade still runs.
  black->raycastTarget = false;
  auto* blackout = root->Add<Anim_Blackout>();
  // Runs from opaque to clear, the reverse of ClosingVeil: it uncovers the menu instead of
  // covering a panel.
  auto* fade = root->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Fade, Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f), 0.5f, "FadeOut");
  // Held as a Ref for the same reason as in ClosingVeil: the callback must do nothing if the
  // component has gone.
  engine::Ref<Anim_Blackout> self(blackout);
  fade->onComplete.AddListener([self] {
    if (Anim_Blackout* b = self.Get()) b->DisableObject();
  });
  root->Hide();
  menu.BlackoutAnim = root;
}

void BuildMusic() {
  SceneObject* o = engine::Eng().CreateObject("Music_Handler");
  auto* handler = o->Add<Music_Handler>();
  // One looping source serves the menu. It gets no clip here; the handler has both the source and
  // the list of tunes to choose from.
  auto* music = engine::Eng().CreateObject("Music", o)->Add<engine::AudioSource>();
  music->loop = true;
  music->outputGroup = engine::Eng().GetService<engine::AudioMixers>().Main().FindGroup("Music");
  handler->Music = music;
  auto& clips = engine::Eng().GetService<engine::AudioClips>();
  // The position in this list is the tune's index in Music_Clips: menu 0, parking 1, gameplay 2.
  // Append new tunes at the end to keep those numbers.
  for (const char* tune : {"music_menu", "music_parking", "music_gameplay"}) handler->Music_Clips.push_back(clips.Get(tune));
}

}  // namespace

void BuildMainMenu(engine::Scene&) {
  engine::Engine& e = engine::Eng();
  AddAdsObject();
  // Registered before the screens are built, because they refer to pictures by name, such as kLock
  // and kEmptyStar.
  RegisterMenuPictures(e.GetService<engine::Textures>());
  LoadingManager& loader = AddLoader();
  (void)loader;

  // Made early and kept in a local, since AddCustomisationScreens needs it near the end.
  auto* garage = e.CreateObject("Garage_Customization")->Add<Garage_Customization>();
  SceneObject* controller = e.CreateObject("Manu_Handler");
  auto* menu = controller->Add<Manu_Handler>();

  // The showroom is built first but connected later, once AddGarageScreens has returned the car
  // browser that its buttons ask.
  const Showroom room = AddShowroom(*menu);
  // Comes before the main screen, which takes the component by reference. Sort orders, not the
  // order of these calls, decide which canvas is in front.
  RateUsScreen* rate = BuildRatePrompt(*menu);
  BuildMainScreen(*menu, *rate);
  BuildSelection(*menu, static_cast<int>(LoadedParkingMissions().size()), static_cast<int>(LoadedStuntCourses().size()));
  BuildParkingList(*menu);
  menu->stuntsEventsManager = BuildStuntsList(*menu);
  BuildSettings(*menu);
  BuildExit(*menu);
  BuildDemoInfo(*menu);
  BuildBlackout(*menu);
  // The showroom's zones and door buttons ask the car browser for the car on show.
  ConnectShowroom(room, *AddGarageScreens(*menu));
  AddCustomisationScreens(*menu, *garage);
  // The reward calendar over the menu's screens (it opens by itself when a reward waits); its
  // button joins the top bar's column of corner buttons.
  SceneObject* topBar = menu->MainTopBar_Panel.Get();
  // Two parents up from the top bar is the menu canvas, past the safe area, so the calendar is
  // attached to the full screen. The corner column lies inside TopBarAnimation and is not a direct
  // child, hence the search through descendants.
  AddDailyRewards(topBar->Parent()->Parent(), topBar->FindDescendant("CornerButtons"));
  // Looked up by name, so if no such button was added the resizing is skipped.
  if (SceneObject* open = topBar->FindDescendant("OpenDailyRewards")) {
    open->Get<engine::UIRect>()->sizeDelta = kCornerButton;  // the size of the column's others
    // The caption has its own rectangle and needs the new size as well, or its text would be laid
    // out for the old one.
    if (SceneObject* caption = open->FindChild("Caption")) caption->Get<engine::UIRect>()->sizeDelta = kCornerButton;
    SmallCaption(open->Get<engine::Button>());
  }
  BuildMusic();
  e.CreateObject("ExitScript")->Add<ExitScript>();
}

}  // namespace backlot::content
