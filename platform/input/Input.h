#pragma once
// Keyboard, pointer, wheel, touches and tilt, as the game sees them in one frame.
//
// A driver (the window front end, the headless runner, a test) feeds events between frames:
// PressKey/ReleaseKey, MovePointer/PressPointer/ReleasePointer, Scroll, BeginTouch/MoveTouch/
// EndTouch, SetAcceleration. During the next frame components read held state and the "this
// frame" flags; the flags clear in the engine's End phase. A key pressed and released between two
// frames reports both Down and Up in the next frame (and is not Held).
//
// Screen positions are in pixels with (0, 0) at the bottom-left corner and y going up.
#include "platform/core/Engine.h"
#include "platform/math/Math.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Key : uint8_t {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Up, Down, Left, Right,
  Escape, Space, Enter, Backspace, Tab,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  Insert, Delete, Home, End, PageUp, PageDown,
  Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Quote, Comma, Period, Slash,
  BackQuote,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

// Key by its lower-case name: "a", "7", "up", "left", "escape", "space", "enter" (or "return"),
// "left shift" (or "shift"), "f5", ... Case does not matter. Key::None for an unknown name.
Key KeyFromName(std::string_view name);
// The canonical name KeyFromName accepts ("escape", "f5"); "none" for Key::None.
std::string_view KeyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int id = 0;                   // the driver's finger id, stable while the finger is down
  Vec2 position{0.0f, 0.0f};    // pixels
  Vec2 delta{0.0f, 0.0f};       // movement this frame, pixels
  TouchPhase phase = TouchPhase::Began;
};

// Tuning of a smoothed driving axis ("Horizontal", "Vertical").
struct AxisTuning {
  float sensitivity = 3.0f;  // units per second the value moves towards a held direction
  float gravity = 3.0f;      // units per second it falls back to 0 when released
  bool snap = true;          // reversing jumps to 0 first
};

class Input : public Service {
 public:
  static constexpr int PointerButtons = 3;  // 0 primary (left / touch), 1 right, 2 middle
  // What one wheel notch adds to the "Mouse ScrollWheel" axis.
  static constexpr float ScrollPerNotch = 0.1f;
  // "Mouse X"/"Mouse Y" per pixel of pointer movement.
  static constexpr float PointerAxisPerPixel = 0.1f;

  explicit Input(Engine& engine);

  // --- driver side -------------------------------------------------------------------------
  void PressKey(Key key);
  void ReleaseKey(Key key);
  void MovePointer(Vec2 position);
  void PressPointer(int button = 0);
  void ReleasePointer(int button = 0);
  // Wheel notches; positive scrolls up / away from the player.
  void Scroll(float notches);
  // Touches. While `touchDrivesPointer` is on, the first finger down also drives pointer button 0.
  void BeginTouch(int id, Vec2 position);
  void MoveTouch(int id, Vec2 position);
  void EndTouch(int id);
  void CancelTouch(int id);
  // Gravity in the screen's axes, in g (x right, y up, z out of the screen): a phone held upright
  // in front of the player reads (0, -1, 0), lying face up (0, 0, -1), its right side dipped to
  // the ground (1, 0, 0). Zero where there is no accelerometer (desktops).
  void SetAcceleration(Vec3 acceleration) { acceleration_ = acceleration; }
  // Whether the device has an accelerometer the driver reads (false until a driver says so).
  void SetAccelerometer(bool present) { accelerometer_ = present; }
  // Lets go of every key, button and finger (focus lost).
  void ReleaseAll();
  bool touchDrivesPointer = true;

  // --- keys ----------------------------------------------------------------------------------
  bool Held(Key key) const;
  bool Down(Key key) const;  // went down this frame
  bool Up(Key key) const;    // went up this frame
  bool AnyKeyDown() const;   // any key or pointer button went down this frame
  bool AnyKeyHeld() const;

  // --- pointer -------------------------------------------------------------------------------
  Vec2 PointerPosition() const { return pointer_; }
  Vec2 PointerDelta() const { return pointer_ - pointerAtFrameStart_; }
  bool PointerHeld(int button = 0) const;
  bool PointerDown(int button = 0) const;
  bool PointerUp(int button = 0) const;
  float ScrollDelta() const { return scroll_; }  // notches this frame

  // --- axes ----------------------------------------------------------------------------------
  // "Mouse X", "Mouse Y", "Mouse ScrollWheel", "Horizontal" (left/right arrows, A/D),
  // "Vertical" (up/down arrows, W/S). Unknown names log an error once and read 0.
  float Axis(std::string_view name) const;
  // The same without smoothing: -1, 0 or 1 for the driving axes.
  float AxisRaw(std::string_view name) const;
  AxisTuning horizontalTuning, verticalTuning;

  // --- touches and tilt ------------------------------------------------------------------------
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  // Touch by index (0..TouchCount()-1), in the order the fingers went down.
  const Touch& GetTouch(int index) const;
  const std::vector<Touch>& Touches() const { return touches_; }
  Vec3 Acceleration() const { return acceleration_; }
  bool HasAccelerometer() const { return accelerometer_; }

 private:
  struct KeyState {
    bool held = false, down = false, up = false;
  };
  struct Finger {
    Touch touch;
    bool began = false;      // went down since the last frame end
    bool moved = false;      // moved since the last frame end
    bool ended = false;      // lifted; reported as Ended in the next frame, then removed
    bool canceled = false;
    bool pendingEnd = false; // lifted in the same frame it began: ends one frame later
    Vec2 atFrameStart{0.0f, 0.0f};
  };

  void BeginFrame();
  void EndFrame();
  void RebuildTouches();
  void LiftFinger(int id, bool canceled);
  Finger* FindFinger(int id);
  float DrivingTarget(bool vertical) const;
  static void StepAxis(float& value, float target, const AxisTuning& tuning, float dt);

  std::array<KeyState, static_cast<size_t>(Key::Count)> keys_{};
  std::array<KeyState, PointerButtons> buttons_{};
  Vec2 pointer_{0.0f, 0.0f};
  Vec2 pointerAtFrameStart_{0.0f, 0.0f};
  float scroll_ = 0.0f;
  float horizontal_ = 0.0f, vertical_ = 0.0f;
  std::vector<Finger> fingers_;
  std::vector<Touch> touches_;
  std::optional<int> pointerFinger_;
  Vec3 acceleration_{0.0f, 0.0f, 0.0f};
  bool accelerometer_ = false;
  mutable std::vector<std::string> reportedAxes_;
};

}  // namespace engine
