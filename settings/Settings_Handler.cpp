/*
 * Keeps the player's choices in the preference store and carries them to the mixer, the renderer
 * and the touch controls. Two paths meet here: the Check methods read the store and apply what
 * they find, while the Set methods, bound to the panel's controls, work out a new value, store it
 * and apply it. The Current fields hold the step each cycling button moves on from, so the Check
 * pass in OnStart has to fill them before a press. Label texts and engine values come from tables
 * that share the stored value as their index. References to widgets may be empty, and the helpers
 * then skip them.
 */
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
#include "shell/PrefKeys.h"

#include <string>
#include <vector>

namespace backlot {

using namespace settings_tables;

namespace {

// The sign is tested before the cast, because a negative int turns into a huge size_t.
bool InRange(int value, size_t count) { return value >= 0 && static_cast<size_t>(value) < count; }

void SetLabel(const engine::Ref<engine::Text>& label, std::string_view text) {
  if (engine::Text* t = label.Get()) t->text = std::string(text);
}

// Restarts tweens by id on the object that owns the target, so a label or picture must sit on the
// same object as its tween.
template <typename T>
void Restart(const engine::Ref<T>& target, std::string_view id) {
  if (T* c = target.Get()) engine::TweenAnimation::RestartAllById(c->Owner(), id);
}

void Tint(const engine::Ref<engine::Image>& image, engine::Color color) {
  if (engine::Image* i = image.Get()) i->color = color;
}

engine::Quality& GameQuality() { return engine::Eng().GetService<engine::Quality>(); }

}  // namespace

// Step 3 gives 8 samples; steps 4 and -1 are outside the table and give 0.
int AntiAliasingSamplesForStep(int step) { return InRange(step, kAliasingSamples.size()) ? kAliasingSamples[step] : 0; }

// Works without the panel. Unlike the panel's own checks, which leave the renderer alone on an
// unknown value, this always sets both switches.
void ApplyStoredRenderChoices() {
  engine::PrefStore& store = engine::Prefs();
  engine::Quality& quality = GameQuality();
  quality.SetAntiAliasing(AntiAliasingSamplesForStep(store.Get(keys::CurrentAliacing)));
  // Only a stored 1 turns shadows on; any other number turns them off.
  quality.SetShadows(store.Get(keys::CurrentShadows) == 1);
}

engine::Ref<Settings_Handler> Settings_Handler::instance;

// Looked up on first use and then kept. A mixer assigned beforehand is used as it is.
engine::AudioMixer& Settings_Handler::Mixer() {
  if (!mixer) mixer = &engine::Eng().GetService<engine::AudioMixers>().Main();
  return *mixer;
}

void Settings_Handler::OnStart() {
  // Published before the settings are applied; a panel that starts later takes the place of an
  // earlier one.
  instance = this;
  engine::PrefStore& store = engine::Prefs();
  // On the first run the scene's slider positions become the stored volumes and arrows the stored
  // scheme. This must come before CheckAllSettings, which reads those keys back. The VolumeSet
  // mark keeps later starts from overwriting the player's volumes.
  if (!store.Has(keys::VolumeSet)) {
    auto store_value = [&store](const keys::FloatKey& key, const engine::Ref<engine::Slider>& slider) {
      if (engine::Slider* s = slider.Get()) store.Set(key, s->Value());
    };
    store_value(keys::GeneralVol, GeneralVol_Slider);
    store_value(keys::MusicVol, MusicVol_Sider);
    store_value(keys::DrivingVol, DrivingVol_Slider);
    store_value(keys::SfxVol, SfxVol_Sider);
    store.Set(keys::VolumeSet, 1);
    SetArrowControls();
  }
  CheckAllSettings();
}

// Also bound as a handler, so it can run again on a live panel; every step starts from the store
// and not from the fields.
void Settings_Handler::CheckAllSettings() {
  CheckVolumeSettings();
  CheckQualitySettings();
  CheckAliacingSettings();
  CheckShadowSettings();
  CheckControls();
}

// --- volumes ------------------------------------------------------------------------------------

void Settings_Handler::CheckVolumeSettings() {
  engine::PrefStore& store = engine::Prefs();
  auto restore = [&](const keys::FloatKey& key, const engine::Ref<engine::Slider>& slider) {
    engine::Slider* s = slider.Get();
    if (!s) return;
    // Read before SetValue, since the comparison below needs the old position. With 0.5 stored and
    // the slider already at 0.5, the volume is applied directly; with the slider elsewhere, its
    // change event does it.
    const float before = s->Value();
    s->SetValue(store.Get(key));
    // A slider already at the stored value fires no change, and its setter would never reach the
    // mixer: apply it here, so the mixer always matches what the slider shows.
    if (s->Value() == before) SetVolume(key, s->Value());
  };
  restore(keys::GeneralVol, GeneralVol_Slider);
  restore(keys::MusicVol, MusicVol_Sider);
  restore(keys::DrivingVol, DrivingVol_Slider);
  restore(keys::SfxVol, SfxVol_Sider);
}

// The store gets the plain slider position and only the mixer gets decibels, so the stored number
// can be put straight back on a slider.
void Settings_Handler::SetVolume(const engine::PrefKey<float>& channel, float sliderValue) {
  engine::Prefs().Set(channel, sliderValue);
  // The exposed parameter has the key's name; 1 is 0 dB, 0.1 is -20 dB, 0.0001 (and below) -80 dB.
  Mixer().SetFloat(channel.Name(), engine::LinearToDb(sliderValue));
}

void Settings_Handler::SetVolume_General(float v) { SetVolume(keys::GeneralVol, v); }
void Settings_Handler::SetVolume_Music(float v) { SetVolume(keys::MusicVol, v); }
void Settings_Handler::SetVolume_Driving(float v) { SetVolume(keys::DrivingVol, v); }
void Settings_Handler::SetVolume_Sfx(float v) { SetVolume(keys::SfxVol, v); }

// --- quality, anti-aliasing, shadows --------------------------------------------------------------

void Settings_Handler::ApplyQuality() {
  if (!InRange(CurrentQuality, kQualityLevels.size())) return;  // a value this screen never writes
  // One index picks both: choice 1 shows "Medium" and sets engine level 3. The scales run opposite
  // ways, as choice 0 is the highest level.
  SetLabel(GraphicsQuality_Text, kQualityLabels[CurrentQuality]);
  GameQuality().SetLevel(kQualityLevels[CurrentQuality], true);
}

void Settings_Handler::CheckQualitySettings() {
  CurrentQuality = engine::Prefs().Get(keys::CurrentQuality);
  ApplyQuality();
}

void Settings_Handler::SetQuality() {
  // Cycles 0, 1, 2 and back to 0. Starting from the field, a stored value above 2 also returns to
  // 0, and -1 steps up to 0.
  CurrentQuality = CurrentQuality >= 2 ? 0 : CurrentQuality + 1;
  Restart(GraphicsQuality_Text, "Scale");
  // Stored before it is applied, so a value that ApplyQuality rejects is still written and the
  // next press climbs from it.
  engine::Prefs().Set(keys::CurrentQuality, CurrentQuality);
  ApplyQuality();
}

void Settings_Handler::CheckAliacingSettings() {
  CurrentAliacing = engine::Prefs().Get(keys::CurrentAliacing);
  // An unknown value leaves the label and the renderer as they are, but stays in the field, where
  // the next press starts from it.
  if (!InRange(CurrentAliacing, kAliasingLabelsAtStart.size())) return;
  SetLabel(Antialiacing_Text, kAliasingLabelsAtStart[CurrentAliacing]);
  GameQuality().SetAntiAliasing(kAliasingSamples[CurrentAliacing]);
}

void Settings_Handler::SetAntialiacing() {
  // Cycles 0 to 3: from 1 it goes to 2, which shows "4x" and sets 4 samples; from 3 it returns to
  // 0 and switches off.
  CurrentAliacing = CurrentAliacing >= 3 ? 0 : CurrentAliacing + 1;
  Restart(Antialiacing_Text, "Scale");
  engine::Prefs().Set(keys::CurrentAliacing, CurrentAliacing);
  if (!InRange(CurrentAliacing, kAliasingLabelsOnPress.size())) return;  // a stored -2 and below: -1 next
  SetLabel(Antialiacing_Text, kAliasingLabelsOnPress[CurrentAliacing]);
  GameQuality().SetAntiAliasing(kAliasingSamples[CurrentAliacing]);
}

void Settings_Handler::CheckShadowSettings() {
  CurrentShadows = engine::Prefs().Get(keys::CurrentShadows);
  if (!InRange(CurrentShadows, kShadowLabels.size())) return;
  SetLabel(Shadows_Text, kShadowLabels[CurrentShadows]);
  GameQuality().SetShadows(CurrentShadows == 1);
}

void Settings_Handler::SetShadowSettings() {
  // Flips 0 and 1. A stored 5 becomes 0, while -2 becomes -1, which is stored but fails the range
  // check below, so the label and the renderer stay unchanged.
  CurrentShadows = CurrentShadows >= 1 ? 0 : CurrentShadows + 1;
  Restart(Shadows_Text, "Scale");
  engine::Prefs().Set(keys::CurrentShadows, CurrentShadows);
  if (!InRange(CurrentShadows, kShadowLabels.size())) return;
  SetLabel(Shadows_Text, kShadowLabels[CurrentShadows]);
  GameQuality().SetShadows(CurrentShadows == 1);
}

// --- control schemes ------------------------------------------------------------------------------

void Settings_Handler::ChooseScheme(Scheme chosen) {
  // Gathers what belongs to one scheme, so a single routine serves all three. The key and the
  // pictures are held by reference, so the table must not outlive this call.
  struct Part {
    Scheme scheme;
    const keys::IntKey& key;
    engine::Ref<engine::Image>& button;
    engine::Ref<engine::Image>& anim;
    engine::MobileControlScheme mobile;
  };
  // The order the previous choice is looked for in: arrows, steering, tilt, skipping the chosen one.
  Part parts[] = {
      {Scheme::Arrows, keys::Arrows, arrows_img, arrows_imgAnim, engine::MobileControlScheme::TouchButtons},
      {Scheme::Steering, keys::Steering, steering_img, steering_imgAnim, engine::MobileControlScheme::SteeringWheel},
      {Scheme::Tilt, keys::Tilt, tilt_img, tilt_imgAnim, engine::MobileControlScheme::Tilt},
  };
  engine::PrefStore& store = engine::Prefs();
  // The enum value is the index, so the table must stay in the order of Scheme.
  const Part& own = parts[static_cast<int>(chosen)];
  // Holds exactly two entries, the schemes not chosen, in table order; the lookups below count on
  // both being there.
  std::vector<const Part*> others;
  for (const Part& p : parts)
    if (p.scheme != chosen) others.push_back(&p);

  Tint(own.button, engine::Color::Green);
  for (const Part* p : others) Tint(p->button, engine::Color::White);
  engine::SetMobileControlScheme(own.mobile);
  // Set before the old keys are cleared, because those still tell which scheme was chosen last.
  // Going from steering to tilt, the others are arrows (0) and steering (1), so only steering
  // scales back in. Pressing the scheme already chosen finds both at 0 and scales both in.
  store.Set(own.key, 1);
  Restart(own.anim, "ScaleOut");
  // Scale the previous choice back in; with none found, both others.
  if (store.Get(others[0]->key) == 1)
    Restart(others[0]->anim, "ScaleIn");
  else if (store.Get(others[1]->key) == 1)
    Restart(others[1]->anim, "ScaleIn");
  else
    for (const Part* p : others) Restart(p->anim, "ScaleIn");
  // Cleared last, after the search above; from here on only the chosen key is 1.
  for (const Part* p : others) store.Set(p->key, 0);
}

void Settings_Handler::SetArrowControls() { ChooseScheme(Scheme::Arrows); }
void Settings_Handler::SetSteeringControls() { ChooseScheme(Scheme::Steering); }
void Settings_Handler::SetTiltControls() { ChooseScheme(Scheme::Tilt); }

// Applies the stored scheme without writing anything. Tilt is tested first, then steering; arrows
// are the fallback, also when no key is 1. Unlike ChooseScheme, it always scales both other
// pictures in.
void Settings_Handler::CheckControls() {
  engine::PrefStore& store = engine::Prefs();
  // Only the chosen button is tinted here; the others keep the colours the scene gave them.
  if (store.Get(keys::Tilt) == 1) {
    engine::SetMobileControlScheme(engine::MobileControlScheme::Tilt);
    Tint(tilt_img, engine::Color::Green);
    Restart(tilt_imgAnim, "ScaleOut");
    Restart(arrows_imgAnim, "ScaleIn");
    Restart(steering_imgAnim, "ScaleIn");
  } else if (store.Get(keys::Steering) == 1) {
    engine::SetMobileControlScheme(engine::MobileControlScheme::SteeringWheel);
    Tint(steering_img, engine::Color::Green);
    Restart(steering_imgAnim, "ScaleOut");
    Restart(tilt_imgAnim, "ScaleIn");
    Restart(arrows_imgAnim, "ScaleIn");
  } else {
    engine::SetMobileControlScheme(engine::MobileControlScheme::TouchButtons);
    Tint(arrows_img, engine::Color::Green);
    Restart(arrows_imgAnim, "ScaleOut");
    Restart(tilt_imgAnim, "ScaleIn");
    Restart(steering_imgAnim, "ScaleIn");
  }
}

// --- wiring ---------------------------------------------------------------------------------------

void Settings_Handler::BindHandlers(engine::HandlerTable& table) {
  // The four volume handlers take the slider's position; the rest take no argument. The strings
  // are separate from the method names, so renaming a method does not rename its entry.
  table.Add("SetVolume_General", &Settings_Handler::SetVolume_General);
  table.Add("SetVolume_Music", &Settings_Handler::SetVolume_Music);
  table.Add("SetVolume_Driving", &Settings_Handler::SetVolume_Driving);
  table.Add("SetVolume_Sfx", &Settings_Handler::SetVolume_Sfx);
  table.Add("SetQuality", &Settings_Handler::SetQuality);
  table.Add("SetAntialiacing", &Settings_Handler::SetAntialiacing);
  table.Add("SetShadowSettings", &Settings_Handler::SetShadowSettings);
  table.Add("SetArrowControls", &Settings_Handler::SetArrowControls);
  table.Add("SetSteeringControls", &Settings_Handler::SetSteeringControls);
  table.Add("SetTiltControls", &Settings_Handler::SetTiltControls);
  table.Add("CheckAllSettings", &Settings_Handler::CheckAllSettings);
}

// The mixer pointer and the static instance are not listed; Mixer() and OnStart fill those.
void Settings_Handler::ListReferences(engine::ReferenceList& refs) {
  refs.Add("GeneralVol_Slider", GeneralVol_Slider);
  refs.Add("MusicVol_Sider", MusicVol_Sider);
  refs.Add("DrivingVol_Slider", DrivingVol_Slider);
  refs.Add("SfxVol_Sider", SfxVol_Sider);
  refs.Add("GraphicsQuality_Text", GraphicsQuality_Text);
  refs.Add("Shadows_Text", Shadows_Text);
  refs.Add("Antialiacing_Text", Antialiacing_Text);
  refs.Add("arrows_img", arrows_img);
  refs.Add("steering_img", steering_img);
  refs.Add("tilt_img", tilt_img);
  refs.Add("arrows_imgAnim", arrows_imgAnim);
  refs.Add("steering_imgAnim", steering_imgAnim);
  refs.Add("tilt_imgAnim", tilt_imgAnim);
}

}  // namespace backlot
