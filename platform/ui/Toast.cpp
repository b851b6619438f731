/*
 * Shows one timed message and remembers the texts it has shown. Show replaces the message and
 * restarts the countdown; a hook at the start of the frame runs Tick, which clears the message
 * when time runs out. The history is only appended to, so a mark is simply its earlier length.
 */
#include "platform/ui/Toast.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

Toast::Toast(Engine& engine) {
  engine.AddHook(FramePhase::Begin, [this, &engine] { Tick(engine.GetTime().UnscaledDelta()); });
}

void Toast::Show(std::string text, float seconds, ToastPosition position) {
  if (text.empty()) {
    log::Error("Toast refused: the text is empty");
    return;
  }
  // Written as a negation so NaN, which fails every comparison, is refused too.
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
    log::Error("Toast \"{}\" refused: {} is not a positive number of seconds", text, seconds);
    return;
  }
  log::Info("Toast: {}", text);
  // Copied before the next line moves the text away.
  history_.push_back(text);
  current_ = ToastMessage{std::move(text), seconds, seconds, position};
  left_ = seconds;
}

void Toast::Tick(double realSeconds) {
  if (!current_) return;
  left_ -= realSeconds;
  current_->remaining = static_cast<float>(std::max(left_, 0.0));
  // A small allowance, so 180 frames of 1/60 s end a three-second toast on the 180th.
  if (left_ <= 1e-6) current_.reset();
}

std::vector<std::string> Toast::ShownSince(size_t mark) const {
  // A mark past the end would put the first iterator out of range.
  if (mark >= history_.size()) return {};
  return std::vector<std::string>(history_.begin() + static_cast<std::ptrdiff_t>(mark), history_.end());
}

bool Toast::WasShownSince(size_t mark, std::string_view text) const {
  for (size_t i = mark; i < history_.size(); ++i)
    if (history_[i] == text) return true;
  return false;
}

}  // namespace engine
