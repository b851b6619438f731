#pragma once
// A bare engine and a recording component for the core suites.
//
// A Recorder appends "<name> <hook>" to a shared journal for every lifecycle hook it receives
// ("A wake", "A enable", "A start", "A disable", "A destroy"; with `steps` also "A physics",
// "A frame", "A late"). Tests attach actions to hooks and make hooks throw, then compare the
// journal with the exact list they expect.
#include "platform/core/Engine.h"
#include "platform/core/Scheduler.h"
#include "platform/log/Log.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::coretest {

inline constexpr double kFrame = 1.0 / 60.0;

// A state that must never happen (a frame run from inside game code...): with debug checks on (the
// sanitizer build) the process stops at once; otherwise the call is refused with a log line.
#ifdef BACKLOT_DEBUG_CHECKS
#define EXPECT_REFUSED(statement, text) EXPECT_DEATH(statement, text)
#else
#define EXPECT_REFUSED(statement, text) \
  do {                                  \
    statement;                          \
    EXPECT_TRUE(::engine::log::Contains(text)) << "no log line about it"; \
  } while (0)
#endif

using Journal = std::vector<std::string>;

class Recorder : public Component {
 public:
  Recorder(std::string name, Journal* journal, bool steps = false)
      : name(std::move(name)), journal(journal), steps(steps) {}

  void OnWake() override { Note("wake", true); }
  void OnEnable() override { Note("enable", true); }
  void OnStart() override { Note("start", true); }
  void OnPhysicsStep() override { Note("physics", steps); }
  void OnFrame() override { Note("frame", steps); }
  void OnLateFrame() override { Note("late", steps); }
  void OnDisable() override { Note("disable", true); }
  void OnDestroy() override { Note("destroy", true); }

  void Say(const std::string& what) { journal->push_back(name + " " + what); }

  std::string name;
  Journal* journal;
  bool steps;
  std::map<std::string, std::function<void()>> on;  // runs after the hook was noted
  std::set<std::string> throwIn;                    // hooks that throw after noting

 private:
  void Note(const char* hook, bool record) {
    if (record) journal->push_back(name + " " + hook);
    if (auto it = on.find(hook); it != on.end() && it->second) it->second();
    if (throwIn.count(hook)) throw std::runtime_error(std::string("boom in ") + hook);
  }
};

// Names table cases after their `name` field in test listings.
struct CaseName {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

class CoreTest : public ::testing::Test {
 protected:
  Recorder* Rec(SceneObject* o, const std::string& name, bool steps = false) {
    return o->Add<Recorder>(name, &journal, steps);
  }
  // An object with one recorder of the same name.
  SceneObject* Obj(const std::string& name, SceneObject* parent = nullptr, bool steps = false) {
    SceneObject* o = e.CreateObject(name, parent);
    Rec(o, name, steps);
    return o;
  }
  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) e.Frame(dt);
  }
  // The journal since the last call, and a fresh start.
  Journal Take() {
    Journal out = std::move(journal);
    journal.clear();
    return out;
  }

  // Declared before the engine: its teardown still writes to them (a recorder's destroy, the
  // locals of a sequence still running at the end of a test).
  testsupport::LogCapture log_;
  Journal journal;
  int n = 0, released = 0;
  Engine e;
};

}  // namespace engine::coretest
