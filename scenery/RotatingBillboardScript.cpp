/*
 * Turns a billboard's slats by thirds and steps through the patterns they turn in. A sequence
 * waits, then StartTurn flags slats through Mark, while OnFrame rotates the flagged ones and drops
 * each flag past 120 degrees. When the last flag drops, TryMoveParts sends AnimationEnded, on
 * which AnimationCycler picks the next pattern, and starts the sequence again. The turn and turned
 * lists share the indices of AdvertisementParts.
 */
#include "scenery/RotatingBillboardScript.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Handlers.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Graphics.h"

#include <cmath>

namespace backlot {

namespace {
constexpr float kFaceTurn = 120.0f;       // degrees from one face to the next
constexpr float kSnapTolerance = 0.01f;   // degrees of read-back noise below a multiple
}  // namespace

float SnapSlatYaw(float yaw) {
  // The cast cuts off the fraction: 121.3 gives 1.01, so 1 and 120 degrees; 359.995 with the
  // tolerance gives just over 3, so 360.
  return static_cast<float>(static_cast<int>((yaw + kSnapTolerance) / kFaceTurn)) * kFaceTurn;
}

void RotatingBillboardScript::OnStart() {
  if (AdvertisementParts.empty()) return;
  turned.assign(AdvertisementParts.size(), 0.0f);
  turn.assign(AdvertisementParts.size(), false);
  StartSequence(TurnToNextAdvertisement(this));
}

engine::Sequence RotatingBillboardScript::TurnToNextAdvertisement(engine::Ref<RotatingBillboardScript> self) {
  co_await engine::Wait(self->WaitBeforeTurnTime);
  if (!self) co_return;
  // Each slat ends a turn with just over 120 counted; without this reset it would stop on the
  // first frame of the next turn.
  self->turned.assign(self->AdvertisementParts.size(), 0.0f);
  co_await StartTurn(self);
}

void RotatingBillboardScript::Mark(int slat) {
  // The flags are sized in OnStart while StartTurn counts the current parts, so an index beyond
  // them is ignored.
  if (slat >= 0 && static_cast<size_t>(slat) < turn.size()) turn[static_cast<size_t>(slat)] = true;
}

engine::Sequence RotatingBillboardScript::StartTurn(engine::Ref<RotatingBillboardScript> self) {
  const int count = static_cast<int>(self->AdvertisementParts.size());
  switch (self->OperationDirection) {
    case OperationDirection::AllAtOnce:
      for (int i = 0; i < count; ++i) self->Mark(i);
      break;
    case OperationDirection::LeftToRight:
      self->partIndex = 0;
      do {
        self->Mark(self->partIndex);
        // The stagger must stay shorter than one slat's turn, or all flags could be down before
        // the last slat is marked and the turn would count as ended. By default a slat takes 120 /
        // 70, about 1.7 s, against 0.1 s here.
        co_await engine::Wait(self->WaitTimeBetweenParts);
        if (!self) co_return;
      } while (++self->partIndex < count);
      break;
    case OperationDirection::RightToLeft:
      self->partIndex = count - 1;
      do {
        self->Mark(self->partIndex);
        co_await engine::Wait(self->WaitTimeBetweenParts);
        if (!self) co_return;
      } while (--self->partIndex >= 0);
      break;
    case OperationDirection::InsideOut: {
      self->partIndex = 0;
      const float half = count * 0.5f;
      const float shift = count % 2 == 0 ? 0.5f : 0.0f;
      do {
        // Five slats start as 2, then 3 and 1, then 4 and 0. With four, the half-step shift gives
        // 2 and 1, then 3 and 0; the last pass yields right = 4, which the bound below drops.
        const int right = static_cast<int>(half + shift + static_cast<float>(self->partIndex));
        const int left = static_cast<int>(half - shift - static_cast<float>(self->partIndex));
        if (right < count) self->Mark(right);
        if (left >= 0) self->Mark(left);
        co_await engine::Wait(self->WaitTimeBetweenParts);
        if (!self) co_return;
        ++self->partIndex;
      } while (count / 2 >= self->partIndex);
      break;
    }
    case OperationDirection::OutsideIn:
      self->partIndex = 0;
      do {
        // Five slats start as 4 and 0, then 3 and 1, then 2 alone, marked twice to no further
        // effect.
        self->Mark(count - 1 - self->partIndex);
        self->Mark(self->partIndex);
        co_await engine::Wait(self->WaitTimeBetweenParts);
        if (!self) co_return;
        ++self->partIndex;
      } while (count / 2 >= self->partIndex);
      break;
  }
}

void RotatingBillboardScript::OnFrame() {
  TryMoveParts();
  TryRetextureParts();
}

void RotatingBillboardScript::TryMoveParts() {
  const float step = Turnspeed * engine::Eng().GetTime().Delta();
  bool ended = false;
  for (size_t i = 0; i < turn.size(); ++i) {
    if (!turn[i]) continue;
    engine::SceneObject* slat = AdvertisementParts[i].Get();
    if (!slat) {
      // A slat that no longer exists counts as finished, so the others can still complete the
      // turn.
      turn[i] = false;
      ended = true;
      continue;
    }
    engine::Transform& t = slat->GetTransform();
    t.Rotate({0.0f, step, 0.0f}, engine::Space::Self);
    turned[i] += step;
    // At 70 degrees per second and 0.02 s frames a step is 1.4, so the slat stops after 86 steps
    // at 120.4. Snapping removes the 0.4, which would otherwise add up turn after turn; it relies
    // on slats resting at multiples of 120.
    if (turned[i] > kFaceTurn) {
      engine::Vec3 e = t.LocalEulerAngles();
      e.y = SnapSlatYaw(e.y);
      t.SetLocalEulerAngles(e);
      turn[i] = false;
      ended = true;
    }
  }
  // Between turns all flags are down as well; without this test every waiting frame would send the
  // message and start another sequence.
  if (!ended) return;
  for (bool b : turn)
    if (b) return;
  // Sent before the next sequence starts, so the new pattern is set in time; a handler may also
  // end this component, hence the IsLive test.
  Owner()->SendMessage("AnimationEnded");
  if (IsLive()) StartSequence(TurnToNextAdvertisement(this));
}

void RotatingBillboardScript::TryRetextureParts() {
  if (AdvertisementParts.empty()) return;
  struct Face {
    const std::shared_ptr<engine::Texture>& picture;
    std::shared_ptr<engine::Texture>& applied;
    size_t material;
  };
  // The second picture goes to material 0 and the first to material 1.
  const Face faces[] = {{Advertisement2, advertisement2, 0}, {Advertisement1, advertisement1, 1},
                        {Advertisement3, advertisement3, 2}};
  for (const Face& f : faces) {
    // Work is done only when a picture changes; an empty one leaves the materials as they are.
    if (!f.picture || f.picture == f.applied) continue;
    for (const auto& part : AdvertisementParts) {
      engine::SceneObject* slat = part.Get();
      engine::Renderer* r = slat ? slat->Get<engine::Renderer>() : nullptr;
      if (!r || r->MaterialCount() <= f.material) continue;
      if (const auto& m = r->Materials()[f.material]) m->SetMainTexture(f.picture);
    }
    f.applied = f.picture;
  }
}

void RotatingBillboardScript::ListReferences(engine::ReferenceList& refs) {
  refs.Add("AdvertisementParts", AdvertisementParts);
}

const char* OperationDirectionName(OperationDirection d) {
  switch (d) {
    case OperationDirection::AllAtOnce: return "All at once";
    case OperationDirection::LeftToRight: return "Left to right";
    case OperationDirection::RightToLeft: return "Right to left";
    case OperationDirection::InsideOut: return "Inside out";
    case OperationDirection::OutsideIn: return "Outside in";
  }
  // Reached only by a value outside the enum, such as one cast from a number.
  return "Unknown";
}

void AnimationCycler::OnStart() {
  rotatingBillboardScript = Owner()->Get<RotatingBillboardScript>();
  UpdateLabel();
}

void AnimationCycler::AnimationEnded() {
  RotatingBillboardScript* b = rotatingBillboardScript.Get();
  if (!b) return;
  // The range test also brings a value from outside the enum back to AllAtOnce.
  const int next = static_cast<int>(b->OperationDirection) + 1;
  b->OperationDirection = next >= 0 && next <= static_cast<int>(OperationDirection::OutsideIn)
                              ? static_cast<OperationDirection>(next)
                              : OperationDirection::AllAtOnce;
  UpdateLabel();
}

void AnimationCycler::UpdateLabel() {
  engine::Text* label = OperationDirectionLabel.Get();
  const RotatingBillboardScript* b = rotatingBillboardScript.Get();
  if (label && b) label->text = OperationDirectionName(b->OperationDirection);
}

void AnimationCycler::ListReferences(engine::ReferenceList& refs) {
  refs.Add("OperationDirectionLabel", OperationDirectionLabel);
}

void AnimationCycler::BindHandlers(engine::HandlerTable& table) {
  // The name must match the one TryMoveParts sends.
  table.Add("AnimationEnded", &AnimationCycler::AnimationEnded);
}

}  // namespace backlot
