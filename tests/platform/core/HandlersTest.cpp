// Handlers by name: argument conversion, bad calls, messages and delayed calls by name.
#include "CoreTestUtil.h"

namespace engine::coretest {
namespace {

// Calls component methods by registered name with text arguments, and checks both the effect on
// the component and the reported result. BindHandlers fills a table from names to methods, and the
// parameter types of each method decide how the strings are converted. Target's handlers overwrite
// one state string, so a test can tell which handler ran last and with what values. The same names
// are then reached in three ways: a direct call with arguments, a message to a whole object, and a
// call delayed by game time.
class Target : public Component {
 public:
  void BindHandlers(HandlerTable& t) override {
    t.Add("Ping", &Target::Ping);
    t.Add("SetInt", &Target::SetInt);
    t.Add("SetFloat", &Target::SetFloat);
    t.Add("SetName", &Target::SetName);
    t.Add("SetFlag", &Target::SetFlag);
    t.Add("Mixed", &Target::Mixed);
    t.Add("Boom", &Target::Boom);
  }
  void Ping() { state = "ping"; }
  void SetInt(int v) { state = "int " + std::to_string(v); }
  void SetFloat(float v) { state = "float " + std::to_string(v); }
  void SetName(const std::string& v) { state = "name " + v; }
  void SetFlag(bool v) { state = v ? "flag on" : "flag off"; }
  void Mixed(int a, float b, std::string c, bool d) {
    // The flag is printed as a word, so the argument "1" comes back as "true" and proves it was
    // converted, not passed through as text.
    state = std::to_string(a) + " " + std::to_string(b) + " " + c + " " + (d ? "true" : "false");
  }
  void Boom() { throw std::runtime_error("handler failed"); }

  std::string state;
};

// Shares the name Ping with Target so that one message has several receivers, and counts calls
// because a repeated call would not show in a state string.
class Other : public Component {
 public:
  void BindHandlers(HandlerTable& t) override { t.Add("Ping", &Other::Ping); }
  void Ping() { ++pings; }
  int pings = 0;
};

using Handlers = CoreTest;

struct CallCase {
  const char* name;
  std::string handler;
  std::vector<std::string> args;
  bool ok;
  std::string expect;  // the state on success, a part of the error otherwise
};

class HandlerCalls : public CoreTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(HandlerCalls, ConvertArgumentsOrRefuseWithAReason) {
  const CallCase c = GetParam();
  Target* t = e.CreateObject("T")->Add<Target>();
  // A marker no handler writes: if it survives a refused call, the handler was not entered.
  t->state = "untouched";
  HandlerResult r = t->CallHandler(c.handler, c.args);
  EXPECT_EQ(r.ok, c.ok) << r.error;
  if (c.ok) {
    EXPECT_EQ(t->state, c.expect);
    EXPECT_EQ(log::ErrorCount(), 0u);
  } else {
    // Holds for a partly good argument list too: in MixedBadFloat "3" converts and "x" does not,
    // and Mixed must not run with half its values.
    EXPECT_EQ(t->state, "untouched");
    EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
    EXPECT_EQ(log::ErrorCount(), 1u) << "a refused call is logged";
  }
}

// Numbers must use up the whole text, so "4x" and "2.5" are refused as int rather than cut to 4
// and 2. An empty string is a valid string argument but not a number. Floats appear with six
// decimals because std::to_string prints them so.
INSTANTIATE_TEST_SUITE_P(
    Table, HandlerCalls,
    ::testing::Values(CallCase{"NoArgument", "Ping", {}, true, "ping"},                       //
                      CallCase{"Int", "SetInt", {"42"}, true, "int 42"},               //
                      CallCase{"NegativeInt", "SetInt", {"-7"}, true, "int -7"},               //
                      CallCase{"Float", "SetFloat", {"2.5"}, true, "float 2.500000"},    //
                      CallCase{"FloatExponent", "SetFloat", {"-1e2"}, true, "float -100.000000"},
                      CallCase{"StringWithSpace", "SetName", {"Gameplay City"}, true, "name Gameplay City"},
                      CallCase{"EmptyString", "SetName", {""}, true, "name "},                 //
                      CallCase{"BoolWord", "SetFlag", {"true"}, true, "flag on"},           //
                      CallCase{"BoolDigit", "SetFlag", {"0"}, true, "flag off"},             //
                      CallCase{"Mixed", "Mixed", {"3", "0.5", "x", "1"}, true, "3 0.500000 x true"},
                      CallCase{"IntWithJunk", "SetInt", {"4x"}, false, "\"4x\""},              //
                      CallCase{"IntFromFloat", "SetInt", {"2.5"}, false, "\"2.5\""},            //
                      CallCase{"EmptyInt", "SetInt", {""}, false, "cannot convert"},        //
                      CallCase{"IntOutOfRange", "SetInt", {"99999999999"}, false, "cannot convert"},
                      CallCase{"FloatWord", "SetFloat", {"abc"}, false, "\"abc\""},          //
                      CallCase{"FloatNan", "SetFloat", {"nan"}, false, "\"nan\""},          //
                      CallCase{"BoolYes", "SetFlag", {"yes"}, false, "\"yes\""},           //
                      CallCase{"MixedBadFloat", "Mixed", {"3", "x", "y", "true"}, false, "\"x\""},
                      CallCase{"MissingArgument", "SetInt", {}, false, "takes 1 argument(s), got 0"},
                      CallCase{"ExtraArgument", "Ping", {"1"}, false, "takes 0 argument(s), got 1"},
                      CallCase{"UnknownHandler", "Nope", {}, false, "no handler named Nope"}),
    CaseName());

TEST_F(Handlers, AThrowingHandlerIsLoggedAndReportedAsFailed) {
  Target* t = e.CreateObject("T")->Add<Target>();
  HandlerResult r = t->CallHandler("Boom");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(log::Contains("Error in Target.Boom on T: handler failed"));
  // A handler that threw does not put its component out of use; the next call goes through.
  EXPECT_TRUE(t->CallHandler("Ping").ok);
}

TEST_F(Handlers, SendMessageReachesEveryReceiverAndNeedsNone) {
  SceneObject* o = e.CreateObject("O");
  Target* t = o->Add<Target>();
  Other* a = o->Add<Other>();
  Other* b = o->Add<Other>();
  b->SetEnabled(false);  // switched-off components still receive messages
  Rec(o, "R");
  // Target and the two Others make three; the Recorder on the same object adds nothing to the
  // count.
  EXPECT_EQ(o->SendMessage("Ping"), 3);
  EXPECT_EQ(t->state, "ping");
  EXPECT_EQ(a->pings + b->pings, 2);

  log::ClearCaptured();
  // A name nobody handles is no error here, unlike in CallHandler, which logs an unknown handler.
  EXPECT_EQ(o->SendMessage("AnimationEnded"), 0);
  EXPECT_EQ(o->SendMessage("SetInt"), 0) << "handlers that need arguments are not receivers";
  EXPECT_EQ(t->state, "ping");
  // The throwing handler was reached but is not counted as a receiver.
  EXPECT_EQ(o->SendMessage("Boom"), 0);
  EXPECT_EQ(log::ErrorCount(), 1u) << "only the throwing receiver is an error";
}

TEST_F(Handlers, DelayedCallByNameCallsTheHandler) {
  Target* t = e.CreateObject("T")->Add<Target>();
  t->CallLater("Ping", 0.5);
  t->CallLater("SetFlag", 0.1);  // needs an argument: logged when due
  EXPECT_TRUE(t->IsCallPending("Ping"));
  // At 1/60 s a frame, 0.5 s is due in frame 30, so 29 frames must leave the state empty. SetFlag
  // came due earlier, and its failure neither changes the state nor holds up Ping.
  Frames(29);
  EXPECT_EQ(t->state, "");
  Frames(1);
  EXPECT_EQ(t->state, "ping");
  EXPECT_TRUE(log::Contains("SetFlag takes 1 argument(s), got 0"));

  t->CallLater("Ping", 0.5);
  // Empties the "ping" left by the first call, which would otherwise look like the cancelled one
  // having run.
  t->state.clear();
  t->CancelCalls("Ping");
  // Runs a full second, twice the delay, so a call that survived the cancel would have shown.
  Frames(60);
  EXPECT_EQ(t->state, "");
}

}  // namespace
}  // namespace engine::coretest
