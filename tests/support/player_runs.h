// Running scoreplay on a hand-made score with a bank of sine patches, and
// reading back what it wrote, for the player's tests.
#pragma once

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/genmidi_writer.h"
#include "support/run_binary.h"
#include "support/score_writer.h"
#include "support/sound_reading.h"

namespace scorevue::testing {

inline const std::filesystem::path kPlayer = SCOREPLAY_BINARY;
inline constexpr const char* kTestSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
inline constexpr double kChipRate = 49716;

// The frequency a register pair gives: F-number x chip rate / 2^(20 - block).
inline double registerHz(int fNumber, int block) { return fNumber * kChipRate / std::ldexp(1.0, 20 - block); }

using BankChange = std::function<void(std::size_t, opl::Instrument&)>;

struct Played {
  RunResult run;
  Sound sound;
};

inline Played play(const std::vector<std::uint8_t>& score, std::vector<std::string> arguments,
                   const BankChange& change = {}) {
  TempDir dir;
  dir.write("score.mus", score);
  dir.write("bank.op2", makeTestGenmidi(change));
  arguments.insert(arguments.begin(), {"--bank=bank.op2", "-o", "out.wav"});
  arguments.push_back("score.mus");
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.timeoutMilliseconds = 120000;
  Played played;
  played.run = runBinary(kPlayer, arguments, setup);
  played.sound = readSound(dir.path() / "out.wav");
  return played;
}

// One note held for a second and a half, then released.
inline std::vector<std::uint8_t> heldNote(int channel, int note, std::optional<int> wheel = std::nullopt) {
  ScoreWriter writer;
  if (wheel) writer.wheel(channel, *wheel);
  return writer.play(channel, note, 127).wait(210).release(channel, note).bytes();
}

}  // namespace scorevue::testing
