#pragma once
// Public handlers callable by name: scene wiring binds buttons to them, messages reach them, and
// the playtest command `call` uses them. Arguments travel as text and are converted to the
// parameter types (int, float, bool, std::string) when the handler runs.
#include <charconv>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;

struct HandlerResult {
  bool ok = true;
  std::string error;  // why the call could not be made
};

namespace handler_detail {

template <typename T>
bool Convert(std::string_view text, T& out);

template <>
inline bool Convert<int>(std::string_view text, int& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}
template <>
inline bool Convert<float>(std::string_view text, float& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);  // no "nan", "inf"
}
template <>
inline bool Convert<bool>(std::string_view text, bool& out) {
  if (text == "true" || text == "1") return out = true, true;
  if (text == "false" || text == "0") return out = false, true;
  return false;
}
template <>
inline bool Convert<std::string>(std::string_view text, std::string& out) {
  out = std::string(text);
  return true;
}

template <typename T>
using Plain = std::remove_cvref_t<T>;

}  // namespace handler_detail

class HandlerTable {
 public:
  using Fn = std::function<HandlerResult(Component&, std::span<const std::string>)>;

  // Registers a member function taking nothing, or ints, floats, bools and strings.
  template <typename C, typename... P>
  void Add(std::string name, void (C::*method)(P...)) {
    map_[std::move(name)] = Entry{sizeof...(P), [method](Component& self, std::span<const std::string> args) {
      return Invoke<C, handler_detail::Plain<P>...>(static_cast<C&>(self), method, args,
                                                    std::index_sequence_for<P...>{});
    }};
  }

  bool Has(std::string_view name) const { return map_.find(std::string(name)) != map_.end(); }
  // Number of parameters of a handler, or -1 when there is none by that name.
  int Arity(std::string_view name) const {
    auto it = map_.find(std::string(name));
    return it == map_.end() ? -1 : static_cast<int>(it->second.arity);
  }
  HandlerResult Call(Component& self, std::string_view name, std::span<const std::string> args) const {
    auto it = map_.find(std::string(name));
    if (it == map_.end()) return {false, "no handler named " + std::string(name)};
    if (args.size() != it->second.arity)
      return {false, std::string(name) + " takes " + std::to_string(it->second.arity) + " argument(s), got " +
                         std::to_string(args.size())};
    return it->second.fn(self, args);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : map_) out.push_back(k);
    return out;
  }

 private:
  struct Entry {
    size_t arity;
    Fn fn;
  };
  template <typename C, typename... P, typename M, size_t... I>
  static HandlerResult Invoke(C& self, M method, [[maybe_unused]] std::span<const std::string> args,
                              std::index_sequence<I...>) {
    std::tuple<P...> values;
    bool ok = true;
    std::string bad;
    ((ok = ok && (handler_detail::Convert(args[I], std::get<I>(values)) || (bad = args[I], false))), ...);
    if (!ok) return {false, "cannot convert argument \"" + bad + "\""};
    (self.*method)(std::get<I>(values)...);
    return {};
  }
  std::unordered_map<std::string, Entry> map_;
};

}  // namespace engine
