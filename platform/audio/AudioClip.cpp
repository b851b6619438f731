/*
 * Holds mono sample buffers, synthesises the game's built-in sounds and hands clips out by name. A
 * built-in starts as a recipe in kBuiltIns that combines tones, noise, sweeps and parsed melodies
 * into one buffer, which Make turns into a clip. AudioClips::Get looks in its own map first, then
 * asks BuiltInClips and keeps the result, so later calls return the same object. MakeBuiltIn goes
 * past that map and runs the recipe on every call.
 */
#include "platform/audio/AudioClip.h"

#include "platform/audio/BuiltInClips.h"
#include "platform/audio/Synth.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate) {
  // Length() divides by the rate, so zero must not get through. The message prints the parameter,
  // which still holds the rejected value.
  if (sampleRate_ <= 0) {
    log::Error("AudioClip '{}': sample rate {} is not positive; using {}", name_, sampleRate, DefaultSampleRate);
    sampleRate_ = DefaultSampleRate;
  }
  synth::Limit(samples_);
}

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate, InRange)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate) {
  if (sampleRate_ <= 0) {
    log::Error("AudioClip '{}': sample rate {} is not positive; using {}", name_, sampleRate, DefaultSampleRate);
    sampleRate_ = DefaultSampleRate;
  }
}

// The count becomes a double before the division, so fractions survive: 22050 samples at 44100 Hz
// give 0.5 s. An empty clip is 0 s long.
double AudioClip::Length() const { return static_cast<double>(samples_.size()) / sampleRate_; }

float AudioClip::Peak() const {
  float peak = 0.0f;
  for (float s : samples_) peak = std::max(peak, std::abs(s));
  return peak;
}

// --- the game's own sounds -----------------------------------------------------------------------

namespace {

using namespace synth;

constexpr int kRate = AudioClip::DefaultSampleRate;

float N(std::string_view note) { return NoteFrequency(note); }

// Rounds to the nearest sample: 0.05 s at 44100 Hz is 2205 samples. The music recipes start from
// such a buffer, sized to the whole loop, and mix every voice into it.
Samples Silence(float seconds) { return Samples(static_cast<size_t>(std::llround(seconds * kRate)), 0.0f); }

// Drum voices for the music loops.
Samples Kick() { return Sweep(140.0f, 45.0f, 0.18f, Wave::Sine, 0.9f, {0.001f, 0.03f, 14.0f}); }
Samples Snare() {
  Samples s = Noise(0.16f, 0.45f, {0.001f, 0.05f, 22.0f}, 0.7f, 7);
  Mix(s, Tone(190.0f, 0.08f, Wave::Triangle, 0.3f, {0.001f, 0.02f, 30.0f}));
  return s;
}
Samples Hat() { return Noise(0.04f, 0.18f, {0.0005f, 0.02f, 60.0f}, 1.0f, 3); }

// Plays `chords` (one per bar) as a pad plus a bass on every beat.
void Harmony(Samples& out, std::initializer_list<std::initializer_list<const char*>> chords, float beat,
             int beatsPerBar, float padGain, float bassGain, Wave bassWave) {
  float at = 0.0f;
  for (const auto& chord : chords) {
    std::vector<float> freqs;
    for (const char* n : chord) freqs.push_back(N(n));
    const float bar = beat * static_cast<float>(beatsPerBar);
    Mix(out, Chord(freqs, bar, Wave::Triangle, padGain, {0.05f, 0.08f, 0.0f}), 1.0f, at);
    // Halving the frequency puts the bass one octave below the chord's first note, so the order of
    // notes within a chord matters, and each chord needs at least one.
    const float root = freqs.front() / 2.0f;
    // Each bass note lasts 0.9 of a beat, which leaves a short gap before the next: at 0.5 s per
    // beat, 0.45 s of tone and 0.05 s of rest.
    for (int b = 0; b < beatsPerBar; ++b)
      Mix(out, Tone(root, beat * 0.9f, bassWave, bassGain, {0.005f, 0.04f, 3.0f}), 1.0f, at + beat * b);
    at += bar;
  }
}

// One-shots get a 2 ms fade at both edges so they start and stop without a click. Loops skip it,
// since a fade would be heard as a dip at every repeat. Limit has to run here because the InRange
// constructor takes the samples as they are.
std::shared_ptr<AudioClip> Make(std::string_view name, Samples s, bool loopable = false, float root = 0.0f) {
  if (!loopable) FadeEdges(s, 0.002f);
  Limit(s);
  auto clip = std::make_shared<AudioClip>(std::string(name), std::move(s), kRate, AudioClip::InRange{});
  clip->SetLoopable(loopable);
  clip->SetRootFrequency(root);
  return clip;
}

Samples ClickSound(float freq) {
  Samples s = Tone(freq, 0.035f, Wave::Sine, 0.6f, {0.001f, 0.01f, 110.0f});
  Mix(s, Noise(0.012f, 0.3f, {0.0005f, 0.006f}, 0.6f, 11));
  return s;
}

Samples Siren() {
  // Two-tone, 0.55 s per tone; each half fades briefly at its edges so the switch does not click.
  Samples hi = Tone(960.0f, 0.55f, Wave::Triangle, 0.6f, {0.01f, 0.01f});
  Mix(hi, Tone(960.0f, 0.55f, Wave::Square, 0.12f, {0.01f, 0.01f}));
  Samples lo = Tone(770.0f, 0.55f, Wave::Triangle, 0.6f, {0.01f, 0.01f});
  Mix(lo, Tone(770.0f, 0.55f, Wave::Square, 0.12f, {0.01f, 0.01f}));
  return Concat(hi, lo);
}

Samples EngineLoop() {
  // 0.5 s holds a whole number of cycles of every partial (80, 40, 160, 240 Hz): the loop has no seam.
  constexpr float kSeconds = 0.5f;
  // 80 Hz over 0.5 s is 40 cycles, and the other partials give 20, 80 and 120. The 80 Hz is also
  // the root frequency passed to Make in kBuiltIns, so a change of pitch must be made in both
  // places.
  Samples s = Tone(80.0f, kSeconds, Wave::Saw, 0.35f, Flat);
  Mix(s, Tone(40.0f, kSeconds, Wave::Square, 0.18f, Flat));
  Mix(s, Tone(160.0f, kSeconds, Wave::Sine, 0.2f, Flat));
  Mix(s, Tone(240.0f, kSeconds, Wave::Sine, 0.08f, Flat));
  Mix(s, Noise(kSeconds, 0.08f, Flat, 0.08f, 5));
  return s;
}

Samples MenuMusic() {
  constexpr float beat = 0.5f;  // 120 bpm, four bars of four
  Samples s = Silence(beat * 16);
  Harmony(s, {{"C4", "E4", "G4"}, {"A3", "C4", "E4"}, {"F3", "A3", "C4"}, {"G3", "B3", "D4"}}, beat, 4, 0.22f,
          0.3f, Wave::Triangle);
  // Counting a bare note as one beat and *2 as two, the tune fills 16 beats, the 8 s of the
  // buffer. Keep that sum when editing, or the tune and the loop no longer end together.
  auto melody = ParseMelody("E5 G5 C6*2 A5 G5 E5*2 F5 A5 C6 A5 G5*2 D5*2", beat);
  Mix(s, Melody(melody, Wave::Square, 0.12f, {0.005f, 0.05f, 2.5f}));
  MixRepeated(s, Hat(), beat / 2, 1.0f);
  return s;
}

Samples ParkingMusic() {
  constexpr float beat = 0.6f;  // 100 bpm, a patient minor arpeggio
  Samples s = Silence(beat * 16);
  Harmony(s, {{"A3", "C4", "E4"}, {"F3", "A3", "C4"}, {"D3", "F3", "A3"}, {"E3", "G#3", "B3"}}, beat, 4, 0.16f,
          0.28f, Wave::Sine);
  // Each row is one bar, eight half-beat notes, and runs through that bar's chord from the Harmony
  // call an octave higher; the last row ends on an added D5. Change chords and rows together.
  auto arp = ParseMelody(
      "A4*0.5 C5*0.5 E5*0.5 C5*0.5 A4*0.5 C5*0.5 E5*0.5 C5*0.5 "
      "F4*0.5 A4*0.5 C5*0.5 A4*0.5 F4*0.5 A4*0.5 C5*0.5 A4*0.5 "
      "D4*0.5 F4*0.5 A4*0.5 F4*0.5 D4*0.5 F4*0.5 A4*0.5 F4*0.5 "
      "E4*0.5 G#4*0.5 B4*0.5 G#4*0.5 E4*0.5 G#4*0.5 B4*0.5 D5*0.5",
      beat);
  Mix(s, Melody(arp, Wave::Triangle, 0.2f, {0.004f, 0.04f, 4.0f}));
  MixRepeated(s, Kick(), beat * 2, 0.6f);
  return s;
}

Samples GameplayMusic() {
  constexpr float beat = 60.0f / 140.0f;  // 140 bpm driving beat
  Samples s = Silence(beat * 16);
  auto bass = ParseMelody(
      "E2*0.5 E2*0.5 E3*0.5 E2*0.5 G2*0.5 E2*0.5 A2*0.5 B2*0.5 "
      "E2*0.5 E2*0.5 E3*0.5 E2*0.5 D3*0.5 B2*0.5 G2*0.5 A2*0.5 "
      "C3*0.5 C3*0.5 C4*0.5 C3*0.5 D3*0.5 D3*0.5 D4*0.5 D3*0.5 "
      "E2*0.5 E2*0.5 E3*0.5 E2*0.5 G2*0.5 A2*0.5 B2*0.5 D3*0.5",
      beat);
  Mix(s, Melody(bass, Wave::Saw, 0.3f, {0.003f, 0.03f, 5.0f}));
  // The closing rest brings the lead to 16 beats, the same as the 32 half-beat bass notes, about
  // 6.86 s at this tempo.
  auto lead = ParseMelody("B4*2 G4 A4 B4*2 D5 B4 C5*2 D5*2 E5*3 -", beat);
  Mix(s, Melody(lead, Wave::Square, 0.1f, {0.01f, 0.05f, 1.5f}));
  MixRepeated(s, Kick(), beat, 0.7f);
  // The 0.16 s snare fits inside one beat of about 0.43 s. With a silent beat in front, the
  // pattern is two beats long and its snare falls on the second, so repeating it puts snares on
  // beats 2 and 4 of each bar.
  Samples backbeat = Silence(beat);
  Mix(backbeat, Snare());
  Samples snareEvery2 = Concat(Silence(beat), backbeat);
  MixRepeated(s, snareEvery2, beat * 2, 1.0f);
  MixRepeated(s, Hat(), beat / 2, 1.0f);
  return s;
}

Samples WinFanfare() {
  constexpr float beat = 0.16f;
  auto notes = ParseMelody("G4 C5 E5 G5*2 E5 G5*8", beat);
  Samples s = Melody(notes, Wave::Square, 0.25f, {0.004f, 0.03f, 1.0f});
  Mix(s, Melody(ParseMelody("- - - C5*2 C5 E5*8", beat), Wave::Triangle, 0.2f, {0.004f, 0.03f, 1.0f}));
  // The melody's long G5 starts after 3 + 2 + 1 = 6 beats, at 0.96 s. The chord and the kick enter
  // at that same moment, and the chord holds for the same 8 beats, so a change to the opening
  // notes must move both offsets.
  Mix(s, Chord({N("C4"), N("E4"), N("G4"), N("C5")}, beat * 8, Wave::Saw, 0.25f, {0.02f, 0.4f, 1.2f}), 1.0f,
      beat * 6);
  Mix(s, Kick(), 0.8f, beat * 6);
  return s;
}

struct BuiltIn {
  const char* name;
  // A plain function pointer, so the table's lambdas cannot capture anything; the clip's name
  // comes in as the argument.
  std::shared_ptr<AudioClip> (*make)(std::string_view);
};

// The lookups below scan this table from the top and match names exactly, so a second entry with
// the same name would not be reached. The true passed to Make marks the sounds meant to repeat.
const BuiltIn kBuiltIns[] = {
    {"click", [](std::string_view n) { return Make(n, ClickSound(2200.0f)); }},
    {"click_back", [](std::string_view n) { return Make(n, ClickSound(1300.0f)); }},
    {"beep", [](std::string_view n) { return Make(n, Tone(880.0f, 0.15f, Wave::Sine, 0.7f, {0.005f, 0.03f})); }},
    {"coin",
     [](std::string_view n) {
       return Make(n, Concat(Tone(N("B5"), 0.07f, Wave::Square, 0.35f, {0.002f, 0.005f}),
                             Tone(N("E6"), 0.35f, Wave::Square, 0.35f, {0.002f, 0.05f, 8.0f})));
     }},
    {"horn",
     [](std::string_view n) {
       Samples s = Chord({370.0f, 466.0f}, 0.7f, Wave::Saw, 0.55f, {0.02f, 0.08f});
       Mix(s, Chord({370.0f, 466.0f}, 0.7f, Wave::Square, 0.2f, {0.02f, 0.08f}));
       return Make(n, s);
     }},
    {"siren", [](std::string_view n) { return Make(n, Siren(), true); }},
    {"engine_loop", [](std::string_view n) { return Make(n, EngineLoop(), true, 80.0f); }},
    {"music_menu", [](std::string_view n) { return Make(n, MenuMusic(), true); }},
    {"music_parking", [](std::string_view n) { return Make(n, ParkingMusic(), true); }},
    {"music_gameplay", [](std::string_view n) { return Make(n, GameplayMusic(), true); }},
    {"fanfare_win", [](std::string_view n) { return Make(n, WinFanfare()); }},
    {"fail",
     [](std::string_view n) {
       Samples s = Sweep(440.0f, 110.0f, 0.8f, Wave::Saw, 0.4f, {0.01f, 0.2f});
       // The tune is 6 beats of 0.15 s, 0.9 s in all, so its last note outlasts the 0.8 s slide.
       Mix(s, Melody(ParseMelody("G4 F#4 F4 E4*3", 0.15f), Wave::Square, 0.2f, {0.005f, 0.03f}));
       return Make(n, s);
     }},
    {"error",
     [](std::string_view n) {
       Samples buzz = Tone(140.0f, 0.12f, Wave::Square, 0.45f, {0.003f, 0.02f});
       // Two 0.12 s buzzes around a 0.05 s gap, 0.29 s in all.
       return Make(n, Concat(Concat(buzz, Silence(0.05f)), buzz));
     }},
    {"save",
     [](std::string_view n) {
       return Make(n, Chord({N("C6"), N("G6")}, 0.4f, Wave::Sine, 0.6f, {0.002f, 0.1f, 6.0f}));
     }},
    {"upgrade",
     [](std::string_view n) {
       Samples s = Sweep(400.0f, 1200.0f, 0.3f, Wave::Triangle, 0.45f, {0.01f, 0.02f});
       // The chord enters at 0.28 s, just before the 0.3 s sweep ends, so the two overlap and
       // leave no hole.
       Mix(s, Chord({N("C6"), N("E6"), N("G6")}, 0.5f, Wave::Sine, 0.6f, {0.003f, 0.1f, 4.0f}), 1.0f, 0.28f);
       return Make(n, s);
     }},
    {"door_open",
     [](std::string_view n) {
       Samples s = Noise(0.25f, 0.25f, {0.01f, 0.08f}, 0.1f, 21);
       Mix(s, Sweep(180.0f, 260.0f, 0.25f, Wave::Saw, 0.12f, {0.02f, 0.08f}));
       return Make(n, s);
     }},
    {"door_close",
     [](std::string_view n) {
       Samples s = Sweep(120.0f, 50.0f, 0.18f, Wave::Sine, 0.9f, {0.001f, 0.03f, 18.0f});
       Mix(s, Noise(0.08f, 0.4f, {0.001f, 0.03f}, 0.2f, 22));
       return Make(n, s);
     }},
    {"camera_flash",
     [](std::string_view n) {
       Samples s = Noise(0.04f, 0.6f, {0.001f, 0.02f}, 0.8f, 31);
       Mix(s, Tone(3000.0f, 0.05f, Wave::Sine, 0.25f, {0.001f, 0.01f, 60.0f}));
       // The second burst starts at 0.07 s, after the first has ended at 0.04 s, so the two are
       // heard as separate clicks.
       Mix(s, Noise(0.03f, 0.4f, {0.001f, 0.015f}, 0.6f, 32), 1.0f, 0.07f);
       return Make(n, s);
     }},
    {"checkpoint",
     [](std::string_view n) {
       return Make(n, Concat(Tone(N("G5"), 0.09f, Wave::Square, 0.3f, {0.002f, 0.01f}),
                             Tone(N("D6"), 0.2f, Wave::Square, 0.3f, {0.002f, 0.04f, 10.0f})));
     }},
    {"crash",
     [](std::string_view n) {
       Samples s = Noise(0.5f, 0.9f, {0.001f, 0.2f, 6.0f}, 0.35f, 41);
       Mix(s, Sweep(90.0f, 40.0f, 0.3f, Wave::Sine, 0.7f, {0.001f, 0.05f, 8.0f}));
       return Make(n, s);
     }},
    {"voice_male",
     [](std::string_view n) {
       Samples s = Sweep(190.0f, 120.0f, 0.35f, Wave::Saw, 0.4f, {0.02f, 0.1f});
       Mix(s, Noise(0.35f, 0.08f, {0.02f, 0.1f}, 0.3f, 51));
       return Make(n, s);
     }},
    {"voice_female",
     [](std::string_view n) {
       Samples s = Sweep(390.0f, 260.0f, 0.35f, Wave::Saw, 0.35f, {0.02f, 0.1f});
       Mix(s, Noise(0.35f, 0.06f, {0.02f, 0.1f}, 0.4f, 52));
       return Make(n, s);
     }},
};

}  // namespace

bool AudioClips::Register(std::shared_ptr<AudioClip> clip) {
  if (!clip) {
    log::Error("AudioClips: refused to register an empty clip");
    return false;
  }
  // std::move is only a cast; the pointer is emptied inside the assignment, after the name has
  // been read for the key. Whoever already holds a replaced clip keeps it alive.
  clips_[clip->Name()] = std::move(clip);
  return true;
}

std::shared_ptr<AudioClip> AudioClips::Get(std::string_view name) {
  auto it = clips_.find(std::string(name));
  if (it != clips_.end()) return it->second;
  // The game's own sounds are made once per process (or read from the cache) and shared.
  BuiltInClips::Instance().StartPrefetch();
  // StartPrefetch runs before this on every lookup that misses the map, not just the first, so it
  // has to accept repeated calls.
  auto clip = BuiltInClips::Instance().Get(name);
  if (!clip) {
    log::Error("AudioClips: no clip named '{}'", name);
    return nullptr;
  }
  clips_.emplace(clip->Name(), clip);
  return clip;
}

// Answers from the map and the table's names alone, so asking neither synthesises a sound nor logs
// an unknown name.
bool AudioClips::Has(std::string_view name) const {
  if (clips_.count(std::string(name))) return true;
  for (const auto& b : kBuiltIns)
    if (name == b.name) return true;
  return false;
}

std::vector<std::string> AudioClips::BuiltInNames() {
  std::vector<std::string> names;
  for (const auto& b : kBuiltIns) names.emplace_back(b.name);
  return names;
}

std::shared_ptr<AudioClip> AudioClips::MakeBuiltIn(std::string_view name) {
  for (const auto& b : kBuiltIns)
    if (name == b.name) return b.make(name);
  return nullptr;
}

}  // namespace engine
