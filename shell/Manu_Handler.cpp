/*
 * Drives the main menu by showing and hiding scene objects from named button handlers. Enabling
 * the menu publishes it, counts the visit and fills the car count; the start step then wakes the
 * screens once and clears the police chase flag, and the frame step refreshes the wallet, advances
 * the camera zoom and lifts an advert's audio pause. Ways into gameplay go through GoToGameplay,
 * which asks for an interstitial and hands over to LoadingManager. What must outlast the menu,
 * such as the rating counter and the chosen mode, is kept in the preference store.
 */
#include "shell/Manu_Handler.h"

#include "garage/GarageScreens.h"
#include "modes/ModeController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/storage/Prefs.h"
#include "platform/system/Application.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Toast.h"
#include "services/AdsManager.h"
#include "services/AppOpenAdManager.h"
#include "services/RewardedAdLoader.h"
#include "shell/EventsManagers.h"
#include "shell/LoadingManager.h"
#include "shell/PrefKeys.h"
#include "shell/Splash.h"
#include "shell/Wallet.h"

#include <string>

namespace backlot {

engine::Ref<Manu_Handler> Manu_Handler::instance;

namespace {

// Both helpers skip an empty reference, so a screen that is not set in the scene is passed over
// instead of being dereferenced.
void Show(const engine::Ref<engine::SceneObject>& o) {
  if (engine::SceneObject* p = o.Get()) p->Show();
}
void Hide(const engine::Ref<engine::SceneObject>& o) {
  if (engine::SceneObject* p = o.Get()) p->Hide();
}

}  // namespace

// A result of 0 also opens the police chase, since a stored count of 0 or more is never below it.
int Manu_Handler::StuntsMissionCount() const {
  const StuntsEventsManager* list = stuntsEventsManager.Get();
  return list ? static_cast<int>(list->missions.size()) : 0;
}

std::string Manu_Handler::ProductPage() {
  auto& app = engine::Eng().GetService<engine::Application>();
  return std::string(engine::Application::StoreAddress()) + "/store/apps/details?id=" + app.Identifier();
}

// The namespace qualifier is needed because inside the class this method's name hides the free
// function that does the work.
void Manu_Handler::PlayAnimations(engine::SceneObject* parent) { backlot::PlayAnimations(parent, DAnimations); }

// --- enable and start ----------------------------------------------------------------------------

void Manu_Handler::OnEnable() {
  instance = this;
  // Before the scope operator C++ looks up only namespaces and types, so this names the class
  // GarageScreens and not the member of the same name.
  GarageScreens::menuController = this;
  engine::PrefStore& store = engine::Prefs();
  // The count is seeded before it is read further down, so a new install shows 1 car in both
  // texts.
  if (!store.Has(keys::TotalUnlockedCars)) store.Set(keys::TotalUnlockedCars, 1);
  RatePromptCheck();
  if (store.Get(keys::DemoInfo) == 0) {
    Show(DemoInfo);
    PlayAnimations(DemoInfo.Get());
    // The flag is stored as soon as the panel opens, not when it is closed, so leaving the game
    // with the panel still up does not bring it back.
    store.Set(keys::DemoInfo, 1);
  } else {
    Hide(DemoInfo);
  }
  const std::string cars = std::to_string(store.Get(keys::TotalUnlockedCars));
  if (engine::Text* t = NumberofUnlockedCars.Get()) t->text = cars;
  if (engine::Text* t = anim.Get()) t->text = cars;
}

void Manu_Handler::OnStart() {
  PlayAnimations(MainTopBar_Panel.Get());
  if (engine::Button* coins = RewardCoins.Get()) {
    // The listener holds a Ref instead of a bare this, so a click that arrives after the menu is
    // gone finds nothing and does nothing.
    engine::Ref<Manu_Handler> self(this);
    coins->onClick.AddListener([self] {
      if (Manu_Handler* m = self.Get()) m->RewardedCoins();
    });
  }
  WarmUpScreens();
  // PoliceChaseMode sets this flag before it leaves the menu. Clearing it on each start keeps a
  // finished chase from carrying over into the next mode the player picks.
  engine::Prefs().Set(keys::PoliceChaseGameplay, 0);
  // Only a splash that ran in this run leaves the flag; a menu opened directly asks for nothing.
  if (SplashRun* run = Splash::Run()) {
    if (run->isFirstTimeAppOpenShow)
      if (AppOpenAdManager* appOpen = AppOpenAdManager::instance.Get()) appOpen->ShowAppOpenAd();
    // Cleared even when there is no app-open manager to ask, so one splash run leads to one
    // request at most and a later return to the menu makes none.
    run->isFirstTimeAppOpenShow = false;
  }
}

void Manu_Handler::WarmUpScreens() {
  // Every screen is active once, so its components run their own enable and start steps; only
  // the main top bar stays up.
  for (auto* screen : {&GarageScreens, &MainTopBar_Panel, &GarageMainPanel, &CustomizationPanel, &Paint_CustomizePanel,
                       &Vinyl_CustomizePanel, &Rims_CustomizePanel, &Spoiler_CustomizePanel, &Skooper_CustomizePanel,
                       &Smoke_CustomizePanel, &VehicleInspectPanel, &VehicleUnlockedPanel, &MoreInfoScreen,
                       &EventsSelectionCanvas, &Settings_Panel, &Tire_CustomizePanel})
    Show(*screen);
  // The settings and tyre panels are absent from this second list because they are hidden
  // separately below. The top bar is hidden with the others and then shown again, so a screen
  // added to the first list also needs a Hide in one of the two places.
  for (auto* screen : {&GarageScreens, &MainTopBar_Panel, &GarageMainPanel, &CustomizationPanel, &Paint_CustomizePanel,
                       &Vinyl_CustomizePanel, &Rims_CustomizePanel, &Spoiler_CustomizePanel, &Skooper_CustomizePanel,
                       &Smoke_CustomizePanel, &VehicleInspectPanel, &VehicleUnlockedPanel, &EventsSelectionCanvas,
                       &MoreInfoScreen})
    Hide(*screen);
  Show(MainTopBar_Panel);
  Hide(Settings_Panel);
  Hide(Tire_CustomizePanel);
}

// Runs on each enable, so coming back to the menu counts as a visit too. With a limit of 2, the
// first two visits raise the counter to 1 and 2 and keep the prompt hidden; the third makes it 3
// and shows it. The counter keeps rising after that, so the prompt returns on each visit until
// RateLater resets it or RateNow ends it.
void Manu_Handler::RatePromptCheck() {
  engine::PrefStore& store = engine::Prefs();
  // The presence of the key decides, not its value; once it exists the counter is no longer
  // touched.
  if (store.Has(keys::GameRated)) return;
  const int counter = store.Get(keys::RatingCounter) + 1;
  store.Set(keys::RatingCounter, counter);
  if (counter > kRatePromptVisits) {
    Show(RateUsScreen);
    PlayAnimations(RateUsScreen.Get());
  } else {
    Hide(RateUsScreen);
  }
}

void Manu_Handler::OnFrame() {
  // The balances are read again each frame, so code that pays or spends needs no call into the
  // menu to update the texts.
  if (engine::Text* t = TotalCash.Get()) t->text = wallet::FormatBalance(wallet::Cash());
  if (engine::Text* t = TotalDiamond.Get()) t->text = wallet::FormatBalance(wallet::Diamonds());
  // Called on each frame because the zoom moves by a fixed step per frame; the other garage code
  // only sets its target.
  StartFOVLerp();

  if (interstitialPauseHeld_) {
    AdsManager* ads = AdsManager::instance.Get();
    const bool overlayUp = ads && ads->adLoadingBG && ads->adLoadingBG->ActiveInHierarchy();
    // FindService may come back empty, and a missing network then counts as no advert on screen.
    // Both tests must fail before the sound returns, which covers the loading overlay as well as
    // the advert itself.
    auto* network = engine::Eng().FindService<engine::ads::AdNetwork>();
    const bool advertUp = network && network->FullScreen().has_value();
    if (!overlayUp && !advertUp) {
      interstitialPauseHeld_ = false;
      engine::Eng().GetService<engine::AudioListenerState>().SetPaused(false);
    }
  }
}

// The hold is set without knowing whether an advert will really appear. If neither overlay nor
// advert is up by the next OnFrame, that frame releases it again. Without an AdsManager nothing is
// asked for and no hold is taken.
void Manu_Handler::AskInterstitial() {
  AdsManager* ads = AdsManager::instance.Get();
  if (!ads) return;
  ads->_ShowInterstitialAd();
  interstitialPauseHeld_ = true;
}

// --- modes -------------------------------------------------------------------------------------

void Manu_Handler::GoToGameplay(const std::string& SceneName) {
  // The advert is requested before the scene change begins. If the scene has no LoadingManager,
  // the request is still made but the menu stays where it is.
  AskInterstitial();
  if (LoadingManager* loader = LoadingManager::instance.Get()) loader->LoadScene(SceneName);
}

void Manu_Handler::PoliceChaseMode(const std::string& SceneName) {
  // With ten stunt missions, a stored count of 9 opens the warning and returns with the flag
  // untouched, while 10 goes on to the chase.
  if (engine::Prefs().Get(keys::TotalUnlockedEvents_Stunts) < StuntsMissionCount()) {
    Show(PoliceChaseWarningPanel);
    PlayAnimations(PoliceChaseWarningPanel.Get());
    return;
  }
  // Stored before the load starts, because the preference outlives this scene while the menu's own
  // fields do not.
  engine::Prefs().Set(keys::PoliceChaseGameplay, 1);
  GoToGameplay(SceneName);
}

void Manu_Handler::GoToEventSelection() {
  AskInterstitial();
  Show(EventsSelectionCanvas);
  Hide(MainTopBar_Panel);
  // This is the same condition as in PoliceChaseMode, turned round. Change both together, or the
  // lock symbol will disagree with what the button does. The symbol is only hidden here, so the
  // scene has to supply it visible.
  if (engine::Prefs().Get(keys::TotalUnlockedEvents_Stunts) >= StuntsMissionCount()) Hide(PoliceChase_Lockicon);
  Hide(PoliceChaseWarningPanel);
}

void Manu_Handler::EventSelectionBack_Btn() {
  Show(MainTopBar_Panel);
  Show(TopBarAnimation);
  Hide(EventsSelectionCanvas);
}

// The list takes the place of the mode selection, and its back handler reverses the swap. Each of
// the two plays the animations of the screen coming up; the parking pair below works the same way.
void Manu_Handler::StuntsEvents_Btn() {
  Show(StuntsEventsPanel);
  Hide(EventsSelectionCanvas);
  PlayAnimations(StuntsEventsPanel.Get());
}

void Manu_Handler::StuntsEventsBack_Btn() {
  Show(EventsSelectionCanvas);
  Hide(StuntsEventsPanel);
  PlayAnimations(EventsSelectionCanvas.Get());
}

void Manu_Handler::ParkingEvents_Btn() {
  Show(ParkingEventsPanel);
  Hide(EventsSelectionCanvas);
  PlayAnimations(ParkingEventsPanel.Get());
}

void Manu_Handler::ParkingEventsBack_Btn() {
  Show(EventsSelectionCanvas);
  Hide(ParkingEventsPanel);
  PlayAnimations(EventsSelectionCanvas.Get());
}

// --- settings and exit -----------------------------------------------------------------------------
// The closing variants of the top bar end their animation in DisbaleEnableImg.DisAbleImg, which
// hides the panel and brings the main screen back.

void Manu_Handler::Settings_Btn() {
  Show(Settings_TopBar_ToEnable);
  Show(Settings_Panel);
  Hide(GarageScreens);
  Hide(Scroller_Garage_Panel);
  Hide(MainTopBar_Panel);
  // The closing bar is put away on opening so that showing it in Settings_Back is a real change
  // from hidden to visible.
  Hide(Settings_TopBar_ToDisable);
}

// Only the two bars are swapped here. Settings_Panel must stay up for now, since hiding it at once
// would cut off the closing animation.
void Manu_Handler::Settings_Back() {
  Show(Settings_TopBar_ToDisable);
  Hide(Settings_TopBar_ToEnable);
}

void Manu_Handler::Exit_Btn() {
  Show(Exit_Panel);
  Show(ExitPanel_TopBar_ToEnable);
  Hide(Scroller_Garage_Panel);
  Hide(MainTopBar_Panel);
}

// Works like Settings_Back: the closing bar is shown, and Exit_Panel is left for the end of its
// animation to hide.
void Manu_Handler::Exit_No() {
  Show(ExitPanel_TopBar_ToDisbale);
  Hide(ExitPanel_TopBar_ToEnable);
}

void Manu_Handler::Exit_Yes() { engine::Eng().GetService<engine::Application>().Quit(); }

// --- coins for a video -------------------------------------------------------------------------------

void Manu_Handler::RewardedCoins() {
  AdsManager* ads = AdsManager::instance.Get();
  RewardedAdLoader* loader = ads ? ads->rewardedLoader.Get() : nullptr;
  // A missing manager, a missing loader and a video not yet loaded all end in the same toast, so
  // the button gives an answer in each case.
  if (!loader || !loader->adisLoaded) {
    VideoNotAvailable();
    return;
  }
  // Both callbacks are static and hold no pointer to the menu, so they stay valid if it is
  // destroyed while the video plays. The cash is added in GetCoins alone, not when the video is
  // requested.
  loader->ShowRewardedVideo(&Manu_Handler::GetCoins, &Manu_Handler::VideoNotAvailable);
}

void Manu_Handler::GetCoins() { wallet::AddCash(kCoinsForVideo); }

void Manu_Handler::VideoNotAvailable() {
  engine::Eng().GetService<engine::Toast>().Show(kNoVideo, kToastSeconds, engine::ToastPosition::Bottom);
}

// --- rate prompt ---------------------------------------------------------------------------------------

void Manu_Handler::RateNow() {
  // Choosing to rate is what counts, as nothing here learns whether a rating was given. Storing
  // the key first means RatePromptCheck stays quiet from now on, whatever happens on the store
  // page.
  engine::Prefs().Set(keys::GameRated, 1);
  engine::Eng().GetService<engine::Application>().OpenUrl(ProductPage());
}

void Manu_Handler::RateLater() {
  // Starting again from 0 gives two quiet visits before the prompt returns on the third.
  engine::Prefs().Set(keys::RatingCounter, 0);
  Hide(RateUsScreen);
}

// --- wiring --------------------------------------------------------------------------------------------

void Manu_Handler::BindHandlers(engine::HandlerTable& table) {
  table.Add("GoToGameplay", &Manu_Handler::GoToGameplay);
  table.Add("PoliceChaseMode", &Manu_Handler::PoliceChaseMode);
  table.Add("GoToEventSelection", &Manu_Handler::GoToEventSelection);
  table.Add("EventSelectionBack_Btn", &Manu_Handler::EventSelectionBack_Btn);
  table.Add("StuntsEvents_Btn", &Manu_Handler::StuntsEvents_Btn);
  table.Add("StuntsEventsBack_Btn", &Manu_Handler::StuntsEventsBack_Btn);
  table.Add("ParkingEvents_Btn", &Manu_Handler::ParkingEvents_Btn);
  table.Add("ParkingEventsBack_Btn", &Manu_Handler::ParkingEventsBack_Btn);
  table.Add("Settings_Btn", &Manu_Handler::Settings_Btn);
  table.Add("Settings_Back", &Manu_Handler::Settings_Back);
  table.Add("Exit_Btn", &Manu_Handler::Exit_Btn);
  table.Add("Exit_Yes", &Manu_Handler::Exit_Yes);
  table.Add("Exit_No", &Manu_Handler::Exit_No);
  table.Add("RewardedCoins", &Manu_Handler::RewardedCoins);
  table.Add("RateNow", &Manu_Handler::RateNow);
  table.Add("RateLater", &Manu_Handler::RateLater);
  GarageScreensBindHandlers(table);
}

// The texts repeat the members' spelling exactly, odd forms such as ToDisbale included. Tidying
// one of them would break whatever looks the reference up by that name.
void Manu_Handler::ListReferences(engine::ReferenceList& refs) {
  refs.Add("RewardCoins", RewardCoins);
  refs.Add("TotalCash", TotalCash);
  refs.Add("TotalDiamond", TotalDiamond);
  refs.Add("NumberofUnlockedCars", NumberofUnlockedCars);
  refs.Add("anim", anim);
  refs.Add("GarageScreens", GarageScreens);
  refs.Add("MainTopBar_Panel", MainTopBar_Panel);
  refs.Add("TopBarAnimation", TopBarAnimation);
  refs.Add("Scroller_Garage_Panel", Scroller_Garage_Panel);
  refs.Add("Exit_Panel", Exit_Panel);
  refs.Add("ExitPanel_TopBar_ToEnable", ExitPanel_TopBar_ToEnable);
  refs.Add("ExitPanel_TopBar_ToDisbale", ExitPanel_TopBar_ToDisbale);
  refs.Add("GarageTopBarToDisbale", GarageTopBarToDisbale);
  refs.Add("Settings_Panel", Settings_Panel);
  refs.Add("Settings_TopBar_ToEnable", Settings_TopBar_ToEnable);
  refs.Add("Settings_TopBar_ToDisable", Settings_TopBar_ToDisable);
  refs.Add("BlackoutAnim", BlackoutAnim);
  refs.Add("CustomizationPanel", CustomizationPanel);
  refs.Add("GarageMainPanel", GarageMainPanel);
  refs.Add("MainGarageAnim", MainGarageAnim);
  refs.Add("VehicleUnlockedPanel", VehicleUnlockedPanel);
  refs.Add("VehicleInspectPanel", VehicleInspectPanel);
  refs.Add("Paint_CustomizePanel", Paint_CustomizePanel);
  refs.Add("Tire_CustomizePanel", Tire_CustomizePanel);
  refs.Add("Vinyl_CustomizePanel", Vinyl_CustomizePanel);
  refs.Add("Rims_CustomizePanel", Rims_CustomizePanel);
  refs.Add("Spoiler_CustomizePanel", Spoiler_CustomizePanel);
  refs.Add("Skooper_CustomizePanel", Skooper_CustomizePanel);
  refs.Add("Smoke_CustomizePanel", Smoke_CustomizePanel);
  refs.Add("ChangeRims_Bottom", ChangeRims_Bottom);
  refs.Add("ChangeRimsColor_Bottom", ChangeRimsColor_Bottom);
  refs.Add("UpGradesPanel", UpGradesPanel);
  refs.Add("ToBeDisableDuringUpgrades", ToBeDisableDuringUpgrades);
  refs.Add("StuntsEventsPanel", StuntsEventsPanel);
  refs.Add("ParkingEventsPanel", ParkingEventsPanel);
  refs.Add("PoliceChaseWarningPanel", PoliceChaseWarningPanel);
  refs.Add("PoliceChase_Lockicon", PoliceChase_Lockicon);
  refs.Add("RateUsScreen", RateUsScreen);
  refs.Add("SaveColorData_Btn", SaveColorData_Btn);
  refs.Add("SaveRimsData_Btn", SaveRimsData_Btn);
  refs.Add("SaveVinylsData_Btn", SaveVinylsData_Btn);
  refs.Add("SaveTiresData_Btn", SaveTiresData_Btn);
  refs.Add("SaveSpoilersData_Btn", SaveSpoilersData_Btn);
  refs.Add("RemoveSpoilersData_Btn", RemoveSpoilersData_Btn);
  refs.Add("SaveSkoopersData_Btn", SaveSkoopersData_Btn);
  refs.Add("RemoveSkoopersData_Btn", RemoveSkoopersData_Btn);
  refs.Add("ChangeRimColor_Btn", ChangeRimColor_Btn);
  refs.Add("ChangeRim_Btn", ChangeRim_Btn);
  refs.Add("Spoiler_Btn", Spoiler_Btn);
  refs.Add("Skooper_Btn", Skooper_Btn);
  refs.Add("SpoilerBtn_icon", SpoilerBtn_icon);
  refs.Add("SkooperBtn_icon", SkooperBtn_icon);
  refs.Add("SpoilerBtn_Text", SpoilerBtn_Text);
  refs.Add("SkooperBtn_Text", SkooperBtn_Text);
  refs.Add("EventsSelectionCanvas", EventsSelectionCanvas);
  refs.Add("MoreInfoScreen", MoreInfoScreen);
  refs.Add("DemoInfo", DemoInfo);
  refs.Add("vehicle", vehicle);
  refs.Add("rims", rims);
  refs.Add("spoiler", spoiler);
  refs.Add("skooper", skooper);
  refs.Add("smoke", smoke);
  refs.Add("RendererCam", RendererCam);
  refs.Add("GarageCam", GarageCam);
  refs.Add("CarUnlockedCam", CarUnlockedCam);
  refs.Add("UnlockVinylsReward_btn", UnlockVinylsReward_btn);
  refs.Add("UnlockPaintReward_btn", UnlockPaintReward_btn);
  refs.Add("UnlockRimsReward_btn", UnlockRimsReward_btn);
  refs.Add("UnlockTiresReward_btn", UnlockTiresReward_btn);
  refs.Add("DAnimations", DAnimations);
}

}  // namespace backlot
