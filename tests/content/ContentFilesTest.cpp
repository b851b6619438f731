// The strict content reader on the parking file, and the designer's folder of content files that
// stands in for the built-in copies at start.
#include "content/ContentFiles.h"
#include "content/ContentReader.h"
#include "content/ParkingMissions.h"
#include "content/StuntCourses.h"
#include "content/cars/CarContent.h"
#include "platform/log/Log.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace backlot::content {
namespace {

namespace fs = std::filesystem;

// The shipped parking file with the first `from` replaced by `to`.
std::string EditedParking(std::string_view from, std::string_view to) {
  // Works on a copy, so each edit starts from the shipped text and edits never pile up from one
  // case to the next.
  std::string text(ShippedParkingJson());
  // Only the first match is edited, so a text that occurs in several missions has to be given with
  // enough of what follows it. An obstacles list whose first entry is a car at 79.6, for instance,
  // picks out mission 1.
  const size_t at = text.find(from);
  // A gtest ASSERT needs a function returning void, so this one records the failure and goes on.
  // The guard below matters then: replace at npos would throw out_of_range. The text comes back
  // unedited in that case.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ParkingFile, ShippedMissionsUseEveryObstacleKind) {
  std::string error;
  auto missions = ParseParkingMissions(ShippedParkingJson(), &error);
  // Stops the test here on a refusal, since the loop below dereferences the result.
  ASSERT_TRUE(missions) << error;
  std::set<ObstacleKind> kinds;
  for (const auto& m : *missions)
    for (const auto& o : m.obstacles) kinds.insert(o.kind);
  // Comparing whole sets fails on a kind that no mission uses as well as on one not listed here.
  EXPECT_EQ(kinds, (std::set<ObstacleKind>{ObstacleKind::Car, ObstacleKind::Wall, ObstacleKind::Cone, ObstacleKind::Ramp}));
  // Indexes count from 0, so this is the second mission and its fourth obstacle, the wall of size
  // [16, 1.2, 0.4]. The refusal cases below edit the same wall and expect it to be named "mission
  // 1: obstacle 3".
  EXPECT_EQ((*missions)[1].obstacles.size(), 4u);
  EXPECT_EQ((*missions)[1].obstacles[3].kind, ObstacleKind::Wall);
  EXPECT_FLOAT_EQ((*missions)[1].obstacles[3].size.x, 16.0f);
}

// Each refused file is named with the file, the mission (and the part of it) and the member.
TEST(ParkingFile, RefusedFilesNameTheFileTheMissionAndTheMember) {
  // One edit of the shipped file and the refusal it must bring; an empty `to` deletes the member.
  // The cash of 18446744073709551615 is 2^64 - 1, and the message has to repeat every digit, so a
  // reader that wrapped it to -1 or rounded it through a double would fail the case.
  struct Case {
    const char* from;
    std::string to;
    const char* message;
  } cases[] = {
      // A misspelt member is refused, not read as a mission without obstacles.
      {R"("obstacles": [
        {"kind": "car", "position": [79.6)", R"("obstacels": [
        {"kind": "car", "position": [79.6)", "parking.json: mission 1: member 'obstacels' is not a known member"},
      {R"("reward": {"cash": 400)", R"("reward": {"csh": 400)", "parking.json: mission 2: reward: member 'csh' is not a known member"},
      {R"("comment")", R"("coment")", "parking.json: member 'coment' is not a known member"},
      // An object where a list is wanted.
      {R"("obstacles": [])", R"("obstacles": {"first": {"kind": "cone", "position": [0, 0, 9]}})",
       "parking.json: mission 0: member 'obstacles' must be a list, not object"},
      {R"("start": {"position": [0, 0.05, 0], "yaw": 0})", R"("start": [{"position": [0, 0.05, 0], "yaw": 0}])",
       "parking.json: mission 0: start: must be a JSON object, not array"},
      // Wrong types.
      {R"("cash": 200)", R"("cash": "200")", "parking.json: mission 0: reward: member 'cash' must be a whole number"},
      {R"("cash": 200)", R"("cash": 200.5)", "parking.json: mission 0: reward: member 'cash' must be a whole number"},
      {R"("name": "Open lot")", R"("name": 7)", "parking.json: mission 0: member 'name' must be a string"},
      {R"("start": {"position": [0, 0.05, 0])", R"("start": {"position": [0, 0.05])",
       "parking.json: mission 0: start: member 'position' must be a list of 3 numbers (m)"},
      {R"("spot": {"position": [0, 1, 26])", R"("spot": {"position": [0, "1", 26])",
       "parking.json: mission 0: spot: member 'position' entry 1 must be a number"},
      // Out of range.
      {R"("yaw": 20)", R"("yaw": 720)", "parking.json: mission 2: start: member 'yaw' must lie between -360 and 360 degrees (it is 720)"},
      {R"("size": [3.4, 2, 6.2])", R"("size": [0, 2, 6.2])",
       "parking.json: mission 0: spot: member 'size' entry 0 must lie between 0.1 and 100 m (it is 0)"},
      {R"("diamond": 1})", R"("diamond": -1})", "parking.json: mission 0: reward: member 'diamond' must lie between 0 and 1000000 (it is -1)"},
      {R"("cash": 200)", R"("cash": 18446744073709551615)", "member 'cash' must lie between 0 and 1000000 (it is 18446744073709551615)"},
      // Kinds.
      {R"({"kind": "car", "position": [79.6)", R"({"kind": "tree", "position": [79.6)",
       "parking.json: mission 1: obstacle 0: member 'kind' must be one of car, wall, cone, ramp (it is 'tree')"},
      {R"({"kind": "cone", "position": [162, 0, 20], "yaw": 0})", R"({"kind": "cone", "position": [162, 0, 20], "yaw": 0, "size": [1, 1, 1]})",
       "parking.json: mission 2: obstacle 3: member 'size' is not used by a cone"},
      {R"({"kind": "wall", "position": [84.7, 0, 32.5], "yaw": 0, "size": [16, 1.2, 0.4]})", R"({"kind": "wall", "position": [84.7, 0, 32.5], "yaw": 0})",
       "parking.json: mission 1: obstacle 3: member 'size' is missing"},
      // Missing, twice given, empty.
      {R"("reward": {"cash": 200, "diamond": 1},)", "", "parking.json: mission 0: member 'reward' is missing"},
      {R"("cash": 200)", R"("cash": 200, "cash": 300)", "parking.json: not valid JSON: member 'cash' is given twice in one object"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseParkingMissions(EditedParking(c.from, c.to), &error)) << c.to;
    // Looks for the message anywhere in the error, because the case with the huge cash gives only
    // the end of its text, without file or mission.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  }
  std::string error;
  EXPECT_FALSE(ParseParkingMissions(R"({"missions": []})", &error));
  // Compares the whole error. The same string is passed to the next refusal, so the check after
  // that one also shows that a new message replaces the old one and is not appended to it.
  EXPECT_EQ(error, "parking.json: member 'missions' must hold at least 1 entry");
  EXPECT_FALSE(ParseParkingMissions(R"({"missions": {"first": {"name": "A"}}})", &error));
  EXPECT_EQ(error, "parking.json: member 'missions' must be a list, not object");
  // The name a file is read under is the name its messages use.
  EXPECT_FALSE(ParseParkingMissions("{", &error, "/designs/parking.json"));
  // rfind from position 0 can match only at the very start, which makes this a starts-with test.
  // What the parser says after the prefix is left open.
  EXPECT_EQ(error.rfind("/designs/parking.json: not valid JSON", 0), 0u) << error;
}

// The stunt courses file: the shipped one reads, and a refusal names the course and the member.
TEST(StuntsFile, ShippedCoursesReadAndRefusalsNameTheCourse) {
  std::string error;
  auto courses = ParseStuntCourses(ShippedStuntsJson(), &error);
  ASSERT_TRUE(courses) << error;
  // Guards the [0] lookups below as well as checking the count.
  ASSERT_GE(courses->size(), 8u);
  EXPECT_EQ((*courses)[0].cash, 500);
  EXPECT_EQ((*courses)[0].diamond, 2);
  EXPECT_FALSE(ParseStuntCourses(R"({"courses": [{"name": "A", "reward": {"cash": -5, "diamond": 0}}]})", &error));
  EXPECT_EQ(error, "stunts.json: course 0: reward: member 'cash' must lie between 0 and 1000000 (it is -5)");
  EXPECT_FALSE(ParseStuntCourses(R"({"courses": [{"name": "A", "rewrd": {}}]})", &error));
  // The object also lacks 'reward', yet the error must name the misspelt member, which is what the
  // writer of the file needs to find.
  EXPECT_EQ(error, "stunts.json: course 0: member 'rewrd' is not a known member");
}

// A designer's folder: the files in it stand in for the built-in copies; the others stay built in.
class ContentFolder : public ::testing::Test {
 protected:
  // Loaded content outlives a single test, so without this reset a later test would see edits such
  // as the cash of 4321. gtest calls TearDown even after a failed ASSERT, and before the fixture's
  // members are destroyed.
  void TearDown() override {
    std::string error;
    EXPECT_TRUE(LoadContent("", &error)) << error;  // the built-in copies back in play
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // LoadContent reads it. An existing file of that name is overwritten.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  testsupport::LogCapture log_;
  // Must stay above dir_: members are initialised in the order they are declared, and dir_ takes
  // its path from this one.
  testsupport::ScratchFolder scratch_{"bl_content"};
  const fs::path dir_ = scratch_.Path();
};

TEST_F(ContentFolder, AnEditedFileIsPlayedAndTheMissingOnesStayBuiltIn) {
  // 4321 and 9 differ from the shipped 200 and 1, so finding them proves that the folder's file
  // was read.
  Write("parking.json", EditedParking(R"("reward": {"cash": 200, "diamond": 1})", R"("reward": {"cash": 4321, "diamond": 9})"));
  std::string error;
  ASSERT_TRUE(LoadContent(dir_.string(), &error)) << error;
  EXPECT_EQ(LoadedParkingMissions()[0].cash, 4321);
  EXPECT_EQ(LoadedParkingMissions()[0].diamond, 9);
  // Mission 1 was not edited and keeps its own reward.
  EXPECT_EQ(LoadedParkingMissions()[1].cash, 300);
  // The expected count comes from parsing the shipped garage files again, so adding a car to them
  // does not break this test.
  EXPECT_EQ(cars::LoadedContent().cars.size(), cars::ParseGarageContent(cars::ShippedGarageJson(), cars::ShippedWheelsJson(),
                                                                        cars::ShippedCarsJson(), &error)->cars.size());
  EXPECT_TRUE(engine::log::Contains("Content: parking.json read from " + (dir_ / "parking.json").string()));
  EXPECT_TRUE(engine::log::Contains("Content: cars.json is not in " + dir_.string() + "; using the built-in copy"));
}

TEST_F(ContentFolder, ARefusedFileNamesItsPathAndLeavesTheContentInPlay) {
  const auto& before = LoadedParkingMissions();
  // Copied as a number: a check through the reference could follow the content if a refused load
  // changed it, and so compare it with itself.
  const int cash = before[0].cash;
  struct Case {
    const char* file;
    std::string text;
    std::string message;
  };
  // The refusal of a misspelt file lists every content file the game reads.
  std::string known;
  // The separator is left out while the list is empty, which gives "garage.json", then
  // "garage.json, wheels.json" and so on.
  for (std::string_view name : ContentFileNames()) known += (known.empty() ? "" : ", ") + std::string(name);
  // The expected refusal below is built from this same list, so these names and their order are
  // checked on their own first.
  ASSERT_NE(known.find("garage.json, wheels.json, cars.json, parking.json"), std::string::npos) << known;
  const Case cases[] = {
      {"parking.json", EditedParking(R"("obstacles": [
        {"kind": "car")", R"("obstacels": [
        {"kind": "car")"),
       (dir_ / "parking.json").string() + ": mission 1: member 'obstacels' is not a known member"},
      {"wheels.json", "{\"tireWidths\": [0.2, 0.2, 0.2, 0.2], \"wheels\": {}}",
       (dir_ / "wheels.json").string() + ": member 'wheels' must be a list, not object"},
      {"parkng.json", "{}", (dir_ / "parkng.json").string() + ": not a content file (they are " + known + ")"},
  };
  for (const Case& c : cases) {
    // Each case needs a folder holding its file alone, or the refused parking.json of the first
    // case would still be there for the second. remove_all deletes the folder too, and a file
    // stream does not create one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write(c.file, c.text);
    std::string error;
    EXPECT_FALSE(LoadContent(dir_.string(), &error)) << c.file;
    EXPECT_EQ(error, c.message);
    // Checked after each refusal, including those of other files: a load that fails must leave the
    // parking missions as they were.
    EXPECT_EQ(LoadedParkingMissions()[0].cash, cash);
  }
  std::string error;
  // A folder that does not exist is an error, unlike a file missing from an existing folder, which
  // falls back to the built-in copy.
  EXPECT_FALSE(LoadContent((dir_ / "nowhere").string(), &error));
  EXPECT_EQ(error, "no content folder " + (dir_ / "nowhere").string());
}

}  // namespace
}  // namespace backlot::content
