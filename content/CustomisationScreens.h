#pragma once
// The garage's customisation sub-screens in "MainMenu": the option buttons of the paint, vinyl,
// tyre, rim (with rim colour), spoiler and scoop screens, their marks, price texts and the buy,
// video and remove buttons; the purchase handler; what the customisation controller lends (idle
// camera paths, sounds, the tyre material and patterns, the class stars). The prices are
// content/data/customisation.json.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SceneObject;
}

namespace backlot {
class Garage_Customization;
class Manu_Handler;
}  // namespace backlot

namespace backlot::content {

struct CustomisationPrices {
  int paint = 1000;              // every paint button
  std::vector<int> vinyls;       // by vinyl button
  std::vector<int> tires;        // by tyre pattern
  std::vector<int> tireWidths;   // by width level 0..3
  std::vector<int> spoilers;     // by spoiler button
  std::vector<int> scoops;       // by scoop button
};

// Option buttons in a row at the most.
inline constexpr size_t kMostCustomisationOptions = 8;

// Reads customisation.json strictly: every member present, whole numbers 0..1000000, four width
// prices, one to eight entries in the other lists. Null with *error naming the file and member.
std::optional<CustomisationPrices> ParseCustomisationPrices(std::string_view json, std::string* error,
                                                            std::string_view file = "customisation.json");
std::string_view ShippedCustomisationJson();
void UseCustomisationPrices(CustomisationPrices prices);
const CustomisationPrices& LoadedCustomisationPrices();

// Fills the seven sub-screen panels the menu made (the smoke screen gets no options), makes the
// purchase handler and gives `garage` its resources. The menu camera `RendererCam` must be made.
void AddCustomisationScreens(Manu_Handler& menu, Garage_Customization& garage);

// The car list's marks: a hidden "Tick" under each car button `SelectVehicle_N`, listed by car
// index in the controller's VehicleButtonTicks (the car list calls it once its buttons exist).
void AddVehicleButtonTicks(Garage_Customization& garage, const std::vector<engine::SceneObject*>& carButtons);

}  // namespace backlot::content
