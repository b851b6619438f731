// Colour codes and painting a car's body and rims.
#include "GarageTestUtil.h"

namespace backlot::test {
namespace {

using engine::Color;

// Each code is read as two-digit pairs in red, green, blue, alpha order, and alpha is 1 unless a
// complete fourth pair is present.
TEST(ColourCodes, ParseAsTheGameWritesThem) {
  struct Case {
    const char* code;
    Color want;
  };
  // A channel is its byte over 255, so the pair 80 (128) gives about 0.502, not 0.5.
  const float half = 128.0f / 255.0f;
  const Case cases[] = {
      {"FF8000", {1.0f, half, 0.0f, 1.0f}},
      {"ff8000", {1.0f, half, 0.0f, 1.0f}},      // lower case is the same colour
      {"0000FF80", {0.0f, 0.0f, 1.0f, half}},    // alpha from the last pair
      {"FF80001", {1.0f, half, 0.0f, 1.0f}},     // a seventh digit alone is ignored
      {"FF800080zz", {1.0f, half, 0.0f, half}},  // so is anything after the eighth
      {"0a0B0c", {10 / 255.0f, 11 / 255.0f, 12 / 255.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    Color got = Data_Info_Handler::GetColorFromString(c.code);
    EXPECT_EQ(got, c.want) << c.code;  // exact: single-precision division by 255
  }
  EXPECT_FLOAT_EQ(Data_Info_Handler::GetColorFromString("FF8000").g, 0.5019608f);
}

// The bad character sits in a different pair from code to code. "FF8000GG" fails because eight
// characters make the fourth pair count, while the seven of "FF80001" above do not.
TEST(ColourCodes, BadCodesAreRefused) {
  for (const char* code : {"#FF8000", "FF80", "", "FF80G0", "F F800", "FF8000GG", "-F8000"})
    EXPECT_THROW(Data_Info_Handler::GetColorFromString(code), std::exception) << code;
  // The result is a signed 32-bit int: 7fffffff is the largest value that fits, and one more must
  // throw rather than wrap to a negative number.
  EXPECT_EQ(Data_Info_Handler::HexToDec("7fffffff"), 2147483647);
  EXPECT_THROW(Data_Info_Handler::HexToDec("80000000"), std::exception);
  EXPECT_THROW(Data_Info_Handler::HexToDec("#F"), std::exception);
  // Hex 33 is 51, and 51 / 255 is 0.2.
  EXPECT_FLOAT_EQ(Data_Info_Handler::HexToFloatNormalized("33"), 0.2f);
}

class PaintTest : public GarageTest {};

TEST_F(PaintTest, BodyPaintFollowsTheCarOnShowAndPutsTheDefaultTextureBack) {
  // The two stored ids differ on purpose, so painting the player's car 0 instead of car 2 would
  // show.
  engine::Prefs().Set(keys::CurrentVehicleID, 2);  // this car has a plain texture
  engine::Prefs().Set(keys::PlayerVehicleID, 0);
  Vehicle& shown = Entry(2);
  ASSERT_TRUE(shown.defaultTexture);
  // Put a vinyl on first; otherwise the default texture could already be in place and the check
  // below would prove nothing.
  shown.BodyMaterial->SetMainTexture(shown.Vinyls.at(0));
  Handler().PaintPanel_ApplyPaint("0000FF80");
  EXPECT_EQ(shown.BodyMaterial->GetColor(), (Color{0, 0, 1, 128.0f / 255.0f}));
  EXPECT_EQ(shown.BodyMaterial->MainTexture(), shown.defaultTexture);
  EXPECT_NE(Entry(0).BodyMaterial->GetColor(), shown.BodyMaterial->GetColor());

  // A car without a plain texture is left without a main texture.
  engine::Prefs().Set(keys::CurrentVehicleID, 1);
  ASSERT_FALSE(Entry(1).defaultTexture);
  Entry(1).BodyMaterial->SetMainTexture(Entry(1).Vinyls.at(0));
  Handler().PaintPanel_ApplyPaint("FF8000");
  EXPECT_FALSE(Entry(1).BodyMaterial->MainTexture());
}

// The texture is reset before the code is parsed, so the throw comes too late to save the vinyl
// but early enough to keep the colour.
TEST_F(PaintTest, ABadCodeKeepsTheColourButTheVinylIsAlreadyOff) {
  engine::Prefs().Set(keys::CurrentVehicleID, 1);
  auto body = Entry(1).BodyMaterial;
  body->SetColor(Color::Green);
  body->SetMainTexture(Entry(1).Vinyls.at(0));
  EXPECT_THROW(Handler().PaintPanel_ApplyPaint("#FF8000"), std::exception);
  EXPECT_EQ(body->GetColor(), Color::Green);
  EXPECT_FALSE(body->MainTexture());
}

// A stored car outside the list is brought to car 0 and stored, with one error line each.
TEST_F(PaintTest, RimPaintFollowsThePlayersCarAndACarOutsideTheListPaintsCar0) {
  engine::Prefs().Set(keys::PlayerVehicleID, 3);
  engine::Prefs().Set(keys::CurrentVehicleID, 5);
  Handler().RimsPanel_ApplyRimPaint("C9A23B");
  EXPECT_EQ(Entry(3).RimMaterial->GetColor(), Data_Info_Handler::GetColorFromString("C9A23B"));

  // Car 5 was the last valid car on show, so its colour must not move when the id goes bad.
  auto body = Entry(5).BodyMaterial;
  Color before = body->GetColor();
  engine::log::ClearCaptured();
  engine::Prefs().Set(keys::CurrentVehicleID, 40);
  // The first call logs the error and stores 0; the second then finds a valid id and adds no line.
  Handler().PaintPanel_ApplyPaint("FF8000");
  Handler().PaintPanel_ApplyPaint("FF8000");
  EXPECT_EQ(engine::Prefs().Get(keys::CurrentVehicleID), 0);
  EXPECT_EQ(Entry(0).BodyMaterial->GetColor(), Data_Info_Handler::GetColorFromString("FF8000"));
  EXPECT_EQ(body->GetColor(), before);
  EXPECT_EQ(engine::log::ErrorCount(), 1u);
  EXPECT_TRUE(engine::log::Contains("the stored car id CurrentVehicleID 40 is not one of the"));

  engine::Prefs().Set(keys::PlayerVehicleID, -1);
  Handler().RimsPanel_ApplyRimPaint("00FF00");
  Handler().RimsPanel_ApplyRimPaint("00FF00");
  EXPECT_EQ(engine::Prefs().Get(keys::PlayerVehicleID), 0);
  EXPECT_EQ(Entry(0).RimMaterial->GetColor(), Data_Info_Handler::GetColorFromString("00FF00"));
  // The log was not cleared in between, so this is the one line for id 40 plus one for id -1.
  EXPECT_EQ(engine::log::ErrorCount(), 2u);
}

}  // namespace
}  // namespace backlot::test
