// The emulated chip's cost per native frame, and each libsamplerate
// converter's per output frame, with the ratio of the chip and converter
// together to the chip alone (the player's budget is 1.3).
//   opl_chip [SECONDS]
#include <samplerate.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/sound_bytes.h"
#include "audio/sound_file.h"
#include "chips/nuked_chip.h"
#include "resample/resampler.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kChipRate = scorevue::opl::kNativeRate;

// Takes the end time itself, so whatever a caller does before this call counts as measured work.
double nanoseconds(Clock::time_point from) {
  return std::chrono::duration<double, std::nano>(Clock::now() - from).count();
}

// Nine voices holding sine tones in OPL3 mode: the chip works as hard
// whatever plays, so this stands for any score.
std::vector<float> renderChip(std::size_t frames, double& nsPerFrame) {
  scorevue::chips::NukedChip chip;
  // Sets the chip to OPL3 mode first, because the output bits in the 0xC0 registers are only
  // heeded in that mode.
  chip.write(0x105, 1);
  for (std::uint16_t channel = 0; channel < 9; ++channel) {
    // The operator registers lie in groups of three with a gap after every six: channel 4 gives 4
    // % 3 + 8 * 1 = 9, and its second operator is 3 higher, hence the 0x20 and 0x23 pairs.
    const auto op = static_cast<std::uint16_t>(channel % 3 + 8 * (channel / 3));
    // Sustained operators with the fastest attack and no decay hold each note for the whole run.
    // The 0xB0 write stays last, since it keys the note on and the other settings must be in place
    // by then. Its shift binds before the ORs: channel 4 gives 0x20 | 0x10 | 2 = 0x32, which is
    // key on, block 4 and the top two bits of the pitch.
    const std::pair<std::uint16_t, std::uint8_t> writes[] = {
        {static_cast<std::uint16_t>(0x20 + op), 0x21},
        {static_cast<std::uint16_t>(0x23 + op), 0x21},
        {static_cast<std::uint16_t>(0x40 + op), 0x20},
        {static_cast<std::uint16_t>(0x43 + op), 0x00},
        {static_cast<std::uint16_t>(0x60 + op), 0xF0},
        {static_cast<std::uint16_t>(0x63 + op), 0xF0},
        {static_cast<std::uint16_t>(0x80 + op), 0x0F},
        {static_cast<std::uint16_t>(0x83 + op), 0x0F},
        {static_cast<std::uint16_t>(0xC0 + channel), 0x3E},
        {static_cast<std::uint16_t>(0xA0 + channel), 0x44},
        {static_cast<std::uint16_t>(0xB0 + channel), static_cast<std::uint8_t>(0x20 | (channel % 6) << 2 | 2)}};
    for (const auto& [reg, value] : writes) chip.write(reg, value);
  }
  // Allocated before the clock starts, so that only generation is timed.
  std::vector<std::int16_t> samples(2 * frames);
  const auto start = Clock::now();
  // The last piece may be short: 2500 frames go as 1024, 1024 and 452.
  for (std::size_t at = 0; at < frames; at += 1024)
    chip.generate(samples.data() + 2 * at, std::min<std::size_t>(1024, frames - at));
  nsPerFrame = nanoseconds(start) / static_cast<double>(frames);
  std::vector<float> out(samples.size());
  // Scales to -1.0 up to just below 1.0, outside the measured time.
  for (std::size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<float>(samples[i]) / 32768.0f;
  return out;
}

// One converter over the whole sound in pieces of 4096 frames: ns per output frame.
double convert(int type, const std::vector<float>& in, double rate, std::size_t& outFrames) {
  int status = 0;
  SRC_STATE* state = src_new(type, 2, &status);
  // outFrames is left alone here; main starts it at 0, so the -1 adds nothing to its ratio.
  if (state == nullptr) return -1;
  const double ratio = rate / kChipRate;
  const long frames = static_cast<long>(in.size() / 2);
  // Room for the whole converted sound plus 4096 spare frames, allocated before the clock starts.
  std::vector<float> out(2 * static_cast<std::size_t>(static_cast<double>(frames) * ratio + 4096));
  long used = 0, made = 0;
  const auto start = Clock::now();
  for (bool last = false; !last;) {
    SRC_DATA data{};
    data.data_in = in.data() + 2 * used;
    data.input_frames = std::min<long>(4096, frames - used);
    // Marks the piece that reaches the end of the input, so the converter gives out what it still
    // holds back. An exact multiple of 4096 needs no extra empty call.
    last = data.input_frames == frames - used;
    data.data_out = out.data() + 2 * made;
    data.output_frames = static_cast<long>(out.size() / 2) - made;
    data.src_ratio = ratio;
    data.end_of_input = last;
    if (src_process(state, &data) != 0) break;
    // Advances by what the converter took, which may be less than it was offered; the rest is
    // offered again next turn.
    used += data.input_frames_used;
    made += data.output_frames_gen;
  }
  const double ns = nanoseconds(start);
  src_delete(state);
  outFrames = static_cast<std::size_t>(made);
  return ns / static_cast<double>(made);
}

// Writing the frames as 16-bit sound to a temporary file: ns per frame.
double writeSound(scorevue::audio::SoundFormat format, const std::vector<float>& frames, double rate) {
  // Declared before the writer that uses it, and so destroyed after it.
  scorevue::audio::TemporaryBytes bytes;
  const auto start = Clock::now();
  scorevue::audio::SoundFileWriter writer(bytes, format, static_cast<std::uint32_t>(rate));
  // 8192 floats are 4096 stereo frames; an odd step would split a frame.
  for (std::size_t at = 0; at < frames.size(); at += 8192)
    writer.write(std::span(frames).subspan(at, std::min<std::size_t>(8192, frames.size() - at)));
  // Closing comes before the clock is read, so finishing the file counts too. A failure is
  // reported, but a time is still returned.
  if (!writer.close()) std::fprintf(stderr, "opl_chip: %s\n", writer.error().c_str());
  return nanoseconds(start) / static_cast<double>(frames.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const auto frames = static_cast<std::size_t>(seconds * kChipRate);
  double chipNs = 0;
  const std::vector<float> native = renderChip(frames, chipNs);
  std::printf("%-52s %8.1f\n", "chip: ns per native frame", chipNs);
  const struct {
    int type;
    const char* name;
  } converters[] = {{SRC_SINC_BEST_QUALITY, "sinc best"},
                    {SRC_SINC_MEDIUM_QUALITY, "sinc medium"},
                    {SRC_SINC_FASTEST, "sinc fastest"},
                    {SRC_ZERO_ORDER_HOLD, "zero-order hold"},
                    {SRC_LINEAR, "linear"}};
  for (const double rate : {44100.0, 48000.0}) {
    for (const auto& converter : converters) {
      std::size_t outFrames = 0;
      const double ns = convert(converter.type, native, rate, outFrames);
      // The two costs are per frame at different rates, so each is multiplied by its own frame
      // count first. With 1000 chip frames at 200 ns and 900 output frames at 50 ns, this is
      // 245000 / 200000 = 1.225.
      const double ratio = (chipNs * static_cast<double>(frames) + ns * static_cast<double>(outFrames)) /
                           (chipNs * static_cast<double>(frames));
      char label[96];
      std::snprintf(label, sizeof label, "%s to %.0f: ns per output frame", converter.name, rate);
      std::printf("%-52s %8.1f   chip+converter / chip %.3f\n", label, ns, ratio);
    }
    // The Resampler itself, as the player calls it, in pieces of 4096 frames.
    scorevue::resample::Resampler resampler(kChipRate, rate);
    std::vector<float> out;
    // Reserved ahead, with a margin, so that growing the vector does not weigh on the timing.
    out.reserve(static_cast<std::size_t>(static_cast<double>(native.size()) * rate / kChipRate) + 8192);
    const auto start = Clock::now();
    for (std::size_t at = 0; at < native.size(); at += 8192)
      resampler.process(std::span(native).subspan(at, std::min<std::size_t>(8192, native.size() - at)), out);
    // Called once after the last piece and inside the timing; the frames counted below include
    // what it adds.
    resampler.finish(out);
    const double ns = nanoseconds(start) / static_cast<double>(out.size() / 2);
    char label[96];
    std::snprintf(label, sizeof label, "Resampler to %.0f: ns per output frame", rate);
    // The same ratio as for the converters, with the chip's share divided out to 1.
    std::printf("%-52s %8.1f   chip+Resampler / chip %.3f\n", label, ns,
                1 + ns * static_cast<double>(out.size() / 2) / (chipNs * static_cast<double>(frames)));
    // Writes the resampled sound just made, so each format is timed on the same frames.
    for (const auto format : {scorevue::audio::SoundFormat::Wav, scorevue::audio::SoundFormat::Flac}) {
      const double writeNs = writeSound(format, out, rate);
      std::snprintf(label, sizeof label, "%s at %.0f: ns per frame written",
                    format == scorevue::audio::SoundFormat::Wav ? "WAV" : "FLAC", rate);
      std::printf("%-52s %8.1f\n", label, writeNs);
    }
  }
}
