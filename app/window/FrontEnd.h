#pragma once
// The window front end of one Game: each frame it pumps the window's events into the engine's
// input, runs the engine's frame, brings the mixer in line with the audio model, draws the scene
// and the interface into an off-screen target (multisampled when the quality level asks), shows it
// and keeps it for screenshots. It also applies what the game asks of the Screen service (size,
// full screen, sleep), installs the system link opener, gives the taps on a full-screen advert to
// the ad network, and tells the application's life when the window loses focus or is minimised.
#include "app/Game.h"
#include "app/window/AdOverlay.h"
#include "app/window/AudioBridge.h"
#include "app/window/Gl.h"
#include "app/window/InputBridge.h"
#include "app/window/SceneRenderer.h"
#include "app/window/Screenshot.h"
#include "app/window/UiRenderer.h"
#include "app/window/Window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace backlot::window {

// Where the time of a frame went, in seconds (sums since the counting began).
struct FrameSplit {
  long frames = 0;
  double logic = 0;   // events, the engine's frame, audio sync
  double logicMax = 0;  // the slowest frame's logic
  double render = 0;  // GL calls for the scene and the interface, up to the swap
  double swap = 0;    // SDL_GL_SwapWindow (with a software rasteriser, most of the drawing)
};

class FrontEnd {
 public:
  explicit FrontEnd(Game& game);
  ~FrontEnd();
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  // Opens the window, the renderers, audio and input. False with the reason on failure.
  bool Open(const WindowSetup& setup, std::string* error);

  // One frame that lasted `seconds` (real time, or the fixed step of scripts and screenshots).
  void Frame(double seconds);
  // The frame last shown (empty when frames are not kept).
  Picture LastFrame();
  // Keeps each finished frame in a target of its own, for LastFrame and screenshots (the default),
  // or draws straight on the window, as a player's run does.
  void SetKeepFrames(bool keep);
  bool SaveScreenshot(const std::string& file, std::string* error);

  // A mouse button (left) or move at a point in drawable pixels (origin bottom-left), delivered
  // as a window event the next frame picks up.
  void PushMouse(engine::Vec2 pixels, bool down);
  void PushMouseMove(engine::Vec2 pixels);
  void PushKey(engine::Key key, bool down);
  // A finger event (SDL_FINGERDOWN, SDL_FINGERMOTION or SDL_FINGERUP) of SDL finger `finger` at a
  // point in drawable pixels, as a touch screen reports it.
  void PushFinger(Uint32 type, SDL_FingerID finger, engine::Vec2 pixels);

  WindowMetrics Metrics() const { return metrics_; }
  Window& GetWindow() { return window_; }
  InputBridge& Input() { return *input_; }
  AudioBridge& Audio() { return audio_; }
  SceneRenderer& Scene() { return scene_; }
  UiRenderer& Ui() { return ui_; }
  // Frames after the first `warmUp` are counted (shader compiles and first uploads are not).
  const FrameSplit& Split() const { return split_; }
  void SetWarmUp(long frames) { warmUp_ = frames; }
  long FramesShown() const { return shown_; }
  // Multisampling samples of the scene pass (0: none).
  int Samples() const { return msaa_.Valid() ? msaa_.Samples() : 0; }
  // Width in pixels the last frame's scene was drawn at (the window's, or less at a lowered render
  // scale; 0: no camera, no scene).
  int SceneWidth() const { return sceneWidth_; }
  // What a tap at a point in drawable pixels would land on: the game or the full-screen advert.
  AdvertHit AdvertAt(engine::Vec2 pixels);

 private:
  void PumpEvents();
  void WindowEvent(const SDL_WindowEvent& event);
  void ApplyScreen();
  void UpdateMetrics();
  void EnsureTargets();
  bool OwnFinishedTarget() const;
  void Render();

  Game& game_;
  Window window_;
  SdlSubsystem sensors_;  // outlives the input bridge, which holds the accelerometer open
  std::unique_ptr<InputBridge> input_;
  AudioBridge audio_;
  AdvertInput adverts_;
  bool advertUp_ = false;  // a full-screen advert was up when the events were last pumped
  bool focused_ = true;    // the window has the keyboard focus (assumed until told otherwise)
  bool minimised_ = false;
  bool away_ = false;      // what the application's life was last told: in the background
  SdlSubsystem controllers_;
  SceneRenderer scene_;
  UiRenderer ui_;
  RenderTarget msaa_;     // scene with multisampling (when the quality level has it)
  RenderTarget scaled_;   // the scene at a render scale below 1, stretched into `resolved_`
  RenderTarget resolved_; // the finished frame, when kept (or on ES with multisampling): scene
                          // resolved, interface on top
  bool keepFrames_ = true;
  int samples_ = -1;      // multisampling asked for
  int sceneWidth_ = 0;
  uint64_t expensiveVersion_ = 0;
  uint64_t screenVersion_ = 0;
  int sleepTimeout_ = 0;
  bool sleepApplied_ = false;
  WindowMetrics metrics_;
  FrameSplit split_;
  long warmUp_ = 30;
  long shown_ = 0;
};

}  // namespace backlot::window
