#pragma once
// Short messages shown over everything at the top or the bottom of the screen for a few seconds
// ("Ad Is Not Available"), one per engine (a Service).
//
// A new toast replaces the one showing. The time left counts down on real time, so a paused game
// (time scale 0) still clears its toasts. Every text shown is kept in a history that scripts read
// through marks: Mark() now, ShownSince(mark) later.
#include "platform/core/Engine.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ToastPosition { Top, Bottom };

struct ToastMessage {
  std::string text;
  float seconds = 0.0f;    // how long it was asked to show
  float remaining = 0.0f;  // seconds of real time left
  ToastPosition position = ToastPosition::Bottom;
};

class Toast : public Service {
 public:
  explicit Toast(Engine& engine);

  // Refused (logged) for an empty text or a duration that is not a positive number of seconds.
  void Show(std::string text, float seconds, ToastPosition position = ToastPosition::Bottom);
  void Hide() { current_.reset(); }

  // The toast on screen, if any.
  const ToastMessage* Current() const { return current_ ? &*current_ : nullptr; }
  bool Showing() const { return current_.has_value(); }
  float Remaining() const { return current_ ? current_->remaining : 0.0f; }

  // A mark of the history so far; ShownSince(mark) lists the texts shown after it, oldest first.
  size_t Mark() const { return history_.size(); }
  std::vector<std::string> ShownSince(size_t mark) const;
  bool WasShownSince(size_t mark, std::string_view text) const;

 private:
  void Tick(double realSeconds);

  std::optional<ToastMessage> current_;
  double left_ = 0.0;  // the current toast's time left, kept in double so frame steps add up
  std::vector<std::string> history_;
};

}  // namespace engine
