#pragma once
// Small monitors of frame rate and quality, and the desktop's full-screen key:
//   showFPS           a smoothed current rate, from the unscaled frame time; keeps its object
//                     across scene loads
//   FPSDisplay        the average rate since the run began ("<n> FPS"), on game time
//   QualityDetector   "Quality Level: <index>"
//   FullScreenOption  F5: full screen at the display's resolution, or back to a 1280 x 720 window
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <optional>
#include <string>

namespace engine {
class Text;
}

namespace backlot {

class showFPS : public engine::Component {
 public:
  engine::Ref<engine::Text> fpsText;
  float deltaTime = 0.0f;  // smoothed frame duration, seconds; a tenth of the way to each new frame

  void OnStart() override;
  void OnFrame() override;
  void ListReferences(engine::ReferenceList& refs) override;
};

class FPSDisplay : public engine::Component {
 public:
  void OnStart() override;
  void OnFrame() override;
  int AverageFrameRate() const { return avgFrameRate; }

 private:
  int avgFrameRate = 0;
  engine::Ref<engine::Text> display_Text;
};

class QualityDetector : public engine::Component {
 public:
  void OnStart() override;
  void OnFrame() override;

 private:
  engine::Ref<engine::Text> QualityLevel;
};

class FullScreenOption : public engine::Component {
 public:
  static constexpr int kWindowWidth = 1280;
  static constexpr int kWindowHeight = 720;
  void OnFrame() override;
};

// Frames per whole second of a clock, for a run's frame statistics. Frame(now, level) is called
// after every frame with the clock's time then and the quality level the frame was drawn at; when
// the frame is the first of a new second it returns the line of the second that ended, as
// "second 3: 58 frames, quality level 2" (the level of that second's last frame).
class FrameRateLog {
 public:
  std::optional<std::string> Frame(double now, int qualityLevel);

 private:
  long second_ = 0;
  int frames_ = 0;
  int level_ = 0;
};

// The run's kept monitors: one "showFPS" readout (its text hidden: a developer's overlay) and one
// "FullScreenOption", made once whatever scene the run starts in; a second call makes nothing.
void EnsureStartupMonitors();

}  // namespace backlot
