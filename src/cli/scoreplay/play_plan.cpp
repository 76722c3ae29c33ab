// Naming the outputs, making their folder, and refusing what must not be
// written: a second output of one name, an output that exists (without
// --force), the input itself.
#include "cli/scoreplay/play_plan.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "cli/common/output_paths.h"

namespace scorevue {
namespace {

const char* extensionOf(SoundFileType type) { return type == SoundFileType::Wav ? ".wav" : ".flac"; }

}  // namespace

std::vector<PlayItem> planPlaying(const PlayOptions& options) {
  std::vector<PlayItem> items;
  std::vector<std::optional<FileIdentity>> inputs;  // of each item
  bool oneNamedScore = false;                       // one FILE, naming one score itself, not an archive
  for (const std::string& file : options.files) {
    FoundSubjects found = findSubjects({file});
    const std::optional<FileIdentity> input = inputIdentity(file);
    for (SubjectMessage& message : found.messages) {
      PlayItem item;
      item.name = std::move(message.name);
      (message.unreadable ? item.error : item.note) = std::move(message.message);
      items.push_back(std::move(item));
      inputs.push_back(std::nullopt);
    }
    oneNamedScore = options.files.size() == 1 && found.subjects.size() == 1 &&
                    (found.subjects[0].name == file || found.subjects[0].name == kStandardInputName);
    for (Subject& subject : found.subjects) {
      PlayItem item;
      item.name = subject.name;
      item.subject = std::move(subject);
      items.push_back(std::move(item));
      inputs.push_back(input);
    }
  }

  // -o names the file when there is one score named as such, unless it is
  // a folder; else the folder.
  const std::string& output = options.output.value_or(std::string());
  const bool toFile =
      options.output && oneNamedScore && (output == kStandardOutput || (output.back() != '/' && !isFolder(output)));
  std::optional<SoundFileType> asked = options.to;
  if (!asked && toFile) asked = typeOfExtension(output);
  const SoundFileType type = asked.value_or(SoundFileType::Wav);
  const std::string folder = toFile ? std::string() : output;

  std::map<std::string, std::string> writers;  // output path, and the subject that writes it
  bool anyToWrite = false;
  for (PlayItem& item : items) {
    if (!item.subject || !item.error.empty()) continue;
    const Subject& subject = *item.subject;
    item.type = type;
    if (subject.kind == FileKind::Midi) {
      item.error = "a MIDI file, not a MUS score (scoreconv -t mus makes one of it)";
      continue;
    }
    if (subject.kind != FileKind::Score) {
      item.error = "not a MUS score";
      continue;
    }
    if (toFile) {
      item.output = output;
    } else if (output == kStandardOutput) {
      item.error = "standard output takes one score, not several";
      continue;
    } else if (unfitForFile(subject.lumpName)) {
      item.error = "its name '" + subject.lumpName + "' cannot name an output file";
      continue;
    } else {
      item.output = joined(folder, subject.lumpName + extensionOf(type));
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
  for (std::size_t i = 0; i < items.size(); ++i) {
    PlayItem& item = items[i];
    if (!item.subject || !item.error.empty() || item.output == kStandardOutput) continue;
    item.error = refusal(item.output, inputs[i], options.force);
  }
  return items;
}

}  // namespace scorevue
