// The event checker's counts turned into a report's figures and findings.
#include <numeric>

#include "check/check_messages.h"
#include "check/event_checker.h"

namespace scorevue {
namespace {

// Each index with a count becomes one finding, at its first place and with the number of times it
// occurred. `values` turns the index into the numbers for the message.
template <std::size_t N>
void addFindings(std::vector<Finding>& findings, Check check, const Counts<N>& counts, std::size_t from, std::size_t to,
                 auto values) {
  for (std::size_t at = from; at < to; ++at)
    if (counts.count(at) != 0) findings.push_back({check, true, counts.first(at), counts.count(at), values(at)});
}

using Values = std::array<std::uint64_t, 3>;

}  // namespace

void EventChecker::finish(ScoreReport& report) {
  // Must come first: the last batch is usually only part full and not yet checked, and a helper
  // may still be writing the counts read below.
  settle();
  helper_.reset();
  // The notes still sounding at the end sound on.
  peakVoices_ = std::max(peakVoices_, voices_);
  // The event loop tests the limit only when a delay follows, so notes started after the last
  // delay are tested here.
  if (voices_ > voiceLimit_) overTheLimit();
  report.events = events_;
  // The event loop keeps no total of its own, only plays by channel.
  report.notes = std::accumulate(channelPlays_.begin(), channelPlays_.end(), std::uint64_t{0});
  report.peakVoices = peakVoices_;
  report.ticks = ticks_;

  std::vector<Finding>& findings = report.findings;
  const std::uint64_t end = end_.endOfScore ? finding::kEndOfScore : finding::kEndOfTheFile;
  // By channel and note byte; the findings are sorted later.
  for (std::size_t at = 0; at < kNoteSlots; ++at) {
    const NoteSlot& slot = slots_[at];
    // Undoes the slot's index: 2364 is channel 9, note 60. The slots past kNoteSlots belong to
    // other events and are left out.
    const std::uint64_t channel = at / 256, note = at % 256;
    if (slot.sounding != 0) findings.push_back({Check::HangingNote, true, slot.playedAt, 1, {channel, note, end}});
    // Index 0 counts plays and index 1 releases. reset() does not clear the tables of first
    // offsets, so they are read only where the count is not zero.
    const std::uint64_t replays = slot.odd[0], silentReleases = slot.odd[1];
    if (replays != 0) findings.push_back({Check::ReplayedNote, true, firstReplay_[at], replays, {channel, note}});
    if (silentReleases != 0)
      findings.push_back({Check::ReleaseNotSounding, true, firstSilentRelease_[at], silentReleases, {channel, note}});
  }
  addFindings(findings, Check::PercussionRange, percussionRange_, 0, 128, [](std::size_t at) { return Values{at}; });
  addFindings(findings, Check::UnknownController, unknownControllers_, 0, kKeys,
              [](std::size_t at) { return Values{at}; });
  // The extra last index, kKeys, holds play volumes, which have no controller number.
  addFindings(findings, Check::ValueRange, valuesAbove127_, 0, kKeys + 1, [this](std::size_t at) {
    return Values{at == kKeys ? finding::kVolume : at, static_cast<std::uint64_t>(valuesAbove127_.value[at])};
  });
  addFindings(findings, Check::UnknownSystemEvent, systemEvents_, 0, kKeys, [](std::size_t at) { return Values{at}; });
  addFindings(findings, Check::UnassignedEvent, unassigned_, 0, 2,
              [](std::size_t at) { return Values{at == 0 ? 5u : 7u}; });
  // The largest unsigned number means that no limit was given.
  if (voiceLimit_ != ~0u)
    addFindings(findings, Check::Polyphony, polyphony_, 0, 1, [this](std::size_t) {
      return Values{static_cast<std::uint64_t>(polyphony_.value[0]), voiceLimit_};
    });
}

}  // namespace scorevue
