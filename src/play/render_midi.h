// A MIDI file rendered to frames through the SoundFont synthesizer as a
// MIDI player plays it: its own events (every channel as written, its
// controllers, bend ranges and programs) at their times from its tempo
// map, over the stretch and the loops asked for, then its tails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "audio/soundfont_synth.h"
#include "timeline/frame_sink.h"
#include "timeline/render_options.h"
#include "timeline/render_score.h"
#include "timeline/stepped_render.h"

namespace scorevue::play {

// The rate the synthesizer runs at for a MIDI file: the output rate, as
// near as the synthesizer takes it (what it makes is resampled to the
// output rate where the two differ).
std::uint32_t midiSynthRate(std::uint32_t outputRate);

// `synth` runs at `synthRate`, fresh. Each message goes to it at the
// start of its block of 64 frames nearest the message's exact sample
// (MIDI times fall anywhere; the synthesizer starts a sound only at a
// block). System-exclusive events are skipped, with a note; the reader's
// notes of damage come too.
Rendering renderMidi(std::span<const std::uint8_t> midi, const RenderOptions& options, audio::SoundFontSynth& synth,
                     std::uint32_t synthRate, FrameSink& sink);

// A MIDI file's rendering made a step at a time, each step handing the
// sink a piece of frames at most: the frames are renderMidi's however
// they are pulled. The bytes, the options, the synthesizer and the sink
// are kept by reference.
class MidiRender final : public SteppedRender {
 public:
  MidiRender(std::span<const std::uint8_t> midi, const RenderOptions& options, audio::SoundFontSynth& synth,
             std::uint32_t synthRate, FrameSink& sink);
};

// One pass of a MIDI file; none when it cannot be read.
std::optional<PassLength> midiPassLength(std::span<const std::uint8_t> midi, const RenderOptions& options);

// The loop a loop-tagged rendering of the file will have, found before
// rendering; none when the file cannot be read.
std::optional<LoopFrames> loopOfMidiRendering(std::span<const std::uint8_t> midi, const RenderOptions& options);

}  // namespace scorevue::play
