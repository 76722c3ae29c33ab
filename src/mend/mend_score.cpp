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

namespace scorevue {
namespace {

using mend::counted;
using mend::EventStream;
using mend::StreamEvent;

// The header's fields are little-endian 16-bit words at these offsets.
inline constexpr std::size_t kScoreLengthAt = 4;
inline constexpr std::size_t kScoreStartAt = 6;
inline constexpr std::size_t kPrimaryAt = 8;
inline constexpr std::size_t kSecondaryAt = 10;
inline constexpr std::size_t kInstrumentCountAt = 12;
inline constexpr std::uint64_t kLargestField = 0xFFFF;
// The melodic channels: the original driver plays channels
// 0..primary-1 and 10..10+secondary-1 as they are.
inline constexpr int kMelodicChannels = kPercussionChannel;
inline constexpr int kFirstSecondary = static_cast<int>(kFirstSecondaryChannel);

void setField(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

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
std::vector<std::uint8_t> mendedList(std::span<const std::uint8_t> listBytes, const InstrumentList& list,
                                     const Played& played, std::vector<std::string>& notes, std::size_t& count) {
  std::set<int> listed;
  std::vector<int> keys;
  for (const InstrumentEntry& entry : list.entries) {
    listed.insert(entry.key);
    keys.push_back(entry.key);
  }
  std::vector<int> missing;
  for (int key : played.keys)
    if (!listed.contains(key)) missing.push_back(key);
  count = list.entries.size() + missing.size();
  if (missing.empty()) return {listBytes.begin(), listBytes.end()};

  const bool ascending = std::is_sorted(keys.begin(), keys.end());
  std::vector<std::uint8_t> out;
  auto next = missing.begin();
  auto addUpTo = [&](int key) {
    for (; next != missing.end() && *next < key; ++next) out.insert(out.end(), {static_cast<std::uint8_t>(*next), 0});
  };
  std::size_t at = 0;
  for (const InstrumentEntry& entry : list.entries) {
    if (ascending) addUpTo(entry.key);
    const std::size_t length = 2 + entry.banks.size();
    out.insert(out.end(), listBytes.begin() + static_cast<std::ptrdiff_t>(at),
               listBytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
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
void mendChannelCounts(std::vector<std::uint8_t>& header, const ScoreHeader& fields, const Played& played,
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
  setField(header, kPrimaryAt, primary);
  setField(header, kSecondaryAt, secondary);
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

  std::vector<std::uint8_t> headerBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderSize));
  std::vector<std::string> listNotes;
  std::size_t instrumentCount = 0;
  const std::vector<std::uint8_t> listBytes =
      mendedList(bytes.subspan(kHeaderSize, listEnd - kHeaderSize), list, played, listNotes, instrumentCount);
  setField(headerBytes, kInstrumentCountAt, instrumentCount);
  mendChannelCounts(headerBytes, *header, played, listNotes);

  // The score length runs through the end-of-score byte, not its delay.
  std::vector<std::uint8_t> events;
  for (std::size_t i = 0; i + 1 < stream.events.size(); ++i) mend::writeEvent(stream.events[i], events);
  const std::size_t scoreLength = events.size() + 1;
  mend::writeEvent(stream.events.back(), events);

  const std::size_t gap = startInside ? 0 : start - listEnd;
  const std::size_t newStart = kHeaderSize + listBytes.size() + gap;
  if (newStart > kLargestField) {
    // The 16-bit score start cannot reach past a list grown this long.
    result.notes = {"not mended: the score start would be " + std::to_string(newStart) +
                    ", more than its 16-bit field holds [score-start]"};
    out.assign(bytes.begin(), bytes.end());
    return result;
  }
  if (startInside)
    notes.push_back("score start set to " + std::to_string(newStart) + ", right after the instrument list (was " +
                    std::to_string(start) + ") [score-start]");
  setField(headerBytes, kScoreStartAt, newStart);
  notes.insert(notes.end(), eventNotes.begin(), eventNotes.end());
  if (scoreLength > kLargestField) {
    notes.push_back("not mended: the score is " + std::to_string(scoreLength) +
                    " bytes, more than its 16-bit length holds [too-long]");
  } else if (scoreLength != header->scoreLength) {
    setField(headerBytes, kScoreLengthAt, scoreLength);
    notes.push_back("score length set to " + std::to_string(scoreLength) + " (was " +
                    std::to_string(header->scoreLength) + ") [score-length]");
  }
  if (afterEnd != 0)
    notes.push_back("dropped " + counted(afterEnd, "byte", "bytes") + " after the end of the score [after-end]");
  notes.insert(notes.end(), listNotes.begin(), listNotes.end());
  if (played.notes == 0) notes.push_back("not mended: the score plays no note [empty]");

  out = std::move(headerBytes);
  out.insert(out.end(), listBytes.begin(), listBytes.end());
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(listEnd),
             bytes.begin() + static_cast<std::ptrdiff_t>(listEnd + gap));
  out.insert(out.end(), events.begin(), events.end());
  return result;
}

}  // namespace scorevue
