/*
 * Builds the widgets of the game's screens by stacking components on freshly created scene
 * objects. The builders are layered: MakeFill and MakeRect create an object with its rectangle,
 * the panel, label, picture and button builders add graphics to that, and the column, row and card
 * builders add a layout group on top. Those that make a graphic or control return that component
 * rather than its object, so callers reach the object through Owner(). No state is kept here; what
 * is built hangs under the parent passed in, and only MakeCanvas creates a root.
 */
#include "content/UiKit.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UIRect.h"

#include <utility>

namespace backlot::content::ui {

namespace {

// Both anchors are the same point, so the rectangle does not stretch with its parent and sizeDelta
// is its full size. The centred pivot makes `offset` the distance from the anchor to the
// rectangle's middle, as Place promises.
engine::UIRect* AddRect(engine::SceneObject* object, const Place& place) {
  auto* rect = object->Add<engine::UIRect>();
  rect->SetAnchors(place.anchor, place.anchor);
  rect->pivot = Vec2(0.5f, 0.5f);
  rect->anchoredPosition = place.offset;
  rect->sizeDelta = place.size;
  return rect;
}

}  // namespace

engine::SceneObject* MakeCanvas(std::string name, int sortOrder) {
  engine::SceneObject* root = engine::Eng().CreateObject(std::move(name));
  auto* canvas = root->Add<engine::Canvas>();
  canvas->referenceResolution = kReferenceResolution;
  canvas->matchWidthOrHeight = 0.5f;  // phones vary in both directions
  canvas->sortOrder = sortOrder;
  root->Add<engine::UIRect>()->Stretch();
  return root;
}

engine::SceneObject* MakeFill(engine::SceneObject* parent, std::string name) {
  engine::SceneObject* object = engine::Eng().CreateObject(std::move(name), parent);
  object->Add<engine::UIRect>()->Stretch();
  return object;
}

engine::SceneObject* MakeRect(engine::SceneObject* parent, std::string name, const Place& place) {
  engine::SceneObject* object = engine::Eng().CreateObject(std::move(name), parent);
  AddRect(object, place);
  return object;
}

engine::Image* MakeBackdrop(engine::SceneObject* parent, std::string name, Color color) {
  engine::SceneObject* object = MakeFill(parent, std::move(name));
  return object->Add<engine::Image>(color);
}

engine::Image* MakePanel(engine::SceneObject* parent, std::string name, const Place& place, Color color) {
  engine::SceneObject* object = MakeRect(parent, std::move(name), place);
  object->Add<PanelLook>();
  return object->Add<engine::Image>(color);
}

engine::Text* MakeLabel(engine::SceneObject* parent, std::string name, std::string text, float size, const Place& place,
                        Color color, bool bold) {
  engine::SceneObject* object = MakeRect(parent, std::move(name), place);
  auto* label = object->Add<engine::Text>(std::move(text));
  label->fontSize = size;
  label->color = color;
  label->bold = bold;
  label->alignment = engine::TextAlignment::MiddleCenter;
  return label;
}

engine::Image* MakePicture(engine::SceneObject* parent, std::string name, std::string_view sprite, const Place& place) {
  engine::SceneObject* object = MakeRect(parent, std::move(name), place);
  auto* image = object->Add<engine::Image>();
  // Makes an owned copy, so the caller's string_view need not outlive this call.
  image->sprite = std::string(sprite);
  image->raycastTarget = false;
  return image;
}

engine::SceneObject* Hidden(engine::SceneObject* object) {
  object->Hide();
  return object;
}

engine::Button* MakeButton(engine::SceneObject* parent, std::string name, std::string caption, const Place& place,
                           bool accent) {
  engine::SceneObject* object = MakeRect(parent, std::move(name), place);
  object->Add<PanelLook>();
  auto* face = object->Add<engine::Image>(Color::White);
  auto* button = object->Add<engine::Button>();
  button->targetGraphic = face;
  // The accent flag picks the normal and pressed colours and the caption's colour together, which
  // keeps the text readable on its face. The disabled look is the same for both kinds: slate at
  // half opacity.
  button->normalColor = accent ? palette::Accent : palette::Secondary;
  button->pressedColor = accent ? palette::AccentPressed : palette::SecondaryPressed;
  button->disabledColor = Color{palette::Secondary.r, palette::Secondary.g, palette::Secondary.b, 0.5f};
  // The caption gets the button's own size at offset zero, so it covers the face and its centred
  // text lands in the middle.
  MakeLabel(object, "Caption", std::move(caption), text_size::Button, Centered({0.0f, 0.0f}, place.size),
            accent ? palette::TextOnAccent : palette::Text, true);
  return button;
}

engine::SceneObject* MakeSafeArea(engine::SceneObject* parent, std::string name) {
  engine::SceneObject* object = MakeFill(parent, std::move(name));
  auto* safe = object->Add<engine::SafeArea>();
  // Shrink makes the area itself smaller, so what is anchored inside follows its edges; KeepClear
  // uses Move instead, which shifts a block without changing its size.
  safe->fit = engine::SafeAreaFit::Shrink;
  safe->margin = 0.0f;  // anchored content keeps its own distance from the edges
  return object;
}

engine::SafeArea* KeepClear(engine::SceneObject* object, float margin) {
  auto* safe = object->Add<engine::SafeArea>();
  safe->fit = engine::SafeAreaFit::Move;
  safe->margin = margin;
  return safe;
}

namespace {

engine::LayoutGroup* MakeGroup(engine::SceneObject* object, engine::LayoutAxis axis, float spacing) {
  auto* group = object->Add<engine::LayoutGroup>();
  group->axis = axis;
  group->spacing = spacing;
  // This is why the size in the Place given to MakeColumn, MakeRow or MakeColumnPanel has no
  // lasting effect: the group resizes the object's rectangle to its children.
  group->fitToContent = true;
  return group;
}

}  // namespace

engine::LayoutGroup* MakeColumn(engine::SceneObject* parent, std::string name, const Place& place, float spacing) {
  return MakeGroup(MakeRect(parent, std::move(name), place), engine::LayoutAxis::Vertical, spacing);
}

engine::LayoutGroup* MakeRow(engine::SceneObject* parent, std::string name, const Place& place, float spacing) {
  return MakeGroup(MakeRect(parent, std::move(name), place), engine::LayoutAxis::Horizontal, spacing);
}

engine::Image* MakeColumnPanel(engine::SceneObject* parent, std::string name, const Place& place, Color color) {
  engine::Image* panel = MakePanel(parent, std::move(name), place, color);
  // The group goes on the panel's own object, not on a child, so the card's background grows with
  // its content. Two 460 x 140 buttons give a card 560 wide (460 + 2 x 50) and 410 high (2 x 140 +
  // 30 + 2 x 50).
  engine::LayoutGroup* group = MakeGroup(panel->Owner(), engine::LayoutAxis::Vertical, kPanelSpacing);
  group->paddingLeft = group->paddingRight = group->paddingTop = group->paddingBottom = kPanelPadding;
  return panel;
}

engine::Slider* MakeProgressBar(engine::SceneObject* parent, std::string name, const Place& place) {
  engine::SceneObject* object = MakeRect(parent, std::move(name), place);
  auto* look = object->Add<PanelLook>();
  // Half the height rounds each end into a semicircle: a bar 40 high gets a radius of 20. The fill
  // below uses the same radius so that its ends match the track's.
  look->cornerRadius = place.size.y * 0.5f;  // pill-shaped
  look->dropShadow = false;
  object->Add<engine::Image>(palette::Track);

  engine::SceneObject* fill = MakeFill(object, "Fill");
  auto* fillLook = fill->Add<PanelLook>();
  fillLook->cornerRadius = place.size.y * 0.5f;
  fillLook->dropShadow = false;
  fill->Add<engine::Image>(palette::Accent);

  auto* slider = object->Add<engine::Slider>();
  slider->SetRange(0.0f, 1.0f);
  // Sets the start value without calling change listeners; the fill is not attached yet, so
  // nothing moves on screen.
  slider->SetValueWithoutNotify(0.0f);
  slider->interactable = false;  // progress is shown, not set by the player
  slider->fillRect = fill->Get<engine::UIRect>();
  // MakeFill left the fill stretched over the whole bar. Only now that fillRect is set can the
  // slider bring it to the value 0, so this call must come after that assignment.
  slider->UpdateVisuals();
  return slider;
}

}  // namespace backlot::content::ui
