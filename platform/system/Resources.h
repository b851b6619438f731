#pragma once
// Named resources that code registers at start-up and components load later by name, like the
// "StoreData" asset. A resource is any shared object; loading checks its type.
#include "platform/core/Engine.h"
#include "platform/log/Log.h"

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Resources : public Service {
 public:
  explicit Resources(Engine&) {}

  // Registers (or replaces) the resource under `name`. A null resource is refused.
  template <typename T>
  bool Register(std::string name, std::shared_ptr<T> resource) {
    if (!resource) {
      log::Error("Resources: refused to register an empty resource as '{}'", name);
      return false;
    }
    entries_.insert_or_assign(std::move(name), Entry{std::static_pointer_cast<void>(resource), typeid(T)});
    return true;
  }

  // The resource, or null with an error line when it is missing or of another type.
  template <typename T>
  std::shared_ptr<T> Load(std::string_view name) const {
    auto it = entries_.find(std::string(name));
    if (it == entries_.end()) {
      log::Error("Resources: no resource named '{}'", name);
      return nullptr;
    }
    if (it->second.type != std::type_index(typeid(T))) {
      log::Error("Resources: '{}' is not of the requested type", name);
      return nullptr;
    }
    return std::static_pointer_cast<T>(it->second.object);
  }
  // Like Load, without logging when it is missing.
  template <typename T>
  std::shared_ptr<T> TryLoad(std::string_view name) const {
    auto it = entries_.find(std::string(name));
    if (it == entries_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(it->second.object);
  }

  bool Has(std::string_view name) const { return entries_.count(std::string(name)) > 0; }
  bool Unregister(std::string_view name) { return entries_.erase(std::string(name)) > 0; }
  std::vector<std::string> Names() const;

 private:
  struct Entry {
    std::shared_ptr<void> object;
    std::type_index type;
  };
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace engine
