// The audio model made audible through SDL_mixer: channels follow the engine's voices.
#include "app/window/AudioBridge.h"
#include "tests/window/WindowTestUtil.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace backlot::window::testing {
namespace {

using engine::AudioClip;
using engine::AudioSource;

// A sine of half amplitude at 44100 samples a second; 0.0627 radians a sample comes to about 440
// Hz. Tone(0.5) holds 22050 samples, a fraction of a sample being cut off.
std::shared_ptr<AudioClip> Tone(double seconds, std::string name = "tone") {
  std::vector<float> samples(static_cast<size_t>(seconds * 44100));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.0627f);
  return std::make_shared<AudioClip>(std::move(name), std::move(samples));
}

// Channel numbers in ascending order, so at(0) is the lowest one in use. Mix_Playing also counts a
// paused channel, so a held voice stays in the list.
std::vector<int> PlayingChannels() {
  std::vector<int> out;
  // Asking for -1 channels returns the present count and changes nothing.
  for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
    if (Mix_Playing(ch)) out.push_back(ch);
  return out;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bridge.Open()); }
  // Each call makes a new object with a source that is set up but not started; the test calls Play
  // itself.
  AudioSource* Source(std::shared_ptr<AudioClip> clip, float volume = 1.0f) {
    auto* s = e.CreateObject("Speaker")->Add<AudioSource>();
    s->clip = std::move(clip);
    s->volume = volume;
    return s;
  }
  // The engine steps first, then the bridge carries the result to the mixer. A Play, Stop or
  // volume change therefore shows on the channels only after the next call.
  void Frame() {
    e.Frame(1.0 / 60);
    bridge.Sync(e);
  }
  engine::Engine e;
  // Declared after the engine, so it is destroyed before it.
  AudioBridge bridge;
};

TEST_F(AudioTest, EachVoicePlaysOnAChannelWithItsVolumeUntilItEnds) {
  AudioSource* s = Source(Tone(2.0), 0.5f);
  s->Play();
  Frame();
  std::vector<int> channels = PlayingChannels();
  ASSERT_EQ(channels.size(), 1u);
  // A volume of -1 only reads the present one: 0.5 of MIX_MAX_VOLUME (128) is 64.
  EXPECT_EQ(Mix_Volume(channels[0], -1), 64);
  s->volume = 1.0f;  // followed every frame
  Frame();
  EXPECT_EQ(Mix_Volume(channels[0], -1), MIX_MAX_VOLUME);
  s->PlayOnce(Tone(1.0, "one-shot"), 0.25f);
  Frame();
  EXPECT_EQ(PlayingChannels().size(), 2u);
  // Stop must silence the one-shot as well as the source's own clip, so both channels fall free.
  s->Stop();
  Frame();
  EXPECT_TRUE(PlayingChannels().empty());
  EXPECT_EQ(bridge.Stats().playing, 0);
}

TEST_F(AudioTest, EveryStartSetsTheVolumeAfresh) {
  // A channel keeps the volume it had when halted; the next sound on it must not inherit it.
  AudioSource* quiet = Source(Tone(2.0), 0.1f);
  quiet->Play();
  Frame();
  int channel = PlayingChannels().at(0);
  quiet->Stop();
  Frame();
  AudioSource* loud = Source(Tone(2.0, "loud"), 1.0f);
  loud->Play();
  Frame();
  // The volume check means something only if the loud tone got the quiet one's channel, hence the
  // fatal assert.
  ASSERT_EQ(PlayingChannels().at(0), channel);
  EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME);
}

TEST_F(AudioTest, HeldVoicesPauseTheirChannel) {
  // One way of holding a voice back: called with true it holds, with false it lets go again.
  struct Case {
    const char* what;
    void (*hold)(engine::Engine&, AudioSource&, bool);
  };
  const Case cases[] = {
      {"source paused", [](engine::Engine&, AudioSource& s, bool on) { on ? s.Pause() : s.UnPause(); }},
      {"listener paused",
       [](engine::Engine& e, AudioSource&, bool on) { e.GetService<engine::AudioListenerState>().SetPaused(on); }},
      {"time scale 0", [](engine::Engine& e, AudioSource&, bool on) { e.GetTime().SetTimeScale(on ? 0.0 : 1.0); }},
  };
  for (const Case& c : cases) {
    AudioSource* s = Source(Tone(5.0));
    // Looping keeps the voice from ending by itself, so only the hold can change the channel's
    // state.
    s->loop = true;
    s->Play();
    Frame();
    int channel = PlayingChannels().at(0);
    c.hold(e, *s, true);
    Frame();
    Frame();
    EXPECT_TRUE(Mix_Paused(channel)) << c.what;
    c.hold(e, *s, false);
    Frame();
    EXPECT_FALSE(Mix_Paused(channel)) << c.what;
    // Frees the channel, so that at(0) in the next case finds that case's own voice.
    s->Stop();
    Frame();
  }
}

TEST_F(AudioTest, PitchIsAResampledChunkMadeOncePerStep) {
  auto clip = Tone(1.0);
  AudioSource* a = Source(clip);
  AudioSource* b = Source(clip);
  AudioSource* c = Source(clip);
  b->pitch = 2.0f;
  // 24 * log2(1.01) is about 0.34 of a quarter tone, which rounds to step 0, so this source shares
  // the chunk of pitch 1. Pitch 2 lies 24 steps up and needs its own: two chunks for three voices.
  c->pitch = 1.01f;  // within the same quarter tone as 1
  a->Play();
  b->Play();
  c->Play();
  Frame();
  EXPECT_EQ(bridge.Stats().chunksMade, 2u);
  EXPECT_EQ(PlayingChannels().size(), 3u);
}

// While a background load holds the next scene back, its clips are converted a share per frame (a
// long one over several frames, none all at once); when it comes in, nothing is left to convert and
// its music starts at once.
TEST_F(AudioTest, TheNextScenesClipsAreConvertedWhileItIsHeldBack) {
  auto music = Tone(4.0, "music");  // more device frames than one frame's share
  auto engineLoop = Tone(0.5, "engine");
  e.RegisterScene("Next", [music, engineLoop](engine::Scene& scene) {
    auto* tune = scene.CreateObject("Tune")->Add<AudioSource>();
    tune->clip = music;
    tune->loop = true;
    tune->playOnWake = true;
    auto* car = scene.CreateObject("Car")->Add<AudioSource>();
    car->clip = engineLoop;
    car->pitch = 2.0f;
  });
  Frame();
  auto load = e.LoadSceneInBackground("Next");
  // Set before the frame that builds the scene, so it is staged and not brought in.
  load->SetAllowActivation(false);
  Frame();  // built at the end of the frame, held back
  ASSERT_NE(e.StagedScene(), nullptr);
  const uint64_t framesOfMusic = static_cast<uint64_t>(4.0 * 44100);
  ASSERT_GT(framesOfMusic, AudioBridge::kAheadFramesPerSync);
  EXPECT_EQ(bridge.Stats().chunksMade, 0u) << "the music, first in the scene, takes more than one frame's share";
  // Starts at 1 for the frame that staged the scene. The limit of 60 makes a conversion that never
  // finishes fail the test instead of hanging it.
  int frames = 1;
  for (; frames < 60 && bridge.Stats().chunksMade < 3; ++frames) Frame();
  EXPECT_EQ(bridge.Stats().chunksMade, 3u) << "the music, the engine at its own pitch and at the source's";
  EXPECT_EQ(bridge.Stats().madeAhead, 3u);
  EXPECT_GT(frames, 2);
  EXPECT_NE(e.ActiveSceneName(), "Next");

  load->SetAllowActivation(true);
  Frame();
  EXPECT_EQ(e.ActiveSceneName(), "Next");
  EXPECT_EQ(bridge.Stats().chunksMade, 3u) << "nothing converted on the frame the scene came in";
  // Nothing starts the car's source, so the one channel is the music's.
  EXPECT_EQ(PlayingChannels().size(), 1u) << "the music plays";
}

TEST_F(AudioTest, TheDiskDriverRecordsWhatPlays) {
  // SDL picks its driver when audio is opened, so the device opened by SetUp has to go first.
  bridge.Close();
  TempFolder folder;
  std::string file = folder.File("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  bool opened = bridge.Open();
  // Put back before the assert, so a failed open cannot leave the disk driver to later tests.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(opened);
  ASSERT_EQ(bridge.Driver(), "disk");
  AudioSource* s = Source(Tone(1.0));
  s->Play();
  for (int i = 0; i < 15; ++i) {
    Frame();
    // The device consumes sound in real time, not engine time: 15 waits of 20 ms give it about 300
    // ms to write.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Closing ends the recording before the file is read.
  bridge.Close();
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int16_t loudest = 0;
  // Reads the file as 16-bit samples; the bound skips an odd last byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int16_t v;
    std::memcpy(&v, &bytes[i], 2);
    loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(v)));
  }
  // Half scale peaks near 16383, so the limit leaves about a factor of two.
  EXPECT_GT(loudest, 8000);  // the tone at half scale
}

TEST_F(AudioTest, NoSoundDeviceFallsBackToTheDummyDriver) {
  bridge.Close();
  // Emptied first, so the message looked for below must come from this open.
  engine::log::ClearCaptured();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  bool opened = bridge.Open();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Returns the hint to the environment's value, so no driver set through it during the open stays
  // in force for later tests.
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  EXPECT_TRUE(opened);
  EXPECT_EQ(bridge.Driver(), "dummy");
  EXPECT_TRUE(engine::log::Contains("No sound device"));
}

}  // namespace
}  // namespace backlot::window::testing
