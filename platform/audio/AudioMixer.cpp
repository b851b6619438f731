/*
 * Keeps a tree of volume groups set in decibels, the named parameters that control them, and a
 * registry of mixers. A mixer starts with its Master group, and AddGroup hangs others under a
 * parent it looks up. ExposeParameter binds a name to an existing group, so groups come first;
 * SetFloat and GetFloat then write and read that group's volume. ChainGain turns the volumes from
 * a group up to its root into one linear factor.
 */
#include "platform/audio/AudioMixer.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

float DbToLinear(float dB) {
  // The bottom of the range is true silence, not merely a small gain. Within the limits, -20 dB
  // gives 10^-1 = 0.1.
  if (std::isnan(dB) || dB <= MinDecibels) return 0.0f;
  return std::pow(10.0f, std::min(dB, MaxDecibels) / 20.0f);
}

float LinearToDb(float linear) {
  // Written as a negation so that NaN is caught along with zero and negatives before log10.
  if (!(linear > 0.0f)) return MinDecibels;
  return std::clamp(20.0f * std::log10(linear), MinDecibels, MaxDecibels);
}

std::string MixerGroup::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

float MixerGroup::Gain() const { return mute ? 0.0f : DbToLinear(volumeDb); }

// Gains multiply, so 0.5 under a parent of 0.5 gives 0.25, and one muted ancestor silences
// everything below it.
float MixerGroup::ChainGain() const {
  float g = 1.0f;
  for (const MixerGroup* m = this; m; m = m->parent_) g *= m->Gain();
  return g;
}

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {
  groups_.push_back(std::make_unique<MixerGroup>(this, "Master", nullptr));
}

std::shared_ptr<AudioMixer> AudioMixer::MakeGameMixer(std::string name) {
  auto mixer = std::make_shared<AudioMixer>(std::move(name));
  mixer->AddGroup("Music");
  mixer->AddGroup("Driving");
  mixer->AddGroup("Sfx");
  mixer->ExposeParameter("GeneralVol", "Master");
  mixer->ExposeParameter("MusicVol", "Music");
  mixer->ExposeParameter("DrivingVol", "Driving");
  mixer->ExposeParameter("SfxVol", "Sfx");
  return mixer;
}

MixerGroup* AudioMixer::AddGroup(std::string name, std::string_view parent) {
  MixerGroup* p = FindGroup(parent);
  if (!p) {
    log::Error("AudioMixer '{}': no group '{}' to add '{}' under", name_, parent, name);
    return nullptr;
  }
  // The slash separates the parts of a path, so a name containing one would make Path() ambiguous.
  if (name.empty() || name.find('/') != std::string::npos) {
    log::Error("AudioMixer '{}': '{}' is not a valid group name", name_, name);
    return nullptr;
  }
  // Names need to be unique only among siblings; the same name may appear under another parent.
  for (auto& g : groups_)
    if (g->Parent() == p && g->Name() == name) {
      log::Error("AudioMixer '{}': '{}' already has a group '{}'", name_, p->Path(), name);
      return nullptr;
    }
  groups_.push_back(std::make_unique<MixerGroup>(this, std::move(name), p));
  return groups_.back().get();
}

// A full path beats a bare name. When several groups share a bare name, the one added first is
// returned.
MixerGroup* AudioMixer::FindGroup(std::string_view nameOrPath) const {
  for (auto& g : groups_)
    if (g->Path() == nameOrPath) return g.get();
  for (auto& g : groups_)
    if (g->Name() == nameOrPath) return g.get();
  return nullptr;
}

std::vector<MixerGroup*> AudioMixer::FindGroups(std::string_view subPath) const {
  std::vector<MixerGroup*> out;
  if (subPath.empty()) return out;
  // Slashes on both sides make only whole path parts match: "Music" finds "Master/Music" and the
  // groups under it, but not "Master/MusicBox".
  const std::string needle = "/" + std::string(subPath) + "/";
  for (auto& g : groups_) {
    const std::string hay = "/" + g->Path() + "/";
    if (hay.find(needle) != std::string::npos) out.push_back(g.get());
  }
  return out;
}

std::vector<MixerGroup*> AudioMixer::Groups() const {
  std::vector<MixerGroup*> out;
  for (auto& g : groups_) out.push_back(g.get());
  return out;
}

bool AudioMixer::ExposeParameter(std::string name, std::string_view group) {
  MixerGroup* g = FindGroup(group);
  if (!g) {
    log::Error("AudioMixer '{}': no group '{}' for parameter '{}'", name_, group, name);
    return false;
  }
  if (parameters_.count(name)) {
    log::Error("AudioMixer '{}': parameter '{}' is already exposed", name_, name);
    return false;
  }
  parameters_.emplace(std::move(name), g);
  return true;
}

bool AudioMixer::SetFloat(std::string_view name, float dB) {
  auto it = parameters_.find(std::string(name));
  if (it == parameters_.end()) {
    log::Error("AudioMixer '{}': no exposed parameter '{}'", name_, name);
    return false;
  }
  // Comparisons with NaN are false, so the clamp below would let it through.
  if (std::isnan(dB)) {
    log::Error("AudioMixer '{}': parameter '{}' cannot be set to NaN", name_, name);
    return false;
  }
  it->second->volumeDb = std::clamp(dB, MinDecibels, MaxDecibels);
  return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& out) const {
  auto it = parameters_.find(std::string(name));
  if (it == parameters_.end()) return false;
  out = it->second->volumeDb;
  return true;
}

std::vector<std::string> AudioMixer::ParameterNames() const {
  std::vector<std::string> out;
  for (auto& [name, group] : parameters_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

AudioMixer& AudioMixers::Main() {
  auto it = mixers_.find("MainMixer");
  if (it == mixers_.end()) it = mixers_.emplace("MainMixer", AudioMixer::MakeGameMixer()).first;
  return *it->second;
}

bool AudioMixers::Register(std::shared_ptr<AudioMixer> mixer) {
  if (!mixer) {
    log::Error("AudioMixers: refused to register an empty mixer");
    return false;
  }
  auto& slot = mixers_[mixer->Name()];
  // The replaced mixer is kept, so references from Main() and raw group pointers into it stay
  // valid.
  if (slot) retired_.push_back(slot);
  slot = std::move(mixer);
  return true;
}

std::shared_ptr<AudioMixer> AudioMixers::Get(std::string_view name) {
  // Creates the main mixer if needed, so asking for it by name works before anyone has called
  // Main().
  if (name == "MainMixer") Main();
  auto it = mixers_.find(std::string(name));
  if (it == mixers_.end()) {
    log::Error("AudioMixers: no mixer named '{}'", name);
    return nullptr;
  }
  return it->second;
}

}  // namespace engine
