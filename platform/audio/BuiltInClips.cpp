#include "platform/audio/BuiltInClips.h"

#include "platform/log/Log.h"
#include "platform/storage/Files.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// 2: the checksum runs four lanes at once.
constexpr uint32_t kFormatVersion = 2;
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

// Eight 32-bit lanes of running sums, each lane's sum of sums kept too (so the order of the words
// counts, not only their total), written with vector types so the pass runs at memory speed: a
// damaged or cut file changes it; it is not meant to stand up to a forger. With `inRange`, the bytes
// are floats and it is cleared when one is not finite in [-1, 1].
class Checksum {
 public:
  void Eat(std::span<const uint8_t> bytes, bool* inRange = nullptr) {
    using V = uint32_t __attribute__((vector_size(16)));
    using S = int32_t __attribute__((vector_size(16)));
    const V abs = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
    const S one = {0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000};  // the bits of 1.0f; larger
    // magnitudes, infinities and NaNs have larger bits (signed compare: the sign is masked off)
    V a0, a1, b0, b1;
    std::memcpy(&a0, lanes_, 16);
    std::memcpy(&a1, lanes_ + 4, 16);
    std::memcpy(&b0, lanes_ + 8, 16);
    std::memcpy(&b1, lanes_ + 12, 16);
    S over = {0, 0, 0, 0};
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    for (; n >= 32; p += 32, n -= 32) {
      V w0, w1;
      std::memcpy(&w0, p, 16);
      std::memcpy(&w1, p + 16, 16);
      a0 += w0;
      a1 += w1;
      b0 += a0;
      b1 += a1;
      over |= reinterpret_cast<S>(w0 & abs) > one;
      over |= reinterpret_cast<S>(w1 & abs) > one;
    }
    std::memcpy(lanes_, &a0, 16);
    std::memcpy(lanes_ + 4, &a1, 16);
    std::memcpy(lanes_ + 8, &b0, 16);
    std::memcpy(lanes_ + 12, &b1, 16);
    bool bad = (over[0] | over[1] | over[2] | over[3]) != 0;
    for (; n >= 4; p += 4, n -= 4) {
      uint32_t w;
      std::memcpy(&w, p, 4);
      tail_ = (tail_ ^ w) * 1099511628211ull;
      bad |= static_cast<int32_t>(w & 0x7fffffffu) > 0x3f800000;
    }
    bad |= n > 0;  // not a whole number of floats
    for (; n > 0; ++p, --n) tail_ = (tail_ ^ *p) * 1099511628211ull;
    tail_ = (tail_ ^ bytes.size()) * 1099511628211ull;  // where one span ends and the next begins
    if (inRange) *inRange = !bad;
  }
  uint64_t Value() const {
    uint64_t h = tail_;
    for (uint32_t l : lanes_) {
      h = (h ^ l) * 0xff51afd7ed558ccdull;
      h ^= h >> 32;
    }
    return h;
  }

 private:
  uint32_t lanes_[16] = {0x9e3779b9u, 0x7f4a7c15u, 0xbf58476du, 0x1ce4e5b9u, 0x94d049bbu, 0x133111ebu,
                         0x2545f491u, 0x4f6cdd1du, 1, 2, 3, 4, 5, 6, 7, 8};
  uint64_t tail_ = 14695981039346656037ull;
};

std::span<const uint8_t> BytesOf(const Header& h) { return {reinterpret_cast<const uint8_t*>(&h), sizeof h}; }
std::span<const uint8_t> BytesOf(const std::vector<float>& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size() * sizeof(float)};
}

uint64_t ChecksumOf(const Header& h, std::span<const uint8_t> samples, bool* inRange = nullptr) {
  Checksum sum;
  sum.Eat(BytesOf(h));
  sum.Eat(samples, inRange);
  return sum.Value();
}

// A file mapped read-only for as long as this lives.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    opened_ = true;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      size_ = static_cast<size_t>(st.st_size);
      // Populated at once: one call brings in every page rather than a fault per page.
      void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (p == MAP_FAILED) size_ = 0;
      else data_ = static_cast<const uint8_t*>(p);
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  bool Opened() const { return opened_; }
  std::span<const uint8_t> Bytes() const { return {data_, data_ ? size_ : 0}; }

 private:
  bool opened_ = false;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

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
  h.checksum = ChecksumOf(h, BytesOf(clip.Samples()));
  std::vector<uint8_t> bytes(sizeof h + clip.SampleCount() * sizeof(float));
  std::memcpy(bytes.data(), &h, sizeof h);
  if (clip.SampleCount() > 0) std::memcpy(bytes.data() + sizeof h, clip.Samples().data(), clip.SampleCount() * sizeof(float));
  return WriteFileAtomic(path, bytes, error);
}

std::shared_ptr<AudioClip> BuiltInClips::ReadClipFile(const std::string& path, std::string_view name, std::string* why) {
  // Mapped, checked in one pass, then copied once into the clip: no zero-filled buffer to read into
  // and no clamping of samples the check has already found in range.
  MappedFile file(path);
  if (!file.Opened()) {
    *why = "no file";
    return nullptr;
  }
  const std::span<const uint8_t> bytes = file.Bytes();
  Header h{};
  if (bytes.size() < sizeof h) {
    *why = "shorter than its header";
    return nullptr;
  }
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kFormatVersion || h.key != KeyOf(name)) {
    *why = "not a clip file of this build";
    return nullptr;
  }
  const std::span<const uint8_t> sampleBytes = bytes.subspan(sizeof h);
  if (h.sampleCount > sampleBytes.size() / sizeof(float) || sampleBytes.size() != h.sampleCount * sizeof(float)) {
    *why = "its length does not match its sample count";
    return nullptr;
  }
  const uint64_t stored = h.checksum;
  h.checksum = 0;
  bool inRange = false;
  if (ChecksumOf(h, sampleBytes, &inRange) != stored) {
    *why = "checksum mismatch";
    return nullptr;
  }
  if (!inRange) {
    *why = "a sample outside [-1, 1]";
    return nullptr;
  }
  const auto* first = reinterpret_cast<const float*>(sampleBytes.data());
  std::vector<float> samples(first, first + h.sampleCount);
  auto clip = std::make_shared<AudioClip>(std::string(name), std::move(samples), static_cast<int>(h.sampleRate),
                                          AudioClip::InRange{});
  clip->SetLoopable((h.flags & 1u) != 0);
  clip->SetRootFrequency(h.rootFrequency);
  return clip;
}

}  // namespace engine
