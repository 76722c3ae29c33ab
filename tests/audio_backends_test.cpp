// The player's sound backends: the resampler's timing, WAV and FLAC read back by libsndfile, the
// file adapters' failures, and the SoundFont synthesizer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/sound_bytes.h"
#include "audio/sound_file.h"
#include "audio/soundfont_synth.h"
#include "resample/resampler.h"
#include "support/run_binary.h"
#include "support/signal_measure.h"

namespace scorevue::testing {
namespace {

// The rate of the chip the resampler takes frames from.
constexpr double kChipRate = 49716;
namespace fs = std::filesystem;

// Resamples in uneven pieces, as a renderer feeds it.
std::vector<float> resample(std::span<const float> in, double outRate) {
  // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  resample::Resampler resampler(kChipRate, outRate);
  EXPECT_TRUE(resampler.ok()) << resampler.error();
  std::vector<float> out;
  // The pieces run 2, 8, 26, 80, 242, 728, 186 and so on. They stay even, so a stereo frame is
  // never split, and at least 2, so the loop moves on.
  for (std::size_t at = 0, piece = 2; at < in.size(); at += piece, piece = piece * 3 % 2000 + 2)
    resampler.process(in.subspan(at, std::min(piece, in.size() - at)), out);
  // Brings out what the resampler still holds after the last input. The click 40 frames before the
  // end needs it to be seen whole.
  resampler.finish(out);
  EXPECT_TRUE(resampler.ok()) << resampler.error();
  return out;
}

TEST(Resampler, PutsAClickWhereItsTimeFalls) {
  constexpr std::size_t kFrames = 30000;
  // One click next to the start, one in the middle and one next to the end, where a delay left
  // uncorrected or a tail cut short would show.
  for (const std::size_t click : {std::size_t{1}, std::size_t{12345}, kFrames - 40}) {
    std::vector<float> in(2 * kFrames);
    in[2 * click] = in[2 * click + 1] = 0.5f;
    for (const double rate : {44100.0, 48000.0}) {
      SCOPED_TRACE(::testing::Message() << "click " << click << " at " << rate);
      const std::vector<float> out = resample(in, rate);
      const std::vector<float> left = channelOf(out, 2, 0);
      std::size_t peak = 0;
      for (std::size_t i = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > std::fabs(left[peak])) peak = i;
      // The parabola needs a neighbour on both sides; with the peak at 0, `peak - 1` would wrap
      // round.
      ASSERT_GT(peak, 0u);
      ASSERT_LT(peak + 1, left.size());
      // Between frames: the top of the parabola through the peak and its neighbours.
      const double y0 = left[peak - 1], y1 = left[peak], y2 = left[peak + 1];
      // With y0 = 0.2, y1 = 0.5 and y2 = 0.3 this adds 0.5 * -0.1 / -0.5 = 0.1 frame: the top
      // leans towards the higher neighbour. The signs cancel for a negative peak.
      const double at = static_cast<double>(peak) + 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2);
      // Frame 12345 at 44100 Hz belongs at 12345 * 44100 / 49716, about 10950.49, between two
      // output frames. A whole-frame peak could miss by half a frame, twice the tolerance.
      EXPECT_NEAR(at, static_cast<double>(click) * rate / kChipRate, 0.25);
      EXPECT_EQ(channelOf(out, 2, 1), left);
    }
  }
}

TEST(Resampler, EqualRatesPassThroughAndBadRatesAreRefused) {
  resample::Resampler same(44100, 44100);
  ASSERT_TRUE(same.ok());
  const std::vector<float> in = {0.1f, -0.2f, 0.3f, -0.4f};
  std::vector<float> out;
  same.process(in, out);
  same.finish(out);
  EXPECT_EQ(out, in);
  // A zero rate, a negative one, and a pair that is positive on both sides but rises a
  // thousandfold, so a check of the signs alone would not do.
  for (const auto& [from, to] : {std::pair{0.0, 44100.0}, std::pair{44100.0, -1.0}, std::pair{1000.0, 1e6}}) {
    resample::Resampler bad(from, to);
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.error(), "");
  }
}

// Every 16-bit value once as float (s / 32768), the left channel rising
// while the right falls, then beyond full scale both ways and full scale.
std::vector<float> everyValue() {
  std::vector<float> frames;
  // The first frame is -32768 and 32767, the last of the loop 32767 and -32768. Dividing by 32768,
  // a power of two, is exact in float, so each value comes back unchanged when multiplied again.
  for (int v = -32768; v <= 32767; ++v) {
    frames.push_back(static_cast<float>(v) / 32768.0f);
    frames.push_back(static_cast<float>(-1 - v) / 32768.0f);
  }
  frames.insert(frames.end(), {1.5f, -1.5f, 1.0f, -1.0f});
  return frames;
}

// x * 32768, clipped to the 16 bits.
std::vector<short> expectedShorts(std::span<const float> frames) {
  // The clipping is done on the long, before the cast: 1.5 gives 49152, which does not fit a short
  // and becomes 32767. Full scale itself, 1.0, gives 32768 and is clipped as well.
  std::vector<short> shorts;
  for (const float x : frames)
    shorts.push_back(static_cast<short>(std::clamp(std::lround(x * 32768.0f), -32768l, 32767l)));
  return shorts;
}

struct ReadBack {
  // Zeroed because libsndfile wants the format field to be 0 when a file is opened for reading,
  // unless it is raw.
  SF_INFO info{};
  std::vector<short> samples;
};

ReadBack readSound(const fs::path& path) {
  ReadBack back;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &back.info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return back;
  // `frames` counts one sample for each channel together, so the buffer needs frames * channels
  // shorts, while sf_readf_short below takes and returns whole frames.
  back.samples.resize(static_cast<std::size_t>(back.info.frames * back.info.channels));
  EXPECT_EQ(sf_readf_short(file, back.samples.data(), back.info.frames), back.info.frames);
  sf_close(file);
  return back;
}

std::vector<char> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Writes in uneven pieces of whole frames.
void writeFrames(audio::SoundFileWriter& writer, std::span<const float> frames) {
  // The pieces run 2, 12, 62, 312, 1562, 7812 and so on, even as in resample(). A failed ASSERT
  // leaves only this helper; the caller goes on to close().
  for (std::size_t at = 0, piece = 2; at < frames.size(); at += piece, piece = piece * 5 % 20000 + 2)
    ASSERT_TRUE(writer.write(frames.subspan(at, std::min(piece, frames.size() - at)))) << writer.error();
}

TEST(SoundFile, WavAndFlacReadBackBitExactThroughBothAdapters) {
  const std::vector<float> frames = everyValue();
  const std::vector<short> expected = expectedShorts(frames);
  // Checks the expectation itself first: the four values at and beyond full scale must be clipped,
  // or the comparisons below would prove nothing about clipping.
  ASSERT_EQ((std::vector<short>(expected.end() - 4, expected.end())),
            (std::vector<short>{32767, -32768, 32767, -32768}));
  struct Case {
    audio::SoundFormat format;
    const char* name;
    int major;
  };
  for (const Case& c : {Case{audio::SoundFormat::Wav, "out.wav", SF_FORMAT_WAV},
                        Case{audio::SoundFormat::Flac, "out.flac", SF_FORMAT_FLAC}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path atomicPath = dir.path() / c.name;
    {
      // Each object works through the one declared before it, so they are destroyed in the reverse
      // order. commit() follows close(), so that what the writer puts out on closing is in the
      // file.
      AtomicFile file(atomicPath.string(), AtomicFile::Replace::Never);
      audio::AtomicFileBytes bytes(file);
      audio::SoundFileWriter writer(bytes, c.format, 44100);
      ASSERT_TRUE(writer.ok()) << writer.error();
      writeFrames(writer, frames);
      ASSERT_TRUE(writer.close()) << writer.error();
      ASSERT_TRUE(file.commit()) << file.error();
    }
    const ReadBack back = readSound(atomicPath);
    EXPECT_EQ(back.info.format, (c.major | SF_FORMAT_PCM_16));
    EXPECT_EQ(back.info.samplerate, 44100);
    EXPECT_EQ(back.info.channels, 2);
    EXPECT_EQ(back.samples, expected);
    // The same sound by way of the temporary file, copied out: the same bytes.
    const fs::path copiedPath = dir.path() / (std::string("copied-") + c.name);
    {
      audio::TemporaryBytes bytes;
      ASSERT_TRUE(bytes.ok()) << bytes.error();
      audio::SoundFileWriter writer(bytes, c.format, 44100);
      writeFrames(writer, frames);
      ASSERT_TRUE(writer.close()) << writer.error();
      std::FILE* out = std::fopen(copiedPath.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      EXPECT_TRUE(bytes.copyTo(out)) << bytes.error();
      // Flushes stdio's buffer, without which the copy could be read back short.
      std::fclose(out);
    }
    EXPECT_EQ(fileBytes(copiedPath), fileBytes(atomicPath));
    if (c.format == audio::SoundFormat::Wav) {
      // A plain 44-byte header and two bytes a sample, no further chunks: 65538 stereo frames are
      // 131076 samples, so 262196 bytes.
      EXPECT_EQ(fs::file_size(atomicPath), 44 + 2 * expected.size());
    }
  }
}

TEST(SoundFile, DevicesTakeTheBytesOrFailWithTheSystemsWords) {
  // Under and over AtomicFile's buffer: the failure shows at commit, or at a write.
  for (const std::size_t frames : {std::size_t{1000}, std::size_t{100000}}) {
    for (const audio::SoundFormat format : {audio::SoundFormat::Wav, audio::SoundFormat::Flac}) {
      SCOPED_TRACE(::testing::Message() << frames << " frames, format " << static_cast<int>(format));
      const std::vector<float> sound(2 * frames, 0.25f);
      {
        AtomicFile file("/dev/null", AtomicFile::Replace::Allowed);
        audio::AtomicFileBytes bytes(file);
        audio::SoundFileWriter writer(bytes, format, 49716);
        EXPECT_TRUE(writer.write(sound)) << writer.error();
        EXPECT_TRUE(writer.close()) << writer.error();
        EXPECT_TRUE(file.commit()) << file.error();
      }
      AtomicFile file("/dev/full", AtomicFile::Replace::Allowed);
      audio::AtomicFileBytes bytes(file);
      audio::SoundFileWriter writer(bytes, format, 49716);
      // close() is not called after a failed write. Whichever step fails first holds the system's
      // words, so `wrote` decides below whether the file or the writer is asked for them.
      const bool wrote = writer.write(sound) && writer.close();
      const bool committed = file.commit();
      EXPECT_FALSE(wrote && committed);
      EXPECT_EQ(wrote ? file.error() : writer.error(), "No space left on device");
    }
  }
}

TEST(SoundFile, AFailedWriteLeavesNoFile) {
  TempDir dir;
  const fs::path path = dir.path() / "out.wav";
  // A file size limit, as a full disk: writes past it fail with EFBIG.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit is lowered; with the hard one untouched, an ordinary process may raise it
  // again afterwards.
  small.rlim_cur = 100000;
  // The default action of SIGXFSZ ends the process. Once it is ignored, the write returns EFBIG,
  // which the writer can report.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  {
    AtomicFile file(path.string(), AtomicFile::Replace::Never);
    audio::AtomicFileBytes bytes(file);
    audio::SoundFileWriter writer(bytes, audio::SoundFormat::Wav, 44100);
    // 100000 stereo frames come to 400000 bytes of 16-bit sound, four times the limit.
    const std::vector<float> sound(2 * 100000, 0.25f);
    if (writer.write(sound) && writer.close()) {
      file.commit();
      error = file.error();
    } else {
      error = writer.error();
    }
  }
  // The limit and the handler hold for the whole process, so both are restored before the checks.
  // The block has ended by now, so the AtomicFile is destroyed and the folder must be empty.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(error, "File too large");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// TimGM6mb (package timgm6mb-soundfont): small, quick to load. Each test
// feeds the same messages to two synthesizers and checks that they render
// the same frames.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr std::uint32_t kSynthRate = 44100;

// The synthesizers are loaded once for all the tests here. Their state carries over from one
// play() to the next: a held note sounds on, and a program or bend stays set on its channel.
class SoundFontSynth : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (auto& synth : synths_) {
      std::string error;
      synth = audio::SoundFontSynth::open(kSoundFont, kSynthRate, error);
      ASSERT_TRUE(synth) << error;
    }
  }
  static void TearDownTestSuite() {
    for (auto& synth : synths_) synth.reset();
  }
  void SetUp() override {
    // Stops a test before it uses a null pointer when the loading failed.
    for (const auto& synth : synths_) ASSERT_TRUE(synth) << "cannot load " << kSoundFont;
  }

  // A MIDI channel message: the high half of `status` is the kind and the low half the channel, so
  // 0x99 is a note-on for channel 9. A program change (0xC0) has one data byte, and `second` is
  // left 0.
  struct Message {
    std::uint8_t status, first, second;
  };
  // Sends the messages, then renders `seconds`; the first's frames.
  static std::vector<float> play(std::initializer_list<Message> messages, double seconds) {
    std::vector<float> frames[2];
    for (std::size_t i = 0; i < 2; ++i) {
      for (const Message& m : messages) synths_[i]->message(m.status, m.first, m.second);
      // Two floats a frame: 0.5 seconds are 22050 frames and 44100 floats. render() takes frames,
      // hence the halving in its call.
      frames[i].resize(2 * static_cast<std::size_t>(seconds * kSynthRate));
      synths_[i]->render(frames[i].data(), frames[i].size() / 2);
    }
    EXPECT_EQ(frames[0], frames[1]);
    return frames[0];
  }

  static inline std::unique_ptr<audio::SoundFontSynth> synths_[2];
};

TEST_F(SoundFontSynth, ANoteSoundsUntilItsNoteOffThenDiesAway) {
  // Silence before any note, so the levels measured next come from the note.
  EXPECT_LT(peakOf(play({}, 0.1)), 1e-6f);
  const std::vector<float> held = play({{0xC0, 0, 0}, {0x90, 60, 100}}, 0.5);
  EXPECT_GT(rms(held, 2, 0, 0, held.size() / 2), 0.005);
  EXPECT_GT(rms(held, 2, 1, 0, held.size() / 2), 0.005);
  const auto onset = onsetFrame(channelOf(held, 2, 0), 0.01);
  ASSERT_TRUE(onset);
  EXPECT_LT(*onset, kSynthRate / 50);  // within 20 ms
  // The frames are dropped: these three seconds only let the release and its echo pass before the
  // level is measured again.
  play({{0x80, 60, 0}}, 3.0);
  const std::vector<float> after = play({}, 0.2);
  // Below a hundredth of the held level, which is 40 dB down, rather than exactly zero.
  EXPECT_LT(rms(after, 2, 0, 0, after.size() / 2), 0.01 * rms(held, 2, 0, 0, held.size() / 2));
}

TEST_F(SoundFontSynth, ChannelNineIsTheDrums) {
  // Key 42 (closed hi-hat) on the drum channel, and the piano's F#2.
  const std::vector<float> drum = play({{0x99, 42, 127}}, 0.3);
  // Ends the hi-hat and lets it fade, so that its noise does not add crossings to the piano's
  // count.
  play({{0x89, 42, 0}}, 2.0);
  const std::vector<float> piano = play({{0xC0, 0, 0}, {0x90, 42, 127}}, 0.3);
  // Silence has no crossings, so a piano that did not sound would make the last comparison pass
  // for nothing.
  ASSERT_GT(peakOf(drum), 0.01f);
  ASSERT_GT(peakOf(piano), 0.01f);
  // A hi-hat is noise: far more zero crossings than a low piano note.
  auto crossings = [](const std::vector<float>& frames) {
    const std::vector<float> left = channelOf(frames, 2, 0);
    std::size_t count = 0;
    // Adds 1 where the sign changes; zero counts as positive. Key 42 is about 92.5 Hz, so its
    // fundamental alone crosses about 55 times in 0.3 seconds.
    for (std::size_t i = 1; i < left.size(); ++i) count += (left[i - 1] < 0) != (left[i] < 0);
    return count;
  };
  EXPECT_GT(crossings(drum), 10 * crossings(piano));
}

TEST_F(SoundFontSynth, PitchBendRaisesByUpToTwoSemitones) {
  // Ocarina (79) A4: a nearly pure tone. Bent to the top: B4.
  const std::vector<float> plain = play({{0xC0, 79, 0}, {0x90, 69, 100}}, 0.6);
  // No new note: the one from the line above is still held and is bent while it sounds. The data
  // bytes make 127 + 128 * 127 = 16383, the highest bend, with the centre at 8192.
  const std::vector<float> bent = play({{0xE0, 0x7F, 0x7F}}, 0.6);
  const auto steadyHz = [](const std::vector<float>& frames) {
    const std::vector<float> left = channelOf(frames, 2, 0);
    // Skips the first 4410 frames, a tenth of a second, so the attack or the change of pitch does
    // not disturb the measurement.
    return fundamentalHz(std::span(left).subspan(kSynthRate / 10), kSynthRate);
  };
  const double plainHz = steadyHz(plain);
  EXPECT_NEAR(plainHz, 440.0, 440.0 * 0.005);
  // Two semitones are a ratio of about 1.1225. Dividing by the measured plain pitch takes out any
  // small mistuning of the instrument.
  EXPECT_NEAR(steadyHz(bent) / plainHz, std::pow(2.0, 2.0 / 12), 0.002);
}

std::size_t threadCount() {
  // On Linux this folder has one entry for each thread of the process.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

TEST(SoundFontSynthThreads, NoneAreStartedToLoadOrRender) {
  const std::size_t before = threadCount();
  std::string error;
  const auto synth = audio::SoundFontSynth::open(kSoundFont, kSynthRate, error);
  ASSERT_TRUE(synth) << error;
  synth->message(0x90, 60, 100);
  std::vector<float> frames(2 * 4096);
  synth->render(frames.data(), 4096);
  // `synth` is still alive here, so a thread it kept for rendering would be counted.
  EXPECT_EQ(threadCount(), before);
}

TEST(SoundFontSynthErrors, MissingAndNonSoundFontFilesAreRefusedQuietly) {
  TempDir dir;
  const fs::path text =
      dir.write("notes.sf2", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', 'f', 'o', 'n', 't'});
  // One file cannot be opened, the other opens but does not hold a SoundFont; both must end in the
  // same form of message.
  for (const std::string& path : {(dir.path() / "missing.sf2").string(), text.string()}) {
    SCOPED_TRACE(path);
    std::string error;
    ::testing::internal::CaptureStderr();
    const auto synth = audio::SoundFontSynth::open(path, kSynthRate, error);
    // What the synthesizer library prints for itself would land here; the reason may reach the
    // caller only through `error`.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(synth);
    // rfind from position 0 can match only at the start, so 0 means that the message begins with
    // these words. The next checks want a reason after them, all on one line.
    EXPECT_EQ(error.rfind("cannot load SoundFont " + path + ": ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("cannot load SoundFont " + path + ": ").size());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace scorevue::testing
