// The record's JSON text and its save stream.
#include "garage/VehicleData.h"
#include "platform/storage/Json.h"
#include "platform/storage/NrbfStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace backlot {
namespace {

// Baseline for the tests below, built anew on each call, so a test can change its own copy and
// still compare it with a second call. Its values have to stay inside the ranges and list sizes
// used by RecordRange, which first expects this record to need no change. SavedTire_index 3, for
// example, is the last valid index in a list of four tires.
VehicleData SampleRecord() {
  VehicleData r;
  r.name = "Car3";
  r.DataFilesCreated = true;
  r.VehicleName = "Thorne V8 \"Night\" \xC3\xA9";  // quotes and a non-ASCII letter
  r.price = 450;
  r.TopSpeed = 212;
  r.Class = VehicleClass::B;
  r.Breakes = Breaking::TCS;
  r.CompanyName = "Brannock";
  r.MaxTorque = "420";
  r.transmissionType = Transmission::Manual;
  r.Mileage = "9";
  r.SpeedValue = 60.1f;
  r.AccelerationValue = 62.0f;
  r.HandlingValue = 0.1f;
  r.BodyColor = BodyColorValue::Orange;
  r.RimColor = BodyColorValue::Gold;
  r.hasVinyls = true;
  r.hasSkoopers = true;
  r.SelectedWheel = {"Wheel_Disc"};
  r.SkooperIsApplied = true;
  r.isUnlocked = true;
  r.SavedColor_index = 6;
  r.SavedRimColor_index = 3;
  r.SavedVinyl_index = 1;
  r.SavedSkooper_index = 1;
  r.SavedRim_index = 2;
  r.SavedTire_index = 3;
  r.SavedTireWidth_index = 2;
  r.SpeedLevel = 2;
  r.AccelerationLevel = 5;
  r.HandlingLevel = 3;
  return r;
}

TEST(RecordJson, HasEveryFieldInDeclarationOrderWithoutWhiteSpace) {
  std::string text = RecordToJson(SampleRecord());
  auto json = engine::ParseJson(text);
  ASSERT_TRUE(json);
  ASSERT_EQ(json->size(), 35u);
  size_t i = 0;
  // Walks both sequences in step, which relies on the parser keeping members in the order of the
  // text. The size check above keeps the index within the name list.
  for (auto it = json->begin(); it != json->end(); ++it, ++i) EXPECT_EQ(it.key(), RecordFieldNames()[i]);
  EXPECT_EQ(text.substr(0, 24), "{\"DataFilesCreated\":true");
  EXPECT_EQ((*json)["Class"], 1);                      // enumerations as integers
  EXPECT_EQ((*json)["BodyColor"], 6);
  EXPECT_EQ((*json)["HandlingValue"].get<double>(), 0.1);  // the float's shortest form, not 0.10000000149
  EXPECT_EQ((*json)["SelectedWheel"]["template"], "Wheel_Disc");
  // The closing brace in the pattern proves that HandlingLevel is the last member.
  EXPECT_NE(text.find("\"HandlingLevel\":3}"), std::string::npos);
  // Only the names hold spaces: the text itself has none between members.
  EXPECT_EQ(text.find(", "), std::string::npos);
  // These searches cover the values as well as the layout. A sample text with a space after a
  // comma or colon would fail them although the format is right.
  EXPECT_EQ(text.find(": "), std::string::npos);
}

TEST(RecordJson, ReadsBackWhatItWrites) {
  VehicleData written = SampleRecord();
  VehicleData read;
  // The name is not a saved field, so the text cannot bring it back. It is copied by hand, as is
  // SelectedWheel further down, so that the final comparison covers only what the text carries.
  read.name = written.name;
  std::string error;
  ASSERT_TRUE(RecordFromJson(RecordToJson(written), read, &error)) << error;
  read.SelectedWheel = written.SelectedWheel;  // never taken from a file
  EXPECT_EQ(read, written);
}

TEST(RecordJson, MissingMembersKeepTheirValuesAndUnknownOnesAreIgnored) {
  VehicleData r = SampleRecord();
  std::string error;
  // The unknown member holds an object with an array and another object inside, so the reader has
  // to pass over a whole nested value and still pick up TopSpeed behind it.
  ASSERT_TRUE(RecordFromJson(R"({"price":7,"Future":{"a":[1,{"b":null}]},"Other":"x","TopSpeed":300})", r, &error)) << error;
  EXPECT_EQ(r.price, 7);
  EXPECT_EQ(r.TopSpeed, 300);
  EXPECT_EQ(r.HandlingLevel, 3);  // no member: unchanged
  EXPECT_EQ(r.VehicleName, SampleRecord().VehicleName);
}

TEST(RecordJson, SelectedWheelFromTheTextHasNoEffectWhateverItsForm) {
  for (const char* value : {R"({"template":"Wheel_Steel8"})", "null", "12", R"("Wheel_Steel8")", "[1,2]"}) {
    VehicleData r = SampleRecord();
    // SpeedLevel comes after the ignored member on purpose. The sample holds 2, so reading 4
    // proves that the reader went on past SelectedWheel whatever its form was.
    std::string text = std::string(R"({"SelectedWheel":)") + value + R"(,"SpeedLevel":4})";
    ASSERT_TRUE(RecordFromJson(text, r)) << value;
    EXPECT_EQ(r.SelectedWheel.name, "Wheel_Disc") << value;
    EXPECT_EQ(r.SpeedLevel, 4) << value;
  }
}

TEST(RecordJson, NumbersAcceptedAndRefused) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The number cases sit on both sides of the limits. A 32-bit integer ends at 2147483647, so
  // 2147483648 is one too many, while -2147483648 is the smallest that fits. The largest float is
  // about 3.4028e38, so 3.4e38 passes and -3.5e38 does not. A numeric string or a 1 for a boolean
  // is refused, not converted.
  const Case cases[] = {
      {R"({"price":12.0})", true},          // a whole number written as a float
      {R"({"price":-2147483648})", true},
      {R"({"price":2147483648})", false},    // does not fit
      {R"({"price":1.5})", false},
      {R"({"BodyColor":42})", true},         // enumerations keep values outside their members
      {R"({"SpeedValue":7})", true},         // a float written as an integer
      {R"({"SpeedValue":null})", false},     // not finite: no game writes one
      {R"({"SpeedValue":1e39})", false},     // a double, but infinite as a float
      {R"({"HandlingValue":-3.5e38})", false},
      {R"({"SpeedValue":3.4e38})", true},    // the largest floats are floats
      {R"({"SpeedValue":"7"})", false},
      {R"({"isUnlocked":1})", false},
      {R"({"VehicleName":5})", false},
      {R"({"VehicleName":{"x":1}})", false},
      {R"({"price":[1]})", false},
      {R"({"SpeedValue":1e-400})", true},    // too small for a double: zero
      {R"({"SpeedValue":1e400})", false},    // too large: refused, as the engine's JSON reader does
  };
  for (const Case& c : cases) {
    VehicleData r = SampleRecord();
    std::string error;
    EXPECT_EQ(RecordFromJson(c.text, r, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(r, SampleRecord()) << c.text << ": a refused text changes nothing";
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
  VehicleData r;
  // Reading keeps 42 although no colour has that number. Moving values into range is a separate
  // step, done by BringIntoRange, so a caller that only parses must expect such values.
  ASSERT_TRUE(RecordFromJson(R"({"BodyColor":42,"SpeedValue":3.4e38})", r));
  EXPECT_EQ(static_cast<int>(r.BodyColor), 42);
  EXPECT_EQ(r.SpeedValue, 3.4e38f);
}

TEST(RecordJson, TextsThatAreNotARecordChangeNothing) {
  // Three groups: texts that are empty or hold something other than an object, objects that are
  // cut short or followed by more text, and objects with faulty syntax inside. The last group
  // includes half of a surrogate pair, an unknown escape and a raw tab within a string.
  for (const char* text : {"", "   ", "[]", "5", "\"x\"", "null", "{", R"({"price":1,})", R"({"price":1} {})",
                           R"({"price":1}x)", "{'price':1}", R"({"a":"\ud800"})", R"({"a":"\x"})", "{\"a\":\"\t\"}"}) {
    VehicleData r = SampleRecord();
    std::string error;
    EXPECT_FALSE(RecordFromJson(text, r, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(r, SampleRecord()) << text;
  }
  // Nothing may follow the object, not even zero bytes.
  VehicleData r = SampleRecord();
  EXPECT_FALSE(RecordFromJson(std::string_view("{\"price\":1}\0\0", 15), r));
  EXPECT_EQ(r, SampleRecord());
}

TEST(RecordJson, EscapesAndWhiteSpaceAreRead) {
  VehicleData r;
  ASSERT_TRUE(RecordFromJson("\xEF\xBB\xBF {\n\t\"VehicleName\" : \"a\\\"b\\\\c\\/\\u00e9\\ud83d\\ude97\\n\" ,\r\"price\":-0 }\n", r));
  EXPECT_EQ(r.VehicleName, "a\"b\\c/\xC3\xA9\xF0\x9F\x9A\x97\n");
  EXPECT_EQ(r.price, 0);
}

TEST(RecordJson, BytesThatAreNotUtf8AreWrittenAsReplacementCharacters) {
  VehicleData r;
  // FF can never occur in UTF-8. C3 opens a two-byte character, but the bracket after it cannot
  // complete one, so only C3 is replaced and the bracket survives. The control character 01 is
  // valid and must return unchanged.
  r.VehicleName = std::string("Bad\xFF\xC3(\x01");
  std::string text = RecordToJson(r);
  VehicleData back;
  ASSERT_TRUE(RecordFromJson(text, back));
  EXPECT_EQ(back.VehicleName, "Bad\xEF\xBF\xBD\xEF\xBF\xBD(\x01");
  EXPECT_TRUE(engine::ReadNrbfString(EncodeSaveFile(r)));  // the stream reader takes it too
}

TEST(RecordJson, FloatsThatAreNotFiniteAreWrittenAsNull) {
  VehicleData r;
  r.SpeedValue = INFINITY;
  r.HandlingValue = NAN;
  std::string text = RecordToJson(r);
  EXPECT_NE(text.find("\"SpeedValue\":null"), std::string::npos);
  EXPECT_NE(text.find("\"HandlingValue\":null"), std::string::npos);
  EXPECT_TRUE(engine::ParseJson(text));
  // ... which no reader takes back, so such a record is never written over a good file.
  VehicleData back;
  EXPECT_FALSE(RecordFromJson(text, back));
  // The process id in the name keeps test processes running at the same time from sharing the
  // file.
  const std::string path = (std::filesystem::temp_directory_path() / ("bl_record_" + std::to_string(::getpid()))).string();
  // A good file is stored first, so that the refused store has something it could damage. Loading
  // it afterwards shows that the old content is still there.
  ASSERT_TRUE(StoreSaveFile(path, SampleRecord()));
  std::string error;
  EXPECT_FALSE(StoreSaveFile(path, r, &error));
  EXPECT_NE(error.find("not finite"), std::string::npos) << error;
  VehicleData kept;
  EXPECT_TRUE(LoadSaveFile(path, kept));
  EXPECT_EQ(kept.SpeedValue, SampleRecord().SpeedValue);
  std::filesystem::remove(path);
}

// Values no game writes go to the nearest value in range, one text per field; values in range stay.
TEST(RecordRange, OutOfRangeValuesAreBroughtIntoRangeOnce) {
  // An index is held between 0 and the list's size minus one, so six rims allow 0 to 5 and an
  // index of 99 becomes 5.
  const RecordLists lists{.rims = 6, .tires = 4, .vinyls = 3, .spoilers = 2, .scoops = 0};
  VehicleData in = SampleRecord();
  EXPECT_TRUE(BringIntoRange(in, lists).empty());
  EXPECT_EQ(in, SampleRecord());

  // Each case spoils one field, names the exact text expected for the change, and checks the
  // corrected value. The lambdas must not capture anything, since they are stored as plain
  // function pointers.
  struct Case {
    void (*spoil)(VehicleData&);
    const char* change;
    void (*check)(const VehicleData&);
  } cases[] = {
      {[](VehicleData& r) { r.SpeedLevel = 99; }, "SpeedLevel 99 -> 5", [](const VehicleData& r) { EXPECT_EQ(r.SpeedLevel, 5); }},
      {[](VehicleData& r) { r.HandlingLevel = 0; }, "HandlingLevel 0 -> 1", [](const VehicleData& r) { EXPECT_EQ(r.HandlingLevel, 1); }},
      {[](VehicleData& r) { r.TopSpeed = -100; }, "TopSpeed -100 -> 40", [](const VehicleData& r) { EXPECT_EQ(r.TopSpeed, 40); }},
      {[](VehicleData& r) { r.TopSpeed = 9000; }, "TopSpeed 9000 -> 508", [](const VehicleData& r) { EXPECT_EQ(r.TopSpeed, 508); }},
      {[](VehicleData& r) { r.price = -1; }, "price -1 -> 0", [](const VehicleData& r) { EXPECT_EQ(r.price, 0); }},
      {[](VehicleData& r) { r.Breakes = static_cast<Breaking>(7); }, "Breakes 7 -> 2", [](const VehicleData& r) { EXPECT_EQ(r.Breakes, Breaking::ESP); }},
      {[](VehicleData& r) { r.BodyColor = static_cast<BodyColorValue>(-3); }, "BodyColor -3 -> 0", [](const VehicleData& r) { EXPECT_EQ(r.BodyColor, BodyColorValue::Black); }},
      {[](VehicleData& r) { r.SavedRimColor_index = 12; }, "SavedRimColor_index 12 -> 8", [](const VehicleData& r) { EXPECT_EQ(r.SavedRimColor_index, 8); }},
      {[](VehicleData& r) { r.SpeedValue = -4.5f; }, "SpeedValue -4.5 -> 0", [](const VehicleData& r) { EXPECT_EQ(r.SpeedValue, 0.0f); }},
      {[](VehicleData& r) { r.AccelerationValue = 500; }, "AccelerationValue 500 -> 108", [](const VehicleData& r) { EXPECT_EQ(r.AccelerationValue, 108.0f); }},
      {[](VehicleData& r) { r.SavedRim_index = 99; }, "SavedRim_index 99 -> 5", [](const VehicleData& r) { EXPECT_EQ(r.SavedRim_index, 5); }},
      {[](VehicleData& r) { r.SavedTire_index = -2; }, "SavedTire_index -2 -> 0", [](const VehicleData& r) { EXPECT_EQ(r.SavedTire_index, 0); }},
      {[](VehicleData& r) { r.SavedTireWidth_index = 4; }, "SavedTireWidth_index 4 -> 3", [](const VehicleData& r) { EXPECT_EQ(r.SavedTireWidth_index, 3); }},
      {[](VehicleData& r) { r.SavedVinyl_index = 3; }, "SavedVinyl_index 3 -> 2", [](const VehicleData& r) { EXPECT_EQ(r.SavedVinyl_index, 2); }},
      {[](VehicleData& r) { r.SavedSpoiler_index = INT32_MIN; }, "SavedSpoiler_index -2147483648 -> 0", [](const VehicleData& r) { EXPECT_EQ(r.SavedSpoiler_index, 0); }},
  };
  for (const Case& c : cases) {
    VehicleData r = SampleRecord();
    c.spoil(r);
    std::vector<std::string> changes = BringIntoRange(r, lists);
    // Exactly one entry means that no other field was reported as changed along with the spoilt
    // one. Stopping here on a mismatch also protects the access to the first entry.
    ASSERT_EQ(changes.size(), 1u) << c.change;
    EXPECT_EQ(changes[0], c.change);
    c.check(r);
    EXPECT_TRUE(BringIntoRange(r, lists).empty()) << c.change << ": once in range, it stays";
  }
  // A list not known (size 0: the car has no scoops) leaves its index alone.
  VehicleData r = SampleRecord();
  // Limiting to size minus one would turn this index into -1 for an empty list, so size 0 has to
  // skip the check altogether.
  r.SavedSkooper_index = 40;
  EXPECT_TRUE(BringIntoRange(r, lists).empty());
}

TEST(SaveStream, IsTheHeaderTheStringRecordTheTextAndTheEnd) {
  VehicleData r = SampleRecord();
  std::string text = RecordToJson(r);
  // The length prefix carries seven bits per byte, lowest first, with the top bit set when another
  // byte follows. A length of 900 is written as 84 07, because 900 is 7 * 128 + 4. Two bytes cover
  // 128 to 16383, and the offsets below hold only within that range.
  ASSERT_GT(text.size(), 127u);  // a two-byte length prefix
  ASSERT_LT(text.size(), 16384u);
  std::vector<uint8_t> bytes = EncodeSaveFile(r);
  const std::vector<uint8_t> header = {0x00, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0x06, 1, 0, 0, 0};
  // The header takes 22 bytes and the prefix two, so the text starts at byte 24 and one byte
  // follows it. Checking the total size first keeps the reads below inside the buffer.
  ASSERT_EQ(bytes.size(), header.size() + 2 + text.size() + 1);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
  EXPECT_EQ(bytes[22], static_cast<uint8_t>((text.size() & 0x7F) | 0x80));
  EXPECT_EQ(bytes[23], static_cast<uint8_t>(text.size() >> 7));
  EXPECT_EQ(std::string(bytes.begin() + 24, bytes.end() - 1), text);
  EXPECT_EQ(bytes.back(), 0x0B);
}

TEST(SaveStream, EveryCutAndEveryCorruptionIsRefusedWithoutChangingTheRecord) {
  VehicleData saved = SampleRecord();
  // The price differs from the sample's 450, so a decoder that stored fields before finding the
  // stream incomplete would show up in the comparison.
  saved.price = 999;
  std::vector<uint8_t> bytes = EncodeSaveFile(saved);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    VehicleData r = SampleRecord();
    std::string error;
    ASSERT_FALSE(DecodeSaveFile(std::span(bytes.data(), cut), r, &error)) << cut;
    ASSERT_FALSE(error.empty());
    ASSERT_EQ(r, SampleRecord()) << cut;
  }
  // A stream whose text is not a record.
  VehicleData r = SampleRecord();
  std::string error;
  // The stream itself is well formed here, so the refusal must come from the record reader. The
  // next text is valid JSON but an array, which is refused as well.
  EXPECT_FALSE(DecodeSaveFile(engine::WriteNrbfString("not json"), r, &error));
  EXPECT_NE(error.find("the record text is not"), std::string::npos) << error;
  EXPECT_FALSE(DecodeSaveFile(engine::WriteNrbfString("[1,2]"), r, &error));
  EXPECT_EQ(r, SampleRecord());
  // The uncut stream must decode, otherwise the refusals above would prove nothing about the cuts.
  VehicleData whole;
  ASSERT_TRUE(DecodeSaveFile(bytes, whole, &error)) << error;
  EXPECT_EQ(whole.price, 999);
}

TEST(RecordFields, ReadByNameWithTheirKind) {
  VehicleData r = SampleRecord();
  EXPECT_EQ(RecordFieldNames().size(), 35u);
  // An enumeration field gives both its number and the name of its member, while a boolean reads
  // as 1 when set.
  auto cls = ReadRecordField(r, "Class");
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->kind, RecordFieldValue::Kind::Enum);
  EXPECT_EQ(cls->number, 1);
  EXPECT_EQ(cls->text, "B");
  EXPECT_EQ(ReadRecordField(r, "isUnlocked")->number, 1);
  EXPECT_EQ(ReadRecordField(r, "SelectedWheel")->text, "Wheel_Disc");
  EXPECT_FLOAT_EQ(static_cast<float>(ReadRecordField(r, "SpeedValue")->number), 60.1f);
  EXPECT_FALSE(ReadRecordField(r, "name"));  // not a saved field
  // The name has to match exactly: a trailing space is enough to find no field.
  EXPECT_FALSE(ReadRecordField(r, "price "));
}

}  // namespace
}  // namespace backlot
