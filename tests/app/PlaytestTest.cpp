// The playtest language and the headless driver, end to end through the real executable where
// the exit status or a process kill matters.
#include "app/Playtest.h"
#include "tests/app/Process.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace backlot {
namespace {

namespace fs = std::filesystem;

TEST(ScriptLine, SplitsWordsQuotesAndComments) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"wait 2.5", {"wait", "2.5"}},
      {"  expect   text Title \"Hello there\"  ", {"expect", "text", "Title", "Hello there"}},
      {"expect text Title \"\"", {"expect", "text", "Title", ""}},
      {"# only a comment", {}},
      {"frames 3 # and a comment", {"frames", "3"}},
      {"expect log \"a # inside\"", {"expect", "log", "a # inside"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    std::string error;
    ASSERT_TRUE(SplitScriptLine(c.line, words, &error)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
  std::vector<std::string> words;
  std::string error;
  EXPECT_FALSE(SplitScriptLine("expect text A \"open", words, &error));
}

TEST(ScriptParse, RejectsUnknownCommandsAndWrongArityWithTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"wait 1\nfly 3\n", "s.play:2: unknown command 'fly'"},
      {"expect flavour X\n", "unknown check 'expect flavour'"},
      {"wait\n", "'wait' has the wrong number of words"},
      {"expect scene\n", "'expect scene' has the wrong number of words"},
      {"key tap\n", "'key' has the wrong number of words"},
      // A line that is only `expect` names no check.
      {"frames 1\nexpect\n", "s.play:2: 'expect' needs a check"},
      {"expect   # a comment\n", "s.play:1: 'expect' needs a check"},
      {"mark\n", "'mark' has the wrong number of words"},
      {"expect moved PlayerCar <\n", "'expect moved' has the wrong number of words"},
      {"expect distance A B <\n", "'expect distance' has the wrong number of words"},
      {"expect text A != \"B\" C\n", "'expect text' has the wrong number of words"},
      {"frame-time\n", "'frame-time' has the wrong number of words"},
      {"drag Swiper 10 0\n", "'drag' has the wrong number of words"},
      {"drag Swiper left 0 1\n", "s.play:1: bad distance left"},
      {"drag Swiper 10 0 -1\n", "s.play:1: bad number of seconds -1"},
      {"finger tap 1 Throttle\n", "s.play:1: use finger down|move|up ID"},
      {"finger down 0 Throttle\n", "s.play:1: bad finger 0 (1 to 10)"},
      {"finger down 1 Throttle up 5\n", "s.play:1: bad distance up"},
      {"finger down 1 100 y\n", "s.play:1: bad distance y"},
      {"finger down 1 A 1 2 3\n", "'finger' has the wrong number of words"},
      {"expect sprite Icon\n", "'expect sprite' has the wrong number of words"},
      {"expect links ==\n", "'expect links' has the wrong number of words"},
      // Words of the language that this build cannot run yet.
      // The wall clock's words: a real date in the command line's form, seconds that fit a wait.
      {"clock set 2025-02-30T10:00:00\n", "s.play:1: bad date and time 2025-02-30T10:00:00"},
      {"clock set 2025-03-14 10:00:00\n", "'clock' has the wrong number of words"},
      {"clock set 2025-03-14\n", "bad date and time 2025-03-14 (use YYYY-MM-DDTHH:MM:SS"},
      {"clock advance 1e10\n", "bad number of seconds 1e10"},
      {"clock advance nan\n", "bad number of seconds nan"},
      {"clock rewind 60\n", "use clock set YYYY-MM-DDTHH:MM:SS or clock advance SECONDS"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, "s.play", &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  std::string error;
  auto ok = ParseScript("# start\n\npref set A int 1\nwait 1\nexpect pref A == 1\n", "s.play", &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->commands.size(), 3u);
  EXPECT_EQ(ok->commands[2].line, 5);
}

TEST(ScriptParse, AcceptsEveryAvailableCommandAndCheck) {
  const char* script =
      "wait 1\nframes 2\nuntil-scene MainMenu\nuntil-scene MainMenu 5\nframe-time 0.02\nclick A\nslide A 1\n"
      "toggle A on\ncall A B\ncall A B 1 x 2.5\nkey tap escape\ndrive 1 0 0 2\nautopilot A\nautopilot A 30\n"
      "teleport A\npref set K int 1\nads none\nad watch\napp pause\nscreenshot a.png\nprint speed\n"
      "print pos A\nmark A\nfinger down 1 A\nfinger move 1 A 10 -5\nfinger move 1 640 360\nfinger up 1\nquit\n"
      "expect scene S\nexpect pref K == 1\nexpect pref K missing\nexpect active A true\nexpect exists A false\n"
      "expect text A \"T\"\nexpect text A != \"T\"\nexpect interactable A true\nexpect slider A > 0\n"
      "expect fill A < 1\nexpect speed == 0\nexpect timescale == 1\nexpect audio-paused false\n"
      "expect record 0 price == 1\nexpect log \"x\"\nexpect toast \"x\"\nexpect quit false\n"
      "expect ads banner == 0\nexpect distance A B < 2\nexpect distance A B_* < 2\nexpect moved A >= 1\n"
      "expect playing A true\nexpect fixedstep == 0.02\nexpect angle A y < 90\nexpect fov A == 60\n"
      "expect camera A hood\nexpect layout-clean\n";
  std::string error;
  auto parsed = ParseScript(script, "s.play", &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->commands.size(), 55u);
}

// Runs the real executable headless; returns its exit status.
class BacklotProcess : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir / "data"); }

  std::string WriteScript(const std::string& text) {
    std::string path = (dir / "s.play").string();
    std::ofstream(path) << text;
    return path;
  }
  std::vector<std::string> Args(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {BACKLOT_EXE, "--headless", "--data-dir", (dir / "data").string()};
    a.insert(a.end(), extra.begin(), extra.end());
    if (!script.empty()) a.insert(a.end(), {"--script", script});
    return a;
  }
  static pid_t Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err = "/dev/null") {
    return apptest::SpawnProcess(args, {out, err});
  }
  int Run(const std::vector<std::string>& args) {
    return apptest::RunProcess(args, {(dir / "out.txt").string(), (dir / "err.txt").string()});
  }
  std::string Output() { return ReadFile(dir / "out.txt"); }
  // What the run wrote to standard error (the failure message), without the log lines.
  std::string Errors() {
    std::istringstream in(ReadFile(dir / "err.txt"));
    std::string line, out;
    while (std::getline(in, line))
      if (line.rfind("[", 0) != 0) out += line + "\n";
    return out;
  }
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  testsupport::ScratchFolder dir{"backlot-app"};
};

TEST_F(BacklotProcess, ExitStatusTellsHeldFailedAndBadScripts) {
  struct Case {
    const char* script;
    int status;
  } cases[] = {
      {"frames 1\nexpect scene Splash\n", 0},
      {"frames 1\nexpect scene MainMenu\nexpect scene Splash\n", 1},
      {"frames 1\nwiggle\n", 2},
      {"click NoSuchButton\n", 1},
      {"frames 1\nexpect\n", 2},
      {"frames 1\ndrag Swiper left 0 1\n", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(Args(WriteScript(c.script))), c.status) << c.script;
  // A malformed line is refused before any frame runs, naming the file and the line.
  const std::string bare = WriteScript("frames 1\nexpect\n");
  EXPECT_EQ(Run(Args(bare)), 2);
  EXPECT_NE(Errors().find(bare + ":2: 'expect' needs a check"), std::string::npos) << Errors();
  EXPECT_EQ(Run(Args((dir / "missing.play").string())), 2);
  // Without a display (and no offscreen driver asked for) the window run refuses to start.
  EXPECT_NE(Run({BACKLOT_EXE, "--data-dir", (dir / "data").string()}), 0);
}

// `expect layout-clean` looks at the screen `--size` gives the headless screen model: the menu is
// clean from 4:3 to 21:9, and on a screen too narrow for it the check fails naming the first widget
// that leaves it; a size that is not WIDTHxHEIGHT is refused.
TEST_F(BacklotProcess, LayoutCleanChecksTheScreenThatSizeGives) {
  const std::string script = WriteScript("until-scene MainMenu 20\nframes 2\nexpect layout-clean\n");
  for (const char* size : {"1280x720", "1024x768", "2400x1080"})
    EXPECT_EQ(Run(Args(script, {"--size", size})), 0) << size << "\n" << Errors();
  EXPECT_EQ(Run(Args(script)), 0) << Errors();  // 1280x720 unless told
  EXPECT_EQ(Run(Args(script, {"--size", "300x1000"})), 1);
  EXPECT_NE(Errors().find("s.play:3: expect layout-clean: MenuCanvas/MenuSafeArea/Scroller_Garage_Panel/MainActions/Garage_Btn leaves the 300x1000 screen"),
            std::string::npos)
      << Errors();
  EXPECT_EQ(Run(Args(script, {"--size", "wide"})), 2);
}

// The checks of positions, angles, cameras and sounds on the test track, where the car stands at
// (0, 0, -1000) facing +z: each holds on what the scene shows and fails naming what it found.
TEST_F(BacklotProcess, SceneChecksHoldOrSayWhatTheyFound) {
  const std::vector<std::string> track = {"--start-scene", "TestTrack"};
  const std::string holds =
      "frames 2\n"
      "expect fixedstep == 0.02\n"
      "expect distance PlayerCar StartPoint < 0.5\n"
      // The nearest edge wall is the south one, 490 m away; the others are 1,800 m and more.
      "expect distance PlayerCar Edge* > 489\n"
      "expect distance PlayerCar Edge* < 491\n"
      "expect distance PlayerCar World/Edge* < 491\n"
      "expect angle PlayerCar y < 1\n"
      "expect camera PlayerCamera behind\n"
      "expect fov PlayerCamera >= 60\n"
      "expect fov PlayerCamera/MainCamera < 75\n"
      "expect text TriggerCount \"enters 0 leaves 0\"\n"
      "expect text TriggerCount != \"enters 1 leaves 1\"\n"
      "mark PlayerCar\n"
      "expect moved PlayerCar < 0.1\n"
      "drive 1 0 0 3\n"
      "expect moved PlayerCar > 10\n"
      "mark PlayerCar\n"
      "expect moved PlayerCar < 0.1\n"
      // Turning right: the heading (about y) grows from 0.
      "drive 0.6 1 0 2\n"
      "expect angle PlayerCar y > 10\n"
      "expect angle PlayerCar y < 180\n"
      "teleport StartPoint\n"
      "call PlayerCamera ChangeCamera\n"
      "frames 1\n"
      "expect camera PlayerCamera hood\n";
  EXPECT_EQ(Run(Args(WriteScript(holds), track)), 0) << Errors();

  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"expect fixedstep < 0.02\n", "the fixed step (s) is 0.02"},
      {"expect distance PlayerCar Edge* > 491\n", "the distance from PlayerCar to World/EdgeSouth (m) is 490"},
      {"expect distance PlayerCar Nothing_* < 1\n", "no active object matches Nothing_*"},
      {"expect distance PlayerCar TestTrack/Edge* < 1\n", "no active object matches TestTrack/Edge*"},
      {"expect moved PlayerCar < 1\n", "no mark PlayerCar was set"},
      {"mark PlayerCar\ndrive 1 0 0 2\nexpect moved PlayerCar < 1\n", "the distance moved (m) is"},
      {"drive 0.6 -1 0 2\nexpect angle PlayerCar y < 180\n", "the angle about y (degrees) is 3"},
      {"expect angle PlayerCar w < 1\n", "the axis must be x, y or z, not w"},
      {"expect camera PlayerCamera cinematic\n", "the camera is in the behind view"},
      {"expect camera PlayerCamera sideways\n", "not sideways"},
      {"expect camera PlayerCar behind\n", "PlayerCar has no vehicle camera"},
      {"expect fov PlayerCamera > 100\n", "the field of view (degrees) is 6"},
      {"expect fov PlayerCar > 100\n", "PlayerCar has no camera"},
      {"expect text TriggerCount != \"enters 0 leaves 0\"\n", "the text shows \"enters 0 leaves 0\""},
      {"expect playing PlayerCar true\n", "PlayerCar has no audio source"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(Args(WriteScript(std::string("frames 2\n") + c.script), track)), 1) << c.script;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << c.script << Errors();
  }
}

// `frame-time` changes the clock from the next frame on, for frames and for waits: the splash
// opens the menu after about 12.5 s of game time.
TEST_F(BacklotProcess, FrameTimeSetsTheClockOfLaterFrames) {
  EXPECT_EQ(Run(Args(WriteScript("frames 60\nexpect scene Splash\n"))), 0) << Errors();
  EXPECT_EQ(Run(Args(WriteScript("frames 1\nframe-time 0.25\nframes 40\nexpect scene Splash\n"
                                 "frames 20\nexpect scene MainMenu\n"))),
            0)
      << Errors();
  // A wait counts the new frame time: 12 s in 48 frames.
  EXPECT_EQ(Run(Args(WriteScript("frame-time 0.25\nwait 10\nexpect scene Splash\nwait 5\nexpect scene MainMenu\n"))),
            0)
      << Errors();
  EXPECT_EQ(Run(Args(WriteScript("frame-time 0\n"))), 2);
  EXPECT_NE(Errors().find("s.play:1: bad frame time 0"), std::string::npos) << Errors();
}

// Numbers no clock can measure or no store can hold are refused before anything runs, naming the
// option or the script line; waits count the game's clock, which takes at most 1/3 s a frame.
TEST_F(BacklotProcess, BadNumbersAreRefusedAndWaitsCountTheGamesClock) {
  const std::string folder = (dir / "scripts").string();
  fs::create_directories(folder);
  struct Case {
    std::vector<std::string> options;
    const char* script;  // null: no --script
    int status;
    const char* message;
  } cases[] = {
      {{"--frame-time", "nan"}, "frames 1\n", 2, "a frame time is a number of seconds above 0"},
      {{"--frame-time", "inf"}, "frames 1\n", 2, "not inf"},
      {{"--frame-time=-0.5"}, "frames 1\n", 2, "not -0.5"},
      {{"--frames", "99999999999999999999"}, nullptr, 2, "--frames wants a whole number of frames"},
      {{"--frames=-1"}, nullptr, 2, "not -1"},
      {{"--frames", "3"}, nullptr, 0, ""},
      {{"--script", folder}, nullptr, 2, "it is a folder"},
      {{}, "frames 1\nwait 1e300\nexpect scene Splash\n", 2, "s.play:2: bad number of seconds 1e300"},
      {{}, "until-scene MainMenu 1e300\n", 2, "s.play:1: bad number of seconds 1e300"},
      {{}, "until-scene MainMenu -1\n", 2, "bad number of seconds -1"},
      {{}, "drive 1 0 0 1e300\n", 2, "bad number of seconds 1e300"},
      {{}, "autopilot A nan\n", 2, "bad number of seconds nan"},
      {{}, "frames 99999999999999999999\n", 2, "bad frame count"},
      {{}, "frame-time 1e300\n", 2, "bad frame time 1e300"},
      {{}, "pref set K float 1e39\n", 2, "s.play:1: bad float 1e39"},
      {{}, "pref set K float -1e39\n", 2, "bad float -1e39"},
      {{}, "pref set K int 2147483648\n", 2, "bad int 2147483648"},
      // The largest float is stored as it is.
      {{}, "pref set K float 3.4e38\nexpect pref K > 3.3e38\n", 0, ""},
      // 14 s of the game's clock is 42 frames of 0.5 s, each taken as 1/3 s: the menu opens within.
      {{"--frame-time", "0.5"}, "until-scene MainMenu 14\n", 0, ""},
      {{"--frame-time", "0.5"}, "wait 12\nexpect scene Splash\nwait 2\nexpect scene MainMenu\n", 0, ""},
      {{"--frame-time", "0.5"}, "until-scene MainMenu 12\n", 1, "scene MainMenu not active after 12 s"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = Args(c.script ? WriteScript(c.script) : std::string(), c.options);
    EXPECT_EQ(Run(args), c.status) << c.options.size() << (c.script ? c.script : "") << Errors();
    EXPECT_NE(Errors().find(c.message), std::string::npos) << (c.script ? c.script : "") << Errors();
  }
}

// A stored car id outside the catalogue: the parking mission drives car 0, stores it and logs one
// error line, whatever the id (the ends of 32 bits included); the engine starts as usual.
TEST_F(BacklotProcess, AStoredCarOutsideTheCatalogueDrivesCar0AndSaysSoOnce) {
  // The error lines of a mission start (and "fallback" lines for `id`), in a fresh data folder.
  auto play = [&](const std::string& id, int& fallbacks) {
    const std::string log = (dir / "game.log").string();
    const std::string script = "pref set PlayerVehicleID int " + id +
                               "\nframes 3\nexpect pref PlayerVehicleID == 0\nexpect exists PlayerCar true\n"
                               "click EngineStart_Btn\nexpect active PlayerControls true\nwait 1\n";
    EXPECT_EQ(Run(Args(WriteScript(script), {"--start-scene", "Gameplay_Parking", "--log", log})), 0) << id << Errors();
    std::istringstream in(ReadFile(log));
    int errors = 0;
    fallbacks = 0;
    for (std::string line; std::getline(in, line);) {
      errors += line.rfind("[error]", 0) == 0;
      fallbacks += line.find("the stored car id PlayerVehicleID " + id + " is not one of the") != std::string::npos;
    }
    fs::remove(log);
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");
    return errors;
  };
  int fallbacks = 0;
  const int usual = play("0", fallbacks);
  EXPECT_EQ(fallbacks, 0);
  for (const char* id : {"99", "-5", "2147483647", "-2147483648", "8"}) {
    EXPECT_EQ(play(id, fallbacks), usual + 1) << id;
    EXPECT_EQ(fallbacks, 1) << id;
  }
}

TEST_F(BacklotProcess, QuitEndsFrameCommandsAndLaterOnesFail) {
  const std::string quits = "#\nframes 2\nkey tap escape\nexpect quit true\n";
  EXPECT_EQ(Run(Args(WriteScript(quits), {"--start-scene", "MainMenu"})), 0);
  EXPECT_EQ(Run(Args(WriteScript(quits + "wait 1\n"), {"--start-scene", "MainMenu"})), 1);
}

TEST_F(BacklotProcess, StoreSurvivesRunsAndPrintsValues) {
  EXPECT_EQ(Run(Args(WriteScript("pref set TotalCash int 1250\npref set Name string \"A B\"\nframes 1\n"))), 0);
  EXPECT_EQ(Run(Args(WriteScript("expect pref TotalCash == 1250\nexpect pref Name == \"A B\"\n"
                                 "print pref TotalCash\nprint pref Nope\n"))),
            0);
  EXPECT_EQ(Output(), "pref TotalCash 1250\npref Nope missing\n");
}

TEST_F(BacklotProcess, SameSeedSameRun) {
  const std::string script = WriteScript("wait 3\nprint pos Splash\nprint text loadingText\n");
  EXPECT_EQ(Run(Args(script, {"--seed", "7"})), 0);
  std::string first = Output();
  EXPECT_EQ(Run(Args(script, {"--seed", "7"})), 0);
  EXPECT_EQ(Output(), first);
  EXPECT_NE(first.find("pos Splash "), std::string::npos);
}

// The splash writes its start-up keys during its first frame; a kill right after must not lose them.
TEST_F(BacklotProcess, KilledProcessKeepsWhatItsFramesWrote) {
  EXPECT_EQ(Run(Args(WriteScript("pref set RateUsPanel int 5\n"))), 0);
  pid_t pid = Spawn(Args(WriteScript("wait 100000\n")), (dir / "out.txt").string());
  const std::string db = (dir / "data" / "prefs.db").string();
  auto readKey = [&]() -> long {
    sqlite3* h = nullptr;
    long v = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(h, "SELECT int_value FROM prefs WHERE key='RateUsPanel'", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return v;
  };
  // Wait until another connection sees the frame's write committed, then kill at once.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (readKey() != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Run(Args(WriteScript("expect pref RateUsPanel == 0\n"))), 0);
}

}  // namespace
}  // namespace backlot
