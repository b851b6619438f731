// Buttons wired to typed handlers: the click reaches the handler with its bound arguments, a
// wrong handler or argument does not compile, and a click after the target is gone does nothing.
#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Controls.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace backlot::content {
namespace {

// Records each call in a list the test owns, so the list outlives the component.
struct Probe : engine::Component {
  std::vector<std::string>* calls = nullptr;
  void Ping() { calls->push_back("Ping"); }
  void Take(int n, const std::string& s) { calls->push_back(s + std::to_string(n)); }
};
struct Other : engine::Component {
  void Ping() {}
};
struct DerivedProbe : Probe {};

template <typename T, typename... A>
concept Wires = requires(engine::Button& b, T* target, A... a) { ui::OnClick(b, target, a...); };

static_assert(Wires<Probe, decltype(&Probe::Ping)>);
static_assert(Wires<Probe, decltype(&Probe::Take), int, const char*>);
static_assert(Wires<DerivedProbe, decltype(&DerivedProbe::Ping)>, "a handler the target inherits");
static_assert(!Wires<Probe, decltype(&Other::Ping)>, "a handler of another class");
static_assert(!Wires<Probe, decltype(&Probe::Take), const char*, int>, "arguments of the wrong types");
static_assert(!Wires<Probe, decltype(&Probe::Take), int>, "too few arguments");
static_assert(!Wires<Probe, decltype(&Probe::Ping), int>, "too many arguments");

class OnClickTest : public ::testing::Test {
 protected:
  engine::Button* Button() {
    engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
    return ui::MakeButton(canvas, "Btn", "GO", ui::Centered({0.0f, 0.0f}, ui::kButtonSize));
  }
  Probe* MakeProbe(const char* name) {
    Probe* p = e.CreateObject(name)->Add<Probe>();
    p->calls = &calls;
    return p;
  }

  testsupport::LogCapture log_;
  engine::Engine e;
  std::vector<std::string> calls;
};

TEST_F(OnClickTest, ClickReachesTheHandlerWithItsArguments) {
  engine::Button* b = Button();
  Probe* probe = MakeProbe("Controller");
  ui::OnClick(*b, probe, &Probe::Ping);
  ui::OnClick(*b, probe, &Probe::Take, 3, "lap");
  ASSERT_TRUE(b->Press());
  ASSERT_TRUE(b->Press());
  EXPECT_EQ(calls, (std::vector<std::string>{"Ping", "lap3", "Ping", "lap3"}));
  EXPECT_EQ(engine::log::ErrorCount(), 0u);
}

TEST_F(OnClickTest, ClickAfterTheTargetIsDestroyedDoesNothing) {
  engine::Button* b = Button();
  engine::SceneObject* holder = MakeProbe("Controller")->Owner();
  ui::OnClick(*b, holder->Get<Probe>(), &Probe::Ping);
  b->Press();
  ASSERT_EQ(calls.size(), 1u);

  e.Destroy(holder);
  e.Frame(1.0 / 60.0);
  // A new component may take the freed slot; the click's handle still names the old one.
  MakeProbe("Replacement");
  b->Press();  // would run on freed memory if the click held a pointer
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(engine::log::ErrorCount(), 0u);
}

}  // namespace
}  // namespace backlot::content
