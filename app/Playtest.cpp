/*
 * Plays a text script against a live game: its lines press, drag, drive, print and check, and the
 * first failure ends the run with 1. LoadScript and ParseScript split the lines and hold them
 * against the command and check tables, so a line they refuse is reported before a frame runs.
 * PlaytestRunner::Run then finds the handler again and passes it the shared Session, which keeps
 * the game, the driver, the marks, the fingers held down and whether a quit was seen. Frames are
 * stepped through the driver. Booting waits for the first line that needs it, so prefs and the
 * clock can be set beforehand.
 */
#include "app/Playtest.h"

#include "app/PlaytestCommands.h"
#include "content/StuntCourse.h"
#include "modes/FinishPoint_Parkour.h"
#include "modes/StuntsLevelFailed_Trigger.h"
#include "modes/StuntsMissionManager.h"
#include "platform/core/WallClock.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/sdk/AppLifecycle.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace backlot {

using engine::SceneObject;

namespace playtest {

// --- shared by the handlers ------------------------------------------------------------------

bool ParseDouble(std::string_view s, double& out) {
  // The whole word has to be consumed, so "12abc" is refused, as are a leading space or plus sign.
  // from_chars accepts "inf" and "nan", which is why isfinite is tested too. A refused word can
  // still have changed out: "12abc" leaves 12 there.
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// Both ends are included: 0 is a valid wait, and so is kLongestWait itself.
bool ParseSeconds(std::string_view s, double& out) { return ParseDouble(s, out) && out >= 0 && out <= kLongestWait; }

// Parsed as a double first, then held to the range of a float: 1e39 is a finite double but too
// large for a float, so it is refused. On failure out keeps its old value.
bool ParseFloat(std::string_view s, float& out) {
  double v;
  if (!ParseDouble(s, v) || !std::isfinite(static_cast<float>(v))) return false;
  out = static_cast<float>(v);
  return true;
}

// The limit in the text comes from kLongestWait, the same constant ParseSeconds tests, so the
// message and the rule move together.
std::string BadSeconds(const std::string& word) {
  return fmt::format("bad number of seconds {} (0 to {:.0f})", word, kLongestWait);
}

// Returns the complaint about a line's number words, or an empty string when there is none.
// CheckLine calls it while the script is read, and several handlers call it again before parsing
// the same words. It indexes words without testing the count, so the caller must already have
// checked the line against the table's word limits.
std::string BadNumberWord(const Words& w) {
  // An optional word that is absent counts as good, so "until-scene NAME" without a limit passes
  // and the handler's default applies.
  auto seconds = [&](size_t i) {
    double v;
    return i < w.size() && !ParseSeconds(w[i], v) ? BadSeconds(w[i]) : std::string();
  };
  const std::string& c = w[0];
  if (c == "wait") return seconds(1);
  if (c == "until-scene" || c == "autopilot") return seconds(2);
  if (c == "drive") return seconds(4);
  if (c == "finger") {
    long id;
    if (w[1] != "down" && w[1] != "move" && w[1] != "up") return "use finger down|move|up ID [PATH [DX DY] | X Y], not finger " + w[1];
    if (!ParseLong(w[2], id) || id < 1 || id > 10) return "bad finger " + w[2] + " (1 to 10)";
    double v;
    // The word count tells the forms apart. "finger down 1 640 360" has 5 words, so its numbers
    // start at 3; "finger down 1 PATH 10 0" has 6, so they start at 4. With 4 words the last one
    // is a path, and with 3 there is no place at all; neither has a distance to test.
    size_t first = w.size() == 5 ? 3 : 4;
    for (size_t i = first; i < w.size() && w.size() != 4; ++i)
      if (!ParseDouble(w[i], v) || std::fabs(v) > 1e6) return "bad distance " + w[i] + " (pixels, -1000000 to 1000000)";
    return {};
  }
  if (c == "drag") {
    double v;
    // Words 2 and 3 are the distances and word 4 is the duration, so they get different limits and
    // messages.
    for (size_t i = 2; i <= 3 && i < w.size(); ++i)
      if (!ParseDouble(w[i], v) || std::fabs(v) > 1e6) return "bad distance " + w[i] + " (pixels, -1000000 to 1000000)";
    return seconds(4);
  }
  if (c == "frames") {
    long n;
    // Zero is allowed: "frames 0" boots the game without running a further frame.
    if (!ParseLong(w[1], n) || n < 0) return "bad frame count " + w[1];
  } else if (c == "frame-time") {
    double v;
    // ParseSeconds lets 0 through, but a frame of no length would not move the clock, so 0 is
    // refused here.
    if (!ParseSeconds(w[1], v) || v <= 0) return "bad frame time " + w[1] + " (seconds above 0)";
  } else if (c == "clock") {
    if (w[1] == "set") {
      if (!engine::ParseClockArgument(w[2])) return "bad date and time " + w[2] + " (use YYYY-MM-DDTHH:MM:SS, e.g. 2025-03-14T09:05:30)";
    } else if (w[1] == "advance") {
      double v;
      // Unlike a wait, an advance may be negative, so the limit applies to the size of the number
      // and the clock can be turned back.
      if (!ParseDouble(w[2], v) || std::abs(v) > kLongestWait) return fmt::format("bad number of seconds {} (-{:.0f} to {:.0f})", w[2], kLongestWait, kLongestWait);
    } else {
      return "use clock set YYYY-MM-DDTHH:MM:SS or clock advance SECONDS, not clock " + w[1];
    }
  } else if (c == "pref" && w.size() == 5 && w[3] == "float") {
    float v;
    if (!ParseFloat(w[4], v)) return "bad float " + w[4] + " (a finite number within the range of a float)";
  } else if (c == "pref" && w.size() == 5 && w[3] == "int") {
    long v;
    // A long may be wider than 32 bits, so 3000000000 can parse and still be refused here. Pref
    // relies on this when it narrows the value to an int.
    if (!ParseLong(w[4], v) || v < INT32_MIN || v > INT32_MAX) return "bad int " + w[4];
  }
  return {};
}

// Decimal digits with an optional minus, and nothing after them: "12.5" stops at the point and is
// refused, and a number too large for a long is refused through r.ec.
bool ParseLong(std::string_view s, long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The comma stores the value first and then returns true for "the word was understood", which is
// separate from the value itself. Other words, "True" included, leave out untouched.
bool ParseBool(std::string_view s, bool& out) {
  if (s == "true") return out = true, true;
  if (s == "false") return out = false, true;
  return false;
}

bool IsOp(std::string_view op) {
  return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// The last return serves ">=" and whatever else was not matched above, so an operator has to be
// tested with IsOp before it comes here.
bool Compare(double a, std::string_view op, double b) {
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  if (op == "<") return a < b;
  if (op == "<=") return a <= b;
  if (op == ">") return a > b;
  return a >= b;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// With "{}" fmt writes the shortest text that reads back as the same value. The float overload
// matters: 0.1f prints as 0.1, but widened to a double it would print as 0.10000000149011612.
std::string Num(double v) { return fmt::format("{}", v); }
std::string Num(float v) { return fmt::format("{}", v); }

// A path has to match exactly one object. Several matches are a failure, not a pick of the first,
// and the message lists their full paths so the script can be made more specific. why is written
// only on failure and must not be null.
SceneObject* Resolve(engine::Engine& e, const std::string& path, std::string* why) {
  auto found = e.FindPath(path);
  if (found.size() == 1) return found.front();
  if (found.empty()) {
    *why = "no object at " + path;
    return nullptr;
  }
  *why = fmt::format("{} objects match {}:", found.size(), path);
  for (SceneObject* o : found) *why += " " + o->Path();
  return nullptr;
}

// Looked up afresh on each call, since the player's car can differ from one scene to the next.
// Null comes with the reason in why.
engine::CarController* ScriptCar(std::string* why) {
  engine::CarController* car = engine::VehicleSceneManager::Get().PlayerCar();
  if (!car) *why = "no player car (PlayerCar) in the scene";
  return car;
}

long ScriptSpeed(engine::CarController& car) {
  engine::VehicleDashboard* dash = engine::VehicleDashboard::instance.Get();
  if (dash && dash->IsLive() && dash->speedLabel) return engine::DashboardSpeed();
  return std::lround(car.SpeedKmh());
}

// Serves both the command table and the check table. The name must match exactly, and null means
// there is no such entry.
const Command* Find(std::span<const Command> table, std::string_view name) {
  for (const Command& c : table)
    if (c.name == name) return &c;
  return nullptr;
}

// --- the session -----------------------------------------------------------------------------

Session::Session(Game& g, PlaytestDriver& d) : game(g), driver(d) {}

engine::Engine& Session::Eng() { return game.GetEngine(); }

// Game::Boot returns at once after its first call, so this can be called before each action
// without loading the start scene again.
void Session::EnsureBooted() { game.Boot(); }

// Goes through the driver and not straight to Game::Frame, so the driver in use decides how a
// frame is run.
void Session::Step() { driver.Frame(game); }

// Runs one frame and returns how many seconds it counts for in a wait.
double Session::StepClock() {
  const engine::Time& clock = Eng().GetTime();
  const double before = clock.RealTime();
  Step();
  double advanced = clock.RealTime() - before;
  // A frame the engine refused moved no clock; it still counts as the frame it was asked to be,
  // so a wait always ends.
  if (!(advanced > 0)) advanced = driver.FrameTime();
  // A long frame counts for no more than the engine's largest step. If that were 0.1, a frame of
  // 0.5 s would use up 0.1 of a wait, so one stall cannot swallow the frames the script is waiting
  // for.
  return std::min(advanced, static_cast<double>(clock.MaxDelta()));
}

// A game that had already quit is a failure, but a quit during these frames is a success with
// quitSeen set, because the script may have asked for it. Callers that run frames twice must look
// at Quit in between.
Result Session::RunFrames(long frames) {
  if (game.Quit()) return Failure{"the game has quit"};
  EnsureBooted();
  for (long i = 0; i < frames; ++i) {
    Step();
    if (game.Quit()) {
      quitSeen = true;
      break;
    }
  }
  return std::nullopt;
}

Result Session::RunFor(double seconds) {
  if (game.Quit()) return Failure{"the game has quit"};
  EnsureBooted();
  // The slack absorbs rounding in the sum. Ten steps of 0.1 add up to 0.9999999999999999, which
  // without it would cost an eleventh frame in a wait of 1 s. A wait of 0 boots the game and runs
  // no further frame.
  for (double elapsed = 0; elapsed < seconds - kClockSlack;) {
    elapsed += StepClock();
    if (game.Quit()) {
      quitSeen = true;
      break;
    }
  }
  return std::nullopt;
}

// --- the commands ----------------------------------------------------------------------------

namespace {

Result Wait(Session& s, const Words& w) {
  double seconds;
  if (!ParseSeconds(w[1], seconds)) return Failure{BadSeconds(w[1])};
  return s.RunFor(seconds);
}

Result Frames(Session& s, const Words& w) {
  if (std::string bad = BadNumberWord(w); !bad.empty()) return Failure{bad};
  long n = 0;
  // The result can be ignored because BadNumberWord has just accepted this same word.
  ParseLong(w[1], n);
  return s.RunFrames(n);
}

Result UntilScene(Session& s, const Words& w) {
  // Seconds to wait when the script gives no limit.
  double limit = 60;
  if (w.size() > 2 && !ParseSeconds(w[2], limit)) return Failure{BadSeconds(w[2])};
  if (s.game.Quit()) return Failure{"the game has quit"};
  s.EnsureBooted();
  engine::Engine& e = s.Eng();
  // The message is built by a callback so that it names the scene active when the wait gives up,
  // not the one active when it began.
  return s.RunUntil(
      limit, [&] { return e.ActiveSceneName() == w[1]; },
      [&] { return fmt::format("scene {} not active after {} s (active: {})", w[1], limit, e.ActiveSceneName()); });
}

Result FrameTime(Session& s, const Words& w) {
  if (std::string bad = BadNumberWord(w); !bad.empty()) return Failure{bad};
  double seconds = 0;
  ParseDouble(w[1], seconds);
  // The length is kept by the driver, so it holds for the commands that follow until another
  // frame-time line.
  s.driver.SetFrameTime(seconds);
  return std::nullopt;
}

Result Pref(Session& s, const Words& w) {
  if (w[1] != "set") return Failure{"use: pref set KEY int|float|string VALUE"};
  engine::PrefStore& store = engine::Prefs();
  if (w[3] == "int") {
    if (std::string bad = BadNumberWord(w); !bad.empty()) return Failure{bad};
    long v = 0;
    ParseLong(w[4], v);
    // The cast loses nothing, since BadNumberWord has held the value to the range of a 32-bit int.
    store.SetInt(w[2], static_cast<int>(v));
  } else if (w[3] == "float") {
    if (std::string bad = BadNumberWord(w); !bad.empty()) return Failure{bad};
    float v = 0;
    ParseFloat(w[4], v);
    store.SetFloat(w[2], v);
  } else if (w[3] == "string") {
    store.SetString(w[2], w[4]);
  } else {
    return Failure{"the type must be int, float or string, not " + w[3]};
  }
  // Outside a frame the value is written out at once. While a frame is in progress it is set in
  // the store but not flushed from here.
  if (!s.Eng().InFrame()) store.Flush();
  return std::nullopt;
}

Result Screenshot(Session& s, const Words& w) {
  // An empty string from the driver means success. The headless driver logs that it skipped the
  // picture and returns empty, so the same script passes with or without a window.
  std::string err = s.driver.Screenshot(s.game, w[1]);
  if (!err.empty()) return Failure{err};
  return std::nullopt;
}

Result Ads(Session& s, const Words& w) {
  if (w[1] != "fill" && w[1] != "none") return Failure{"use ads fill|none, not " + w[1]};
  // The same switch Game::Setup sets from the ads option, so a script can change the network's
  // answer partway through a run.
  s.Eng().GetService<engine::ads::AdNetwork>().SetFill(w[1] == "fill");
  return std::nullopt;
}

Result Click(Session& s, const Words& w) {
  std::string why;
  auto* b = ResolveComponent<engine::Button>(s.Eng(), w[1], "button", &why);
  if (!b) return Failure{why};
  std::string err = s.driver.Click(s.game, *b);
  if (!err.empty()) return Failure{err};
  // RunFrames fails on a game that has already quit, so without this test a click on a quit button
  // would be reported as an error.
  if (s.game.Quit()) {  // the click itself ended the game
    s.quitSeen = true;
    return std::nullopt;
  }
  // One frame runs so that the next line sees what the click led to.
  return s.RunFrames(1);
}

// The finger goes down on the middle of the widget, moves in a straight line, one step a frame,
// and lifts at the end. Distances are pixels of a 1280x720 screen, scaled to the screen in use.
Result Drag(Session& s, const Words& w) {
  if (std::string bad = BadNumberWord(w); !bad.empty()) return Failure{bad};
  std::string why;
  SceneObject* o = Resolve(s.Eng(), w[1], &why);
  if (!o) return Failure{why};
  if (!o->ActiveInHierarchy()) return Failure{w[1] + " is not active"};
  auto* rect = o->Get<engine::UIRect>();
  engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
  // The start point is found through the canvas, so an object without a UIRect, or whose UIRect
  // has no canvas, cannot be dragged.
  if (!rect || !canvas) return Failure{w[1] + " has no rectangle on a canvas to press on"};
  double dx = 0, dy = 0, seconds = 0;
  ParseDouble(w[2], dx);
  ParseDouble(w[3], dy);
  ParseSeconds(w[4], seconds);
  auto& events = s.Eng().GetService<engine::EventSystem>();
  const engine::Vec2 screen = events.ScreenSize();
  const engine::Vec2 start = canvas->CanvasToScreen(rect->WorldRect().Center(), screen);
  // Each axis is scaled on its own: 128 pixels across become 192 on a screen 1920 wide. The path
  // is fixed here, so it does not follow a widget that moves during the drag.
  const engine::Vec2 move(static_cast<float>(dx) * screen.x / 1280.0f, static_cast<float>(dy) * screen.y / 720.0f);
  engine::UIHit hit = events.HitTest(start, screen);
  SceneObject* under = hit.object.Get();
  // The topmost thing under the finger has to be the widget or something inside it, such as its
  // label. A widget behind a popup fails here instead of being dragged through it.
  if (!under || (under != o && !under->IsDescendantOf(o)))
    return Failure{fmt::format("{} is covered at ({:.0f}, {:.0f}) by {}", w[1], start.x, start.y,
                               under ? under->Path() : std::string("nothing that takes a press"))};
  events.PointerDown(start, screen);
  double elapsed = 0;
  while (elapsed < seconds - kClockSlack) {
    elapsed += s.StepClock();
    if (s.game.Quit()) {
      s.quitSeen = true;
      return std::nullopt;
    }
    // The position follows the time passed, not the frame count: in a drag of 0.5 s with frames of
    // 0.1 s the finger is at 0.2, 0.4 and so on of the way. The last frame can overshoot, hence
    // the cap at 1.
    const float k = static_cast<float>(std::min(1.0, seconds > 0 ? elapsed / seconds : 1.0));
    events.PointerMove(start + move * k, screen);
  }
  // Puts the finger exactly on the end before it lifts. For a drag of 0 seconds the loop above
  // does not run, and this is the whole movement.
  events.PointerMove(start + move, screen);
  events.PointerUp(start + move, screen);
  return s.RunFrames(1);
}

// finger down|move|up ID [PATH [DX DY] | X Y]: X Y and DX DY in pixels of a 1280x720 screen, from
// its bottom-left corner; a PATH is pressed at its centre. Then one frame runs.
Result FingerCommand(Session& s, const Words& w) {
  if (std::string bad = BadNumberWord(w); !bad.empty()) return Failure{bad};
  using Action = PlaytestDriver::FingerAction;
  // What is neither down nor move must be up, because BadNumberWord has refused other words.
  Action action = w[1] == "down" ? Action::Down : w[1] == "move" ? Action::Move : Action::Up;
  long id = 0;
  ParseLong(w[2], id);
  const int finger = static_cast<int>(id);
  // s.fingers maps a finger held down to its last place on the screen. It enforces the order down,
  // moves, up for a finger and lets a later line leave out the place.
  auto held = s.fingers.find(finger);
  if (action == Action::Down && held != s.fingers.end()) return Failure{fmt::format("finger {} is already down", id)};
  if (action != Action::Down && held == s.fingers.end()) return Failure{fmt::format("finger {} is not down", id)};
  if (action == Action::Down && w.size() == 3) return Failure{"finger down needs a place: PATH, PATH DX DY or X Y"};

  auto& events = s.Eng().GetService<engine::EventSystem>();
  const engine::Vec2 screen = events.ScreenSize();
  auto scaled = [&](size_t i) {
    double x = 0, y = 0;
    ParseDouble(w[i], x);
    ParseDouble(w[i + 1], y);
    return engine::Vec2(static_cast<float>(x) * screen.x / 1280.0f, static_cast<float>(y) * screen.y / 720.0f);
  };
  // "finger up 1" gives no place, so the finger lifts where it last was. A down without a place
  // has already been refused above.
  engine::Vec2 at = held != s.fingers.end() ? held->second : engine::Vec2(0.0f);
  // Five words mean X Y, a point on the screen by itself. Four mean the centre of PATH, and six
  // the centre plus an offset.
  if (w.size() == 5) {
    at = scaled(3);
  } else if (w.size() == 4 || w.size() == 6) {
    std::string why;
    SceneObject* o = Resolve(s.Eng(), w[3], &why);
    if (!o) return Failure{why};
    if (!o->ActiveInHierarchy()) return Failure{w[3] + " is not active"};
    auto* rect = o->Get<engine::UIRect>();
    engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    if (!rect || !canvas) return Failure{w[3] + " has no rectangle on a canvas to touch"};
    at = canvas->CanvasToScreen(rect->WorldRect().Center(), screen);
    // Only a press has to land on the widget itself. A move or a lift may end over something else,
    // as when a finger slides off a button.
    if (action == Action::Down) {
      // A finger lands on what a player sees there.
      engine::UIHit hit = events.HitTest(at, screen);
      SceneObject* under = hit.object.Get();
      if (!under || (under != o && !under->IsDescendantOf(o)))
        return Failure{fmt::format("{} is covered at ({:.0f}, {:.0f}) by {}", w[3], at.x, at.y,
                                   under ? under->Path() : std::string("nothing that takes a touch"))};
    }
    // The offset is scaled like a plain point: "PATH 64 0" on a screen 1920 wide lands 96 pixels
    // to the right of the centre.
    if (w.size() == 6) at = at + scaled(4);
  }
  // Lifting forgets the finger, so the same number can go down again later. Down and move store
  // the new place for the next line.
  if (action == Action::Up)
    s.fingers.erase(finger);
  else
    s.fingers[finger] = at;
  s.driver.Finger(s.game, action, finger, at);
  return s.RunFrames(1);
}

Result Slide(Session& s, const Words& w) {
  std::string why;
  auto* slider = ResolveComponent<engine::Slider>(s.Eng(), w[1], "slider", &why);
  if (!slider) return Failure{why};
  double v;
  if (!ParseDouble(w[2], v)) return Failure{"bad value " + w[2]};
  // No frame runs here, unlike after a click: work the game does in its frames waits until a later
  // line steps one.
  std::string err = s.Eng().GetService<engine::EventSystem>().Slide(*slider, static_cast<float>(v));
  if (!err.empty()) return Failure{err};
  return std::nullopt;
}

Result Toggle(Session& s, const Words& w) {
  std::string why;
  auto* t = ResolveComponent<engine::Toggle>(s.Eng(), w[1], "toggle", &why);
  if (!t) return Failure{why};
  if (w[2] != "on" && w[2] != "off") return Failure{"use on or off, not " + w[2]};
  // The wanted state is passed along, so the script says where the toggle should end up and need
  // not know where it stands. As with a slider, no frame runs here.
  std::string err = s.Eng().GetService<engine::EventSystem>().Tap(*t, w[2] == "on");
  if (!err.empty()) return Failure{err};
  return std::nullopt;
}

Result Call(Session& s, const Words& w) {
  std::string why;
  SceneObject* o = Resolve(s.Eng(), w[1], &why);
  if (!o) return Failure{why};
  // Words after the handler's name become its arguments. The table asks for at least an object and
  // a handler, so there are three words or more and begin() + 3 is at most end(), which gives an
  // empty list.
  std::vector<std::string> args(w.begin() + 3, w.end());
  for (auto& comp : o->Components()) {
    // The first component with a handler of that name gets the call, and its answer is final: a
    // failure there does not move on to the next component.
    if (!comp->Handlers().Has(w[2])) continue;
    engine::HandlerResult r = comp->CallHandler(w[2], args);
    if (!r.ok) return Failure{r.error};
    return std::nullopt;
  }
  return Failure{fmt::format("no component on {} has a handler {}", w[1], w[2])};
}

Result Key(Session& s, const Words& w) {
  engine::Key k = engine::KeyFromName(w[2]);
  if (k == engine::Key::None) return Failure{"unknown key " + w[2]};
  if (w[1] == "down" || w[1] == "up") {
    // The key stays down over the lines that follow until a "key up" line releases it. No frame
    // runs here.
    s.driver.Key(s.game, k, w[1] == "down");
    return std::nullopt;
  }
  if (w[1] != "tap") return Failure{"use key tap|down|up KEY"};
  // A tap is a press, a whole frame with the key held, a release and another frame. With press and
  // release in the same frame, the game would have no frame in which the key is down.
  s.driver.Key(s.game, k, true);
  if (auto f = s.RunFrames(1)) return f;
  // The held key may have ended the game. Stopping here keeps that a success, since the second
  // RunFrames would fail on a game that has quit.
  if (s.game.Quit()) return std::nullopt;
  s.driver.Key(s.game, k, false);
  return s.RunFrames(1);
}

Result Ad(Session& s, const Words& w) {
  auto& network = s.Eng().GetService<engine::ads::AdNetwork>();
  bool acted = false;
  if (w[1] == "watch")
    acted = network.WatchFullScreen();
  else if (w[1] == "close")
    acted = network.CloseFullScreen();
  else if (w[1] == "fail")
    acted = network.FailFullScreen();
  else
    return Failure{"use ad watch|close|fail, not " + w[1]};
  // The network answers false when there was nothing to act on, so a script that expected an
  // advert fails here and does not carry on without it.
  if (!acted) return Failure{"no full-screen advert is showing"};
  return std::nullopt;
}

Result App(Session& s, const Words& w) {
  if (w[1] != "pause" && w[1] != "resume") return Failure{"use app pause|resume, not " + w[1]};
  s.Eng().GetService<engine::AppLifecycle>().SetInBackground(w[1] == "pause");
  return std::nullopt;
}

Result Drive(Session& s, const Words& w) {
  double throttle, steer, brake, seconds;
  if (!ParseDouble(w[1], throttle) || throttle < -1 || throttle > 1) return Failure{"bad throttle " + w[1] + " (use -1..1)"};
  if (!ParseDouble(w[2], steer) || steer < -1 || steer > 1) return Failure{"bad steer " + w[2] + " (use -1..1)"};
  if (!ParseDouble(w[3], brake) || brake < 0 || brake > 1) return Failure{"bad brake " + w[3] + " (use 0..1)"};
  if (!ParseSeconds(w[4], seconds)) return Failure{BadSeconds(w[4])};
  std::string why;
  engine::CarController* car = ScriptCar(&why);
  if (!car) return Failure{why};
  // The frames run below can change the scene and destroy the car. The Ref then gives null, where
  // the plain pointer would dangle.
  engine::Ref<engine::CarController> held = car;
  car->externallyDriven = true;
  // The script's words come as throttle, steer, brake, but the inputs are filled as throttle,
  // brake, steer.
  car->SetInputs({static_cast<float>(throttle), static_cast<float>(brake), static_cast<float>(steer), false, 0.0f});
  auto f = s.RunFor(seconds);
  // Runs whether or not RunFor succeeded, so a car that is still there does not keep the script's
  // throttle or stay marked as driven from outside.
  if (engine::CarController* still = held.Get()) {
    still->SetInputs({});
    still->externallyDriven = false;
  }
  return f;
}

// The stunt course's finish: the running course's route from its start point, until the finish
// has fired; a fail volume firing fails at once.
Result StuntRun(Session& s, const Words& w, FinishPoint_Parkour& finish, engine::CarController& car,
                engine::Ref<engine::Autopilot> pilot, double limit) {
  // Not null here: Autopilot comes this way only when the instance exists.
  StuntsMissionManager* controller = StuntsMissionManager::instance.Get();
  SceneObject* course = controller->RunningCourse();
  const auto& layouts = content::LoadedStuntCourses();
  const int n = controller->CurrentMission();
  // The mission number picks the layout to drive, so it must be a valid index, and the finish must
  // belong to the course now running. Otherwise the car would follow one course's route to
  // another's line.
  if (!course || n < 0 || n >= static_cast<int>(layouts.size()) || !finish.Owner()->IsDescendantOf(course))
    return Failure{w[1] + " is not the finish line of the running course"};
  // Driving starts from the course's start point wherever the car stood before. A course without a
  // StartPoint is driven from where the car is.
  if (SceneObject* start = course->FindChild("StartPoint"))
    car.Teleport(start->GetTransform().Position(), start->GetTransform().Rotation());
  std::vector<engine::Ref<StuntsLevelFailed_Trigger>> fails;
  // Collected once before driving and kept as Refs, because a volume may be destroyed while frames
  // run. fell() skips those that are gone.
  for (auto* f : course->GetAllInChildren<StuntsLevelFailed_Trigger>(true)) fails.emplace_back(f);
  engine::Ref<FinishPoint_Parkour> line = &finish;
  auto fell = [&]() -> SceneObject* {
    for (const auto& f : fails)
      if (f && f->Fired()) return f->Owner();
    return nullptr;
  };
  pilot->FollowRoute(content::StuntRoute(*course, layouts[static_cast<size_t>(n)]));
  bool timedOut = false;
  Result f = s.RunUntil(
      limit, [&] { return !pilot || !line || line->Fired() || fell(); },
      [&] {
        // Marks that the wait ran out, which f alone does not tell apart from other failures. The
        // stop condition covers a lost pilot, so the pilot can still be asked for its leg and
        // distance here.
        timedOut = true;
        return fmt::format("the finish {} did not fire within {} s (the car is on leg {} of {}{}, {} m from its point)", w[1],
                           limit, pilot->RouteLegIndex() + 1, layouts[static_cast<size_t>(n)].route.size(),
                           pilot->Holding() ? ", waiting" : "", Num(pilot->DistanceToTarget()));
      });
  // Stopped before the outcome is sorted out, so that no way out of this function leaves the car
  // driving itself.
  if (pilot) pilot->Stop();
  if (timedOut) return f;
  if (s.quitSeen && s.game.Quit()) return std::nullopt;
  // Tested after the wait whatever ended it, so if a fail volume and the finish fire in the same
  // frame, the fall wins and the line fails.
  if (SceneObject* volume = fell()) return Failure{"the car fell into " + volume->Path() + " before " + w[1] + " fired"};
  if (!line) return Failure{w[1] + " went away while the autopilot drove"};
  return std::nullopt;
}

Result Autopilot(Session& s, const Words& w) {
  double limit = 90;
  if (w.size() > 2 && !ParseSeconds(w[2], limit)) return Failure{BadSeconds(w[2])};
  std::string why;
  SceneObject* target = Resolve(s.Eng(), w[1], &why);
  if (!target) return Failure{why};
  engine::CarController* car = ScriptCar(&why);
  if (!car) return Failure{why};
  // An autopilot left on the car by an earlier line is used again, so repeated lines do not pile
  // up components.
  engine::Ref<engine::Autopilot> pilot = car->Owner()->Get<engine::Autopilot>();
  if (!pilot) pilot = car->Owner()->Add<engine::Autopilot>();
  // A stunt finish line cannot be reached by heading straight for it, so the car follows the
  // course's route. Without a mission manager it is a target like others.
  if (auto* finish = target->Get<FinishPoint_Parkour>(); finish && StuntsMissionManager::instance)
    return StuntRun(s, w, *finish, *car, pilot, limit);
  pilot->DriveTo(target);
  bool timedOut = false;
  // Ends when the car has arrived or the pilot is gone, for example with its scene. Which of the
  // two it was is sorted out below.
  Result f = s.RunUntil(
      limit, [&] { return !pilot || pilot->Arrived(); },
      [&] {
        timedOut = true;
        return fmt::format("did not stop inside {} within {} s (the car is {} m from {})", w[1], limit,
                           Num(pilot->DistanceToTarget()), w[1]);
      });
  if (timedOut) {
    pilot->Stop();
    return f;
  }
  // Looked at before the missing pilot, so that a game which quit during the drive is not reported
  // as a lost car.
  if (s.quitSeen && s.game.Quit()) return std::nullopt;
  if (!pilot) return Failure{"the player car went away while the autopilot drove it"};
  pilot->Stop();
  return std::nullopt;
}

Result Teleport(Session& s, const Words& w) {
  std::string why;
  SceneObject* target = Resolve(s.Eng(), w[1], &why);
  if (!target) return Failure{why};
  engine::CarController* car = ScriptCar(&why);
  if (!car) return Failure{why};
  // Takes the target's rotation as well as its position, so the car faces the way the target does.
  // No frame runs here.
  car->Teleport(target->GetTransform().Position(), target->GetTransform().Rotation());
  return std::nullopt;
}

Result Mark(Session& s, const Words& w) {
  std::string why;
  SceneObject* o = Resolve(s.Eng(), w[1], &why);
  if (!o) return Failure{why};
  // Keyed by the path as the script wrote it, so marking the same words again replaces the earlier
  // position.
  s.marks[w[1]] = o->GetTransform().Position();
  return std::nullopt;
}

Result Print(Session& s, const Words& w) {
  const std::string& what = w[1];
  std::string why;
  if (what == "clock") {
    // The table lets print have one or two words after it, because clock and speed take no
    // argument while the others need one. The exact count is therefore tested here and below.
    if (w.size() != 2) return Failure{"print clock takes no argument"};
    const engine::LocalTime now = engine::Wall().Now();
    std::string text = engine::FormatDateTime(now);
    // The tenth index is the character between a ten-character date and the time. With a T there,
    // the whole-second part has the form the clock command reads.
    text[10] = 'T';
    // Microseconds past the whole second, so runs that differ by a frame tell apart.
    const long micros = std::lround((now - std::floor(now)) * 1e6);
    // A fraction such as 0.9999997 rounds up to 1000000, which would print seven digits, so it is
    // capped at 999999. The flush puts the line out at once, before later lines run.
    std::cout << fmt::format("clock {}.{:06}\n", text, std::min(micros, 999999L)) << std::flush;
    return std::nullopt;
  }
  if (what == "speed") {
    if (w.size() != 2) return Failure{"print speed takes no argument"};
    engine::CarController* car = ScriptCar(&why);
    if (!car) return Failure{why};
    std::cout << fmt::format("speed {}\n", ScriptSpeed(*car)) << std::flush;
    return std::nullopt;
  }
  if (w.size() < 3) return Failure{"print " + what + " needs an argument"};
  if (what == "pos") {
    SceneObject* o = Resolve(s.Eng(), w[2], &why);
    if (!o) return Failure{why};
    engine::Vec3 p = o->GetTransform().Position();
    std::cout << fmt::format("pos {} {} {} {}\n", w[2], Num(p.x), Num(p.y), Num(p.z)) << std::flush;
    return std::nullopt;
  }
  if (what == "pref") {
    engine::PrefStore& store = engine::Prefs();
    std::string value;
    // The value is read by the type it was stored with, so the script need not name one. A key
    // that is not in the store prints "missing" and is no failure.
    switch (store.TypeOf(w[2])) {
      case engine::PrefType::Int: value = std::to_string(store.GetInt(w[2])); break;
      case engine::PrefType::Float: value = Num(store.GetFloat(w[2])); break;
      case engine::PrefType::String: value = store.GetString(w[2]); break;
      case engine::PrefType::None: value = "missing"; break;
    }
    std::cout << fmt::format("pref {} {}\n", w[2], value) << std::flush;
    return std::nullopt;
  }
  if (what == "rot") {
    SceneObject* o = Resolve(s.Eng(), w[2], &why);
    if (!o) return Failure{why};
    engine::Vec3 e = o->GetTransform().EulerAngles();
    std::cout << fmt::format("rot {} {} {} {}\n", w[2], Num(e.x), Num(e.y), Num(e.z)) << std::flush;
    return std::nullopt;
  }
  if (what == "text") {
    auto* t = ResolveComponent<engine::Text>(s.Eng(), w[2], "text", &why);
    if (!t) return Failure{why};
    std::cout << fmt::format("text {} {}\n", w[2], t->text) << std::flush;
    return std::nullopt;
  }
  return Failure{"print pos|rot|pref|text|speed|clock, not " + what};
}

Result ClockCommand(Session&, const Words& w) {
  if (std::string bad = BadNumberWord(w); !bad.empty()) return Failure{bad};
  engine::WallClock& clock = engine::Wall();
  if (w[1] == "set") {
    // The optional is read without a test because BadNumberWord has parsed this same word
    // successfully. It also refused words other than set and advance, so the else branch is the
    // advance.
    clock.Set(*engine::ParseClockArgument(w[2]));
  } else {
    double seconds = 0;
    ParseDouble(w[2], seconds);
    clock.Advance(seconds);
  }
  return std::nullopt;
}

// `quit` ends the run before it is dispatched; `expect` goes to the check table.
Result Unreachable(Session&, const Words& w) { return Failure{"'" + w[0] + "' is not run as a command"}; }

// The largest size_t, so the test for too many words cannot be true for an entry that uses it.
constexpr size_t kAny = SIZE_MAX;

// name, words after it (least, most), acts on the loaded scene, handler[, why not available yet].
constexpr Command kCommands[] = {
    {"wait", 1, 1, false, Wait},
    {"frames", 1, 1, false, Frames},
    {"until-scene", 1, 2, false, UntilScene},
    {"frame-time", 1, 1, false, FrameTime},
    {"pref", 4, 4, false, Pref},
    {"screenshot", 1, 1, false, Screenshot},
    {"ads", 1, 1, false, Ads},
    {"click", 1, 1, true, Click},
    {"slide", 2, 2, true, Slide},
    {"toggle", 2, 2, true, Toggle},
    {"call", 2, kAny, true, Call},
    {"key", 2, 2, true, Key},
    {"ad", 1, 1, true, Ad},
    {"app", 1, 1, true, App},
    {"drive", 4, 4, true, Drive},
    {"autopilot", 1, 2, true, Autopilot},
    {"teleport", 1, 1, true, Teleport},
    {"mark", 1, 1, true, Mark},
    {"print", 1, 2, true, Print},
    {"drag", 4, 4, true, Drag},
    {"finger", 2, 5, true, FingerCommand},
    {"clock", 2, 2, false, ClockCommand},
    {"quit", 0, 0, false, Unreachable},
    {"expect", 1, kAny, false, Unreachable},
};

}  // namespace

// The table is a constant that lives as long as the program, so the span stays valid.
std::span<const Command> Commands() { return kCommands; }

}  // namespace playtest

// --- reading scripts -------------------------------------------------------------------------

bool SplitScriptLine(std::string_view line, std::vector<std::string>& words, std::string* error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    char ch = line[i];
    // The carriage return counts as a space, so scripts saved with Windows line ends split into
    // the same words.
    if (ch == ' ' || ch == '\t' || ch == '\r') {
      ++i;
      continue;
    }
    // A hash starts a comment only where a word would begin: "a#b" is one word, and a hash inside
    // quotes is text.
    if (ch == '#') break;
    std::string word;
    if (ch == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) {
        *error = "unterminated quote";
        return false;
      }
      // There are no escapes inside quotes, so a quoted word cannot contain a quote. A pair of
      // quotes with nothing between them gives an empty word, which still counts as one.
      word = std::string(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      // A quote in the middle of a word is an ordinary character, so a path with spaces has to be
      // quoted from its first character.
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      word = std::string(line.substr(i, end - i));
      i = end;
    }
    words.push_back(std::move(word));
  }
  return true;
}

namespace {

// The table entry for a line, or why the line cannot be run (empty when it can).
std::string CheckLine(const std::vector<std::string>& words) {
  // Needs at least one word; ParseScript skips lines that have none.
  const playtest::Command* c = playtest::Find(playtest::Commands(), words[0]);
  if (!c) return fmt::format("unknown command '{}'", words[0]);
  std::string name = words[0];
  size_t args = words.size() - 1;
  // A check has its own table and its own word limits. "expect scene Menu" has three words, of
  // which one is an argument to the check "scene"; the name becomes "expect scene" for the
  // messages.
  if (name == "expect") {
    if (words.size() < 2) return "'expect' needs a check (expect scene NAME, expect text PATH \"TEXT\", ...)";
    c = playtest::Find(playtest::Checks(), words[1]);
    if (!c) return fmt::format("unknown check 'expect {}'", words[1]);
    name += " " + words[1];
    args = words.size() - 2;
  }
  if (args < c->minArgs || args > c->maxArgs) return fmt::format("'{}' has the wrong number of words", name);
  if (c->unavailable) return fmt::format("'{}' is not available yet: {}", name, c->unavailable);
  // A wait no clock can measure or a value no store can hold is a bad script, found before any frame.
  return playtest::BadNumberWord(words);
}

}  // namespace

// Stops at the first bad line and returns nothing, so a script is run whole or not at all. On
// success error is left alone.
std::optional<Script> ParseScript(std::string_view text, const std::string& file, std::string* error) {
  Script script;
  script.file = file;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines are counted too, so the number in a message is the one an editor
    // shows.
    ++number;
    std::vector<std::string> words;
    std::string why;
    if (!SplitScriptLine(line, words, &why)) {
      *error = fmt::format("{}:{}: {}", file, number, why);
      return std::nullopt;
    }
    if (words.empty()) continue;
    why = CheckLine(words);
    if (!why.empty()) {
      *error = fmt::format("{}:{}: {}", file, number, why);
      return std::nullopt;
    }
    script.commands.push_back({number, std::move(words)});
  }
  return script;
}

std::optional<Script> LoadScript(const std::string& path, std::string* error) {
  // A folder opens as a stream that reads nothing: it must not pass for an empty script.
  std::error_code ec;
  // With ec given, a path that cannot be examined does not throw. It counts as no folder, and
  // opening it below reports the trouble.
  if (std::filesystem::is_directory(path, ec)) {
    *error = "cannot read the script " + path + ": it is a folder";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the script " + path;
    return std::nullopt;
  }
  std::stringstream buf;
  // An empty file sets the fail bit on buf, not on in, so it passes as a script without commands.
  buf << in.rdbuf();
  if (in.bad()) {
    *error = "cannot read the script " + path + ": a read failed";
    return std::nullopt;
  }
  return ParseScript(buf.str(), path, error);
}

// --- the headless driver ---------------------------------------------------------------------

std::string PlaytestDriver::Click(Game& game, engine::Button& button) {
  // The button is handed straight to the event system, with no pointer position worked out here.
  return game.GetEngine().GetService<engine::EventSystem>().Click(button);
}

void PlaytestDriver::Key(Game& game, engine::Key key, bool down) {
  auto& input = game.GetEngine().GetService<engine::Input>();
  if (down)
    input.PressKey(key);
  else
    input.ReleaseKey(key);
}

void PlaytestDriver::Finger(Game& game, FingerAction action, int id, engine::Vec2 pixels) {
  engine::Engine& e = game.GetEngine();
  auto& input = e.GetService<engine::Input>();
  auto& events = e.GetService<engine::EventSystem>();
  // What the window's touch events do: a touch for the pads, a pointer of its own for the buttons.
  engine::Engine::CallbackScope scope(e);
  // Pointer calls get the screen size along with the pixels; touches take the pixels alone.
  const engine::Vec2 screen = events.ScreenSize();
  switch (action) {
    case FingerAction::Down:
      input.BeginTouch(id, pixels);
      events.PointerDown(pixels, screen, id);
      break;
    case FingerAction::Move:
      input.MoveTouch(id, pixels);
      events.PointerMove(pixels, screen, id);
      break;
    case FingerAction::Up:
      // The lift can come with a new place, so the touch is moved there before it ends. The same
      // id goes to the touch and the pointer, which keeps several fingers apart.
      input.MoveTouch(id, pixels);
      input.EndTouch(id);
      events.PointerUp(pixels, screen, id);
      break;
  }
}

std::string PlaytestDriver::Screenshot(Game&, const std::string& file) {
  engine::log::Info("Screenshot {} skipped: no window in a headless run", file);
  // Empty means no error, so a screenshot line does not fail a headless run.
  return {};
}

// --- running scripts -------------------------------------------------------------------------

PlaytestRunner::PlaytestRunner(Game& game, Script script, PlaytestDriver* driver)
    : script_(std::move(script)) {
  // Without a driver from the caller, the runner uses its own headless one, which is a member and
  // so lives as long as the session that uses it.
  PlaytestDriver& d = driver ? *driver : headless_;
  // Sets the starting frame length from the game's options; a frame-time line in the script
  // replaces it.
  d.SetFrameTime(game.Options().frameTime);
  session_ = std::make_unique<playtest::Session>(game, d);
}

PlaytestRunner::~PlaytestRunner() = default;

// Returns 0 when the script reaches its end or a quit line, and 1 at the first line that fails;
// the lines after that are not run.
int PlaytestRunner::Run() {
  playtest::Session& s = *session_;
  for (const ScriptCommand& c : script_.commands) {
    const auto& w = c.words;
    // Ends the script as a success without asking the game to quit.
    if (w[0] == "quit") return 0;
    bool check = w[0] == "expect";
    // The reader let only known, available commands through.
    const playtest::Command* command = check ? playtest::Find(playtest::Checks(), w[1])
                                             : playtest::Find(playtest::Commands(), w[0]);
    playtest::Result f;
    // Commands that need the scene fail once the game has quit. Checks are let through, so a
    // script can go on checking after the quit it caused. Commands without the flag, such as wait,
    // decide for themselves.
    if (command && command->scene && !check && s.game.Quit()) {
      f = playtest::Failure{"the game has quit"};
    } else if (command) {
      // The game boots at the first line that needs the scene. A "pref set" or "clock set" above
      // it therefore takes effect before the start scene loads.
      if (command->scene && !s.game.Quit()) s.EnsureBooted();
      f = command->run(s, w);
    } else {
      f = playtest::Failure{"unknown command"};
    }
    if (f) {
      std::string line;
      // The words are joined by single spaces, so quotes and comments from the script are not
      // shown: a quoted "A B" appears as A B.
      for (size_t i = 0; i < w.size(); ++i) line += (i ? " " : "") + w[i];
      std::cerr << fmt::format("{}:{}: {}: {}\n", script_.file, c.line, line, f->message);
      return 1;
    }
  }
  return 0;
}

}  // namespace backlot
