#pragma once
// The star-rating panel: the player picks one to five stars; the confirm button then closes the
// panel (one to three stars) or opens the store link (four or five).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace backlot {

class RateUsScreen : public engine::Component {
 public:
  static constexpr int kGoodRating = 3;  // a star index from this up (the fourth star) opens the link

  static engine::Ref<RateUsScreen> instance;  // the first one to wake keeps it

  int rateStars = 0;                                     // index of the last star chosen, from 0
  std::string RateUS;                                    // the store link of a good rating
  engine::Ref<engine::SceneObject> rateUsPanel;          // the star panel
  engine::Ref<engine::Button> okayButton;                // confirm
  std::vector<engine::Ref<engine::SceneObject>> starsImages;  // the filled-star pictures, in order

  void ShowRateUs();
  void RateStar(int id);
  void RateUsOpenLink();
  void HidePanel();

  void OnWake() override;
  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  void HideAllStars();
};

}  // namespace backlot
