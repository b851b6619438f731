#pragma once
// The names the scenes are registered and loaded by: one set for every folder above this one
// (the modes, the content, the game's start) and for the playtests' `expect scene`.
namespace backlot {

inline constexpr char kSplashScene[] = "Splash";
inline constexpr char kMainMenuScene[] = "MainMenu";
inline constexpr char kParkingScene[] = "Gameplay_Parking";
inline constexpr char kStuntsScene[] = "Gameplay_Stunts";
inline constexpr char kCityScene[] = "Gameplay_City";
// Developer scenes: the proving ground, the start shortcuts and the demo.
inline constexpr char kTestTrackScene[] = "TestTrack";
inline constexpr char kTestSplashMainMenuScene[] = "TestSplash_MainMenu";
inline constexpr char kTestSplashCityScene[] = "TestSplash_City";
inline constexpr char kTestSplashStuntsScene[] = "TestSplash_Stunts";
inline constexpr char kDemoScene[] = "DemoScene";

}  // namespace backlot
