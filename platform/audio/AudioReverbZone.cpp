/*
 * Keeps the live reverb zones in a list, newest last, so the settings in force are found by
 * searching it from the back.
 */
#include "platform/audio/AudioReverbZone.h"

#include "platform/audio/AudioMixer.h"

#include <algorithm>

namespace engine {

void AudioReverbZone::OnEnable() { Eng().GetService<AudioReverb>().Add(this); }
void AudioReverbZone::OnDisable() { Eng().GetService<AudioReverb>().Remove(this); }

const AudioReverbZone* AudioReverb::Current() const {
  for (auto it = live_.rbegin(); it != live_.rend(); ++it)
    if (const AudioReverbZone* z = it->Get(); z && z->IsLive()) return z;
  return nullptr;
}

float AudioReverb::WetGain() const {
  const AudioReverbZone* z = Current();
  return z ? DbToLinear(z->settings.wetDb) : 0.0f;
}

void AudioReverb::Add(AudioReverbZone* zone) {
  // Removing first leaves one entry per zone and puts a zone added again at the end, ahead of the
  // others for Current().
  Remove(zone);
  live_.emplace_back(zone);
}

void AudioReverb::Remove(AudioReverbZone* zone) {
  std::erase_if(live_, [zone](const Ref<AudioReverbZone>& r) { return !r || r.Get() == zone; });
}

}  // namespace engine
