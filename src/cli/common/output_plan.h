// The plan of a tool that writes one output for each score it is given
// (scoreconv, scoreplay): the subjects of its FILE arguments in argument
// and archive order, each output named after its subject in the folder -o
// names (or the one file -o names), and what keeps one from being written:
// a second output of one name, an output that exists (without --force),
// the input itself. An item type has the fields of OutputItem, and more.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "ascii/ascii_case.h"
#include "cli/common/output_formats.h"
#include "cli/common/output_paths.h"
#include "subjects/subjects.h"

namespace scorevue {

// The file an output goes to: a path, or standard output.
inline constexpr const char* kStandardOutputName = "-";

struct OutputItem {
  // A subject to write, or, when none, a message alone.
  std::optional<Subject> subject;
  std::string name;    // the subject's or the message's
  std::string output;  // the path written, or kStandardOutputName
  std::string error;   // not empty: nothing is written for it, for this
  std::string note;    // a message that is not an error (an archive held no score)
};

template <class Item>
struct FoundItems {
  std::vector<Item> items;
  std::vector<std::optional<FileIdentity>> inputs;  // the file each item reads
  bool oneNamedScore = false;                       // one FILE, naming one score itself, not an archive
};

// The FILE arguments' subjects; `withMidi`: an archive's MIDI lumps too.
template <class Item>
FoundItems<Item> findItems(const std::vector<std::string>& files, bool withMidi) {
  FoundItems<Item> found;
  for (const std::string& file : files) {
    FoundSubjects each = findSubjects({file}, withMidi);
    const std::optional<FileIdentity> input = inputIdentity(file);
    for (SubjectMessage& message : each.messages) {
      Item item;
      item.name = std::move(message.name);
      (message.unreadable ? item.error : item.note) = std::move(message.message);
      found.items.push_back(std::move(item));
      found.inputs.push_back(std::nullopt);
    }
    found.oneNamedScore = files.size() == 1 && each.subjects.size() == 1 &&
                          (each.subjects[0].name == file || each.subjects[0].name == kStandardInputName);
    for (Subject& subject : each.subjects) {
      Item item;
      item.name = subject.name;
      item.subject = std::move(subject);
      found.items.push_back(std::move(item));
      found.inputs.push_back(input);
    }
  }
  return found;
}

// Where -o sends the outputs: to the one file it names, or into the
// folder it names (empty: the current one); or why it can be neither.
struct OutputPlace {
  bool toFile = false;
  std::string file;        // with toFile: the path, or kStandardOutputName
  std::string folder;      // without
  std::string usageError;  // not empty: -o is refused as a usage error
  std::string refusal;     // not empty: no score is written there, for this
};

// What -o is taken for:
// - "-": standard output; a folder that exists, or a name ending in '/': that folder;
// - an archive that exists (or ARCHIVE:MEMBER of one): refused, whatever
//   --force says: a score never replaces an archive;
// - a name with an extension of a format the tool writes (`writes`): the one
//   file, refused when more than one score is to go into it;
// - a name with another extension: refused, naming those the tool writes;
// - a name without one: the file for one score named as such, else a folder;
// - a file that is an input (`isAnInput`): that file, for each item to refuse.
OutputPlace outputPlace(const std::optional<std::string>& output, bool oneNamedScore, std::size_t scores,
                        bool writtenExtension, std::string_view writes, bool isAnInput);

// The same for a tool's table of formats (the one -t reads), with `asked`
// the format -t asks for: an -o of another format's extension is a usage
// error. `archives` adds to the extensions a message names ("a .wad
// archive").
template <class Item, class Format>
OutputPlace outputPlace(const std::optional<std::string>& output, const FoundItems<Item>& found,
                        std::type_identity_t<OutputFormats<Format>> formats, std::optional<Format> asked,
                        std::string_view archives = {}) {
  const std::size_t scores = static_cast<std::size_t>(
      std::count_if(found.items.begin(), found.items.end(), [](const Item& item) { return item.subject.has_value(); }));
  const OutputFormatRow<Format>* named = output ? rowOfPath(formats, *output) : nullptr;
  std::string writes = extensionsText(formats);
  if (!archives.empty()) writes.append(", or ").append(archives);
  const std::optional<FileIdentity> at = output ? fileIdentity(*output) : std::nullopt;
  const bool isAnInput = at && std::find(found.inputs.begin(), found.inputs.end(), at) != found.inputs.end();
  OutputPlace place = outputPlace(output, found.oneNamedScore, scores, named != nullptr, writes, isAnInput);
  if (place.usageError.empty() && !isAnInput && place.toFile && named != nullptr && asked && named->format != *asked)
    place.usageError = "-o " + *output + " names a " + std::string(named->name) + " file, and -t asks for " +
                       std::string(nameOf(formats, *asked));
  return place;
}

// The error of every item to be written, where the place refuses them all.
template <class Item>
void refuseAll(FoundItems<Item>& found, const OutputPlace& place) {
  for (Item& item : found.items)
    if (item.subject && item.error.empty()) item.error = place.refusal;
}

// Names an accepted subject's output ("D_INTRO" + extension in the folder),
// or sets the item's error where it cannot have one.
template <class Item>
void nameOutput(Item& item, const OutputPlace& place, const std::string& extension) {
  const Subject& subject = *item.subject;
  if (place.toFile)
    item.output = place.file;
  else if (place.folder == kStandardOutputName)
    item.error = "standard output takes one score, not several";
  else if (unfitForFile(subject.lumpName))
    item.error = "its name '" + subject.lumpName + "' cannot name an output file";
  else
    item.output = joined(place.folder, subject.lumpName + extension);
}

// The outputs named settled: a second output of one name refused, the
// folder made when something is to go in it (where it cannot be, each
// output says why it cannot be written), and an output that is the input,
// or exists without `force`, refused.
template <class Item>
void settleOutputs(FoundItems<Item>& found, const OutputPlace& place, bool force) {
  // Output paths without case, since the file systems most users have take
  // D_RUNNIN.mid and d_runnin.mid for one file; and the item that writes each.
  std::map<std::string, const Item*> writers;
  bool anyToWrite = false;
  for (Item& item : found.items) {
    if (!item.subject || !item.error.empty()) continue;
    const auto [writer, first] = writers.emplace(asciiLowerCased(item.output), &item);
    if (first) {
      anyToWrite = true;
      continue;
    }
    const Item& other = *writer->second;
    item.error = item.output + " is also the output of " + other.name;
    if (other.output != item.output) item.error += " (" + other.output + ": names that differ only in case clash)";
  }
  if (anyToWrite && !place.folder.empty() && !isFolder(place.folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(place.folder, ignored);
  }
  for (std::size_t i = 0; i < found.items.size(); ++i) {
    Item& item = found.items[i];
    if (!item.subject || !item.error.empty() || item.output == kStandardOutputName) continue;
    item.error = refusal(item.output, found.inputs[i], force);
  }
}

}  // namespace scorevue
