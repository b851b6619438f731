/*
 * Drives two mission lists, parking and stunts, from the progress in the preference store. On
 * start each list marks its entries as reached or locked, then shows a watch-a-video button on the
 * first locked one. Pressing that button offers a rewarded video; once it is watched, the mission
 * is stored as both selected and unlocked, and its scene is loaded. The lists run the same steps
 * with their own keys and scenes, and differ in how stars and best times are shown. The stored
 * progress is the index of the last unlocked mission, not a count.
 */
#include "shell/EventsManagers.h"

#include "garage/Garage_Customization.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Toast.h"
#include "services/AdsManager.h"
#include "services/RewardedAdLoader.h"
#include "shell/LoadingManager.h"
#include "shell/PrefKeys.h"
#include "shell/SceneNames.h"

#include <fmt/format.h>

namespace backlot {

namespace {

// Counted from zero, so this is the sixth child; reordering the children of an entry's button
// breaks the lookup in ParkingEventsManager::OnStart.
constexpr size_t kRewardedChild = 5;  // the unlock-by-video button's place under a parking entry
constexpr float kToastSeconds = 3.0f;

// The overloads switch the whole owning object and not just the component, so its children go with
// it. An empty reference is skipped.
void SetShown(const engine::Ref<engine::Image>& image, bool shown) {
  if (engine::Image* i = image.Get()) i->Owner()->SetActive(shown);
}
void SetShown(const engine::Ref<engine::Text>& text, bool shown) {
  if (engine::Text* t = text.Get()) t->Owner()->SetActive(shown);
}
void SetShown(const engine::Ref<engine::Button>& button, bool shown) {
  if (engine::Button* b = button.Get()) b->Owner()->SetActive(shown);
}
// Changes only whether the button can be pressed; it stays visible.
void SetInteractable(const engine::Ref<engine::Button>& button, bool on) {
  if (engine::Button* b = button.Get()) b->interactable = on;
}

// The list's colours come from the garage singleton; without it the entries keep theirs.
void Colour(const engine::Ref<engine::Image>& lock, const engine::Ref<engine::Text>& number, bool reached) {
  const Garage_Customization* garage = Garage_Customization::instance.Get();
  if (!garage) return;
  if (engine::Image* l = lock.Get())
    l->color = reached ? garage->CustomizationBtn_ImgEnabledColor : garage->CustomizationBtn_ImgDisabledColor;
  if (engine::Text* n = number.Get())
    n->color = reached ? garage->CustomizationBtn_TxtEnabledColor : garage->CustomizationBtn_TxtDisabledColor;
}

void SetSprite(const engine::Ref<engine::Image>& image, const std::string& sprite) {
  if (engine::Image* i = image.Get()) i->sprite = sprite;
}

// The animation is looked for on the button's own object; a button without one is passed over.
void RestartButtonAnimation(const engine::Ref<engine::Button>& button) {
  if (engine::Button* b = button.Get())
    if (auto* a = b->Owner()->Get<engine::TweenAnimation>()) a->Restart();
}

// Offers the rewarded video; `reward` runs when it was watched, `none` when there is nothing to show.
template <typename Reward, typename None>
void OfferVideo(Reward reward, None none) {
  // Either the ads manager or its loader may be absent, and the loader may have no video ready;
  // all three cases end in `none`. The loader is given `none` as well, for a video that fails
  // after this check.
  AdsManager* ads = AdsManager::instance.Get();
  RewardedAdLoader* loader = ads ? ads->rewardedLoader.Get() : nullptr;
  if (!loader || !loader->adisLoaded) {
    none();
    return;
  }
  loader->ShowRewardedVideo(reward, none);
}

void ShowNoVideoToast() {
  engine::Eng().GetService<engine::Toast>().Show("Ad Is Not Available", kToastSeconds, engine::ToastPosition::Top);
}

void LoadScene(const char* scene) {
  // A scene without a loader leaves the player where they are, with the stored choices already
  // written.
  if (LoadingManager* loader = LoadingManager::instance.Get()) loader->LoadScene(scene);
  else engine::log::Error("mission list: no loader in this scene; {} not loaded", scene);
}

template <typename Entry>
void ListEntries(engine::ReferenceList& refs, const std::vector<Entry>& missions) {
  // The buttons are listed together under one name, while the other parts are added entry by
  // entry, with the same names repeated for each mission.
  std::vector<engine::Ref<engine::Button>> buttons;
  for (const Entry& m : missions) buttons.push_back(m.button);
  refs.Add("Missions", buttons);  // the entry buttons are Mission_0, Mission_1, ...
  for (const Entry& m : missions) {
    refs.Add("Number", m.Number);
    refs.Add("Lock", m.Lock);
    refs.Add("Star", m.Star);
    refs.Add("rewardedLevelBtn", m.rewardedLevelBtn);
  }
}

}  // namespace

// --- parking ---------------------------------------------------------------------------------------

void ParkingEventsManager::OnStart() {
  // The unlock buttons must be found before ShowRewardedButton runs, since it hides and shows them
  // through these references.
  for (size_t i = 0; i < missions.size(); ++i) {
    Missions& m = missions[i];
    // Emptied first, so nothing stale remains if the lookup fails. The failure is logged and the
    // list goes on; later steps skip an empty reference.
    m.rewardedLevelBtn = nullptr;
    engine::Button* button = m.button.Get();
    engine::SceneObject* child = button ? button->Owner()->Child(kRewardedChild) : nullptr;
    engine::Button* found = child ? child->Get<engine::Button>() : nullptr;
    if (!found)
      engine::log::Error("ParkingEventsManager: mission {} has no unlock button as the sixth child of its button", i);
    m.rewardedLevelBtn = found;
  }
  BuildList();
  ShowRewardedButton();
}

void ParkingEventsManager::BuildList() {
  engine::PrefStore& store = engine::Prefs();
  for (size_t i = 0; i < missions.size(); ++i) {
    // With 2 stored, missions 0, 1 and 2 are open and 3 is locked. Mission 0 is open as soon as
    // the stored value is 0.
    const int U = store.Get(keys::TotalUnlockedEvents_Parking);
    Missions& m = missions[i];
    const bool reached = static_cast<int>(i) <= U;
    SetInteractable(m.button, reached);
    SetShown(m.Lock, !reached);
    SetShown(m.Star, reached);
    Colour(m.Lock, m.Number, reached);
    // For parking the mere presence of the key earns the filled star; its value is not read.
    // Locked entries have their star hidden, so their picture is left alone.
    if (reached) SetSprite(m.Star, store.Has(keys::ParkingStarsKey(static_cast<int>(i))) ? FilledStar : EmptyStar);
  }
}

void ParkingEventsManager::ShowRewardedButton() {
  // All are hidden first, so at most one unlock button shows.
  for (Missions& m : missions) SetShown(m.rewardedLevelBtn, false);
  // The first locked mission: with 2 stored it is 3. In a list of 10 with 9 stored it would be 10,
  // past the end, so no button is offered.
  const long next = static_cast<long>(engine::Prefs().Get(keys::TotalUnlockedEvents_Parking)) + 1;
  if (next < 0 || next >= static_cast<long>(missions.size())) return;
  engine::Button* b = missions[static_cast<size_t>(next)].rewardedLevelBtn.Get();
  if (!b) return;
  b->Owner()->Show();
  // The listener holds a reference and looks the list up at press time, doing nothing if it is
  // gone. Every call adds a listener and none is removed here; OnStart is the one caller in this
  // code.
  engine::Ref<ParkingEventsManager> self(this);
  b->onClick.AddListener([self] {
    if (ParkingEventsManager* list = self.Get()) list->WatchRewardedToUnlock();
  });
}

// Only stores the choice; it neither checks that the mission is unlocked nor loads a scene.
void ParkingEventsManager::SelectParkingEvent(int index) { engine::Prefs().Set(keys::CurrentSelectedParkingEvent, index); }

void ParkingEventsManager::PlayBtnAnimations() {
  for (Missions& m : missions) RestartButtonAnimation(m.button);
}

void ParkingEventsManager::WatchRewardedToUnlock() {
  // Fixed before the video starts, because RewardedLevel reads it afterwards: with 2 stored, the
  // reward is mission 3.
  rewardedLevelNum = engine::Prefs().Get(keys::TotalUnlockedEvents_Parking) + 1;
  engine::Ref<ParkingEventsManager> self(this);
  OfferVideo(
      [self] {
        if (ParkingEventsManager* list = self.Get()) list->RewardedLevel();
      },
      &ParkingEventsManager::VideoAdISNotAvailable);
}

void ParkingEventsManager::RewardedLevel() {
  // Both keys are written before the scene load, so the new scene finds the mission selected and
  // unlocked.
  engine::Prefs().Set(keys::CurrentSelectedParkingEvent, rewardedLevelNum);
  engine::Prefs().Set(keys::TotalUnlockedEvents_Parking, rewardedLevelNum);
  LoadScene(kParkingScene);
}

void ParkingEventsManager::VideoAdISNotAvailable() { ShowNoVideoToast(); }

// RewardedLevel is left out of the table; here it is reached through the video's reward callback.
void ParkingEventsManager::BindHandlers(engine::HandlerTable& table) {
  table.Add("SelectParkingEvent", &ParkingEventsManager::SelectParkingEvent);
  table.Add("PlayBtnAnimations", &ParkingEventsManager::PlayBtnAnimations);
  table.Add("WatchRewardedToUnlock", &ParkingEventsManager::WatchRewardedToUnlock);
}

void ParkingEventsManager::ListReferences(engine::ReferenceList& refs) { ListEntries(refs, missions); }

// --- stunts ------------------------------------------------------------------------------------------

void StuntsEventsManager::OnStart() {
  // There is no child lookup as in the parking list; the unlock buttons are used as the entries
  // hold them.
  BuildList();
  ShowRewardedButton();
}

void StuntsEventsManager::BuildList() {
  engine::PrefStore& store = engine::Prefs();
  for (size_t i = 0; i < missions.size(); ++i) {
    const int U = store.Get(keys::TotalUnlockedEvents_Stunts);
    const int number = static_cast<int>(i);
    Missions& m = missions[i];
    const bool reached = number <= U;
    SetInteractable(m.button, reached);
    SetShown(m.BestTime, reached);
    SetShown(m.Lock, !reached);
    SetShown(m.Star, reached);
    Colour(m.Lock, m.Number, reached);
    // The best time and the star of a locked entry were hidden above, so they need no text or
    // picture.
    if (!reached) continue;
    int stars = 0;
    if (store.Has(keys::StarsLevelKey(number))) stars = store.Get(keys::StarsLevelKey(number));
    // The star count is the index into the pictures. With four pictures 0 to 3 are valid; a stored
    // 5 is logged and shown as 0.
    if (stars < 0 || stars >= static_cast<int>(Stars_Filled.size())) {
      engine::log::Error("StuntsEventsManager: mission {} has {} stars stored but there are pictures for 0 to {}; "
                         "showing the no-star picture",
                         number, stars, static_cast<int>(Stars_Filled.size()) - 1);
      stars = 0;
    }
    // With no pictures at all even 0 is out of range, so the list is checked again before
    // indexing.
    if (!Stars_Filled.empty()) SetSprite(m.Star, Stars_Filled[static_cast<size_t>(stars)]);
    if (engine::Text* best = m.BestTime.Get()) {
      const auto key = keys::StuntsLevelKey(number);
      // The stored time is already text and is shown as it is; a mission without one reads "Best:
      // 00:00".
      best->text = "Best: " + (store.Has(key) ? store.Get(key) : std::string("00:00"));
    }
  }
}

void StuntsEventsManager::ShowRewardedButton() {
  for (Missions& m : missions) SetShown(m.rewardedLevelBtn, false);
  // Same rule as for parking: the mission after the last unlocked one, or no button once all are
  // open.
  const long next = static_cast<long>(engine::Prefs().Get(keys::TotalUnlockedEvents_Stunts)) + 1;
  if (next < 0 || next >= static_cast<long>(missions.size())) return;
  engine::Button* b = missions[static_cast<size_t>(next)].rewardedLevelBtn.Get();
  if (!b) return;
  b->Owner()->Show();
  engine::Ref<StuntsEventsManager> self(this);
  b->onClick.AddListener([self] {
    if (StuntsEventsManager* list = self.Get()) list->WatchRewardedToUnlock();
  });
}

void StuntsEventsManager::SelectStuntsEvent(int index) { engine::Prefs().Set(keys::CurrentSelectedStuntEvent, index); }

void StuntsEventsManager::PlayBtnAnimations() {
  for (Missions& m : missions) RestartButtonAnimation(m.button);
}

void StuntsEventsManager::WatchRewardedToUnlock() {
  // Kept in the field until the reward arrives, so the mission offered is the one unlocked.
  rewardedLevelNum = engine::Prefs().Get(keys::TotalUnlockedEvents_Stunts) + 1;
  engine::Ref<StuntsEventsManager> self(this);
  OfferVideo(
      [self] {
        if (StuntsEventsManager* list = self.Get()) list->RewardedLevel();
      },
      &StuntsEventsManager::VideoAdISNotAvailable);
}

void StuntsEventsManager::RewardedLevel() {
  // Selection and progress are both stored before the scene is loaded, as for parking.
  engine::Prefs().Set(keys::CurrentSelectedStuntEvent, rewardedLevelNum);
  engine::Prefs().Set(keys::TotalUnlockedEvents_Stunts, rewardedLevelNum);
  LoadScene(kStuntsScene);
}

void StuntsEventsManager::VideoAdISNotAvailable() { ShowNoVideoToast(); }

void StuntsEventsManager::BindHandlers(engine::HandlerTable& table) {
  table.Add("SelectStuntsEvent", &StuntsEventsManager::SelectStuntsEvent);
  table.Add("PlayBtnAnimations", &StuntsEventsManager::PlayBtnAnimations);
  table.Add("WatchRewardedToUnlock", &StuntsEventsManager::WatchRewardedToUnlock);
}

void StuntsEventsManager::ListReferences(engine::ReferenceList& refs) {
  ListEntries(refs, missions);
  // Best times exist only for stunts, so they follow the parts both lists share.
  for (const Missions& m : missions) refs.Add("BestTime", m.BestTime);
}

}  // namespace backlot
