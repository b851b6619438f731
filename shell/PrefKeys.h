#pragma once
// Every key the game keeps in the key-value store, in one place. Keys are case-sensitive and used
// letter for letter; each is read and written with its one type through the store's typed Get and
// Set (a value of another type does not compile). Flags are ints holding 1 (yes) or 0 (no). A
// missing key reads as 0, 0.0 or "".
#include "platform/storage/PrefKey.h"

#include <array>
#include <string>
#include <string_view>

namespace backlot::keys {

using IntKey = engine::PrefKey<int>;
using FloatKey = engine::PrefKey<float>;
using StringKey = engine::PrefKey<std::string>;
// Keys per mission: the prefix followed by the mission number in decimal, no leading zeros, no
// separator (ParkingStarsKey(0) is "ParkingStars0", StuntsLevelKey(11) is "StuntsLevel11").
using IntKeyPerMission = engine::NumberedPrefKey<int>;
using FloatKeyPerMission = engine::NumberedPrefKey<float>;
using StringKeyPerMission = engine::NumberedPrefKey<std::string>;

// The list every key is declared from, once: KEY(type, name) is a key stored as `name` letter for
// letter, NUMBERED(type, name) the keys `name` + mission number, reached as nameKey(mission). The
// typed constants and AllKeys below are both expanded from it, so they cannot disagree. A new key
// is one line here; its type is Int, Float or String.
#define BACKLOT_PREF_KEYS(KEY, NUMBERED)                                                  \
  /* --- wallet --- */                                                                    \
  KEY(Int, TotalCash)                           /* cash balance */                        \
  KEY(Int, TotalDiamond)                        /* diamond balance */                     \
  /* --- cars --- */                                                                      \
  KEY(Int, PlayerVehicleID)                     /* car the player drives */               \
  KEY(Int, CurrentVehicleID)                    /* car shown in the garage */             \
  KEY(Int, TotalUnlockedCars)                   /* unlocked cars, car 0 included */       \
  KEY(Int, RimColorIndex)                       /* rim colour last picked */              \
  /* --- missions --- */                                                                  \
  KEY(Int, CurrentSelectedParkingEvent)         /* mission to play next */                \
  KEY(Int, TotalUnlockedEvents_Parking)         /* highest open mission */                \
  KEY(Int, CurrentSelectedStuntEvent)           /* mission to play next */                \
  KEY(Int, TotalUnlockedEvents_Stunts)          /* highest open mission */                \
  NUMBERED(Int, ParkingStars)                   /* present once mission N was won */      \
  NUMBERED(String, StuntsLevel)                 /* last finish time "mm:ss" */            \
  NUMBERED(Int, StarsLevel)                     /* stars of the last finish (1..3) */     \
  /* --- modes, menu and rate prompt --- */                                               \
  KEY(Int, PoliceChaseGameplay)                 /* flag, next city drive is a chase */    \
  KEY(Int, DemoInfo)                            /* flag, first-visit info shown */        \
  KEY(Int, GameRated)                           /* only its presence counts */            \
  KEY(Int, RatingCounter)                       /* menu visits since dismissed */         \
  KEY(Int, RateUsPanel)                         /* flag, reset at start-up */             \
  KEY(Int, ShowRatePanel)                       /* reset at start-up, unread */           \
  KEY(Int, GameSound)                           /* reset at start-up, unread */           \
  /* --- settings --- */                                                                  \
  KEY(Float, GeneralVol)                        /* slider position */                     \
  KEY(Float, MusicVol)                          /* slider position */                     \
  KEY(Float, DrivingVol)                        /* slider position */                     \
  KEY(Float, SfxVol)                            /* slider position */                     \
  KEY(Int, VolumeSet)                           /* presence: first-run defaults stored */ \
  KEY(Int, Arrows)                              /* flag, control scheme */                \
  KEY(Int, Steering)                            /* flag, control scheme */                \
  KEY(Int, Tilt)                                /* flag, control scheme */                \
  KEY(Int, CurrentQuality)                      /* 0 High, 1 Medium, 2 Low */             \
  KEY(Int, CurrentAliacing)                     /* anti-aliasing 0..3 */                  \
  KEY(Int, CurrentShadows)                      /* 0 off, 1 on */                         \
  /* --- daily rewards --- */                                                             \
  KEY(String, Reward_Claim_Datetime)            /* last claim */                          \
  KEY(String, NextReward_Datetime)              /* next claim from */                     \
  KEY(Int, Next_Reward_Index)                   /* next reward button */

#define BACKLOT_DECLARE_KEY(type, name) inline constexpr type##Key name{#name};
#define BACKLOT_DECLARE_NUMBERED(type, name) inline constexpr type##KeyPerMission name##Key{#name};
BACKLOT_PREF_KEYS(BACKLOT_DECLARE_KEY, BACKLOT_DECLARE_NUMBERED)
#undef BACKLOT_DECLARE_KEY
#undef BACKLOT_DECLARE_NUMBERED

enum class KeyType { Int, Float, String };

template <engine::PrefValue T>
constexpr KeyType TypeOf() {
  if constexpr (std::same_as<T, int>) return KeyType::Int;
  else if constexpr (std::same_as<T, float>) return KeyType::Float;
  else return KeyType::String;
}

struct KeyInfo {
  std::string_view key;  // the fixed key, or the prefix of a per-mission key
  KeyType type;
  bool perMission;       // true: `key` is a prefix followed by the mission number
};

// The whole registry, for tools and checks: every key once, with the type of its constant.
#define BACKLOT_KEY_INFO(type, name) KeyInfo{name.Name(), TypeOf<decltype(name)::Value>(), false},
#define BACKLOT_NUMBERED_INFO(type, name) KeyInfo{name##Key.Prefix(), TypeOf<decltype(name##Key)::Value>(), true},
inline constexpr std::array AllKeys{BACKLOT_PREF_KEYS(BACKLOT_KEY_INFO, BACKLOT_NUMBERED_INFO)};
#undef BACKLOT_KEY_INFO
#undef BACKLOT_NUMBERED_INFO

}  // namespace backlot::keys
