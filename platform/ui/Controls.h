#pragma once
// Controls a player works: buttons, sliders and toggles. Each sits on an object with a UIRect,
// which is its hit area; the EventSystem routes pointers to them. Code and playtests act on them
// through the same calls a tap or a drag ends in (Button::Press, Slider::SetValue, Toggle::Tap).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/Listeners.h"

#include <vector>

namespace engine {

class Graphic;
class UIRect;
class EventSystem;

// What buttons, sliders and toggles share: the interactable switch and the state colours.
class Selectable : public Component {
 public:
  bool interactable = true;  // own switch; see IsInteractable for the effective one
  Color normalColor = Color::White;
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Ref<Graphic> targetGraphic;  // tinted with CurrentColor() by the renderer; may be empty

  // Own switch on and no canvas group above locking it.
  bool IsInteractable() const;
  // Held down by the pointer right now.
  bool IsPressed() const { return pressed_; }
  // Disabled colour when not interactable, pressed colour while held, else the normal colour.
  Color CurrentColor() const;

  void OnDisable() override { pressed_ = false; }

 private:
  friend class EventSystem;
  bool pressed_ = false;
};

class Button : public Selectable {
 public:
  Listeners<> onClick;

  // What a tap does: fires onClick, or nothing when not live or not interactable.
  // Returns whether the click went through.
  bool Press();
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between minValue and maxValue. The value is always inside the range (either order of
// the two is accepted) and, with wholeNumbers, a whole number.
class Slider : public Selectable {
 public:
  Listeners<float> onValueChanged;  // fired by SetValue and drags, only when the value changes
  Ref<UIRect> fillRect;    // stretched along the direction up to the value; may be empty
  Ref<UIRect> handleRect;  // placed at the value; may be empty
  SliderDirection direction = SliderDirection::LeftToRight;

  float Value() const { return value_; }
  // Clamps (and rounds), then fires onValueChanged when the stored value changed. NaN is refused.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float MinValue() const { return minValue_; }
  float MaxValue() const { return maxValue_; }
  bool WholeNumbers() const { return wholeNumbers_; }
  // Changing the range or the rounding re-clamps the value (and notifies when that changes it).
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetRange(float minValue, float maxValue);
  void SetWholeNumbers(bool whole);
  // Where the value lies in the range, 0..1 (0 for an empty range).
  float NormalizedValue() const;
  void SetNormalizedValue(float t);

  // The value a drag to this canvas point gives (along the slider's own rectangle).
  float ValueAtCanvasPoint(Vec2 point) const;
  // Places fillRect and handleRect for the current value (done on every change).
  void UpdateVisuals();

  void OnEnable() override { UpdateVisuals(); }

 private:
  float Conform(float v) const;
  void Set(float v, bool notify);

  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  bool wholeNumbers_ = false;
  float value_ = 0.0f;
};

class Toggle;

// At most one toggle of a group is on; with allowSwitchOff false, exactly one stays on once
// any was switched on.
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  std::vector<Toggle*> Toggles() const;
  Toggle* FirstOn() const;

 private:
  friend class Toggle;
  std::vector<Ref<Toggle>> members_;
};

class Toggle : public Selectable {
 public:
  Listeners<bool> onValueChanged;  // fired when isOn changes
  Ref<Graphic> graphic;            // the check mark: enabled exactly while on; may be empty

  bool IsOn() const { return isOn_; }
  // Switches, then fires onValueChanged when it changed. Switching on turns the group's other
  // toggles off; switching the group's only "on" toggle off is refused unless the group allows it.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  // What a tap does: flips the toggle; nothing when not live, not interactable, or held on by
  // its group. Returns whether it flipped.
  bool Tap();

  void SetGroup(ToggleGroup* group);
  ToggleGroup* Group() const { return group_.Get(); }
  // Whether the toggle may go to `on` now (false only when its group keeps it on).
  bool CanSwitchTo(bool on) const;

  void OnDestroy() override { SetGroup(nullptr); }

 private:
  void Set(bool on, bool notify);
  void UpdateGraphic();

  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

}  // namespace engine
