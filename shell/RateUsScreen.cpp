/*
 * Runs the star-rating panel from opening to closing. ShowRateUs opens it with no star lit; each
 * call of RateStar lights the stars up to the chosen one and rewires the confirm button, so the
 * last choice decides what a confirm does. Confirming ends in RateUsOpenLink or HidePanel, which
 * both hide the panel and add 1 to RatingCounter.
 */
#include "shell/RateUsScreen.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/storage/Prefs.h"
#include "platform/system/Application.h"
#include "platform/ui/Controls.h"
#include "shell/PrefKeys.h"

namespace backlot {

engine::Ref<RateUsScreen> RateUsScreen::instance;

void RateUsScreen::OnWake() {
  if (!instance) instance = this;
}

void RateUsScreen::HideAllStars() {
  for (auto& star : starsImages)
    if (engine::SceneObject* s = star.Get()) s->Hide();
}

void RateUsScreen::ShowRateUs() {
  HideAllStars();
  if (engine::SceneObject* panel = rateUsPanel.Get()) panel->Show();
}

void RateUsScreen::RateStar(int id) {
  if (engine::Button* okay = okayButton.Get()) {
    okay->Owner()->Hide();
    okay->Owner()->Show();  // restarts its entrance animation
    // Without this, choosing the second star and then the fifth would leave both listeners on the
    // button, and one click would run HidePanel as well as RateUsOpenLink.
    okay->onClick.RemoveAllListeners();
    engine::Ref<RateUsScreen> self(this);
    const bool good = id >= kGoodRating;
    okay->onClick.AddListener([self, good] {
      if (RateUsScreen* screen = self.Get()) good ? screen->RateUsOpenLink() : screen->HidePanel();
    });
  }
  rateStars = id;
  HideAllStars();
  // Index 2 lights stars 0, 1 and 2. An index past the last picture lights them all, and a
  // negative one lights none.
  for (int i = 0; i <= id && i < static_cast<int>(starsImages.size()); ++i)
    if (engine::SceneObject* s = starsImages[static_cast<size_t>(i)].Get()) s->Show();
}

void RateUsScreen::RateUsOpenLink() {
  engine::Eng().GetService<engine::Application>().OpenUrl(RateUS);
  if (engine::SceneObject* panel = rateUsPanel.Get()) panel->Hide();
  engine::PrefStore& store = engine::Prefs();
  store.Set(keys::RatingCounter, store.Get(keys::RatingCounter) + 1);
}

void RateUsScreen::HidePanel() {
  if (engine::SceneObject* panel = rateUsPanel.Get()) panel->Hide();
  engine::PrefStore& store = engine::Prefs();
  // Only RateUsOpenLink leaves this flag alone.
  if (store.Get(keys::RateUsPanel) == 0) store.Set(keys::RateUsPanel, 1);
  HideAllStars();
  store.Set(keys::RatingCounter, store.Get(keys::RatingCounter) + 1);
}

void RateUsScreen::BindHandlers(engine::HandlerTable& table) {
  table.Add("ShowRateUs", &RateUsScreen::ShowRateUs);
  table.Add("RateStar", &RateUsScreen::RateStar);
  table.Add("RateUsOpenLink", &RateUsScreen::RateUsOpenLink);
  table.Add("HidePanel", &RateUsScreen::HidePanel);
}

void RateUsScreen::ListReferences(engine::ReferenceList& refs) {
  refs.Add("rateUsPanel", rateUsPanel);
  refs.Add("okayButton", okayButton);
  refs.Add("starsImages", starsImages);
}

}  // namespace backlot
