// Converting a MIDI subject to MUS in memory, checking that score, and
// placing its findings at the ticks of their events.
#include "cli/scorecheck/check_midi.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "midi/midi_to_mus.h"
#include "midi/smf_reader.h"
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

}  // namespace

std::optional<MidiChecked> checkMidi(const ByteSource& bytes, std::uint32_t ticksPerSecond,
                                     const CheckSettings& settings, ScoreChecker& checker) {
  const std::optional<ByteSource> whole = bytes.keptWhole();
  if (!whole) return std::nullopt;
  // Past the largest a MIDI file is read to, the converter says so.
  std::vector<std::uint8_t> file(
      static_cast<std::size_t>(std::min<std::uint64_t>(whole->size(), midi::kLargestMidiFile + 1)));
  if (!whole->readAt(0, file)) return std::nullopt;
  MusSettings musSettings;
  musSettings.ticksPerSecond = ticksPerSecond;
  musSettings.allowLong = true;  // so that too-long tells of a score the original engine refuses
  auto mus = std::make_shared<std::vector<std::uint8_t>>();
  const MusConversion conversion = convertToMus(file, musSettings, *mus);
  MidiChecked checked;
  if (!conversion.converted) {
    checked.source.error = conversion.error;
    checked.report.findings.push_back({Check::NotMus, false, 0, 1, {}});
    checked.source.ticks.assign(1, 0);
    return checked;
  }
  const std::shared_ptr<const std::vector<std::uint8_t>> score = mus;
  ScoreFile opened(score);
  checked.report = checker.check(opened, settings);
  for (std::size_t i = 0; i < conversion.notes.size(); ++i)
    checked.report.findings.push_back({Check::MidiDropped, false, 0, 1, {i}});
  sortFindings(checked.report.findings);
  checked.source.dropped = conversion.notes;
  checked.source.ticks = findingTicks(score, checked.report);
  return checked;
}

}  // namespace scorevue
