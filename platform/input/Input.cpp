/*
 * Turns driver events into per-frame answers about keys, pointer, touches and axes. Events change
 * held state and set one-frame flags as they arrive; the Begin hook then steps the two smoothed
 * axes from the held keys, and the End hook clears the flags, rebases the deltas and ages the
 * fingers. fingers_ is the working record of touches and touches_ a snapshot derived from it, so a
 * change to a finger has to be followed by RebuildTouches(). A touch can also drive pointer button
 * 0 through the same press and release path a mouse uses.
 */
#include "platform/input/Input.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

// A key may own several rows. The names are string literals, so the views handed out by KeyName()
// stay valid for the whole run.
struct KeyNameEntry {
  Key key;
  std::string_view name;
};

// Canonical names first; aliases after, so KeyName() finds the canonical one.
constexpr KeyNameEntry kKeyNames[] = {
    {Key::A, "a"}, {Key::B, "b"}, {Key::C, "c"}, {Key::D, "d"}, {Key::E, "e"}, {Key::F, "f"},
    {Key::G, "g"}, {Key::H, "h"}, {Key::I, "i"}, {Key::J, "j"}, {Key::K, "k"}, {Key::L, "l"},
    {Key::M, "m"}, {Key::N, "n"}, {Key::O, "o"}, {Key::P, "p"}, {Key::Q, "q"}, {Key::R, "r"},
    {Key::S, "s"}, {Key::T, "t"}, {Key::U, "u"}, {Key::V, "v"}, {Key::W, "w"}, {Key::X, "x"},
    {Key::Y, "y"}, {Key::Z, "z"},
    {Key::Digit0, "0"}, {Key::Digit1, "1"}, {Key::Digit2, "2"}, {Key::Digit3, "3"},
    {Key::Digit4, "4"}, {Key::Digit5, "5"}, {Key::Digit6, "6"}, {Key::Digit7, "7"},
    {Key::Digit8, "8"}, {Key::Digit9, "9"},
    {Key::Up, "up"}, {Key::Down, "down"}, {Key::Left, "left"}, {Key::Right, "right"},
    {Key::Escape, "escape"}, {Key::Space, "space"}, {Key::Enter, "enter"},
    {Key::Backspace, "backspace"}, {Key::Tab, "tab"},
    {Key::LeftShift, "left shift"}, {Key::RightShift, "right shift"},
    {Key::LeftControl, "left ctrl"}, {Key::RightControl, "right ctrl"},
    {Key::LeftAlt, "left alt"}, {Key::RightAlt, "right alt"},
    {Key::Insert, "insert"}, {Key::Delete, "delete"}, {Key::Home, "home"}, {Key::End, "end"},
    {Key::PageUp, "page up"}, {Key::PageDown, "page down"},
    {Key::Minus, "-"}, {Key::Equals, "="}, {Key::LeftBracket, "["}, {Key::RightBracket, "]"},
    {Key::Backslash, "\\"}, {Key::Semicolon, ";"}, {Key::Quote, "'"}, {Key::Comma, ","},
    {Key::Period, "."}, {Key::Slash, "/"}, {Key::BackQuote, "`"},
    {Key::F1, "f1"}, {Key::F2, "f2"}, {Key::F3, "f3"}, {Key::F4, "f4"}, {Key::F5, "f5"},
    {Key::F6, "f6"}, {Key::F7, "f7"}, {Key::F8, "f8"}, {Key::F9, "f9"}, {Key::F10, "f10"},
    {Key::F11, "f11"}, {Key::F12, "f12"},
    // aliases
    {Key::Enter, "return"}, {Key::Escape, "esc"}, {Key::LeftShift, "shift"},
    {Key::LeftControl, "ctrl"}, {Key::LeftControl, "left control"},
    {Key::RightControl, "right control"}, {Key::LeftAlt, "alt"}, {Key::Up, "up arrow"},
    {Key::Down, "down arrow"}, {Key::Left, "left arrow"}, {Key::Right, "right arrow"},
};

size_t Index(Key k) { return static_cast<size_t>(k); }
// Rejects None as well as Count and above, which keeps Index() inside keys_. Callers check this
// before they index.
bool ValidKey(Key k) { return k != Key::None && k < Key::Count; }
bool ValidButton(int b) { return b >= 0 && b < Input::PointerButtons; }

}  // namespace

// Scans the table for an exact match on a lower-cased copy. "F5" becomes "f5" and is found, while
// " f5" with a leading space gives Key::None because nothing is trimmed.
Key KeyFromName(std::string_view name) {
  std::string lower;
  lower.reserve(name.size());
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (const auto& e : kKeyNames)
    if (e.name == lower) return e.key;
  return Key::None;
}

std::string_view KeyName(Key key) {
  for (const auto& e : kKeyNames)
    if (e.key == key) return e.name;
  return "none";
}

Input::Input(Engine& engine) {
  // The hooks capture `this`, so the Input must stay at its address for as long as the engine can
  // run them.
  engine.AddHook(FramePhase::Begin, [this] { BeginFrame(); });
  engine.AddHook(FramePhase::End, [this] { EndFrame(); });
}

// --- driver side -----------------------------------------------------------------------------

void Input::PressKey(Key key) {
  if (!ValidKey(key)) return;
  KeyState& k = keys_[Index(key)];
  if (k.held) return;  // key repeat is not a new press
  k.held = true;
  k.down = true;
}

void Input::ReleaseKey(Key key) {
  if (!ValidKey(key)) return;
  KeyState& k = keys_[Index(key)];
  // Releasing a key that is not held sets no Up flag, which lets ReleaseAll() call this for every
  // key.
  if (!k.held) return;
  k.held = false;
  k.up = true;
}

// Stores the latest position alone. PointerDelta() measures from the frame's start, so several
// moves in one frame add up to their net movement.
void Input::MovePointer(Vec2 position) { pointer_ = position; }

void Input::PressPointer(int button) {
  if (!ValidButton(button)) return;
  KeyState& b = buttons_[static_cast<size_t>(button)];
  // Also covers a finger landing while a mouse holds button 0: there is no second Down, and
  // whichever release comes first ends the hold.
  if (b.held) return;
  b.held = true;
  b.down = true;
}

void Input::ReleasePointer(int button) {
  if (!ValidButton(button)) return;
  KeyState& b = buttons_[static_cast<size_t>(button)];
  if (!b.held) return;
  b.held = false;
  b.up = true;
}

void Input::Scroll(float notches) { scroll_ += notches; }

// Finds a finger that is still down. Lifted ones linger in fingers_ until their end has been
// reported, so skipping them lets a driver reuse an id at once. The pointer is invalidated when
// fingers_ grows or shrinks.
Input::Finger* Input::FindFinger(int id) {
  for (auto& f : fingers_)
    if (f.touch.id == id && !f.ended && !f.pendingEnd) return &f;
  return nullptr;
}

void Input::BeginTouch(int id, Vec2 position) {
  if (FindFinger(id)) {
    log::Error("Input: touch {} began twice; the second start is ignored", id);
    return;
  }
  Finger f;
  f.touch.id = id;
  f.touch.position = position;
  f.began = true;
  f.atFrameStart = position;
  fingers_.push_back(f);
  // A finger takes the pointer only at landing. When the driving finger lifts, others already down
  // do not inherit it; the next new touch does.
  if (touchDrivesPointer && !pointerFinger_) {
    pointerFinger_ = id;
    pointer_ = position;
    pointerAtFrameStart_ = position;  // a finger landing is not a drag
    PressPointer(0);
  }
  RebuildTouches();
}

void Input::MoveTouch(int id, Vec2 position) {
  Finger* f = FindFinger(id);
  if (!f) return;
  // The flag lasts until EndFrame(), so a finger that moves away and back within a frame reports
  // Moved with a zero delta.
  if (f->touch.position != position) f->moved = true;
  f->touch.position = position;
  if (pointerFinger_ && *pointerFinger_ == id) pointer_ = position;
  RebuildTouches();
}

void Input::LiftFinger(int id, bool canceled) {
  Finger* f = FindFinger(id);
  if (!f) return;
  f->canceled = canceled;
  // A finger that went down since the last frame still gets its Began frame.
  if (f->began)
    f->pendingEnd = true;
  else
    f->ended = true;
  // The button goes up at once even when the touch's own end is deferred. A quick tap therefore
  // shows pointer Down and Up in one frame, while the touch reports Began there and Ended in the
  // next.
  if (pointerFinger_ && *pointerFinger_ == id) {
    pointerFinger_.reset();
    ReleasePointer(0);
  }
  RebuildTouches();
}

void Input::EndTouch(int id) { LiftFinger(id, false); }
void Input::CancelTouch(int id) { LiftFinger(id, true); }

// Uses the normal release paths, so held keys and buttons report Up and live fingers report
// Canceled. The smoothed axes are not zeroed here; with no key held they fall back by gravity.
void Input::ReleaseAll() {
  for (size_t i = 1; i < keys_.size(); ++i) ReleaseKey(static_cast<Key>(i));
  for (int b = 0; b < PointerButtons; ++b) ReleasePointer(b);
  std::vector<int> ids;
  for (auto& f : fingers_)
    if (!f.ended && !f.pendingEnd) ids.push_back(f.touch.id);
  for (int id : ids) CancelTouch(id);
}

// --- frame hooks -------------------------------------------------------------------------------

void Input::StepAxis(float& value, float target, const AxisTuning& tuning, float dt) {
  if (target != 0.0f) {
    // With snap, a reversal passes through 0 within the same step: at 0.6 with target -1 and a
    // step of 0.3, the result is -0.3. Without it the value would be 0.3.
    if (tuning.snap && value != 0.0f && (value > 0.0f) != (target > 0.0f)) value = 0.0f;
    value = MoveTowards(value, target, tuning.sensitivity * dt);
  } else {
    value = MoveTowards(value, 0.0f, tuning.gravity * dt);
  }
}

void Input::BeginFrame() {
  // Driving axes follow real time, so they still settle while the game is paused.
  const float dt = GameClock().UnscaledDelta();
  // Reads held state, not the Down flag, so a key tapped and released between two frames does not
  // move the axis.
  StepAxis(horizontal_, DrivingTarget(false), horizontalTuning, dt);
  StepAxis(vertical_, DrivingTarget(true), verticalTuning, dt);
}

void Input::EndFrame() {
  for (auto& k : keys_) k.down = k.up = false;
  for (auto& b : buttons_) b.down = b.up = false;
  scroll_ = 0.0f;
  pointerAtFrameStart_ = pointer_;
  // Must come before the loop below. Fingers already marked ended have had their frame; those the
  // loop promotes from pendingEnd still need one, and erasing afterwards would lose their Ended
  // report.
  std::erase_if(fingers_, [](const Finger& f) { return f.ended; });
  for (auto& f : fingers_) {
    if (f.pendingEnd) {
      f.pendingEnd = false;
      f.ended = true;
    }
    f.began = false;
    f.moved = false;
    f.atFrameStart = f.touch.position;
  }
  RebuildTouches();
}

// Began outranks Ended, and Ended outranks Moved, so a finger that lands and slides in one frame
// still reads Began, with its delta. Rebuilding invalidates references obtained earlier from
// GetTouch().
void Input::RebuildTouches() {
  touches_.clear();
  for (const auto& f : fingers_) {
    Touch t = f.touch;
    t.delta = f.touch.position - f.atFrameStart;
    if (f.began)
      t.phase = TouchPhase::Began;
    else if (f.ended)
      t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    else if (f.moved)
      t.phase = TouchPhase::Moved;
    else
      t.phase = TouchPhase::Stationary;
    touches_.push_back(t);
  }
}

// --- queries -------------------------------------------------------------------------------------

bool Input::Held(Key key) const { return ValidKey(key) && keys_[Index(key)].held; }
bool Input::Down(Key key) const { return ValidKey(key) && keys_[Index(key)].down; }
bool Input::Up(Key key) const { return ValidKey(key) && keys_[Index(key)].up; }

// Buttons count too, so a touch that drives the pointer also registers here.
bool Input::AnyKeyDown() const {
  for (const auto& k : keys_)
    if (k.down) return true;
  for (const auto& b : buttons_)
    if (b.down) return true;
  return false;
}

bool Input::AnyKeyHeld() const {
  for (const auto& k : keys_)
    if (k.held) return true;
  for (const auto& b : buttons_)
    if (b.held) return true;
  return false;
}

bool Input::PointerHeld(int button) const { return ValidButton(button) && buttons_[static_cast<size_t>(button)].held; }
bool Input::PointerDown(int button) const { return ValidButton(button) && buttons_[static_cast<size_t>(button)].down; }
bool Input::PointerUp(int button) const { return ValidButton(button) && buttons_[static_cast<size_t>(button)].up; }

// Opposite directions cancel to 0, which StepAxis() treats as released. Holding both keys of one
// direction still gives 1, not 2.
float Input::DrivingTarget(bool vertical) const {
  const bool plus = vertical ? (Held(Key::Up) || Held(Key::W)) : (Held(Key::Right) || Held(Key::D));
  const bool minus = vertical ? (Held(Key::Down) || Held(Key::S)) : (Held(Key::Left) || Held(Key::A));
  return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f);
}

float Input::Axis(std::string_view name) const {
  if (name == "Horizontal") return horizontal_;
  if (name == "Vertical") return vertical_;
  // Pointer and wheel axes have no smoothed form, so they and unknown names share the raw path.
  return AxisRaw(name);
}

float Input::AxisRaw(std::string_view name) const {
  if (name == "Mouse X") return PointerDelta().x * PointerAxisPerPixel;
  if (name == "Mouse Y") return PointerDelta().y * PointerAxisPerPixel;
  if (name == "Mouse ScrollWheel") return scroll_ * ScrollPerNotch;
  if (name == "Horizontal") return DrivingTarget(false);
  if (name == "Vertical") return DrivingTarget(true);
  // Remembers each unknown name so that polling it every frame logs a single error. The list is
  // mutable because this query is const.
  if (std::find(reportedAxes_.begin(), reportedAxes_.end(), name) == reportedAxes_.end()) {
    reportedAxes_.emplace_back(name);
    log::Error("Input: no axis named '{}'; it reads 0", name);
  }
  return 0.0f;
}

// A bad index yields a shared default Touch, whose id 0 and phase Began look like a real one, so
// callers should check TouchCount() first.
const Touch& Input::GetTouch(int index) const {
  static const Touch none{};
  if (index < 0 || index >= TouchCount()) {
    log::Error("Input: touch index {} out of range (count {})", index, TouchCount());
    return none;
  }
  return touches_[static_cast<size_t>(index)];
}

}  // namespace engine
