// Converting a MIDI subject to MUS in memory, checking that score, and
// placing its findings at the ticks of their events.
#include "cli/scorecheck/check_midi.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cli/common/midi_subject.h"
#include "score/event_coding.h"
#include "score/event_window.h"
#include "score/score_file.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

// The tick at each finding's offset: that of the event it lies in (the
// first event's for the header and the instrument list). One walk over the
// events, keeping nothing of them.
std::vector<std::uint64_t> findingTicks(const std::shared_ptr<const std::vector<std::uint8_t>>& mus,
                                        const ScoreReport& report) {
  std::vector<std::uint64_t> result(report.findings.size(), 0);
  std::vector<std::size_t> placed;  // the findings with offsets, by offset
  for (std::size_t i = 0; i < report.findings.size(); ++i)
    if (report.findings[i].hasOffset) placed.push_back(i);
  std::stable_sort(placed.begin(), placed.end(),
                   [&](std::size_t a, std::size_t b) { return report.findings[a].offset < report.findings[b].offset; });
  ScoreFile header(mus);
  const std::optional<ScoreHeader> read = readScoreHeader(header);
  const std::vector<std::uint8_t>& bytes = *mus;
  std::size_t next = 0;  // of `placed`
  std::size_t at = read ? read->scoreStart : bytes.size();
  std::uint64_t tick = 0;
  while (at < bytes.size() && next < placed.size()) {
    const int byte = bytes[at];
    const unsigned shape = window::kEventShapes[static_cast<std::size_t>(byte)];
    std::size_t end = at + (shape & window::kLengthBits);
    if ((shape >> window::kVolumeShift & 1u) != 0 && at + 1 < bytes.size() && playHasVolume(bytes[at + 1])) ++end;
    std::uint32_t delay = 0;  // wrapping as the players add it
    if (splitEventByte(byte).last) {
      bool more = true;
      while (more && end < bytes.size()) {
        delay = delay << 7 | (bytes[end] & 0x7Fu);
        more = delayContinues(bytes[end++]);
      }
    }
    for (; next < placed.size() && report.findings[placed[next]].offset < end; ++next) result[placed[next]] = tick;
    if (splitEventByte(byte).type == EventType::EndOfScore) break;
    tick += delay;
    at = end;
  }
  for (; next < placed.size(); ++next) result[placed[next]] = tick;
  return result;
}

// The check that tells of a note of the conversion, by its kind.
Check checkOfNote(MusNoteKind kind) {
  switch (kind) {
    case MusNoteKind::Damage: return Check::MidiDamaged;
    case MusNoteKind::Heard: return Check::BendRange;
    case MusNoteKind::Dropped: break;
  }
  return Check::MidiDropped;
}

}  // namespace

std::optional<MidiChecked> checkMidi(const ByteSource& bytes, std::uint32_t ticksPerSecond,
                                     const CheckSettings& settings, ScoreChecker& checker) {
  // The whole score is checked, so that too-long tells of one the game refuses.
  std::optional<GameScore> converted = midiAsTheGame(bytes, ticksPerSecond);
  if (!converted) return std::nullopt;
  GameScore& game = *converted;
  MidiChecked checked;
  if (!game.mus) {
    checked.source.error = game.error;
    checked.report.findings.push_back({Check::NotMus, false, 0, 1, {}});
    checked.source.ticks.assign(1, 0);
    return checked;
  }
  if (game.silentInTheGame) {
    // Said by too-long, in the game's words.
    checked.source.tooLong = std::move(game.notes.back());
    game.notes.pop_back();
    game.kinds.pop_back();
  }
  ScoreFile opened(game.mus);
  checked.report = checker.check(opened, settings);
  // The length the conversion wrote in the header of a score too long for
  // it is the conversion's, not the file's.
  if (game.silentInTheGame)
    std::erase_if(checked.report.findings, [](const Finding& f) { return f.check == Check::ScoreLength; });
  for (std::size_t i = 0; i < game.notes.size(); ++i)
    checked.report.findings.push_back({checkOfNote(game.kinds[i]), false, 0, 1, {i}});
  if (game.midiFormat == 0) checked.report.findings.push_back({Check::MidiFormat0, false, 0, 1, {}});
  sortFindings(checked.report.findings);
  checked.source.dropped = std::move(game.notes);
  checked.source.ticks = findingTicks(game.mus, checked.report);
  return checked;
}

}  // namespace scorevue
