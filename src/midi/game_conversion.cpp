// The conversion the game made of a MIDI lump, and its length limit.
#include "midi/game_conversion.h"

namespace scorevue {

std::string groupedDigits(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(' ');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

std::string silentInTheGameNote(std::uint64_t eventBytes) {
  return "the game plays nothing for this lump: " + groupedDigits(eventBytes) + " bytes as MUS, over the " +
         groupedDigits(kGameLongestScore) + " it accepts";
}

MusSettings gameSettings(std::uint32_t ticksPerSecond) {
  MusSettings settings;
  settings.ticksPerSecond = ticksPerSecond;
  settings.allowLong = true;  // the score is played whole; what the game refuses is said
  return settings;
}

GameScore asTheGame(MusConversion conversion) {
  GameScore game;
  if (!conversion.converted) {
    game.error = std::move(conversion.error);
    return game;
  }
  game.midiFormat = conversion.midiFormat;
  game.eventBytes = conversion.eventBytes;
  game.silentInTheGame = game.eventBytes > kGameLongestScore;
  game.notes = std::move(conversion.notes);
  game.kinds = std::move(conversion.kinds);
  if (game.silentInTheGame) {
    // The note of the length written as 65535 is of a file written; this
    // score is played from memory, read to its end of score.
    game.notes.pop_back();
    game.kinds.pop_back();
    game.notes.push_back(silentInTheGameNote(game.eventBytes));
    game.kinds.push_back(MusNoteKind::Heard);
  }
  return game;
}

GameScore convertAsTheGame(std::span<const std::uint8_t> midi, std::uint32_t ticksPerSecond) {
  auto mus = std::make_shared<std::vector<std::uint8_t>>();
  GameScore game = asTheGame(convertToMus(midi, gameSettings(ticksPerSecond), *mus));
  if (game.error.empty()) game.mus = std::move(mus);
  return game;
}

}  // namespace scorevue
