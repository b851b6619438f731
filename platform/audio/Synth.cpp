/*
 * Builds sounds as plain sample vectors, from single oscillators up to layered tunes. Tone and
 * Sweep share one phase-accumulating loop that applies the wave, the envelope and a clamp; Chord
 * and Melody are made of Tones, and Noise runs its own filter loop. Text tunes go through
 * ParseMelody, which turns note names into frequencies for Melody. The remaining functions work on
 * finished samples and keep no state, so layers can be combined in whatever order a recipe needs.
 */
#include "platform/audio/Synth.h"

#include "platform/log/Log.h"
#include "platform/math/Math.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace engine::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;

size_t SampleCountFor(float seconds, int rate) {
  // The negated test also turns away NaN, which would slip past `seconds <= 0`.
  if (!(seconds > 0.0f) || rate <= 0) return 0;
  return static_cast<size_t>(std::llround(static_cast<double>(seconds) * rate));
}

int SafeRate(int rate) { return rate > 0 ? rate : AudioClip::DefaultSampleRate; }

// Smooths the jump of a saw or square so high notes do not alias into a hiss.
double PolyBlep(double t, double dt) {
  // The correction acts only within one sample step of the wrap. At t = 0 it gives -1 and just
  // before t = 1 it nears +1, so the saw, which subtracts it, passes through 0 on both sides
  // instead of leaping from 1 to -1.
  if (dt <= 0.0) return 0.0;
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// One cycle of the wave at phase t in [0, 1); dt is the phase step per sample.
double Oscillator(Wave wave, double t, double dt) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(kTwoPi * t);
    case Wave::Square: {
      double v = t < 0.5 ? 1.0 : -1.0;
      v += PolyBlep(t, dt);
      // The square also falls at half cycle, so the same correction is applied with the phase
      // shifted by 0.5 and the opposite sign.
      double t2 = t + 0.5;
      if (t2 >= 1.0) t2 -= 1.0;
      v -= PolyBlep(t2, dt);
      return v;
    }
    case Wave::Saw:
      return 2.0 * t - 1.0 - PolyBlep(t, dt);
    case Wave::Triangle:
      return 1.0 - 4.0 * std::abs(t - 0.5);
  }
  return 0.0;
}

double EnvelopeGain(const Envelope& e, size_t i, size_t n, int rate) {
  const double t = static_cast<double>(i) / rate;
  // Counted so that the last sample still has one sample period left: the fade ends just above
  // zero, whereas an attack starts at exactly zero.
  const double left = static_cast<double>(n - i) / rate;
  double g = 1.0;
  if (e.attack > 0.0f && t < e.attack) g *= t / e.attack;
  if (e.decay > 0.0f && left < e.decay) g *= left / e.decay;
  if (e.damping > 0.0f) g *= std::exp(-static_cast<double>(e.damping) * t);
  return g;
}

// Oscillator whose frequency at sample i is freqAt(i).
template <typename FreqFn>
Samples Oscillate(FreqFn freqAt, size_t n, Wave wave, float volume, const Envelope& env, int rate) {
  Samples out(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    // A negative frequency is held at 0, which freezes the phase.
    const double dt = std::max(0.0, static_cast<double>(freqAt(i))) / rate;
    out[i] = static_cast<float>(Oscillator(wave, phase, dt) * volume * EnvelopeGain(env, i, n, rate));
    // Adding up steps, rather than computing frequency * time, keeps the wave unbroken while the
    // frequency changes. Dropping the whole part keeps the phase in [0, 1), as Oscillator expects.
    phase += dt;
    phase -= std::floor(phase);
  }
  Limit(out);
  return out;
}

}  // namespace

float NoteFrequency(std::string_view name) {
  if (name == "-" || name == "r" || name == "R" || name == "rest") return 0.0f;
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2) {
    log::Error("Synth: '{}' is not a note name", name);
    return -1.0f;
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') {
    log::Error("Synth: '{}' is not a note name", name);
    return -1.0f;
  }
  int semis = kSemitone[letter - 'A'];
  size_t pos = 1;
  // Reading name[1] is allowed because shorter names were refused above. For "A#" nothing is left
  // after the accidental, so the number parse below fails and the name is refused.
  if (name[pos] == '#') {
    ++semis;
    ++pos;
  } else if (name[pos] == 'b') {
    --semis;
    ++pos;
  }
  int octave = 0;
  const char* first = name.data() + pos;
  const char* last = name.data() + name.size();
  auto [ptr, ec] = std::from_chars(first, last, octave);
  if (ec != std::errc() || ptr != last || first == last || octave < -1 || octave > 9) {
    log::Error("Synth: '{}' is not a note name", name);
    return -1.0f;
  }
  // A4 gives (4 + 1) * 12 + 9 = 69, the reference note, hence 440 Hz; C4 gives 60, nine semitones
  // lower, about 261.6 Hz.
  const int midi = (octave + 1) * 12 + semis;
  return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

std::vector<Note> ParseMelody(std::string_view text, float beatSeconds) {
  std::vector<Note> notes;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j == i) break;
    std::string_view token = text.substr(i, j - i);
    i = j;
    float beats = 1.0f;
    // With beatSeconds 0.5, "G4*2" lasts 1 second. A bare "G4*" has no number to parse and is
    // skipped, as are zero and negative lengths.
    if (auto star = token.find('*'); star != std::string_view::npos) {
      std::string_view count = token.substr(star + 1);
      auto [ptr, ec] = std::from_chars(count.data(), count.data() + count.size(), beats);
      if (ec != std::errc() || ptr != count.data() + count.size() || !(beats > 0.0f)) {
        log::Error("Synth: bad note length in '{}'; note skipped", token);
        continue;
      }
      token = token.substr(0, star);
    }
    const float f = NoteFrequency(token);
    // Only the error value is negative; a rest is 0 and must be kept, since it takes up time. A
    // skipped token adds no time, so the notes after it come earlier.
    if (f < 0.0f) continue;
    notes.push_back({f, beats * beatSeconds});
  }
  return notes;
}

Samples Tone(float frequency, float seconds, Wave wave, float volume, Envelope envelope, int sampleRate) {
  const int rate = SafeRate(sampleRate);
  return Oscillate([frequency](size_t) { return frequency; }, SampleCountFor(seconds, rate), wave, volume,
                   envelope, rate);
}

Samples Noise(float seconds, float volume, Envelope envelope, float lowPass, uint64_t seed, int sampleRate) {
  const int rate = SafeRate(sampleRate);
  const size_t n = SampleCountFor(seconds, rate);
  // The lower bound keeps the filter moving and the division in makeUp away from zero. At a = 1
  // makeUp is 1; at a = 0.5 it is 1 / sqrt(0.5 / 1.5), about 1.73.
  const double a = std::clamp(static_cast<double>(lowPass), 0.001, 1.0);
  // A one-pole filter leaves a/(2-a) of the variance: make up for it so the level stays put.
  const double makeUp = 1.0 / std::sqrt(a / (2.0 - a));
  Random rng(seed);
  Samples out(n);
  double y = 0.0;
  for (size_t i = 0; i < n; ++i) {
    y += a * (rng.Range(-1.0f, 1.0f) - y);
    out[i] = static_cast<float>(y * makeUp * volume * EnvelopeGain(envelope, i, n, rate));
  }
  Limit(out);
  return out;
}

Samples Sweep(float f0, float f1, float seconds, Wave wave, float volume, Envelope envelope, int sampleRate) {
  const int rate = SafeRate(sampleRate);
  const size_t n = SampleCountFor(seconds, rate);
  // A ratio needs both ends above zero; otherwise the glide is linear. From 200 to 800 Hz the
  // exponential midpoint is 400 Hz, two equal octaves, where a linear one would be 500.
  const bool exponential = f0 > 0.0f && f1 > 0.0f;
  const double ratio = exponential ? static_cast<double>(f1) / f0 : 0.0;
  auto freqAt = [&](size_t i) {
    // Dividing by n - 1 makes the last sample land exactly on f1; a single sample stays at f0.
    const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    return exponential ? f0 * std::pow(ratio, t) : f0 + (f1 - f0) * t;
  };
  return Oscillate(freqAt, n, wave, volume, envelope, rate);
}

Samples Chord(std::span<const float> frequencies, float seconds, Wave wave, float volume, Envelope envelope,
              int sampleRate) {
  const int rate = SafeRate(sampleRate);
  Samples out(SampleCountFor(seconds, rate), 0.0f);
  if (frequencies.empty()) return out;
  const float each = volume / static_cast<float>(frequencies.size());
  // Each tone has the same length as `out`, so Mix never grows it here.
  for (float f : frequencies) Mix(out, Tone(f, seconds, wave, each, envelope, rate), 1.0f, 0.0f, rate);
  return out;
}

Samples Chord(std::initializer_list<float> frequencies, float seconds, Wave wave, float volume,
              Envelope envelope, int sampleRate) {
  return Chord(std::span<const float>(frequencies.begin(), frequencies.size()), seconds, wave, volume,
               envelope, sampleRate);
}

Samples Melody(std::span<const Note> notes, Wave wave, float volume, Envelope envelope, int sampleRate) {
  const int rate = SafeRate(sampleRate);
  Samples out;
  for (const Note& note : notes) {
    // Every note is a fresh Tone starting at phase 0, so the envelope's attack and decay are what
    // soften the joins. Rests become zeros of the same length a note would have.
    Samples part = note.frequency > 0.0f ? Tone(note.frequency, note.seconds, wave, volume, envelope, rate)
                                         : Samples(SampleCountFor(note.seconds, rate), 0.0f);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

void Mix(Samples& base, const Samples& layer, float gain, float offsetSeconds, int sampleRate) {
  const size_t offset = offsetSeconds > 0.0f ? SampleCountFor(offsetSeconds, SafeRate(sampleRate)) : 0;
  // Growing first, with silence, covers a layer that starts beyond the end of base. The sums are
  // not clamped here.
  if (base.size() < offset + layer.size()) base.resize(offset + layer.size(), 0.0f);
  for (size_t i = 0; i < layer.size(); ++i) base[offset + i] += layer[i] * gain;
}

void MixRepeated(Samples& base, const Samples& layer, float everySeconds, float gain, int sampleRate) {
  const int rate = SafeRate(sampleRate);
  const size_t step = SampleCountFor(everySeconds, rate);
  // A zero step would never advance the loop below.
  if (step == 0) return;
  // Unlike Mix, this never lengthens base: the last copy is cut at its end. A layer longer than
  // the step overlaps its next copy.
  for (size_t at = 0; at < base.size(); at += step)
    for (size_t i = 0; i < layer.size() && at + i < base.size(); ++i) base[at + i] += layer[i] * gain;
}

Samples Concat(const Samples& a, const Samples& b) {
  Samples out(a);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

void Normalize(Samples& samples, float peak) {
  float top = 0.0f;
  for (float s : samples) top = std::max(top, std::abs(s));
  // Silent or empty input would otherwise divide by zero.
  if (top <= 0.0f) return;
  const float k = peak / top;
  for (float& s : samples) s *= k;
}

void Limit(Samples& samples) {
  // Clamp alone would let NaN through. Infinities also become silence rather than full scale.
  for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

void FadeEdges(Samples& samples, float seconds, int sampleRate) {
  // Capping at half the length keeps the two fades from overlapping in a short clip.
  const size_t n = std::min(SampleCountFor(seconds, SafeRate(sampleRate)), samples.size() / 2);
  for (size_t i = 0; i < n; ++i) {
    // Starts at 0, so the very first and last samples become silent.
    const float g = static_cast<float>(i) / static_cast<float>(n);
    samples[i] *= g;
    samples[samples.size() - 1 - i] *= g;
  }
}

}  // namespace engine::synth
