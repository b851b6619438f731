#pragma once
// A list of handlers an SDK object raises. Adding the same handler twice makes it run twice, as
// with the SDKs the game was written against. Raising runs a snapshot of the list, so a handler
// may add or remove handlers (the change applies from the next raise).
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns an id for Remove; an empty handler is ignored (id 0).
  uint64_t Add(Handler handler) {
    if (!handler) return 0;
    handlers_.emplace_back(++lastId_, std::move(handler));
    return lastId_;
  }
  Event& operator+=(Handler handler) {
    Add(std::move(handler));
    return *this;
  }
  void Remove(uint64_t id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  void Clear() { handlers_.clear(); }
  size_t Count() const { return handlers_.size(); }

  void Raise(Args... args) const {
    auto snapshot = handlers_;
    for (auto& [id, fn] : snapshot) fn(args...);
  }

 private:
  std::vector<std::pair<uint64_t, Handler>> handlers_;
  uint64_t lastId_ = 0;
};

}  // namespace engine
