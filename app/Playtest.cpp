#include "app/Playtest.h"

#include "garage/VehicleRecords.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/sdk/AppLifecycle.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Toast.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_map>

namespace backlot {

using engine::SceneObject;

namespace {

// What a command needs: its word count (after the command word) and whether it exists yet.
struct CommandInfo {
  size_t minArgs;
  size_t maxArgs;  // SIZE_MAX: any
  const char* unavailable = nullptr;  // why the command cannot run in this build, if it cannot
};

const std::unordered_map<std::string, CommandInfo>& Commands() {
  static const std::unordered_map<std::string, CommandInfo> table = {
      {"wait", {1, 1}},
      {"frames", {1, 1}},
      {"until-scene", {1, 2}},
      {"click", {1, 1}},
      {"slide", {2, 2}},
      {"toggle", {2, 2}},
      {"call", {2, SIZE_MAX}},
      {"key", {2, 2}},
      {"drive", {4, 4}},
      {"autopilot", {1, 2}},
      {"teleport", {1, 1}},
      {"pref", {4, 4}},
      {"ads", {1, 1}},
      {"ad", {1, 1}},
      {"app", {1, 1}},
      {"screenshot", {1, 1}},
      {"print", {1, 2}},
      {"quit", {0, 0}},
      {"expect", {1, SIZE_MAX}},
  };
  return table;
}

const std::unordered_map<std::string, CommandInfo>& Checks() {
  static const std::unordered_map<std::string, CommandInfo> table = {
      {"scene", {1, 1}},
      {"pref", {2, 3}},
      {"active", {2, 2}},
      {"exists", {2, 2}},
      {"text", {2, 2}},
      {"interactable", {2, 2}},
      {"slider", {3, 3}},
      {"fill", {3, 3}},
      {"speed", {2, 2}},
      {"timescale", {2, 2}},
      {"audio-paused", {1, 1}},
      {"record", {4, 4}},
      {"log", {1, 1}},
      {"toast", {1, 1}},
      {"quit", {1, 1}},
      {"ads", {3, 3}},
  };
  return table;
}

bool ParseDouble(std::string_view s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool ParseLong(std::string_view s, long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseBool(std::string_view s, bool& out) {
  if (s == "true") return out = true, true;
  if (s == "false") return out = false, true;
  return false;
}

bool IsOp(std::string_view op) {
  return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

bool Compare(double a, std::string_view op, double b) {
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  if (op == "<") return a < b;
  if (op == "<=") return a <= b;
  if (op == ">") return a > b;
  return a >= b;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Shortest text that reads back as the same float.
std::string Num(double v) { return fmt::format("{}", v); }
std::string Num(float v) { return fmt::format("{}", v); }

}  // namespace

bool SplitScriptLine(std::string_view line, std::vector<std::string>& words, std::string* error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    char ch = line[i];
    if (ch == ' ' || ch == '\t' || ch == '\r') {
      ++i;
      continue;
    }
    if (ch == '#') break;
    std::string word;
    if (ch == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) {
        *error = "unterminated quote";
        return false;
      }
      word = std::string(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      word = std::string(line.substr(i, end - i));
      i = end;
    }
    words.push_back(std::move(word));
  }
  return true;
}

std::optional<Script> ParseScript(std::string_view text, const std::string& file, std::string* error) {
  Script script;
  script.file = file;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::vector<std::string> words;
    std::string why;
    if (!SplitScriptLine(line, words, &why)) {
      *error = fmt::format("{}:{}: {}", file, number, why);
      return std::nullopt;
    }
    if (words.empty()) continue;
    const auto& commands = Commands();
    auto it = commands.find(words[0]);
    if (it == commands.end()) {
      *error = fmt::format("{}:{}: unknown command '{}'", file, number, words[0]);
      return std::nullopt;
    }
    const CommandInfo* info = &it->second;
    size_t args = words.size() - 1;
    std::string name = words[0];
    if (name == "expect") {
      auto ct = Checks().find(words[1]);
      if (ct == Checks().end()) {
        *error = fmt::format("{}:{}: unknown check 'expect {}'", file, number, words[1]);
        return std::nullopt;
      }
      info = &ct->second;
      args = words.size() - 2;
      name = "expect " + words[1];
    }
    if (args < info->minArgs || args > info->maxArgs) {
      *error = fmt::format("{}:{}: '{}' has the wrong number of words", file, number, name);
      return std::nullopt;
    }
    if (info->unavailable) {
      *error = fmt::format("{}:{}: '{}' is not available yet: {}", file, number, name, info->unavailable);
      return std::nullopt;
    }
    script.commands.push_back({number, std::move(words)});
  }
  return script;
}

std::optional<Script> LoadScript(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the script " + path;
    return std::nullopt;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  return ParseScript(buf.str(), path, error);
}

std::string PlaytestDriver::Click(Game& game, engine::Button& button) {
  return game.GetEngine().GetService<engine::EventSystem>().Click(button);
}

void PlaytestDriver::Key(Game& game, engine::Key key, bool down) {
  auto& input = game.GetEngine().GetService<engine::Input>();
  if (down)
    input.PressKey(key);
  else
    input.ReleaseKey(key);
}

std::string PlaytestDriver::Screenshot(Game&, const std::string& file) {
  engine::log::Info("Screenshot {} skipped: no window in a headless run", file);
  return {};
}

PlaytestRunner::PlaytestRunner(Game& game, Script script, PlaytestDriver* driver)
    : game_(game), script_(std::move(script)), driver_(driver ? driver : &headless_) {}

void PlaytestRunner::EnsureBooted() { game_.Boot(); }

long PlaytestRunner::FramesFor(double seconds) const {
  double ft = game_.Options().frameTime;
  return static_cast<long>(std::ceil(seconds / ft - 1e-6));
}

std::optional<PlaytestRunner::Failure> PlaytestRunner::RunFrames(long frames) {
  if (game_.Quit()) return Failure{"the game has quit"};
  EnsureBooted();
  for (long i = 0; i < frames; ++i) {
    Step();
    if (game_.Quit()) {
      quitSeen_ = true;
      break;
    }
  }
  return std::nullopt;
}

int PlaytestRunner::Run() {
  for (const ScriptCommand& c : script_.commands) {
    if (c.words[0] == "quit") return 0;
    std::optional<Failure> f = Execute(c);
    if (f) {
      std::string line;
      for (size_t i = 0; i < c.words.size(); ++i) line += (i ? " " : "") + c.words[i];
      std::cerr << fmt::format("{}:{}: {}: {}\n", script_.file, c.line, line, f->message);
      return 1;
    }
  }
  return 0;
}

namespace {

// The one loaded object at PATH, or a message listing why not.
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

template <typename T>
T* ResolveComponent(engine::Engine& e, const std::string& path, const char* what, std::string* why) {
  SceneObject* o = Resolve(e, path, why);
  if (!o) return nullptr;
  T* t = o->Get<T>();
  if (!t) *why = fmt::format("{} has no {}", path, what);
  return t;
}

// --- the player's car (drive, autopilot, teleport, speed) ---

engine::CarController* ScriptCar(std::string* why) {
  engine::CarController* car = engine::VehicleSceneManager::Get().PlayerCar();
  if (!car) *why = "no player car (PlayerCar) in the scene";
  return car;
}

// The dashboard's whole km/h; without a dashboard on screen, the car's own speed rounded the same way.
long ScriptSpeed(engine::CarController& car) {
  engine::VehicleDashboard* dash = engine::VehicleDashboard::instance.Get();
  if (dash && dash->IsLive() && dash->speedLabel) return engine::DashboardSpeed();
  return std::lround(car.SpeedKmh());
}

}  // namespace

std::optional<PlaytestRunner::Failure> PlaytestRunner::Execute(const ScriptCommand& c) {
  const auto& w = c.words;
  const std::string& cmd = w[0];
  engine::Engine& e = game_.GetEngine();
  std::string why;

  if (cmd == "wait") {
    double s;
    if (!ParseDouble(w[1], s) || s < 0) return Failure{"bad number of seconds " + w[1]};
    return RunFrames(FramesFor(s));
  }
  if (cmd == "frames") {
    long n;
    if (!ParseLong(w[1], n) || n < 0) return Failure{"bad frame count " + w[1]};
    return RunFrames(n);
  }
  if (cmd == "until-scene") {
    double limit = 60;
    if (w.size() > 2 && (!ParseDouble(w[2], limit) || limit < 0)) return Failure{"bad number of seconds " + w[2]};
    if (game_.Quit()) return Failure{"the game has quit"};
    EnsureBooted();
    long max = FramesFor(limit);
    for (long i = 0; e.ActiveSceneName() != w[1]; ++i) {
      if (i >= max) return Failure{fmt::format("scene {} not active after {} s (active: {})", w[1], limit, e.ActiveSceneName())};
      Step();
      if (game_.Quit()) {
        quitSeen_ = true;
        return std::nullopt;
      }
    }
    return std::nullopt;
  }
  if (cmd == "pref") {
    if (w[1] != "set") return Failure{"use: pref set KEY int|float|string VALUE"};
    engine::PrefStore& store = engine::Prefs();
    if (w[3] == "int") {
      long v;
      if (!ParseLong(w[4], v) || v < INT32_MIN || v > INT32_MAX) return Failure{"bad int " + w[4]};
      store.SetInt(w[2], static_cast<int>(v));
    } else if (w[3] == "float") {
      double v;
      if (!ParseDouble(w[4], v)) return Failure{"bad float " + w[4]};
      store.SetFloat(w[2], static_cast<float>(v));
    } else if (w[3] == "string") {
      store.SetString(w[2], w[4]);
    } else {
      return Failure{"the type must be int, float or string, not " + w[3]};
    }
    if (!e.InFrame()) store.Flush();
    return std::nullopt;
  }
  if (cmd == "screenshot") {
    std::string err = driver_->Screenshot(game_, w[1]);
    if (!err.empty()) return Failure{err};
    return std::nullopt;
  }
  if (cmd == "ads") {
    if (w[1] != "fill" && w[1] != "none") return Failure{"use ads fill|none, not " + w[1]};
    e.GetService<engine::ads::AdNetwork>().SetFill(w[1] == "fill");
    return std::nullopt;
  }
  if (cmd == "expect") return Expect(c);

  // Everything below acts on the loaded scene.
  if (game_.Quit()) return Failure{"the game has quit"};
  EnsureBooted();

  if (cmd == "click") {
    auto* b = ResolveComponent<engine::Button>(e, w[1], "button", &why);
    if (!b) return Failure{why};
    std::string err = driver_->Click(game_, *b);
    if (!err.empty()) return Failure{err};
    if (game_.Quit()) {  // the click itself ended the game
      quitSeen_ = true;
      return std::nullopt;
    }
    return RunFrames(1);
  }
  if (cmd == "slide") {
    auto* s = ResolveComponent<engine::Slider>(e, w[1], "slider", &why);
    if (!s) return Failure{why};
    double v;
    if (!ParseDouble(w[2], v)) return Failure{"bad value " + w[2]};
    std::string err = e.GetService<engine::EventSystem>().Slide(*s, static_cast<float>(v));
    if (!err.empty()) return Failure{err};
    return std::nullopt;
  }
  if (cmd == "toggle") {
    auto* t = ResolveComponent<engine::Toggle>(e, w[1], "toggle", &why);
    if (!t) return Failure{why};
    if (w[2] != "on" && w[2] != "off") return Failure{"use on or off, not " + w[2]};
    std::string err = e.GetService<engine::EventSystem>().Tap(*t, w[2] == "on");
    if (!err.empty()) return Failure{err};
    return std::nullopt;
  }
  if (cmd == "call") {
    SceneObject* o = Resolve(e, w[1], &why);
    if (!o) return Failure{why};
    std::vector<std::string> args(w.begin() + 3, w.end());
    for (auto& comp : o->Components()) {
      if (!comp->Handlers().Has(w[2])) continue;
      engine::HandlerResult r = comp->CallHandler(w[2], args);
      if (!r.ok) return Failure{r.error};
      return std::nullopt;
    }
    return Failure{fmt::format("no component on {} has a handler {}", w[1], w[2])};
  }
  if (cmd == "key") {
    engine::Key k = engine::KeyFromName(w[2]);
    if (k == engine::Key::None) return Failure{"unknown key " + w[2]};
    if (w[1] == "down") {
      driver_->Key(game_, k, true);
      return std::nullopt;
    }
    if (w[1] == "up") {
      driver_->Key(game_, k, false);
      return std::nullopt;
    }
    if (w[1] != "tap") return Failure{"use key tap|down|up KEY"};
    driver_->Key(game_, k, true);
    if (auto f = RunFrames(1)) return f;
    if (game_.Quit()) return std::nullopt;
    driver_->Key(game_, k, false);
    return RunFrames(1);
  }
  if (cmd == "ad") {
    auto& network = e.GetService<engine::ads::AdNetwork>();
    bool acted = false;
    if (w[1] == "watch")
      acted = network.WatchFullScreen();
    else if (w[1] == "close")
      acted = network.CloseFullScreen();
    else if (w[1] == "fail")
      acted = network.FailFullScreen();
    else
      return Failure{"use ad watch|close|fail, not " + w[1]};
    if (!acted) return Failure{"no full-screen advert is showing"};
    return std::nullopt;
  }
  if (cmd == "app") {
    if (w[1] != "pause" && w[1] != "resume") return Failure{"use app pause|resume, not " + w[1]};
    e.GetService<engine::AppLifecycle>().SetInBackground(w[1] == "pause");
    return std::nullopt;
  }
  if (cmd == "drive") {
    double throttle, steer, brake, seconds;
    if (!ParseDouble(w[1], throttle) || throttle < -1 || throttle > 1) return Failure{"bad throttle " + w[1] + " (use -1..1)"};
    if (!ParseDouble(w[2], steer) || steer < -1 || steer > 1) return Failure{"bad steer " + w[2] + " (use -1..1)"};
    if (!ParseDouble(w[3], brake) || brake < 0 || brake > 1) return Failure{"bad brake " + w[3] + " (use 0..1)"};
    if (!ParseDouble(w[4], seconds) || seconds < 0) return Failure{"bad number of seconds " + w[4]};
    engine::CarController* car = ScriptCar(&why);
    if (!car) return Failure{why};
    engine::Ref<engine::CarController> held = car;
    car->externallyDriven = true;
    car->SetInputs({static_cast<float>(throttle), static_cast<float>(brake), static_cast<float>(steer), false, 0.0f});
    auto f = RunFrames(FramesFor(seconds));
    if (engine::CarController* still = held.Get()) {
      still->SetInputs({});
      still->externallyDriven = false;
    }
    return f;
  }
  if (cmd == "autopilot") {
    double limit = 90;
    if (w.size() > 2 && (!ParseDouble(w[2], limit) || limit < 0)) return Failure{"bad number of seconds " + w[2]};
    SceneObject* target = Resolve(e, w[1], &why);
    if (!target) return Failure{why};
    engine::CarController* car = ScriptCar(&why);
    if (!car) return Failure{why};
    engine::Ref<engine::Autopilot> pilot = car->Owner()->Get<engine::Autopilot>();
    if (!pilot) pilot = car->Owner()->Add<engine::Autopilot>();
    pilot->DriveTo(target);
    long max = FramesFor(limit);
    for (long i = 0; pilot && !pilot->Arrived(); ++i) {
      if (i >= max) {
        std::string where = fmt::format("the car is {} m from {}", Num(pilot->DistanceToTarget()), w[1]);
        pilot->Stop();
        return Failure{fmt::format("did not stop inside {} within {} s ({})", w[1], limit, where)};
      }
      Step();
      if (game_.Quit()) {
        quitSeen_ = true;
        return std::nullopt;
      }
    }
    if (!pilot) return Failure{"the player car went away while the autopilot drove it"};
    pilot->Stop();
    return std::nullopt;
  }
  if (cmd == "teleport") {
    SceneObject* target = Resolve(e, w[1], &why);
    if (!target) return Failure{why};
    engine::CarController* car = ScriptCar(&why);
    if (!car) return Failure{why};
    car->Teleport(target->GetTransform().Position(), target->GetTransform().Rotation());
    return std::nullopt;
  }
  if (cmd == "print") {
    const std::string& what = w[1];
    if (what == "speed") {
      engine::CarController* car = ScriptCar(&why);
      if (!car) return Failure{why};
      std::cout << fmt::format("speed {}\n", ScriptSpeed(*car)) << std::flush;
      return std::nullopt;
    }
    if (w.size() < 3) return Failure{"print needs an argument"};
    if (what == "pos") {
      SceneObject* o = Resolve(e, w[2], &why);
      if (!o) return Failure{why};
      engine::Vec3 p = o->GetTransform().Position();
      std::cout << fmt::format("pos {} {} {} {}\n", w[2], Num(p.x), Num(p.y), Num(p.z)) << std::flush;
      return std::nullopt;
    }
    if (what == "pref") {
      engine::PrefStore& store = engine::Prefs();
      std::string value;
      switch (store.TypeOf(w[2])) {
        case engine::PrefType::Int: value = std::to_string(store.GetInt(w[2])); break;
        case engine::PrefType::Float: value = Num(store.GetFloat(w[2])); break;
        case engine::PrefType::String: value = store.GetString(w[2]); break;
        case engine::PrefType::None: value = "missing"; break;
      }
      std::cout << fmt::format("pref {} {}\n", w[2], value) << std::flush;
      return std::nullopt;
    }
    if (what == "text") {
      auto* t = ResolveComponent<engine::Text>(e, w[2], "text", &why);
      if (!t) return Failure{why};
      std::cout << fmt::format("text {} {}\n", w[2], t->text) << std::flush;
      return std::nullopt;
    }
    return Failure{"print pos|pref|text|speed, not " + what};
  }
  return Failure{"unknown command " + cmd};
}

std::optional<PlaytestRunner::Failure> PlaytestRunner::Expect(const ScriptCommand& c) {
  const auto& w = c.words;
  const std::string& kind = w[1];
  engine::Engine& e = game_.GetEngine();
  std::string why;

  auto boolArg = [&](const std::string& s, bool& out) -> std::optional<Failure> {
    if (!ParseBool(s, out)) return Failure{"use true or false, not " + s};
    return std::nullopt;
  };
  auto numberCheck = [&](double found, const std::string& op, const std::string& value,
                         const std::string& what) -> std::optional<Failure> {
    double v;
    if (!IsOp(op)) return Failure{"unknown comparison " + op};
    if (!ParseDouble(value, v)) return Failure{"bad number " + value};
    if (Compare(found, op, v)) return std::nullopt;
    return Failure{fmt::format("{} is {}", what, Num(found))};
  };

  if (kind == "pref") {
    engine::PrefStore& store = engine::Prefs();
    const std::string& key = w[2];
    if (w.size() == 4) {
      if (w[3] != "missing" && w[3] != "present") return Failure{"use missing or present, or OP VALUE"};
      bool present = store.HasKey(key);
      if (present == (w[3] == "present")) return std::nullopt;
      return Failure{present ? "the key is present" : "the key is missing"};
    }
    const std::string& op = w[3];
    const std::string& value = w[4];
    if (!IsOp(op)) return Failure{"unknown comparison " + op};
    switch (store.TypeOf(key)) {
      case engine::PrefType::String: {
        std::string found = store.GetString(key);
        bool ok = op == "==" ? found == value : op == "!=" ? found != value : false;
        if (op != "==" && op != "!=") return Failure{"strings compare with == or != only"};
        if (ok) return std::nullopt;
        return Failure{"the key holds " + Quote(found)};
      }
      case engine::PrefType::Float: return numberCheck(store.GetFloat(key), op, value, "the key");
      case engine::PrefType::Int: return numberCheck(store.GetInt(key), op, value, "the key");
      case engine::PrefType::None: {
        // A missing key reads as 0 (or the empty string) like the game's own reads.
        double v;
        if (ParseDouble(value, v)) return numberCheck(0, op, value, "the key (missing)");
        bool ok = op == "==" ? value.empty() : op == "!=" ? !value.empty() : false;
        if (ok) return std::nullopt;
        return Failure{"the key is missing"};
      }
    }
    return std::nullopt;
  }
  if (kind == "log") {
    if (engine::log::Contains(w[2])) return std::nullopt;
    return Failure{"no such line was logged"};
  }
  if (kind == "quit") {
    bool want;
    if (auto f = boolArg(w[2], want)) return f;
    if (game_.Quit() == want) return std::nullopt;
    return Failure{game_.Quit() ? "the game has quit" : "the game is still running"};
  }
  if (kind == "timescale") return numberCheck(engine::GameClock().TimeScale(), w[2], w[3], "the time scale");
  if (kind == "record") {
    // CAR is the car index or the record name; the record is the one in memory.
    auto& records = e.GetService<VehicleRecords>();
    long index;
    std::shared_ptr<VehicleData> record = ParseLong(w[2], index) ? records.Record(static_cast<int>(index)) : records.Find(w[2]);
    if (!record) return Failure{fmt::format("there is no car record {} ({} records)", w[2], records.Count())};
    std::optional<RecordFieldValue> field = ReadRecordField(*record, w[3]);
    if (!field) return Failure{"a car record has no field " + w[3]};
    const std::string& op = w[4];
    const std::string& value = w[5];
    if (!IsOp(op)) return Failure{"unknown comparison " + op};
    using Kind = RecordFieldValue::Kind;
    std::string what = fmt::format("{} of record {}", w[3], record->name);
    double want = 0;
    bool byText = field->kind == Kind::Text || field->kind == Kind::Reference ||
                  (field->kind == Kind::Enum && !ParseDouble(value, want));
    if (byText) {
      if (op != "==" && op != "!=") return Failure{"texts and member names compare with == or != only"};
      if ((field->text == value) == (op == "==")) return std::nullopt;
      return Failure{what + " is " + Quote(field->text)};
    }
    if (field->kind == Kind::Bool) {
      bool b;
      if (!ParseBool(value, b)) return Failure{"use true or false, not " + value};
      if (op != "==" && op != "!=") return Failure{"true and false compare with == or != only"};
      if ((field->number == (b ? 1 : 0)) == (op == "==")) return std::nullopt;
      return Failure{what + " is " + field->text};
    }
    return numberCheck(field->number, op, value, what);
  }
  if (kind == "ads") {
    auto format = engine::ads::FormatFromName(w[2]);
    if (!format) return Failure{"the kind must be interstitial, rewarded, banner, mrec or appopen, not " + w[2]};
    int shown = e.GetService<engine::ads::AdNetwork>().ShownCount(*format);
    return numberCheck(shown, w[3], w[4], fmt::format("the number of {} adverts shown", w[2]));
  }

  // The rest looks at the loaded scene.
  if (!game_.Booted() && !game_.Quit()) EnsureBooted();

  if (kind == "speed") {
    engine::CarController* car = ScriptCar(&why);
    if (!car) return Failure{why};
    return numberCheck(static_cast<double>(ScriptSpeed(*car)), w[2], w[3], "the speed (km/h)");
  }
  if (kind == "scene") {
    if (e.ActiveSceneName() == w[2]) return std::nullopt;
    return Failure{"the active scene is " + e.ActiveSceneName()};
  }
  if (kind == "active" || kind == "exists") {
    bool want;
    if (auto f = boolArg(w[3], want)) return f;
    auto found = e.FindPath(w[2]);
    if (found.size() > 1) {
      Resolve(e, w[2], &why);
      return Failure{why};
    }
    bool is = !found.empty() && (kind == "exists" || found.front()->ActiveInHierarchy());
    if (is == want) return std::nullopt;
    if (found.empty()) return Failure{"no object at " + w[2]};
    return Failure{kind == "active" ? (is ? "the object is active" : "the object is not active")
                                    : "the object exists"};
  }
  if (kind == "text") {
    auto* t = ResolveComponent<engine::Text>(e, w[2], "text", &why);
    if (!t) return Failure{why};
    if (t->text == w[3]) return std::nullopt;
    return Failure{"the text shows " + Quote(t->text)};
  }
  if (kind == "interactable") {
    bool want;
    if (auto f = boolArg(w[3], want)) return f;
    auto* s = ResolveComponent<engine::Selectable>(e, w[2], "button, slider or toggle", &why);
    if (!s) return Failure{why};
    if (s->IsInteractable() == want) return std::nullopt;
    return Failure{s->IsInteractable() ? "it is interactable" : "it is not interactable"};
  }
  if (kind == "slider") {
    auto* s = ResolveComponent<engine::Slider>(e, w[2], "slider", &why);
    if (!s) return Failure{why};
    return numberCheck(s->Value(), w[3], w[4], "the slider");
  }
  if (kind == "fill") {
    auto* img = ResolveComponent<engine::Image>(e, w[2], "image", &why);
    if (!img) return Failure{why};
    return numberCheck(img->FillAmount(), w[3], w[4], "the fill amount");
  }
  if (kind == "toast") {
    auto& toast = e.GetService<engine::Toast>();
    auto shown = toast.ShownSince(toastMark_);
    toastMark_ = toast.Mark();
    for (const auto& t : shown)
      if (t.find(w[2]) != std::string::npos) return std::nullopt;
    return Failure{shown.empty() ? "no toast was shown" : "the toasts shown were " + Quote(shown.back())};
  }
  if (kind == "audio-paused") {
    bool want;
    if (auto f = boolArg(w[2], want)) return f;
    bool paused = e.GetService<engine::AudioListenerState>().Paused();
    if (paused == want) return std::nullopt;
    return Failure{paused ? "the audio is paused" : "the audio is not paused"};
  }
  return Failure{"unknown check " + kind};
}

}  // namespace backlot
