// The checks of a score's layout (header, instrument list, score start,
// end and length), around the event checks of the decoder's one pass.
#include "check/check_score.h"

#include <algorithm>

#include "check/check_messages.h"
#include "check/event_checker.h"
#include "score/event_decoder.h"
#include "score/music_facts.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

// Byte offsets inside the header. Findings about the score length and the score start point at
// these fields, not at the score itself.
constexpr std::uint64_t kScoreLengthField = 4;
constexpr std::uint64_t kScoreStartField = 6;
constexpr std::uint64_t kLargestScore = 65535;

using Values = std::array<std::uint64_t, 3>;

// Reads on to the end of the file; its size is where that is.
std::uint64_t sizeByReadingToTheEnd(ScoreFile& file) {
  // A skip passes over what is available, and the byte read after it either shows that more
  // follows or ends the loop. Only at kEndOfFile is position() the size.
  while (true) {
    file.skip(file.available());
    if (file.readByte() == kEndOfFile) return file.position();
  }
}

// A finding about the whole score carries no offset, so sortFindings() puts it ahead of those that
// have one. Values left out are zero.
void addWhole(std::vector<Finding>& findings, Check check, Values values = {}) {
  findings.push_back({check, false, 0, 1, values});
}
void addAt(std::vector<Finding>& findings, Check check, std::uint64_t offset, Values values = {}) {
  findings.push_back({check, true, offset, 1, values});
}

// No header: too short, or no magic.
ScoreReport notMus(ScoreFile& file) {
  // The header has already been read from this file, so the count starts again at the first byte.
  // It stops at kHeaderSize: a file of 10 bytes is too short, while one that fills the header can
  // only lack the magic.
  file.seek(0);
  std::uint64_t bytes = 0;
  while (bytes < kHeaderSize && file.readByte() != kEndOfFile) ++bytes;
  ScoreReport report;
  addWhole(report.findings, Check::NotMus, {bytes < kHeaderSize ? finding::kTooShort : finding::kNoMagic});
  return report;
}

// The offset of each entry, and where the one the end of the file cut begins.
struct ListLayout {
  std::vector<std::uint64_t> entryOffsets;
  std::uint64_t cutAt = 0;
};
// Walks the entries from the end of the header, each taking two bytes plus its banks: after a
// first entry with one bank at 16, the next is at 19. The offset is stored before the entry is
// tested, so a cut entry has one too. If no entry is cut, cutAt stays at the list's end.
ListLayout layOut(const InstrumentList& list) {
  ListLayout layout;
  std::uint64_t at = kHeaderSize;
  layout.cutAt = list.end;
  for (const InstrumentEntry& entry : list.entries) {
    layout.entryOffsets.push_back(at);
    const bool whole = entry.key != kEndOfFile && entry.bankCount != kEndOfFile &&
                       std::find(entry.banks.begin(), entry.banks.end(), kEndOfFile) == entry.banks.end();
    if (!whole) {
      layout.cutAt = at;
      // The size of a cut entry is not known, so no later offset could be worked out.
      break;
    }
    at += 2 + static_cast<std::uint64_t>(entry.bankCount);
  }
  return layout;
}

// Which checked fault the score start has, if any.
std::optional<std::uint64_t> startFault(ScoreFile& file, std::uint64_t start, const InstrumentList& list) {
  // The order matters: a start of 10 is also before the list's end, but is reported as in the
  // header. The file is moved only once the start is known to lie past the list.
  if (start < kHeaderSize) return finding::kInHeader;
  if (start < list.end) return list.cutOff ? finding::kInCutList : finding::kInList;
  file.seek(start);
  if (file.readByte() == kEndOfFile) return finding::kPastEnd;
  return std::nullopt;
}

void checkInstruments(const InstrumentList& list, const ListLayout& layout, const EventChecker& events,
                      std::vector<Finding>& findings) {
  std::array<bool, EventChecker::kKeys> listed{};
  // The second bound is needed because layOut() stops at a cut entry and may give fewer offsets
  // than there are entries.
  for (std::size_t i = 0; i < list.entries.size() && i < layout.entryOffsets.size(); ++i) {
    const int key = list.entries[i].key;
    if (key < 0 || key >= static_cast<int>(listed.size())) continue;
    const auto k = static_cast<std::size_t>(key);
    // Marking the key afterwards means that an instrument listed twice and never played is
    // reported once, at its first entry.
    if (!listed[k] && events.plays(k) == 0) addAt(findings, Check::UnusedInstrument, layout.entryOffsets[i], {k});
    listed[k] = true;
  }
  // Runs after the loop above, when `listed` is complete. However often the instrument plays, it
  // gets one finding, at its first play and with the number of plays.
  for (std::size_t key = 0; key < EventChecker::kKeys; ++key)
    if (events.plays(key) != 0 && !listed[key])
      findings.push_back({Check::UnlistedInstrument, true, events.firstPlay(key), events.plays(key), {key}});
}

// Each channel that plays notes but that the header does not name, at its
// first play.
void checkChannels(const ScoreHeader& header, const EventChecker& events, std::vector<Finding>& findings) {
  for (unsigned channel = 0; channel < 16; ++channel)
    if (events.channelPlays(channel) != 0 &&
        driverPlaysAsPercussion(channel, header.primaryChannels, header.secondaryChannels))
      findings.push_back({Check::ChannelCount,
                          true,
                          events.firstChannelPlay(channel),
                          events.channelPlays(channel),
                          {channel, header.primaryChannels, header.secondaryChannels}});
}

}  // namespace

// Constructor and destructor are defined here because the header only declares EventChecker, and
// the unique_ptr needs the complete type to delete it.
ScoreChecker::ScoreChecker() : events_(std::make_unique<EventChecker>()) {}
ScoreChecker::~ScoreChecker() = default;

ScoreReport ScoreChecker::check(ScoreFile& file, const CheckSettings& settings) {
  const std::optional<ScoreHeader> header = readScoreHeader(file);
  if (!header) return notMus(file);
  ScoreReport report;
  std::vector<Finding>& findings = report.findings;
  file.seek(kHeaderSize);
  const InstrumentList list = readInstrumentList(file, *header);
  const ListLayout layout = layOut(list);
  if (list.cutOff) addAt(findings, Check::CutOff, layout.cutAt, {finding::kCutList, header->instrumentCount});

  const std::uint64_t start = header->scoreStart;
  // A bad start ends the check before any event is decoded. A cut list found above is still
  // reported, and the findings are sorted here because the last lines are not reached.
  if (const auto fault = startFault(file, start, list)) {
    addAt(findings, Check::ScoreStart, kScoreStartField, {start, *fault, list.end});
    sortFindings(findings);
    return report;
  }

  EventChecker& events = *events_;
  // The order is fixed: reset() clears the previous score's counts, decode() fills batches, and
  // finish() checks the last batch and ends the helper. Only then may streamEnd() and the play
  // counts be read.
  events.reset(settings.voices, settings.helper);
  EventDecoder decoder(file, start, DecodeUntil::EndOfScore);
  decoder.decode(events);
  events.finish(report);
  const StreamEnd& end = events.streamEnd();
  // Reads the same file as the decoder, so it must wait until decoding is over.
  const std::uint64_t fileSize = sizeByReadingToTheEnd(file);

  if (end.cutOff)
    addAt(findings, Check::CutOff, end.cutAt,
          {end.cutDelay ? finding::kCutDelay : finding::kCutEvent, static_cast<std::uint64_t>(end.cutEventByte)});
  // The end event's own byte counts: a start of 100 and an end byte at 149 give 50 bytes. Without
  // an end event the score runs to the end of the file, which lies past the start because
  // startFault() read a byte there.
  const std::uint64_t scoreBytes = (end.endOfScore ? end.endByte + 1 : fileSize) - start;
  if (!end.endOfScore) {
    addWhole(findings, Check::NoEnd);
  } else {
    if (scoreBytes != header->scoreLength)
      addAt(findings, Check::ScoreLength, kScoreLengthField, {header->scoreLength, scoreBytes});
    if (end.after < fileSize) addAt(findings, Check::AfterEnd, end.after, {fileSize - end.after});
  }
  if (scoreBytes > kLargestScore) addWhole(findings, Check::TooLong, {scoreBytes});

  checkChannels(*header, events, findings);
  if (report.notes == 0) addWhole(findings, Check::Empty);
  checkInstruments(list, layout, events, findings);
  sortFindings(findings);
  return report;
}

// Findings on the whole score come first, then the others by offset, and ties follow the order of
// the Check enumerators. The sort is stable, so equal findings, such as two hanging notes at one
// offset, keep the order in which they were added.
void sortFindings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    if (a.hasOffset != b.hasOffset) return !a.hasOffset;
    if (a.hasOffset && a.offset != b.offset) return a.offset < b.offset;
    return a.check < b.check;
  });
}

}  // namespace scorevue
