#pragma once
// Texts whose colour fades for ever between colours drawn at random from a palette (the game's
// random generator, so a seed replays it). The first fade goes to transparent black; each later
// one to a palette colour other than the current one. A palette of fewer than two different
// colours cannot do that: it is logged, the texts take its one colour (if any) and hold it.
#include "platform/core/SceneObject.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/math/Math.h"

#include <vector>

namespace engine {
class Text;
}

namespace backlot {

class ColorLerp_WithTime : public engine::Component {
 public:
  float lerpTime = 1;                                 // seconds per fade
  std::vector<engine::Ref<engine::Text>> ToChangeColors;  // the texts coloured
  std::vector<engine::Color> Colors;                  // the palette: two different colours at least

  engine::Color CurrentColor() const { return currentcolor; }
  engine::Color NextColor() const { return nextcolor; }

  void OnStart() override;
  void ListReferences(engine::ReferenceList& refs) override;

 private:
  static engine::Sequence Fade(engine::Ref<ColorLerp_WithTime> self);
  void Paint(const engine::Color& c);
  engine::Color Draw() const;

  engine::Color currentcolor{0.0f, 0.0f, 0.0f, 0.0f};
  engine::Color nextcolor{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace backlot
