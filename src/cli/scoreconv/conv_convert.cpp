// Converting a subject: its bytes read, the MIDI written through a sink
// over a file that appears only when whole, or over standard output.
#include "cli/scoreconv/conv_convert.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/common/gnu_tool.h"
#include "cli/common/midi_bytes.h"
#include "mend/mend_score.h"
#include "midi/midi_to_mus.h"
#include "midi/mus_to_midi.h"
#include "midi/smf_reader.h"
#include "output/atomic_file.h"
#include "score/score_writer.h"

namespace scorevue {
namespace {

// A file: written whole or not at all, patched in place.
class FileSink final : public MidiSink {
 public:
  explicit FileSink(AtomicFile& file) : file_(file) {}
  void write(std::span<const std::uint8_t> bytes) override { file_.write(bytes); }
  bool canPatch() const override { return file_.canPatch(); }
  void patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) override { file_.patch(offset, bytes); }

 private:
  AtomicFile& file_;
};

// Standard output: written as it comes, never patched.
class StreamSink final : public MidiSink {
 public:
  explicit StreamSink(std::FILE* out) : out_(out) {}
  void write(std::span<const std::uint8_t> bytes) override {
    if (error_ != 0) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) error_ = errno != 0 ? errno : EIO;
  }
  // The first failure's message, or empty when every byte is out.
  std::string finish() {
    if (error_ == 0 && std::fflush(out_) != 0) error_ = errno != 0 ? errno : EIO;
    return error_ != 0 ? std::strerror(error_) : std::string();
  }

 private:
  std::FILE* out_;
  int error_ = 0;
};

ConvOutcome failure(const std::string& name, const std::string& message) {
  ConvOutcome outcome;
  outcome.failed = true;
  addMessageLine(outcome.lines, name, "error", message);
  return outcome;
}

std::string displayed(const std::string& output) { return output == kStandardOutputName ? "standard output" : output; }

// Writes bytes made whole in memory to the item's output; the system's
// message where that fails.
std::string writeWhole(const PlannedItem& item, const ConvOptions& options, std::span<const std::uint8_t> bytes,
                       std::FILE* out) {
  if (item.output == kStandardOutputName) {
    StreamSink sink(out);
    sink.write(bytes);
    return sink.finish();
  }
  AtomicFile file(item.output, options.force ? AtomicFile::Replace::Allowed : AtomicFile::Replace::Never);
  if (file.failed()) return file.error();
  file.write(bytes);
  return file.commit() ? std::string() : file.error();
}

ConvOutcome written(const PlannedItem& item, const ConvOptions& options, const std::vector<std::string>& notes,
                    const std::string& writeError) {
  if (!writeError.empty()) return failure(item.name, "cannot write " + displayed(item.output) + ": " + writeError);
  ConvOutcome outcome;
  outcome.noted = !notes.empty();
  if (!options.quiet)
    for (const std::string& note : notes) addMessageLine(outcome.lines, item.name, "note", note);
  return outcome;
}

// A MUS score made in memory: written to its output, or kept for the archive.
ConvOutcome kept(const PlannedItem& item, const ConvOptions& options, const std::vector<std::string>& notes,
                 std::vector<std::uint8_t> mus, std::FILE* out) {
  if (item.lump.empty()) return written(item, options, notes, writeWhole(item, options, mus, out));
  ConvOutcome outcome = written(item, options, notes, {});
  outcome.lump = std::move(mus);
  return outcome;
}

// A MUS score's bytes into a sink of the MIDI converter's: both are
// written in order, and a MUS score is never patched.
class ScoreInto final : public ScoreSink {
 public:
  explicit ScoreInto(MidiSink& sink) : sink_(sink) {}
  void write(std::span<const std::uint8_t> bytes) override { sink_.write(bytes); }

 private:
  MidiSink& sink_;
};

// A MIDI file read where it is (a file a window a track) and its MUS score
// written as it is made: to the output, or into memory for the archive.
// The score is known to convert before the output is opened.
ConvOutcome convertMidiItem(const PlannedItem& item, const ConvOptions& options, const ByteSource& source,
                            std::FILE* out) {
  const std::optional<MidiBytes> midi = midiBytesOf(source);
  if (!midi) return failure(item.name, "cannot be read");
  MusSettings settings;
  settings.ticksPerSecond = options.ticksPerSecond;
  settings.allowLong = options.allowLong;
  MusConverter converter(midi->bytes, settings);
  const MusConversion& conversion = converter.conversion();
  if (!conversion.converted) return failure(item.name, conversion.error);
  if (!item.lump.empty()) {
    std::vector<std::uint8_t> mus;
    mus.reserve(static_cast<std::size_t>(converter.size()));
    AppendingSink sink(mus);
    if (!converter.write(sink)) return failure(item.name, "cannot be read");
    ConvOutcome outcome = written(item, options, conversion.notes, {});
    outcome.lump = std::move(mus);
    return outcome;
  }
  if (item.output == kStandardOutputName) {
    StreamSink stream(out);
    ScoreInto sink(stream);
    if (!converter.write(sink)) return failure(item.name, "cannot be read");
    return written(item, options, conversion.notes, stream.finish());
  }
  AtomicFile file(item.output, options.force ? AtomicFile::Replace::Allowed : AtomicFile::Replace::Never);
  if (file.failed()) return written(item, options, conversion.notes, file.error());
  FileSink fileSink(file);
  ScoreInto sink(fileSink);
  if (!converter.write(sink)) {
    file.abandon();
    return failure(item.name, "cannot be read");
  }
  return written(item, options, conversion.notes, file.commit() ? std::string() : file.error());
}

// A MUS score rewritten with what can be mended mended.
ConvOutcome mendItem(const PlannedItem& item, const ConvOptions& options, const ByteSource& source, std::FILE* out) {
  const std::optional<ByteSource> whole = source.keptWhole();
  std::vector<std::uint8_t> score(whole ? static_cast<std::size_t>(whole->size()) : 0);
  if (!whole || !whole->readAt(0, score)) return failure(item.name, "cannot be read");
  std::vector<std::uint8_t> mended;
  const MendResult result = mendScore(score, mended);
  if (!result.mended) return failure(item.name, result.error);
  return kept(item, options, result.notes, std::move(mended), out);
}

}  // namespace

ConvOutcome convertItem(const PlannedItem& item, const ConvOptions& options, std::FILE* out) {
  if (!item.subject) {
    ConvOutcome outcome;
    outcome.failed = !item.error.empty();
    outcome.noted = !outcome.failed;
    if (outcome.failed) addMessageLine(outcome.lines, item.name, "error", item.error);
    if (outcome.noted && !options.quiet) addMessageLine(outcome.lines, item.name, "note", item.note);
    return outcome;
  }
  if (!item.error.empty()) return failure(item.name, item.error);
  const LoadedBytes loaded = item.subject->load();
  if (!loaded.bytes) return failure(item.name, loaded.error);
  if (item.format == OutputFormat::Mus)
    return item.subject->kind == FileKind::Midi ? convertMidiItem(item, options, *loaded.bytes, out)
                                                : mendItem(item, options, *loaded.bytes, out);
  MidiSettings settings;
  settings.ticksPerSecond = options.ticksPerSecond;
  settings.trackName = item.subject->lumpName;
  const auto convert = [&](MidiSink& sink) {
    // A sink that cannot patch makes the converter read the score twice,
    // so a score on a pipe is kept whole for it; else it streams through.
    const std::optional<ByteSource> bytes = sink.canPatch() ? loaded.bytes : loaded.bytes->keptWhole();
    if (!bytes) {
      MidiConversion unread;
      unread.error = "cannot be read";
      return unread;
    }
    return convertToMidi([&bytes] { return bytes->open(); }, settings, sink);
  };

  MidiConversion conversion;
  std::string writeError;
  if (item.output == kStandardOutputName) {
    StreamSink sink(out);
    conversion = convert(sink);
    writeError = sink.finish();
  } else {
    AtomicFile file(item.output, options.force ? AtomicFile::Replace::Allowed : AtomicFile::Replace::Never);
    if (file.failed()) return failure(item.name, "cannot write " + item.output + ": " + file.error());
    FileSink sink(file);
    conversion = convert(sink);
    if (!conversion.converted) {
      file.abandon();
    } else if (!file.commit()) {
      writeError = file.error();
    }
  }
  if (!conversion.converted) return failure(item.name, conversion.error);
  if (!writeError.empty()) return failure(item.name, "cannot write " + displayed(item.output) + ": " + writeError);
  ConvOutcome outcome;
  outcome.noted = !conversion.notes.empty();
  if (!options.quiet)
    for (const std::string& note : conversion.notes) addMessageLine(outcome.lines, item.name, "note", note);
  return outcome;
}

}  // namespace scorevue
