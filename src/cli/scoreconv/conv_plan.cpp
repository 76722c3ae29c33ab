// Naming the outputs, making their folder, and refusing what must not be
// written: a second output of one name, an output that exists (without
// --force), the input itself.
#include "cli/scoreconv/conv_plan.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "cli/common/output_paths.h"

namespace scorevue {
namespace {

std::string extensionOf(OutputFormat format) { return format == OutputFormat::Midi ? ".mid" : ".mus"; }

struct Subjects {
  std::vector<PlannedItem> items;
  std::vector<std::optional<FileIdentity>> inputs;  // for each item
  bool oneNamedScore = false;                       // one FILE, naming one score itself, not an archive
};

// With -t mus, an archive's MIDI lumps are converted too.
Subjects findEach(const std::vector<std::string>& files, bool withMidi) {
  Subjects found;
  for (const std::string& file : files) {
    FoundSubjects each = findSubjects({file}, withMidi);
    const std::optional<FileIdentity> input = inputIdentity(file);
    for (SubjectMessage& message : each.messages) {
      PlannedItem item;
      item.name = std::move(message.name);
      (message.unreadable ? item.error : item.note) = std::move(message.message);
      found.items.push_back(std::move(item));
      found.inputs.push_back(std::nullopt);
    }
    found.oneNamedScore = files.size() == 1 && each.subjects.size() == 1 &&
                          (each.subjects[0].name == file || each.subjects[0].name == kStandardInputName);
    for (Subject& subject : each.subjects) {
      PlannedItem item;
      item.name = subject.name;
      item.subject = std::move(subject);
      found.items.push_back(std::move(item));
      found.inputs.push_back(input);
    }
  }
  return found;
}

// What keeps every score from going into the archive, if anything.
std::string wadRefusal(const std::string& path, WadState state, bool force) {
  if (state == WadState::Iwad) return path + " is an IWAD, which is never written to";
  if (force || state == WadState::Missing || state == WadState::Pwad) return {};
  if (state == WadState::Damaged) return path + " is a damaged WAD archive (use --force to replace it)";
  return path + " exists and is no WAD archive (use --force to replace it)";
}

// Every score as a MUS lump of one archive.
ConvPlan planWad(Subjects found, const WadTarget& target, bool force) {
  ConvPlan plan;
  plan.format = OutputFormat::Mus;
  plan.wad = target;
  const WadState state = wadState(target.path);
  plan.replaceWad = state != WadState::Pwad && state != WadState::Missing;
  const std::string refused = wadRefusal(target.path, state, force);
  std::map<std::string, std::string> writers;  // lump name, and the subject that writes it
  for (PlannedItem& item : found.items) {
    if (!item.subject || !item.error.empty()) continue;
    const Subject& subject = *item.subject;
    if (subject.kind != FileKind::Midi && subject.kind != FileKind::Score) {
      item.error = "not a MUS score";
      continue;
    }
    item.format = OutputFormat::Mus;
    item.output = target.path;
    item.lump = target.lump.empty() ? wadLumpName(subject.lumpName) : target.lump;
    if (item.lump.empty()) {
      item.error = "its name '" + subject.lumpName + "' cannot name a lump";
    } else if (!refused.empty()) {
      item.error = refused;
    } else if (const auto [writer, first] = writers.emplace(item.lump, item.name); !first) {
      item.error = item.lump + " is also the lump of " + writer->second;
    }
  }
  plan.items = std::move(found.items);
  return plan;
}

}  // namespace

ConvPlan planConversion(const ConvOptions& options) {
  Subjects found = findEach(options.files, options.to == OutputFormat::Mus || options.wad.has_value());
  if (options.wad) return planWad(std::move(found), *options.wad, options.force);
  ConvPlan plan;
  // -o names the file when there is one score named as such, unless it is
  // a folder; else the folder.
  const std::string& output = options.output.value_or(std::string());
  const bool toFile = options.output && found.oneNamedScore &&
                      (output == kStandardOutputName || (output.back() != '/' && !isFolder(output)));
  // The format asked for: by -t, or by the extension of the one output.
  std::optional<OutputFormat> asked = options.to;
  if (!asked && toFile) asked = formatOfExtension(output);
  plan.format = asked.value_or(OutputFormat::Midi);
  const std::string folder = toFile ? std::string() : output;

  std::map<std::string, std::string> writers;  // output path, and the subject that writes it
  bool anyToWrite = false;
  for (PlannedItem& item : found.items) {
    if (!item.subject || !item.error.empty()) continue;
    const Subject& subject = *item.subject;
    if (subject.kind == FileKind::Midi) {
      if (asked.value_or(OutputFormat::Mus) == OutputFormat::Midi) {
        item.error = "it is a MIDI file already";
        continue;
      }
      item.format = OutputFormat::Mus;
    } else if (subject.kind != FileKind::Score) {
      item.error = "not a MUS score";
      continue;
    } else if (plan.format == OutputFormat::Mus) {
      item.format = OutputFormat::Mus;  // a mended rewrite
    }
    if (toFile) {
      item.output = output;
    } else if (output == kStandardOutputName) {
      item.error = "standard output takes one score, not several";
      continue;
    } else if (unfitForFile(subject.lumpName)) {
      item.error = "its name '" + subject.lumpName + "' cannot name an output file";
      continue;
    } else {
      item.output = joined(folder, subject.lumpName + extensionOf(item.format));
    }
    const auto [writer, first] = writers.emplace(item.output, item.name);
    if (!first) {
      item.error = item.output + " is also the output of " + writer->second;
      continue;
    }
    anyToWrite = true;
  }
  // The folder is made when something is to go in it; where it cannot be,
  // each output says why it cannot be written.
  if (anyToWrite && !folder.empty() && !isFolder(folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  for (std::size_t i = 0; i < found.items.size(); ++i) {
    PlannedItem& item = found.items[i];
    if (!item.subject || !item.error.empty() || item.output == kStandardOutputName) continue;
    item.error = refusal(item.output, found.inputs[i], options.force);
  }
  plan.items = std::move(found.items);
  return plan;
}

}  // namespace scorevue
