#pragma once
// Sources that play clips, the listener, the global listener pause, and the per-engine audio
// state a window front end reads to make the model audible.
//
// Playback follows game time: each frame (Begin phase) every playing voice moves on by the frame's
// scaled time times its source's pitch, so a time scale of 0 holds it, as does the listener pause.
// A voice that is not looping ends on the first frame whose clock has passed its clip's length.
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/MasterBus.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;   // what Play() plays; may be empty (Play then does nothing)
  float volume = 1.0f;               // 0..1 (values outside are clamped when mixed)
  float pitch = 1.0f;                // playback speed factor, 0..3; 0 holds the sound where it is
  bool loop = false;                 // the main clip repeats until stopped
  bool mute = false;                 // plays on (time advances) but silent
  bool playOnWake = false;           // Play() each time the source becomes live
  float spatialBlend = 0.0f;         // 0 = flat everywhere, 1 = fully placed at the object
  float minDistance = 1.0f;          // metres: full level inside this distance (placed sounds)
  float maxDistance = 500.0f;        // metres: attenuation stops here
  bool playsThroughPause = false;    // ignores the listener pause (pause-menu clicks)
  MixerGroup* outputGroup = nullptr; // mixer group this source feeds; null: the main mixer's master

  // One sound being played by this source: the main clip or a one-shot.
  struct Voice {
    uint64_t id = 0;                   // unique in this run; a new Play() gives a new id
    std::shared_ptr<AudioClip> clip;
    double time = 0.0;                 // seconds into the clip
    float volumeScale = 1.0f;          // one-shot's own factor (1 for the main clip)
    bool loop = false;
    bool oneShot = false;
  };

  // Plays `clip` from its start (a playing main clip restarts; one-shots go on). Also clears Pause.
  void Play();
  // Plays `oneShotClip` on top of whatever is playing, once, scaled by volumeScale.
  void PlayOnce(std::shared_ptr<AudioClip> oneShotClip, float volumeScale = 1.0f);
  // Ends the main clip and every one-shot.
  void Stop();
  // Holds every voice where it is; UnPause resumes.
  void Pause();
  void UnPause();
  // A voice is playing (paused by the listener counts as playing; Pause() does not).
  bool IsPlaying() const;
  bool IsPaused() const { return paused_ && !voices_.empty(); }
  // Seconds into the main clip (0 when it is not playing).
  double Time() const;
  void SetTime(double seconds);

  // Routes this source to a group of the main mixer by name or path ("Driving"). False when missing.
  bool RouteTo(std::string_view group);
  // volume × mute × mixer group chain × listener volume, before any distance attenuation.
  float EffectiveVolume() const;

  const std::vector<Voice>& Voices() const { return voices_; }

  // Moves every voice on by `seconds` of clip time (already scaled by pitch); ends finished ones.
  void Advance(double seconds);

  void OnEnable() override;
  void OnDisable() override;

 private:
  Voice* MainVoice();
  const Voice* MainVoice() const;
  void StartTracking();

  std::vector<Voice> voices_;
  bool paused_ = false;
};

// Free form of AudioSource::EffectiveVolume.
inline float EffectiveVolume(const AudioSource& source) { return source.EffectiveVolume(); }

// Marks where the player hears from (on the camera); the front end places sounds relative to it.
class AudioListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

// The global listener pause and volume.
class AudioListenerState : public Service {
 public:
  explicit AudioListenerState(Engine&) {}

  // While paused no voice advances (except sources that play through the pause).
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  // Scales everything heard, 0..1.
  void SetVolume(float volume);
  float Volume() const { return volume_; }

 private:
  bool paused_ = false;
  float volume_ = 1.0f;
};

// What the front end needs to play one voice right now.
struct PlayingVoice {
  Ref<AudioSource> source;
  uint64_t voiceId = 0;
  std::shared_ptr<AudioClip> clip;
  double time = 0.0;         // seconds into the clip
  float volume = 0.0f;       // effective volume × one-shot scale
  float pitch = 1.0f;
  bool loop = false;
  bool oneShot = false;
  bool paused = false;       // held by Pause() or by the listener pause
  Vec3 position{0.0f, 0.0f, 0.0f};  // world position of the source
  float spatialBlend = 0.0f;
  float minDistance = 1.0f, maxDistance = 500.0f;
};

// Advances the voices each frame and lists them for the front end.
class AudioSystem : public Service {
 public:
  explicit AudioSystem(Engine& engine);

  // Every voice of every live source, paused ones included (flagged), in the order they started.
  std::vector<PlayingVoice> PlayingVoices() const;
  // The live listener that became live first, or null.
  AudioListener* Listener() const;

  // Metering of the master bus, off until switched on (it sums every voice each frame). While on,
  // each frame's sound (the scaled frame time, at AudioClip::DefaultSampleRate) is summed before
  // the voices move on, read by UnlimitedMeter, put through the master limiter and read by Meter.
  void SetMetering(bool on);
  bool Metering() const { return metering_; }
  const LevelMeter& Meter() const { return meter_; }
  const LevelMeter& UnlimitedMeter() const { return unlimited_; }
  MasterLimiter& Limiter() { return limiter_; }

  // Plumbing for AudioSource / AudioListener.
  uint64_t NextVoiceId() { return ++lastVoiceId_; }
  void Track(AudioSource* source);
  void AddListener(AudioListener* listener);
  void RemoveListener(AudioListener* listener);

 private:
  void Step();
  void MeterFrame(double seconds, bool listenerPaused);

  std::vector<Ref<AudioSource>> sources_;  // sources that had a voice when last stepped
  std::vector<Ref<AudioListener>> listeners_;
  uint64_t lastVoiceId_ = 0;
  bool metering_ = false;
  double meteredSamples_ = 0.0;  // output samples owed, fractions carried from frame to frame
  std::vector<BusVoice> busVoices_;
  std::vector<float> block_;
  LevelMeter meter_, unlimited_;
  MasterLimiter limiter_;
};

}  // namespace engine
