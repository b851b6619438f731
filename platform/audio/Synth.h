#pragma once
// Small synthesiser for the game's sounds: oscillators, noise, glides, chords, melodies and a
// mixer for layering. Every function returns mono samples in [-1, 1] at `sampleRate`, and the
// same arguments always give the same samples.
#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace engine::synth {

using Samples = std::vector<float>;

enum class Wave { Sine, Square, Saw, Triangle };

// Loudness over one sound: a linear rise, an optional exponential die-away, a linear fade at the end.
struct Envelope {
  float attack = 0.005f;  // seconds from silence to full level
  float decay = 0.02f;    // seconds of fade-out at the very end
  float damping = 0.0f;   // per second: level falls as exp(-damping * t); 0 keeps it flat
};
// No shaping at all (seamless loops).
inline constexpr Envelope Flat{0.0f, 0.0f, 0.0f};

// One note of a melody; a frequency of 0 is a rest.
struct Note {
  float frequency = 0;  // Hz
  float seconds = 0;
};

// Frequency of a note name in equal temperament with A4 = 440 Hz: "C4", "F#3", "Bb5", "e2".
// "-", "r" or "rest" give 0 (a rest). Returns -1 with an error line for anything else.
float NoteFrequency(std::string_view name);
// Space-separated notes, each a name with an optional "*beats" (default 1): "C4 E4 G4*2 - C5".
// Bad tokens are logged and skipped.
std::vector<Note> ParseMelody(std::string_view text, float beatSeconds);

// One oscillator at `frequency` Hz.
Samples Tone(float frequency, float seconds, Wave wave = Wave::Sine, float volume = 1.0f,
             Envelope envelope = {}, int sampleRate = AudioClip::DefaultSampleRate);
// White noise from a seeded generator; `lowPass` in (0, 1] smooths it (1 = raw, 0.05 = a rumble).
Samples Noise(float seconds, float volume = 1.0f, Envelope envelope = {}, float lowPass = 1.0f,
              uint64_t seed = 1, int sampleRate = AudioClip::DefaultSampleRate);
// A glide from f0 to f1 Hz over the whole sound (exponential, so it sounds even), phase-continuous.
Samples Sweep(float f0, float f1, float seconds, Wave wave = Wave::Sine, float volume = 1.0f,
              Envelope envelope = {}, int sampleRate = AudioClip::DefaultSampleRate);
// Several tones at once, each at volume / count.
Samples Chord(std::span<const float> frequencies, float seconds, Wave wave = Wave::Sine,
              float volume = 1.0f, Envelope envelope = {}, int sampleRate = AudioClip::DefaultSampleRate);
Samples Chord(std::initializer_list<float> frequencies, float seconds, Wave wave = Wave::Sine,
              float volume = 1.0f, Envelope envelope = {}, int sampleRate = AudioClip::DefaultSampleRate);
// Notes one after the other, each shaped by `envelope`.
Samples Melody(std::span<const Note> notes, Wave wave = Wave::Sine, float volume = 1.0f,
               Envelope envelope = {}, int sampleRate = AudioClip::DefaultSampleRate);

// `layer` added into `base` (scaled by gain) from `offsetSeconds` on; base grows when needed.
void Mix(Samples& base, const Samples& layer, float gain = 1.0f, float offsetSeconds = 0.0f,
         int sampleRate = AudioClip::DefaultSampleRate);
// `layer` mixed in again and again to fill `base` (for drum patterns under a loop).
void MixRepeated(Samples& base, const Samples& layer, float everySeconds, float gain = 1.0f,
                 int sampleRate = AudioClip::DefaultSampleRate);
// a followed by b.
Samples Concat(const Samples& a, const Samples& b);
// Scaled so the loudest sample is at `peak` (silence stays silent).
void Normalize(Samples& samples, float peak = 0.9f);
// Hard limit to [-1, 1].
void Limit(Samples& samples);
// Short linear fades over `seconds` at both ends, so a clip starts and stops without a click.
void FadeEdges(Samples& samples, float seconds, int sampleRate = AudioClip::DefaultSampleRate);

}  // namespace engine::synth
