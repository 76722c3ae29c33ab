// Converting a MIDI subject to MUS, checking that score, and placing its
// findings at the ticks of their events. The file is read where it is and
// the score is written to a scratch file as it is made, so that neither is
// held in memory whole.
#include "cli/scorecheck/check_midi.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "cli/common/midi_bytes.h"
#include "midi/game_conversion.h"
#include "midi/midi_to_mus.h"
#include "midi/smf_reader.h"
#include "output/scratch_file.h"
#include "score/event_coding.h"
#include "score/event_window.h"
#include "score/score_file.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

// The score's bytes into a scratch file; false once a write fails.
class ScratchSink final : public ScoreSink {
 public:
  explicit ScratchSink(int fd) : fd_(fd) {}
  void write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (ok_ && done < bytes.size()) {
      const ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      ok_ = wrote > 0;
      if (ok_) done += static_cast<std::size_t>(wrote);
    }
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = true;
};

// Where the converted score was written, opened afresh for each reading.
class WrittenScore {
 public:
  // To a scratch file, else (none can be made, or it fills up) into
  // memory. read() is false where the MIDI file could not be read again.
  explicit WrittenScore(MusConverter& converter) {
    fd_ = openScratchFile();
    if (fd_ >= 0) {
      ScratchSink sink(fd_);
      read_ = converter.write(sink);
      if (sink.ok()) return;
      ::close(fd_);
      fd_ = -1;
    }
    auto memory = std::make_shared<std::vector<std::uint8_t>>();
    memory->reserve(static_cast<std::size_t>(converter.size()));
    AppendingSink sink(*memory);
    read_ = converter.write(sink);
    memory_ = std::move(memory);
  }
  bool read() const { return read_; }
  ~WrittenScore() {
    if (fd_ >= 0) ::close(fd_);
  }
  WrittenScore(const WrittenScore&) = delete;
  WrittenScore& operator=(const WrittenScore&) = delete;

  // Null when no descriptor is left for another reading.
  std::unique_ptr<ScoreFile> open() const {
    if (memory_) return std::make_unique<ScoreFile>(memory_);
    const int fd = ::dup(fd_);
    return fd >= 0 ? std::make_unique<ScoreFile>(fd) : nullptr;
  }

 private:
  int fd_ = -1;
  std::shared_ptr<const std::vector<std::uint8_t>> memory_;
  bool read_ = true;
};

// The tick at each finding's offset: that of the event it lies in (the
// first event's for the header and the instrument list). One walk over the
// events, keeping nothing of them.
std::vector<std::uint64_t> findingTicks(ScoreFile& file, const ScoreReport& report) {
  std::vector<std::uint64_t> result(report.findings.size(), 0);
  std::vector<std::size_t> placed;  // the findings with offsets, by offset
  for (std::size_t i = 0; i < report.findings.size(); ++i)
    if (report.findings[i].hasOffset) placed.push_back(i);
  std::stable_sort(placed.begin(), placed.end(),
                   [&](std::size_t a, std::size_t b) { return report.findings[a].offset < report.findings[b].offset; });
  const std::optional<ScoreHeader> read = readScoreHeader(file);
  std::size_t next = 0;  // of `placed`
  std::uint64_t tick = 0;
  if (read) {
    std::uint64_t at = read->scoreStart;
    file.seek(at);
    while (next < placed.size()) {
      const int byte = file.readByte();
      if (byte == kEndOfFile) break;
      const unsigned shape = window::kEventShapes[static_cast<std::size_t>(byte)];
      std::uint64_t end = at + (shape & window::kLengthBits);
      // The data bytes, the first of which may say a volume follows.
      for (std::uint64_t data = at + 1; data < end; ++data) {
        const int value = file.readByte();
        if (data == at + 1 && value != kEndOfFile && (shape >> window::kVolumeShift & 1u) != 0 &&
            playHasVolume(static_cast<std::uint8_t>(value)))
          ++end;
      }
      std::uint32_t delay = 0;  // wrapping as the players add it
      if (splitEventByte(byte).last) {
        bool more = true;
        while (more) {
          const int value = file.readByte();
          if (value == kEndOfFile) break;
          delay = delay << 7 | (static_cast<std::uint32_t>(value) & 0x7Fu);
          more = delayContinues(static_cast<std::uint8_t>(value));
          ++end;
        }
      }
      for (; next < placed.size() && report.findings[placed[next]].offset < end; ++next) result[placed[next]] = tick;
      if (splitEventByte(byte).type == EventType::EndOfScore) break;
      tick += delay;
      at = end;
    }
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
  const std::optional<MidiBytes> file = midiBytesOf(bytes);
  if (!file) return std::nullopt;
  // The whole score is checked, so that too-long tells of one the game refuses.
  MusConverter converter(file->bytes, gameSettings(ticksPerSecond));
  GameScore game = asTheGame(converter.conversion());
  MidiChecked checked;
  if (!converter.conversion().converted) {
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
  const WrittenScore score(converter);
  const std::unique_ptr<ScoreFile> opened = score.open();
  if (!score.read() || !opened) return std::nullopt;
  checked.report = checker.check(*opened, settings);
  // The length the conversion wrote in the header of a score too long for
  // it is the conversion's, not the file's.
  if (game.silentInTheGame)
    std::erase_if(checked.report.findings, [](const Finding& f) { return f.check == Check::ScoreLength; });
  for (std::size_t i = 0; i < game.notes.size(); ++i)
    checked.report.findings.push_back({checkOfNote(game.kinds[i]), false, 0, 1, {i}});
  if (game.midiFormat == 0) checked.report.findings.push_back({Check::MidiFormat0, false, 0, 1, {}});
  sortFindings(checked.report.findings);
  checked.source.dropped = std::move(game.notes);
  const std::unique_ptr<ScoreFile> walked = score.open();
  if (!walked) return std::nullopt;
  checked.source.ticks = findingTicks(*walked, checked.report);
  return checked;
}

}  // namespace scorevue
