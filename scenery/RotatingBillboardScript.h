#pragma once
// A roadside billboard of vertical three-sided slats that shows three pictures in turn: every few
// seconds the slats turn a third of a turn about their vertical axes, in one of five patterns, so
// the next face of each slat (and with it the next picture) faces the road. An AnimationCycler on
// the same object moves the pattern on after every completed turn and names it in a label.
#include "platform/core/SceneObject.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Controls.h"
#include "platform/core/Sequence.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
class Text;
class Texture;
}  // namespace engine

namespace backlot {

enum class OperationDirection { AllAtOnce = 0, LeftToRight = 1, RightToLeft = 2, InsideOut = 3, OutsideIn = 4 };

class RotatingBillboardScript : public engine::Component {
 public:
  backlot::OperationDirection OperationDirection = backlot::OperationDirection::AllAtOnce;  // the next turn's pattern
  float Turnspeed = 70;              // degrees per second a slat turns
  float WaitBeforeTurnTime = 5;      // seconds (game time) from the end of one turn to the next
  float WaitTimeBetweenParts = 0.1f; // seconds between starting two slats of a staggered pattern
  std::shared_ptr<engine::Texture> Advertisement1;  // the three pictures; each may be empty
  std::shared_ptr<engine::Texture> Advertisement2;
  std::shared_ptr<engine::Texture> Advertisement3;
  std::vector<engine::Ref<engine::SceneObject>> AdvertisementParts;  // the slats, left to right

  // Degrees each slat has turned in the current turn, and which slats turn now.
  const std::vector<float>& Turned() const { return turned; }
  const std::vector<bool>& Turning() const { return turn; }

  void OnStart() override;
  void OnFrame() override;
  void ListReferences(engine::ReferenceList& refs) override;

 private:
  static engine::Sequence TurnToNextAdvertisement(engine::Ref<RotatingBillboardScript> self);
  static engine::Sequence StartTurn(engine::Ref<RotatingBillboardScript> self);
  void Mark(int slat);
  void TryMoveParts();
  void TryRetextureParts();

  std::vector<float> turned;
  std::vector<bool> turn;
  int partIndex = 0;
  std::shared_ptr<engine::Texture> advertisement1, advertisement2, advertisement3;  // last applied
};

// The yaw a slat settles on after a turn: `yaw` cut down to a multiple of 120 degrees. A yaw read
// back within 0.01 degrees below a multiple counts as on it (float noise of the read-back, not a
// turn short of it): 239.99999 settles on 240, 239.9 on 120.
float SnapSlatYaw(float yaw);

class AnimationCycler : public engine::Component {
 public:
  engine::Ref<engine::Text> OperationDirectionLabel;  // names the next pattern; may be empty

  // The billboard's "AnimationEnded" message: the next pattern, after OutsideIn AllAtOnce again.
  void AnimationEnded();

  void OnStart() override;
  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  void UpdateLabel();
  engine::Ref<RotatingBillboardScript> rotatingBillboardScript;
};

// "All at once", "Left to right", "Right to left", "Inside out", "Outside in"; "Unknown" otherwise.
const char* OperationDirectionName(OperationDirection d);

}  // namespace backlot
