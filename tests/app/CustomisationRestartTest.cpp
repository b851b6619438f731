// Customisation bought in one run of the real game is there in the next: the records are read
// back from their save files, the screens mark what was bought, and the width slider shows the
// bought width, so a tyre bought after the restart keeps it.
#include "tests/app/Process.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace backlot {
namespace {

// Starts the game once per Run, all on one scratch folder, so a later run in the same test finds
// what an earlier one saved.
class CustomisationRestart : public ::testing::Test {
 protected:
  int Run(const std::string& script) {
    const std::string path = dir_.File("s.play");
    // Every run is first led from the main menu through the garage to the customisation screen, so
    // the test scripts begin there. DemoInfo is set to 1 to mark the first-visit info as shown.
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the game reads it.
    std::ofstream(path) << "pref set DemoInfo int 1\nwait 1\nclick Garage_Btn\nwait 2.2\nad close\nclick Customization_Btn\n" << script;
    apptest::ChildSetup setup;
    setup.err = dir_.File("err.txt");
    return apptest::RunProcess({BACKLOT_EXE, "--headless", "--data-dir", dir_.File("data"), "--start-scene", "MainMenu", "--script", path},
                               setup);
  }
  // The standard error text of the latest run, streamed into the assertions so that a failure
  // shows why the game stopped.
  std::string Errors() {
    std::ifstream in(dir_.File("err.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  testsupport::ScratchFolder dir_{"bl_custom_restart"};
};

TEST_F(CustomisationRestart, PurchasesAreReadBackAndMarked) {
  // The three purchases together cost 6300, taking 10000 down to 3700. This is an ASSERT because
  // the second run has nothing to read back if the buying failed.
  ASSERT_EQ(Run("pref set TotalCash int 10000\n"
                "click PaintCustomization_Btn\nclick ApplyBodyPaint_3\nclick SaveColorData_Btn\nclick PaintCustomizationBack_Btn\n"
                "click Spoiler_Btn\nclick ApplySpoiler_1\nclick SaveSpoilersData_Btn\nclick SpoilerCustomizationBack_Btn\n"
                "click TiresCustomization_Btn\nslide TireWidthSlider 3\nclick ApplyTire_1\nclick SaveTiresData_Btn\n"
                "expect pref TotalCash == 3700\n"
                "expect record 0 SavedTireWidth_index == 3\n"),
            0)
      << Errors();
  // Nothing is bought before the first checks, so the values they see come from the save files.
  // The last purchase never moves the width slider: the cash is set to exactly the 1200 shown as
  // the price, so ending at 0 means the width already owned was not charged again, and the record
  // must still hold width 3.
  ASSERT_EQ(Run("expect record 0 BodyColor == 3\n"
                "expect record 0 SavedColor_index == 3\n"
                "expect record 0 SpoilerIsApplied == true\n"
                "expect record 0 SavedSpoiler_index == 1\n"
                "expect record 0 SavedTire_index == 1\n"
                "expect record 0 SavedTireWidth_index == 3\n"
                "expect slider TireWidthSlider == 3\n"
                "expect active Car_0/Spoiler_1 true\n"
                "click PaintCustomization_Btn\nexpect active ApplyBodyPaint_3/Tick true\nclick PaintCustomizationBack_Btn\n"
                "click Spoiler_Btn\nexpect active ApplySpoiler_1/Tick true\nexpect active RemoveSpoilersData_Btn true\n"
                "click SpoilerCustomizationBack_Btn\n"
                "click TiresCustomization_Btn\nexpect active TireWidthSelections_3 true\nexpect active ApplyTire_1/Tick true\n"
                "pref set TotalCash int 1200\nclick ApplyTire_3\nexpect text ShowTirePrice_Txt \"1200\"\nclick SaveTiresData_Btn\n"
                "expect pref TotalCash == 0\n"
                "expect record 0 SavedTireWidth_index == 3\n"),
            0)
      << Errors();
}

}  // namespace
}  // namespace backlot
