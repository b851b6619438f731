// The playtest language and the headless driver, end to end through the real executable where
// the exit status or a process kill matters.
#include "app/Playtest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Runs the real executable headless; returns its exit status.
class BacklotProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("backlot-app-" + std::to_string(getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
  }
  void TearDown() override { fs::remove_all(dir); }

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
  static pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
    pid_t pid = fork();
    if (pid == 0) {
      // No display for the child: a run without --headless must refuse rather than open a window.
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
      FILE* f = freopen(out.c_str(), "w", stdout);
      (void)f;
      FILE* g = freopen("/dev/null", "w", stderr);
      (void)g;
      std::vector<char*> argv;
      for (auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  int Run(const std::vector<std::string>& args) {
    pid_t pid = Spawn(args, (dir / "out.txt").string());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() {
    std::ifstream in(dir / "out.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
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
  };
  for (const Case& c : cases) EXPECT_EQ(Run(Args(WriteScript(c.script))), c.status) << c.script;
  EXPECT_EQ(Run(Args((dir / "missing.play").string())), 2);
  // Without a display (and no offscreen driver asked for) the window run refuses to start.
  EXPECT_NE(Run({BACKLOT_EXE, "--data-dir", (dir / "data").string()}), 0);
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
