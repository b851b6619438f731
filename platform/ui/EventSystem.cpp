/*
 * Turns pointer positions into presses, slider values, drags and clicks, and lists what there is
 * to draw. One hierarchy walk, Collect, feeds both DrawList and the hit test, so what is drawn in
 * front is also hit first. A held pointer has an entry in pointers_ from PointerDown until
 * Release, and moves and lifts deliver events only when such an entry exists. Control listeners
 * and drag receivers may call back into this class, so entries are copied, looked up again or
 * removed around those calls. Click, Slide and Tap skip the hit test and act on the control they
 * are given.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Guarded.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Starts with the object itself and walks up, so a hit on a picture inside a button finds the
// button. A control that is not live is passed over and the search goes on above it. A null start
// gives null.
Selectable* NearestSelectable(SceneObject* from) {
  for (SceneObject* o = from; o; o = o->Parent())
    for (auto* s : o->GetAll<Selectable>())
      if (s->IsLive()) return s;
  return nullptr;
}

// Handed out as a Component so that it fits a Ref<Component>; CallReceiver casts it back to
// DragReceiver.
Component* NearestDragReceiver(SceneObject* from) {
  for (SceneObject* o = from; o; o = o->Parent())
    for (auto& c : o->Components())
      if (c->IsLive() && dynamic_cast<DragReceiver*>(c.get())) return c.get();
  return nullptr;
}

// Screen pixels to the canvas units of the canvas that lays `object` out.
Vec2 CanvasPointFor(const SceneObject& object, Vec2 screenPos, Vec2 screen) {
  const Canvas* c = object.GetInParents<Canvas>(true);
  // With no canvas above, the point stays in screen pixels.
  return c ? c->ScreenToCanvas(screenPos, screen) : screenPos;
}

// Runs one receiver call through RunGuarded, with a message that names the call and the owner. `c`
// must implement DragReceiver, since the cast is dereferenced without a test; components found by
// NearestDragReceiver do.
template <typename F>
void CallReceiver(Component* c, const char* what, F&& f) {
  RunGuarded([&] { f(*dynamic_cast<DragReceiver*>(c)); },
             [&] { return fmt::format("{} on {} threw", what, c->Owner() ? c->Owner()->Name() : std::string("?")); });
}

std::string PathOf(const Component& c) { return c.Owner() ? c.Owner()->Path() : std::string("?"); }

}  // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine) {}

Ref<SceneObject> EventSystem::Selected() const {
  // A hidden selection is dropped at the moment it is read, which is why selected_ is mutable. An
  // object hidden and shown again has lost its selection if someone asked in between, and still
  // has it otherwise.
  SceneObject* o = selected_.Get();
  if (!o || !o->ActiveInHierarchy()) selected_.Reset();
  return selected_;
}

void EventSystem::SetSelected(Ref<SceneObject> object) { selected_ = object; }

void EventSystem::SetScreenSize(Vec2 pixels) {
  // Written as a negation so that NaN, which fails every comparison, is refused too. The isfinite
  // tests then catch infinity.
  if (!(pixels.x > 0.0f && pixels.y > 0.0f) || !std::isfinite(pixels.x) || !std::isfinite(pixels.y)) {
    log::Error("UI screen size {}x{} refused: both sides must be positive", pixels.x, pixels.y);
    return;
  }
  screenSize_ = pixels;
}

// ---- traversal --------------------------------------------------------------------------------

void EventSystem::Collect(Vec2 screen, std::vector<UIDrawItem>* draw, std::vector<Candidate>* hits) const {
  std::vector<Canvas*> canvases;
  for (Canvas* c : engine_.FindComponents<Canvas>())
    if (c->IsLive()) canvases.push_back(c);
  // Stable, so canvases with equal sortOrder keep the order FindComponents gave them and the later
  // one ends up in front.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<const Selectable*> controls;

  for (const Canvas* canvas : canvases) {
    SceneObject* root = canvas->Owner();
    float scale = canvas->ScaleFactor(screen);
    // Groups above the canvas object count too.
    float alpha0 = root->Parent() ? CanvasGroup::AlphaAt(*root->Parent()) : 1.0f;
    bool raycasts0 = root->Parent() ? CanvasGroup::RaycastsAt(*root->Parent()) : true;

    // The lambda gets itself as an argument, as it has no name to recurse by. Frame, alpha and
    // raycasts travel down as arguments, so a change made at one object reaches its subtree but
    // not its siblings.
    auto visit = [&](auto& self, SceneObject* o, const UIFrame& parentFrame, float alpha, bool raycasts) -> void {
      if (!o->ActiveInHierarchy()) return;
      bool isRoot = o == root;
      // Leaving here skips the nested canvas's whole subtree, which would otherwise be listed
      // twice.
      if (!isRoot && o->Get<Canvas>()) return;  // a nested canvas draws in its own pass
      UIFrame frame = isRoot ? canvas->RootFrame(screen) : UIRect::FrameIn(*o, parentFrame);
      for (auto* g : o->GetAll<CanvasGroup>())
        if (g->Enabled()) {
          // Groups multiply: 0.5 under 0.5 leaves 0.25 for everything below. The factor is clamped
          // first, so a group cannot make its content more opaque than the groups above allow.
          alpha *= Clamp01(g->alpha);
          raycasts = raycasts && g->blocksRaycasts;
        }
      // Noted before the rectangle test, so a control on an object without a UIRect can still tint
      // its target graphic.
      if (draw)
        for (auto* sel : o->GetAll<Selectable>())
          if (sel->IsLive()) controls.push_back(sel);
      bool hasRect = isRoot || o->Get<UIRect>() != nullptr;
      if (hasRect) {
        Rect rect = frame.CanvasRect();
        bool hittable = false;
        for (auto* g : o->GetAll<Graphic>()) {
          if (!g->IsLive()) continue;
          // Tint and colour are provisional here: the control that targets this graphic may be
          // visited later, even on another canvas. Both are settled after the walk.
          if (draw) draw->push_back(UIDrawItem{g, o, rect, alpha, Color::White, g->color, canvas, scale});
          hittable = hittable || g->raycastTarget;
        }
        if (hits) {
          // A live control makes its object hittable without any raycast graphic. Interactability
          // is not asked, so that a locked control can still swallow the hit.
          for (auto* s : o->GetAll<Selectable>()) hittable = hittable || s->IsLive();
          hits->push_back(Candidate{o, rect, alpha, raycasts, hittable});
        }
      }
      // Children come after their parent and in sibling order, which yields the back to front
      // order that DrawList returns and HitObject reads from its end. An object without a UIRect
      // is not listed itself, but its children are still visited.
      for (size_t i = 0; i < o->ChildCount(); ++i) self(self, o->Child(i), frame, alpha, raycasts);
    };
    visit(visit, root, UIFrame{}, alpha0, raycasts0);
  }
  if (!draw) return;
  // Controls tint their target graphic with their state colour.
  for (const Selectable* sel : controls)
    if (const Graphic* target = sel->targetGraphic.Get())
      for (UIDrawItem& item : *draw)
        if (item.graphic == target) item.tint = sel->CurrentColor();
  // Must follow the tint loop, as it multiplies the final tints. Example: graphic alpha 0.8, tint
  // alpha 0.5 and groups 0.5 give 0.8 x 0.5 x 0.5 = 0.2.
  for (UIDrawItem& item : *draw) {
    const Color& c = item.graphic->color;
    item.color = Color{c.r * item.tint.r, c.g * item.tint.g, c.b * item.tint.b,
                       Clamp01(c.a) * item.tint.a * item.alpha};
  }
}

std::vector<UIDrawItem> EventSystem::DrawList() const {
  std::vector<UIDrawItem> items;
  Collect(screenSize_, &items, nullptr);
  return items;
}

SceneObject* EventSystem::HitObject(Vec2 screenPos, Vec2 screenSize) const {
  std::vector<Candidate> hits;
  Collect(screenSize, nullptr, &hits);
  // Read backwards, so the first match is the front-most one. Alpha plays no part: a fully
  // transparent raycast target still takes the hit.
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
    if (!it->hittable || !it->raycasts) continue;
    const Canvas* c = it->object->GetInParents<Canvas>(true);
    // Candidates may belong to canvases with different scales, so the point is converted for the
    // canvas of the candidate at hand.
    Vec2 p = c ? c->ScreenToCanvas(screenPos, screenSize) : screenPos;
    if (it->rect.Contains(p)) return it->object;
  }
  return nullptr;
}

UIHit EventSystem::HitTest(Vec2 screenPos, Vec2 screenSize) const {
  UIHit hit;
  SceneObject* o = HitObject(screenPos, screenSize);
  hit.object = Ref<SceneObject>(o);
  // A control anywhere above the hit wins over a drag receiver, even a nearer one. With nothing
  // hit, both fields stay empty.
  if (Selectable* s = NearestSelectable(o))
    hit.target = Ref<Component>(s);
  else if (Component* d = NearestDragReceiver(o))
    hit.target = Ref<Component>(d);
  return hit;
}

// ---- pointer ------------------------------------------------------------------------------------

EventSystem::Held* EventSystem::FindHeld(int pointer) {
  for (Held& h : pointers_)
    if (h.id == pointer) return &h;
  return nullptr;
}

const EventSystem::Held* EventSystem::FindHeld(int pointer) const {
  for (const Held& h : pointers_)
    if (h.id == pointer) return &h;
  return nullptr;
}

bool EventSystem::PointerHeld(int pointer) const { return FindHeld(pointer) != nullptr; }

// Looks at sliders and drag receivers but not at `pressed`: several pointers may press the same
// button or toggle, and Release allows for that.
bool EventSystem::TakenByOther(const Held& self, const Component* c) const {
  for (const Held& h : pointers_)
    if (h.id != self.id && (h.slider.Get() == c || h.dragReceiver.Get() == c)) return true;
  return false;
}

void EventSystem::Release(int pointer) {
  Held* h = FindHeld(pointer);
  if (!h) return;
  // Read before the erase below, which invalidates `h`.
  Selectable* pressed = h->pressed.Get();
  const int id = h->id;
  pointers_.erase(pointers_.begin() + (h - pointers_.data()));
  // A control stays pressed while another finger still holds it.
  if (pressed) {
    // Example: pointers 1 and 2 press the same button. Lifting 1 finds 2 still on it and leaves
    // pressed_ true; lifting 2 clears it.
    bool still = false;
    for (const Held& other : pointers_) still = still || (other.id != id && other.pressed.Get() == pressed);
    pressed->pressed_ = still;
  }
}

void EventSystem::CancelPointers() {
  while (!pointers_.empty()) Release(pointers_.back().id);
}

UIHit EventSystem::PointerDown(Vec2 screenPos, Vec2 screenSize, int pointer) {
  SetScreenSize(screenSize);
  screenSize = screenSize_;  // a refused size leaves the last good one
  Release(pointer);          // a down without its up starts over
  pointers_.push_back(Held{});
  Held& h = pointers_.back();
  h.id = pointer;
  h.data = PointerData{screenPos, screenPos, Vec2(0.0f), screenSize};

  UIHit result;
  SceneObject* hit = HitObject(screenPos, screenSize);
  result.object = Ref<SceneObject>(hit);

  Selectable* sel = NearestSelectable(hit);
  Slider* slider = nullptr;
  if (sel && sel->IsInteractable()) {
    result.target = Ref<Component>(sel);
    slider = dynamic_cast<Slider*>(sel);
    if (slider && TakenByOther(h, slider)) {
      slider = nullptr;  // another finger drags it: this one does nothing
    } else {
      sel->pressed_ = true;
      h.pressed = Ref<Selectable>(sel);
      h.slider = Ref<Slider>(slider);
    }
  } else if (sel) {
    result.target = Ref<Component>(sel);  // swallowed by a locked control
  }
  // A slider keeps the drag to itself. Any other hit, a button or a locked control included, also
  // notes a free receiver at or above it, so the same press can still turn into a drag. The
  // reported target remains the control if there is one.
  if (!h.slider)
    if (Component* d = NearestDragReceiver(hit); d && !TakenByOther(h, d)) {
      h.dragReceiver = Ref<Component>(d);
      if (!result.target) result.target = Ref<Component>(d);
    }
  // Last, as they call the game's listeners (`h` may not outlive them).
  SetSelected(h.pressed ? sel->OwnerRef() : Ref<SceneObject>());
  // The value is set on the press itself, so a slider responds before the pointer has moved.
  if (slider) slider->SetValue(slider->ValueAtCanvasPoint(CanvasPointFor(*slider->Owner(), screenPos, screenSize)));
  return result;
}

UIHit EventSystem::PointerMove(Vec2 screenPos, Vec2 screenSize, int pointer) {
  SetScreenSize(screenSize);
  screenSize = screenSize_;  // a refused size leaves the last good one
  UIHit result = HitTest(screenPos, screenSize);
  Held* h = FindHeld(pointer);
  if (!h) return result;
  // Has to come before the position is overwritten, as it needs the previous one.
  h->data.delta = screenPos - h->data.position;
  h->data.position = screenPos;
  h->data.screenSize = screenSize;

  if (Slider* s = h->slider.Get()) {
    // A slider that is locked or hidden while held ignores movement but is not let go; it follows
    // the pointer again once it is live and interactable.
    if (s->IsLive() && s->IsInteractable()) {
      s->SetValue(s->ValueAtCanvasPoint(CanvasPointFor(*s->Owner(), screenPos, screenSize)));
      result.target = Ref<Component>(s);
    }
  } else if (Component* c = h->dragReceiver.Get(); c && c->IsLive()) {
    // A finger that has not moved past the threshold is still a tap (pointers jitter).
    const Vec2 moved = h->data.position - h->data.pressPosition;
    // Compared as squares, which needs no root. A move of (6, 8) gives 36 + 64 = 100, not above 10
    // x 10, so it is still a tap; (8, 8) gives 128 and begins the drag. Once begun, a drag goes on
    // even if the pointer returns to where it started.
    if (!h->dragBegan && moved.x * moved.x + moved.y * moved.y <= kDragThreshold * kDragThreshold) return result;
    // The receiver's calls may press or lift pointers: work on a copy of what it is told.
    const PointerData data = h->data;
    if (!h->dragBegan) {
      // Set before the call, so that a PointerMove made from inside OnBeginDrag does not begin the
      // drag a second time.
      h->dragBegan = true;
      CallReceiver(c, "OnBeginDrag", [&](DragReceiver& r) { r.OnBeginDrag(data); });
    }
    // OnBeginDrag may have lifted this pointer, moved the vector's storage or hidden the receiver,
    // so entry and receiver are both fetched again. If all is unchanged, the move that begins a
    // drag also sends its first OnDrag, with the same data.
    h = FindHeld(pointer);
    if (h && (c = h->dragReceiver.Get()) && c->IsLive()) {
      CallReceiver(c, "OnDrag", [&](DragReceiver& r) { r.OnDrag(data); });
      result.target = Ref<Component>(c);
    }
  }
  return result;
}

UIHit EventSystem::PointerUp(Vec2 screenPos, Vec2 screenSize, int pointer) {
  SetScreenSize(screenSize);
  screenSize = screenSize_;  // a refused size leaves the last good one
  UIHit result = HitTest(screenPos, screenSize);
  SceneObject* hit = result.object.Get();
  Held* h = FindHeld(pointer);
  if (!h) return result;  // an up without a down does nothing
  h->data.delta = screenPos - h->data.position;
  h->data.position = screenPos;
  h->data.screenSize = screenSize;
  // Lifted first: a click that loads a scene or presses another pointer sees this one gone.
  Held up = *h;
  Release(pointer);

  Selectable* pressed = up.pressed.Get();
  // A click needs a press that neither dragged nor holds a slider, and a lift over the same
  // control. Nearest controls are compared rather than objects hit, so pressing a button's picture
  // and lifting on its edge still counts.
  if (pressed && !up.dragBegan && !up.slider && NearestSelectable(hit) == pressed) {
    if (auto* b = dynamic_cast<Button*>(pressed))
      b->Press();
    else if (auto* t = dynamic_cast<Toggle*>(pressed))
      t->Tap();
  } else if (Slider* s = up.slider.Get()) {
    // The slider is reported wherever the pointer was lifted. Its value stays as the last press or
    // move set it.
    result.target = Ref<Component>(s);
  }
  // dragBegan keeps the two endings apart: a press ends in a click or in OnEndDrag, not in both.
  // `up` is a copy and outlives the erased entry.
  if (Component* c = up.dragReceiver.Get(); c && up.dragBegan && c->IsLive()) {
    CallReceiver(c, "OnEndDrag", [&](DragReceiver& r) { r.OnEndDrag(up.data); });
    result.target = Ref<Component>(c);
  }
  return result;
}

// ---- scripted taps ------------------------------------------------------------------------------

std::string EventSystem::Click(Button& button) {
  if (!button.IsLive()) return "button " + PathOf(button) + " is not active";
  if (!button.IsInteractable()) return "button " + PathOf(button) + " is not interactable";
  // Selected before the press, as PointerDown does, so listeners find this button selected and a
  // selection they make themselves is not overwritten.
  SetSelected(button.OwnerRef());
  button.Press();
  return {};
}

std::string EventSystem::Slide(Slider& slider, float value) {
  if (!slider.IsLive()) return "slider " + PathOf(slider) + " is not active";
  if (!slider.IsInteractable()) return "slider " + PathOf(slider) + " is not interactable";
  if (std::isnan(value)) return "slider " + PathOf(slider) + ": the value is not a number";
  SetSelected(slider.OwnerRef());
  slider.SetValue(value);
  return {};
}

std::string EventSystem::Tap(Toggle& toggle, bool on) {
  if (!toggle.IsLive()) return "toggle " + PathOf(toggle) + " is not active";
  if (!toggle.IsInteractable()) return "toggle " + PathOf(toggle) + " is not interactable";
  SetSelected(toggle.OwnerRef());
  // Already being in the wanted state is a success, and it is tested before the group so that the
  // group cannot refuse it. Tap flips the toggle, so it must not run in that case.
  if (toggle.IsOn() == on) return {};
  if (!toggle.CanSwitchTo(on)) return "toggle " + PathOf(toggle) + " is held on by its group";
  toggle.Tap();
  return {};
}

}  // namespace engine
