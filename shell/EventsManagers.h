#pragma once
// The main menu's two mission lists, parking and stunts: one button per mission with its number,
// a lock on missions not reached yet, a star picture on reached ones and, on the first locked
// mission only, a button that unlocks it for a rewarded video. Each list is built once, when its
// object first becomes active.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace backlot {

class ParkingEventsManager : public engine::Component {
 public:
  struct Missions {
    engine::Ref<engine::Text> Number;               // the mission's number label (number + 1)
    engine::Ref<engine::Button> button;             // selects the mission
    engine::Ref<engine::Image> Lock;                // lock symbol
    engine::Ref<engine::Image> Star;                // star picture
    engine::Ref<engine::Button> rewardedLevelBtn;   // found at start: the button on child 5 of `button`
  };

  std::vector<Missions> missions;  // entry i is mission i
  std::string EmptyStar;           // picture of a reached mission not yet won
  std::string FilledStar;          // picture of a won mission
  int rewardedLevelNum = 0;        // the mission a rewarded video is unlocking

  void SelectParkingEvent(int index);
  void PlayBtnAnimations();
  void WatchRewardedToUnlock();

  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
  void OnStart() override;

 private:
  void BuildList();
  void ShowRewardedButton();
  void RewardedLevel();
  static void VideoAdISNotAvailable();
};

class StuntsEventsManager : public engine::Component {
 public:
  struct Missions {
    engine::Ref<engine::Text> Number;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Text> BestTime;            // "Best: mm:ss"; hidden while locked
    engine::Ref<engine::Image> Lock;
    engine::Ref<engine::Image> Star;
    engine::Ref<engine::Button> rewardedLevelBtn;  // set by the scene
  };

  std::vector<std::string> Stars_Filled;  // pictures by star count, entry 0 for none
  std::vector<Missions> missions;
  int rewardedLevelNum = 0;

  void SelectStuntsEvent(int index);
  void PlayBtnAnimations();
  void WatchRewardedToUnlock();

  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
  void OnStart() override;

 private:
  void BuildList();
  void ShowRewardedButton();
  void RewardedLevel();
  static void VideoAdISNotAvailable();
};

}  // namespace backlot
