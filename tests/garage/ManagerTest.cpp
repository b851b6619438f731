// Activation of a car: its save file is created, read back, saved; bad files are left alone.
#include "GarageTestUtil.h"

#include "platform/audio/AudioSource.h"
#include "platform/storage/Json.h"
#include "platform/storage/NrbfStream.h"

#include <sys/resource.h>

#include <csignal>

namespace backlot::test {
namespace {

class ManagerTest : public GarageTest {};

TEST_F(ManagerTest, FirstActivationCreatesTheSaveFileMarkedCreated) {
  ASSERT_FALSE(Record(0)->DataFilesCreated);
  engine::SceneObject* car = Spawn(0);
  ASSERT_TRUE(car);
  EXPECT_EQ(VehicleDataManager::instance.Get(), &Manager(car));
  EXPECT_EQ(Manager(car).Path, "GarageData");
  EXPECT_TRUE(Record(0)->DataFilesCreated);

  auto path = Dir() / "GarageData" / "Pippa" / "Pippa_Save.txt";
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(Manager(car).SaveFilePath(), path.string());
  auto bytes = ReadBytes(path);
  auto text = engine::ReadNrbfString(bytes);
  ASSERT_TRUE(text);
  auto json = engine::ParseJson(*text);
  ASSERT_TRUE(json && json->is_object());
  ASSERT_EQ(json->size(), 35u);
  size_t i = 0;
  for (auto it = json->begin(); it != json->end(); ++it) EXPECT_EQ(it.key(), RecordFieldNames()[i++]);
  EXPECT_EQ((*json)["DataFilesCreated"], true);
  EXPECT_EQ((*json)["VehicleName"], "Pippa");
  // Written through a temporary file that is gone once the save is in place.
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
  EXPECT_EQ(engine::log::ErrorCount(), 0u);
}

TEST_F(ManagerTest, TheFileNameFollowsThePathNameAndTheRecordName) {
  Handler().PathName = "Data";
  Record(3)->name = "Car3";
  Spawn(3);
  EXPECT_TRUE(std::filesystem::is_regular_file(Dir() / "Data" / "Car3" / "Car3_Save.txt"));
}

TEST_F(ManagerTest, EachActivationReadsTheFileAgain) {
  engine::SceneObject* car = Spawn(1);
  Record(1)->price = 5;  // changed in memory, never saved
  Record(1)->SpeedLevel = 4;
  Reactivate(car);
  EXPECT_EQ(Record(1)->price, 150);
  EXPECT_EQ(Record(1)->SpeedLevel, 1);

  Record(1)->SpeedLevel = 3;
  Manager(car).SaveVehicleData();
  Record(1)->SpeedLevel = 5;
  Reactivate(car);
  EXPECT_EQ(Record(1)->SpeedLevel, 3);
}

TEST_F(ManagerTest, AFileFromAnEarlierRunIsReadNotReplaced) {
  VehicleData earlier = *Record(2);
  earlier.DataFilesCreated = true;
  earlier.SavedRim_index = 4;
  earlier.isUnlocked = true;
  auto bytes = EncodeSaveFile(earlier);
  WriteBytes(SaveFile(2), bytes);
  ASSERT_FALSE(Record(2)->DataFilesCreated);  // this run starts from the content's values

  Spawn(2);
  EXPECT_TRUE(Record(2)->DataFilesCreated);
  EXPECT_EQ(Record(2)->SavedRim_index, 4);
  EXPECT_TRUE(Record(2)->isUnlocked);
  EXPECT_EQ(ReadBytes(SaveFile(2)), bytes);
}

TEST_F(ManagerTest, AMissingMemberLeavesTheFieldAsItIs) {
  std::string text = RecordToJson(*Record(4));
  auto json = engine::ParseJson(text);
  json->erase("HandlingLevel");
  (*json)["SpeedLevel"] = 4;
  WriteBytes(SaveFile(4), engine::WriteNrbfString(engine::DumpCompact(*json)));
  Record(4)->HandlingLevel = 3;
  Spawn(4);
  EXPECT_EQ(Record(4)->SpeedLevel, 4);
  EXPECT_EQ(Record(4)->HandlingLevel, 3);
}

TEST_F(ManagerTest, CreatedButNoFileLeavesTheRecordAndWritesNothing) {
  Record(5)->DataFilesCreated = true;
  VehicleData before = *Record(5);
  engine::SceneObject* car = Spawn(5);
  EXPECT_FALSE(std::filesystem::exists(SaveFile(5)));
  EXPECT_TRUE(std::filesystem::is_directory(SaveFile(5).parent_path()));
  before.SelectedWheel = Record(5)->SelectedWheel;  // set by the rebuild
  EXPECT_EQ(*Record(5), before);
  EXPECT_EQ(Manager(car).wheels.size(), 4u);  // the rebuild ran
}

// Every cut of a good file, and files that were never save streams.
TEST_F(ManagerTest, AnUnreadableFileIsLeftAsItIsAndEndsTheActivation) {
  VehicleData good = *Record(6);
  good.DataFilesCreated = true;
  good.price = 1;
  std::vector<uint8_t> stream = EncodeSaveFile(good);
  std::vector<std::vector<uint8_t>> files;
  for (size_t cut = 0; cut < stream.size(); cut += (cut < 40 || cut + 3 > stream.size()) ? 1 : 37)
    files.emplace_back(stream.begin(), stream.begin() + static_cast<long>(cut));
  files.push_back({'g', 'a', 'r', 'b', 'a', 'g', 'e', '\n'});
  files.push_back(engine::WriteNrbfString("{\"price\":1,"));
  files.push_back(engine::WriteNrbfString("{\"price\":\"cheap\"}"));
  // Floats no game writes: infinite as a float, or null.
  files.push_back(engine::WriteNrbfString("{\"price\":1,\"SpeedValue\":1e39}"));
  files.push_back(engine::WriteNrbfString("{\"price\":1,\"HandlingValue\":null}"));

  for (const auto& bytes : files) {
    WriteBytes(SaveFile(6), bytes);
    VehicleData before = *Record(6);
    engine::log::ClearCaptured();
    engine::SceneObject* car = Spawn(6);
    ASSERT_TRUE(car);
    EXPECT_EQ(ReadBytes(SaveFile(6)), bytes) << bytes.size();
    // The file exists, so the record counts as created: it will never be written over unread.
    EXPECT_TRUE(Record(6)->DataFilesCreated);
    before.DataFilesCreated = true;
    EXPECT_EQ(*Record(6), before) << bytes.size();
    EXPECT_TRUE(Manager(car).wheels.empty()) << "the rebuild must not run";
    EXPECT_EQ(engine::log::ErrorCount(), 1u);
    EXPECT_TRUE(engine::log::Contains("cannot read the save file " + SaveFile(6).string())) << bytes.size();
    EXPECT_TRUE(engine::log::Contains("the file is left as it is"));
    E().Destroy(car);
    Frame();  // the game goes on
  }
}

// A file with values no game writes: brought into range on the first load with one error line and
// written back, so neither the delayed wheel rebuild nor a later activation says it again.
TEST_F(ManagerTest, OutOfRangeValuesFromAFileAreBroughtIntoRangeOnce) {
  VehicleData spoilt = *Record(6);
  spoilt.DataFilesCreated = true;
  spoilt.SpeedLevel = 99;
  spoilt.TopSpeed = -100;
  spoilt.SavedRim_index = 99;
  spoilt.SavedTire_index = 99;
  spoilt.SavedTireWidth_index = -1;
  WriteBytes(SaveFile(6), EncodeSaveFile(spoilt));
  engine::log::ClearCaptured();
  engine::SceneObject* car = Spawn(6);
  ASSERT_TRUE(car);
  RunFor(0.3);  // past the delayed wheel rebuild
  EXPECT_EQ(engine::log::ErrorCount(), 1u);
  EXPECT_TRUE(engine::log::Contains("the save file " + SaveFile(6).string() + " held values no game writes"));
  EXPECT_TRUE(engine::log::Contains("TopSpeed -100 -> 40, SavedRim_index 99 -> 5"));
  EXPECT_TRUE(engine::log::Contains("SpeedLevel 99 -> 5"));
  EXPECT_EQ(Record(6)->SpeedLevel, 5);
  EXPECT_EQ(Record(6)->TopSpeed, 40);
  EXPECT_EQ(Record(6)->SavedRim_index, 5);
  EXPECT_EQ(Record(6)->SavedTireWidth_index, 0);
  EXPECT_GE(Record(6)->SavedTire_index, 0);
  EXPECT_LT(Record(6)->SavedTire_index, 99);
  EXPECT_EQ(Manager(car).wheels.size(), 4u);  // the rebuild ran with the corrected values
  VehicleData onDisk;
  ASSERT_TRUE(LoadSaveFile(SaveFile(6).string(), onDisk));
  EXPECT_EQ(onDisk.SpeedLevel, 5);
  EXPECT_EQ(onDisk.SavedRim_index, 5);

  Reactivate(car);
  RunFor(0.3);
  EXPECT_EQ(engine::log::ErrorCount(), 1u);
}

TEST_F(ManagerTest, SavingPlaysTheSaveSoundAndAFailedSaveLeavesTheOldFile) {
  engine::SceneObject* car = Spawn(7);
  auto* sound = E().CreateObject("SaveDataAudio")->Add<engine::AudioSource>();
  sound->clip = std::make_shared<engine::AudioClip>("save", std::vector<float>(4410, 0.0f));
  GarageScreens::SaveDataAudio = sound;
  Record(7)->isUnlocked = true;
  Manager(car).SaveVehicleData();
  EXPECT_TRUE(sound->IsPlaying());
  VehicleData back;
  ASSERT_TRUE(DecodeSaveFile(ReadBytes(SaveFile(7)), back));
  EXPECT_TRUE(back.isUnlocked);

  // A full disk (no file may grow): the save cannot be written.
  sound->Stop();
  auto before = ReadBytes(SaveFile(7));
  Record(7)->price = 3;
  {
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit full = old;
    full.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &full);
    EXPECT_THROW(Manager(car).SaveVehicleData(), std::runtime_error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_EQ(ReadBytes(SaveFile(7)), before);
}

// The slider takes the record's width as the activation begins, and again once the file is read:
// it ends on the bought width (a later run's record holds the content's width until the read).
TEST_F(ManagerTest, TheSliderEndsOnTheWidthTheFileHolds) {
  auto* slider = E().CreateObject("TireWidthSlider")->Add<engine::Slider>();
  slider->SetRange(0, 3);
  GarageScreens::TireWidthSlider = slider;
  std::vector<float> shown;
  slider->onValueChanged.AddListener([&shown](float v) { shown.push_back(v); });
  VehicleData saved = *Record(0);
  saved.DataFilesCreated = true;
  saved.SavedTireWidth_index = 3;
  WriteBytes(SaveFile(0), EncodeSaveFile(saved));
  Record(0)->SavedTireWidth_index = 1;
  Spawn(0);
  EXPECT_EQ(shown, (std::vector<float>{1.0f, 3.0f}));
  EXPECT_EQ(slider->Value(), 3.0f);
  EXPECT_EQ(Record(0)->SavedTireWidth_index, 3);
}

TEST_F(ManagerTest, WheelsAreRebuiltOnceMore0point1SecondsAfterTheFirstStart) {
  engine::SceneObject* car = Spawn(0);
  auto first = Manager(car).wheels;
  ASSERT_EQ(first.size(), 4u);
  RunFor(0.05);
  EXPECT_TRUE(Manager(car).wheels[0] == first[0]);
  RunFor(0.06);
  ASSERT_EQ(Manager(car).wheels.size(), 4u);
  EXPECT_FALSE(Manager(car).wheels[0] == first[0]);
  auto second = Manager(car).wheels;
  // Once only: a later activation does not schedule it again.
  Reactivate(car);
  auto third = Manager(car).wheels;
  RunFor(0.3);
  EXPECT_TRUE(Manager(car).wheels[0] == third[0]);
}

TEST_F(ManagerTest, TheLastActivatedCarIsPublishedAndClearedWhenDestroyed) {
  engine::SceneObject* a = Spawn(0);
  engine::SceneObject* b = Spawn(1, {5, 0, 0});
  EXPECT_EQ(VehicleDataManager::instance.Get(), &Manager(b));
  Reactivate(a);
  EXPECT_EQ(VehicleDataManager::instance.Get(), &Manager(a));
  E().Destroy(b);
  Frame();
  EXPECT_EQ(VehicleDataManager::instance.Get(), &Manager(a));
  E().Destroy(a);
  Frame();
  EXPECT_FALSE(VehicleDataManager::instance);
}

TEST_F(ManagerTest, GarageCarAndDrivingCarShareOneRecord) {
  engine::SceneObject* shown = Spawn(3);
  engine::SceneObject* driven = Spawn(3, {10, 0, 0});
  EXPECT_EQ(Manager(shown).data, Manager(driven).data);
  EXPECT_EQ(Manager(shown).data, Record(3));
}

}  // namespace
}  // namespace backlot::test
