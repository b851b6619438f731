/*
 * Turns the designers' JSON into the content in play, in three stages that must keep their order.
 * First the text of each known file is gathered, from the folder or from its built-in function.
 * Then all the texts are parsed into local results, and the first failure returns with its
 * message. Only after that are the results handed over through the Use calls. One table of names
 * drives the gathering and the name list, while parsing and handing over are written out file by
 * file.
 */
#include "content/ContentFiles.h"

#include "content/CityLayout.h"
#include "content/CustomisationScreens.h"
#include "content/DailyRewardsPanel.h"
#include "content/ParkingMissions.h"
#include "content/Scenery.h"
#include "content/StuntCourses.h"
#include "content/cars/CarContent.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

namespace backlot::content {

namespace {

// builtIn is called only when the folder supplies no copy of the file.
struct ContentFile {
  std::string_view name;
  std::string_view (*builtIn)();
};

// A new row is gathered and accepted in a folder at once, but has no effect until LoadContent also
// parses it and hands it over.
constexpr ContentFile kFiles[] = {
    {"garage.json", &cars::ShippedGarageJson},
    {"wheels.json", &cars::ShippedWheelsJson},
    {"cars.json", &cars::ShippedCarsJson},
    {"parking.json", &ShippedParkingJson},
    {"stunts.json", &ShippedStuntsJson},
    {"daily_rewards.json", &ShippedDailyRewardsJson},
    {"scenery.json", &ShippedSceneryJson},
    {"city.json", &ShippedCityJson},
    {"customisation.json", &ShippedCustomisationJson},
};

// A file's text and its name in messages.
struct Loaded {
  std::string text;
  std::string name;
};

}  // namespace

std::vector<std::string_view> ContentFileNames() {
  std::vector<std::string_view> names;
  for (const ContentFile& f : kFiles) names.push_back(f.name);
  return names;
}

bool LoadContent(const std::string& folder, std::string* error) {
  namespace fs = std::filesystem;
  // Returns false so that a caller can write return fail(...); error may be null, and the message
  // is then dropped.
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::map<std::string_view, Loaded> files;
  if (!folder.empty()) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return fail("no content folder " + folder);
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      // Other files are skipped without complaint: cars.json.bak has the extension .bak, so a
      // backup can stay in the folder.
      if (entry.path().extension() != ".json") continue;
      const auto known = std::find_if(std::begin(kFiles), std::end(kFiles), [&](const ContentFile& f) { return f.name == name; });
      if (known == std::end(kFiles)) {
        std::string list;
        for (const ContentFile& f : kFiles) list += (list.empty() ? "" : ", ") + std::string(f.name);
        return fail(fmt::format("{}: not a content file (they are {})", entry.path().string(), list));
      }
      auto text = engine::ReadFile(entry.path().string());
      if (!text) return fail(entry.path().string() + ": cannot be read");
      // The key is the table's name, not the local string, because the map holds views and the
      // local one dies with this pass.
      files[known->name] = {std::string(text->begin(), text->end()), entry.path().string()};
    }
    // If the folder cannot be opened for listing, the loop runs zero times; without this check
    // every file would quietly become its built-in copy.
    if (ec) return fail(fmt::format("cannot list the content folder {}: {}", folder, ec.message()));
  }
  for (const ContentFile& f : kFiles) {
    if (files.count(f.name)) {
      engine::log::Info("Content: {} read from {}", f.name, files[f.name].name);
    } else {
      if (!folder.empty()) engine::log::Info("Content: {} is not in {}; using the built-in copy", f.name, folder);
      files[f.name] = {std::string(f.builtIn()), std::string(f.name)};
    }
  }

  // Every name has an entry by now, so these lookups insert nothing.
  const Loaded& garage = files["garage.json"];
  const Loaded& wheels = files["wheels.json"];
  const Loaded& carsFile = files["cars.json"];
  const Loaded& parking = files["parking.json"];
  const Loaded& stunts = files["stunts.json"];
  const Loaded& daily = files["daily_rewards.json"];
  const Loaded& scenery = files["scenery.json"];
  const Loaded& city = files["city.json"];
  std::string why;
  // The three car files are parsed together, so an edited one may be combined with built-in copies
  // of the others.
  auto garageContent = cars::ParseGarageContent({garage.text, garage.name}, {wheels.text, wheels.name},
                                                {carsFile.text, carsFile.name}, &why);
  if (!garageContent) return fail(why);
  auto missions = ParseParkingMissions(parking.text, &why, parking.name);
  if (!missions) return fail(why);
  auto courses = ParseStuntCourses(stunts.text, &why, stunts.name);
  if (!courses) return fail(why);
  auto days = ParseDailyRewards(daily.text, &why, daily.name);
  if (!days) return fail(why);
  auto numbers = ParseScenery(scenery.text, &why, scenery.name);
  if (!numbers) return fail(why);
  auto cityLayout = ParseCityLayout(city.text, &why, city.name);
  if (!cityLayout) return fail(why);
  auto customisation = ParseCustomisationPrices(files["customisation.json"].text, &why, files["customisation.json"].name);
  if (!customisation) return fail(why);
  // Nothing from here on returns false; a Use call moved above a parse could leave new and old
  // content mixed.
  cars::UseGarageContent(std::move(*garageContent));
  UseParkingMissions(std::move(*missions));
  UseStuntCourses(std::move(*courses));
  UseDailyRewards(std::move(*days));
  UseScenery(std::move(*numbers));
  UseCityLayout(std::move(*cityLayout));
  UseCustomisationPrices(std::move(*customisation));
  return true;
}

}  // namespace backlot::content
