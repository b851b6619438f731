/*
 * Checks a new fixed step or time scale and keeps the old value when refusing one; the negated
 * comparisons also refuse NaN, and isfinite refuses infinity.
 */
#include "platform/core/Time.h"

#include "platform/log/Log.h"

#include <cmath>

namespace engine {

void Time::SetFixedStep(double seconds) {
  if (!(seconds >= 0.0001) || !std::isfinite(seconds)) {
    log::Error("Fixed step {} refused: it must be at least 0.0001 s", seconds);
    return;
  }
  fixedStep_ = seconds;
}

void Time::SetTimeScale(double scale) {
  if (!(scale >= 0) || !std::isfinite(scale)) {
    log::Error("Time scale {} refused: it must be 0 or more", scale);
    return;
  }
  timeScale_ = scale;
}

}  // namespace engine
