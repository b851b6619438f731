/*
 * Builds the settings card and connects its controls to one Settings_Handler. The handler is made
 * first, because the sliders, labels, tiles and plates are then stored in its fields and their
 * events call its setters. The small builders at the top make one kind of control at a time, and
 * AddSettingsContent places them in two columns around the card's centre. BuildSettingsTest shows
 * the same content in a scene of its own, with a button that leads to a driving scene.
 */
#include "content/SettingsPanel.h"

#include "content/LoaderPanel.h"
#include "content/Scenes.h"
#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "settings/FrameMonitors.h"
#include "settings/Settings_Handler.h"
#include "shell/LoadingManager.h"

#include <string>

namespace backlot::content {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using ui::Centered;

namespace {

constexpr Vec2 kCardSize{1400.0f, 820.0f};
constexpr float kLeftEdge = -640.0f, kRightEdge = 40.0f;  // where the two columns begin, 60 units in from the card's edge
constexpr Vec2 kSchemeTile{150.0f, 110.0f};
constexpr engine::Color kIconInk{0.118f, 0.133f, 0.176f, 1.0f};  // the icons on the light tiles

// `at` is the middle of the box, so text that should begin at a column's edge needs half its width
// added: a 400 wide heading at kLeftEdge + 200 begins at -640.
engine::Text* Caption(SceneObject* parent, std::string name, std::string text, Vec2 at, Vec2 size,
                      float textSize = ui::text_size::Body, engine::Color color = ui::palette::Text) {
  engine::Text* label = ui::MakeLabel(parent, std::move(name), std::move(text), textSize, Centered(at, size), color);
  label->alignment = engine::TextAlignment::MiddleLeft;
  return label;
}

// A volume slider of the game's range (0.0001 is -80 dB, silence) with a pill track, an orange
// fill and a round handle.
engine::Slider* VolumeSlider(SceneObject* parent, std::string name, Vec2 at, float sceneValue) {
  const Vec2 size{380.0f, 30.0f};
  SceneObject* object = ui::MakeRect(parent, std::move(name), Centered(at, size));
  auto* look = object->Add<ui::PanelLook>();
  look->cornerRadius = size.y * 0.5f;
  look->dropShadow = false;
  object->Add<engine::Image>(ui::palette::Track);
  SceneObject* fill = ui::MakeFill(object, "Fill");
  auto* fillLook = fill->Add<ui::PanelLook>();
  fillLook->cornerRadius = size.y * 0.5f;
  fillLook->dropShadow = false;
  // Fill and handle take no pointer hits, so a press over the track reaches the image on the
  // slider's own object.
  fill->Add<engine::Image>(ui::palette::Accent)->raycastTarget = false;
  SceneObject* handle = ui::MakeRect(object, "Handle", Centered({}, {60.0f, 60.0f}));
  handle->Add<ui::PanelLook>()->cornerRadius = 30.0f;
  handle->Add<engine::Image>(ui::palette::Text)->raycastTarget = false;

  auto* slider = object->Add<engine::Slider>();
  // The range is set before the value, so that the value is held against the slider's real limits.
  slider->SetRange(0.0001f, 1.0f);
  slider->SetValueWithoutNotify(sceneValue);
  slider->fillRect = fill->Get<engine::UIRect>();
  slider->handleRect = handle->Get<engine::UIRect>();
  // The value was set before the fill and handle were known, so they are brought into line with it
  // here.
  slider->UpdateVisuals();
  return slider;
}

// The "Scale" pulse of a cycling button's label.
void AddPulse(SceneObject* label) {
  auto* pulse = label->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(1.25f), Vec3(1.0f), 0.25f, "Scale");
  // Opening the panel must not set the pulse off; it waits to be started, then shrinks the label
  // from 1.25 to its normal size.
  pulse->playOnEnable = false;
}

// A cycling button: a caption on the left, the button on the right whose label is `labelName`.
engine::Button* CyclingButton(SceneObject* card, std::string name, std::string caption, std::string labelName, float y,
                              engine::Ref<engine::Text>& label) {
  // Narrower than the gap, so the label's pulse (a quarter larger at first) stays clear of it.
  Caption(card, name + "_Caption", std::move(caption), {kRightEdge + 125.0f, y}, {250.0f, 70.0f});
  // `name` is moved from only now, after the caption's name was made from it. The caption spans x
  // 40 to 290 and the button 360 to 640. Even a label as wide as the button, 350 units at the
  // pulse's start, reaches from 325 to 675, clear of the caption and inside the card's edge at
  // 700.
  engine::Button* button = ui::MakeButton(card, std::move(name), "", Centered({kRightEdge + 460.0f, y}, {280.0f, 100.0f}), false);
  // The button's own label child is renamed to `labelName` and handed back through `label`.
  // Without such a child, `label` stays as it was and there is no pulse.
  if (SceneObject* text = button->Owner()->FindChild("Caption")) {
    text->SetName(std::move(labelName));
    text->Get<engine::Text>()->fontSize = ui::text_size::Body;
    label = text->Get<engine::Text>();
    AddPulse(text);
  }
  return button;
}

// Icons drawn from rounded rectangles and glyphs, in the tile's ink.
engine::Image* Shape(SceneObject* parent, std::string name, Vec2 at, Vec2 size, float radius, engine::Color color) {
  SceneObject* o = ui::MakeRect(parent, std::move(name), Centered(at, size));
  auto* look = o->Add<ui::PanelLook>();
  look->cornerRadius = radius;
  look->dropShadow = false;
  auto* image = o->Add<engine::Image>(color);
  // Icon parts lie over the tile's button, so they must let presses through to it.
  image->raycastTarget = false;
  return image;
}

void Glyph(SceneObject* parent, std::string name, std::string text, Vec2 at, Vec2 size) {
  ui::MakeLabel(parent, std::move(name), std::move(text), ui::text_size::Heading, Centered(at, size), kIconInk, true);
}

void DrawArrows(SceneObject* tile) {
  Glyph(tile, "LeftArrow", "\u25C0", {-34.0f, 0.0f}, {60.0f, 80.0f});
  Glyph(tile, "RightArrow", "\u25B6", {34.0f, 0.0f}, {60.0f, 80.0f});
}

void DrawSteeringWheel(SceneObject* tile) {
  // The order matters, as later shapes cover earlier ones. The white face, 62 across on a 90 disc,
  // leaves a rim 14 wide. The cross spoke is 70 long, so it runs 4 units into the rim on both
  // sides; the lower spoke reaches down to -35, also 4 past the face's edge at -31.
  Shape(tile, "Rim", {}, {90.0f, 90.0f}, 45.0f, kIconInk);
  Shape(tile, "Face", {}, {62.0f, 62.0f}, 31.0f, engine::Color::White);
  Shape(tile, "CrossSpoke", {}, {70.0f, 12.0f}, 6.0f, kIconInk);
  Shape(tile, "LowerSpoke", {0.0f, -18.0f}, {12.0f, 34.0f}, 6.0f, kIconInk);
  Shape(tile, "Hub", {}, {26.0f, 26.0f}, 13.0f, kIconInk);
}

void DrawTilt(SceneObject* tile) {
  Shape(tile, "Phone", {-22.0f, 0.0f}, {52.0f, 88.0f}, 10.0f, kIconInk);
  // Raised by 2, the screen leaves 10 units of the phone above it and 14 below, with 7 at either
  // side.
  Shape(tile, "PhoneScreen", {-22.0f, 2.0f}, {38.0f, 64.0f}, 4.0f, engine::Color::White);
  Glyph(tile, "TiltArrow", "\u21BB", {36.0f, 0.0f}, {60.0f, 80.0f});
}

// One control-scheme choice: the `<field>Anim` plate behind (scaled out while chosen), the tile
// button `<field>` with its icon, and a caption below.
engine::Button* SchemeChoice(SceneObject* card, const std::string& field, std::string caption, float x,
                             void (*draw)(SceneObject*), engine::Ref<engine::Image>& tile,
                             engine::Ref<engine::Image>& plate) {
  const float y = -280.0f;
  // Made before the tile so that it lies behind it. It is 28 units larger both ways, so 14 show on
  // every side when it is fully scaled out.
  engine::Image* anim = Shape(card, field + "Anim", {x, y}, kSchemeTile + Vec2(28.0f, 28.0f), ui::kCornerRadius + 8.0f,
                              ui::palette::Accent);
  // Starts at no width or height, so no scheme looks chosen until its plate is scaled out.
  anim->Owner()->GetTransform().SetLocalScale(Vec3(0.0f, 0.0f, 1.0f));
  // Two tweens of the same kind share this object and are told apart by their ids: "ScaleOut"
  // grows the plate from nothing to full size, "ScaleIn" shrinks it back. Neither may run on
  // enable, or the plates would move whenever the panel opens.
  auto* out = anim->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(0.0f, 0.0f, 1.0f), Vec3(1.0f), 0.25f, "ScaleOut");
  out->playOnEnable = false;
  auto* in = anim->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(1.0f), Vec3(0.0f, 0.0f, 1.0f), 0.2f, "ScaleIn");
  in->playOnEnable = false;
  plate = anim;

  SceneObject* object = ui::MakeRect(card, field, Centered({x, y}, kSchemeTile));
  object->Add<ui::PanelLook>()->dropShadow = false;
  auto* face = object->Add<engine::Image>(engine::Color::White);
  auto* button = object->Add<engine::Button>();
  button->targetGraphic = face;
  draw(object);
  tile = face;
  // A child of the card, not of the tile. Its top is at -346, 11 below the tile's lower edge at
  // -335, and its bottom at -390 stays inside the card, which ends at -410.
  ui::MakeLabel(card, field + "_Caption", std::move(caption), ui::text_size::Caption, Centered({x, y - 88.0f}, {200.0f, 44.0f}),
                ui::palette::TextMuted);
  return button;
}

}  // namespace

void AddSettingsContent(SceneObject* settingsPanel) {
  engine::Engine& e = engine::Eng();
  engine::Image* cardImage = ui::MakePanel(settingsPanel, "SettingsCard", Centered({0.0f, 0.0f}, kCardSize));
  SceneObject* card = cardImage->Owner();
  ui::MakeLabel(card, "SettingsTitle", "SETTINGS", ui::text_size::Heading, Centered({0.0f, 340.0f}, {800.0f, 100.0f}),
                ui::palette::Text, true);

  auto* handler = e.CreateObject("Settings_Handler", card)->Add<Settings_Handler>();
  // The listeners hold this reference instead of the bare pointer, so the volume listeners can
  // check that the handler still exists before calling it.
  engine::Ref<Settings_Handler> target(handler);

  // Sound: the scene values are the first-run volumes.
  Caption(card, "SoundHeading", "SOUND", {kLeftEdge + 200.0f, 260.0f}, {400.0f, 60.0f}, ui::text_size::Body,
          ui::palette::TextMuted);
  // One row per volume: the slider's object name, its caption, its first value, the handler's
  // setter and the handler's field that receives the slider. Pointers to members let a single loop
  // wire them all.
  struct Channel {
    const char* slider;
    const char* caption;
    float sceneValue;
    void (Settings_Handler::*setter)(float);
    engine::Ref<engine::Slider> Settings_Handler::*field;
  };
  const Channel channels[] = {
      {"GeneralVol_Slider", "General", 1.0f, &Settings_Handler::SetVolume_General, &Settings_Handler::GeneralVol_Slider},
      {"MusicVol_Sider", "Music", 0.5f, &Settings_Handler::SetVolume_Music, &Settings_Handler::MusicVol_Sider},
      {"DrivingVol_Slider", "Driving", 0.75f, &Settings_Handler::SetVolume_Driving, &Settings_Handler::DrivingVol_Slider},
      {"SfxVol_Sider", "Effects", 0.875f, &Settings_Handler::SetVolume_Sfx, &Settings_Handler::SfxVol_Sider},
  };
  // Four rows 95 apart, at 175, 80, -15 and -110. The last handle ends at -140, just above the
  // CONTROLS heading, whose box begins at -155; a fifth row would run into it.
  float y = 175.0f;
  for (const Channel& c : channels) {
    Caption(card, std::string(c.slider) + "_Caption", c.caption, {kLeftEdge + 100.0f, y}, {200.0f, 70.0f});
    engine::Slider* slider = VolumeSlider(card, c.slider, {kLeftEdge + 410.0f, y}, c.sceneValue);
    // The setter is copied into the listener because `channels` is gone once this function
    // returns. The listener is added after VolumeSlider has set the first value, so building the
    // panel changes no volume.
    slider->onValueChanged.AddListener([target, setter = c.setter](float v) {
      if (Settings_Handler* h = target.Get()) (h->*setter)(v);
    });
    handler->*c.field = slider;
    y -= 95.0f;
  }

  // Graphics: each button cycles its choice and shows it on its label.
  Caption(card, "GraphicsHeading", "GRAPHICS", {kRightEdge + 200.0f, 260.0f}, {400.0f, 60.0f}, ui::text_size::Body,
          ui::palette::TextMuted);
  // CyclingButton fills the handler's label field through its last argument and returns the button
  // to wire. Rows are 120 apart and buttons 100 tall, which leaves 20 between them.
  ui::OnClick(*CyclingButton(card, "SetQuality", "Quality", "GraphicsQuality_Text", 175.0f, handler->GraphicsQuality_Text),
              target, &Settings_Handler::SetQuality);
  ui::OnClick(*CyclingButton(card, "SetAntialiacing", "Anti-aliasing", "Antialiacing_Text", 55.0f, handler->Antialiacing_Text),
              target, &Settings_Handler::SetAntialiacing);
  ui::OnClick(*CyclingButton(card, "SetShadowSettings", "Shadows", "Shadows_Text", -65.0f, handler->Shadows_Text),
              target, &Settings_Handler::SetShadowSettings);

  // Controls: the chosen scheme's tile is green, with the orange plate scaled out behind it.
  Caption(card, "ControlsHeading", "CONTROLS", {kLeftEdge + 200.0f, -185.0f}, {400.0f, 60.0f}, ui::text_size::Body,
          ui::palette::TextMuted);
  // Tiles stand 210 apart, at x -560, -350 and -140. Their plates are 178 wide, so 32 units stay
  // free between neighbours even when two are out at once during a change.
  ui::OnClick(*SchemeChoice(card, "arrows_img", "ARROWS", kLeftEdge + 80.0f, DrawArrows, handler->arrows_img, handler->arrows_imgAnim),
              target, &Settings_Handler::SetArrowControls);
  ui::OnClick(*SchemeChoice(card, "steering_img", "WHEEL", kLeftEdge + 290.0f, DrawSteeringWheel, handler->steering_img,
                            handler->steering_imgAnim),
              target, &Settings_Handler::SetSteeringControls);
  ui::OnClick(*SchemeChoice(card, "tilt_img", "TILT", kLeftEdge + 500.0f, DrawTilt, handler->tilt_img, handler->tilt_imgAnim),
              target, &Settings_Handler::SetTiltControls);

  // The level the engine is on now, whoever chose it.
  engine::Text* level = Caption(card, "QualityDetector", "", {kRightEdge + 300.0f, -280.0f}, {600.0f, 70.0f}, ui::text_size::Body,
                                ui::palette::TextMuted);
  level->Owner()->Add<QualityDetector>();
}

void BuildSettingsTest(engine::Scene&) {
  SceneObject* canvas = ui::MakeCanvas("SettingsTestCanvas");
  // The backdrop hangs on the canvas and the controls on the safe area, so the background is not
  // cut to the safe area.
  ui::MakeBackdrop(canvas, "Background");
  SceneObject* area = ui::MakeSafeArea(canvas, "SafeArea");
  SceneObject* panel = ui::MakeFill(area, "Settings_Panel");
  AddSettingsContent(panel);
  // To a driving scene, to see the chosen scheme on its controls.
  engine::Button* drive = ui::MakeButton(area, "GoToParking", "DRIVE", ui::At({1.0f, 1.0f}, {-150.0f, -70.0f}, {240.0f, 100.0f}));
  // The loader must exist before the button is wired, since the click holds a reference to it
  // along with the scene's name.
  LoadingManager& loader = AddLoader();
  ui::OnClick(*drive, engine::Ref<LoadingManager>(&loader), &LoadingManager::LoadScene, std::string(kParkingScene));
}

}  // namespace backlot::content
