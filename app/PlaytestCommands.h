#pragma once
// Inside the playtest interpreter: the command tables and what their handlers share. Playtest.cpp
// holds the reader, the runner and the commands; PlaytestChecks.cpp the `expect` checks.
#include "app/Playtest.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

#include <fmt/format.h>

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class CarController;
class Engine;
}  // namespace engine

namespace backlot::playtest {

struct Failure {
  std::string message;
};
// Empty when the command held.
using Result = std::optional<Failure>;
using Words = std::vector<std::string>;

// What one script run carries from command to command, and the frame stepping the commands share.
class Session {
 public:
  Session(Game& game, PlaytestDriver& driver);

  Game& game;
  PlaytestDriver& driver;
  engine::Engine& Eng();

  bool quitSeen = false;
  size_t toastMark = 0;
  // Positions remembered by `mark PATH`, by PATH as written.
  std::map<std::string, engine::Vec3, std::less<>> marks;
  // Where each finger a script holds down is, in screen pixels, by the script's finger id.
  std::map<int, engine::Vec2> fingers;

  void EnsureBooted();
  void Step();
  // One frame; returns the seconds of clock time it advanced the game's clock by (a frame longer
  // than the clock's longest step counts as that step, as the game's clock takes it).
  double StepClock();
  // Runs `frames` frames; ends early (and holds) when the game quits.
  Result RunFrames(long frames);
  // Runs frames until `seconds` of clock time have passed, measured frame by frame; ends early
  // (and holds) when the game quits.
  Result RunFor(double seconds);
  // Runs frames until `done()` holds: nullopt then, or when the game quit meanwhile. Fails with
  // `timedOut()`'s message once `seconds` of clock time have passed.
  template <typename Done, typename TimedOut>
  Result RunUntil(double seconds, Done done, TimedOut timedOut);
};

// One command, or one check (the word after `expect`). `run` gets the line's words, the command
// word (and `expect` and the check's word) included, so w[1] is the first argument of a command
// and w[2] the first argument of a check.
struct Command {
  std::string_view name;
  size_t minArgs;
  size_t maxArgs;  // SIZE_MAX: any
  // Commands: acts on the loaded scene (boots it, fails once the game has quit). Checks: looks at
  // the loaded scene (boots it unless the game has quit).
  bool scene;
  Result (*run)(Session& s, const Words& w);
  const char* unavailable = nullptr;  // why it cannot run in this build, if it cannot
};

std::span<const Command> Commands();
std::span<const Command> Checks();
const Command* Find(std::span<const Command> table, std::string_view name);

// --- shared by the handlers ------------------------------------------------------------------

// The longest wait or time limit a script may ask for, in seconds of clock time (over 30 years).
inline constexpr double kLongestWait = 1e9;
// What the sum of frame times may fall short of a wait by and still count as the whole wait.
inline constexpr double kClockSlack = 1e-6;
// A number of seconds for a wait or a limit: finite, 0..kLongestWait.
bool ParseSeconds(std::string_view s, double& out);
// A float to store: finite and within a float's range.
bool ParseFloat(std::string_view s, float& out);
// "bad number of seconds WORD (0 to ...)".
std::string BadSeconds(const std::string& word);
// Why a number word of a command line is one the command can never take (a wait beyond
// kLongestWait, a float beyond a float's range, a negative frame count, ...); empty when none is.
// The reader refuses such a line before any frame runs; the commands give the same message.
std::string BadNumberWord(const Words& w);

bool ParseDouble(std::string_view s, double& out);
bool ParseLong(std::string_view s, long& out);
bool ParseBool(std::string_view s, bool& out);
bool IsOp(std::string_view op);
bool Compare(double a, std::string_view op, double b);
std::string Quote(const std::string& s);
// Shortest text that reads back as the same number.
std::string Num(double v);
std::string Num(float v);

// The one loaded object at PATH, or null with a message listing why not.
engine::SceneObject* Resolve(engine::Engine& e, const std::string& path, std::string* why);
template <typename T>
T* ResolveComponent(engine::Engine& e, const std::string& path, const char* what, std::string* why) {
  engine::SceneObject* o = Resolve(e, path, why);
  if (!o) return nullptr;
  T* t = o->Get<T>();
  if (!t) *why = fmt::format("{} has no {}", path, what);
  return t;
}

// The active player car, or null with a message.
engine::CarController* ScriptCar(std::string* why);
// The dashboard's whole km/h; without a dashboard on screen, the car's own speed rounded the same way.
long ScriptSpeed(engine::CarController& car);

template <typename Done, typename TimedOut>
Result Session::RunUntil(double seconds, Done done, TimedOut timedOut) {
  double elapsed = 0;
  while (!done()) {
    if (elapsed >= seconds - kClockSlack) return Failure{timedOut()};
    elapsed += StepClock();
    if (game.Quit()) {
      quitSeen = true;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace backlot::playtest
