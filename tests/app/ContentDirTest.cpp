// The designer's loop through the real executable: `--content-dir` with an edited parking file
// plays the edited mission; a refused file stops the start with exit status 2 and a message that
// names the file, the mission and the member.
#include "content/ParkingMissions.h"
#include "tests/app/Process.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace backlot {
namespace {

namespace fs = std::filesystem;

class ContentDir : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "designs");
  }

  // The shipped parking file with `from` replaced by `to`, written to the designer's folder.
  void WriteParking(const std::string& from, const std::string& to) {
    std::string text(content::ShippedParkingJson());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(dir_ / "designs" / "parking.json") << text;
  }
  // Runs the game headless with the designer's folder and `script`; the exit status.
  int Run(const std::string& script) {
    std::ofstream(dir_ / "s.play") << script;
    return apptest::RunProcess({BACKLOT_EXE, "--headless", "--data-dir", (dir_ / "data").string(), "--content-dir",
                                (dir_ / "designs").string(), "--start-scene", "Gameplay_Parking", "--script",
                                (dir_ / "s.play").string()},
                               {(dir_ / "out.txt").string(), (dir_ / "err.txt").string()});
  }
  std::string Read(const char* file) {
    std::ifstream in(dir_ / file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  testsupport::ScratchFolder dir_{"backlot-content"};
};

TEST_F(ContentDir, AnEditedMissionIsPlayedWithoutARebuild) {
  // Mission 0 moved: its spot 14 m to the left and 6 m nearer, a reward of its own.
  WriteParking(R"("spot": {"position": [0, 1, 26], "yaw": 0, "size": [3.4, 2, 6.2]},
      "reward": {"cash": 200, "diamond": 1})",
               R"("spot": {"position": [-14, 1, 20], "yaw": 0, "size": [3.4, 2, 6.2]},
      "reward": {"cash": 4321, "diamond": 7})");
  EXPECT_EQ(Run("pref set CurrentSelectedParkingEvent int 0\n"
                "pref set TotalCash int 50\n"
                "frames 3\n"
                "expect active Mission_0 true\n"
                "expect text Cash_Reward_Txt \"4321\"\n"
                "expect text Diamond_Reward_Txt \"7\"\n"
                "print pos ParkingSpot_0\n"
                "click EngineStart_Btn\n"
                "autopilot ParkingSpot_0 60\n"
                "wait 4\n"
                "expect active MissionCompleteScreen true\n"
                "expect pref TotalCash == 4371\n"
                "expect pref TotalDiamond == 7\n"),
            0)
      << Read("out.txt") << Read("err.txt");
  EXPECT_NE(Read("out.txt").find("pos ParkingSpot_0 -14 1 20\n"), std::string::npos) << Read("out.txt");
}

TEST_F(ContentDir, AMisspeltMemberStopsTheStartNamingTheFileTheMissionAndTheMember) {
  WriteParking(R"("obstacles": [
        {"kind": "car", "position": [79.6)",
               R"("obstacels": [
        {"kind": "car", "position": [79.6)");
  EXPECT_EQ(Run("frames 1\n"), 2);
  const std::string err = Read("err.txt");
  EXPECT_NE(err.find("\nbacklot: " + (dir_ / "designs" / "parking.json").string() +
                     ": mission 1: member 'obstacels' is not a known member\n"),
            std::string::npos)
      << err;
  // Refused before anything was written to the data folder.
  EXPECT_TRUE(fs::is_empty(dir_ / "data"));
}

}  // namespace
}  // namespace backlot
