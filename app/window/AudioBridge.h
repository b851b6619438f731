#pragma once
// Makes the audio model audible through SDL_mixer. Each frame the voices the engine reports play
// on mixer channels: a new voice id starts a channel (at its position in the clip), known ones get
// their volume, pause and pitch, and channels whose voice is gone are halted. A clip becomes a
// Mix_Chunk once (per pitch step); pitch is a resampled chunk, in quarter-tone steps. The clips of
// a scene's sources are converted before any of them starts: while a background load holds the
// next scene back (the loading panel), a share of them each frame, so no frame converts them all;
// whatever is left, and the clips of a scene loaded at once, when the scene comes in. The
// master limiter (platform/audio/MasterBus.h) sets every channel's level down together whenever
// the sum of the coming frame would reach full scale, so the mix never clips.
#include "app/window/Sdl.h"
#include "platform/audio/MasterBus.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Engine;
class AudioClip;
}  // namespace engine

namespace backlot::window {

struct AudioStats {
  int playing = 0;         // channels in use after the last Sync
  uint64_t chunksMade = 0; // clip conversions so far
  uint64_t madeAhead = 0;  // of which finished while their scene was held back
  uint64_t starts = 0;     // channels started so far
  float limiterGain = 1.0f; // the master limiter's gain in the last Sync
};

class AudioBridge {
 public:
  static constexpr int kPitchStepsPerOctave = 24;
  // Device frames converted ahead per Sync while a scene is held back (about 0.1 ms of work).
  static constexpr size_t kAheadFramesPerSync = 65536;

  AudioBridge();
  ~AudioBridge();
  AudioBridge(const AudioBridge&) = delete;
  AudioBridge& operator=(const AudioBridge&) = delete;

  // Opens the sound device; without one, falls back to SDL's silent dummy driver (said once in
  // the log). False only when not even that works: the game then runs without sound.
  bool Open();
  bool IsOpen() const { return open_; }
  const std::string& Driver() const { return driver_; }
  // Brings the mixer in line with the engine's voices; call once after every engine frame.
  void Sync(engine::Engine& engine);
  void Close();
  const AudioStats& Stats() const { return stats_; }

 private:
  struct Pcm {
    std::weak_ptr<engine::AudioClip> clip;
    std::vector<uint8_t> bytes;  // in the device's format
    ChunkPtr chunk;              // wraps `bytes`
  };
  struct Voice {
    int channel = -1;        // -1: ended on the mixer's side (the model may still list it)
    int pitchStep = 0;
    double lastTime = -1.0;
    bool paused = false;
    ChunkPtr seekChunk;      // a view into a clip's bytes when the voice began part-way in
  };
  // A clip's conversion under way: `done` of `frames` device frames written.
  struct Job {
    std::shared_ptr<engine::AudioClip> clip;
    int pitchStep = 0;
    double step = 1.0;  // clip samples per device frame
    size_t frames = 0;
    size_t done = 0;
    std::unique_ptr<Pcm> pcm;
  };
  Pcm* PcmFor(const std::shared_ptr<engine::AudioClip>& clip, int pitchStep);
  Job Begin(const std::shared_ptr<engine::AudioClip>& clip, int pitchStep) const;
  void Convert(Job& job, size_t upTo) const;
  Pcm* Finish(Job job);
  bool Prepared(const engine::AudioClip* clip, int pitchStep) const;
  void PrepareScene(engine::Engine& engine);
  // A share of the conversions of the scene a background load holds back.
  void PrepareAhead(engine::Engine& engine);
  bool Start(uint64_t id, Voice& voice, const std::shared_ptr<engine::AudioClip>& clip, double time, bool loop,
             int volume);
  void Halt(Voice& voice);
  bool OwnsChannel(uint64_t id, const Voice& voice) const;

  SdlSubsystem audio_;
  bool open_ = false;
  std::string driver_;
  int frequency_ = 44100;
  Uint16 format_ = AUDIO_S16SYS;
  int channels_ = 2;
  std::map<std::pair<const engine::AudioClip*, int>, std::unique_ptr<Pcm>> pcm_;
  std::unordered_map<uint64_t, Voice> voices_;
  std::vector<uint64_t> channelOwner_;
  uint64_t preparedLoads_ = 0;  // the engine's scene load count when the scene's clips were converted
  std::vector<Job> ahead_;       // conversions for the held-back scene, first first
  const void* aheadFor_ = nullptr;  // the held-back scene they were listed for
  uint64_t aheadLoads_ = 0;         // and the scene load count then
  AudioStats stats_;
  engine::MasterLimiter limiter_;
  std::vector<engine::BusVoice> bus_;
  std::vector<float> block_;
};

}  // namespace backlot::window
