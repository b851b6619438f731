// The shared test pieces: a scratch folder is fresh, its own and gone afterwards; the error-line
// helper keeps every error line except the exact texts allowed.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

TEST(ScratchFolderTest, EachIsFreshAndItsOwnAndGoesWithEverythingInIt) {
  // Declared outside the block so the paths outlive the two folders and can be checked once the
  // destructors have run.
  fs::path first, second;
  {
    // Both use the same prefix in the same process, so only the running count keeps their names
    // apart.
    ScratchFolder a("bl_support"), b("bl_support");
    first = a.Path();
    second = b.Path();
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(fs::is_empty(first));
    EXPECT_EQ(a / "x.txt", first / "x.txt");
    EXPECT_EQ(a.File("x.txt"), (first / "x.txt").string());
    // Nested content makes the clean-up prove itself: removing just an empty folder would fail
    // here.
    fs::create_directories(a / "sub" / "deeper");
    std::ofstream(a / "sub" / "deeper" / "f.txt") << "kept until the end";
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

TEST(ErrorLinesTest, KeepsErrorLinesThatAreNotAllowedWordForWord) {
  const LogCapture capture;
  engine::log::Info("an information line");
  engine::log::Error("Here");
  // Contains an allowed text without being equal to it, so it must survive the filter below.
  engine::log::Error("Here and there");
  engine::log::Error("interstitial_hf ads");
  engine::log::Error("boom");
  EXPECT_EQ(ErrorLines({}), (std::vector<std::string>{"Here", "Here and there", "interstitial_hf ads", "boom"}));
  EXPECT_EQ(ErrorLines({"interstitial_hf ads", "Here"}), (std::vector<std::string>{"Here and there", "boom"}));
  // LoggedError matches part of a line, unlike the allowed list, and looks at error lines only:
  // "information" occurs just in the Info line.
  EXPECT_TRUE(LoggedError("and th"));
  EXPECT_FALSE(LoggedError("information"));
}

TEST(ErrorLinesTest, ACaptureStartsEmpty) {
  engine::log::Error("before the capture");
  // Created after the error on purpose, as its constructor is what empties the capture.
  const LogCapture capture;
  EXPECT_EQ(ErrorLines({}), std::vector<std::string>{});
}

}  // namespace
}  // namespace testsupport
