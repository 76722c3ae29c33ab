// The emulated chips, each core through the chip interface: the list that
// makes them, a tone's pitch at the chip's rate and after resampling, the
// OPL3 probe (the second register set heard or not), the output bits, a
// write's frame, and the core that can exist once at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "chips/chip_cores.h"
#include "resample/resampler.h"
#include "support/signal_measure.h"
#include "support/sound_reading.h"

namespace scorevue::testing {
namespace {

using chips::ChipCore;
using chips::CoreRow;
constexpr double kRate = opl::kNativeRate;

// A sine carrier on channel 0 of register set `set` (0 or 0x100), held:
// F-number `fNumber` at `block`, its output bits `pan`. Keyed on after
// `keyAt` frames.
struct Tone {
  int fNumber = 580;
  int block = 4;
  std::uint16_t set = 0;
  std::uint8_t pan = 0x30;
  std::size_t keyAt = 0;
};

void setUp(opl::OplChip& chip, const Tone& tone) {
  const std::uint16_t s = tone.set;
  const std::pair<std::uint16_t, std::uint8_t> writes[] = {
      {s | 0x23, 0x21},     {s | 0x43, 0x00},
      {s | 0x63, 0xF0},     {s | 0x83, 0x0F},
      {s | 0xE3, 0x00},     {s | 0x40, 0x3F},
      {s | 0xC0, tone.pan}, {s | 0xA0, static_cast<std::uint8_t>(tone.fNumber & 0xFF)}};
  for (const auto& [reg, value] : writes) chip.write(reg, value);
}

void keyOn(opl::OplChip& chip, const Tone& tone) {
  chip.write(tone.set | 0xB0, static_cast<std::uint8_t>(0x20 | tone.block << 2 | tone.fNumber >> 8));
}

// The tones on a chip of the core, OPL3 mode on when asked: `frames` in
// all, as floats. Every tone is keyed on at the first one's `keyAt`.
std::vector<float> render(ChipCore core, const std::vector<Tone>& tones, std::size_t frames, bool opl3Mode = false) {
  const std::unique_ptr<opl::OplChip> chip = chips::makeChip(core);
  if (opl3Mode) chip->write(0x105, 0x01);
  for (const Tone& tone : tones) setUp(*chip, tone);
  const std::size_t keyAt = tones.front().keyAt;
  std::vector<std::int16_t> samples(2 * frames);
  chip->generate(samples.data(), keyAt);
  for (const Tone& tone : tones) keyOn(*chip, tone);
  chip->generate(samples.data() + 2 * keyAt, frames - keyAt);
  std::vector<float> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<float>(samples[i]) / 32768.0f;
  return out;
}

// Resamples in uneven pieces, as a renderer feeds it.
std::vector<float> resample(std::span<const float> in, double outRate) {
  resample::Resampler resampler(kRate, outRate);
  EXPECT_TRUE(resampler.ok()) << resampler.error();
  std::vector<float> out;
  for (std::size_t at = 0, piece = 2; at < in.size(); at += piece, piece = piece * 3 % 2000 + 2)
    resampler.process(in.subspan(at, std::min(piece, in.size() - at)), out);
  resampler.finish(out);
  return out;
}

TEST(ChipCores, TheListMakesEachCoreByItsNameNukedFirst) {
  std::vector<std::string> names;
  for (const CoreRow& row : chips::chipCores()) {
    names.emplace_back(row.name);
    const std::unique_ptr<opl::OplChip> chip = chips::makeChip(row.core);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->name(), row.name);
    EXPECT_EQ(chip->opl3(), row.opl3) << row.name;
    // At the chip's own rate, so that the rest of the render is the same.
    EXPECT_EQ(chip->rate(), 49716u) << row.name;
    EXPECT_EQ(&chips::coreRow(row.core), &row);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"nuked", "dosbox", "mame", "ken"}));
}

class EachCore : public ::testing::TestWithParam<CoreRow> {};

TEST_P(EachCore, AToneSoundsAtItsRegistersPitchOnBothOutputsAndAfterResampling) {
  struct Case {
    int fNumber, block;
  };
  for (const Case& c : {Case{580, 4}, Case{689, 3}, Case{689, 4}, Case{651, 6}}) {
    SCOPED_TRACE(::testing::Message() << c.fNumber << " at block " << c.block);
    const double expected = c.fNumber * kRate / std::ldexp(1.0, 20 - c.block);
    const std::vector<float> native = render(GetParam().core, {{.fNumber = c.fNumber, .block = c.block}}, 49716 / 2);
    // After the attack: from 0.05 s on.
    const std::span<const float> steady = std::span(native).subspan(2 * 2486);
    for (const std::size_t side : {0u, 1u}) {
      ASSERT_GT(rms(steady, 2, side, 0, steady.size() / 2), 0.05) << side;
      EXPECT_NEAR(fundamentalHz(channelOf(steady, 2, side), kRate), expected, expected * 1e-4) << side;
    }
    for (const double rate : {44100.0, 48000.0}) {
      const std::vector<float> out = resample(steady, rate);
      EXPECT_NEAR(fundamentalHz(channelOf(out, 2, 0), rate), expected, expected * 1e-4) << rate;
    }
  }
}

// Every core at the level of a real chip, as Nuked gives it: a channel at
// full level peaks at an eighth of full scale.
TEST_P(EachCore, AFullLevelToneHasTheLevelOfNukedsWithinHalfADecibel) {
  const auto level = [](ChipCore core) {
    const std::vector<float> out = render(core, {{}}, 49716 / 2);
    return rms(out, 2, 0, 2486, out.size() / 2);
  };
  const double nuked = level(ChipCore::Nuked);
  EXPECT_NEAR(nuked, 0.125 / std::sqrt(2.0), 0.002);
  EXPECT_NEAR(20 * std::log10(level(GetParam().core) / nuked), 0.0, 0.5);
}

// What libadplug's own type says is no guide, nor is a sound from the
// second register set (a core may send it to the first): in OPL3 mode
// channel 0 of each set plays its own note, and both are heard only on an
// OPL3.
TEST_P(EachCore, TheOpl3ProbeHearsBothRegisterSetsOnlyOnAnOpl3) {
  const Tone first{.fNumber = 580, .block = 4};
  const Tone second{.fNumber = 689, .block = 4, .set = 0x100};
  const std::vector<float> out = render(GetParam().core, {first, second}, 49716 / 5, true);
  const std::vector<float> a = channelOf(std::span(out).subspan(2 * 2486), 2, 0);
  const double firstLevel = toneLevel(a, 580 * kRate / 65536, kRate);
  const double secondLevel = toneLevel(a, 689 * kRate / 65536, kRate);
  EXPECT_GT(firstLevel, 0.05);
  if (GetParam().opl3) {
    EXPECT_GT(secondLevel, 0.05);
  } else {
    EXPECT_LT(secondLevel, firstLevel * 1e-3);
  }
}

TEST_P(EachCore, AWriteLandsAtTheFrameItIsMadeBefore) {
  const std::vector<float> out = render(GetParam().core, {{.keyAt = 1000}}, 2000);
  const std::vector<float> a = channelOf(out, 2, 0);
  const auto onset = onsetFrame(a, 0.01);
  ASSERT_TRUE(onset);
  // The envelope needs a few frames to leave silence, never a buffer's worth.
  EXPECT_GE(*onset, 1000u);
  EXPECT_LT(*onset, 1010u);
}

INSTANTIATE_TEST_SUITE_P(Cores, EachCore, ::testing::ValuesIn(chips::chipCores().begin(), chips::chipCores().end()),
                         [](const ::testing::TestParamInfo<CoreRow>& param) { return std::string(param.param.name); });

class EachOpl3Core : public ::testing::TestWithParam<CoreRow> {};

TEST_P(EachOpl3Core, TheOutputBitsChooseOutputAOrBOrBothOrNeither) {
  struct Case {
    std::uint8_t pan;
    bool a, b;
  };
  for (const Case& c :
       {Case{0x10, true, false}, Case{0x20, false, true}, Case{0x30, true, true}, Case{0x00, false, false}}) {
    for (const std::uint16_t set : {std::uint16_t{0x000}, std::uint16_t{0x100}}) {
      SCOPED_TRACE(::testing::Message() << "bits " << int{c.pan} << ", set " << set);
      const std::vector<float> out = render(GetParam().core, {{.set = set, .pan = c.pan}}, 4972, true);
      const std::size_t frames = out.size() / 2;
      EXPECT_EQ(rms(out, 2, 0, 0, frames) > 0.05, c.a);
      EXPECT_EQ(rms(out, 2, 1, 0, frames) > 0.05, c.b);
      // Off is silence, not merely quiet.
      if (!c.a) {
        EXPECT_LT(rms(out, 2, 0, 0, frames), 1e-4);
      }
      if (!c.b) {
        EXPECT_LT(rms(out, 2, 1, 0, frames), 1e-4);
      }
    }
  }
}

std::vector<CoreRow> opl3Cores() {
  std::vector<CoreRow> rows;
  for (const CoreRow& row : chips::chipCores())
    if (row.opl3) rows.push_back(row);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Cores, EachOpl3Core, ::testing::ValuesIn(opl3Cores()),
                         [](const ::testing::TestParamInfo<CoreRow>& param) { return std::string(param.param.name); });

// Ken Silverman's core is its library's variables: a second chip is made
// only once the first is gone.
TEST(ChipCores, ASecondChipOfACoreThatIsOneAtATimeWaitsForTheFirst) {
  for (const CoreRow& row : chips::chipCores()) {
    if (!row.oneAtATime) continue;
    SCOPED_TRACE(row.name);
    auto first = chips::makeChip(row.core);
    std::future<std::unique_ptr<opl::OplChip>> second =
        std::async(std::launch::async, [&row] { return chips::makeChip(row.core); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    first.reset();
    EXPECT_NE(second.get(), nullptr);
  }
}

}  // namespace
}  // namespace scorevue::testing
