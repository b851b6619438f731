/*
 * State and rules behind buttons, sliders and toggles. Slider changes meet in Slider::Set, which
 * conforms the value, stores it, moves the visuals and then notifies; a change of range or
 * rounding sends the current value through it again. Toggle changes meet in Toggle::Set, which
 * asks CanSwitchTo first and then turns off the others in its group. Listeners run after the
 * control's own state is stored, so they read the new value.
 */
#include "platform/ui/Controls.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

std::string NameOf(const Component& c) { return c.Owner() ? c.Owner()->Name() : std::string("?"); }

}  // namespace

// ---- Selectable -------------------------------------------------------------------------------

bool Selectable::IsInteractable() const {
  // A control without an owner has no canvas group to ask, so its own switch decides.
  return interactable && (!Owner() || CanvasGroup::InteractableAt(*Owner()));
}

Color Selectable::CurrentColor() const {
  // Disabled is tested first, so a control locked while held shows the disabled colour.
  if (!IsInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

// ---- Button -----------------------------------------------------------------------------------

bool Button::Press() {
  if (!IsLive() || !IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

// ---- Slider -----------------------------------------------------------------------------------

float Slider::Conform(float v) const {
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = Clamp(v, lo, hi);
  if (wholeNumbers_) {
    // Rounding can leave a range with fractional ends, so the result is pulled back inside. In
    // 0.4..2.6, the value 2.6 rounds to 3 and becomes 2, while 0.4 rounds to 0 and becomes 1. In
    // 0.2..0.8 neither step finds a whole number, so 0.8 stays 0.8.
    float r = std::round(v);
    if (r < lo) r = std::ceil(lo);
    if (r > hi) r = std::floor(hi);
    if (r >= lo && r <= hi) v = r;  // a range holding no whole number keeps the clamped value
  }
  return v;
}

void Slider::Set(float v, bool notify) {
  // NaN equals nothing, itself included, so the unchanged test below could not stop it from being
  // stored and announced.
  if (std::isnan(v)) {
    log::Error("Slider {}: value NaN refused", NameOf(*this));
    return;
  }
  float next = Conform(v);
  if (next == value_) return;
  value_ = next;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

// To move both ends, call SetRange once. From 0..1 with value 0.5 to 10..20, SetMinValue(10) first
// makes the range 1..10 and the value 1, then SetMaxValue(20) makes it 10: two notifications
// instead of one.
void Slider::SetMinValue(float v) { SetRange(v, maxValue_); }
void Slider::SetMaxValue(float v) { SetRange(minValue_, v); }

void Slider::SetRange(float minValue, float maxValue) {
  if (!std::isfinite(minValue) || !std::isfinite(maxValue)) {
    log::Error("Slider {}: range {}..{} refused: both ends must be finite", NameOf(*this), minValue, maxValue);
    return;
  }
  minValue_ = minValue;
  maxValue_ = maxValue;
  Set(value_, true);
  // Set returns early when the value still fits, yet its place in the range may have moved: 5 goes
  // from 0.5 to 0.25 when 0..10 becomes 0..20.
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
  wholeNumbers_ = whole;
  Set(value_, true);
}

float Slider::NormalizedValue() const {
  if (minValue_ == maxValue_) return 0.0f;
  return InverseLerp(minValue_, maxValue_, value_);
}

void Slider::SetNormalizedValue(float t) { SetValue(LerpUnclamped(minValue_, maxValue_, Clamp01(t))); }

float Slider::ValueAtCanvasPoint(Vec2 point) const {
  const UIRect* r = Owner() ? Owner()->Get<UIRect>() : nullptr;
  if (!r) return value_;
  Rect rect = r->WorldRect();
  float t = 0.0f;
  switch (direction) {
    case SliderDirection::LeftToRight: t = rect.width > 0 ? (point.x - rect.x) / rect.width : 0; break;
    case SliderDirection::RightToLeft: t = rect.width > 0 ? (rect.XMax() - point.x) / rect.width : 0; break;
    case SliderDirection::BottomToTop: t = rect.height > 0 ? (point.y - rect.y) / rect.height : 0; break;
    case SliderDirection::TopToBottom: t = rect.height > 0 ? (rect.YMax() - point.y) / rect.height : 0; break;
  }
  // For a rectangle from x = 100, 200 wide, and a range of 0..10, a point at x = 150 gives t =
  // 0.25 and 2.5, or 3 with whole numbers. Right to left, t is 0.75 and the value 7.5. Points
  // outside the rectangle give the nearest end.
  return Conform(LerpUnclamped(minValue_, maxValue_, Clamp01(t)));
}

void Slider::UpdateVisuals() {
  float t = NormalizedValue();
  bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  int axis = horizontal ? 0 : 1;
  if (UIRect* fill = fillRect.Get()) {
    // Just the anchors along the slide axis are written; the other axis keeps its layout. At t =
    // 0.25 a reversed fill spans 0.75..1 and its handle sits at 0.75.
    fill->anchorMin[axis] = reversed ? 1.0f - t : 0.0f;
    fill->anchorMax[axis] = reversed ? 1.0f : t;
  }
  if (UIRect* handle = handleRect.Get()) {
    float at = reversed ? 1.0f - t : t;
    handle->anchorMin[axis] = at;
    handle->anchorMax[axis] = at;
  }
}

// ---- ToggleGroup ------------------------------------------------------------------------------

std::vector<Toggle*> ToggleGroup::Toggles() const {
  // The result is a snapshot of raw pointers to the members still alive, so later joins or
  // departures do not disturb a loop over it.
  std::vector<Toggle*> out;
  for (auto& m : members_)
    if (Toggle* t = m.Get()) out.push_back(t);
  return out;
}

Toggle* ToggleGroup::FirstOn() const {
  for (Toggle* t : Toggles())
    if (t->IsOn()) return t;
  return nullptr;
}

// ---- Toggle -----------------------------------------------------------------------------------

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.Get()) {
    Ref<Toggle> self(this);
    // Leaving also sweeps out members that have since been destroyed.
    std::erase_if(old->members_, [&](const Ref<Toggle>& m) { return m == self || !m; });
  }
  group_ = Ref<ToggleGroup>(group);
  if (group) {
    group->members_.push_back(Ref<Toggle>(this));
    // Joining a group that already has one on: only one may stay on.
    if (isOn_)
      for (Toggle* other : group->Toggles())
        if (other != this && other->IsOn()) {
          // The newcomer gives way and the toggle already on stays. The refusal in CanSwitchTo
          // does not apply, because group_ is already set and it finds that other toggle on.
          Set(false, true);
          break;
        }
  }
}

bool Toggle::CanSwitchTo(bool on) const {
  if (on || !isOn_) return true;
  ToggleGroup* g = group_.Get();
  if (!g || g->allowSwitchOff) return true;
  // Switching off is allowed while another member is on, since the group then still has one.
  for (Toggle* t : g->Toggles())
    if (t != this && t->IsOn()) return true;
  return false;
}

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  if (!CanSwitchTo(on)) return;
  // Stored before the others are switched off, so their listeners already see this toggle as on.
  isOn_ = on;
  UpdateGraphic();
  if (on)
    if (ToggleGroup* g = group_.Get())
      for (Toggle* other : g->Toggles())
        if (other != this && other->IsOn()) {
          other->isOn_ = false;  // the group's own switch-off; never refused
          other->UpdateGraphic();
          if (notify) other->onValueChanged.Invoke(false);
        }
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

bool Toggle::Tap() {
  // CanSwitchTo is asked here as well because Set refuses silently, and Tap would then report a
  // flip that did not happen.
  if (!IsLive() || !IsInteractable() || !CanSwitchTo(!isOn_)) return false;
  Set(!isOn_, true);
  return true;
}

void Toggle::UpdateGraphic() {
  if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

}  // namespace engine
