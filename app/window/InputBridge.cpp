/*
 * Turns SDL events into calls on the engine's Input service and, for the mouse and fingers, on the
 * interface's EventSystem. Handle is the way in: it converts positions to drawable pixels with y
 * up, and sends keys, controller buttons, sticks and triggers through Hold, which merges them into
 * one bit set per key, so Input sees a press when the first holder arrives and a release when the
 * last one leaves. OpenControllers feeds events of its own making through Handle, so both ways of
 * adding a pad share one path. The two release methods clear the bridge's bookkeeping together
 * with the engine's state.
 */
#include "app/window/InputBridge.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <utility>

namespace backlot::window {

using engine::Key;
using engine::Vec2;
using engine::Vec3;

// Scales each axis by drawable over window size, then flips y. With an 800x600 window on a
// 1600x1200 drawable, the point (100, 50) becomes (200, 1200 - 100 = 1100). A window size of 0
// counts as 1, so nothing divides by zero.
Vec2 WindowMetrics::PixelsFromPoints(float x, float y) const {
  float sx = static_cast<float>(pixelWidth) / static_cast<float>(std::max(pointWidth, 1));
  float sy = static_cast<float>(pixelHeight) / static_cast<float>(std::max(pointHeight, 1));
  return Vec2(x * sx, static_cast<float>(pixelHeight) - y * sy);
}

// The inverse: y is flipped first, while still in pixels, then scaled. In the same window (200,
// 1100) gives (100, (1200 - 1100) * 0.5 = 50).
Vec2 WindowMetrics::PointsFromPixels(Vec2 pixels) const {
  float sx = static_cast<float>(std::max(pointWidth, 1)) / static_cast<float>(std::max(pixelWidth, 1));
  float sy = static_cast<float>(std::max(pointHeight, 1)) / static_cast<float>(std::max(pixelHeight, 1));
  return Vec2(pixels.x * sx, (static_cast<float>(pixelHeight) - pixels.y) * sy);
}

namespace {

struct KeyPair {
  SDL_Keycode sdl;
  Key key;
};

// Several SDL keys may lead to one engine key, but each SDL key has a single row. Where an engine
// key repeats, the order of its rows decides what SdlFromKey returns.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_UP, Key::Up},
    {SDLK_DOWN, Key::Down},
    {SDLK_LEFT, Key::Left},
    {SDLK_RIGHT, Key::Right},
    {SDLK_ESCAPE, Key::Escape},
    {SDLK_AC_BACK, Key::Escape},  // Android's back button
    {SDLK_SPACE, Key::Space},
    {SDLK_RETURN, Key::Enter},
    {SDLK_KP_ENTER, Key::Enter},
    {SDLK_BACKSPACE, Key::Backspace},
    {SDLK_TAB, Key::Tab},
    {SDLK_LSHIFT, Key::LeftShift},
    {SDLK_RSHIFT, Key::RightShift},
    {SDLK_LCTRL, Key::LeftControl},
    {SDLK_RCTRL, Key::RightControl},
    {SDLK_LALT, Key::LeftAlt},
    {SDLK_RALT, Key::RightAlt},
    {SDLK_INSERT, Key::Insert},
    {SDLK_DELETE, Key::Delete},
    {SDLK_HOME, Key::Home},
    {SDLK_END, Key::End},
    {SDLK_PAGEUP, Key::PageUp},
    {SDLK_PAGEDOWN, Key::PageDown},
    {SDLK_MINUS, Key::Minus},
    {SDLK_EQUALS, Key::Equals},
    {SDLK_LEFTBRACKET, Key::LeftBracket},
    {SDLK_RIGHTBRACKET, Key::RightBracket},
    {SDLK_BACKSLASH, Key::Backslash},
    {SDLK_SEMICOLON, Key::Semicolon},
    {SDLK_QUOTE, Key::Quote},
    {SDLK_COMMA, Key::Comma},
    {SDLK_PERIOD, Key::Period},
    {SDLK_SLASH, Key::Slash},
    {SDLK_BACKQUOTE, Key::BackQuote},
};

// Relies on the engine keys of a range having consecutive values: A to Z, Digit0 to Digit9, F1 to
// F12.
Key Offset(Key first, int i) { return static_cast<Key>(static_cast<int>(first) + i); }

// Controller buttons and the keys they stand for.
struct ButtonKey {
  SDL_GameControllerButton button;
  Key key;
};
// The D-pad presses the same arrow keys as the stick and triggers, but under the Buttons bit, so
// letting it go leaves down an arrow that the stick still holds.
constexpr ButtonKey kButtonKeys[] = {
    {SDL_CONTROLLER_BUTTON_A, Key::Space},         // handbrake / accept
    {SDL_CONTROLLER_BUTTON_B, Key::Escape},        // back
    {SDL_CONTROLLER_BUTTON_X, Key::LeftShift},     // boost
    {SDL_CONTROLLER_BUTTON_Y, Key::C},             // change view
    {SDL_CONTROLLER_BUTTON_START, Key::Escape},    // pause
    {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right},
};

}  // namespace

// Letters, digits and function keys map by their distance from the start of the range: SDLK_c is 2
// past SDLK_a, so it gives Key::A + 2. Other keys are looked up in the table, and an unlisted one
// gives None, which Hold ignores.
Key KeyFromSdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return Offset(Key::A, key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return Offset(Key::Digit0, key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return Offset(Key::F1, key - SDLK_F1);
  for (const KeyPair& p : kNamedKeys)
    if (p.sdl == key) return p.key;
  return Key::None;
}

SDL_Keycode SdlFromKey(Key key) {
  int k = static_cast<int>(key);
  if (key >= Key::A && key <= Key::Z) return SDLK_a + (k - static_cast<int>(Key::A));
  if (key >= Key::Digit0 && key <= Key::Digit9) return SDLK_0 + (k - static_cast<int>(Key::Digit0));
  if (key >= Key::F1 && key <= Key::F12) return SDLK_F1 + (k - static_cast<int>(Key::F1));
  // The first match wins: Escape goes back to SDLK_ESCAPE rather than the Android back key, and
  // Enter to SDLK_RETURN rather than the keypad's.
  for (const KeyPair& p : kNamedKeys)
    if (p.key == key) return p.sdl;
  return SDLK_UNKNOWN;
}

InputBridge::InputBridge(engine::Engine& engine) : engine_(engine), input_(engine.GetService<engine::Input>()) {}

void InputBridge::OpenControllers() {
  if (!(SDL_WasInit(SDL_INIT_GAMECONTROLLER) & SDL_INIT_GAMECONTROLLER)) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // The controller branch of Handle does not read the metrics, so default ones will do. If SDL
    // announces the same pad as well, Handle recognises its instance id and keeps the first entry.
    SDL_Event added{};
    added.cdevice.type = SDL_CONTROLLERDEVICEADDED;
    added.cdevice.which = i;
    Handle(added, WindowMetrics{});
  }
}

// Negates and scales the reading to g, then turns x and y to match the screen. With the device's
// right side up at rest the reading is about (9.8, 0, 0), so x = -1, y = 0, and the landscape case
// returns (0, -1, 0): straight down the screen.
Vec3 ScreenGravity(const float reading[3], SDL_DisplayOrientation orientation) {
  // SDL's reading points away from the ground; gravity points to it.
  const float x = -reading[0] / SDL_STANDARD_GRAVITY, y = -reading[1] / SDL_STANDARD_GRAVITY,
              z = -reading[2] / SDL_STANDARD_GRAVITY;
  // The z axis stands out of the screen whichever way it is turned, so it passes through. Portrait
  // and an unknown orientation both take the default.
  switch (orientation) {
    case SDL_ORIENTATION_LANDSCAPE: return Vec3(-y, x, z);          // the device's right side up
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return Vec3(y, -x, z);  // its left side up
    case SDL_ORIENTATION_PORTRAIT_FLIPPED: return Vec3(-x, -y, z);
    default: return Vec3(x, y, z);
  }
}

void InputBridge::OpenSensors() {
  if (!(SDL_WasInit(SDL_INIT_SENSOR) & SDL_INIT_SENSOR)) {
    input_.SetAccelerometer(false);
    return;
  }
  // Stops at the first accelerometer that opens; one that fails is logged and the next is tried.
  for (int i = 0; i < SDL_NumSensors() && !accelerometer_; ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    accelerometer_.reset(SDL_SensorOpen(i));
    if (!accelerometer_) {
      engine::log::Error("Cannot open the accelerometer: {}", SDL_GetError());
      continue;
    }
    // Sensor events carry the instance id, not the index used to open the device, so this is what
    // Handle compares.
    accelerometerId_ = SDL_SensorGetInstanceID(accelerometer_.get());
    const char* name = SDL_SensorGetName(accelerometer_.get());
    engine::log::Info("Accelerometer: {}", name ? name : "unnamed");
  }
  if (!accelerometer_) engine::log::Info("No accelerometer: tilt steering falls back to the on-screen arrows");
  input_.SetAccelerometer(accelerometer_ != nullptr);
}

// Example for Up: the keyboard sets bit 1 and the key is pressed; the stick adds 8, making 9, with
// no second press; the keyboard lets go, leaving 8, and the key stays down; the stick centres,
// leaving 0, and it is released. Repeating a state changes nothing.
void InputBridge::Hold(Key key, Source source, bool on) {
  if (key == Key::None) return;
  uint8_t& holders = holders_[static_cast<size_t>(key)];
  bool before = holders != 0;
  // `source` may be several bits joined together, as when a controller is unplugged; all of them
  // are cleared at once.
  holders = on ? static_cast<uint8_t>(holders | source) : static_cast<uint8_t>(holders & ~source);
  bool after = holders != 0;
  if (after && !before) input_.PressKey(key);
  if (!after && before) input_.ReleaseKey(key);
}

void InputBridge::Axis(SDL_GameControllerAxis axis, float value) {
  auto twoWay = [&](Key negative, Key positive, Source source) {
    // Only this source's own bit picks the threshold: an arrow held on the keyboard does not make
    // the stick easier to trip.
    bool negHeld = holders_[static_cast<size_t>(negative)] & source;
    bool posHeld = holders_[static_cast<size_t>(positive)] & source;
    Hold(negative, source, negHeld ? value < -kStickRelease : value < -kStickPress);
    Hold(positive, source, posHeld ? value > kStickRelease : value > kStickPress);
  };
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: twoWay(Key::Left, Key::Right, StickX); break;
    case SDL_CONTROLLER_AXIS_LEFTY: twoWay(Key::Up, Key::Down, StickY); break;  // SDL's y points down
    // Both triggers use the same source bit, but on different keys, so neither disturbs the other.
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: Hold(Key::Up, Triggers, value > kTriggerPress); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: Hold(Key::Down, Triggers, value > kTriggerPress); break;
    default: break;
  }
}

// Hands a pointer step to the interface together with the drawable size its position is measured
// in.
void InputBridge::Pointer(int kind, Vec2 pixels, const WindowMetrics& metrics, int pointer) {
  auto& events = engine_.GetService<engine::EventSystem>();
  // Button handlers run as game code: a scene load they ask for waits for the end of the frame.
  engine::Engine::CallbackScope scope(engine_);
  Vec2 size = metrics.PixelSize();
  if (kind == 0)
    events.PointerDown(pixels, size, pointer);
  else if (kind == 1)
    events.PointerMove(pixels, size, pointer);
  else
    events.PointerUp(pixels, size, pointer);
}

// The flip happens in the 0..1 range before scaling: y = 0.25 on a 1000 pixel high drawable gives
// 750.
Vec2 FingerPixels(float x, float y, const WindowMetrics& metrics) {
  return Vec2(x * static_cast<float>(metrics.pixelWidth), (1.0f - y) * static_cast<float>(metrics.pixelHeight));
}

// Returns true for each event type listed here, even when the event is then ignored, such as a key
// repeat or an unknown finger; false means the type is not input at all.
bool InputBridge::Handle(const SDL_Event& event, const WindowMetrics& metrics) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat) return true;
      Hold(KeyFromSdl(event.key.keysym.sym), Keyboard, event.type == SDL_KEYDOWN);
      return true;
    }
    case SDL_MOUSEMOTION: {
      if (event.motion.which == SDL_TOUCH_MOUSEID) return true;  // fingers come as touches
      Vec2 p = metrics.PixelsFromPoints(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      input_.MovePointer(p);
      // The interface hears mouse moves only during a left-button drag, while Input gets them all.
      if (mouseUiHeld_) Pointer(1, p, metrics, kMousePointer);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) return true;
      int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                   : event.button.button == SDL_BUTTON_RIGHT ? 1
                   : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                              : -1;
      if (button < 0) return true;
      Vec2 p = metrics.PixelsFromPoints(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      // The position is updated before the button, so a press without a preceding motion event
      // still lands where it happened.
      input_.MovePointer(p);
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (down)
        input_.PressPointer(button);
      else
        input_.ReleasePointer(button);
      if (button == 0) {
        if (down) {
          mouseUiHeld_ = true;
          Pointer(0, p, metrics, kMousePointer);
        } else if (mouseUiHeld_) {
          // The interface gets an up only for a down it was given and that has not been cancelled
          // by ReleasePointers or ReleaseAll since.
          mouseUiHeld_ = false;
          Pointer(2, p, metrics, kMousePointer);
        }
      }
      return true;
    }
    case SDL_MOUSEWHEEL: {
      float notches = event.wheel.preciseY;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      input_.Scroll(notches);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Every finger is a pointer of its own for the interface (its touch id), and a touch for
      // the on-screen pads, so one thumb holds the throttle while the other steers or taps pause.
      Vec2 p = FingerPixels(event.tfinger.x, event.tfinger.y, metrics);
      SDL_FingerID finger = event.tfinger.fingerId;
      if (event.type == SDL_FINGERDOWN) {
        // A second down for a known finger is dropped; a new id would overwrite the old one, whose
        // touch would then not be ended.
        if (fingers_.count(finger)) return true;
        int id = nextFinger_++;
        fingers_[finger] = id;
        input_.BeginTouch(id, p);
        Pointer(0, p, metrics, id);
      } else if (event.type == SDL_FINGERMOTION) {
        auto it = fingers_.find(finger);
        if (it == fingers_.end()) return true;
        input_.MoveTouch(it->second, p);
        Pointer(1, p, metrics, it->second);
      } else {
        auto it = fingers_.find(finger);
        if (it == fingers_.end()) return true;
        int id = it->second;
        // The finger leaves the map before Pointer runs game handlers, so a release of all
        // pointers made from there does not cancel it again.
        fingers_.erase(it);
        input_.MoveTouch(id, p);
        input_.EndTouch(id);
        Pointer(2, p, metrics, id);
      }
      return true;
    }
    case SDL_SENSORUPDATE: {
      if (!accelerometer_ || event.sensor.which != accelerometerId_) return true;
      input_.SetAcceleration(ScreenGravity(event.sensor.data, SDL_GetDisplayOrientation(0)));
      return true;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      ControllerPtr pad(SDL_GameControllerOpen(event.cdevice.which));
      if (!pad) {
        engine::log::Error("Cannot open game controller {}: {}", event.cdevice.which, SDL_GetError());
        return true;
      }
      // An added event carries a device index, but a removed event carries the instance id, so the
      // map is keyed by the latter.
      SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.get()));
      if (controllers_.count(id)) return true;
      const char* name = SDL_GameControllerName(pad.get());
      engine::log::Info("Game controller connected: {}", name ? name : "unnamed");
      controllers_[id] = std::move(pad);
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = controllers_.find(event.cdevice.which);
      if (it == controllers_.end()) return true;
      // The mask below covers the four controller sources and leaves out Keyboard, so keys held
      // there stay down.
      controllers_.erase(it);
      engine::log::Info("Game controller disconnected");
      // What it held is let go.
      for (size_t k = 0; k < holders_.size(); ++k)
        Hold(static_cast<Key>(k), static_cast<Source>(Buttons | StickX | StickY | Triggers), false);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      for (const ButtonKey& b : kButtonKeys)
        if (b.button == event.cbutton.button) Hold(b.key, Buttons, event.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      // SDL's range is -32768..32767, so the lowest value would come out just under -1 without the
      // clamp.
      float v = std::clamp(static_cast<float>(event.caxis.value) / 32767.0f, -1.0f, 1.0f);
      Axis(static_cast<SDL_GameControllerAxis>(event.caxis.axis), v);
      return true;
    }
    default: return false;
  }
}

// Keys stay held. Touches and interface pointers are cancelled rather than ended, and with the map
// and flag cleared, later events from those fingers are ignored.
void InputBridge::ReleasePointers() {
  for (int b = 0; b < engine::Input::PointerButtons; ++b) input_.ReleasePointer(b);
  for (const auto& [finger, id] : fingers_) input_.CancelTouch(id);
  fingers_.clear();
  mouseUiHeld_ = false;
  engine_.GetService<engine::EventSystem>().CancelPointers();
}

void InputBridge::ReleaseAll() {
  // Cleared directly instead of through Hold because Input lets go of everything below. Bits left
  // set would make the next press look like one already held.
  holders_.fill(0);
  fingers_.clear();
  mouseUiHeld_ = false;
  input_.ReleaseAll();
  engine_.GetService<engine::EventSystem>().CancelPointers();
}

}  // namespace backlot::window
