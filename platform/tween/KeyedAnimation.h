#pragma once
// Keyed animation clips on an object: tracks that move, turn, scale, fade, tint or show and hide
// the object or objects under it over a clip's length, and events that call a handler by name at a
// moment of the clip (the banner that steps its texts, the flash that fades, a gate that sounds as
// it opens).
//
// Sampling: each frame the clip time advances by the frame time (real time when `unscaledTime`,
// so a clip runs on while the game is frozen) times `speed`; every track takes the value of its
// keys at that time (linear between keys, held before the first and after the last; `Active` steps
// at each key). Events fire once each time the clip time passes their moment, in time order,
// through SceneObject::SendMessage on the animation's own object (no receiver is fine); an event
// at 0 fires when the clip starts. A looping clip fires its events again on each lap. When a
// one-shot clip ends, its last values are applied, its remaining events fire, and `onEnd` runs.
// An event handler may stop the clip, play another or hide the object: nothing of the old run
// happens after that.
//
// Hiding the object stops the clip where it is; with `playOnEnable` showing it plays
// `defaultClip` from its start.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/Listeners.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

enum class KeyedProperty {
  LocalPosition,     // the transform's local position
  LocalEuler,        // the transform's local Euler angles, degrees (each axis lerped: 0 -> 360 spins)
  LocalScale,        // the transform's local scale
  AnchoredPosition,  // the UIRect's anchored position (x, y)
  Alpha,             // x: alpha of the target's CanvasGroup, else its Image or Text colour
  Color,             // x, y, z: rgb of the target's Image or Text colour (alpha kept)
  Active,            // x > 0.5 shows the target, else hides it; steps at each key, never lerps;
                     // ignored on the animation's own object (hiding it would end the clip)
};

struct Key {
  float time = 0.0f;  // seconds from the clip's start
  Vec3 value{};
};

struct KeyedTrack {
  std::string path;  // object under the animation's object ("Sign/Text"); empty: the object itself
  KeyedProperty property = KeyedProperty::LocalPosition;
  std::vector<Key> keys;  // in time order
};

struct KeyedEvent {
  float time = 0.0f;     // seconds from the clip's start
  std::string handler;   // handler name, sent to every component of the animation's object
};

struct KeyedClip {
  std::string name;
  float length = 1.0f;  // seconds; a one-shot clip ends here, a looping one starts its next lap
  bool loop = false;
  std::vector<KeyedTrack> tracks;
  std::vector<KeyedEvent> events;

  // The value a track holds at `time` (clamped to its keys).
  static Vec3 Sample(const KeyedTrack& track, float time);
};

class KeyedAnimation : public Component {
 public:
  std::vector<KeyedClip> clips;
  std::string defaultClip;    // played on enable when `playOnEnable`; empty: the first clip
  bool playOnEnable = true;
  bool unscaledTime = false;  // true: real time, running on while the time scale is 0
  float speed = 1.0f;
  Listeners<> onEnd;          // a one-shot clip reached its end

  // Plays the named clip (empty: `defaultClip`, else the first) from its start; the object must be
  // active. An unknown name logs an error and stops what was playing.
  void Play(std::string_view clip = {});
  // Stops where it is; the values stay as they are.
  void Stop();
  // Puts every track of the named clip at `time` without playing it or firing events.
  void SampleAt(std::string_view clip, float time);

  bool IsPlaying() const { return current_ != nullptr; }
  const std::string& CurrentClip() const;
  float ClipTime() const { return time_; }
  KeyedClip* FindClip(std::string_view name);

  void OnEnable() override;
  void OnDisable() override { Stop(); }
  void OnFrame() override;

 private:
  void Apply(const KeyedClip& clip, float time);
  // Fires the events in (from, to]; `includeStart` also fires those at exactly `from`. Returns
  // false when a handler ended or replaced this run.
  bool FireEvents(const KeyedClip& clip, float from, float to, bool includeStart);

  const KeyedClip* current_ = nullptr;
  float time_ = 0.0f;
  uint64_t run_ = 0;  // bumped by every Play and Stop, so a handler's Play/Stop ends the old run
};

}  // namespace engine
