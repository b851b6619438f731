/*
 * Plays keyed clips by advancing a clip time, posing the target objects from the tracks and then
 * sending the events passed on the way. Play and OnFrame both go through Apply and FireEvents, in
 * that order, so a handler sees the new pose and may change it without being overwritten in that
 * step. Handlers can call back into Play or Stop, so run_ identifies the current run and callers
 * stop working once FireEvents returns false.
 */
#include "platform/tween/KeyedAnimation.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec3 KeyedClip::Sample(const KeyedTrack& track, float time) {
  const std::vector<Key>& keys = track.keys;
  if (keys.empty()) return {};
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Finds the first key later than `time`, so of two keys at the same moment the later one in the
  // list starts the next stretch. With keys at 1 and 3 holding 10 and 20, time 1.5 gives k = 0.25
  // and the value 12.5.
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  const Key& b = *next;
  const Key& a = *(next - 1);
  if (track.property == KeyedProperty::Active) return a.value;
  const float span = b.time - a.time;
  const float k = span > 0.0f ? (time - a.time) / span : 1.0f;
  return a.value + (b.value - a.value) * k;
}

// The result points into `clips`, and current_ keeps such a pointer during play, so the vector
// must not be resized while a clip runs.
KeyedClip* KeyedAnimation::FindClip(std::string_view name) {
  if (name.empty()) name = defaultClip;
  if (name.empty()) return clips.empty() ? nullptr : &clips.front();
  for (KeyedClip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

const std::string& KeyedAnimation::CurrentClip() const {
  static const std::string kNone;
  return current_ ? current_->name : kNone;
}

void KeyedAnimation::Play(std::string_view clip) {
  // Stopping first means the old run is over even when the object is inactive or the name is
  // unknown.
  Stop();
  SceneObject* o = Owner();
  if (!o || !o->ActiveInHierarchy()) return;
  const KeyedClip* c = FindClip(clip);
  if (!c) {
    log::Error("KeyedAnimation on {}: no clip \"{}\"", o->Path(), clip.empty() ? defaultClip : std::string(clip));
    return;
  }
  current_ = c;
  time_ = 0.0f;
  Apply(*c, 0.0f);
  FireEvents(*c, 0.0f, 0.0f, true);
}

void KeyedAnimation::Stop() {
  current_ = nullptr;
  // The pointer alone cannot reveal a restart of the same clip, so the counter changes as well.
  ++run_;
}

void KeyedAnimation::SampleAt(std::string_view clip, float time) {
  if (const KeyedClip* c = FindClip(clip)) Apply(*c, time);
}

void KeyedAnimation::OnEnable() {
  if (playOnEnable && !clips.empty()) Play();
}

void KeyedAnimation::OnFrame() {
  if (!current_) return;
  const Time& t = Eng().GetTime();
  const float dt = (unscaledTime ? t.UnscaledDelta() : t.Delta()) * speed;
  if (dt <= 0.0f) return;
  const KeyedClip& clip = *current_;
  const float length = std::max(clip.length, 0.0f);
  float from = time_;
  float to = time_ + dt;
  if (!clip.loop) {
    if (to >= length) {
      time_ = length;
      Apply(clip, length);
      if (!FireEvents(clip, from, length, false)) return;
      // The run is closed before the listeners are called, so they see IsPlaying() as false and a
      // Play from one of them is not undone here.
      current_ = nullptr;
      ++run_;
      onEnd.Invoke();
      return;
    }
    time_ = to;
    Apply(clip, to);
    FireEvents(clip, from, to, false);
    return;
  }
  if (length <= 0.0f) {  // a looping clip of no length holds its first values
    Apply(clip, 0.0f);
    return;
  }
  // Laps passed in this frame fire their events in order; a long frame never spins forever.
  for (int laps = 0; to >= length && laps < 64; ++laps) {
    if (!FireEvents(clip, from, length, false)) return;
    to -= length;
    from = 0.0f;
    if (!FireEvents(clip, 0.0f, 0.0f, true)) return;
  }
  // Matters when the lap limit was hit: the remaining whole laps are dropped without their events,
  // and the time lands inside the clip.
  to = std::fmod(to, length);
  time_ = to;
  Apply(clip, to);
  FireEvents(clip, from, to, false);
}

// Leaving out `from` keeps an event on a frame boundary from firing twice: one at 0.5 belongs to
// (0.4, 0.5] and not to (0.5, 0.6]. Events go out in list order without sorting, so the list has
// to be in time order.
bool KeyedAnimation::FireEvents(const KeyedClip& clip, float from, float to, bool includeStart) {
  const uint64_t run = run_;
  Ref<KeyedAnimation> self(this);
  for (const KeyedEvent& e : clip.events) {
    const bool inside = includeStart ? (e.time >= from && e.time <= to) : (e.time > from && e.time <= to);
    if (!inside) continue;
    if (SceneObject* o = Owner()) o->SendMessage(e.handler);
    // `self` is tested first because the handler may have destroyed this component, and its
    // members can be read only if it still exists.
    if (!self || run_ != run || current_ != &clip) return false;
  }
  return true;
}

void KeyedAnimation::Apply(const KeyedClip& clip, float time) {
  SceneObject* owner = Owner();
  if (!owner) return;
  for (const KeyedTrack& track : clip.tracks) {
    SceneObject* o = track.path.empty() ? owner : owner->FindChild(track.path);
    // A track whose object is not found is skipped silently and the others still apply. Where two
    // tracks set the same property of one object, the later one wins.
    if (!o) continue;
    const Vec3 v = KeyedClip::Sample(track, time);
    switch (track.property) {
      case KeyedProperty::LocalPosition: o->GetTransform().SetLocalPosition(v); break;
      case KeyedProperty::LocalEuler: o->GetTransform().SetLocalEulerAngles(v); break;
      case KeyedProperty::LocalScale: o->GetTransform().SetLocalScale(v); break;
      case KeyedProperty::AnchoredPosition:
        if (auto* r = o->Get<UIRect>()) r->anchoredPosition = Vec2(v.x, v.y);
        break;
      case KeyedProperty::Alpha:
        if (auto* g = o->Get<CanvasGroup>())
          g->alpha = Clamp01(v.x);
        else if (auto* gr = o->Get<Graphic>())
          gr->color.a = Clamp01(v.x);
        break;
      case KeyedProperty::Color:
        if (auto* gr = o->Get<Graphic>()) gr->color = engine::Color{v.x, v.y, v.z, gr->color.a};
        break;
      case KeyedProperty::Active:
        if (o != owner) o->SetActive(v.x > 0.5f);
        break;
    }
  }
}

}  // namespace engine
