/*
 * Enabling a world text registers it with a service and disabling removes it; the service holds
 * Refs, which lets Live leave out texts that are gone.
 */
#include "platform/ui/WorldText.h"

#include <algorithm>

namespace engine {

void WorldText::OnEnable() { Eng().GetService<WorldTexts>().Add(this); }
void WorldText::OnDisable() { Eng().GetService<WorldTexts>().Remove(this); }

std::vector<WorldText*> WorldTexts::Live() const {
  std::vector<WorldText*> out;
  out.reserve(live_.size());
  for (const Ref<WorldText>& t : live_)
    if (WorldText* text = t.Get(); text && text->IsLive()) out.push_back(text);
  return out;
}

void WorldTexts::Add(WorldText* text) {
  // Sweeps out dead entries first; a text already listed then keeps its place.
  std::erase_if(live_, [](const Ref<WorldText>& t) { return !t; });
  for (const Ref<WorldText>& t : live_)
    if (t.Get() == text) return;
  live_.emplace_back(text);
}

void WorldTexts::Remove(WorldText* text) {
  std::erase_if(live_, [text](const Ref<WorldText>& t) { return !t || t.Get() == text; });
}

}  // namespace engine
