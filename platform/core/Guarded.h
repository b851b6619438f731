#pragma once
// Game code runs guarded: an exception thrown from a hook, handler, sequence, delayed call, frame
// hook or builder is logged at error level, naming what ran, and the engine goes on with the next
// callback. Every such call in the engine goes through RunGuarded.
//
// BrokenState is for states of the engine that must never happen (a frame run from inside game
// code, a step list changed while it is walked, a scene change during a teardown). With
// BACKLOT_DEBUG_CHECKS (on in the sanitizer build) it stops the process at once; otherwise it logs
// the state and the caller refuses the request and returns early.
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

namespace guard_detail {
void Report(const std::string& where, const char* what, std::string* error);
}  // namespace guard_detail

// Runs f(). When it throws, logs "<where()>: <what>" (where() is built only then), stores the
// exception's text in *error if asked, and returns false.
template <typename F, typename Where>
bool RunGuarded(F&& f, Where&& where, std::string* error = nullptr) {
  try {
    std::forward<F>(f)();
    return true;
  } catch (const std::exception& ex) {
    guard_detail::Report(where(), ex.what(), error);
  } catch (...) {
    guard_detail::Report(where(), "unknown exception", error);
  }
  return false;
}

void BrokenState(std::string_view what);

}  // namespace engine
