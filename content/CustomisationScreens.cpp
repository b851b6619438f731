/*
 * Builds the contents of the car customisation screens: pictures drawn by code, option buttons,
 * price displays and action buttons, wired to the garage controller and the purchase handler.
 * AddCustomisationScreens fills the panels the menu already has and skips those it lacks. Pictures
 * are registered by name before the widgets that use them are made. Each option's index, its price
 * and the position of its mark in the controller's list go together, so the order of the loops
 * matters. AddVehicleButtonTicks can also be called by itself, since it registers the mark's
 * picture too.
 */
#include "content/CustomisationScreens.h"

#include "content/ContentReader.h"
#include "content/UiKit.h"
#include "content/cars/CarContent.h"
#include "content/cars/Garage.h"
#include "garage/CustomizationPreviews.h"
#include "garage/Data_Handler.h"
#include "garage/Data_Info_Handler.h"
#include "garage/Garage_Customization.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/tween/PathAnimator.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "shell/Manu_Handler.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <numbers>

namespace backlot::content {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

constexpr size_t kMostOptions = kMostCustomisationOptions;

constexpr Vec2 kOptionSize{150.0f, 150.0f};
constexpr Vec2 kSwatchSize{112.0f, 112.0f};
constexpr Vec2 kActionSize{320.0f, 100.0f};
constexpr float kOptionGap = 18.0f;
constexpr float kOptionsRowY = 150.0f;  // from the bottom edge

// Both the texture's name and the name of the child object that shows it; AddVehicleButtonTicks
// finds an existing mark by it.
constexpr const char* kTick = "Tick";
constexpr const char* kClassStars[3] = {"ClassStar_C", "ClassStar_B", "ClassStar_A"};

// --- pictures ------------------------------------------------------------------------------------------

using Shape = std::function<engine::Color32(float x, float y)>;  // x right, y up, in the unit square

void Picture(engine::Textures& textures, const std::string& name, int size, Shape shape) {
  // A name already registered keeps its first picture, so building the screens again draws nothing
  // new, and a different shape under the same name is ignored.
  if (textures.Has(name)) return;
  // The shape moves into the texture's fill callback, so it must own whatever it reads;
  // WheelPicture therefore captures its wheel by value.
  auto texture = std::make_shared<engine::Texture>(name, size, size, [shape = std::move(shape)](engine::Texture& t) {
    // Each pixel is sampled at its centre: at size 64 the first x is 0.5 / 64 = 0.008 and the last
    // 63.5 / 64 = 0.992, which keeps the picture symmetric.
    for (int py = 0; py < t.Height(); ++py)
      for (int px = 0; px < t.Width(); ++px)
        t.SetPixel(px, py, shape((static_cast<float>(px) + 0.5f) / static_cast<float>(t.Width()),
                                 (static_cast<float>(py) + 0.5f) / static_cast<float>(t.Height())));
  });
  // With bilinear filtering, a repeating texture would blend the opposite edge into the border
  // pixels.
  texture->wrap = engine::TextureWrap::Clamp;
  texture->filter = engine::TextureFilter::Bilinear;
  texture->mipmaps = false;
  textures.Register(std::move(texture));
}

constexpr engine::Color32 kClear{0, 0, 0, 0};

// A wheel seen from the side: the tyre, the rim and the style's spokes or face.
Shape WheelPicture(const cars::WheelDefinition& w) {
  return [w](float x, float y) -> engine::Color32 {
    const float dx = x - 0.5f, dy = y - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;  // 1 at the tyre's edge
    // The rim as a share of the tyre's radius, the same scale as r. The tests below run from the
    // outside inwards, each taking what the ones before it left over.
    const float rim = w.rimRadius / w.radius;
    if (r > 0.98f) return kClear;
    if (r > rim) return {38, 38, 42, 255};
    // The rim's outer tenth and the hub share one light metal colour.
    if (r > rim * 0.9f || r < 0.16f) return {205, 208, 214, 255};
    const float a = std::atan2(dy, dx);
    // At least one sector: with n at 0 the phase would be 0 all round and the whole face would
    // count as spoke.
    const float n = static_cast<float>(std::max(1, w.spokes));
    // The remainder lies in -0.5 to 0.5 and fabs folds it, so both sides of a spoke look alike.
    // With 5 spokes, 72 degrees apart, the phase is 0 at 72 degrees and 0.5 at 36, midway between
    // two.
    const float phase = std::fabs(std::remainder(a * n / (2.0f * std::numbers::pi_v<float>), 1.0f));  // 0 on a spoke
    switch (w.style) {
      // Dark slots on a light face, kept to the inner 70% of the rim.
      case cars::WheelStyle::Disc: return r < rim * 0.7f && phase < 0.12f ? engine::Color32{90, 92, 98, 255} : engine::Color32{176, 180, 188, 255};
      // The blades widen towards the hub: the phase limit is 0.12 at the rim's edge and 0.5 * 0.5
      // + 0.12 = 0.37 halfway in.
      case cars::WheelStyle::Turbine: return phase < 0.5f * (1.0f - r / rim) + 0.12f ? engine::Color32{190, 194, 200, 255} : engine::Color32{28, 28, 32, 255};
      // Dark holes in a band around 55% of the rim's radius, cut only where the phase is above
      // 0.3, that is, between the spokes.
      case cars::WheelStyle::Steel: return std::fabs(r - rim * 0.55f) < 0.06f && phase > 0.3f ? engine::Color32{28, 28, 32, 255} : engine::Color32{150, 152, 158, 255};
      // Light where the phase lies between 0.04 and 0.20. As the phase is folded, that gives two
      // bars, one on each side of every spoke line.
      case cars::WheelStyle::Twin: return std::fabs(phase - 0.12f) < 0.08f ? engine::Color32{196, 200, 206, 255} : engine::Color32{28, 28, 32, 255};
      case cars::WheelStyle::Spokes:
      default: return phase < w.spokeWidth * 3.0f ? engine::Color32{200, 204, 210, 255} : engine::Color32{28, 28, 32, 255};
    }
  };
}

// A check mark on a round green face.
engine::Color32 TickPicture(float x, float y) {
  const float dx = x - 0.5f, dy = y - 0.5f;
  // A squared radius: 0.24 is a radius of about 0.49, so the disc just fits in the unit square.
  if (dx * dx + dy * dy > 0.24f) return kClear;
  // Whether a point lies within about 0.067 (the root of 0.0045) of the segment a to b. Clamping t
  // to the segment rounds the ends, so the two strokes meet without a notch. The points a and b
  // must differ, as the squared length is a divisor.
  auto near = [](float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    const float ex = px - (ax + t * vx), ey = py - (ay + t * vy);
    return ex * ex + ey * ey < 0.0045f;
  };
  if (near(x, y, 0.26f, 0.52f, 0.43f, 0.33f) || near(x, y, 0.43f, 0.33f, 0.75f, 0.70f)) return {255, 255, 255, 255};
  return {46, 170, 88, 255};
}

// `count` gold stars in a row (a class star sprite).
Shape ClassStarPicture(int count) {
  return [count](float x, float y) -> engine::Color32 {
    for (int i = 0; i < count; ++i) {
      // The centre of star i's cell: for three stars 1/6, 1/2 and 5/6.
      const float cx = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
      // x is measured in cell widths but y in picture heights, so the stars have their true shape
      // when the sprite is drawn `count` times as wide as it is high.
      const float dx = (x - cx) * static_cast<float>(count), dy = y - 0.5f;
      // The arguments are swapped on purpose: the angle is measured from straight up, so one of
      // the five points faces upwards.
      const float a = std::atan2(dx, dy);
      const float k = std::cos(5.0f * a) * 0.5f + 0.5f;  // 1 at the points
      // The outline runs from 0.2 in the notches to 0.42 at the points, less than half a cell, so
      // neighbouring stars do not touch.
      if (std::sqrt(dx * dx + dy * dy) < 0.2f + 0.22f * k) return {255, 196, 46, 255};
    }
    return kClear;
  };
}

// --- widgets ---------------------------------------------------------------------------------------------

// An option: a square button with a face (a colour or a picture) and its hidden mark.
struct Option {
  SceneObject* object;
  engine::Button* button;
  // This image sits on a child object of its own, so the mark is shown or hidden through
  // tick->Owner().
  engine::Image* tick;
};

Option MakeOption(SceneObject* row, std::string name, Vec2 size, engine::Color face, std::string sprite = {}) {
  SceneObject* o = ui::MakeRect(row, std::move(name), ui::Centered({}, size));
  o->Add<ui::PanelLook>();
  auto* plate = o->Add<engine::Image>(engine::Color::White);
  auto* button = o->Add<engine::Button>();
  button->targetGraphic = plate;
  button->normalColor = face;
  // A pressed face is darkened to 80%, for example 0.5 to 0.4, and is fully opaque whatever the
  // face's own alpha.
  button->pressedColor = engine::Color{face.r * 0.8f, face.g * 0.8f, face.b * 0.8f, 1.0f};
  // Made before the mark, so that the mark is the later child and lies over it. A caller that adds
  // children afterwards has to move the mark to the end again, as the spoiler and scoop options
  // do.
  if (!sprite.empty()) ui::MakePicture(o, "Picture", std::move(sprite), ui::Centered({}, size * 0.82f));
  engine::Image* tick = ui::MakePicture(o, kTick, kTick, ui::At({1.0f, 1.0f}, {-18.0f, -18.0f}, {48.0f, 48.0f}));
  tick->Owner()->Hide();
  return {o, button, tick};
}

// The row of a screen's options: in the screen's "Options" area when its frame has one, else
// along the bottom of `parent`.
SceneObject* OptionsRow(SceneObject* parent, std::string name) {
  if (SceneObject* area = parent->FindChild("Options"))
    return ui::MakeRow(area, std::move(name), ui::Centered({}, {}), kOptionGap)->Owner();
  SceneObject* row = ui::MakeRow(parent, std::move(name), ui::At({0.5f, 0.0f}, {0.0f, kOptionsRowY}, {}), kOptionGap)->Owner();
  ui::KeepClear(row);
  return row;
}

// One of the menu's buy, video or remove buttons, made a button in its screen's action column.
// The menu made them as named placeholders; they keep their object and name.
engine::Button* ActionButton(SceneObject* column, engine::Ref<SceneObject>& field, const char* name, std::string caption,
                             bool accent) {
  SceneObject* o = field.Get();
  if (!o) {
    o = ui::MakeRect(column, name, ui::Centered({}, kActionSize));
    // Stored back into the menu's field, so the menu refers to the new button just as it would to
    // its own placeholder.
    field = o;
  } else {
    o->SetParent(column, false);
  }
  auto* rect = o->Get<engine::UIRect>();
  // A placeholder need not have a rect yet. Anchors, pivot, position and size are then all set,
  // since it may still carry the layout of its former place.
  if (!rect) rect = o->Add<engine::UIRect>();
  rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect->pivot = {0.5f, 0.5f};
  rect->anchoredPosition = {};
  rect->sizeDelta = kActionSize;
  // An object that already has a button keeps its look, caption and visibility; `caption` and
  // `accent` have no effect on it. The caller still binds its click handler to the returned
  // button.
  if (auto* existing = o->Get<engine::Button>()) return existing;
  o->Add<ui::PanelLook>();
  auto* face = o->Add<engine::Image>(engine::Color::White);
  auto* button = o->Add<engine::Button>();
  button->targetGraphic = face;
  button->normalColor = accent ? ui::palette::Accent : ui::palette::Secondary;
  button->pressedColor = accent ? ui::palette::AccentPressed : ui::palette::SecondaryPressed;
  ui::MakeLabel(o, "Caption", std::move(caption), 34.0f, ui::Centered({}, kActionSize), accent ? ui::palette::TextOnAccent : ui::palette::Text, true);
  o->Hide();  // shown by a preview that differs from the car
  return button;
}

// The price display of a screen: a caption and the digits, which pop when a preview sets them.
engine::Text* PriceText(SceneObject* column, const char* name) {
  engine::Image* plate = ui::MakePanel(column, "PricePlate", ui::Centered({}, {kActionSize.x, 90.0f}), ui::palette::HudPlate);
  // The plate is only a display and must not catch presses.
  plate->raycastTarget = false;
  ui::MakeLabel(plate->Owner(), "Caption", "$", ui::text_size::Body, ui::At({0.0f, 0.5f}, {40.0f, 0.0f}, {50.0f, 70.0f}), ui::palette::Accent, true);
  engine::Text* price = ui::MakeLabel(plate->Owner(), name, "0", ui::text_size::Body, ui::At({0.0f, 0.5f}, {185.0f, 0.0f}, {230.0f, 70.0f}),
                              ui::palette::Text, true);
  auto* pop = price->Owner()->Add<engine::TweenAnimation>(engine::TweenAnimationKind::Scale, Vec3(1.3f, 1.3f, 1.0f), Vec3(1.0f), 0.25f,
                                                          "PriceAnimation");
  // Keeps the pop for price changes; otherwise it would also play each time the screen is shown.
  pop->playOnEnable = false;
  return price;
}

// The right-hand column of a screen: the price and the action buttons.
SceneObject* ActionColumn(SceneObject* safe) {
  // Callers add the price plate first and then the buttons, and that is their order in the column.
  SceneObject* column = ui::MakeColumn(safe, "Actions", ui::At({1.0f, 0.5f}, {-220.0f, 0.0f}, {}), 18.0f)->Owner();
  ui::KeepClear(column);
  return column;
}

// A sub-screen's safe area: the one its frame made, else a new one. A sub-screen is shown while
// the hub is hidden, so a screen still under the hub moves up beside it.
SceneObject* ScreenArea(SceneObject* panel, SceneObject* hub) {
  // Only the direct parent is compared, so a panel deeper under the hub stays where it is, and
  // without a hub nothing moves.
  if (hub && panel->Parent() == hub) panel->SetParent(hub->Parent(), false);
  if (SceneObject* safe = panel->FindChild("SafeArea")) return safe;
  return ui::MakeSafeArea(panel, "SafeArea");
}

// A colour code that cannot be read gives a white swatch instead of ending the build. The index is
// not checked here; both callers run it from 0 to kBodyColorCount - 1.
engine::Color Paint(const cars::GarageContent& content, int i) {
  try {
    return Data_Info_Handler::GetColorFromString(content.colorCodes[static_cast<size_t>(i)]);
  } catch (const std::exception&) {
    return engine::Color::White;
  }
}

template <typename T>
int PriceAt(const std::vector<T>& prices, size_t i) {
  return i < prices.size() ? static_cast<int>(prices[i]) : 0;
}

engine::AudioSource* Sound(SceneObject* parent, const char* name, std::shared_ptr<engine::AudioClip> clip) {
  auto* source = engine::Eng().CreateObject(name, parent)->Add<engine::AudioSource>();
  source->clip = std::move(clip);
  source->outputGroup = engine::Eng().GetService<engine::AudioMixers>().Main().FindGroup("Sfx");
  return source;
}

// Three idle paths round the car at the origin, each a loop of points at its own height and reach.
void AddCameraPaths(Garage_Customization& garage, SceneObject* camera) {
  struct PathShape {
    float radius, height, wobble, seconds;
    int points;
  };
  // In the order of the fields: radius, height, wobble, seconds, points.
  const PathShape shapes[] = {{6.8f, 2.3f, 0.6f, 24.0f, 8}, {5.6f, 1.4f, 0.9f, 20.0f, 6}, {7.6f, 3.2f, 0.4f, 28.0f, 10}};
  for (size_t p = 0; p < std::size(shapes); ++p) {
    const PathShape& s = shapes[p];
    SceneObject* path = engine::Eng().CreateObject(fmt::format("AnimationPaths_{}", p), garage.Owner());
    auto* animator = path->Add<engine::PathAnimator>();
    animator->target = camera;
    animator->lookAt = {0.0f, 0.7f, 0.0f};
    animator->duration = s.seconds;
    for (int i = 0; i < s.points; ++i) {
      // The points are spread evenly over one turn, and each path starts 0.6 radians further round
      // than the one before, so the paths do not all begin at the same side of the car.
      const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(s.points) + 0.6f * static_cast<float>(p);
      // Three bulges per turn: the first path's reach swings between 6.2 and 7.4. The factors 3
      // here and 2 in the height are whole numbers, so both return to their start after one turn
      // and the loop closes without a jump.
      const float reach = s.radius + s.wobble * std::sin(3.0f * a);
      // For the first path, point 0 has a = 0 and gives (6.8, 2.6, 0); point 2 has a = pi / 2 and
      // gives (0, 2.0, 6.2).
      animator->points.push_back({reach * std::cos(a), s.height + 0.3f * std::cos(2.0f * a), reach * std::sin(a)});
    }
    garage.AnimationPaths.push_back(path);
  }
}

}  // namespace


// --- the screens ----------------------------------------------------------------------------------------

void AddCustomisationScreens(Manu_Handler& menu, Garage_Customization& garage) {
  engine::Engine& e = engine::Eng();
  // Read once for the whole build: a set put in use later reaches only screens built after that.
  const CustomisationPrices& prices = LoadedCustomisationPrices();
  const cars::GarageContent& content = cars::LoadedContent();
  auto& textures = e.GetService<engine::Textures>();
  auto& clips = e.GetService<engine::AudioClips>();
  cars::EnsureGarageHolder();

  // Pictures.
  Picture(textures, kTick, 64, TickPicture);
  // The names run C, B, A, so class C gets one star, B two and A three.
  for (int c = 0; c < 3; ++c) Picture(textures, kClassStars[c], 96, ClassStarPicture(c + 1));
  // The rims list below puts the same "Picture_" name together again to find its sprite; the two
  // must stay alike.
  for (const cars::WheelDefinition& w : content.wheels) Picture(textures, "Picture_" + w.templateName, 128, WheelPicture(w));

  // What the controller lends: sounds, the tyre set, the stars, the idle paths.
  SceneObject* owner = garage.Owner();
  // Looked up again by this name further down, where the action buttons are bound to it.
  e.CreateObject("Data_Handler", owner)->Add<Data_Handler>();
  // Made without a clip, since the click and back clips are lent to the controller separately.
  garage.BtnClick_ASouce = Sound(owner, "BtnClick_ASouce", nullptr);
  garage.BtnClick_Clip = clips.Get("click");
  garage.BtnClickBack_Clip = clips.Get("click_back");
  garage.SaveDataAudio = Sound(owner, "SaveDataAudio", clips.Get("save"));
  garage.NotEnoughCashAudio = Sound(owner, "NotEnoughCashAudio", clips.Get("error"));
  garage.tireMaterial = e.GetService<engine::Materials>().GetOrCreate(cars::kTyreMaterial);
  // Two lists filled in step: entry i of each belongs to tyre option i, whose Tire_index is set
  // from the same catalogue order.
  for (const cars::TirePattern& p : content.tires) {
    garage.TireTextures.push_back(textures.Get(p.pattern));
    garage.TireNormalMap.push_back(textures.Get(p.normalMap));
  }
  for (const char* star : kClassStars) garage.Stars.emplace_back(star);
  // Without a camera there is nothing to move, so no idle paths are made.
  if (SceneObject* camera = menu.RendererCam.Get()) AddCameraPaths(garage, camera);

  engine::Ref<Data_Handler> purchases = owner->FindChild("Data_Handler")->Get<Data_Handler>();
  engine::Ref<Garage_Customization> controller(&garage);
  SceneObject* hub = menu.CustomizationPanel.Get();

  // Paint: the nine colours of the catalogue.
  if (SceneObject* panel = menu.Paint_CustomizePanel.Get()) {
    SceneObject* safe = ScreenArea(panel, hub);
    SceneObject* row = OptionsRow(safe, "Paints");
    for (int i = 0; i < kBodyColorCount; ++i) {
      Option o = MakeOption(row, fmt::format("ApplyBodyPaint_{}", i), kSwatchSize, Paint(content, i));
      auto* paint = o.object->Add<ApplyBodyPaint>();
      // The loop index becomes the PaintType, so the order of the colour codes has to follow the
      // values of that enumeration.
      paint->paintType = static_cast<PaintType>(i);
      paint->Price = prices.paint;
      // The component is given its button, and no tick handler is bound here, unlike the vinyl and
      // tyre options.
      paint->btn = o.button;
      garage.AllColorBtn_Tick.push_back(o.tick);
    }
    SceneObject* column = ActionColumn(safe);
    garage.ShowColorsPrice_Txt = PriceText(column, "ShowColorsPrice_Txt");
    ui::OnClick(*ActionButton(column, menu.SaveColorData_Btn, "SaveColorData_Btn", "BUY", true), purchases, &Data_Handler::SaveColorData);
    ui::OnClick(*ActionButton(column, menu.UnlockPaintReward_btn, "UnlockPaintReward_btn", "WATCH VIDEO", false), purchases,
                &Data_Handler::SavePaintWithReward);
  }

  // Vinyls: the shown car's own, as many buttons as it has.
  if (SceneObject* panel = menu.Vinyl_CustomizePanel.Get()) {
    SceneObject* safe = ScreenArea(panel, hub);
    SceneObject* row = OptionsRow(safe, "Vinyls");
    auto* list = row->Add<CarOptionButtons>();
    list->kind = CarOptionButtons::Kind::Vinyls;
    // One button for each price in the file; the list component receives all of them, to fit them
    // to the shown car.
    for (size_t i = 0; i < prices.vinyls.size(); ++i) {
      Option o = MakeOption(row, fmt::format("ApplyBodyVisuals_{}", i), kOptionSize, engine::Color::White, "vinyl");
      auto* vinyl = o.object->Add<ApplyBodyVisuals>();
      vinyl->Vinyls_index = static_cast<int>(i);
      vinyl->Price = prices.vinyls[i];
      vinyl->btn = o.button;
      // The index is bound to the click, so the controller can tell which entry of its tick list
      // was chosen.
      ui::OnClick(*o.button, controller, &Garage_Customization::ApplyVisualsTickImage, static_cast<int>(i));
      garage.AllVisualsBtn_Tick.push_back(o.tick);
      list->buttons.push_back(o.object);
      // Pushed in step with the buttons: pictures[i] belongs to buttons[i]. The child exists
      // because MakeOption was given a sprite name.
      list->pictures.push_back(o.object->FindChild("Picture"));
    }
    SceneObject* column = ActionColumn(safe);
    garage.ShowVinylsPrice_Txt = PriceText(column, "ShowVinylsPrice_Txt");
    ui::OnClick(*ActionButton(column, menu.SaveVinylsData_Btn, "SaveVinylsData_Btn", "BUY", true), purchases, &Data_Handler::SaveVinylsData);
    ui::OnClick(*ActionButton(column, menu.UnlockVinylsReward_btn, "UnlockVinylsReward_btn", "WATCH VIDEO", false), purchases,
                &Data_Handler::SaveVinylsWithReward);
  }

  // Tyres: the tread patterns, and the width slider over its four marks.
  if (SceneObject* panel = menu.Tire_CustomizePanel.Get()) {
    SceneObject* safe = ScreenArea(panel, hub);
    SceneObject* row = OptionsRow(safe, "Tires");
    // Stops at the shorter list, as an option needs both a price and a pattern: 4 prices and 6
    // patterns make 4 options.
    for (size_t i = 0; i < prices.tires.size() && i < content.tires.size(); ++i) {
      Option o = MakeOption(row, fmt::format("ApplyTire_{}", i), kOptionSize, engine::Color::White, content.tires[i].pattern);
      auto* tire = o.object->Add<ApplyTire>();
      tire->Tire_index = static_cast<int>(i);
      tire->Price = prices.tires[i];
      tire->btn = o.button;
      ui::OnClick(*o.button, controller, &Garage_Customization::ApplyTiresTickImage, static_cast<int>(i));
      garage.AllTiresBtn_Tick.push_back(o.tick);
    }
    constexpr Vec2 kTrack{600.0f, 30.0f};
    // The block is 80 wider than the track, 40 on each side, which leaves room for half of the
    // 56-wide handle at either end.
    SceneObject* widthBlock = ui::MakeRect(safe, "TireWidth", ui::At({0.5f, 0.0f}, {0.0f, 330.0f}, {kTrack.x + 80.0f, 150.0f}));
    ui::KeepClear(widthBlock);
    ui::MakeLabel(widthBlock, "Caption", "WIDTH", ui::text_size::Caption, ui::At({0.5f, 1.0f}, {0.0f, -18.0f}, {300.0f, 40.0f}),
          ui::palette::TextMuted, true);
    SceneObject* track = ui::MakeRect(widthBlock, "TireWidthSlider", ui::Centered({0.0f, -20.0f}, kTrack));
    // Half the track's height, so its ends are fully round; the handle's 28 is likewise half of 56
    // and makes it a circle.
    track->Add<ui::PanelLook>()->cornerRadius = kTrack.y * 0.5f;
    track->Add<engine::Image>(ui::palette::Track);
    SceneObject* fill = ui::MakeFill(track, "Fill");
    // Neither the fill nor the handle catches presses, so they land on the track, which carries
    // the slider.
    fill->Add<engine::Image>(ui::palette::Accent)->raycastTarget = false;
    SceneObject* handle = ui::MakeRect(track, "Handle", ui::Centered({}, {56.0f, 56.0f}));
    handle->Add<ui::PanelLook>()->cornerRadius = 28.0f;
    handle->Add<engine::Image>(ui::palette::Text)->raycastTarget = false;
    auto* slider = track->Add<engine::Slider>();
    // Whole steps from 0 to 3 give four stops, the number of width prices the parser insists on.
    slider->SetRange(0.0f, 3.0f);
    slider->SetWholeNumbers(true);
    // Set without notice, so that building the screen does not count as the player choosing a
    // width.
    slider->SetValueWithoutNotify(0.0f);
    slider->fillRect = fill->Get<engine::UIRect>();
    slider->handleRect = handle->Get<engine::UIRect>();
    // The value was set before the slider knew its fill and handle, so they have to be placed once
    // by hand.
    slider->UpdateVisuals();
    garage.TireWidthSlider = slider;
    auto* width = track->Add<ApplyTireWidth>();
    width->slider = slider;
    width->Prices = prices.tireWidths;
    for (int level = 0; level < 4; ++level) {
      // Divided by 3, the number of gaps, not 4: the marks stand at -300, -100, 100 and 300, above
      // the slider's stops, because block and track share the same centre.
      const float x = (static_cast<float>(level) / 3.0f - 0.5f) * kTrack.x;
      SceneObject* mark = ui::MakePicture(widthBlock, fmt::format("TireWidthSelections_{}", level), kTick,
                                    ui::Centered({x, 40.0f}, {40.0f, 40.0f}))->Owner();
      mark->Hide();
      // This list takes the objects themselves, where the tick lists of the options take images.
      garage.TireWidthSelections.push_back(mark);
    }
    SceneObject* column = ActionColumn(safe);
    garage.ShowTirePrice_Txt = PriceText(column, "ShowTirePrice_Txt");
    ui::OnClick(*ActionButton(column, menu.SaveTiresData_Btn, "SaveTiresData_Btn", "BUY", true), purchases, &Data_Handler::SaveTiresData);
    ui::OnClick(*ActionButton(column, menu.UnlockTiresReward_btn, "UnlockTiresReward_btn", "WATCH VIDEO", false), purchases,
                &Data_Handler::SaveTiresWithReward);
  }

  // Rims: the six wheels in one list, the nine rim colours in the other.
  if (SceneObject* panel = menu.Rims_CustomizePanel.Get()) {
    SceneObject* safe = ScreenArea(panel, hub);
    SceneObject* models = menu.ChangeRims_Bottom.Get();
    SceneObject* colours = menu.ChangeRimsColor_Bottom.Get();
    // Both lists move into this screen's safe area and share one action column. Either may be
    // missing; the other is still filled.
    if (models) models->SetParent(safe, false);
    if (colours) colours->SetParent(safe, false);
    if (models) {
      SceneObject* row = OptionsRow(models, "Rims");
      // Limited to kMostOptions because the wheels come from the car catalogue, which the price
      // parser's upper limit does not cover.
      for (size_t i = 0; i < content.wheels.size() && i < kMostOptions; ++i) {
        const cars::WheelDefinition& w = content.wheels[i];
        Option o = MakeOption(row, fmt::format("ApplyWheels_{}", i), kOptionSize, ui::palette::Secondary, "Picture_" + w.templateName);
        auto* rim = o.object->Add<ApplyWheels>();
        rim->wheel_index = static_cast<int>(i);
        // A rim's price comes with its wheel definition; the price file has no list for rims.
        rim->Price = w.price;
        rim->btn = o.button;
        garage.AllRimsBtn_Tick.push_back(o.tick);
      }
    }
    if (colours) {
      SceneObject* row = OptionsRow(colours, "RimColors");
      for (int i = 0; i < kBodyColorCount; ++i) {
        Option o = MakeOption(row, fmt::format("ApplyRimPaint_{}", i), kSwatchSize, Paint(content, i));
        auto* paint = o.object->Add<ApplyRimPaint>();
        paint->paintType = static_cast<PaintType>(i);
        // No price is set: the price file names none for rim colours.
        paint->btn = o.button;
        garage.AllRimColorBtn_Tick.push_back(o.tick);
      }
    }
    SceneObject* column = ActionColumn(safe);
    garage.ShowRimsPrice_Txt = PriceText(column, "ShowRimsPrice_Txt");
    ui::OnClick(*ActionButton(column, menu.SaveRimsData_Btn, "SaveRimsData_Btn", "BUY", true), purchases, &Data_Handler::SaveWheelsData);
    ui::OnClick(*ActionButton(column, menu.UnlockRimsReward_btn, "UnlockRimsReward_btn", "WATCH VIDEO", false), purchases,
                &Data_Handler::SaveWheelWithReward);
  }

  // Spoilers and scoops: the shown car's models; buy or remove, no video.
  auto parts = [&](SceneObject* panel, const char* rowName, const char* optionName,
                   const std::vector<int>& partPrices, bool spoiler) {
    // Serves both kinds of part. `spoiler` picks the option component, the tick list, the price
    // text and the action buttons, so a change to one branch usually needs its twin in the other.
    if (!panel) return;
    SceneObject* safe = ScreenArea(panel, hub);
    SceneObject* row = OptionsRow(safe, rowName);
    auto* list = row->Add<CarOptionButtons>();
    list->kind = spoiler ? CarOptionButtons::Kind::Spoilers : CarOptionButtons::Kind::Skoopers;
    for (size_t i = 0; i < partPrices.size(); ++i) {
      Option o = MakeOption(row, fmt::format("{}_{}", optionName, i), kOptionSize, ui::palette::Secondary);
      // Players count from 1 while the index starts at 0: option 0 shows "1". No picture is asked
      // for, so the number is the option's face.
      ui::MakeLabel(o.object, "Number", std::to_string(i + 1), ui::text_size::Heading, ui::Centered({}, kOptionSize), ui::palette::Text, true);
      // Needed because the label was added after MakeOption had placed the mark, and would
      // otherwise cover it.
      o.tick->Owner()->SetSiblingIndex(o.object->ChildCount() - 1);  // the mark over the number
      if (spoiler) {
        auto* p = o.object->Add<ApplySpoiler>();
        p->spoiler_index = static_cast<int>(i);
        p->Price = partPrices[i];
        p->btn = o.button;
        ui::OnClick(*o.button, controller, &Garage_Customization::ApplySpoilerTickImage, static_cast<int>(i));
        garage.AllSpoilerBtn_Tick.push_back(o.tick);
      } else {
        auto* p = o.object->Add<ApplySkoopers>();
        p->skooper_index = static_cast<int>(i);
        p->Price = partPrices[i];
        p->btn = o.button;
        ui::OnClick(*o.button, controller, &Garage_Customization::ApplySkooperTickImage, static_cast<int>(i));
        garage.AllSkooperBtn_Tick.push_back(o.tick);
      }
      // Only buttons are listed; these options have no picture child to pass on, unlike the
      // vinyls.
      list->buttons.push_back(o.object);
    }
    SceneObject* column = ActionColumn(safe);
    if (spoiler) {
      garage.ShowSpoilersPrice_Txt = PriceText(column, "ShowSpoilersPrice_Txt");
      ui::OnClick(*ActionButton(column, menu.SaveSpoilersData_Btn, "SaveSpoilersData_Btn", "BUY", true), purchases,
                  &Data_Handler::SaveSpoilersData);
      ui::OnClick(*ActionButton(column, menu.RemoveSpoilersData_Btn, "RemoveSpoilersData_Btn", "REMOVE", false), purchases,
                  &Data_Handler::RemoveSpoilers);
    } else {
      garage.ShowSkoopersPrice_Txt = PriceText(column, "ShowSkoopersPrice_Txt");
      ui::OnClick(*ActionButton(column, menu.SaveSkoopersData_Btn, "SaveSkoopersData_Btn", "BUY", true), purchases,
                  &Data_Handler::SaveSkoopersData);
      ui::OnClick(*ActionButton(column, menu.RemoveSkoopersData_Btn, "RemoveSkoopersData_Btn", "REMOVE", false), purchases,
                  &Data_Handler::RemoveSkoopers);
    }
  };
  parts(menu.Spoiler_CustomizePanel.Get(), "Spoilers", "ApplySpoiler", prices.spoilers, true);
  parts(menu.Skooper_CustomizePanel.Get(), "Skoopers", "ApplySkoopers", prices.scoops, false);

  // Smoke: no options; only its screen, so it opens beside the hub like the others.
  if (SceneObject* panel = menu.Smoke_CustomizePanel.Get()) ScreenArea(panel, hub);

  // The car list's marks, when the garage's car list is there: each list button moves the mark.
  if (SceneObject* screens = menu.GarageScreens.Get()) {
    std::vector<SceneObject*> carButtons;
    for (size_t i = 0;; ++i) {
      SceneObject* b = screens->FindDescendant(fmt::format("SelectVehicle_{}", i));
      // The first missing number ends the search, so a button's position in the list equals the
      // number in its name. If SelectVehicle_3 is absent, SelectVehicle_4 is not looked for.
      if (!b) break;
      // Added even when it has no Button component, so the positions stay in step with the vehicle
      // numbers.
      carButtons.push_back(b);
      if (auto* button = b->Get<engine::Button>())
        ui::OnClick(*button, controller, &Garage_Customization::ApplyVehicleButtonTick, static_cast<int>(i));
    }
    // Skipped for an empty list, as the call would clear the marks the controller already has.
    if (!carButtons.empty()) AddVehicleButtonTicks(garage, carButtons);
  }
}

// May run again for the same buttons: the controller's list is rebuilt from nothing, while a mark
// already on a button is found by name and reused, not doubled.
void AddVehicleButtonTicks(Garage_Customization& garage, const std::vector<SceneObject*>& carButtons) {
  Picture(engine::Eng().GetService<engine::Textures>(), kTick, 64, TickPicture);
  garage.VehicleButtonTicks.clear();
  for (SceneObject* button : carButtons) {
    // A null button leaves a null entry instead of being dropped, so entry i still belongs to
    // button i; whoever reads the list has to expect nulls.
    SceneObject* tick = button ? button->FindChild(kTick) : nullptr;
    if (button && !tick) {
      tick = ui::MakePicture(button, kTick, kTick, ui::At({1.0f, 1.0f}, {-22.0f, -22.0f}, {48.0f, 48.0f}))->Owner();
      // Only a new mark starts hidden; a reused one stays as visible as it was.
      tick->Hide();
    }
    garage.VehicleButtonTicks.push_back(tick);
  }
}

}  // namespace backlot::content
