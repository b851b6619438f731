#include "platform/audio/BuiltInClips.h"

#include "platform/log/Log.h"
#include "platform/storage/Files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

#ifndef BACKLOT_SYNTH_SOURCE_HASH
#define BACKLOT_SYNTH_SOURCE_HASH "unknown"
#endif

namespace engine {

namespace {

// Bump when the file layout or the way clips are made changes in a way the source hash below
// would not show (a compiler flag, a library's maths).
constexpr uint32_t kFormatVersion = 1;
// A hash of the synthesiser's and the recipes' source files, taken when the build is configured.
constexpr const char* kSynthSource = BACKLOT_SYNTH_SOURCE_HASH;

constexpr char kMagic[8] = {'B', 'L', 'C', 'L', 'I', 'P', '\0', '\1'};
// The clips worth starting first: the longest by far.
constexpr const char* kLongest[] = {"music_parking", "music_menu", "music_gameplay"};

struct Header {
  char magic[8];
  uint32_t version;
  uint32_t sampleRate;
  uint32_t flags;        // bit 0: loopable
  float rootFrequency;
  uint64_t sampleCount;
  uint64_t key;
  uint64_t checksum;     // of this header (with checksum 0) and the samples
};
static_assert(sizeof(Header) == 48);

uint64_t Fnv(std::string_view text, uint64_t h = 14695981039346656037ull) {
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

uint64_t KeyOf(std::string_view name) {
  uint64_t h = Fnv(kSynthSource);
  h = Fnv(fmt::format("|{}|{}|", kFormatVersion, AudioClip::DefaultSampleRate), h);
  return Fnv(name, h);
}

// Word at a time: a damaged or cut file changes it; it is not meant to stand up to a forger.
uint64_t Checksum(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  auto eat = [&h](std::span<const uint8_t> bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, bytes.data() + i, 8);
      h = (h ^ w) * 0xff51afd7ed558ccdull;
      h ^= h >> 32;
    }
    for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  eat(a);
  eat(b);
  return h;
}

std::span<const uint8_t> BytesOf(const Header& h) { return {reinterpret_cast<const uint8_t*>(&h), sizeof h}; }
std::span<const uint8_t> BytesOf(const std::vector<float>& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size() * sizeof(float)};
}

}  // namespace

BuiltInClips& BuiltInClips::Instance() {
  static BuiltInClips clips;
  return clips;
}

BuiltInClips::BuiltInClips() {
  // The log is made first so it outlives this object and the workers it joins at exit.
  (void)log::Captured();
  for (auto& name : AudioClips::BuiltInNames()) slots_.push_back({name, SlotState::Empty, nullptr});
  for (const char* name : kLongest)
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].name == name) order_.push_back(i);
  for (size_t i = 0; i < slots_.size(); ++i)
    if (std::find(order_.begin(), order_.end(), i) == order_.end()) order_.push_back(i);
}

BuiltInClips::~BuiltInClips() {
  std::unique_lock lock(mutex_);
  JoinAll(lock);
}

void BuiltInClips::JoinAll(std::unique_lock<std::mutex>& lock) {
  stopping_ = true;
  std::vector<std::thread> threads = std::move(threads_);
  threads_.clear();
  lock.unlock();
  for (auto& t : threads) t.join();
  lock.lock();
  stopping_ = false;
}

void BuiltInClips::Configure(std::string cacheFolder, bool prefetch) {
  std::lock_guard lock(mutex_);
  cacheFolder_ = std::move(cacheFolder);
  prefetch_ = prefetch;
}

std::string BuiltInClips::CacheFolder() const {
  std::lock_guard lock(mutex_);
  return cacheFolder_;
}

void BuiltInClips::StartPrefetch() {
  std::lock_guard lock(mutex_);
  if (!prefetch_ || started_) return;
  started_ = true;
  // Leave a core to the game's own thread.
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  const unsigned workers = std::min(3u, cores - 1);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

void BuiltInClips::Work() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    while (nextForWorkers_ < order_.size() && slots_[order_[nextForWorkers_]].state != SlotState::Empty)
      ++nextForWorkers_;
    if (nextForWorkers_ >= order_.size()) return;
    const size_t i = order_[nextForWorkers_++];
    slots_[i].state = SlotState::Making;
    lock.unlock();
    auto clip = Make(i, true);
    lock.lock();
    slots_[i].clip = std::move(clip);
    slots_[i].state = SlotState::Ready;
    ready_.notify_all();
  }
}

std::shared_ptr<AudioClip> BuiltInClips::Get(std::string_view name) {
  std::unique_lock lock(mutex_);
  auto it = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.name == name; });
  if (it == slots_.end()) return nullptr;
  const size_t i = static_cast<size_t>(it - slots_.begin());
  if (slots_[i].state == SlotState::Making) ready_.wait(lock, [&] { return slots_[i].state == SlotState::Ready; });
  if (slots_[i].state == SlotState::Ready) return slots_[i].clip;
  slots_[i].state = SlotState::Making;
  lock.unlock();
  auto clip = Make(i, false);
  lock.lock();
  slots_[i].clip = clip;
  slots_[i].state = SlotState::Ready;
  ready_.notify_all();
  return clip;
}

std::shared_ptr<AudioClip> BuiltInClips::Make(size_t i, bool onWorker) {
  std::string name, folder;
  {
    std::lock_guard lock(mutex_);
    name = slots_[i].name;
    folder = cacheFolder_;
  }
  bool damaged = false;
  if (!folder.empty()) {
    const std::string path = CacheFile(folder, name);
    std::string why;
    if (auto clip = ReadClipFile(path, name, &why)) {
      std::lock_guard lock(mutex_);
      ++stats_.read;
      return clip;
    }
    damaged = std::filesystem::exists(path);
  }
  auto clip = AudioClips::MakeBuiltIn(name);
  {
    std::lock_guard lock(mutex_);
    ++stats_.built;
    if (damaged) ++stats_.damaged;
    if (!folder.empty() && !onWorker && clip && !stopping_)
      threads_.emplace_back([this, clip, folder] { Write(clip, folder); });
  }
  if (!folder.empty() && onWorker && clip) Write(clip, folder);
  return clip;
}

void BuiltInClips::Write(std::shared_ptr<AudioClip> clip, std::string folder) {
  std::string error;
  // Quietly: a folder that cannot be made means no cache this run (the log is the game's thread's).
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  bool ok = !made && WriteClipFile(CacheFile(folder, clip->Name()), *clip, &error);
  if (ok) {
    // Files of the same clip under another key are from an older synthesiser: they go.
    std::error_code ec;
    const std::string keep = std::filesystem::path(CacheFile(folder, clip->Name())).filename().string();
    const std::string prefix = clip->Name() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string file = entry.path().filename().string();
      if (file != keep && file.starts_with(prefix) && file.ends_with(".clip")) std::filesystem::remove(entry.path(), ec);
    }
  }
  std::lock_guard lock(mutex_);
  ++(ok ? stats_.written : stats_.writeFailed);
}

BuiltInClips::Stats BuiltInClips::GetStats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void BuiltInClips::Reset() {
  std::unique_lock lock(mutex_);
  JoinAll(lock);
  for (Slot& s : slots_) {
    s.state = SlotState::Empty;
    s.clip.reset();
  }
  nextForWorkers_ = 0;
  cacheFolder_.clear();
  prefetch_ = false;
  started_ = false;
  stats_ = {};
}

std::string BuiltInClips::CacheFile(const std::string& folder, std::string_view name) {
  return (std::filesystem::path(folder) / fmt::format("{}.{:016x}.clip", name, KeyOf(name))).string();
}

bool BuiltInClips::WriteClipFile(const std::string& path, const AudioClip& clip, std::string* error) {
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kFormatVersion;
  h.sampleRate = static_cast<uint32_t>(clip.SampleRate());
  h.flags = clip.Loopable() ? 1u : 0u;
  h.rootFrequency = clip.RootFrequency();
  h.sampleCount = clip.SampleCount();
  h.key = KeyOf(clip.Name());
  h.checksum = 0;
  h.checksum = Checksum(BytesOf(h), BytesOf(clip.Samples()));
  std::vector<uint8_t> bytes(sizeof h + clip.SampleCount() * sizeof(float));
  std::memcpy(bytes.data(), &h, sizeof h);
  if (clip.SampleCount() > 0) std::memcpy(bytes.data() + sizeof h, clip.Samples().data(), clip.SampleCount() * sizeof(float));
  return WriteFileAtomic(path, bytes, error);
}

std::shared_ptr<AudioClip> BuiltInClips::ReadClipFile(const std::string& path, std::string_view name, std::string* why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *why = "no file";
    return nullptr;
  }
  Header h{};
  std::vector<float> samples;
  bool ok = std::fread(&h, sizeof h, 1, f) == 1;
  if (!ok) *why = "shorter than its header";
  if (ok && (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kFormatVersion || h.key != KeyOf(name))) {
    ok = false;
    *why = "not a clip file of this build";
  }
  if (ok) {
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    if (size < 0 || static_cast<uint64_t>(size) != sizeof h + h.sampleCount * sizeof(float)) {
      ok = false;
      *why = "its length does not match its sample count";
    } else {
      std::fseek(f, static_cast<long>(sizeof h), SEEK_SET);
      samples.resize(h.sampleCount);
      ok = h.sampleCount == 0 || std::fread(samples.data(), sizeof(float), samples.size(), f) == samples.size();
      if (!ok) *why = "unreadable";
    }
  }
  std::fclose(f);
  if (!ok) return nullptr;
  const uint64_t stored = h.checksum;
  h.checksum = 0;
  if (Checksum(BytesOf(h), BytesOf(samples)) != stored) {
    *why = "checksum mismatch";
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>(std::string(name), std::move(samples), static_cast<int>(h.sampleRate));
  clip->SetLoopable((h.flags & 1u) != 0);
  clip->SetRootFrequency(h.rootFrequency);
  return clip;
}

}  // namespace engine
