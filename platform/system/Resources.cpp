/*
 * Lists the registered names in sorted order, since the unordered map yields them in no dependable
 * order.
 */
#include "platform/system/Resources.h"

#include <algorithm>

namespace engine {

std::vector<std::string> Resources::Names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (auto& [name, entry] : entries_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace engine
