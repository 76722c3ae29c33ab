// The General MIDI synthesizer: libfluidsynth with a SoundFont, rendering
// into memory (no audio driver, no threads). Its settings are fluidsynth's
// defaults but for the sample rate and one core: gain 0.2, reverb and
// chorus on, pitch-bend range 2 semitones, channel 9 the drums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace scorevue::audio {

// The synthesizer renders in blocks of 64 frames and takes the events sent
// it at the start of the next block, wherever a call to render ends.
inline constexpr std::uint32_t kSynthBlockFrames = 64;
// The sample rates it takes.
inline constexpr std::uint32_t kLowestSynthRate = 8000;
inline constexpr std::uint32_t kHighestSynthRate = 96000;

// Whether the file holds a SoundFont, by its first bytes (RIFF ... sfbk), as
// the synthesizer's loader tells it.
bool isSoundFont(const std::string& path);

class SoundFontSynth {
 public:
  // The synthesizer with the SoundFont loaded, or null and `error` saying
  // why ("cannot load SoundFont PATH: WHY"). fluidsynth's own messages are
  // kept off standard error.
  static std::unique_ptr<SoundFontSynth> open(const std::string& sf2Path, std::uint32_t sampleRate, std::string& error);
  ~SoundFontSynth();
  SoundFontSynth(const SoundFontSynth&) = delete;
  SoundFontSynth& operator=(const SoundFontSynth&) = delete;

  // A MIDI channel message: note off and on, key pressure, control change,
  // program change, channel pressure, pitch bend (first = low 7 bits).
  void message(std::uint8_t status, std::uint8_t first, std::uint8_t second);
  // Renders the next frames, interleaved left, right.
  void render(float* interleavedStereo, std::size_t frames);

 private:
  SoundFontSynth(_fluid_hashtable_t* settings, _fluid_synth_t* synth) : settings_(settings), synth_(synth) {}

  _fluid_hashtable_t* settings_;
  _fluid_synth_t* synth_;
};

}  // namespace scorevue::audio
