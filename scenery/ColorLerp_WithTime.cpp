/*
 * Runs one endless sequence, started in OnStart, that blends a set of texts from colour to colour.
 * After a short wait Fade checks the palette and draws a start colour, then repeats: pick a
 * different target, paint the blend each frame, make the target the new start. The component may
 * be gone when the sequence resumes, so self is tested after each wait.
 */
#include "scenery/ColorLerp_WithTime.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Randomness.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Graphics.h"

namespace backlot {

namespace {
constexpr double kStartDelay = 0.5;  // seconds of game time before the first colour

bool Same(const engine::Color& a, const engine::Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}  // namespace

void ColorLerp_WithTime::OnStart() { StartSequence(Fade(this)); }

void ColorLerp_WithTime::Paint(const engine::Color& c) {
  for (const auto& ref : ToChangeColors)
    if (engine::Text* t = ref.Get()) t->color = c;
}

engine::Color ColorLerp_WithTime::Draw() const {
  return Colors[static_cast<size_t>(engine::Rng().Range(0, static_cast<int>(Colors.size())))];
}

engine::Sequence ColorLerp_WithTime::Fade(engine::Ref<ColorLerp_WithTime> self) {
  co_await engine::Wait(kStartDelay);
  if (!self) co_return;
  bool twoColours = false;
  for (const engine::Color& c : self->Colors) twoColours = twoColours || !Same(c, self->Colors.front());
  // The redraw loop below ends only when a colour unlike the current one can come up; with equal
  // colours it would spin for ever without yielding a frame.
  if (!twoColours) {
    engine::log::Error("ColorLerp_WithTime on {}: the palette needs two different colours (it has {} colour{}); the "
                       "texts hold still",
                       self->Owner()->Path(), self->Colors.size(), self->Colors.size() == 1 ? "" : "s");
    if (!self->Colors.empty()) self->Paint(self->Colors.front());
    co_return;
  }
  self->currentcolor = self->Draw();
  self->Paint(self->currentcolor);
  for (;;) {
    while (Same(self->nextcolor, self->currentcolor)) self->nextcolor = self->Draw();
    // Read once per fade, so a changed lerpTime counts from the next fade on.
    const float length = self->lerpTime;
    // A fade of no length still takes a frame, so the cycle never spins inside one frame.
    float t = 0.0f;
    do {
      // With a length of 1, t = 0.25 paints a quarter of the way; the exact target appears as the
      // first paint of the next fade.
      self->Paint(length > 0.0f ? engine::Lerp(self->currentcolor, self->nextcolor, t / length) : self->nextcolor);
      co_await engine::NextFrame();
      if (!self) co_return;
      t += engine::Eng().GetTime().Delta();
    } while (t < length);
    self->currentcolor = self->nextcolor;
  }
}

void ColorLerp_WithTime::ListReferences(engine::ReferenceList& refs) { refs.Add("ToChangeColors", ToChangeColors); }

}  // namespace backlot
