#pragma once
// The game's own sounds, made once per process and shared by every engine of the run.
//
// Making the music takes far longer than a scene load, so the program (not a test) configures a
// cache folder and background building: each clip is then read from its file in the cache when
// one is there and sound, and otherwise synthesised and written there (atomically, by a writer
// thread) for the next run. A file is named by the clip and a key made of the synthesiser's version
// and source, so a changed recipe never reads an old file; each file carries a checksum of its
// header and samples, and a damaged one is rebuilt. Worker threads started at the splash build
// every clip, longest first.
//
// Get() never hands out a clip that is not whole: a clip a worker has in hand is waited for (that
// one only); one nobody started is made on the calling thread. A clip comes out the same whichever
// way it was made, so nothing a game does depends on the workers' timing. Workers never log.
#include "platform/audio/AudioClip.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

class BuiltInClips {
 public:
  static BuiltInClips& Instance();
  ~BuiltInClips();
  BuiltInClips(const BuiltInClips&) = delete;
  BuiltInClips& operator=(const BuiltInClips&) = delete;

  // Where clips are kept between runs (empty: nowhere) and whether StartPrefetch() starts workers.
  // The program calls this once at start, before any clip is asked for.
  void Configure(std::string cacheFolder, bool prefetch);
  std::string CacheFolder() const;
  // Starts the workers once, if configured to; returns at once. Safe to call often.
  void StartPrefetch();

  // The built-in clip of this name (null for a name that is not one).
  std::shared_ptr<AudioClip> Get(std::string_view name);

  struct Stats {
    int read = 0;         // clips read from the cache
    int built = 0;        // clips synthesised
    int damaged = 0;      // cache files refused (bad checksum, size or header) and rebuilt
    int written = 0;      // cache files written
    int writeFailed = 0;  // cache files that could not be written
  };
  Stats GetStats() const;
  // Waits for the workers and writers, then forgets every clip, the configuration and the counts
  // (tests and benchmarks: the next Get behaves as in a fresh process).
  void Reset();

  // The cache file of a clip (its key in the name) under `folder`.
  static std::string CacheFile(const std::string& folder, std::string_view name);
  // Writes / reads a clip in the cache file format. Read gives null with the reason in *why.
  static bool WriteClipFile(const std::string& path, const AudioClip& clip, std::string* error);
  static std::shared_ptr<AudioClip> ReadClipFile(const std::string& path, std::string_view name, std::string* why);

 private:
  BuiltInClips();
  enum class SlotState { Empty, Making, Ready };
  struct Slot {
    std::string name;
    SlotState state = SlotState::Empty;
    std::shared_ptr<AudioClip> clip;
  };

  // Makes slot `i` (claimed by the caller): from the cache, or synthesised and queued for writing.
  std::shared_ptr<AudioClip> Make(size_t i, bool onWorker);
  void Work();
  void Write(std::shared_ptr<AudioClip> clip, std::string folder);
  void JoinAll(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Slot> slots_;
  std::vector<size_t> order_;  // the order workers take slots in: longest first
  size_t nextForWorkers_ = 0;
  std::string cacheFolder_;
  bool prefetch_ = false;
  bool started_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // workers and writers; joined on Reset and at exit
  Stats stats_;
};

}  // namespace engine
