// Mending a score: its header and instrument list set to fit its events,
// and the events mended, written after them.
#include "mend/mend_score.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "mend/mend_events.h"
#include "mend/score_events.h"
#include "score/music_facts.h"
#include "score/score_file.h"
#include "score/score_header.h"
#include "score/score_writer.h"

namespace scorevue {
namespace {

using mend::counted;
using mend::EventStream;
using mend::StreamEvent;

// The melodic channels: the original driver plays channels
// 0..primary-1 and 10..10+secondary-1 as they are.
inline constexpr int kMelodicChannels = kPercussionChannel;
inline constexpr int kFirstSecondary = static_cast<int>(kFirstSecondaryChannel);

// What the events play: the instrument keys, as the usage statistics count
// them, and the melodic channels.
struct Played {
  std::set<int> keys;
  std::array<bool, kMelodicChannels> channels{};
  std::size_t notes = 0;
};

Played playedBy(const std::vector<StreamEvent>& events) {
  Played played;
  std::array<std::uint8_t, 16> instruments{};
  for (const StreamEvent& event : events) {
    const int channel = event.channel();
    if (event.type() == EventType::Controller && event.data[0] == kInstrumentController)
      instruments[static_cast<std::size_t>(channel)] = event.data[1];
    if (event.type() != EventType::PlayNote) continue;
    ++played.notes;
    played.keys.insert(
        static_cast<int>(usageKey(channel, event.data[0], instruments[static_cast<std::size_t>(channel)])));
    if (channel < kMelodicChannels) played.channels[static_cast<std::size_t>(channel)] = true;
  }
  return played;
}

// The instrument list with the played keys it lacks added: in order where
// its keys ascend, else after it. Each entry kept is written as it was.
std::vector<InstrumentEntry> mendedList(const InstrumentList& list, const Played& played,
                                        std::vector<std::string>& notes) {
  std::set<int> listed;
  std::vector<int> keys;
  for (const InstrumentEntry& entry : list.entries) {
    listed.insert(entry.key);
    keys.push_back(entry.key);
  }
  std::vector<int> missing;
  for (int key : played.keys)
    if (!listed.contains(key)) missing.push_back(key);
  if (missing.empty()) return list.entries;

  const bool ascending = std::is_sorted(keys.begin(), keys.end());
  std::vector<InstrumentEntry> out;
  auto next = missing.begin();
  auto addUpTo = [&](int key) {
    for (; next != missing.end() && *next < key; ++next) out.push_back({*next, 0, {}});
  };
  for (const InstrumentEntry& entry : list.entries) {
    if (ascending) addUpTo(entry.key);
    out.push_back(entry);
  }
  addUpTo(256);
  std::string added;
  for (int key : missing) added += (added.empty() ? "" : ", ") + std::to_string(key);
  notes.push_back("added " + counted(missing.size(), "played instrument", "played instruments") +
                  " to the instrument list: " + added + " [unlisted-instrument]");
  return out;
}

// The smallest raise of the channel counts that has the driver play every
// played melodic channel as it is: primary up to the highest of 0..9 played,
// and each of 10..14 by secondary, or by primary where that raises less.
void mendChannelCounts(ScoreHeader& header, const ScoreHeader& fields, const Played& played,
                       std::vector<std::string>& notes) {
  // Only where the original driver would play a channel that plays notes as percussion.
  bool outside = false;
  for (unsigned c = 0; c < kMelodicChannels; ++c)
    outside =
        outside || (played.channels[c] && driverPlaysAsPercussion(c, fields.primaryChannels, fields.secondaryChannels));
  if (!outside) return;
  unsigned primary = fields.primaryChannels, secondary = fields.secondaryChannels;
  int highestLow = -1, highestHigh = -1;
  for (int c = 0; c < kMelodicChannels; ++c) {
    if (!played.channels[static_cast<std::size_t>(c)]) continue;
    (c < kFirstSecondary ? highestLow : highestHigh) = c;
  }
  primary = std::max(primary, static_cast<unsigned>(highestLow + 1));
  if (highestHigh >= 0) {
    const unsigned bySecondary = std::max(secondary, static_cast<unsigned>(highestHigh - kFirstSecondary + 1));
    const unsigned byPrimary = std::max(primary, static_cast<unsigned>(highestHigh + 1));
    if (byPrimary - primary < bySecondary - secondary)
      primary = byPrimary;
    else
      secondary = bySecondary;
  }
  header.primaryChannels = static_cast<std::uint16_t>(primary);
  header.secondaryChannels = static_cast<std::uint16_t>(secondary);
  notes.push_back("channel counts set to " + std::to_string(primary) + " primary and " + std::to_string(secondary) +
                  " secondary, to cover the channels played (were " + std::to_string(fields.primaryChannels) + " and " +
                  std::to_string(fields.secondaryChannels) + ") [channel-count]");
}

}  // namespace

MendResult mendScore(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  MendResult result;
  out.clear();
  ScoreFile file(std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
  const std::optional<ScoreHeader> header = readScoreHeader(file);
  if (!header) {
    result.error = "not a MUS score: shorter than 16 bytes or without the MUS magic [not-mus]";
    return result;
  }
  result.mended = true;
  const InstrumentList list = readInstrumentList(file, *header);
  std::vector<std::string>& notes = result.notes;
  const bool listCut = list.cutOff || list.entriesPastTheEnd != 0;
  if (listCut) notes.push_back("not mended: the end of the file cuts the instrument list [cut-off]");
  const std::size_t listEnd = static_cast<std::size_t>(list.end);
  const std::size_t start = header->scoreStart;
  if (start >= bytes.size())
    notes.push_back("not mended: the score start lies at or past the end of the file [score-start]");
  if (listCut || start >= bytes.size()) {
    out.assign(bytes.begin(), bytes.end());
    return result;
  }
  const bool startInside = start < listEnd;
  const std::size_t eventsFrom = startInside ? listEnd : start;

  EventStream stream = mend::readEventStream(bytes, eventsFrom);
  const std::size_t afterEnd = stream.endOfScore ? bytes.size() - stream.endsAt : 0;
  std::vector<std::string> eventNotes;
  mend::mendEvents(stream, eventNotes);
  const Played played = playedBy(stream.events);

  std::vector<std::string> listNotes;
  const std::vector<InstrumentEntry> entries = mendedList(list, played, listNotes);
  ScoreHeader mended = *header;
  mended.instrumentCount = static_cast<std::uint16_t>(entries.size());
  mendChannelCounts(mended, *header, played, listNotes);

  ScoreWriter writer;
  for (const InstrumentEntry& entry : entries) writer.listInstrument(entry.key, entry.banks);
  if (!startInside) writer.gap(bytes.subspan(listEnd, start - listEnd));
  for (const StreamEvent& event : stream.events) mend::writeEvent(event, writer);
  // The score length runs through the end-of-score byte, not its delay.
  const std::uint64_t scoreLength = writer.scoreLength();

  const std::uint64_t newStart = writer.scoreStart();
  if (newStart > kLargestHeaderField) {
    // The 16-bit score start cannot reach past a list grown this long.
    result.notes = {"not mended: the score start would be " + std::to_string(newStart) +
                    ", more than its 16-bit field holds [score-start]"};
    out.assign(bytes.begin(), bytes.end());
    return result;
  }
  if (startInside)
    notes.push_back("score start set to " + std::to_string(newStart) + ", right after the instrument list (was " +
                    std::to_string(start) + ") [score-start]");
  mended.scoreStart = static_cast<std::uint16_t>(newStart);
  notes.insert(notes.end(), eventNotes.begin(), eventNotes.end());
  if (scoreLength > kLargestHeaderField) {
    notes.push_back("not mended: the score is " + std::to_string(scoreLength) +
                    " bytes, more than its 16-bit length holds [too-long]");
  } else if (scoreLength != header->scoreLength) {
    mended.scoreLength = static_cast<std::uint16_t>(scoreLength);
    notes.push_back("score length set to " + std::to_string(scoreLength) + " (was " +
                    std::to_string(header->scoreLength) + ") [score-length]");
  }
  if (afterEnd != 0)
    notes.push_back("dropped " + counted(afterEnd, "byte", "bytes") + " after the end of the score [after-end]");
  notes.insert(notes.end(), listNotes.begin(), listNotes.end());
  if (played.notes == 0) notes.push_back("not mended: the score plays no note [empty]");

  out = writer.bytes(mended);
  return result;
}

}  // namespace scorevue
