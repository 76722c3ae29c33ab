// The checks of a score's layout (header, instrument list, score start,
// end and length), around the event checks of the decoder's one pass.
#include "check/check_score.h"

#include <algorithm>
#include <memory>
#include <string>

#include "check/event_checker.h"
#include "names/names.h"
#include "score/event_decoder.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

constexpr std::uint64_t kScoreLengthField = 4;
constexpr std::uint64_t kScoreStartField = 6;
constexpr std::uint64_t kChannelFields = 8;
constexpr std::uint64_t kLargestScore = 65535;

std::string hex4(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0 || text.size() < 4);
  return text + "h";
}

std::string hexByte(int byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(byte >> 4) & 0xF], kDigits[byte & 0xF]};
}

std::string instrumentText(std::size_t key) {
  const std::string_view name = instrumentName(static_cast<int>(key));
  std::string text = "instrument " + std::to_string(key);
  if (name != kUnknownName) text += " (" + std::string(name) + ")";
  return text;
}

// Reads on to the end of the file; its size is where that is.
std::uint64_t sizeByReadingToTheEnd(ScoreFile& file) {
  while (true) {
    file.skip(file.available());
    if (file.readByte() == kEndOfFile) return file.position();
  }
}

void addWhole(std::vector<Finding>& findings, Check check, std::string message) {
  findings.push_back({check, false, 0, std::move(message), 1});
}
void addAt(std::vector<Finding>& findings, Check check, std::uint64_t offset, std::string message) {
  findings.push_back({check, true, offset, std::move(message), 1});
}

// No header: too short, or no magic.
ScoreReport notMus(ScoreFile& file) {
  file.seek(0);
  int bytes = 0;
  while (bytes < static_cast<int>(kHeaderSize) && file.readByte() != kEndOfFile) ++bytes;
  ScoreReport report;
  addWhole(report.findings, Check::NotMus,
           bytes < static_cast<int>(kHeaderSize) ? "not a MUS score: the file is shorter than 16 bytes"
                                                 : "not a MUS score: the file does not begin with the MUS magic");
  return report;
}

// The offset of each entry, and where the one the end of the file cut begins.
struct ListLayout {
  std::vector<std::uint64_t> entryOffsets;
  std::uint64_t cutAt = 0;
};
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
      break;
    }
    at += 2 + static_cast<std::uint64_t>(entry.bankCount);
  }
  return layout;
}

void checkInstruments(const InstrumentList& list, const ListLayout& layout, const EventChecker& events,
                      std::vector<Finding>& findings) {
  std::array<bool, EventChecker::kKeys> listed{};
  for (std::size_t i = 0; i < list.entries.size() && i < layout.entryOffsets.size(); ++i) {
    const int key = list.entries[i].key;
    if (key < 0 || key >= static_cast<int>(listed.size())) continue;
    const auto k = static_cast<std::size_t>(key);
    if (!listed[k] && events.instrumentPlays()[k].count == 0)
      addAt(findings, Check::UnusedInstrument, layout.entryOffsets[i],
            instrumentText(k) + " is in the instrument list but never played");
    listed[k] = true;
  }
  for (std::size_t key = 0; key < EventChecker::kKeys; ++key) {
    const Tally& plays = events.instrumentPlays()[key];
    if (plays.count == 0 || listed[key]) continue;
    findings.push_back({Check::UnlistedInstrument, true, plays.first,
                        instrumentText(key) + " is played but not in the instrument list", plays.count});
  }
}

}  // namespace

ScoreReport checkScore(ScoreFile& file, const CheckSettings& settings) {
  const std::optional<ScoreHeader> header = readScoreHeader(file);
  if (!header) return notMus(file);
  ScoreReport report;
  std::vector<Finding>& findings = report.findings;
  file.seek(kHeaderSize);
  const InstrumentList list = readInstrumentList(file, *header);
  const ListLayout layout = layOut(list);
  if (list.cutOff)
    addAt(findings, Check::CutOff, layout.cutAt,
          "the end of the file cuts the instrument list (" + std::to_string(header->instrumentCount) + " entries)");

  const std::uint64_t start = header->scoreStart;
  std::string startFault;
  if (start < kHeaderSize) {
    startFault = "inside the header";
  } else if (start < list.end) {
    startFault = list.cutOff ? "inside the instrument list, which the end of the file cuts"
                             : "inside the instrument list, which ends at " + hex4(list.end);
  } else {
    file.seek(start);
    if (file.readByte() == kEndOfFile) startFault = "at or past the end of the file";
  }
  if (!startFault.empty()) {
    addAt(findings, Check::ScoreStart, kScoreStartField, "score start " + hex4(start) + " lies " + startFault);
    sortFindings(findings);
    return report;
  }

  // The checker's tallies are large: on the heap, not the stack of a worker.
  const auto events = std::make_unique<EventChecker>(settings.voices);
  EventDecoder decoder(file, start);
  decoder.decode(*events);
  events->finish(report, findings);
  const StreamEnd& end = events->streamEnd();
  const std::uint64_t fileSize = sizeByReadingToTheEnd(file);

  if (end.cutOff)
    addAt(findings, Check::CutOff, end.cutAt,
          end.cutDelay ? "the end of the file cuts a delay"
                       : "the end of the file cuts the data of the event " + hexByte(end.cutEventByte));
  const std::uint64_t scoreBytes = (end.endOfScore ? end.endByte + 1 : fileSize) - start;
  if (!end.endOfScore) {
    addWhole(findings, Check::NoEnd, "no end-of-score event before the end of the file");
  } else {
    if (scoreBytes != header->scoreLength)
      addAt(findings, Check::ScoreLength, kScoreLengthField,
            "score length " + std::to_string(header->scoreLength) + " differs from the " + std::to_string(scoreBytes) +
                " bytes from the score start through the end of score");
    if (end.after < fileSize)
      addAt(findings, Check::AfterEnd, end.after,
            std::to_string(fileSize - end.after) + (fileSize - end.after == 1 ? " byte follows" : " bytes follow") +
                " the end of the score");
  }
  if (scoreBytes > kLargestScore)
    addWhole(findings, Check::TooLong, "the score is " + std::to_string(scoreBytes) + " bytes, over 65535");

  const unsigned channels = events->melodicChannelsPlaying();
  const unsigned declared = unsigned{header->primaryChannels} + unsigned{header->secondaryChannels};
  if (channels > declared)
    addAt(findings, Check::ChannelCount, kChannelFields,
          std::to_string(channels) + " melodic channels play notes, more than the header's " +
              std::to_string(header->primaryChannels) + " primary and " + std::to_string(header->secondaryChannels) +
              " secondary");
  if (report.notes == 0) addWhole(findings, Check::Empty, "the score plays no note");
  checkInstruments(list, layout, *events, findings);
  sortFindings(findings);
  return report;
}

void sortFindings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    if (a.hasOffset != b.hasOffset) return !a.hasOffset;
    if (a.hasOffset && a.offset != b.offset) return a.offset < b.offset;
    return a.check < b.check;
  });
}

}  // namespace scorevue
