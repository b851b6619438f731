/*
 * Turns play requests into voices, moves those voices along game time and reports them for output.
 * Play() and PlayOnce() add a voice and enter the source in AudioSystem's list of tracked sources.
 * From then on Step(), run in each frame's Begin phase, meters the mix if metering is on, advances
 * the tracked sources and forgets those with no voice left. PlayingVoices() and MeterFrame() read
 * the same voices, and both take their level from EffectiveVolume().
 */
#include "platform/audio/AudioSource.h"

#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

// --- AudioSource ---------------------------------------------------------------------------------

AudioSource::Voice* AudioSource::MainVoice() {
  for (auto& v : voices_)
    if (!v.oneShot) return &v;
  return nullptr;
}

const AudioSource::Voice* AudioSource::MainVoice() const {
  for (auto& v : voices_)
    if (!v.oneShot) return &v;
  return nullptr;
}

void AudioSource::StartTracking() { Eng().GetService<AudioSystem>().Track(this); }

void AudioSource::Play() {
  if (!IsLive()) {
    log::Info("AudioSource on '{}' is not active; Play() ignored", Owner() ? Owner()->Name() : "?");
    return;
  }
  if (!clip) {
    log::Info("AudioSource on '{}' has no clip to play", Owner() ? Owner()->Name() : "?");
    return;
  }
  paused_ = false;
  // Only the main voice goes, and its successor enters at the front, so a source has at most one
  // voice that is not a one-shot and MainVoice() finds it first.
  std::erase_if(voices_, [](const Voice& v) { return !v.oneShot; });
  Voice v;
  v.id = Eng().GetService<AudioSystem>().NextVoiceId();
  v.clip = clip;
  v.loop = loop;
  voices_.insert(voices_.begin(), std::move(v));
  StartTracking();
}

void AudioSource::PlayOnce(std::shared_ptr<AudioClip> oneShotClip, float volumeScale) {
  if (!IsLive()) {
    log::Info("AudioSource on '{}' is not active; PlayOnce() ignored", Owner() ? Owner()->Name() : "?");
    return;
  }
  if (!oneShotClip) {
    log::Error("AudioSource on '{}': PlayOnce() needs a clip", Owner() ? Owner()->Name() : "?");
    return;
  }
  Voice v;
  v.id = Eng().GetService<AudioSystem>().NextVoiceId();
  v.clip = std::move(oneShotClip);
  v.volumeScale = std::max(0.0f, volumeScale);
  v.oneShot = true;
  // paused_ is left alone here, so a one-shot added to a paused source waits until UnPause(), or
  // until Play() clears the pause.
  voices_.push_back(std::move(v));
  StartTracking();
}

void AudioSource::Stop() {
  voices_.clear();
  // Without this a pause would outlast its voices and hold the next one-shot.
  paused_ = false;
}

void AudioSource::Pause() { paused_ = true; }
void AudioSource::UnPause() { paused_ = false; }

bool AudioSource::IsPlaying() const { return !voices_.empty() && !paused_; }

double AudioSource::Time() const {
  const Voice* v = MainVoice();
  return v ? v->time : 0.0;
}

void AudioSource::SetTime(double seconds) {
  Voice* v = MainVoice();
  if (!v) return;
  const double length = v->clip->Length();
  // At the full length a clip that does not loop ends on the next Advance() that moves time, while
  // a looping one wraps to its start.
  v->time = std::clamp(seconds, 0.0, length);
}

bool AudioSource::RouteTo(std::string_view group) {
  MixerGroup* g = Eng().GetService<AudioMixers>().Main().FindGroup(group);
  if (!g) {
    log::Error("AudioSource on '{}': the main mixer has no group '{}'", Owner() ? Owner()->Name() : "?", group);
    return false;
  }
  outputGroup = g;
  return true;
}

float AudioSource::EffectiveVolume() const {
  if (mute) return 0.0f;
  float v = Clamp01(volume);
  // A source routed nowhere still plays through the main mixer's master level (the general volume).
  if (outputGroup)
    v *= outputGroup->ChainGain();
  else if (auto* mixers = Eng().FindService<AudioMixers>())
    v *= mixers->Main().Master().ChainGain();
  if (auto* listener = Eng().FindService<AudioListenerState>()) v *= listener->Volume();
  return v;
}

void AudioSource::Advance(double seconds) {
  if (paused_ || seconds <= 0.0) return;
  for (auto& v : voices_) {
    v.loop = !v.oneShot && loop;  // the loop switch may change while the main clip plays
    const double length = v.clip->Length();
    v.time += seconds;
    // The remainder is carried over so the loop keeps time: a 2 s clip at 1.9 s moved on by 0.3 s
    // lands at 0.2 s. An empty clip is left out because fmod by zero gives NaN.
    if (v.loop && length > 0.0) v.time = std::fmod(v.time, length);
  }
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.time >= v.clip->Length(); });
}

void AudioSource::OnEnable() {
  if (playOnWake) Play();
}

// A source that stops being live falls silent, like a radio switched off.
void AudioSource::OnDisable() { Stop(); }

// --- listener --------------------------------------------------------------------------------------

void AudioListener::OnEnable() { Eng().GetService<AudioSystem>().AddListener(this); }
void AudioListener::OnDisable() { Eng().GetService<AudioSystem>().RemoveListener(this); }

// Infinity and NaN both give full volume; finite values are clamped, so 1.7 gives 1.
void AudioListenerState::SetVolume(float volume) { volume_ = std::isfinite(volume) ? Clamp01(volume) : 1.0f; }

// --- AudioSystem -----------------------------------------------------------------------------------

AudioSystem::AudioSystem(Engine& engine) {
  engine.AddHook(FramePhase::Begin, [this] { Step(); });
}

void AudioSystem::Track(AudioSource* source) {
  Ref<AudioSource> ref(source);
  // A second entry would have Step() advance the source twice in a frame, doubling its speed.
  if (std::find(sources_.begin(), sources_.end(), ref) == sources_.end()) sources_.push_back(ref);
}

void AudioSystem::SetMetering(bool on) {
  metering_ = on;
  meteredSamples_ = 0.0;
  meter_.Reset();
  unlimited_.Reset();
  limiter_.Reset();
}

void AudioSystem::MeterFrame(double seconds, bool listenerPaused) {
  // A frame need not hold a whole number of samples, so the fraction is carried: 800.4 owed yields
  // 800 now and leaves 0.4 for the next frame.
  meteredSamples_ += seconds * AudioClip::DefaultSampleRate;
  const auto count = static_cast<size_t>(meteredSamples_);
  meteredSamples_ -= static_cast<double>(count);
  if (count == 0) return;
  busVoices_.clear();
  for (const auto& ref : sources_) {
    const AudioSource* s = ref.Get();
    if (!s || !s->IsLive() || s->IsPaused() || (listenerPaused && !s->playsThroughPause)) continue;
    const float volume = s->EffectiveVolume();
    // The bare clip pointers hold because the sources' voices own the clips and are not changed
    // until the sum is done.
    for (const auto& v : s->Voices())
      busVoices_.push_back({v.clip.get(), v.time, std::clamp(static_cast<double>(s->pitch), 0.0, 3.0), volume * v.volumeScale, v.loop});
  }
  SumVoices(busVoices_, AudioClip::DefaultSampleRate, count, block_);
  unlimited_.Read(block_);
  limiter_.Process(block_, static_cast<double>(count) / AudioClip::DefaultSampleRate);
  meter_.Read(block_);
}

void AudioSystem::Step() {
  const double dt = GameClock().Delta();
  const bool listenerPaused = Eng().GetService<AudioListenerState>().Paused();
  // Metering comes first so that a voice ending in this frame still counts, from the position it
  // had before the step.
  if (metering_) MeterFrame(dt, listenerPaused);
  for (auto& ref : sources_) {
    AudioSource* s = ref.Get();
    if (!s) continue;
    if (listenerPaused && !s->playsThroughPause) continue;
    s->Advance(dt * std::clamp(static_cast<double>(s->pitch), 0.0, 3.0));
  }
  // Held voices still count as voices, so paused sources stay tracked; one dropped here comes back
  // through its next Play() or PlayOnce().
  std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r || r->Voices().empty(); });
}

std::vector<PlayingVoice> AudioSystem::PlayingVoices() const {
  std::vector<PlayingVoice> out;
  const bool listenerPaused = Eng().GetService<AudioListenerState>().Paused();
  for (const auto& ref : sources_) {
    const AudioSource* s = ref.Get();
    if (!s || !s->IsLive()) continue;
    const float volume = s->EffectiveVolume();
    const Vec3 position = s->Owner()->GetTransform().Position();
    for (const auto& v : s->Voices()) {
      PlayingVoice p;
      p.source = ref;
      p.voiceId = v.id;
      p.clip = v.clip;
      p.time = v.time;
      p.volume = volume * v.volumeScale;
      p.pitch = std::clamp(s->pitch, 0.0f, 3.0f);
      p.loop = v.loop;
      p.oneShot = v.oneShot;
      p.paused = s->IsPaused() || (listenerPaused && !s->playsThroughPause);
      p.position = position;
      p.spatialBlend = Clamp01(s->spatialBlend);
      p.minDistance = s->minDistance;
      p.maxDistance = s->maxDistance;
      out.push_back(std::move(p));
    }
  }
  return out;
}

AudioListener* AudioSystem::Listener() const {
  for (const auto& ref : listeners_)
    if (ref && ref->IsLive()) return ref.Get();
  return nullptr;
}

void AudioSystem::AddListener(AudioListener* listener) {
  Ref<AudioListener> ref(listener);
  // The list keeps the order of enabling, and since disabling removes the entry, a listener
  // enabled again goes behind the others.
  if (std::find(listeners_.begin(), listeners_.end(), ref) == listeners_.end()) listeners_.push_back(ref);
}

void AudioSystem::RemoveListener(AudioListener* listener) {
  Ref<AudioListener> ref(listener);
  std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return !r || r == ref; });
}

}  // namespace engine
