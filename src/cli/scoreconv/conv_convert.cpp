// Converting a subject: its bytes read, the MIDI written through a sink
// over the item's output (a file that appears only when whole, or
// standard output), or a MUS score made in memory.
#include "cli/scoreconv/conv_convert.h"

#include <algorithm>

#include "cli/common/midi_bytes.h"
#include "cli/common/output_target.h"
#include "mend/mend_score.h"
#include "midi/midi_to_mus.h"
#include "midi/mus_to_midi.h"
#include "midi/smf_reader.h"
#include "score/score_writer.h"

namespace scorevue {
namespace {

// The MIDI file's bytes into the output, patched in place where it can be.
class TargetSink final : public MidiSink {
 public:
  explicit TargetSink(OutputTarget& target) : target_(target) {}
  void write(std::span<const std::uint8_t> bytes) override { target_.write(bytes); }
  bool canPatch() const override { return target_.canPatch(); }
  void patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) override { target_.patch(offset, bytes); }

 private:
  OutputTarget& target_;
};

// A MUS score's bytes into the output as they are made: a MUS score is
// written in order, never patched.
class ScoreInto final : public ScoreSink {
 public:
  explicit ScoreInto(OutputTarget& target) : target_(target) {}
  void write(std::span<const std::uint8_t> bytes) override { target_.write(bytes); }

 private:
  OutputTarget& target_;
};

// A MUS score made in memory: written to its output, or kept for the archive.
ConvOutcome kept(const PlannedItem& item, const ConvOptions& options, const std::vector<std::string>& notes,
                 std::vector<std::uint8_t> mus, std::FILE* out) {
  if (item.lump.empty()) {
    OutputTarget target(item.output, options.force, out);
    if (!target.failed()) target.write(mus);
    if (target.failed() || !target.commit()) return ItemReport::failure(item.name, target.failure());
  }
  ConvOutcome outcome = ItemReport::made(item.name, notes, options.quiet);
  if (!item.lump.empty()) outcome.lump = std::move(mus);
  return outcome;
}

// A MIDI file read where it is (a file a window a track) and its MUS score
// written as it is made: to the output, or into memory for the archive.
// The score is known to convert before the output is opened.
ConvOutcome convertMidiItem(const PlannedItem& item, const ConvOptions& options, const ByteSource& source,
                            std::FILE* out) {
  const std::optional<MidiBytes> midi = midiBytesOf(source);
  if (!midi) return ItemReport::failure(item.name, "cannot be read");
  MusSettings settings;
  settings.ticksPerSecond = options.ticksPerSecond;
  settings.allowLong = options.allowLong;
  MusConverter converter(midi->bytes, settings);
  const MusConversion& conversion = converter.conversion();
  if (!conversion.converted) return ItemReport::failure(item.name, conversion.error);
  if (!item.lump.empty()) {
    std::vector<std::uint8_t> mus;
    mus.reserve(static_cast<std::size_t>(converter.size()));
    AppendingSink sink(mus);
    if (!converter.write(sink)) return ItemReport::failure(item.name, "cannot be read");
    ConvOutcome outcome = ItemReport::made(item.name, conversion.notes, options.quiet);
    outcome.lump = std::move(mus);
    return outcome;
  }
  OutputTarget target(item.output, options.force, out);
  if (target.failed()) return ItemReport::failure(item.name, target.failure());
  ScoreInto sink(target);
  if (!converter.write(sink)) {
    target.abandon();
    return ItemReport::failure(item.name, "cannot be read");
  }
  if (target.failed() || !target.commit()) return ItemReport::failure(item.name, target.failure());
  return ItemReport::made(item.name, conversion.notes, options.quiet);
}

// A MIDI file written out as it is, byte for byte.
ConvOutcome copyMidiItem(const PlannedItem& item, const ConvOptions& options, const ByteSource& source,
                         std::FILE* out) {
  const std::optional<ByteSource> whole = source.keptWhole();
  std::vector<std::uint8_t> midi(whole ? static_cast<std::size_t>(whole->size()) : 0);
  if (!whole || !whole->readAt(0, midi)) return ItemReport::failure(item.name, "cannot be read");
  OutputTarget target(item.output, options.force, out);
  if (!target.failed()) target.write(midi);
  if (target.failed() || !target.commit()) return ItemReport::failure(item.name, target.failure());
  return ItemReport::made(item.name, {}, options.quiet);
}

// A MUS score rewritten with what can be mended mended.
ConvOutcome mendItem(const PlannedItem& item, const ConvOptions& options, const ByteSource& source, std::FILE* out) {
  const std::optional<ByteSource> whole = source.keptWhole();
  std::vector<std::uint8_t> score(whole ? static_cast<std::size_t>(whole->size()) : 0);
  if (!whole || !whole->readAt(0, score)) return ItemReport::failure(item.name, "cannot be read");
  std::vector<std::uint8_t> mended;
  const MendResult result = mendScore(score, mended);
  if (!result.mended) return ItemReport::failure(item.name, result.error);
  return kept(item, options, result.notes, std::move(mended), out);
}

}  // namespace

ConvOutcome convertItem(const PlannedItem& item, const ConvOptions& options, std::FILE* out) {
  if (!item.subject) return ItemReport::message(item, options.quiet);
  if (!item.error.empty()) return ItemReport::failure(item.name, item.error);
  const LoadedBytes loaded = item.subject->load();
  if (!loaded.bytes) return ItemReport::failure(item.name, loaded.error);
  if (item.subject->kind == FileKind::Midi && item.format == OutputFormat::Midi)
    return copyMidiItem(item, options, *loaded.bytes, out);
  if (item.format == OutputFormat::Mus)
    return item.subject->kind == FileKind::Midi ? convertMidiItem(item, options, *loaded.bytes, out)
                                                : mendItem(item, options, *loaded.bytes, out);
  MidiSettings settings;
  settings.ticksPerSecond = options.ticksPerSecond;
  settings.trackName = item.subject->lumpName;

  OutputTarget target(item.output, options.force, out);
  if (target.failed()) return ItemReport::failure(item.name, target.failure());
  TargetSink sink(target);
  // A sink that cannot patch makes the converter read the score twice, so
  // a score on a pipe is kept whole for it; else it streams through.
  const std::optional<ByteSource> bytes = sink.canPatch() ? loaded.bytes : loaded.bytes->keptWhole();
  if (!bytes) {
    target.abandon();
    return ItemReport::failure(item.name, "cannot be read");
  }
  const MidiConversion conversion = convertToMidi([&bytes] { return bytes->open(); }, settings, sink);
  if (!conversion.converted) {
    target.abandon();
    return ItemReport::failure(item.name, conversion.error);
  }
  if (!target.commit()) return ItemReport::failure(item.name, target.failure());
  return ItemReport::made(item.name, conversion.notes, options.quiet);
}

}  // namespace scorevue
