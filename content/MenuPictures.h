#pragma once
// The menu's pictures, drawn by code and registered by name for the interface: the mission
// lists' stars ("EmptyStar", "FilledStar", "Stars_Filled_0".."Stars_Filled_3"), the "Lock", and
// the rating panel's "RateStar_Empty" and "RateStar_Filled". The pixels are made on first draw.
#include <array>
#include <string_view>

namespace engine {
class Textures;
}

namespace backlot::content {

inline constexpr std::string_view kEmptyStar = "EmptyStar";
inline constexpr std::string_view kFilledStar = "FilledStar";
inline constexpr std::array<std::string_view, 4> kStarsFilled = {"Stars_Filled_0", "Stars_Filled_1", "Stars_Filled_2",
                                                                  "Stars_Filled_3"};
inline constexpr std::string_view kLock = "Lock";
inline constexpr std::string_view kRateStarEmpty = "RateStar_Empty";
inline constexpr std::string_view kRateStarFilled = "RateStar_Filled";

// Registers every menu picture the run does not have yet.
void RegisterMenuPictures(engine::Textures& textures);

}  // namespace backlot::content
