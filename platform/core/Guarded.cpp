/*
 * Logs failures of guarded callbacks and broken engine states; with debug checks on, the latter
 * also abort.
 */
#include "platform/core/Guarded.h"

#include "platform/log/Log.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void guard_detail::Report(const std::string& where, const char* what, std::string* error) {
  log::Error("{}: {}", where, what);
  if (error) *error = what;
}

void BrokenState(std::string_view what) {
  log::Error("Engine error: {}", what);
#ifdef BACKLOT_DEBUG_CHECKS
  // The view need not be null-terminated, so its length bounds the print.
  std::fprintf(stderr, "Engine error: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
#endif
}

}  // namespace engine
