#pragma once
// A list of callbacks that a widget fires (a button's click, a slider's value change).
//
// Listeners run in the order they were added. One that throws is logged and the rest still run.
// A listener added with an owner component is skipped (and dropped) once that component is
// destroyed, so a handler that captures `this` never runs on a dead component.
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Guarded.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

template <typename... Args>
class Listeners {
 public:
  using Fn = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  uint64_t AddListener(Fn fn) { return Add(nullptr, false, std::move(fn)); }
  uint64_t AddListener(const Component* owner, Fn fn) {
    return Add(const_cast<Component*>(owner), true, std::move(fn));
  }
  void RemoveListener(uint64_t id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { entries_.clear(); }
  size_t Count() const { return entries_.size(); }

  // Calls every listener present when the call began and not removed meanwhile.
  void Invoke(Args... args) {
    // A listener may ask for a scene change that frees this widget: such loads wait for the end
    // of the frame while listeners run.
    std::optional<Engine::CallbackScope> scope;
    if (Engine::HasCurrent()) scope.emplace(Engine::Current());
    std::vector<uint64_t> ids;
    ids.reserve(entries_.size());
    for (auto& e : entries_) ids.push_back(e.id);
    for (uint64_t id : ids) {
      Fn fn;
      bool found = false;
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->id != id) continue;
        if (it->guarded && !it->owner) {
          entries_.erase(it);  // its component is gone
        } else {
          fn = it->fn;  // a copy: the listener may clear the list while it runs
          found = true;
        }
        break;
      }
      if (!found || !fn) continue;
      RunGuarded([&] { fn(args...); }, [] { return std::string("A UI listener threw"); });
    }
  }

 private:
  struct Entry {
    uint64_t id;
    Ref<Component> owner;
    bool guarded;
    Fn fn;
  };
  uint64_t Add(Component* owner, bool guarded, Fn fn) {
    entries_.push_back(Entry{++lastId_, Ref<Component>(owner), guarded, std::move(fn)});
    return lastId_;
  }
  std::vector<Entry> entries_;
  uint64_t lastId_ = 0;
};

}  // namespace engine
