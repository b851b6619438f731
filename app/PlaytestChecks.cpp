// The `expect` checks of playtest scripts.
#include "app/PlaytestCommands.h"

#include "garage/VehicleRecords.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/storage/Prefs.h"
#include "platform/system/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Toast.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleCamera.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace backlot::playtest {

using engine::SceneObject;

namespace {

// Handlers behind `expect`, each reading one piece of game state and returning an empty Result
// when the expectation holds or a Failure whose message says what was found instead. A handler
// gets the line's words with `expect` and the check's name in front, so its arguments start at
// w[2], and it indexes them unchecked because the table at the end gives the least and most words
// a check takes. Paths go through Resolve or ResolveComponent, and numeric readings end in
// NumberCheck, whose double and float overloads decide how the script's number is rounded. No
// handler steps a frame; the session's toast mark is the one thing in it that a check changes.
Result BoolArg(const std::string& s, bool& out) {
  if (!ParseBool(s, out)) return Failure{"use true or false, not " + s};
  return std::nullopt;
}

// Holds when `found OP value`; otherwise says what `what` is.
Result NumberCheck(double found, const std::string& op, const std::string& value, const std::string& what) {
  // The operator is tested before the number, so a line with both wrong reports the comparison.
  // Both tests come before Compare, so it gets a known operator and a parsed value.
  double v;
  if (!IsOp(op)) return Failure{"unknown comparison " + op};
  if (!ParseDouble(value, v)) return Failure{"bad number " + value};
  if (Compare(found, op, v)) return std::nullopt;
  return Failure{fmt::format("{} is {}", what, Num(found))};
}

// A reading held as a float compares with the value as a float would hold it, so that
// `expect fixedstep == 0.02` holds for a step set to 0.02.
Result NumberCheck(float found, const std::string& op, const std::string& value, const std::string& what) {
  double v;
  if (!IsOp(op)) return Failure{"unknown comparison " + op};
  if (!ParseDouble(value, v)) return Failure{"bad number " + value};
  // Both sides widen to double inside Compare. A stored 0.02f widens to about 0.0199999996, which
  // differs from the double 0.02, so the script's number has to lose the same digits first or ==
  // would fail.
  if (Compare(found, op, static_cast<float>(v))) return std::nullopt;
  return Failure{fmt::format("{} is {}", what, Num(found))};
}

Result Scene(Session& s, const Words& w) {
  if (s.Eng().ActiveSceneName() == w[2]) return std::nullopt;
  return Failure{"the active scene is " + s.Eng().ActiveSceneName()};
}

Result Pref(Session&, const Words& w) {
  engine::PrefStore& store = engine::Prefs();
  const std::string& key = w[2];
  // Four words are the `expect pref KEY present` form; the table allows one more, which gives
  // `expect pref KEY OP VALUE`.
  if (w.size() == 4) {
    if (w[3] != "missing" && w[3] != "present") return Failure{"use missing or present, or OP VALUE"};
    bool present = store.HasKey(key);
    if (present == (w[3] == "present")) return std::nullopt;
    return Failure{present ? "the key is present" : "the key is missing"};
  }
  const std::string& op = w[3];
  const std::string& value = w[4];
  if (!IsOp(op)) return Failure{"unknown comparison " + op};
  // The stored type decides how VALUE is read: a key holding a string compares as text even when
  // VALUE looks like a number.
  switch (store.TypeOf(key)) {
    case engine::PrefType::String: {
      if (op != "==" && op != "!=") return Failure{"strings compare with == or != only"};
      std::string found = store.GetString(key);
      // Equality must agree with the operator: with != the right side is false, so the check holds
      // when the texts differ.
      if ((found == value) == (op == "==")) return std::nullopt;
      return Failure{"the key holds " + Quote(found)};
    }
    case engine::PrefType::Float: return NumberCheck(store.GetFloat(key), op, value, "the key");
    // The cast picks the double overload; a plain integer would convert equally well to double or
    // float and the call would be ambiguous.
    case engine::PrefType::Int: return NumberCheck(static_cast<double>(store.GetInt(key)), op, value, "the key");
    case engine::PrefType::None: {
      // A missing key reads as 0 (or the empty string) like the game's own reads.
      double v;
      // A VALUE that parses as a number is compared with 0, so `expect pref coins < 5` holds for a
      // missing key. Other values are compared with the empty string, where operators besides ==
      // and != fail.
      if (ParseDouble(value, v)) return NumberCheck(0.0, op, value, "the key (missing)");
      bool ok = op == "==" ? value.empty() : op == "!=" ? !value.empty() : false;
      if (ok) return std::nullopt;
      return Failure{"the key is missing"};
    }
  }
  return std::nullopt;
}

// `expect active` and `expect exists`: a missing object counts as not active.
Result Presence(Session& s, const Words& w) {
  bool want;
  if (auto f = BoolArg(w[3], want)) return f;
  // Both table entries lead here, so the check's own word tells them apart.
  const bool exists = w[1] == "exists";
  auto found = s.Eng().FindPath(w[2]);
  if (found.size() > 1) {
    std::string why;
    // Called for its message alone: several objects match the path, and Resolve explains why it
    // can't settle on one. This fails the check whether true or false was wanted.
    Resolve(s.Eng(), w[2], &why);
    return Failure{why};
  }
  // The emptiness test comes first because front() on an empty vector is undefined. For `exists`
  // an inactive object counts too.
  bool is = !found.empty() && (exists || found.front()->ActiveInHierarchy());
  if (is == want) return std::nullopt;
  // With nothing found `is` is false, so this point is reached only when the script wanted true;
  // `expect active PATH false` has already held.
  if (found.empty()) return Failure{"no object at " + w[2]};
  if (exists) return Failure{"the object exists"};
  return Failure{is ? "the object is active" : "the object is not active"};
}

// `expect text PATH "TEXT"` or `expect text PATH != "TEXT"`.
Result Text(Session& s, const Words& w) {
  // The != form has one word more: `expect`, `text`, PATH, != and TEXT make five. The wanted text
  // is the last word in both forms, hence w.back() below.
  const bool unlike = w.size() == 5;
  if (unlike && w[3] != "!=") return Failure{"use expect text PATH \"TEXT\" or expect text PATH != \"TEXT\""};
  std::string why;
  auto* t = ResolveComponent<engine::Text>(s.Eng(), w[2], "text", &why);
  if (!t) return Failure{why};
  const std::string& text = w.back();
  // Equal texts hold in the plain form and fail in the != form: true != false holds, true != true
  // doesn't.
  if ((t->text == text) != unlike) return std::nullopt;
  return Failure{"the text shows " + Quote(t->text)};
}

Result Interactable(Session& s, const Words& w) {
  bool want;
  if (auto f = BoolArg(w[3], want)) return f;
  std::string why;
  auto* sel = ResolveComponent<engine::Selectable>(s.Eng(), w[2], "button, slider or toggle", &why);
  if (!sel) return Failure{why};
  if (sel->IsInteractable() == want) return std::nullopt;
  return Failure{sel->IsInteractable() ? "it is interactable" : "it is not interactable"};
}

Result Slider(Session& s, const Words& w) {
  std::string why;
  auto* slider = ResolveComponent<engine::Slider>(s.Eng(), w[2], "slider", &why);
  if (!slider) return Failure{why};
  return NumberCheck(slider->Value(), w[3], w[4], "the slider");
}

Result Fill(Session& s, const Words& w) {
  std::string why;
  auto* img = ResolveComponent<engine::Image>(s.Eng(), w[2], "image", &why);
  if (!img) return Failure{why};
  return NumberCheck(img->FillAmount(), w[3], w[4], "the fill amount");
}

Result Sprite(Session& s, const Words& w) {
  std::string why;
  auto* img = ResolveComponent<engine::Image>(s.Eng(), w[2], "image", &why);
  if (!img) return Failure{why};
  if (img->sprite == w[3]) return std::nullopt;
  return Failure{img->sprite.empty() ? std::string("the image shows no picture") : "the image shows " + Quote(img->sprite)};
}

Result Links(Session& s, const Words& w) {
  const size_t opened = s.Eng().GetService<engine::Application>().OpenedUrls().size();
  // Counts the whole list of opened links, with no mark like the toast check's, so a second check
  // in a script still includes the links counted by the first.
  return NumberCheck(static_cast<double>(opened), w[2], w[3], "the number of links opened");
}

Result Speed(Session&, const Words& w) {
  std::string why;
  engine::CarController* car = ScriptCar(&why);
  if (!car) return Failure{why};
  // ScriptSpeed gives whole km/h, so == against a whole number is a fair comparison here.
  return NumberCheck(static_cast<double>(ScriptSpeed(*car)), w[2], w[3], "the speed (km/h)");
}

Result TimeScale(Session&, const Words& w) {
  return NumberCheck(engine::GameClock().TimeScale(), w[2], w[3], "the time scale");
}

Result FixedStep(Session& s, const Words& w) {
  return NumberCheck(s.Eng().GetTime().FixedStep(), w[2], w[3], "the fixed step (s)");
}

Result AudioPaused(Session& s, const Words& w) {
  bool want;
  if (auto f = BoolArg(w[2], want)) return f;
  bool paused = s.Eng().GetService<engine::AudioListenerState>().Paused();
  if (paused == want) return std::nullopt;
  return Failure{paused ? "the audio is paused" : "the audio is not paused"};
}

Result Playing(Session& s, const Words& w) {
  bool want;
  if (auto f = BoolArg(w[3], want)) return f;
  std::string why;
  auto* source = ResolveComponent<engine::AudioSource>(s.Eng(), w[2], "audio source", &why);
  if (!source) return Failure{why};
  if (source->IsPlaying() == want) return std::nullopt;
  return Failure{source->IsPlaying() ? "the source is playing" : "the source is not playing"};
}

// CAR is the car index or the record name; the record is the one in memory.
Result Record(Session& s, const Words& w) {
  auto& records = s.Eng().GetService<VehicleRecords>();
  long index;
  std::shared_ptr<VehicleData> record;
  // A word that parses as a whole number is taken as an index, so a record whose name is just
  // digits can't be reached by name.
  if (ParseLong(w[2], index)) {
    // The range is tested before the cast. Where long is wider than int, 4294967296 would
    // otherwise turn into 0 and check the first record. An index past the last record is left to
    // the null test below.
    if (index < 0 || index > std::numeric_limits<int>::max())
      return Failure{fmt::format("there is no car record {} ({} records)", w[2], records.Count())};
    record = records.Record(static_cast<int>(index));
  } else {
    record = records.Find(w[2]);
  }
  if (!record) return Failure{fmt::format("there is no car record {} ({} records)", w[2], records.Count())};
  std::optional<RecordFieldValue> field = ReadRecordField(*record, w[3]);
  if (!field) return Failure{"a car record has no field " + w[3]};
  const std::string& op = w[4];
  const std::string& value = w[5];
  if (!IsOp(op)) return Failure{"unknown comparison " + op};
  using Kind = RecordFieldValue::Kind;
  std::string what = fmt::format("{} of record {}", w[3], record->name);
  double want = 0;
  // An enum field takes either form: a number as VALUE compares the stored number, with any
  // operator, while a member name compares the text, with == or != only. Text and reference fields
  // compare as text even when VALUE is a number.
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
    // A true field holds 1 as its number, so the parsed word is turned into 1 or 0 before
    // comparing.
    if ((field->number == (b ? 1 : 0)) == (op == "==")) return std::nullopt;
    return Failure{what + " is " + field->text};
  }
  return NumberCheck(field->number, op, value, what);
}

Result Log(Session&, const Words& w) {
  if (engine::log::Contains(w[2])) return std::nullopt;
  return Failure{"no such line was logged"};
}

Result Toast(Session& s, const Words& w) {
  auto& toast = s.Eng().GetService<engine::Toast>();
  auto shown = toast.ShownSince(s.toastMark);
  // The mark moves on before the search and whatever its outcome. Toasts looked at here are gone
  // for the next `expect toast`, so two toasts shown between two checks can't be matched one after
  // the other.
  s.toastMark = toast.Mark();
  for (const auto& t : shown)
    if (t.find(w[2]) != std::string::npos) return std::nullopt;
  // Names just the latest of the toasts looked at, even when there were several.
  return Failure{shown.empty() ? "no toast was shown" : "the toasts shown were " + Quote(shown.back())};
}

Result Quit(Session& s, const Words& w) {
  bool want;
  if (auto f = BoolArg(w[2], want)) return f;
  if (s.game.Quit() == want) return std::nullopt;
  return Failure{s.game.Quit() ? "the game has quit" : "the game is still running"};
}

Result Ads(Session& s, const Words& w) {
  auto format = engine::ads::FormatFromName(w[2]);
  if (!format) return Failure{"the kind must be interstitial, rewarded, banner, mrec or appopen, not " + w[2]};
  int shown = s.Eng().GetService<engine::ads::AdNetwork>().ShownCount(*format);
  return NumberCheck(static_cast<double>(shown), w[3], w[4], fmt::format("the number of {} adverts shown", w[2]));
}

// The nearest active object matching `pattern`, a path whose last name ends in `*` (a name
// prefix), seen from `from`; null with a message when none is active.
SceneObject* NearestMatch(engine::Engine& e, const std::string& pattern, engine::Vec3 from, std::string* why) {
  // Splits at slashes and drops empty pieces: `Traffic/Car*` gives `Traffic` and `Car*`. The
  // pieces are views into `pattern`, so they hold no copy of it.
  std::vector<std::string_view> parts;
  std::string_view rest = pattern;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    if (std::string_view p = rest.substr(0, slash); !p.empty()) parts.push_back(p);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  // Cuts the last character without looking at it, so callers must pass a pattern ending in `*`,
  // as Distance does. A bare `*` leaves an empty prefix, which fits any name.
  std::string_view prefix = parts.empty() ? std::string_view() : parts.back().substr(0, parts.back().size() - 1);
  // Each earlier name must be an ancestor of the later one, as in any path.
  auto ancestorsMatch = [&](const SceneObject* o) {
    // k counts the earlier names still to be found, going from the last towards the first. Levels
    // between may be skipped: `Traffic/Car*` accepts Traffic/Lane/CarA, since Lane is passed over
    // and Traffic brings k to 0. The subtraction relies on `parts` not being empty.
    size_t k = parts.size() - 1;
    for (const SceneObject* cur = o->Parent(); k > 0 && cur; cur = cur->Parent())
      if (cur->Name() == parts[k - 1]) --k;
    return k == 0;
  };
  SceneObject* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  std::vector<SceneObject*> stack;
  for (engine::Scene* scene : e.LoadedScenes())
    for (auto& root : scene->Roots()) stack.push_back(root.get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // Skipping before the children are pushed drops the whole subtree, which loses no candidate
    // since nothing under an inactive object is active in the hierarchy.
    if (!o->ActiveInHierarchy() || o->IsBeingDestroyed()) continue;
    for (size_t i = 0; i < o->ChildCount(); ++i) stack.push_back(o->Child(i));
    if (!o->Name().starts_with(prefix) || !ancestorsMatch(o)) continue;
    float d = glm::length(o->GetTransform().Position() - from);
    // The strict comparison keeps the object met first when two are equally near.
    if (d < bestDistance) best = o, bestDistance = d;
  }
  if (!best) *why = "no active object matches " + pattern;
  return best;
}

Result Distance(Session& s, const Words& w) {
  std::string why;
  SceneObject* a = Resolve(s.Eng(), w[2], &why);
  if (!a) return Failure{why};
  engine::Vec3 from = a->GetTransform().Position();
  const std::string& other = w[3];
  // A trailing `*` selects the nearest match; other paths must name one object. The failure
  // message below uses the path of the object found, so a pattern's choice shows up in it.
  SceneObject* b = other.ends_with('*') ? NearestMatch(s.Eng(), other, from, &why) : Resolve(s.Eng(), other, &why);
  if (!b) return Failure{why};
  double d = glm::length(b->GetTransform().Position() - from);
  return NumberCheck(d, w[4], w[5], fmt::format("the distance from {} to {} (m)", w[2], b->Path()));
}

Result Moved(Session& s, const Words& w) {
  // Looked up by the path as written, so `expect moved` must spell it exactly as the `mark`
  // command did.
  auto mark = s.marks.find(w[2]);
  if (mark == s.marks.end()) return Failure{"no mark " + w[2] + " was set (mark " + w[2] + ")"};
  std::string why;
  SceneObject* o = Resolve(s.Eng(), w[2], &why);
  if (!o) return Failure{why};
  // Straight-line distance from the mark, not the length of the way travelled: a car back where it
  // was marked reads about 0.
  double d = glm::length(o->GetTransform().Position() - mark->second);
  return NumberCheck(d, w[3], w[4], "the distance moved (m)");
}

Result Angle(Session& s, const Words& w) {
  const std::string& axis = w[3];
  // Tested up front so that the last branch of the choice below can only mean z.
  if (axis != "x" && axis != "y" && axis != "z") return Failure{"the axis must be x, y or z, not " + axis};
  std::string why;
  SceneObject* o = Resolve(s.Eng(), w[2], &why);
  if (!o) return Failure{why};
  engine::Vec3 euler = o->GetTransform().EulerAngles();
  float angle = axis == "x" ? euler.x : axis == "y" ? euler.y : euler.z;
  return NumberCheck(angle, w[4], w[5], fmt::format("the angle about {} (degrees)", axis));
}

// The camera on the object at PATH, or the engine camera of the vehicle camera there.
engine::Camera* CameraAt(engine::Engine& e, const std::string& path, std::string* why) {
  SceneObject* o = Resolve(e, path, why);
  if (!o) return nullptr;
  // A camera on the object itself wins; the vehicle camera is asked when there is none, and if it
  // has no engine camera either the path counts as having no camera.
  if (auto* c = o->Get<engine::Camera>()) return c;
  if (auto* follow = o->Get<engine::VehicleCamera>())
    if (auto* c = follow->EngineCamera()) return c;
  *why = path + " has no camera";
  return nullptr;
}

Result Fov(Session& s, const Words& w) {
  std::string why;
  engine::Camera* camera = CameraAt(s.Eng(), w[2], &why);
  if (!camera) return Failure{why};
  return NumberCheck(camera->fieldOfView, w[3], w[4], "the field of view (degrees)");
}

// These names must match the words Camera accepts, since it compares the two as text. A new mode
// needs a case here and a word there; until then it reads as "?", which no accepted word equals.
const char* ViewName(engine::VehicleCameraMode mode) {
  switch (mode) {
    case engine::VehicleCameraMode::Behind: return "behind";
    case engine::VehicleCameraMode::Hood: return "hood";
    case engine::VehicleCameraMode::Cinematic: return "cinematic";
  }
  return "?";
}

Result Camera(Session& s, const Words& w) {
  std::string why;
  auto* follow = ResolveComponent<engine::VehicleCamera>(s.Eng(), w[2], "vehicle camera", &why);
  if (!follow) return Failure{why};
  const std::string& view = w[3];
  // An unknown word gets its own message, so a misspelt view isn't reported as the camera being in
  // the wrong one.
  if (view != "behind" && view != "hood" && view != "cinematic")
    return Failure{"the vehicle camera's views are behind, hood and cinematic, not " + view};
  if (view == ViewName(follow->ViewMode())) return std::nullopt;
  return Failure{fmt::format("the camera is in the {} view", ViewName(follow->ViewMode()))};
}

Result LayoutClean(Session& s, const Words&) {
  if (std::optional<std::string> fault = engine::FindLayoutFault(s.Eng())) return Failure{*fault};
  return std::nullopt;
}

Result Mixer(Session& s, const Words& w) {
  const engine::AudioMixer& mixer = s.Eng().GetService<engine::AudioMixers>().Main();
  float dB = 0.0f;
  // GetFloat's false result means an unknown name, and the message then lists the exposed ones so
  // the script can be corrected.
  if (!mixer.GetFloat(w[2], dB)) {
    std::string names;
    for (const std::string& n : mixer.ParameterNames()) names += " " + n;
    return Failure{fmt::format("the game mixer exposes no parameter {} (it has:{})", w[2], names)};
  }
  return NumberCheck(dB, w[3], w[4], "the mixer's " + w[2] + " (dB)");
}

Result ScreenMode(Session& s, const Words& w) {
  long width = 0, height = 0;
  if (!ParseLong(w[2], width) || !ParseLong(w[3], height)) return Failure{"use: expect screen W H full|window"};
  if (w[4] != "full" && w[4] != "window") return Failure{"the screen is full or window, not " + w[4]};
  const engine::Screen& screen = s.Eng().GetService<engine::Screen>();
  const bool full = w[4] == "full";
  // Size and mode must all match exactly; the message gives all three as found, whichever
  // differed.
  if (screen.Width() == width && screen.Height() == height && screen.FullScreen() == full) return std::nullopt;
  return Failure{fmt::format("the screen is {} x {} {}", screen.Width(), screen.Height(), screen.FullScreen() ? "full" : "window")};
}

// name, words after it (least, most), looks at the loaded scene, handler[, why not available yet].
constexpr Command kChecks[] = {
    {"scene", 1, 1, true, Scene},
    {"pref", 2, 3, false, Pref},
    {"active", 2, 2, true, Presence},
    {"exists", 2, 2, true, Presence},
    {"text", 2, 3, true, Text},
    {"interactable", 2, 2, true, Interactable},
    {"slider", 3, 3, true, Slider},
    {"fill", 3, 3, true, Fill},
    {"speed", 2, 2, true, Speed},
    {"timescale", 2, 2, false, TimeScale},
    {"fixedstep", 2, 2, false, FixedStep},
    {"audio-paused", 1, 1, true, AudioPaused},
    {"playing", 2, 2, true, Playing},
    {"record", 4, 4, false, Record},
    {"log", 1, 1, false, Log},
    {"toast", 1, 1, true, Toast},
    {"quit", 1, 1, false, Quit},
    {"ads", 3, 3, false, Ads},
    {"distance", 4, 4, true, Distance},
    {"moved", 3, 3, true, Moved},
    {"angle", 4, 4, true, Angle},
    {"fov", 3, 3, true, Fov},
    {"camera", 2, 2, true, Camera},
    {"sprite", 2, 2, true, Sprite},
    {"links", 2, 2, false, Links},
    {"mixer", 3, 3, false, Mixer},
    {"screen", 3, 3, false, ScreenMode},
    {"layout-clean", 0, 0, true, LayoutClean},
};

}  // namespace

// The span points into a table with static storage, so it stays valid for the whole run.
std::span<const Command> Checks() { return kChecks; }

}  // namespace backlot::playtest
