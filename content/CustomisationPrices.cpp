/*
 * Reads the customisation prices from JSON and keeps the set in play. A parse gives either a
 * complete set or nothing plus a message. LoadedCustomisationPrices returns the newest set and
 * parses the shipped text only when none has been put in yet.
 */
#include "content/CustomisationScreens.h"
#include "content/ContentReader.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

#include <list>
#include <string>
#include <vector>

namespace backlot::content {
namespace {

constexpr int kMostPrice = 1000000;

// --- the prices file --------------------------------------------------------------------------------

std::vector<int> Prices(const ContentObject& top, std::string_view member, size_t minCount, size_t maxCount) {
  const auto& list = top.List(member, minCount);
  if (list.size() > maxCount) top.Fail(member, fmt::format("holds {} prices; at most {}", list.size(), maxCount));
  std::vector<int> out;
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& v = list[i];
    // An unsigned value beyond long long reads as negative here, so the first bound refuses it.
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > kMostPrice)
      top.Fail(member, fmt::format("entry {} must be a whole number of cash from 0 to {}", i, kMostPrice));
    out.push_back(static_cast<int>(v.get<long long>()));
  }
  return out;
}

// A list, because push_back leaves its elements where they are: references handed out earlier stay
// valid when a newer set is added.
std::list<CustomisationPrices>& InPlay() {
  static std::list<CustomisationPrices> kept;
  return kept;
}

}  // namespace

// --- prices ----------------------------------------------------------------------------------------------

std::optional<CustomisationPrices> ParseCustomisationPrices(std::string_view json, std::string* error, std::string_view file) {
  try {
    const engine::ordered_json root = ParseContentFile(json, file);
    // "comment" is accepted but not read.
    const ContentObject top(root, std::string(file), {"comment", "paint", "vinyls", "tires", "tireWidths", "spoilers", "scoops"});
    CustomisationPrices out;
    out.paint = top.Int("paint", 0, kMostPrice);
    out.vinyls = Prices(top, "vinyls", 1, kMostCustomisationOptions);
    out.tires = Prices(top, "tires", 1, kMostCustomisationOptions);
    // Exactly four, one for each stop of the width slider (0 to 3).
    out.tireWidths = Prices(top, "tireWidths", 4, 4);
    out.spoilers = Prices(top, "spoilers", 1, kMostCustomisationOptions);
    out.scoops = Prices(top, "scoops", 1, kMostCustomisationOptions);
    return out;
  } catch (const ContentError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

void UseCustomisationPrices(CustomisationPrices prices) { InPlay().push_back(std::move(prices)); }

const CustomisationPrices& LoadedCustomisationPrices() {
  if (InPlay().empty()) {
    std::string why;
    auto shipped = ParseCustomisationPrices(ShippedCustomisationJson(), &why);
    if (!shipped) {
      engine::log::Error("{}", why);
      // The default set is stored like a parsed one, so later calls find it and neither parse nor
      // log again.
      shipped = CustomisationPrices{};
    }
    InPlay().push_back(std::move(*shipped));
  }
  return InPlay().back();
}

}  // namespace backlot::content
