/*
 * Plays the engine's modelled voices on SDL_mixer channels. Each Sync reads the playing voices,
 * works out their levels, scales them by one limiter factor, and starts, holds, restarts or halts
 * channels to match. Clips are resampled to the device's rate and format once per pitch step and
 * kept in pcm_ for as long as somebody holds the clip. A conversion is a Job that passes through
 * Begin, Convert and Finish, either in one go or in slices while a scene is held back. Open must
 * succeed first, since the conversions depend on the format it finds; without it Sync does
 * nothing.
 */
#include "app/window/AudioBridge.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace backlot::window {

namespace {

// The mixer starts with 32 channels and doubles on demand, to 64, 128 and at most 256.
constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 256;

int PitchStep(float pitch) {
  // Pitch is rounded to steps so that nearby pitches share one converted chunk. Pitch 1 is step 0
  // and pitch 2 is one octave of steps; the lower clamp keeps the logarithm finite for 0 and
  // negative pitches.
  return static_cast<int>(std::lround(std::log2(std::clamp(pitch, 0.05f, 3.0f)) * AudioBridge::kPitchStepsPerOctave));
}

double PitchOfStep(int step) { return std::exp2(static_cast<double>(step) / AudioBridge::kPitchStepsPerOctave); }

}  // namespace

AudioBridge::AudioBridge() = default;
AudioBridge::~AudioBridge() { Close(); }

bool AudioBridge::Open() {
  auto tryOpen = [this]() -> bool {
    audio_ = SdlSubsystem(SDL_INIT_AUDIO);
    if (!audio_) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      audio_.Reset();
      return false;
    }
    return true;
  };
  if (!tryOpen()) {
    engine::log::Info("No sound device ({}); the game plays on SDL's silent dummy audio driver", SDL_GetError());
    // Override priority makes the hint win over an SDL_AUDIODRIVER environment variable. It has to
    // be set before the subsystem starts again, which is when the driver is chosen.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (!tryOpen()) {
      engine::log::Error("Not even the dummy audio driver opens ({}); the game runs without sound", SDL_GetError());
      return false;
    }
  }
  int channels = 0;
  // The device may have opened with another rate, format or channel count than asked for, so the
  // real values are read back and used for every conversion.
  Mix_QuerySpec(&frequency_, &format_, &channels);
  channels_ = std::max(channels, 1);
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "";
  Mix_AllocateChannels(kFirstChannels);
  // 0 marks a channel without an owner, so a voice id must not be 0.
  channelOwner_.assign(kFirstChannels, 0);
  open_ = true;
  engine::log::Info("Audio on the {} driver, {} Hz, {} channel(s)", driver_, frequency_, channels_);
  return true;
}

void AudioBridge::Close() {
  if (!open_) return;
  // The order matters: channels stop before the chunks they read are freed, and the chunks go
  // before the mixer and the audio subsystem do.
  Mix_HaltChannel(-1);
  voices_.clear();
  ahead_.clear();
  pcm_.clear();
  Mix_CloseAudio();
  audio_.Reset();
  open_ = false;
}

bool AudioBridge::Prepared(const engine::AudioClip* clip, int pitchStep) const {
  auto it = pcm_.find(std::make_pair(clip, pitchStep));
  // The key holds a bare address, which a new clip can reuse after the old one died. The weak
  // pointer tells the two apart.
  return it != pcm_.end() && it->second->clip.lock().get() == clip;
}

// Finds the converted clip or converts it on the spot, which costs the caller the whole
// conversion. Returns null if no chunk can be made; the pointer is owned by pcm_.
AudioBridge::Pcm* AudioBridge::PcmFor(const std::shared_ptr<engine::AudioClip>& clip, int pitchStep) {
  auto it = pcm_.find(std::make_pair(clip.get(), pitchStep));
  if (it != pcm_.end() && it->second->clip.lock() == clip) return it->second.get();
  // One begun ahead of its scene is finished now.
  for (size_t i = 0; i < ahead_.size(); ++i) {
    if (ahead_[i].clip != clip || ahead_[i].pitchStep != pitchStep) continue;
    Job job = std::move(ahead_[i]);
    ahead_.erase(ahead_.begin() + static_cast<std::ptrdiff_t>(i));
    // Convert carries on from job.done, so the slices already made ahead are not repeated.
    Convert(job, job.frames);
    return Finish(std::move(job));
  }
  Job job = Begin(clip, pitchStep);
  Convert(job, job.frames);
  return Finish(std::move(job));
}

AudioBridge::Job AudioBridge::Begin(const std::shared_ptr<engine::AudioClip>& clip, int pitchStep) const {
  Job job;
  job.clip = clip;
  job.pitchStep = pitchStep;
  job.pcm = std::make_unique<Pcm>();
  job.pcm->clip = clip;
  const std::vector<float>& in = clip->Samples();
  // Clip samples to advance per device frame: a 22050 Hz clip on a 44100 Hz device at pitch 1
  // gives 0.5, and one octave up gives 1.
  job.step = static_cast<double>(clip->SampleRate()) * PitchOfStep(pitchStep) / frequency_;
  // Five samples at a step of 0.5 give floor(4 / 0.5) + 1 = 9 frames, the last one exactly on the
  // last sample. The empty case is split off because size() - 1 would wrap around.
  job.frames = in.empty() ? 0 : static_cast<size_t>(std::floor(static_cast<double>(in.size() - 1) / job.step)) + 1;
  job.pcm->bytes.reserve(job.frames * static_cast<size_t>(channels_ * (SDL_AUDIO_BITSIZE(format_) / 8)));
  return job;
}

// Converts up to frame number upTo, counted from the start of the clip and not from the last
// slice; asking for more than there is stops at the end.
void AudioBridge::Convert(Job& job, size_t upTo) const {
  // Resample the mono float clip to the device rate (and pitch), then write every device channel.
  const std::vector<float>& in = job.clip->Samples();
  const size_t from = job.done, to = std::min(upTo, job.frames);
  // An empty clip always leaves here, so the code below can rely on at least one sample.
  if (to <= from) return;
  const int sampleBytes = SDL_AUDIO_BITSIZE(format_) / 8;
  const size_t frameBytes = static_cast<size_t>(channels_ * sampleBytes);
  job.pcm->bytes.resize(to * frameBytes);  // within the capacity reserved: no move
  uint8_t* out = job.pcm->bytes.data() + from * frameBytes;
  const double step = job.step;
  const bool s16 = !SDL_AUDIO_ISFLOAT(format_) && sampleBytes == 2;
  // Recorded before the loops because the fast path returns early.
  job.done = to;
  if (s16 && step == 1.0 && job.frames == in.size()) {
    // The usual case, a clip at the device's rate played at its own pitch into 16-bit samples:
    // one straight pass the compiler can vectorise (rounding half away from zero, as lround does).
    const size_t channels = static_cast<size_t>(channels_);
    auto* line = reinterpret_cast<int16_t*>(out);
    for (size_t f = from; f < to; ++f) {
      const float v = std::clamp(in[f], -1.0f, 1.0f) * 32767.0f;
      const auto sample = static_cast<int16_t>(v + (v >= 0.0f ? 0.5f : -0.5f));
      for (size_t c = 0; c < channels; ++c) line[(f - from) * channels + c] = sample;
    }
    return;
  }
  for (size_t f = from; f < to; ++f) {
    // Computed from the frame number and not added up, so slices join exactly as one pass would
    // and rounding errors do not build up.
    double pos = static_cast<double>(f) * step;
    size_t i = static_cast<size_t>(pos);
    double t = pos - static_cast<double>(i);
    // The neighbour of the last sample is the last sample itself, which keeps the read inside the
    // clip.
    float a = in[std::min(i, in.size() - 1)], b = in[std::min(i + 1, in.size() - 1)];
    float v = std::clamp(static_cast<float>(a + (b - a) * t), -1.0f, 1.0f);
    if (s16) {
      const float scaled = v * 32767.0f;
      const auto sample = static_cast<int16_t>(scaled + (scaled >= 0.0f ? 0.5f : -0.5f));
      for (int c = 0; c < channels_; ++c, out += 2) std::memcpy(out, &sample, 2);
      continue;
    }
    for (int c = 0; c < channels_; ++c) {
      if (SDL_AUDIO_ISFLOAT(format_)) {
        std::memcpy(out, &v, sizeof(float));
      } else if (sampleBytes == 2) {
        int16_t s = static_cast<int16_t>(std::lround(v * 32767.0f));
        std::memcpy(out, &s, 2);
      } else if (sampleBytes == 4) {
        // Scaled in double: a float cannot hold 2147483647 and would round it up to a value that
        // overflows the integer.
        int32_t s = static_cast<int32_t>(std::llround(static_cast<double>(v) * 2147483647.0));
        std::memcpy(out, &s, 4);
      } else {
        *out = static_cast<uint8_t>(std::lround(v * 127.0f) + (SDL_AUDIO_ISSIGNED(format_) ? 0 : 128));
      }
      out += sampleBytes;
    }
  }
}

AudioBridge::Pcm* AudioBridge::Finish(Job job) {
  std::unique_ptr<Pcm> pcm = std::move(job.pcm);
  // SDL_mixer does not copy these bytes; the chunk points into the vector, which must neither grow
  // nor go away while the chunk is in use. Moving the unique_ptr leaves the vector where it is.
  pcm->chunk.reset(Mix_QuickLoad_RAW(pcm->bytes.data(), static_cast<Uint32>(pcm->bytes.size())));
  if (!pcm->chunk) {
    engine::log::Error("Cannot make a sound chunk of {}: {}", job.clip->Name(), Mix_GetError());
    return nullptr;
  }
  ++stats_.chunksMade;
  Pcm* raw = pcm.get();
  const auto key = std::make_pair(static_cast<const engine::AudioClip*>(job.clip.get()), job.pitchStep);
  if (auto it = pcm_.find(key); it != pcm_.end()) {
    // Same address, new clip: halt whatever still plays the old chunk before it goes.
    it->second = std::move(pcm);
  } else {
    pcm_.emplace(key, std::move(pcm));
  }
  // Valid until the entry is replaced by a new clip at the same address or dropped at the end of a
  // Sync.
  return raw;
}

// A voice's channel number alone can be out of date: once its sound ends, the mixer may give the
// channel to another voice. The owner table decides.
bool AudioBridge::OwnsChannel(uint64_t id, const Voice& voice) const {
  return voice.channel >= 0 && static_cast<size_t>(voice.channel) < channelOwner_.size() &&
         channelOwner_[static_cast<size_t>(voice.channel)] == id;
}

// Callers check ownership first, or this would silence another voice. The seek chunk is released
// only after the channel has stopped reading it.
void AudioBridge::Halt(Voice& voice) {
  if (voice.channel >= 0) {
    Mix_HaltChannel(voice.channel);
    if (static_cast<size_t>(voice.channel) < channelOwner_.size()) channelOwner_[static_cast<size_t>(voice.channel)] = 0;
  }
  voice.channel = -1;
  voice.seekChunk.reset();
}

// Returns false when nothing is to be heard: no chunk, an empty clip, a position past the end or
// no free channel.
bool AudioBridge::Start(uint64_t id, Voice& voice, const std::shared_ptr<engine::AudioClip>& clip, double time,
                        bool loop, int volume) {
  Pcm* pcm = PcmFor(clip, voice.pitchStep);
  if (!pcm || pcm->bytes.empty()) return false;
  Mix_Chunk* chunk = pcm->chunk.get();
  // Joining a voice part-way: play from its position (a looping voice starts its loop afresh).
  int frameBytes = channels_ * (SDL_AUDIO_BITSIZE(format_) / 8);
  // The chunk is already shortened or stretched by the pitch, so clip time is converted: 2 seconds
  // into a clip at pitch 2 is 1 second into its chunk.
  double seconds = time / PitchOfStep(voice.pitchStep);
  // Cut to whole frames before the multiplication, so the offset never lands between the channels
  // of one frame.
  size_t offset = static_cast<size_t>(seconds * frequency_) * static_cast<size_t>(frameBytes);
  voice.seekChunk.reset();
  if (!loop && offset > 0) {
    if (offset >= pcm->bytes.size()) return false;
    // This chunk points into the same bytes as the full one. If it cannot be made, the sound plays
    // from its beginning.
    voice.seekChunk.reset(Mix_QuickLoad_RAW(pcm->bytes.data() + offset, static_cast<Uint32>(pcm->bytes.size() - offset)));
    if (voice.seekChunk) chunk = voice.seekChunk.get();
  }
  // Channel -1 asks for any free one; a loop count of -1 repeats without end and 0 plays once.
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0 && static_cast<int>(channelOwner_.size()) < kMostChannels) {
    int more = std::min(static_cast<int>(channelOwner_.size()) * 2, kMostChannels);
    Mix_AllocateChannels(more);
    // New channels start without an owner, and the existing owners keep their places.
    channelOwner_.resize(static_cast<size_t>(more), 0);
    channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  }
  if (channel < 0) return false;
  if (static_cast<size_t>(channel) >= channelOwner_.size()) channelOwner_.resize(static_cast<size_t>(channel) + 1, 0);
  channelOwner_[static_cast<size_t>(channel)] = id;
  // A channel keeps the volume of its last sound: set it on every start.
  Mix_Volume(channel, volume);
  voice.channel = channel;
  voice.paused = false;
  ++stats_.starts;
  return true;
}

void AudioBridge::PrepareScene(engine::Engine& engine) {
  // Every clip a source of the scene holds, at the pitch it is set to: made into chunks now, while
  // the scene loads, so no later frame pays for a conversion when the sound starts (those begun
  // while the scene was held back are finished).
  for (engine::AudioSource* source : engine.FindComponents<engine::AudioSource>(true)) {
    if (!source->clip) continue;
    // The unpitched version is made as well, whatever pitch the source is set to now.
    PcmFor(source->clip, 0);
    if (source->pitch > 0.0f && PitchStep(source->pitch) != 0) PcmFor(source->clip, PitchStep(source->pitch));
  }
}

void AudioBridge::PrepareAhead(engine::Engine& engine) {
  engine::Scene* staged = engine.StagedScene();
  if (!staged) {
    // Drops only unfinished jobs; clips already finished ahead stay in pcm_.
    ahead_.clear();
    aheadFor_ = nullptr;
    return;
  }
  // The load count is compared too, because a later scene could be allocated at the same address.
  if (staged != aheadFor_ || engine.SceneLoadCount() != aheadLoads_) {
    // Listed once per held-back scene: every clip its sources hold, at their pitch.
    aheadFor_ = staged;
    aheadLoads_ = engine.SceneLoadCount();
    ahead_.clear();
    auto want = [this](const std::shared_ptr<engine::AudioClip>& clip, int step) {
      if (Prepared(clip.get(), step)) return;
      for (const Job& j : ahead_)
        if (j.clip == clip && j.pitchStep == step) return;
      ahead_.push_back(Begin(clip, step));
    };
    std::vector<engine::SceneObject*> walk;
    // Pushed last to first, since the stack hands back the newest entry first; children are pushed
    // the same way below.
    for (size_t i = staged->Roots().size(); i-- > 0;) walk.push_back(staged->Roots()[i].get());  // in hierarchy order
    while (!walk.empty()) {
      engine::SceneObject* o = walk.back();
      walk.pop_back();
      for (const auto& c : o->Components()) {
        auto* source = dynamic_cast<engine::AudioSource*>(c.get());
        if (!source || !source->clip) continue;
        want(source->clip, 0);
        if (source->pitch > 0.0f && PitchStep(source->pitch) != 0) want(source->clip, PitchStep(source->pitch));
      }
      for (size_t i = o->ChildCount(); i-- > 0;) walk.push_back(o->Child(i));
    }
  }
  // The budget is in device frames and shared by the jobs. With 1000 of them and jobs of 600 and
  // 700 frames, the first is finished and the second gets 400, with 300 left for the next call.
  size_t budget = kAheadFramesPerSync;
  while (!ahead_.empty() && budget > 0) {
    Job& job = ahead_.front();
    const size_t n = std::min(budget, job.frames - job.done);
    Convert(job, job.done + n);
    budget -= n;
    // The budget ran out inside this job, so it stays at the front and continues next time.
    if (job.done < job.frames) break;
    Job whole = std::move(ahead_.front());
    ahead_.erase(ahead_.begin());
    if (Finish(std::move(whole))) ++stats_.madeAhead;
  }
}

void AudioBridge::Sync(engine::Engine& engine) {
  if (!open_) return;
  // Runs before PrepareAhead, which drops the unfinished jobs once no scene is held back; in this
  // order the new scene can still finish and use them.
  if (engine.SceneLoadCount() != preparedLoads_) {
    preparedLoads_ = engine.SceneLoadCount();
    PrepareScene(engine);
  }
  PrepareAhead(engine);
  std::vector<engine::PlayingVoice> playing = engine.GetService<engine::AudioSystem>().PlayingVoices();
  bool clockRan = engine.GetTime().UnscaledDelta() > 0.0f;
  engine::Vec3 ear(0.0f);
  bool hasEar = false;
  if (engine::AudioListener* l = engine.GetService<engine::AudioSystem>().Listener()) {
    ear = l->Owner()->GetTransform().Position();
    hasEar = true;
  }

  // Each voice's level as heard, then the master limiter over the sum of the frame to come, so
  // the channels the mixer adds up never reach full scale together.
  std::vector<float> gains(playing.size(), 0.0f);
  bus_.clear();
  for (size_t i = 0; i < playing.size(); ++i) {
    const engine::PlayingVoice& pv = playing[i];
    if (!pv.clip) continue;
    float gain = std::clamp(pv.volume, 0.0f, 1.0f);
    if (hasEar && pv.spatialBlend > 0.0f) {
      // Placed sounds fall off with distance past minDistance (inverse), flat beyond maxDistance.
      float d = std::clamp(glm::length(pv.position - ear), std::max(pv.minDistance, 0.01f),
                           std::max(pv.maxDistance, pv.minDistance));
      float falloff = std::max(pv.minDistance, 0.01f) / d;
      // With a minDistance of 2 and a distance of 8 the falloff is 0.25; a blend of 0.5 then takes
      // the gain down to 0.625 of itself.
      gain *= 1.0f + (falloff - 1.0f) * std::clamp(pv.spatialBlend, 0.0f, 1.0f);
    }
    gains[i] = gain;
    // Paused voices and those at pitch 0 add nothing to the coming frame, so they must not make
    // the limiter turn the others down.
    if (!pv.paused && pv.pitch > 0.0f) bus_.push_back({pv.clip.get(), pv.time, pv.pitch, gain, pv.loop});
  }
  // At least a sixtieth of a second is examined, even when the clock stood still: 735 frames at
  // 44100 Hz.
  const double span = std::max(static_cast<double>(engine.GetTime().UnscaledDelta()), 1.0 / 60.0);
  engine::SumVoices(bus_, frequency_, static_cast<size_t>(span * frequency_), block_);
  const float master = limiter_.Process(block_, span);
  stats_.limiterGain = master;

  std::unordered_map<uint64_t, bool> seen;
  for (size_t i = 0; i < playing.size(); ++i) {
    const engine::PlayingVoice& pv = playing[i];
    if (!pv.clip) continue;
    seen[pv.voiceId] = true;
    // Rounded down: a channel's level never ends up above what the limiter allowed.
    int volume = static_cast<int>(std::floor(gains[i] * master * MIX_MAX_VOLUME));
    int pitchStep = PitchStep(pv.pitch);

    auto [it, isNew] = voices_.try_emplace(pv.voiceId);
    Voice& v = it->second;
    if (isNew) {
      v.pitchStep = pitchStep;
      v.lastTime = pv.time;
      // A voice that cannot start keeps its entry without a channel and is not tried again, so it
      // stays silent until the model drops it.
      if (!Start(pv.voiceId, v, pv.clip, pv.time, pv.loop, volume)) v.channel = -1;
    } else {
      if (v.channel >= 0 && !OwnsChannel(pv.voiceId, v)) v.channel = -1;  // its sound ended, the channel moved on
      // The sound has run out by itself; the channel is given up so that nothing later treats it
      // as this voice's.
      if (v.channel >= 0 && !Mix_Playing(v.channel)) {
        channelOwner_[static_cast<size_t>(v.channel)] = 0;
        v.channel = -1;
      }
      // A chunk has its pitch built in, so a change of step means restarting from the voice's
      // current position with another chunk. Pitch 0 is left to the hold below.
      if (v.channel >= 0 && pitchStep != v.pitchStep && pv.pitch > 0.0f) {
        Halt(v);
        v.pitchStep = pitchStep;
        Start(pv.voiceId, v, pv.clip, pv.time, pv.loop, volume);
      }
    }
    if (v.channel < 0) {
      v.lastTime = pv.time;
      continue;
    }
    // Held: paused by its source or the listener, pitch 0, or the clock of the model stood still
    // (a time scale of 0).
    bool held = pv.paused || pv.pitch <= 0.0f || (!isNew && clockRan && pv.time == v.lastTime);
    // The mixer is told only when the state changes. A voice started in this frame is not held for
    // an unmoved time, since its lastTime was only just set.
    if (held && !v.paused) Mix_Pause(v.channel);
    if (!held && v.paused) Mix_Resume(v.channel);
    v.paused = held;
    // Set every frame, because distance, source volume and the limiter's factor can all change
    // while a sound plays.
    Mix_Volume(v.channel, volume);
    v.lastTime = pv.time;
  }
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    // The entry goes either way, but the channel is halted only if it has not passed to another
    // voice.
    if (OwnsChannel(it->first, it->second)) Halt(it->second);
    it = voices_.erase(it);
  }
  // Chunks of clips nobody holds any more.
  std::erase_if(pcm_, [](const auto& kv) { return kv.second->clip.expired(); });
  int n = 0;
  for (auto& [id, v] : voices_)
    if (OwnsChannel(id, v)) ++n;
  stats_.playing = n;
}

}  // namespace backlot::window
