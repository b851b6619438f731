/*
 * Drives audio sources through an engine stepped by hand and checks what they report: playing
 * state, position, voices and volumes. Playback tests mostly advance game time in 0.125 s frames,
 * so the expected positions are exact sums. The sample sum, limiter, decibel conversions and
 * synthesiser are also called directly on small buffers. The last tests exercise the process-wide
 * store of built-in clips, where configuring, fetching and resetting follow in that order, since
 * the reset is what waits for cache files to be written.
 */
#include "MediaTestUtil.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/BuiltInClips.h"
#include "platform/audio/Synth.h"
#include "platform/core/SceneObject.h"


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <cmath>

using namespace engine;

namespace {

class AudioTest : public media_test::EngineTest {
 protected:
  // The sample count is seconds times 44100, so 0.5 s gives 22050 samples. No rate is passed, so
  // the frame counts in the tests hold only while AudioClip's default rate is 44100 too.
  std::shared_ptr<AudioClip> Clip(double seconds, std::string name = "clip") {
    return std::make_shared<AudioClip>(std::move(name),
                                       std::vector<float>(static_cast<size_t>(seconds * 44100), 0.1f));
  }
  AudioSource* Source(std::shared_ptr<AudioClip> clip, std::string name = "speaker") {
    auto* s = e.CreateObject(std::move(name))->Add<AudioSource>();
    s->clip = std::move(clip);
    return s;
  }
};

struct LengthCase {
  const char* what;
  float pitch;
  bool loop;
  double timeScale;
  int framesStillPlaying;  // 0.125 s frames after Play() at which it still plays...
  int framesStopped;       // ...and at which it has ended (-1: never)
};

TEST_F(AudioTest, IsPlayingFollowsClipLengthAndPitchInGameTime) {
  const LengthCase cases[] = {
      {"normal pitch, 1 s clip", 1.0f, false, 1.0, 7, 8},
      {"double pitch halves it", 2.0f, false, 1.0, 3, 4},
      {"half pitch doubles it", 0.5f, false, 1.0, 15, 16},
      {"half time scale doubles it", 1.0f, false, 0.5, 15, 16},
      {"looping never ends", 1.0f, true, 1.0, 40, -1},
      {"time scale 0 holds it", 1.0f, false, 0.0, 40, -1},
      {"pitch 0 holds it", 0.0f, false, 1.0, 40, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameClock().SetTimeScale(c.timeScale);
    AudioSource* s = Source(Clip(1.0));
    s->pitch = c.pitch;
    s->loop = c.loop;
    s->Play();
    Frames(c.framesStillPlaying);
    EXPECT_TRUE(s->IsPlaying());
    if (c.framesStopped > 0) {
      Frames(c.framesStopped - c.framesStillPlaying);
      EXPECT_FALSE(s->IsPlaying());
      EXPECT_EQ(s->Time(), 0.0);
    }
    s->Stop();
  }
}

TEST_F(AudioTest, ListenerPauseHoldsPlaybackAndOwnPauseReportsNotPlaying) {
  AudioSource* music = Source(Clip(1.0), "music");
  AudioSource* click = Source(Clip(1.0), "click");
  click->playsThroughPause = true;
  music->Play();
  click->Play();
  Frames(4);  // 0.5 s in
  auto& listener = e.GetService<AudioListenerState>();
  listener.SetPaused(true);
  // Forty frames are 5 s, ten times what either clip has left, so music can only survive by being
  // held and click has to run out.
  Frames(40);
  EXPECT_TRUE(music->IsPlaying()) << "held by the listener pause, still playing";
  EXPECT_DOUBLE_EQ(music->Time(), 0.5);
  EXPECT_FALSE(click->IsPlaying()) << "a source that plays through the pause ran out";
  for (const auto& v : e.GetService<AudioSystem>().PlayingVoices()) EXPECT_TRUE(v.paused);

  listener.SetPaused(false);
  // From 0.5 s, three frames reach 0.875 s and the fourth reaches the 1 s end, so none of the 5 s
  // pause was charged to the clip.
  Frames(3);
  EXPECT_TRUE(music->IsPlaying());
  Frames(1);
  EXPECT_FALSE(music->IsPlaying()) << "ends after its remaining 0.5 s";

  // The source's own pause: not playing, position kept, resumes where it was.
  music->Play();
  // Play() after the clip ran out starts from 0, so two frames put it at 0.25 s; the ten paused
  // frames add nothing and one more after UnPause() gives 0.375 s.
  Frames(2);
  music->Pause();
  Frames(10);
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_TRUE(music->IsPaused());
  EXPECT_DOUBLE_EQ(music->Time(), 0.25);
  music->UnPause();
  Frames(1);
  EXPECT_DOUBLE_EQ(music->Time(), 0.375);
}

TEST_F(AudioTest, OneShotsOverlapWithoutStoppingTheMainClip) {
  auto voice = Clip(0.5, "voice");
  AudioSource* street = Source(nullptr, "StreetFx");
  EXPECT_FALSE(street->IsPlaying());
  street->PlayOnce(voice);
  EXPECT_TRUE(street->IsPlaying()) << "a one-shot alone counts as playing";
  Frames(2);
  // The second voice starts 0.25 s after the first, using the same clip, so the two have separate
  // positions and end two frames apart.
  street->PlayOnce(voice, 0.5f);
  street->clip = Clip(2.0, "loop");
  street->loop = true;
  street->Play();
  ASSERT_EQ(street->Voices().size(), 3u);
  street->Play();  // restarting the main clip leaves the one-shots alone
  EXPECT_EQ(street->Voices().size(), 3u);

  auto voices = e.GetService<AudioSystem>().PlayingVoices();
  ASSERT_EQ(voices.size(), 3u);
  // The main clip is listed first and the one-shots after it in the order they started, so index 2
  // is the one played at half volume.
  EXPECT_EQ(voices[0].clip->Name(), "loop");
  EXPECT_FALSE(voices[0].oneShot);
  EXPECT_FLOAT_EQ(voices[2].volume, 0.5f);
  EXPECT_NE(voices[1].voiceId, voices[2].voiceId);

  Frames(2);  // first voice (0.5 s) ends, second is at 0.25 s
  EXPECT_EQ(street->Voices().size(), 2u);
  Frames(2);
  ASSERT_EQ(street->Voices().size(), 1u);
  EXPECT_TRUE(street->IsPlaying());
  street->Stop();
  EXPECT_FALSE(street->IsPlaying());
  EXPECT_TRUE(street->Voices().empty());
}

TEST_F(AudioTest, InactiveSourcesDoNotPlayAndHidingStops) {
  SceneObject* obj = e.CreateObject("car");
  auto* s = obj->Add<AudioSource>();
  s->clip = Clip(1.0);
  s->loop = true;
  s->Play();
  obj->Hide();
  EXPECT_FALSE(s->IsPlaying());
  s->Play();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_TRUE(log::Contains("Play() ignored"));

  s->playOnWake = true;
  obj->Show();
  EXPECT_TRUE(s->IsPlaying());
}

// Each sample has the same level, so a meter's peak is that level whichever part of the clip a
// frame covers.
std::shared_ptr<AudioClip> Level(float level, double seconds, std::string name = "level") {
  return std::make_shared<AudioClip>(std::move(name), std::vector<float>(static_cast<size_t>(seconds * 44100), level));
}

// The bus sums what is heard: levels add, a held or paused source adds nothing, pitch and loops
// read the clip as playback does.
TEST_F(AudioTest, TheBusSumsTheVoicesAsTheyPlay) {
  // Four samples at 4 Hz make a 1 s clip, and the bus below also runs at 4 Hz, so at pitch 1 each
  // output sample is exactly one clip sample.
  auto ramp = std::make_shared<AudioClip>("ramp", std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}, 4);
  std::vector<float> out;
  const BusVoice once{ramp.get(), 0.0, 1.0, 1.0f, false};
  SumVoices(std::vector<BusVoice>{once}, 4, 6, out);
  EXPECT_EQ(out, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.0f})) << "ends with its clip";
  const BusVoice looped{ramp.get(), 0.5, 2.0, 0.5f, true};  // from the middle, twice as fast, at half level
  // The looped voice starts at sample 0.5 * 4 = 2 and steps by 2, so it reads 0.5, 0, 0.5 and
  // gives 0.25, 0, 0.25 at half level. Adding 0, 0.25, 0.5 from the other gives the expected sums.
  // The six values already in out are replaced, not added to.
  SumVoices(std::vector<BusVoice>{looped, once}, 4, 3, out);
  EXPECT_EQ(out, (std::vector<float>{0.25f, 0.25f, 0.75f}));
}

TEST_F(AudioTest, TheLimiterKeepsTheSumUnderFullScaleAndRecovers) {
  MasterLimiter limiter;
  std::vector<float> loud(735, 1.8f);  // two full voices at 0.9
  // Process() returns the gain it came to and scales the buffer in place, so loud itself is
  // measured next. A peak of 1.8 needs ceiling / 1.8 to land on the ceiling.
  EXPECT_NEAR(limiter.Process(loud, 1.0 / 60.0), limiter.ceiling / 1.8f, 1e-6f);
  EXPECT_NEAR(*std::max_element(loud.begin(), loud.end()), limiter.ceiling, 1e-6f);
  std::vector<float> quiet(735, 0.2f);
  const float after = limiter.Process(quiet, 1.0 / 60.0);
  EXPECT_GT(after, limiter.ceiling / 1.8f) << "coming back up";
  EXPECT_LT(after, 1.0f) << "smoothly, not at once";
  for (int i = 0; i < 120; ++i) {
    // Refilled each round because Process() overwrites it; otherwise the reductions would multiply
    // and the last check would not see 0.2. The 120 blocks give the gain 2 s to recover.
    quiet.assign(735, 0.2f);
    limiter.Process(quiet, 1.0 / 60.0);
  }
  EXPECT_NEAR(limiter.Gain(), 1.0f, 1e-3f);
  EXPECT_NEAR(quiet[0], 0.2f, 1e-3f) << "a quiet mix passes untouched";
}

// Metered, two loud sources together would clip; the limited mix does not, and the meter says so.
TEST_F(AudioTest, TheMeterReadsTheLimitedMixEachFrame) {
  auto& audio = e.GetService<AudioSystem>();
  Frames(1);
  EXPECT_EQ(audio.Meter().samples, 0u) << "off until switched on";
  audio.SetMetering(true);
  AudioSource* music = Source(Level(0.8f, 2.0, "music"), "music");
  AudioSource* hit = Source(Level(0.7f, 0.5, "hit"), "hit");
  music->Play();
  Frames(2, 1.0 / 60.0);
  EXPECT_NEAR(audio.Meter().peak, 0.8f, 1e-5f);
  hit->Play();
  Frames(10, 1.0 / 60.0);
  // Ten frames are about 0.17 s, so the 0.5 s hit is still sounding and the levels add to 0.8 +
  // 0.7 = 1.5. This meter reads the sum before the limiter, the other one after it.
  EXPECT_NEAR(audio.UnlimitedMeter().peak, 1.5f, 1e-5f);
  EXPECT_GT(audio.UnlimitedMeter().fullScale, 0u);
  EXPECT_LE(audio.Meter().peak, audio.Limiter().ceiling + 1e-6f);
  EXPECT_EQ(audio.Meter().fullScale, 0u);
  // 12 is the 2 frames before the hit plus the 10 with it; 12 * 735 = 8820 samples, with 1 allowed
  // for rounding. The very first frame ran with metering off and does not count.
  EXPECT_NEAR(static_cast<double>(audio.Meter().samples), 12.0 * 735.0, 1.0) << "a frame's worth each frame";
  // Paused by the listener: nothing is heard, nothing moves on.
  e.GetService<AudioListenerState>().SetPaused(true);
  Frames(3, 1.0 / 60.0);
  EXPECT_EQ(audio.Meter().lastPeak, 0.0f);
  e.GetService<AudioListenerState>().SetPaused(false);
}

TEST_F(AudioTest, DecibelConversions) {
  const struct {
    float linear, dB;
  } cases[] = {{1.0f, 0.0f}, {0.1f, -20.0f}, {0.5f, -6.0206f}, {0.0001f, -80.0f}, {10.0f, 20.0f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(LinearToDb(c.linear), c.dB, 1e-3) << c.linear;
    // At or below MinDecibels the way back gives exact silence, not the tiny level that went in.
    EXPECT_NEAR(DbToLinear(c.dB), c.dB <= MinDecibels ? 0.0f : c.linear, 1e-4) << c.dB;
  }
  EXPECT_EQ(LinearToDb(0.0f), MinDecibels);
  EXPECT_EQ(LinearToDb(-1.0f), MinDecibels);
  EXPECT_EQ(DbToLinear(-200.0f), 0.0f);
}

TEST_F(AudioTest, MixerParametersAndEffectiveVolume) {
  AudioMixer& mixer = e.GetService<AudioMixers>().Main();
  EXPECT_EQ(mixer.ParameterNames(), (std::vector<std::string>{"DrivingVol", "GeneralVol", "MusicVol", "SfxVol"}));

  float out = 123.0f;
  EXPECT_FALSE(mixer.SetFloat("MasterVolume", -10.0f));
  EXPECT_FALSE(mixer.GetFloat("MasterVolume", out));
  EXPECT_EQ(out, 123.0f);
  EXPECT_FALSE(mixer.SetFloat("MusicVol", std::nanf("")));
  ASSERT_TRUE(mixer.GetFloat("MusicVol", out));
  EXPECT_EQ(out, 0.0f);
  EXPECT_TRUE(mixer.SetFloat("MusicVol", -1000.0f));
  mixer.GetFloat("MusicVol", out);
  EXPECT_EQ(out, MinDecibels);

  auto driving = mixer.FindGroups("Driving");
  ASSERT_EQ(driving.size(), 1u);
  EXPECT_EQ(driving[0]->Path(), "Master/Driving");
  EXPECT_EQ(mixer.FindGroups("Master").size(), 4u);
  EXPECT_TRUE(mixer.FindGroups("Drive").empty()) << "whole names only";

  AudioSource* s = Source(Clip(1.0));
  s->volume = 0.5f;
  EXPECT_FLOAT_EQ(s->EffectiveVolume(), 0.5f) << "no group: straight to the listener";
  ASSERT_TRUE(s->RouteTo("Music"));
  // The parameters are in dB, so the linear factors are converted on the way in. Music goes
  // through its own parameter and GeneralVol as well: 0.5 * 0.1 * 0.5 = 0.025, which the
  // listener's 0.5 then halves to 0.0125.
  mixer.SetFloat("MusicVol", LinearToDb(0.1f));
  mixer.SetFloat("GeneralVol", LinearToDb(0.5f));
  EXPECT_NEAR(EffectiveVolume(*s), 0.5f * 0.1f * 0.5f, 1e-6);
  e.GetService<AudioListenerState>().SetVolume(0.5f);
  EXPECT_NEAR(EffectiveVolume(*s), 0.0125f, 1e-6);
  mixer.SetFloat("GeneralVol", MinDecibels);
  EXPECT_EQ(EffectiveVolume(*s), 0.0f);
  mixer.SetFloat("GeneralVol", 0.0f);
  s->mute = true;
  EXPECT_EQ(EffectiveVolume(*s), 0.0f);
  EXPECT_FALSE(s->RouteTo("Radio"));
}

TEST_F(AudioTest, NotesAndMelodies) {
  // A rest is 0 Hz and a name that cannot be read is -1, so the two stay distinct. A letter
  // without an octave, or with something after it, is unreadable.
  const struct {
    const char* name;
    float hz;
  } notes[] = {{"A4", 440.0f}, {"C4", 261.626f}, {"A#4", 466.164f}, {"Bb4", 466.164f}, {"e2", 82.407f},
               {"-", 0.0f},    {"H4", -1.0f},    {"C", -1.0f},      {"C4x", -1.0f}};
  for (const auto& n : notes) EXPECT_NEAR(synth::NoteFrequency(n.name), n.hz, 0.01) << n.name;

  // A plain token lasts 0.5 s and *2 doubles it; "G4*x" has no readable length and is dropped.
  // That leaves 0.5 + 1 + 0.5 + 0.5 = 2.5 s, or 110250 samples, with the rest at index 2.
  auto melody = synth::ParseMelody("C4 E4*2 - G4*x A4", 0.5f);
  ASSERT_EQ(melody.size(), 4u) << "the bad token is skipped";
  EXPECT_FLOAT_EQ(melody[1].seconds, 1.0f);
  EXPECT_EQ(melody[2].frequency, 0.0f);
  EXPECT_EQ(synth::Melody(melody).size(), static_cast<size_t>(2.5 * 44100));
}

TEST_F(AudioTest, ToneHasItsPitchAndMixGrows) {
  auto tone = synth::Tone(440.0f, 1.0f, synth::Wave::Sine, 1.0f, synth::Flat);
  int crossings = 0;
  for (size_t i = 1; i < tone.size(); ++i)
    if ((tone[i - 1] < 0) != (tone[i] < 0)) ++crossings;
  EXPECT_NEAR(crossings, 880, 2);

  synth::Samples base(100, 0.0f);
  // The offset of 50 / 44100 s is sample 50, so the 100 new samples end at 150 and base has to
  // grow. The gain of 2 turns 0.25 into 0.5.
  synth::Mix(base, synth::Samples(100, 0.25f), 2.0f, 50.0f / 44100.0f);
  ASSERT_EQ(base.size(), 150u);
  EXPECT_EQ(base[49], 0.0f);
  EXPECT_FLOAT_EQ(base[50], 0.5f);
}

TEST_F(AudioTest, GameSoundsAreRealAndLoopsCloseCleanly) {
  auto& clips = e.GetService<AudioClips>();
  for (const auto& name : AudioClips::BuiltInNames()) {
    SCOPED_TRACE(name);
    auto clip = clips.Get(name);
    ASSERT_TRUE(clip);
    EXPECT_GT(clip->Length(), 0.02);
    EXPECT_LT(clip->Length(), 20.0);
    EXPECT_GT(clip->Peak(), 0.05f) << "audible";
    EXPECT_LE(clip->Peak(), 1.0f);
    EXPECT_EQ(clips.Get(name), clip) << "made once";
    const auto& s = clip->Samples();
    if (clip->Loopable()) {
      // Wrapping round is no bigger a step than the sound takes anywhere inside itself.
      float innerStep = 0.0f;
      // The largest step between neighbours is the yardstick for the seam: a harsh sound may jump
      // more at the wrap than a smooth one.
      for (size_t i = 1; i < s.size(); ++i) innerStep = std::max(innerStep, std::abs(s[i] - s[i - 1]));
      EXPECT_LE(std::abs(s.front() - s.back()), innerStep + 1e-4f) << "the loop has no seam";
    } else {
      EXPECT_LT(std::abs(s.front()), 0.05f);
      EXPECT_LT(std::abs(s.back()), 0.05f);
    }
  }
  auto engineLoop = clips.Get("engine_loop");
  EXPECT_TRUE(engineLoop->Loopable());
  EXPECT_EQ(engineLoop->RootFrequency(), 80.0f);
  EXPECT_EQ(AudioClips::MakeBuiltIn("siren")->Samples(), clips.Get("siren")->Samples()) << "deterministic";

  EXPECT_EQ(clips.Get("kazoo"), nullptr);
  EXPECT_TRUE(log::Contains("no clip named 'kazoo'"));
}

// --- the built-in clips' cache and workers ---------------------------------------------------------

class BuiltInClipsTest : public ::testing::Test {
 protected:
  // Instance() is shared by the whole process, so each test clears it before and after itself. The
  // reset in TearDown() also waits for the writer while the scratch folder member is still alive.
  void SetUp() override { clips.Reset(); }
  void TearDown() override { clips.Reset(); }
  std::string File(const char* name) const { return BuiltInClips::CacheFile(folder.string(), name); }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder scratch_{"bl_clip_cache"};
  // Has to stay below scratch_: members are initialised in declaration order and this one reads
  // scratch_.Path().
  const std::filesystem::path folder = scratch_.Path();
  BuiltInClips& clips = BuiltInClips::Instance();
};

// A clip made once is written to the cache; a later process (here: after Reset) reads it back,
// sample for sample what the synthesiser makes, with its loop flag and root pitch.
TEST_F(BuiltInClipsTest, ClipsAreCachedAndReadBackExactly) {
  clips.Configure(folder.string(), false);
  auto made = clips.Get("engine_loop");
  ASSERT_TRUE(made);
  EXPECT_EQ(clips.Get("engine_loop"), made) << "made once per process";
  clips.Reset();  // waits for the writer
  ASSERT_TRUE(std::filesystem::exists(File("engine_loop")));

  clips.Configure(folder.string(), false);
  auto read = clips.Get("engine_loop");
  ASSERT_TRUE(read);
  // The counts start afresh after Reset(), so the clip built at the top does not show: this fetch
  // came from the file alone.
  EXPECT_EQ(clips.GetStats().read, 1);
  EXPECT_EQ(clips.GetStats().built, 0);
  auto fresh = AudioClips::MakeBuiltIn("engine_loop");
  EXPECT_EQ(read->Samples(), fresh->Samples());
  EXPECT_EQ(read->SampleRate(), fresh->SampleRate());
  EXPECT_TRUE(read->Loopable());
  EXPECT_EQ(read->RootFrequency(), 80.0f);
  EXPECT_EQ(clips.Get("kazoo"), nullptr);
}

// A damaged file is refused and rebuilt (and rewritten sound); one cut short, one with a sample
// flipped, one of another clip's key, and one that is not a clip file at all.
TEST_F(BuiltInClipsTest, DamagedCacheFilesAreRebuilt) {
  clips.Configure(folder.string(), false);
  ASSERT_TRUE(clips.Get("coin"));
  clips.Reset();
  const std::string path = File("coin");
  std::vector<char> good;
  {
    std::ifstream in(path, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(good.size(), 100u);
  std::vector<char> otherKey;
  {
    // A whole, valid file for beep, to be placed under coin's name: it can only be refused by
    // checking which clip it belongs to.
    clips.Configure(folder.string(), false);
    ASSERT_TRUE(clips.Get("beep"));
    clips.Reset();
    std::ifstream in(File("beep"), std::ios::binary);
    otherKey.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  const std::vector<std::pair<const char*, std::vector<char>>> cases = {
      {"cut short", std::vector<char>(good.begin(), good.begin() + static_cast<long>(good.size()) - 6)},
      {"a flipped bit", flipped},
      {"another clip's file", otherKey},
      {"not a clip file", std::vector<char>(300, 'x')},
      {"empty", {}},
  };
  const auto fresh = AudioClips::MakeBuiltIn("coin");
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string why;
    EXPECT_FALSE(BuiltInClips::ReadClipFile(path, "coin", &why));
    EXPECT_FALSE(why.empty());
    clips.Configure(folder.string(), false);
    auto clip = clips.Get("coin");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Samples(), fresh->Samples());
    EXPECT_EQ(clips.GetStats().damaged, 1);
    clips.Reset();
    EXPECT_TRUE(BuiltInClips::ReadClipFile(path, "coin", &why)) << "rewritten: " << why;
  }
}

// With workers building every clip, engines asking for clips at the same time all get whole clips
// equal to the synthesiser's, whichever thread made them.
TEST_F(BuiltInClipsTest, WorkersAndCallersAgreeOnEveryClip) {
  clips.Configure(folder.string(), true);
  clips.StartPrefetch();
  const auto names = AudioClips::BuiltInNames();
  // Sized before the thread starts, so the vector never moves while it writes; the main thread
  // reads got only after join().
  std::vector<std::shared_ptr<AudioClip>> got(names.size());
  std::thread other([&] {
    for (size_t i = names.size(); i-- > 0;) got[i] = clips.Get(names[i]);
  });
  for (size_t i = 0; i < names.size(); ++i) {
    auto clip = clips.Get(names[i]);
    ASSERT_TRUE(clip) << names[i];
    EXPECT_EQ(clip->Samples(), AudioClips::MakeBuiltIn(names[i])->Samples()) << names[i];
  }
  other.join();
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(got[i], clips.Get(names[i])) << names[i];
  const auto stats = clips.GetStats();
  EXPECT_EQ(stats.built + stats.read, static_cast<int>(names.size())) << "each clip made exactly once";
}

}  // namespace
