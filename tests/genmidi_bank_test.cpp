// Reading a GENMIDI instrument bank: every field from its place in a
// record, the header and the records' length checked, and no input, however
// damaged, read past its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "opl/genmidi_bank.h"
#include "support/genmidi_writer.h"

namespace scorevue::testing {
namespace {

// A round trip: the callback fills each record by its index, the writer turns the records into
// bytes, and the expected values are worked out again from the index alone. A field read from
// another field's place, or from the other voice, then differs from its formula.
TEST(GenmidiBank, ReadsEveryFieldOfEveryRecord) {
  // Each record's bytes differ from every other's, so a record read from
  // the wrong place shows.
  const auto bytes = makeTestGenmidi([](std::size_t record, opl::Instrument& instrument) {
    // The index runs to 174, so it fits a byte without wrapping.
    const auto r = static_cast<std::uint8_t>(record);
    // The index goes in the high byte, so both bytes of the flags are checked: record 174 gets
    // 0xAE05. The low byte 5 sets bits 0 and 2, which makes every record both fixed pitch and
    // double voice.
    instrument.flags = static_cast<std::uint16_t>(0x0100 * r + 5);
    instrument.fineTune = r;
    instrument.fixedNote = static_cast<std::uint8_t>(r + 1);
    // The voices' bases are 16 apart and the offsets added to them reach only 12, so no
    // base-derived byte of one voice equals one of the other in the same record. The largest, 174
    // + 16 + 12 = 202, still fits a byte. The two scales are constants that differ, which shows a
    // modulator and carrier swapped. The note offsets run from -300 to -125, so sign and high byte
    // both matter: -300 is 0xFED4, and its low byte alone would give 212 or -44.
    for (std::size_t v = 0; v < 2; ++v) {
      const auto base = static_cast<std::uint8_t>(r + 16 * v);
      instrument.voices[v] = {{base, static_cast<std::uint8_t>(base + 1), static_cast<std::uint8_t>(base + 2),
                               static_cast<std::uint8_t>(base + 3), 0x40, static_cast<std::uint8_t>(base + 5)},
                              static_cast<std::uint8_t>(base + 6),
                              {static_cast<std::uint8_t>(base + 7), static_cast<std::uint8_t>(base + 8),
                               static_cast<std::uint8_t>(base + 9), static_cast<std::uint8_t>(base + 10), 0xC0,
                               static_cast<std::uint8_t>(base + 12)},
                              static_cast<std::int16_t>(-300 + static_cast<int>(record) + static_cast<int>(v))};
    }
  });
  ASSERT_EQ(bytes.size(), 11908u);
  const opl::BankReading reading = opl::readGenmidiBank(bytes);
  // Fatal on failure, because the loop below dereferences the bank.
  ASSERT_TRUE(reading.bank) << reading.error;
  EXPECT_EQ(reading.error, "");
  for (std::size_t record = 0; record < opl::kBankInstruments; ++record) {
    SCOPED_TRACE(record);
    const opl::Instrument& got = reading.bank->instruments[record];
    const auto r = static_cast<std::uint8_t>(record);
    EXPECT_EQ(got.flags, 0x0100 * r + 5);
    EXPECT_TRUE(got.fixedPitch());
    EXPECT_TRUE(got.doubleVoice());
    EXPECT_EQ(got.fineTune, r);
    EXPECT_EQ(got.fixedNote, static_cast<std::uint8_t>(r + 1));
    for (std::size_t v = 0; v < 2; ++v) {
      const auto base = static_cast<std::uint8_t>(r + 16 * v);
      const opl::VoiceData& voice = got.voices[v];
      EXPECT_EQ(voice.modulator.characteristic, base);
      EXPECT_EQ(voice.modulator.attackDecay, static_cast<std::uint8_t>(base + 1));
      EXPECT_EQ(voice.modulator.sustainRelease, static_cast<std::uint8_t>(base + 2));
      EXPECT_EQ(voice.modulator.waveform, static_cast<std::uint8_t>(base + 3));
      EXPECT_EQ(voice.modulator.scale, 0x40);
      EXPECT_EQ(voice.modulator.level, static_cast<std::uint8_t>(base + 5));
      EXPECT_EQ(voice.feedback, static_cast<std::uint8_t>(base + 6));
      EXPECT_EQ(voice.carrier.characteristic, static_cast<std::uint8_t>(base + 7));
      EXPECT_EQ(voice.carrier.attackDecay, static_cast<std::uint8_t>(base + 8));
      EXPECT_EQ(voice.carrier.sustainRelease, static_cast<std::uint8_t>(base + 9));
      EXPECT_EQ(voice.carrier.waveform, static_cast<std::uint8_t>(base + 10));
      EXPECT_EQ(voice.carrier.scale, 0xC0);
      EXPECT_EQ(voice.carrier.level, static_cast<std::uint8_t>(base + 12));
      EXPECT_EQ(voice.baseNoteOffset, -300 + static_cast<int>(record) + static_cast<int>(v));
    }
  }
}

TEST(GenmidiBank, FlagsSayFixedPitchAndDoubleVoiceApart) {
  const auto bytes = makeTestGenmidi([](std::size_t record, opl::Instrument& instrument) {
    // Records 1 to 3 each change one thing, and record 0 keeps the writer's defaults as the
    // control with neither property.
    if (record == 1) makeFixed(instrument, 32);
    if (record == 2) makeDouble(instrument);
    if (record == 3) instrument.flags = 0x0002;  // the flag no driver reads
  });
  const auto bank = opl::readGenmidiBank(bytes).bank;
  ASSERT_TRUE(bank);
  const auto& in = bank->instruments;
  // Negating the "or" requires both properties to be false.
  EXPECT_FALSE(in[0].fixedPitch() || in[0].doubleVoice());
  EXPECT_TRUE(in[1].fixedPitch() && !in[1].doubleVoice());
  EXPECT_EQ(in[1].fixedNote, 32);
  EXPECT_TRUE(!in[2].fixedPitch() && in[2].doubleVoice());
  EXPECT_FALSE(in[3].fixedPitch() || in[3].doubleVoice());
}

TEST(GenmidiBank, TheRecordsAloneAreEnoughAndMoreBytesAreIgnored) {
  auto bytes = makeTestGenmidi([](std::size_t record, opl::Instrument& instrument) {
    if (record == 174) instrument.fixedNote = 77;  // the last byte read
  });
  // 6308 is the 8 header bytes and 175 records of 36 bytes. The copy is taken before the resize
  // below, so it holds the records and nothing after them.
  std::vector<std::uint8_t> recordsOnly(bytes.begin(), bytes.begin() + 6308);
  const auto shortReading = opl::readGenmidiBank(recordsOnly);
  ASSERT_TRUE(shortReading.bank) << shortReading.error;
  EXPECT_EQ(shortReading.bank->instruments[174].fixedNote, 77);
  // Grows the full 11908 bytes to 20000; only acceptance is checked here, not the fields.
  bytes.resize(20000, 0xFF);
  EXPECT_TRUE(opl::readGenmidiBank(bytes).bank);
}

TEST(GenmidiBank, RefusesAMissingHeaderAndTooFewRecords) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  const auto good = makeTestGenmidi();
  auto noHeader = good;
  // Changes the last of the eight header bytes and keeps the full length, so only a comparison of
  // the whole header can refuse it.
  noHeader[7] = '$';
  // Seven bytes are both a short header and too few records, and the expected message is the
  // header's, so the header must be checked first. The sizes in the other messages count the
  // header too: 6307 is one less than 8 + 175 * 36.
  const std::vector<Case> cases = {
      {"empty", {}, "not a GENMIDI instrument bank (no #OPL_II# header)"},
      {"header cut short", {good.begin(), good.begin() + 7}, "not a GENMIDI instrument bank (no #OPL_II# header)"},
      {"wrong header", noHeader, "not a GENMIDI instrument bank (no #OPL_II# header)"},
      {"header alone",
       {good.begin(), good.begin() + 8},
       "a damaged instrument bank: 8 bytes, fewer than the 175 instrument records"},
      {"5000 bytes",
       {good.begin(), good.begin() + 5000},
       "a damaged instrument bank: 5000 bytes, fewer than the 175 instrument records"},
      {"one byte short",
       {good.begin(), good.begin() + 6307},
       "a damaged instrument bank: 6307 bytes, fewer than the 175 instrument records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const opl::BankReading reading = opl::readGenmidiBank(c.bytes);
    EXPECT_FALSE(reading.bank);
    EXPECT_EQ(reading.error, c.error);
  }
}

// Random bytes of every length around the records' end, with and without
// the header: a bank exactly when the header is there and the records are
// whole (the sanitizers watch the reads).
TEST(GenmidiBank, RandomBytesNeverReadPastTheEnd) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(1993);
  for (std::size_t size : {0u, 3u, 8u, 9u, 100u, 6300u, 6307u, 6308u, 6309u, 11907u, 11908u}) {
    for (bool header : {false, true}) {
      SCOPED_TRACE(::testing::Message() << size << (header ? " with header" : " without"));
      // Allocated at exactly the size under test, so that a read past the end leaves the
      // allocation.
      std::vector<std::uint8_t> bytes(size);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      // Sizes below 8 get only the part of the header that fits; at size 3 that is "#OP", which
      // must still be refused.
      if (header)
        for (std::size_t i = 0; i < 8 && i < size; ++i) bytes[i] = static_cast<std::uint8_t>("#OPL_II#"[i]);
      const opl::BankReading reading = opl::readGenmidiBank(bytes);
      // The contents of the records play no part: random field values must be accepted as long as
      // the header and length are right.
      EXPECT_EQ(reading.bank.has_value(), header && size >= 6308);
      // Exactly one of the two is given: a bank with an empty error, or no bank and a message.
      EXPECT_EQ(reading.error.empty(), reading.bank.has_value());
    }
  }
}

}  // namespace
}  // namespace scorevue::testing
