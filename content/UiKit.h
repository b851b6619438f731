#pragma once
// The look every scene shares: one palette, a few text sizes, thumb-sized buttons, and small
// builders for canvases, panels, labels, buttons and progress bars. Canvases are laid out for
// 1920x1080 and scale with the screen.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Layout.h"

#include <concepts>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace engine {
class SceneObject;
class Image;
class Text;
class Slider;
}  // namespace engine

namespace backlot::content::ui {

using engine::Color;
using engine::Vec2;

// The one palette of every screen: orange for what to press, slate for everything it sits on.
// Texts are near-white on slate (or near-black on orange); anything drawn over the 3D world sits
// on a HudPlate, so it reads as well over a light deck as over a dark lot.
namespace palette {
inline constexpr Color Background{0.055f, 0.063f, 0.086f, 1.0f};  // deep slate behind whole screens (opaque)
inline constexpr Color Panel{0.118f, 0.133f, 0.176f, 1.0f};       // cards and panels (opaque)
inline constexpr Color Overlay{0.035f, 0.04f, 0.055f, 0.97f};     // over a full-screen advert's wait
inline constexpr Color HudPlate{0.118f, 0.133f, 0.176f, 0.82f};   // behind readouts and pads over the world
inline constexpr Color Accent{1.0f, 0.588f, 0.118f, 1.0f};        // orange: main actions, bar fill
inline constexpr Color AccentPressed{0.851f, 0.471f, 0.055f, 1.0f};
inline constexpr Color Secondary{0.204f, 0.231f, 0.298f, 1.0f};   // slate: secondary buttons
inline constexpr Color SecondaryPressed{0.157f, 0.176f, 0.231f, 1.0f};
inline constexpr Color Track{0.18f, 0.2f, 0.255f, 1.0f};          // empty part of a bar
inline constexpr Color Text{0.957f, 0.961f, 0.976f, 1.0f};
inline constexpr Color TextMuted{0.6f, 0.635f, 0.71f, 1.0f};
inline constexpr Color TextOnAccent{0.09f, 0.07f, 0.05f, 1.0f};
inline constexpr Color Highlight{0.3f, 0.8f, 1.0f, 1.0f};         // the second colour of celebrations
}  // namespace palette

// Canvas units; at 1080 lines on a phone, 130 units is about a thumb's width.
namespace text_size {
inline constexpr float Title = 132.0f;
inline constexpr float Readout = 96.0f;  // the driving screen's speed
inline constexpr float Heading = 72.0f;
inline constexpr float Button = 48.0f;
inline constexpr float Body = 40.0f;
inline constexpr float Caption = 32.0f;
}  // namespace text_size

inline constexpr Vec2 kReferenceResolution{1920.0f, 1080.0f};
inline constexpr Vec2 kButtonSize{460.0f, 140.0f};  // main actions
inline constexpr Vec2 kSmallButtonSize{260.0f, 120.0f};  // corner buttons (home, back)
inline constexpr float kCornerRadius = 28.0f;
inline constexpr float kEdgeMargin = 24.0f;     // canvas units kept between content and an advert
inline constexpr float kPanelPadding = 50.0f;   // inside a panel, around its column
inline constexpr float kPanelSpacing = 30.0f;   // between the rows of a panel

// Look hints for the renderer: rounded corners and a soft drop shadow on panels and buttons.
class PanelLook : public engine::Component {
 public:
  float cornerRadius = kCornerRadius;  // canvas units; 0: square corners
  bool dropShadow = true;
};

// Where a rectangle sits in its parent: the anchor point (fractions of the parent, 0..1), the
// offset of the rectangle's centre from it and its size, in canvas units.
struct Place {
  Vec2 anchor{0.5f, 0.5f};
  Vec2 offset{0.0f, 0.0f};
  Vec2 size{100.0f, 100.0f};
};
inline Place At(Vec2 anchor, Vec2 offset, Vec2 size) { return Place{anchor, offset, size}; }
inline Place Centered(Vec2 offset, Vec2 size) { return Place{{0.5f, 0.5f}, offset, size}; }

// A root object with a canvas at the reference resolution; higher sortOrder draws on top.
engine::SceneObject* MakeCanvas(std::string name, int sortOrder = 0);
// An object whose rectangle fills its parent.
engine::SceneObject* MakeFill(engine::SceneObject* parent, std::string name);
// A plain object with a rectangle at `place`.
engine::SceneObject* MakeRect(engine::SceneObject* parent, std::string name, const Place& place);
// A full-screen colour behind everything that follows.
engine::Image* MakeBackdrop(engine::SceneObject* parent, std::string name, Color color = palette::Background);
// A rounded card.
engine::Image* MakePanel(engine::SceneObject* parent, std::string name, const Place& place, Color color = palette::Panel);
engine::Text* MakeLabel(engine::SceneObject* parent, std::string name, std::string text, float size, const Place& place,
                        Color color = palette::Text, bool bold = false);
// A picture (a named sprite) that lets taps through.
engine::Image* MakePicture(engine::SceneObject* parent, std::string name, std::string_view sprite, const Place& place);
// Hides `object` and hands it back, for building screens that start hidden.
engine::SceneObject* Hidden(engine::SceneObject* object);
// A rounded button with a centred caption. accent: the orange main-action look.
engine::Button* MakeButton(engine::SceneObject* parent, std::string name, std::string caption, const Place& place,
                           bool accent = true);
// Layout around the adverts (platform/ui/Layout.h). Every screen puts its content under a safe
// area, which gives up the banner strips shown; blocks of content that must also clear the medium
// rectangle's box keep clear of it (they move the shortest way, staying on the screen).
engine::SceneObject* MakeSafeArea(engine::SceneObject* parent, std::string name);
engine::SafeArea* KeepClear(engine::SceneObject* object, float margin = kEdgeMargin);
// A column (top to bottom) or row (left to right) of the children added to it afterwards, centred
// on `place` (its size is ignored: the group takes the size of its shown children).
engine::LayoutGroup* MakeColumn(engine::SceneObject* parent, std::string name, const Place& place, float spacing);
engine::LayoutGroup* MakeRow(engine::SceneObject* parent, std::string name, const Place& place, float spacing);
// A card that is a column: it sizes to the buttons and labels added to it, padded; a hidden
// child leaves no gap.
engine::Image* MakeColumnPanel(engine::SceneObject* parent, std::string name, const Place& place,
                               Color color = palette::Panel);

// A bar with an orange fill over a dark track: a slider of range 0..1 at 0 that a tap cannot move.
engine::Slider* MakeProgressBar(engine::SceneObject* parent, std::string name, const Place& place);

// Wires a click to a handler of `target`: OnClick(button, controller, &Parking_Missions_Manager::Pause),
// or with the handler's arguments after it: OnClick(button, loader, &LoadingManager::LoadScene,
// "MainMenu"). The click holds a handle to the target, so once the target is destroyed a click
// does nothing. A handler of another class, or arguments of the wrong number or types, do not
// compile. A handler that playtests `call` by name stays in its component's BindHandlers too.
template <typename C, typename... P, typename... A>
  requires std::derived_from<C, engine::Component> && (sizeof...(P) == sizeof...(A)) &&
           (std::constructible_from<std::remove_cvref_t<P>, A> && ...)
void OnClick(engine::Button& button, std::type_identity_t<engine::Ref<C>> target, void (C::*handler)(P...),
             A&&... args) {
  button.onClick.AddListener([target, handler, bound = std::tuple<std::remove_cvref_t<P>...>(std::forward<A>(args)...)] {
    if (C* c = target.Get()) std::apply([c, handler](const auto&... a) { (c->*handler)(a...); }, bound);
  });
}

}  // namespace backlot::content::ui
