#pragma once
// Every key the game keeps in the key-value store, in one place. Keys are case-sensitive and used
// letter for letter; each is always read and written with the one type listed in AllKeys().
// Flags are ints holding 1 (yes) or 0 (no). A missing key reads as 0, 0.0 or "".
#include <array>
#include <string>
#include <string_view>

namespace backlot::keys {

// --- wallet ------------------------------------------------------------------------------------
inline constexpr std::string_view TotalCash = "TotalCash";        // int, cash balance
inline constexpr std::string_view TotalDiamond = "TotalDiamond";  // int, diamond balance

// --- cars --------------------------------------------------------------------------------------
inline constexpr std::string_view PlayerVehicleID = "PlayerVehicleID";      // int, car the player drives
inline constexpr std::string_view CurrentVehicleID = "CurrentVehicleID";    // int, car shown in the garage
inline constexpr std::string_view TotalUnlockedCars = "TotalUnlockedCars";  // int, unlocked cars, car 0 included
inline constexpr std::string_view RimColorIndex = "RimColorIndex";          // int, rim colour last picked

// --- missions ----------------------------------------------------------------------------------
inline constexpr std::string_view CurrentSelectedParkingEvent = "CurrentSelectedParkingEvent";  // int
inline constexpr std::string_view TotalUnlockedEvents_Parking = "TotalUnlockedEvents_Parking";  // int, highest open
inline constexpr std::string_view CurrentSelectedStuntEvent = "CurrentSelectedStuntEvent";      // int
inline constexpr std::string_view TotalUnlockedEvents_Stunts = "TotalUnlockedEvents_Stunts";    // int, highest open
// Per-mission keys: the prefix followed by the mission number (see the builders below).
inline constexpr std::string_view ParkingStarsPrefix = "ParkingStars";  // int, present once mission N was won
inline constexpr std::string_view StuntsLevelPrefix = "StuntsLevel";    // string, last finish time "mm:ss"
inline constexpr std::string_view StarsLevelPrefix = "StarsLevel";      // int, stars of the last finish (1..3)

// --- modes, menu and rate prompt ---------------------------------------------------------------
inline constexpr std::string_view PoliceChaseGameplay = "PoliceChaseGameplay";  // int flag, next city drive is a chase
inline constexpr std::string_view DemoInfo = "DemoInfo";                        // int flag, first-visit info shown
inline constexpr std::string_view GameRated = "GameRated";                      // int, only its presence counts
inline constexpr std::string_view RatingCounter = "RatingCounter";              // int, menu visits since dismissed
inline constexpr std::string_view RateUsPanel = "RateUsPanel";                  // int flag, reset at start-up
inline constexpr std::string_view ShowRatePanel = "ShowRatePanel";              // int, reset at start-up, unread
inline constexpr std::string_view GameSound = "GameSound";                      // int, reset at start-up, unread

// --- settings ----------------------------------------------------------------------------------
inline constexpr std::string_view GeneralVol = "GeneralVol";  // float, slider position
inline constexpr std::string_view MusicVol = "MusicVol";      // float, slider position
inline constexpr std::string_view DrivingVol = "DrivingVol";  // float, slider position
inline constexpr std::string_view SfxVol = "SfxVol";          // float, slider position
inline constexpr std::string_view VolumeSet = "VolumeSet";    // int, presence: first-run defaults stored
inline constexpr std::string_view Arrows = "Arrows";          // int flag, control scheme
inline constexpr std::string_view Steering = "Steering";      // int flag, control scheme
inline constexpr std::string_view Tilt = "Tilt";              // int flag, control scheme
inline constexpr std::string_view CurrentQuality = "CurrentQuality";    // int, 0 High, 1 Medium, 2 Low
inline constexpr std::string_view CurrentAliacing = "CurrentAliacing";  // int, anti-aliasing 0..3
inline constexpr std::string_view CurrentShadows = "CurrentShadows";    // int, 0 off, 1 on

// --- daily rewards -----------------------------------------------------------------------------
inline constexpr std::string_view Reward_Claim_Datetime = "Reward_Claim_Datetime";  // string, last claim
inline constexpr std::string_view NextReward_Datetime = "NextReward_Datetime";      // string, next claim from
inline constexpr std::string_view Next_Reward_Index = "Next_Reward_Index";          // int, next reward button

// Per-mission keys: prefix + mission number in decimal, no leading zeros, no separator
// (ParkingStarsKey(0) is "ParkingStars0", StuntsLevelKey(11) is "StuntsLevel11").
std::string ParkingStarsKey(int mission);
std::string StuntsLevelKey(int mission);
std::string StarsLevelKey(int mission);

enum class KeyType { Int, Float, String };

struct KeyInfo {
  std::string_view key;  // the fixed key, or the prefix of a per-mission key
  KeyType type;
  bool perMission;       // true: `key` is a prefix followed by the mission number
};

// The whole registry, for tools and checks.
inline constexpr std::array AllKeys{
    KeyInfo{TotalCash, KeyType::Int, false},
    KeyInfo{TotalDiamond, KeyType::Int, false},
    KeyInfo{PlayerVehicleID, KeyType::Int, false},
    KeyInfo{CurrentVehicleID, KeyType::Int, false},
    KeyInfo{TotalUnlockedCars, KeyType::Int, false},
    KeyInfo{RimColorIndex, KeyType::Int, false},
    KeyInfo{CurrentSelectedParkingEvent, KeyType::Int, false},
    KeyInfo{TotalUnlockedEvents_Parking, KeyType::Int, false},
    KeyInfo{CurrentSelectedStuntEvent, KeyType::Int, false},
    KeyInfo{TotalUnlockedEvents_Stunts, KeyType::Int, false},
    KeyInfo{ParkingStarsPrefix, KeyType::Int, true},
    KeyInfo{StuntsLevelPrefix, KeyType::String, true},
    KeyInfo{StarsLevelPrefix, KeyType::Int, true},
    KeyInfo{PoliceChaseGameplay, KeyType::Int, false},
    KeyInfo{DemoInfo, KeyType::Int, false},
    KeyInfo{GameRated, KeyType::Int, false},
    KeyInfo{RatingCounter, KeyType::Int, false},
    KeyInfo{RateUsPanel, KeyType::Int, false},
    KeyInfo{ShowRatePanel, KeyType::Int, false},
    KeyInfo{GameSound, KeyType::Int, false},
    KeyInfo{GeneralVol, KeyType::Float, false},
    KeyInfo{MusicVol, KeyType::Float, false},
    KeyInfo{DrivingVol, KeyType::Float, false},
    KeyInfo{SfxVol, KeyType::Float, false},
    KeyInfo{VolumeSet, KeyType::Int, false},
    KeyInfo{Arrows, KeyType::Int, false},
    KeyInfo{Steering, KeyType::Int, false},
    KeyInfo{Tilt, KeyType::Int, false},
    KeyInfo{CurrentQuality, KeyType::Int, false},
    KeyInfo{CurrentAliacing, KeyType::Int, false},
    KeyInfo{CurrentShadows, KeyType::Int, false},
    KeyInfo{Reward_Claim_Datetime, KeyType::String, false},
    KeyInfo{NextReward_Datetime, KeyType::String, false},
    KeyInfo{Next_Reward_Index, KeyType::Int, false},
};

}  // namespace backlot::keys
