#pragma once
// The per-car record: fixed description, statistics, unlock flag, what the player bought and the
// upgrade stages. One record per car, alive for the whole run; its save file holds the record's
// JSON inside a one-string save stream.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace backlot {

// Enumerations are stored as their integer values. A value read from a file may lie outside the
// members; the code that uses one checks its range.
enum class VehicleClass : int32_t { A = 0, B = 1, C = 2 };
enum class Breaking : int32_t { ABS = 0, TCS = 1, ESP = 2 };
enum class Transmission : int32_t { Automatic = 0, Manual = 1 };
enum class BodyColorValue : int32_t { Black = 0, White = 1, Gray = 2, Gold = 3, Green = 4, Red = 5, Orange = 6, Blue = 7, Yellow = 8 };

// Member names ("A", "TCS", "Manual", "Gold"); empty for a value outside the members.
std::string_view Name(VehicleClass v);
std::string_view Name(Breaking v);
std::string_view Name(Transmission v);
std::string_view Name(BodyColorValue v);
inline constexpr int kBodyColorCount = 9;

// A reference to a template object (the fitted wheel): the template's name, empty for none.
struct TemplateRef {
  std::string name;

  explicit operator bool() const { return !name.empty(); }
  friend bool operator==(const TemplateRef&, const TemplateRef&) = default;
};

struct VehicleData {
  bool DataFilesCreated = false;                        // the save file was created: load rather than create
  std::string VehicleName;                              // display name
  int32_t price = 0;                                    // unlock price, diamonds
  int32_t TopSpeed = 0;                                 // km/h; +2 per speed stage
  VehicleClass Class = VehicleClass::A;
  Breaking Breakes = Breaking::ABS;                     // driver aid switched on in the driving modes
  std::string CompanyName;                              // maker
  std::string MaxTorque;                                // free text, shown before "Nm"
  Transmission transmissionType = Transmission::Automatic;
  std::string Mileage;                                  // free text, shown before "Kmpl"
  float SpeedValue = 0;                                 // bar values in percent; +2 per stage
  float AccelerationValue = 0;
  float HandlingValue = 0;
  BodyColorValue BodyColor = BodyColorValue::Black;     // bought body paint
  BodyColorValue RimColor = BodyColorValue::Black;      // kept in the file only
  bool hasVinyls = false;                               // the car offers vinyls
  bool hasSpoilers = false;                             // ... spoilers
  bool hasSkoopers = false;                             // ... scoops
  TemplateRef SelectedWheel;                            // wheel template fitted by the last rebuild; never read back
  bool vinylIsApplied = false;                          // a bought vinyl replaces the paint
  bool SpoilerIsApplied = false;
  bool SkooperIsApplied = false;
  bool isUnlocked = false;                              // car 0 counts as unlocked whatever this says
  int32_t SavedColor_index = 0;                         // body colour shown, 0..8
  int32_t SavedRimColor_index = 0;                      // bought rim colour, 0..8 (0 = Black)
  int32_t SavedVinyl_index = 0;                         // into the car's vinyl textures
  int32_t SavedSpoiler_index = 0;                       // into the car's spoiler models
  int32_t SavedSkooper_index = 0;                       // into the car's scoop models
  int32_t SavedRim_index = 0;                           // into the catalogue's wheel list
  int32_t SavedTire_index = 0;                          // into the tyre texture lists
  int32_t SavedTireWidth_index = 0;                     // tyre width level, 0..3
  bool UpgradesLevelsAdjusted = false;                  // kept in the file only
  int32_t SpeedLevel = 1;                               // upgrade stages 1..5
  int32_t AccelerationLevel = 1;
  int32_t HandlingLevel = 1;

  // Not saved: names the record's save folder and file. Distinct per car.
  std::string name;

  friend bool operator==(const VehicleData&, const VehicleData&) = default;
};

// --- JSON text of a record ------------------------------------------------------------------------
// One object without white space, a member per field in declaration order. Floats are written in
// their shortest form (a value that is not finite as null, which no reader takes back);
// SelectedWheel as {"template":"NAME"} or null.
std::string RecordToJson(const VehicleData& record);

// Overwrites the fields whose members are present; fields without a member keep their value and
// unknown members are ignored. SelectedWheel is accepted in any form and never taken: a reference
// names an object of the run that wrote it. On any error (not JSON, not an object, a member of the
// wrong type, a float that is not finite as a float) the record is left exactly as it was and
// false is returned with the reason.
bool RecordFromJson(std::string_view text, VehicleData& record, std::string* error = nullptr);

// --- values no game writes ----------------------------------------------------------------------
// The sizes of the lists the record's indices point into; 0 for a list not known here (its index
// is then left as it is).
struct RecordLists {
  size_t rims = 0;      // the catalogue's wheels
  size_t tires = 0;     // the tyre patterns
  size_t vinyls = 0;    // the car's vinyl textures
  size_t spoilers = 0;  // the car's spoiler models
  size_t scoops = 0;    // the car's scoop models
};
// Brings every field that holds a value no game writes (a hand-edited or damaged file) to the
// nearest value in its range: upgrade stages 1..5, enumerations to their members, paint indices
// 0..8, tyre width 0..3, list indices into their lists, top speed and bar values to what the
// content and four upgrade stages can reach. One text per field changed ("SpeedLevel 99 -> 5"),
// empty when every field was in range.
std::vector<std::string> BringIntoRange(VehicleData& record, const RecordLists& lists);

// --- the save file --------------------------------------------------------------------------------
// The save stream around the record's JSON.
std::vector<uint8_t> EncodeSaveFile(const VehicleData& record);
// Reads the stream and then the JSON as RecordFromJson does; all or nothing.
bool DecodeSaveFile(std::span<const uint8_t> bytes, VehicleData& record, std::string* error = nullptr);

// The save file at `path`: read and decoded into the record (all or nothing), or written through
// a temporary file that is flushed and renamed over the old one. False with the reason on failure;
// a record holding a float that is not finite is not written (the file it would replace stays).
bool LoadSaveFile(const std::string& path, VehicleData& record, std::string* error = nullptr);
// The same, reading into `buffer` (kept between calls by a caller that loads the same file again).
bool LoadSaveFile(const std::string& path, VehicleData& record, std::vector<uint8_t>& buffer, std::string* error = nullptr);
bool StoreSaveFile(const std::string& path, const VehicleData& record, std::string* error = nullptr);

// --- fields by name (playtest checks, tools) ----------------------------------------------------
struct RecordFieldValue {
  enum class Kind { Bool, Int, Float, Text, Enum, Reference } kind = Kind::Int;
  double number = 0;     // bools as 0/1, ints, floats, enum values
  std::string text;      // strings, enum member names, the referenced template's name
};
// The field called `field` (exactly as declared), or nullopt when there is none.
std::optional<RecordFieldValue> ReadRecordField(const VehicleData& record, std::string_view field);
// The 35 saved field names in declaration order.
std::span<const std::string_view> RecordFieldNames();

}  // namespace backlot
