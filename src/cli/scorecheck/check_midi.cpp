// Converting a MIDI subject to MUS in memory, checking that score, and
// placing its findings at the ticks of their events.
#include "cli/scorecheck/check_midi.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "mend/score_events.h"
#include "midi/midi_to_mus.h"
#include "midi/smf_reader.h"
#include "score/score_file.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

// The tick at each finding's offset: that of the event starting at or
// before it.
std::vector<std::uint64_t> findingTicks(const std::shared_ptr<const std::vector<std::uint8_t>>& mus,
                                        const ScoreReport& report) {
  ScoreFile header(mus);
  const std::optional<ScoreHeader> read = readScoreHeader(header);
  std::vector<std::uint64_t> starts;
  std::vector<std::uint64_t> ticks;
  if (read) {
    const mend::EventStream stream = mend::readEventStream(*mus, read->scoreStart);
    std::uint64_t at = read->scoreStart;
    std::uint64_t tick = 0;
    for (const mend::StreamEvent& event : stream.events) {
      starts.push_back(at);
      ticks.push_back(tick);
      at += 1 + event.data.size() + event.delayBytes.size();
      tick += event.delay;
    }
  }
  std::vector<std::uint64_t> result;
  for (const Finding& finding : report.findings) {
    const auto after = std::upper_bound(starts.begin(), starts.end(), finding.offset);
    result.push_back(!finding.hasOffset || after == starts.begin()
                         ? 0
                         : ticks[static_cast<std::size_t>(after - starts.begin() - 1)]);
  }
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
