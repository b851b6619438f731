#pragma once
// Playtest scripts: one command per line, run between frames of a Game (see PLAYTESTS.md in the
// project's shared notes for the language). Exit status: 0 when every check held, 1 at the first
// failure, 2 for an unreadable script or an unknown command.
#include "app/Game.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backlot {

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

// Reads and checks a script: every command must be known and have the right number of words.
std::optional<Script> ParseScript(std::string_view text, const std::string& file, std::string* error);
std::optional<Script> LoadScript(const std::string& path, std::string* error);

class PlaytestRunner {
 public:
  PlaytestRunner(Game& game, Script script);
  int Run();

 private:
  struct Failure {
    std::string message;
  };
  // Each returns an empty optional when the command held.
  std::optional<Failure> Execute(const ScriptCommand& c);
  std::optional<Failure> Expect(const ScriptCommand& c);
  std::optional<Failure> RunFrames(long frames);
  long FramesFor(double seconds) const;
  void EnsureBooted();

  Game& game_;
  Script script_;
  bool quitSeen_ = false;
  size_t toastMark_ = 0;
};

}  // namespace backlot
