#pragma once
// Playtest scripts: one command per line, run between frames of a Game (see PLAYTESTS.md in the
// project's shared notes for the language). Exit status: 0 when every check held, 1 at the first
// failure, 2 for an unreadable script or an unknown command.
#include "app/Game.h"
#include "platform/input/Input.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Button;
}

namespace backlot {

namespace playtest {
class Session;
}

struct ScriptCommand {
  int line = 0;
  std::vector<std::string> words;
};

struct Script {
  std::string file;
  std::vector<ScriptCommand> commands;
};

// Splits a line into words; a double-quoted word may hold spaces; `#` outside quotes starts a
// comment. False (with a message) on an unterminated quote.
bool SplitScriptLine(std::string_view line, std::vector<std::string>& words, std::string* error);

// Reads and checks a script: every command must be known, available in this build and have the
// right number of words. On failure `error` names the file and line.
std::optional<Script> ParseScript(std::string_view text, const std::string& file, std::string* error);
std::optional<Script> LoadScript(const std::string& path, std::string* error);

// How the runner steps frames and acts as a player. The headless run uses this as it is: a frame
// of the script's frame time, clicks and keys straight into the engine, screenshots skipped. The
// window build plugs in real frames (events pumped, drawn, swapped) and real window input.
class PlaytestDriver {
 public:
  virtual ~PlaytestDriver() = default;
  // One frame of FrameTime() seconds of clock time.
  virtual void Frame(Game& game) { game.Frame(FrameTime()); }
  // Clicks `button` as a player would; may run frames of its own through Frame(). Returns an empty
  // string when the click was delivered, else why not.
  virtual std::string Click(Game& game, engine::Button& button);
  // A key goes down or up before the next frame.
  virtual void Key(Game& game, engine::Key key, bool down);
  // Saves the frame on screen to `file`; empty string on success, else why not.
  virtual std::string Screenshot(Game& game, const std::string& file);
  // A finger (the script's id, 1 and up) goes down, moves or lifts at a point in screen pixels
  // (origin bottom-left), delivered before the next frame: headless straight into the engine's
  // touches and interface pointers, in the window as the touch events a phone sends.
  enum class FingerAction { Down, Move, Up };
  virtual void Finger(Game& game, FingerAction action, int id, engine::Vec2 pixels);

  // Seconds a frame lasts: `--frame-time`, then what the script's `frame-time` sets (the runner
  // sets it).
  double FrameTime() const { return frameTime_; }
  void SetFrameTime(double seconds) { frameTime_ = seconds; }

 private:
  double frameTime_ = 0.0166667;
};

class PlaytestRunner {
 public:
  // `driver` may be null: the headless driver. It must outlive the runner.
  PlaytestRunner(Game& game, Script script, PlaytestDriver* driver = nullptr);
  ~PlaytestRunner();
  int Run();

 private:
  Script script_;
  PlaytestDriver headless_;
  std::unique_ptr<playtest::Session> session_;
};

}  // namespace backlot
