// The settings panel's handler on a small fixture: sliders, labels with their "Scale" pulse, and
// the three scheme tiles with their "ScaleIn"/"ScaleOut" plates, wired as a scene wires them.
#include "settings/Settings_Handler.h"

#include "platform/audio/AudioMixer.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Quality.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/MobileControls.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace backlot {
namespace {

// Builds a settings panel around one handler and follows each choice to the places it must reach:
// the stored preference, the engine's mixer, quality or control scheme, and the panel's own labels
// and tiles. A test seeds the store first and then calls Build, because the handler reads its
// preferences as it starts. After that the test calls the handler's methods as the buttons would.
// Tweens advance only with frames, so Settle has to separate two presses when a check asks which
// press started an animation.
constexpr double kFrame = 1.0 / 60.0;
// Red is neither the green of the chosen tile nor the white of the others, so a tile the handler
// left alone can be told from one it reset.
const engine::Color kSceneTint{1.0f, 0.0f, 0.0f, 1.0f};  // what the scene gave the tiles

class SettingsHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e_ = std::make_unique<engine::Engine>();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // own preference folder.
    ASSERT_TRUE(e_->GetService<engine::PrefService>().OpenInFolder(dir_.Path().string()));
  }

  engine::PrefStore& Store() { return engine::Prefs(); }
  engine::Quality& Quality() { return e_->GetService<engine::Quality>(); }
  float Db(const char* parameter) {
    // Far from every level the tests compare with, so a parameter that was not read fails the
    // caller's check too.
    float dB = 999.0f;
    EXPECT_TRUE(e_->GetService<engine::AudioMixers>().Main().GetFloat(parameter, dB)) << parameter;
    return dB;
  }

  // A panel with the scene values 1, 0.5, 0.75, 0.875, started at once.
  Settings_Handler* Build() {
    // The handler is added before its sliders, labels and tiles exist, so its start must wait
    // until the wiring is complete. The scope lasts for the whole function, and tests read the
    // effects of the start right after Build returns, without running a frame.
    engine::Engine::BuildScope build(*e_);
    engine::SceneObject* panel = e_->CreateObject("Panel");
    handler_ = e_->CreateObject("Settings_Handler", panel)->Add<Settings_Handler>();
    // The slider listeners capture this reference instead of the raw pointer and test it on each
    // change, so they can skip the call when there is no handler.
    engine::Ref<Settings_Handler> target(handler_);
    const std::pair<engine::Ref<engine::Slider> Settings_Handler::*, float> sliders[] = {
        {&Settings_Handler::GeneralVol_Slider, 1.0f},
        {&Settings_Handler::MusicVol_Sider, 0.5f},
        {&Settings_Handler::DrivingVol_Slider, 0.75f},
        {&Settings_Handler::SfxVol_Sider, 0.875f}};
    // Paired with the slider table by index, so both must keep the order general, music, driving,
    // sfx.
    void (Settings_Handler::*setters[])(float) = {&Settings_Handler::SetVolume_General, &Settings_Handler::SetVolume_Music,
                                                   &Settings_Handler::SetVolume_Driving, &Settings_Handler::SetVolume_Sfx};
    for (int i = 0; i < 4; ++i) {
      auto* s = e_->CreateObject("Slider" + std::to_string(i), panel)->Add<engine::Slider>();
      // The lower end is above zero because the level is logarithmic: 20 * log10(0.0001) = -80 dB,
      // while zero has no logarithm.
      s->SetRange(0.0001f, 1.0f);
      // Set silently and before the listener is attached, so building the panel stores no volume.
      // What the store holds afterwards comes from the handler's start.
      s->SetValueWithoutNotify(sliders[i].second);
      s->onValueChanged.AddListener([target, setter = setters[i]](float v) {
        if (auto* h = target.Get()) (h->*setter)(v);
      });
      handler_->*sliders[i].first = s;
    }
    for (auto field : {&Settings_Handler::GraphicsQuality_Text, &Settings_Handler::Shadows_Text, &Settings_Handler::Antialiacing_Text}) {
      engine::SceneObject* o = e_->CreateObject("Label", panel);
      handler_->*field = o->Add<engine::Text>("scene text");
      auto* pulse = o->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, engine::Vec3(1.2f), engine::Vec3(1.0f), 0.2f, "Scale");
      // With automatic play off, a running pulse means that the handler started it.
      pulse->playOnEnable = false;
    }
    auto tile = [&](engine::Ref<engine::Image>& img, engine::Ref<engine::Image>& anim) {
      img = e_->CreateObject("Tile", panel)->Add<engine::Image>(kSceneTint);
      engine::SceneObject* plate = e_->CreateObject("Plate", panel);
      anim = plate->Add<engine::Image>();
      // Both tweens run from 0 to 1 in this fixture, so only the id tells which one the handler
      // played.
      for (const char* id : {"ScaleIn", "ScaleOut"}) {
        auto* t = plate->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, engine::Vec3(0.0f), engine::Vec3(1.0f), 0.2f, id);
        t->playOnEnable = false;
      }
    };
    tile(handler_->arrows_img, handler_->arrows_imgAnim);
    tile(handler_->steering_img, handler_->steering_imgAnim);
    tile(handler_->tilt_img, handler_->tilt_imgAnim);
    return handler_;
  }

  // Lets every running tween finish.
  void Settle() {
    // 30 frames make 0.5 s, well over the 0.2 s given to each tween.
    for (int i = 0; i < 30; ++i) e_->Frame(kFrame);
  }
  // An id that no tween on the plate carries also gives false, so a negative check means something
  // only for the two ids the fixture adds.
  static bool Playing(const engine::Ref<engine::Image>& plate, const char* id) {
    for (auto* t : plate->Owner()->GetAll<engine::TweenAnimation>())
      if (t->id == id) return t->IsPlaying();
    return false;
  }
  static bool Pulsing(const engine::Ref<engine::Text>& label) {
    return label->Owner()->Get<engine::TweenAnimation>()->IsPlaying();
  }

  testsupport::LogCapture log_;
  // Members are destroyed in reverse order, so the engine goes before the folder its preferences
  // were opened in.
  testsupport::ScratchFolder dir_{"bl_settings_handler"};
  std::unique_ptr<engine::Engine> e_;
  Settings_Handler* handler_ = nullptr;
};

TEST_F(SettingsHandlerTest, FirstStartStoresTheSceneValuesAndAppliesEveryChoice) {
  // Moves the level away from 5, so that the 5 expected below must have been set by the handler.
  Quality().SetLevel(0);
  Settings_Handler* h = Build();
  EXPECT_EQ(Settings_Handler::instance.Get(), h);
  engine::PrefStore& store = Store();
  EXPECT_EQ(store.GetInt("VolumeSet"), 1);
  EXPECT_FLOAT_EQ(store.GetFloat("GeneralVol"), 1.0f);
  EXPECT_FLOAT_EQ(store.GetFloat("MusicVol"), 0.5f);
  EXPECT_FLOAT_EQ(store.GetFloat("DrivingVol"), 0.75f);
  EXPECT_FLOAT_EQ(store.GetFloat("SfxVol"), 0.875f);
  // Every slider already showed its stored value: the mixer follows all the same.
  EXPECT_FLOAT_EQ(Db("GeneralVol"), 0.0f);
  // Levels are 20 * log10(value): 0.5 gives -6.02, 0.75 gives -2.50 and 0.875 gives -1.16.
  EXPECT_NEAR(Db("MusicVol"), -6.0206f, 1e-3f);
  EXPECT_NEAR(Db("DrivingVol"), -2.4988f, 1e-3f);
  EXPECT_NEAR(Db("SfxVol"), -1.1598f, 1e-3f);
  EXPECT_EQ(store.GetInt("Arrows"), 1);
  for (const char* key : {"Steering", "Tilt"}) {
    // The key itself is checked as well, so that a stored 0 is not confused with a key that was
    // never written.
    EXPECT_TRUE(store.HasKey(key)) << key;
    EXPECT_EQ(store.GetInt(key), 0) << key;
  }
  // The start leaves these three unwritten, yet the labels and switches below still follow step 0
  // of each table.
  for (const char* key : {"CurrentQuality", "CurrentAliacing", "CurrentShadows"}) EXPECT_FALSE(store.HasKey(key)) << key;
  EXPECT_EQ(h->GraphicsQuality_Text->text, "High");
  EXPECT_EQ(h->Antialiacing_Text->text, "Diabled");
  EXPECT_EQ(h->Shadows_Text->text, "Disabled");
  EXPECT_EQ(Quality().Level(), 5);
  EXPECT_EQ(Quality().AntiAliasing(), 0);
  EXPECT_FALSE(Quality().ShadowsEnabled());
  EXPECT_EQ(engine::GetMobileControlScheme(), engine::MobileControlScheme::TouchButtons);
  EXPECT_EQ(h->arrows_img->color, engine::Color::Green);
  // A first start whitens the tiles that were not chosen; a later start leaves them in the scene's
  // colour.
  EXPECT_EQ(h->steering_img->color, engine::Color::White);
  EXPECT_EQ(h->tilt_img->color, engine::Color::White);
}

TEST_F(SettingsHandlerTest, ASecondStartRestoresWhatThePlayerLeftAndResetsNothing) {
  engine::PrefStore& store = Store();
  store.SetInt("VolumeSet", 1);
  store.SetFloat("GeneralVol", 0.1f);
  store.SetFloat("MusicVol", 0.5f);  // the slider's own scene value: restoring it fires no change
  store.SetFloat("DrivingVol", 0.0001f);
  store.SetFloat("SfxVol", 1.0f);
  store.SetInt("Steering", 1);
  store.SetInt("Arrows", 0);
  store.SetInt("Tilt", 0);
  store.SetInt("CurrentQuality", 2);
  store.SetInt("CurrentAliacing", 1);
  store.SetInt("CurrentShadows", 1);
  // Puts the mixer out of step on purpose. The music slider already stands at 0.5 and fires no
  // change, so -6.02 dB can appear only if the start sets the level itself.
  e_->GetService<engine::AudioMixers>().Main().SetFloat("MusicVol", 0.0f);
  Settings_Handler* h = Build();
  EXPECT_FLOAT_EQ(h->GeneralVol_Slider->Value(), 0.1f);
  EXPECT_NEAR(Db("GeneralVol"), -20.0f, 1e-4f);
  EXPECT_NEAR(Db("MusicVol"), -6.0206f, 1e-3f);
  EXPECT_NEAR(Db("DrivingVol"), -80.0f, 1e-4f);
  EXPECT_FLOAT_EQ(Db("SfxVol"), 0.0f);
  EXPECT_FLOAT_EQ(store.GetFloat("GeneralVol"), 0.1f);
  EXPECT_EQ(store.GetInt("Steering"), 1);
  EXPECT_EQ(store.GetInt("Arrows"), 0);
  EXPECT_EQ(engine::GetMobileControlScheme(), engine::MobileControlScheme::SteeringWheel);
  // Stored step 2 means "Low", which is engine level 1. The step and the level are different
  // numbers, and only the step is stored.
  EXPECT_EQ(h->GraphicsQuality_Text->text, "Low");
  EXPECT_EQ(Quality().Level(), 1);
  EXPECT_EQ(h->Antialiacing_Text->text, "Endabled");
  EXPECT_EQ(Quality().AntiAliasing(), 2);
  EXPECT_EQ(h->Shadows_Text->text, "Enabled");
  EXPECT_TRUE(Quality().ShadowsEnabled());
  // The start tints the chosen tile only; the others keep the scene's colour.
  EXPECT_EQ(h->steering_img->color, engine::Color::Green);
  EXPECT_EQ(h->arrows_img->color, kSceneTint);
  EXPECT_EQ(h->tilt_img->color, kSceneTint);
  EXPECT_TRUE(Playing(h->steering_imgAnim, "ScaleOut"));
  // The start scales in both tiles that were not chosen, whereas a later press scales in only the
  // previous choice.
  EXPECT_TRUE(Playing(h->arrows_imgAnim, "ScaleIn"));
  EXPECT_TRUE(Playing(h->tilt_imgAnim, "ScaleIn"));
}

TEST_F(SettingsHandlerTest, VolumeSettersStoreTheSliderValueAndSetDecibels) {
  Settings_Handler* h = Build();
  // Each value differs from the one before it, and the first from the scene's 0.875, so every
  // SetValue is a real change that reaches the listener.
  const std::pair<float, float> cases[] = {{1.0f, 0.0f}, {0.1f, -20.0f}, {0.0001f, -80.0f}, {0.5f, -6.0206f}};
  for (auto [value, dB] : cases) {
    h->SfxVol_Sider->SetValue(value);
    EXPECT_FLOAT_EQ(Store().GetFloat("SfxVol"), value);
    EXPECT_NEAR(Db("SfxVol"), dB, 1e-3f) << value;
    // Called directly, without moving the general slider first, so the value checked next has to
    // come from the argument.
    h->SetVolume_General(value);
    EXPECT_FLOAT_EQ(Store().GetFloat("GeneralVol"), value);
    EXPECT_NEAR(Db("GeneralVol"), dB, 1e-3f) << value;
  }
}

TEST_F(SettingsHandlerTest, CyclingButtonsStepThroughTheirTables) {
  Settings_Handler* h = Build();
  // Lets anything begun at the start run out, so the pulses checked below come from the presses.
  Settle();
  // The start stands on step 0, "High", so the first press shows step 1. The third press wraps
  // from step 2 to 0, and the fourth shows that the cycle goes on from there.
  const std::pair<const char*, int> quality[] = {{"Medium", 3}, {"Low", 1}, {"High", 5}, {"Medium", 3}};
  for (auto [label, level] : quality) {
    h->SetQuality();
    EXPECT_EQ(h->GraphicsQuality_Text->text, label);
    EXPECT_EQ(Quality().Level(), level);
    EXPECT_EQ(Store().GetInt("CurrentQuality"), h->CurrentQuality);
  }
  EXPECT_TRUE(Pulsing(h->GraphicsQuality_Text));
  // Five presses walk steps 1, 2, 3, 0, 1. Back on step 0 the button writes "Disabled", a
  // different text from the one the start writes for the same step.
  const std::pair<const char*, int> aliasing[] = {{"2x", 2}, {"4x", 4}, {"8x", 8}, {"Disabled", 0}, {"2x", 2}};
  for (auto [label, samples] : aliasing) {
    h->SetAntialiacing();
    EXPECT_EQ(h->Antialiacing_Text->text, label);
    EXPECT_EQ(Quality().AntiAliasing(), samples);
    EXPECT_EQ(Store().GetInt("CurrentAliacing"), h->CurrentAliacing);
  }
  for (auto [label, on] : {std::pair{"Enabled", true}, std::pair{"Disabled", false}, std::pair{"Enabled", true}}) {
    h->SetShadowSettings();
    EXPECT_EQ(h->Shadows_Text->text, label);
    EXPECT_EQ(Quality().ShadowsEnabled(), on);
  }
  EXPECT_TRUE(Pulsing(h->Shadows_Text));
}

TEST_F(SettingsHandlerTest, StoredAntiAliasingStepsShowTheStartUpLabels) {
  // The start has its own texts for steps 0 and 1, while steps 2 and 3 read the same as after a
  // press. Sharing one table between the two paths would change what is expected here.
  for (auto [step, label, samples] : {std::tuple{0, "Diabled", 0}, std::tuple{1, "Endabled", 2}, std::tuple{2, "4x", 4},
                                      std::tuple{3, "8x", 8}}) {
    Store().SetInt("CurrentAliacing", step);
    // Each pass adds another panel to the same engine and the earlier ones stay, so the checks go
    // through the handler just returned.
    Settings_Handler* h = Build();
    EXPECT_EQ(h->Antialiacing_Text->text, label) << step;
    EXPECT_EQ(Quality().AntiAliasing(), samples) << step;
  }
}

TEST_F(SettingsHandlerTest, ValuesOutsideTheTablesChangeNothingUntilTheNextPress) {
  // Level 2 belongs to none of the quality steps, which use 5, 3 and 1, so finding it afterwards
  // shows that the start wrote no level.
  Quality().SetLevel(2);
  Quality().SetAntiAliasing(4);
  Store().SetInt("CurrentQuality", 7);
  Store().SetInt("CurrentAliacing", -1);
  Store().SetInt("CurrentShadows", 5);
  Settings_Handler* h = Build();
  EXPECT_EQ(h->GraphicsQuality_Text->text, "scene text");
  EXPECT_EQ(h->Antialiacing_Text->text, "scene text");
  EXPECT_EQ(h->Shadows_Text->text, "scene text");
  EXPECT_EQ(Quality().Level(), 2);
  EXPECT_EQ(Quality().AntiAliasing(), 4);
  h->SetQuality();  // 2 or more becomes 0
  EXPECT_EQ(h->GraphicsQuality_Text->text, "High");
  EXPECT_EQ(Quality().Level(), 5);
  h->SetAntialiacing();  // -1 moves on by one
  EXPECT_EQ(Store().GetInt("CurrentAliacing"), 0);
  EXPECT_EQ(h->Antialiacing_Text->text, "Disabled");
  h->SetShadowSettings();  // 1 or more becomes 0
  EXPECT_EQ(Store().GetInt("CurrentShadows"), 0);
  EXPECT_EQ(h->Shadows_Text->text, "Disabled");
}

TEST_F(SettingsHandlerTest, ChoosingASchemeTintsStoresAndScalesThePreviousChoiceBackIn) {
  Settings_Handler* h = Build();  // first start: arrows
  // Without this, a tween left over from the start could still be playing and blur the check that
  // tilt's plate does not move.
  Settle();
  h->SetSteeringControls();
  EXPECT_EQ(engine::GetMobileControlScheme(), engine::MobileControlScheme::SteeringWheel);
  EXPECT_EQ(h->steering_img->color, engine::Color::Green);
  EXPECT_EQ(h->arrows_img->color, engine::Color::White);
  EXPECT_EQ(h->tilt_img->color, engine::Color::White);
  EXPECT_EQ(Store().GetInt("Steering"), 1);
  EXPECT_EQ(Store().GetInt("Arrows"), 0);
  EXPECT_EQ(Store().GetInt("Tilt"), 0);
  EXPECT_TRUE(Playing(h->steering_imgAnim, "ScaleOut"));
  EXPECT_TRUE(Playing(h->arrows_imgAnim, "ScaleIn"));  // the previous choice only
  EXPECT_FALSE(Playing(h->tilt_imgAnim, "ScaleIn"));
  Settle();

  h->SetTiltControls();
  EXPECT_EQ(engine::GetMobileControlScheme(), engine::MobileControlScheme::Tilt);
  EXPECT_TRUE(Playing(h->steering_imgAnim, "ScaleIn"));
  // Arrows was chosen two presses ago, and only the latest choice before this one scales in.
  EXPECT_FALSE(Playing(h->arrows_imgAnim, "ScaleIn"));
  Settle();

  // With no scheme stored, both others scale back in.
  Store().SetInt("Tilt", 0);
  // Tilt was the last scheme chosen, yet clearing its key is enough to forget it. The previous
  // choice is therefore read from the store, and a setter has to read the keys before it
  // overwrites them.
  h->SetArrowControls();
  EXPECT_EQ(engine::GetMobileControlScheme(), engine::MobileControlScheme::TouchButtons);
  EXPECT_TRUE(Playing(h->steering_imgAnim, "ScaleIn"));
  EXPECT_TRUE(Playing(h->tilt_imgAnim, "ScaleIn"));
  EXPECT_EQ(Store().GetInt("Arrows"), 1);
}

TEST_F(SettingsHandlerTest, TiltWinsOverSteeringAtStart) {
  Store().SetInt("VolumeSet", 1);
  // Choosing a scheme leaves one key at 1 and the other two at 0. With all three set, only the
  // order in which the start tests them can decide.
  Store().SetInt("Tilt", 1);
  Store().SetInt("Steering", 1);
  Store().SetInt("Arrows", 1);
  Settings_Handler* h = Build();
  EXPECT_EQ(engine::GetMobileControlScheme(), engine::MobileControlScheme::Tilt);
  EXPECT_EQ(h->tilt_img->color, engine::Color::Green);
  // The start writes no key.
  EXPECT_EQ(Store().GetInt("Steering"), 1);
  EXPECT_EQ(Store().GetInt("Arrows"), 1);
}

TEST_F(SettingsHandlerTest, StartUpPutsTheStoredRenderChoicesIntoTheSwitches) {
  // No panel is built in this test: the function works from the store alone, and an empty store
  // counts as step 0 for both choices.
  ApplyStoredRenderChoices();
  EXPECT_EQ(Quality().AntiAliasing(), 0);
  EXPECT_FALSE(Quality().ShadowsEnabled());
  // Step 9 and shadow value 4 lie outside the tables and switch both features off, unlike the
  // panel's start, which leaves the switches as they were. The pass before leaves 2 samples, so
  // the final 0 must really be written.
  for (auto [step, shadows, samples, on] : {std::tuple{3, 1, 8, true}, std::tuple{1, 0, 2, false}, std::tuple{9, 4, 0, false}}) {
    Store().SetInt("CurrentAliacing", step);
    Store().SetInt("CurrentShadows", shadows);
    ApplyStoredRenderChoices();
    EXPECT_EQ(Quality().AntiAliasing(), samples) << step;
    EXPECT_EQ(Quality().ShadowsEnabled(), on) << shadows;
  }
}

}  // namespace
}  // namespace backlot
