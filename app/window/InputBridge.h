#pragma once
// Window input into the engine: keyboard, mouse (the primary pointer), wheel, touch and game
// controllers, fed to the Input service and the interface's EventSystem as SDL reports them.
// Our own state comes from the event stream only (pushed events are not seen by SDL's keyboard
// and mouse state queries), so scripts can drive the game with SDL_PushEvent.
#include "app/window/Sdl.h"
#include "platform/input/Input.h"
#include "platform/math/Math.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace engine {
class Engine;
}

namespace backlot::window {

// Sizes needed to turn window points (y down) into drawable pixels (y up).
struct WindowMetrics {
  int pointWidth = 1, pointHeight = 1;  // window, screen points
  int pixelWidth = 1, pixelHeight = 1;  // drawable, pixels
  engine::Vec2 PixelsFromPoints(float x, float y) const;
  engine::Vec2 PointsFromPixels(engine::Vec2 pixels) const;
  engine::Vec2 PixelSize() const {
    return engine::Vec2(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
  }
};

// A finger's place (SDL's 0..1 of the window, y down) in drawable pixels (y up).
engine::Vec2 FingerPixels(float x, float y, const WindowMetrics& metrics);

// Gravity in the screen's axes and in g, as engine::Input takes it, from an SDL accelerometer
// reading (m/s^2 in the axes of the device held in its natural orientation, pointing away from
// the ground at rest) and the display's orientation now.
engine::Vec3 ScreenGravity(const float reading[3], SDL_DisplayOrientation orientation);

struct SensorClose {
  void operator()(SDL_Sensor* s) const { SDL_SensorClose(s); }
};
using SensorPtr = std::unique_ptr<SDL_Sensor, SensorClose>;

// The engine key for an SDL key, and back (SDLK_UNKNOWN / Key::None when there is none).
engine::Key KeyFromSdl(SDL_Keycode key);
SDL_Keycode SdlFromKey(engine::Key key);

class InputBridge {
 public:
  // Stick deflection (0..1) that presses a direction, and the one below which it lets go.
  static constexpr float kStickPress = 0.35f;
  static constexpr float kStickRelease = 0.25f;
  static constexpr float kTriggerPress = 0.30f;

  explicit InputBridge(engine::Engine& engine);

  // Opens the controllers already plugged in (later ones arrive as events).
  void OpenControllers();
  // Opens the first accelerometer, when the device has one (phones), and tells the Input service
  // whether there is one; its readings then arrive as events. Needs SDL's sensor subsystem.
  void OpenSensors();
  bool HasAccelerometer() const { return accelerometer_ != nullptr; }
  // Takes one event; false when it was not an input event.
  bool Handle(const SDL_Event& event, const WindowMetrics& metrics);
  // Lets go of everything (the window lost focus).
  void ReleaseAll();
  // Lets go of the mouse buttons and fingers only (something now covers the game): a release that
  // comes later no longer clicks what lies under it.
  void ReleasePointers();
  size_t ControllerCount() const { return controllers_.size(); }

 private:
  // Who holds a key: a key can be held by the keyboard and a controller at once.
  enum Source : uint8_t { Keyboard = 1, Buttons = 2, StickX = 4, StickY = 8, Triggers = 16 };
  void Hold(engine::Key key, Source source, bool on);
  void Axis(SDL_GameControllerAxis axis, float value);
  // 0 down, 1 move, 2 up; `pointer`: the interface's pointer id (the mouse, or a finger's touch id).
  void Pointer(int kind, engine::Vec2 pixels, const WindowMetrics& metrics, int pointer);
  static constexpr int kMousePointer = 0;

  engine::Engine& engine_;
  engine::Input& input_;
  std::array<uint8_t, static_cast<size_t>(engine::Key::Count)> holders_{};
  std::map<SDL_JoystickID, ControllerPtr> controllers_;
  SensorPtr accelerometer_;
  SDL_SensorID accelerometerId_ = -1;
  std::map<SDL_FingerID, int> fingers_;   // SDL finger -> our touch id (1, 2, ...; 0 is the mouse)
  int nextFinger_ = 1;
  bool mouseUiHeld_ = false;
};

}  // namespace backlot::window
