#pragma once
// The settings panel: four volume sliders into the game mixer, three buttons that cycle the
// graphics quality, the anti-aliasing and the shadows, and the three driving control schemes.
// Every choice is stored at once and applied again from the store whenever the panel starts, so
// the choices hold across scenes and runs.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/storage/PrefKey.h"

#include <array>
#include <string_view>

namespace engine {
class AudioMixer;
class Image;
class Slider;
class Text;
}  // namespace engine

namespace backlot {

// What the three cycling buttons mean. Index = the stored value.
namespace settings_tables {
inline constexpr std::array<std::string_view, 3> kQualityLabels{"High", "Medium", "Low"};
inline constexpr std::array<int, 3> kQualityLevels{5, 3, 1};  // engine quality level per choice
// The start-up labels of the anti-aliasing button differ from the ones a press shows (the
// game has always shown them so).
inline constexpr std::array<std::string_view, 4> kAliasingLabelsAtStart{"Diabled", "Endabled", "4x", "8x"};
inline constexpr std::array<std::string_view, 4> kAliasingLabelsOnPress{"Disabled", "2x", "4x", "8x"};
inline constexpr std::array<int, 4> kAliasingSamples{0, 2, 4, 8};  // MSAA samples per step
inline constexpr std::array<std::string_view, 2> kShadowLabels{"Disabled", "Enabled"};
}  // namespace settings_tables

// MSAA samples for a stored anti-aliasing step; a step outside 0..3 draws without.
int AntiAliasingSamplesForStep(int step);
// Puts the stored anti-aliasing and shadow choices into the renderer's switches (a missing or
// unknown choice: off). Run once at start-up, before any scene draws.
void ApplyStoredRenderChoices();

class Settings_Handler : public engine::Component {
 public:
  static engine::Ref<Settings_Handler> instance;  // published when it starts

  engine::AudioMixer* mixer = nullptr;  // the game mixer when left empty; lives as long as the engine
  engine::Ref<engine::Slider> GeneralVol_Slider;
  engine::Ref<engine::Slider> MusicVol_Sider;
  engine::Ref<engine::Slider> DrivingVol_Slider;
  engine::Ref<engine::Slider> SfxVol_Sider;
  engine::Ref<engine::Text> GraphicsQuality_Text;  // each label carries a "Scale" tween
  engine::Ref<engine::Text> Shadows_Text;
  engine::Ref<engine::Text> Antialiacing_Text;
  int CurrentQuality = 0;   // 0 high, 1 medium, 2 low
  int CurrentShadows = 0;   // 0 off, 1 on
  int CurrentAliacing = 0;  // 0..3
  engine::Ref<engine::Image> arrows_img;  // the scheme buttons: the chosen one green
  engine::Ref<engine::Image> steering_img;
  engine::Ref<engine::Image> tilt_img;
  engine::Ref<engine::Image> arrows_imgAnim;  // each carries "ScaleIn" and "ScaleOut" tweens
  engine::Ref<engine::Image> steering_imgAnim;
  engine::Ref<engine::Image> tilt_imgAnim;

  void SetVolume_General(float sliderValue);
  void SetVolume_Music(float sliderValue);
  void SetVolume_Driving(float sliderValue);
  void SetVolume_Sfx(float sliderValue);
  void SetQuality();
  void SetAntialiacing();
  void SetShadowSettings();
  void SetArrowControls();
  void SetSteeringControls();
  void SetTiltControls();
  void CheckAllSettings();

  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
  void ListReferences(engine::ReferenceList& refs) override;

 private:
  enum class Scheme { Arrows, Steering, Tilt };

  void CheckVolumeSettings();
  void CheckQualitySettings();
  void CheckAliacingSettings();
  void CheckShadowSettings();
  void CheckControls();
  void SetVolume(const engine::PrefKey<float>& channel, float sliderValue);
  void ApplyQuality();
  void ChooseScheme(Scheme chosen);
  engine::AudioMixer& Mixer();
};

}  // namespace backlot
