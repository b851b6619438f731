// Window events into the engine: keys, mouse, wheel, touch and controllers, pushed with
// SDL_PushEvent and read back the way the game reads them.
#include "tests/window/WindowTestUtil.h"

#include "content/UiKit.h"
#include "platform/core/Component.h"
#include "platform/input/Input.h"
#include "platform/sdk/AppLifecycle.h"
#include "platform/ui/Controls.h"

#include <vector>

namespace backlot::window::testing {
namespace {

using engine::Eng;
using engine::Key;
using engine::Vec2;
namespace ui = content::ui;

// Writes down what the game saw of the input in each frame step.
class InputRecorder : public engine::Component {
 public:
  std::vector<float> scroll;
  std::vector<std::vector<engine::Touch>> touches;
  void OnFrame() override {
    auto& input = Eng().GetService<engine::Input>();
    scroll.push_back(input.ScrollDelta());
    touches.push_back(input.Touches());
  }
};

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event KeyEvent(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event AxisEvent(SDL_GameControllerAxis axis, float value) {
  SDL_Event e{};
  e.caxis.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = static_cast<Uint8>(axis);
  e.caxis.value = static_cast<Sint16>(value * 32767.0f);
  return e;
}

SDL_Event ButtonEvent(SDL_GameControllerButton button, bool down) {
  SDL_Event e{};
  e.cbutton.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = static_cast<Uint8>(button);
  return e;
}

using InputTest = WindowSuite;

TEST_F(InputTest, KeysMapToEngineKeysAndBack) {
  const std::pair<SDL_Keycode, Key> table[] = {
      {SDLK_UP, Key::Up},       {SDLK_DOWN, Key::Down},       {SDLK_LEFT, Key::Left},     {SDLK_RIGHT, Key::Right},
      {SDLK_w, Key::W},         {SDLK_a, Key::A},             {SDLK_s, Key::S},           {SDLK_d, Key::D},
      {SDLK_SPACE, Key::Space}, {SDLK_LSHIFT, Key::LeftShift}, {SDLK_ESCAPE, Key::Escape}, {SDLK_F5, Key::F5},
      {SDLK_0, Key::Digit0},    {SDLK_RETURN, Key::Enter},
  };
  Show([] {});
  auto& input = E().GetService<engine::Input>();
  for (auto [sdl, key] : table) {
    EXPECT_EQ(KeyFromSdl(sdl), key) << SDL_GetKeyName(sdl);
    EXPECT_EQ(SdlFromKey(key), sdl) << SDL_GetKeyName(sdl);
    Push(KeyEvent(sdl, true));
    Frames(1);
    EXPECT_TRUE(input.Held(key)) << SDL_GetKeyName(sdl);
    Push(KeyEvent(sdl, false));
    Frames(1);
    EXPECT_FALSE(input.Held(key)) << SDL_GetKeyName(sdl);
  }
  EXPECT_EQ(KeyFromSdl(SDLK_F13), Key::None);
  // Held keys repeat in SDL; a repeat is not a new press.
  SDL_Event repeat = KeyEvent(SDLK_SPACE, true);
  repeat.key.repeat = 1;
  Push(repeat);
  Frames(1);
  EXPECT_FALSE(input.Held(Key::Space));
}

TEST_F(InputTest, MouseClicksTheButtonUnderItWithYFlipped) {
  int topClicks = 0, bottomClicks = 0;
  Show([&] {
    engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
    engine::Button* top = ui::MakeButton(canvas, "Top", "", ui::At({0, 1}, {300, -200}, {400, 300}));
    engine::Button* bottom = ui::MakeButton(canvas, "Bottom", "", ui::At({0, 0}, {300, 200}, {400, 300}));
    top->onClick.AddListener([&] { ++topClicks; });
    bottom->onClick.AddListener([&] { ++bottomClicks; });
  });
  // The top button's centre: 300 x 200 canvas units in from the top-left, in pixels from the bottom.
  const float scale = kWidth / 1920.0f;
  const Vec2 top(300 * scale, kHeight - 200 * scale);
  Front().PushMouse(top, true);
  Front().PushMouse(top, false);
  Frames(1);
  EXPECT_EQ(topClicks, 1);
  EXPECT_EQ(bottomClicks, 0);
  Vec2 pointer = E().GetService<engine::Input>().PointerPosition();
  EXPECT_NEAR(pointer.x, top.x, 1.0f);
  EXPECT_NEAR(pointer.y, top.y, 1.0f);
  // Pressed on one button, released over nothing: no click.
  Front().PushMouse(top, true);
  Front().PushMouse(Vec2(kWidth / 2.0f, kHeight / 2.0f), false);
  Frames(1);
  EXPECT_EQ(topClicks, 1);
}

TEST_F(InputTest, WheelAndFingersReachTheGame) {
  engine::Ref<InputRecorder> recorder;
  Show([&] { recorder = Eng().CreateObject("Recorder")->Add<InputRecorder>(); });
  SDL_Event wheel{};
  wheel.wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  wheel.wheel.preciseY = 2.0f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  Push(wheel);
  SDL_Event finger{};
  finger.tfinger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 77;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.25f;  // SDL's y runs down
  Push(finger);
  Frames(1);
  ASSERT_FALSE(recorder->scroll.empty());
  EXPECT_FLOAT_EQ(recorder->scroll.back(), 2.0f);
  ASSERT_EQ(recorder->touches.back().size(), 1u);
  const engine::Touch& t = recorder->touches.back()[0];
  EXPECT_EQ(t.phase, engine::TouchPhase::Began);
  EXPECT_NEAR(t.position.x, 0.25f * kWidth, 0.01f);
  EXPECT_NEAR(t.position.y, 0.75f * kHeight, 0.01f);
  finger.tfinger.type = SDL_FINGERUP;
  Push(finger);
  Frames(2);
  EXPECT_TRUE(recorder->touches.back().empty());
  EXPECT_FLOAT_EQ(recorder->scroll.back(), 0.0f);
}

SDL_Event FingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.tfinger.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

TEST_F(InputTest, EachFingerPressesItsOwnButtonWhileTheMouseStaysForTheDesktop) {
  int gas = 0, pause = 0;
  Show([&] {
    engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
    ui::MakeButton(canvas, "Gas", "", ui::At({0, 0}, {300, 300}, {400, 400}))->onClick.AddListener([&] { ++gas; });
    ui::MakeButton(canvas, "Pause", "", ui::At({1, 1}, {-200, -150}, {300, 200}))->onClick.AddListener([&] { ++pause; });
  });
  // SDL's fingers: fractions of the window, y down. Gas at the bottom-left, pause at the top-right.
  const float gx = 300.0f / 1920.0f, gy = 1.0f - 300.0f / 1080.0f;
  const float px = 1.0f - 200.0f / 1920.0f, py = 150.0f / 1080.0f;
  Push(FingerEvent(SDL_FINGERDOWN, 5, gx, gy));
  Frames(1);
  Push(FingerEvent(SDL_FINGERDOWN, 9, px, py));
  Push(FingerEvent(SDL_FINGERUP, 9, px, py));
  Frames(1);
  EXPECT_EQ(pause, 1) << "a second finger's tap while the first is held";
  EXPECT_EQ(gas, 0);
  Frames(1);  // a touch lifted in the frame it began is reported for one more frame
  EXPECT_EQ(E().GetService<engine::Input>().TouchCount(), 1);
  // The mouse clicks too while a finger is down, and the finger's own release still clicks.
  const Vec2 pausePixels((1.0f - 200.0f / 1920.0f) * kWidth, (1.0f - 150.0f / 1080.0f) * kHeight);
  Front().PushMouse(pausePixels, true);
  Front().PushMouse(pausePixels, false);
  Push(FingerEvent(SDL_FINGERUP, 5, gx, gy));
  Frames(1);
  EXPECT_EQ(pause, 2);
  EXPECT_EQ(gas, 1);
  // Touches SDL also reports as mouse events are not taken twice.
  SDL_Event mirrored{};
  mirrored.button.type = SDL_MOUSEBUTTONDOWN;
  mirrored.button.which = SDL_TOUCH_MOUSEID;
  mirrored.button.button = SDL_BUTTON_LEFT;
  Push(mirrored);
  mirrored.button.type = SDL_MOUSEBUTTONUP;
  Push(mirrored);
  Frames(1);
  EXPECT_EQ(gas + pause, 3);
}

TEST_F(InputTest, AccelerometerReadingsTurnIntoGravityOnTheScreen) {
  // A phone held upright in front of the player, in its natural (portrait) axes: SDL reads +g up.
  const float upright[3] = {0.0f, SDL_STANDARD_GRAVITY, 0.0f};
  // The device's own right side dipped towards the ground (rolled clockwise a quarter).
  const float rightDown[3] = {-SDL_STANDARD_GRAVITY, 0.0f, 0.0f};
  const struct {
    const float* reading;
    SDL_DisplayOrientation orientation;
    engine::Vec3 gravity;
  } cases[] = {
      {upright, SDL_ORIENTATION_PORTRAIT, {0, -1, 0}},
      {upright, SDL_ORIENTATION_UNKNOWN, {0, -1, 0}},
      {rightDown, SDL_ORIENTATION_PORTRAIT, {1, 0, 0}},
      {rightDown, SDL_ORIENTATION_PORTRAIT_FLIPPED, {-1, 0, 0}},
      // Landscape, the device's right side up: its right side is the screen's top.
      {rightDown, SDL_ORIENTATION_LANDSCAPE, {0, 1, 0}},
      {upright, SDL_ORIENTATION_LANDSCAPE, {1, 0, 0}},  // the screen's right side is down
      {upright, SDL_ORIENTATION_LANDSCAPE_FLIPPED, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    engine::Vec3 g = ScreenGravity(c.reading, c.orientation);
    EXPECT_NEAR(g.x, c.gravity.x, 1e-5f) << c.orientation;
    EXPECT_NEAR(g.y, c.gravity.y, 1e-5f) << c.orientation;
    EXPECT_NEAR(g.z, c.gravity.z, 1e-5f) << c.orientation;
  }
  // This machine has no accelerometer: the game is told so, and tilt falls back to the arrows.
  Show([] {});
  EXPECT_FALSE(Front().Input().HasAccelerometer());
  EXPECT_FALSE(E().GetService<engine::Input>().HasAccelerometer());
}

TEST_F(InputTest, PhoneLifecycleEventsReachTheAppLifecycle) {
  Show([] {});
  auto& life = E().GetService<engine::AppLifecycle>();
  std::vector<bool> background;
  int lowMemory = 0;
  uint64_t a = life.BackgroundChanged.Add([&](bool away) { background.push_back(away); });
  uint64_t b = life.LowMemory.Add([&] { ++lowMemory; });
  SDL_Event app{};
  app.type = SDL_APP_WILLENTERBACKGROUND;
  Push(app);
  Frames(2);
  EXPECT_TRUE(life.InBackground());
  EXPECT_TRUE(life.Paused());
  app.type = SDL_APP_LOWMEMORY;
  Push(app);
  Frames(2);
  EXPECT_EQ(lowMemory, 1);
  EXPECT_EQ(life.LowMemoryWarnings(), 1);
  app.type = SDL_APP_DIDENTERFOREGROUND;
  Push(app);
  Frames(2);
  EXPECT_FALSE(life.InBackground());
  EXPECT_EQ(background, (std::vector<bool>{true, false}));
  life.BackgroundChanged.Remove(a);
  life.LowMemory.Remove(b);
}

TEST_F(InputTest, ControllerSticksTriggersAndButtonsPressKeys) {
  Show([] {});
  auto& input = E().GetService<engine::Input>();
  struct Step {
    SDL_Event event;
    Key key;
    bool held;
  };
  const Step steps[] = {
      {AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 0.5f), Key::Right, true},
      {AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 0.3f), Key::Right, true},  // still past the release point
      {AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 0.1f), Key::Right, false},
      {AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 0.3f), Key::Right, false},  // not yet past the press point
      {AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, -0.6f), Key::Left, true},
      {AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 0.0f), Key::Left, false},
      {AxisEvent(SDL_CONTROLLER_AXIS_LEFTY, -0.8f), Key::Up, true},  // stick pushed away: up
      {AxisEvent(SDL_CONTROLLER_AXIS_LEFTY, 0.0f), Key::Up, false},
      {AxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.6f), Key::Up, true},
      {KeyEvent(SDLK_UP, true), Key::Up, true},
      {AxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f), Key::Up, true},  // the keyboard still holds it
      {KeyEvent(SDLK_UP, false), Key::Up, false},
      {ButtonEvent(SDL_CONTROLLER_BUTTON_A, true), Key::Space, true},
      {ButtonEvent(SDL_CONTROLLER_BUTTON_A, false), Key::Space, false},
      {ButtonEvent(SDL_CONTROLLER_BUTTON_B, true), Key::Escape, true},
      {ButtonEvent(SDL_CONTROLLER_BUTTON_B, false), Key::Escape, false},
  };
  int i = 0;
  for (const Step& s : steps) {
    Push(s.event);
    Frames(1);
    EXPECT_EQ(input.Held(s.key), s.held) << "step " << i;
    ++i;
  }
}

TEST_F(InputTest, LosingFocusLetsGoOfEverything) {
  Show([] {});
  auto& input = E().GetService<engine::Input>();
  Push(KeyEvent(SDLK_LEFT, true));
  Push(AxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f));
  Frames(1);
  ASSERT_TRUE(input.Held(Key::Left));
  ASSERT_TRUE(input.Held(Key::Up));
  SDL_Event focus{};
  focus.window.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  focus.window.windowID = Front().GetWindow().Id();
  Push(focus);
  Frames(1);
  EXPECT_FALSE(input.Held(Key::Left));
  EXPECT_FALSE(input.Held(Key::Up));
  // Letting go of the trigger afterwards does not confuse the count.
  Push(AxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f));
  Push(AxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f));
  Frames(1);
  EXPECT_TRUE(input.Held(Key::Up));
  Push(AxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f));
  Frames(1);
  EXPECT_FALSE(input.Held(Key::Up));
}

}  // namespace
}  // namespace backlot::window::testing
