/*
 * Picks the tyre width level, a garage preview before the saved record, and leaves only that
 * variant visible.
 */
#include "garage/TireWidth.h"

#include "garage/GarageScreens.h"
#include "garage/VehicleDataManager.h"

#include <fmt/format.h>

#include <stdexcept>

namespace backlot {

void TireWidth::ShowTireWidth() {
  int level;
  if (const TireWidthPreview* preview = GarageScreens::Preview())
    level = preview->PreviewedTireWidth();
  else if (auto manager = VehicleDataManager::instance; manager && manager->data)
    level = manager->data->SavedTireWidth_index;
  else
    return;
  // Reached only with a level; without a source the variants stay as they were.
  tireWidth_index = level;
  for (auto& variant : Width)
    if (variant) variant->Hide();
  // With 4 variants, level 4 throws after tireWidth_index has become 4.
  if (level < 0 || static_cast<size_t>(level) >= Width.size())
    throw std::out_of_range(fmt::format("tyre width level {} has no tyre variant ({} variants)", level, Width.size()));
  if (auto variant = Width[static_cast<size_t>(level)]) variant->Show();
}

void TireWidth::ListReferences(engine::ReferenceList& refs) {
  refs.Add("Rim", Rim);
  refs.Add("Width", Width);
}

}  // namespace backlot
