// Start-up against a data folder in a bad state, through the real executable: a damaged store, a
// folder that cannot be written, a full disk, a second copy of the game, a user's own files.
#include "platform/storage/PrefStore.h"
#include "platform/storage/Prefs.h"
#include "tests/app/Process.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace backlot {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every file and link under `dir`, with its bytes (a link: where it points).
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) out[rel] = ReadFile(it->path());
    else if (it->is_directory()) out[rel + "/"] = "";
  }
  return out;
}

using apptest::ChildSetup;

class StoreStart : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("backlot-store-" + std::to_string(getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(data());
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(data(), fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(data(), ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  fs::path data() const { return dir / "data"; }
  std::string Script(const std::string& text) {
    const std::string path = (dir / "s.play").string();
    std::ofstream(path) << text;
    return path;
  }
  pid_t Spawn(const std::string& script, const ChildSetup& setup = {}) {
    return apptest::SpawnProcess({BACKLOT_EXE, "--headless", "--data-dir", data().string(), "--script", script}, setup);
  }
  int Run(const std::string& script, ChildSetup setup = {}) {
    if (setup.err == "/dev/null") setup.err = (dir / "err.txt").string();
    return apptest::WaitExitStatus(Spawn(script, setup));
  }
  // The error lines of the last Run about the store (the game logs others of its own on every
  // run: the ads stand-ins, say).
  std::vector<std::string> StoreErrorLines() {
    std::istringstream in(ReadFile(dir / "err.txt"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("[error]", 0) == 0 &&
          (line.find("PrefStore") != std::string::npos || line.find("prefs.db") != std::string::npos))
        out.push_back(line);
    return out;
  }
  fs::path dir;
};

// The script that checks the menu's notice and plays on: a value set in the menu reads back.
std::string NoticeScript(const char* notice) {
  return std::string("until-scene MainMenu 30\n") + "expect text StoreNotice \"" + notice + "\"\n" +
         "expect toast \"" + notice + "\"\n" + "pref set TotalCash int 55\nframes 2\n" +
         "expect pref TotalCash == 55\n";
}

std::string ValidStoreBytes(const fs::path& folder) {
  {
    engine::PrefStore store;
    EXPECT_TRUE(store.Open((folder / "prefs.db").string()));
    for (int i = 0; i < 300; ++i) store.SetString("Key" + std::to_string(i), std::string(120, 'v'));
    store.Flush();
  }
  std::string bytes = ReadFile(folder / "prefs.db");
  fs::remove(folder / "prefs.db");
  return bytes;
}

TEST_F(StoreStart, DamagedStoreIsMovedAsideAndAFreshOneUsed) {
  const std::string valid = ValidStoreBytes(dir);
  std::string torn = valid.substr(0, valid.size() / 2);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"garbage", [](const fs::path& p) { WriteFile(p, std::string(20000, 'G')); }},
      {"truncated", [&](const fs::path& p) { WriteFile(p, torn); }},
      {"another layout",
       [](const fs::path& p) {
         sqlite3* db = nullptr;
         sqlite3_open(p.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE prefs (name TEXT, value BLOB); INSERT INTO prefs VALUES ('TotalCash', 1);",
                      nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data());
    fs::create_directories(data());
    c.make(data() / "prefs.db");
    const std::string before = ReadFile(data() / "prefs.db");
    ASSERT_EQ(Run(Script(NoticeScript(engine::kStoreStartedOverNotice))), 0) << ReadFile(dir / "err.txt");
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(data()))
      if (e.path().filename().string().rfind("prefs.db.damaged-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), before) << "the damaged store must be kept as it was";
    const std::vector<std::string> errors = StoreErrorLines();
    ASSERT_EQ(errors.size(), 1u) << ReadFile(dir / "err.txt");
    EXPECT_NE(errors[0].find("is damaged"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(aside[0].string()), std::string::npos) << errors[0];
    engine::PrefStore fresh;
    ASSERT_TRUE(fresh.Open((data() / "prefs.db").string()));
    EXPECT_EQ(fresh.GetInt("TotalCash"), 55);
    EXPECT_FALSE(fresh.HasKey("Key1"));
  }
}

// A folder the game may not write, and a disk that takes no byte more: the game starts and plays
// on a store in memory, says so on the menu, and every file in the folder stays as it was.
TEST_F(StoreStart, ReadOnlyFolderAndFullDiskPlayOnAStoreInMemory) {
  ASSERT_EQ(Run(Script("until-scene MainMenu 30\npref set TotalCash int 9\nframes 2\n")), 0);
  fs::create_directories(data() / "docs");
  WriteFile(data() / "docs" / "report.tmp", "mine");
  const auto before = Snapshot(data());
  ASSERT_TRUE(before.count("prefs.db"));

  ChildSetup full;
  full.fullDisk = true;
  EXPECT_EQ(Run(Script(NoticeScript(engine::kStoreInMemoryNotice)), full), 0);
  EXPECT_EQ(Snapshot(data()), before) << "a full disk: nothing may change";

  // Read-only for the player running the game (root writes anywhere, so the game runs as nobody).
  ChildSetup readOnly;
  if (getuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    readOnly.user = nobody->pw_uid;
    fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  }
  for (const auto& e : fs::recursive_directory_iterator(data()))
    if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  fs::permissions(data(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  EXPECT_EQ(Run(Script(NoticeScript(engine::kStoreInMemoryNotice)), readOnly), 0) << ReadFile(dir / "err.txt");
  EXPECT_EQ(Snapshot(data()), before) << "a read-only folder: nothing may change";
  engine::PrefStore store;
  fs::permissions(data(), fs::perms::owner_write, fs::perm_options::add);
  ASSERT_TRUE(store.Open((data() / "prefs.db").string()));
  EXPECT_EQ(store.GetInt("TotalCash"), 9);
}

// The second copy on a folder is turned away with status 2 and says why; the first goes on and
// keeps what it wrote.
TEST_F(StoreStart, SecondCopyOnTheSameFolderExitsAndTheFirstLosesNothing) {
  const pid_t first = Spawn(Script("pref set TotalCash int 1000\nframes 2\nwait 3000\n"));
  const std::string lockPath = (data() / "backlot.lock").string();
  bool held = false;
  for (int i = 0; i < 3000 && !held; ++i) {
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
      ::close(fd);
    }
    if (!held) ::usleep(10000);
  }
  ASSERT_TRUE(held) << "the first copy never locked its folder";
  ChildSetup second;
  second.err = (dir / "second.txt").string();
  EXPECT_EQ(apptest::WaitExitStatus(Spawn(Script("pref set TotalCash int 5\nframes 2\n"), second)), 2);
  const std::string said = ReadFile(dir / "second.txt");
  EXPECT_NE(said.find("another copy of the game is running on the data folder " + data().string()),
            std::string::npos)
      << said;
  // The first copy's value reaches the store; then it is killed mid-run.
  std::string value;
  for (int i = 0; i < 1000 && value != "1000"; ++i) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((data() / "prefs.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT int_value FROM prefs WHERE key = 'TotalCash'", -1, &s, nullptr) == SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW)
        value = std::to_string(sqlite3_column_int(s, 0));
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    if (value != "1000") ::usleep(10000);
  }
  EXPECT_EQ(value, "1000");
  ::kill(first, SIGKILL);
  EXPECT_EQ(apptest::WaitExitStatus(first), -1);
  engine::PrefStore store;
  ASSERT_TRUE(store.Open((data() / "prefs.db").string()));
  EXPECT_EQ(store.GetInt("TotalCash"), 1000);
}

// Start-up removes the game's own unfinished writes and nothing else, whatever its name.
TEST_F(StoreStart, UserTmpFilesSurviveAStart) {
  fs::create_directories(data() / "docs" / "deep" / "er");
  fs::create_directories(data() / "Cars" / "Rex");
  const std::vector<std::string> mine = {"x.tmp", "docs/report.tmp", "docs/deep/er/x.tmp", "Cars/Rex/Rex_Save.txt.tmp"};
  for (const auto& f : mine) WriteFile(data() / f, "user's");
  WriteFile(data() / "Cars/Rex/Rex_Save.txt.3.backlot-partial", "half a save");
  ASSERT_EQ(Run(Script("frames 2\n")), 0);
  for (const auto& f : mine) EXPECT_EQ(ReadFile(data() / f), "user's") << f;
  EXPECT_FALSE(fs::exists(data() / "Cars/Rex/Rex_Save.txt.3.backlot-partial"));
}

}  // namespace
}  // namespace backlot
