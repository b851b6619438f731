/*
 * Turns frame timing and render state into on-screen text, a full-screen toggle and per-second log
 * lines, and builds the objects that carry two of these monitors. The components work on their
 * own: a text reference is assigned or looked up at start, and the frame callback reads an engine
 * service and writes the result. FrameRateLog needs no engine; its caller passes in the clock and
 * the quality level. EnsureStartupMonitors uses object names to tell whether its objects already
 * exist.
 */
#include "settings/FrameMonitors.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Quality.h"
#include "platform/render/Screen.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace backlot {

// --- showFPS --------------------------------------------------------------------------------------

void showFPS::OnStart() { Owner()->KeepAcrossLoads(); }

void showFPS::OnFrame() {
  // Moves a tenth of the gap per frame, so one slow frame barely shows. The average starts at 0
  // and the first readings run high: with steady 0.02 s frames it goes 0.002, then 0.0038, which
  // reads as about 500 and 264 before settling near 50.
  deltaTime += (engine::GameClock().UnscaledDelta() - deltaTime) * 0.1f;
  // Until a frame has taken any time there is no rate to show.
  if (!(deltaTime > 0.0f)) return;
  // Rounded up, so 59.2 shows as 60.
  if (engine::Text* t = fpsText.Get()) t->text = std::to_string(static_cast<long long>(std::ceil(1.0f / deltaTime)));
}

void showFPS::ListReferences(engine::ReferenceList& refs) { refs.Add("fpsText", fpsText); }

// --- FPSDisplay -----------------------------------------------------------------------------------

void FPSDisplay::OnStart() { display_Text = Owner()->Get<engine::Text>(); }

void FPSDisplay::OnFrame() {
  const engine::Time& clock = engine::GameClock();
  // No game time yet (the first frame, or a run paused from its start): nothing to divide by.
  if (!(clock.GameTime() > 0.0)) return;
  // Divided as doubles, then cut to a whole number: 595 frames in 10 s give 59.
  avgFrameRate = static_cast<int>(static_cast<double>(clock.FrameCount()) / clock.GameTime());
  if (engine::Text* t = display_Text.Get()) t->text = std::to_string(avgFrameRate) + " FPS";
}

// --- QualityDetector ------------------------------------------------------------------------------

void QualityDetector::OnStart() { QualityLevel = Owner()->Get<engine::Text>(); }

void QualityDetector::OnFrame() {
  // Fetched anew each frame, since the reference may be empty; then there is nothing to write.
  engine::Text* t = QualityLevel.Get();
  if (!t) return;
  // Written only when it changes, from a buffer on the stack: no allocation in a steady frame.
  char line[48];
  const auto end = fmt::format_to_n(line, sizeof line, "Quality Level: {}", engine::Eng().GetService<engine::Quality>().Level());
  // format_to_n reports the full length the text needed, even when it wrote less, so the view is
  // capped at the buffer. It adds no terminating zero either, which is why the length is carried
  // along.
  const std::string_view shown(line, end.size < sizeof line ? end.size : sizeof line);
  if (t->text != shown) t->text.assign(shown);
}

// --- FullScreenOption -----------------------------------------------------------------------------

void FullScreenOption::OnFrame() {
  engine::Engine& e = engine::Eng();
  if (!e.GetService<engine::Input>().Down(engine::Key::F5)) return;
  engine::Screen& screen = e.GetService<engine::Screen>();
  // The screen itself is asked for its state, so the key toggles correctly even if something else
  // changed the mode.
  if (!screen.FullScreen()) {
    const engine::Resolution display = screen.DisplayResolution();
    screen.SetResolution(display.width, display.height, true);
  } else {
    screen.SetResolution(kWindowWidth, kWindowHeight, false);
  }
}

// --- frame statistics -----------------------------------------------------------------------------

std::optional<std::string> FrameRateLog::Frame(double now, int qualityLevel) {
  const long second = static_cast<long>(std::floor(now));
  std::optional<std::string> ended;
  // Only a later second closes the current one; a clock that stands still or steps back keeps
  // adding to it. Skipped seconds get no line: frames at 3.9 and then 6.2 return the line for
  // second 3 and go on with 6.
  if (second > second_) {
    ended = "second " + std::to_string(second_) + ": " + std::to_string(frames_) + " frames, quality level " +
            std::to_string(level_);
    second_ = second;
    frames_ = 0;
  }
  // Counted after the reset, so the frame that opens a second belongs to that second and not to
  // the one just reported.
  ++frames_;
  level_ = qualityLevel;
  return ended;
}

// --- start-up ---------------------------------------------------------------------------------------

void EnsureStartupMonitors() {
  engine::Engine& e = engine::Eng();
  // The name is the guard against a second copy, so it must stay equal to the one given to
  // CreateObject below.
  if (!e.Find("showFPS")) {
    engine::Engine::BuildScope build(e);
    engine::SceneObject* root = e.CreateObject("showFPS");
    auto* canvas = root->Add<engine::Canvas>();
    canvas->sortOrder = 1000;  // over every screen, when shown
    root->Add<engine::UIRect>()->Stretch();
    engine::SceneObject* label = e.CreateObject("fpsText", root);
    auto* rect = label->Add<engine::UIRect>();
    rect->anchorMin = rect->anchorMax = engine::Vec2(1.0f, 0.0f);
    rect->sizeDelta = engine::Vec2(160.0f, 60.0f);
    rect->anchoredPosition = engine::Vec2(-90.0f, 40.0f);
    auto* text = label->Add<engine::Text>("");
    text->fontSize = 32.0f;
    // Only the label is hidden; the component sits on the root object.
    label->Hide();
    root->Add<showFPS>()->fpsText = text;
  }
  if (!e.Find("FullScreenOption")) {
    engine::SceneObject* option = e.CreateObject("FullScreenOption");
    // Called here because FullScreenOption has no start step of its own, while showFPS keeps its
    // object in OnStart.
    option->KeepAcrossLoads();
    option->Add<FullScreenOption>();
  }
}

}  // namespace backlot
