// Leaving the MIDI lumps of whole archives as they were, and counting them.
#include "cli/scoreconv/conv_midi_lumps.h"

#include <map>

namespace scorevue {
namespace {

// The FILE a subject was found by: the one that names it, else the
// archive it is a member of (ARCHIVE:MEMBER); empty when it is named.
std::string archiveOf(const std::string& name, const std::vector<std::string>& files) {
  std::string found;
  for (const std::string& file : files) {
    if (name == file || name == kStandardInputName) return {};
    if (name.size() > file.size() && name.starts_with(file) && name[file.size()] == ':' && file.size() > found.size())
      found = file;
  }
  return found;
}

std::string leftNote(std::size_t count) {
  return count == 1 ? "1 MIDI lump left as it was (-t mid writes it out as it is, -t mus converts it)"
                    : std::to_string(count) +
                          " MIDI lumps left as they were (-t mid writes them out as they are, -t mus converts them)";
}

}  // namespace

void leaveArchiveMidiLumps(FoundItems<PlannedItem>& found, const std::vector<std::string>& files) {
  struct Left {
    std::size_t count = 0;
    std::size_t at = 0;  // the place of its note among the items kept
  };
  std::map<std::string, Left> left;
  std::vector<std::string> order;  // of the archives, as first met
  FoundItems<PlannedItem> kept;
  kept.oneNamedScore = found.oneNamedScore;
  for (std::size_t i = 0; i < found.items.size(); ++i) {
    PlannedItem& item = found.items[i];
    if (item.subject && item.subject->kind == FileKind::Midi) {
      const std::string archive = archiveOf(item.name, files);
      if (!archive.empty()) {
        Left& counted = left[archive];
        if (counted.count++ == 0) order.push_back(archive);
        counted.at = kept.items.size();
        continue;
      }
    }
    kept.items.push_back(std::move(item));
    kept.inputs.push_back(found.inputs[i]);
  }
  // From the last place back, so that the places before stay as they are.
  for (auto archive = order.rbegin(); archive != order.rend(); ++archive) {
    const Left& counted = left[*archive];
    PlannedItem note;
    note.name = *archive;
    note.note = leftNote(counted.count);
    const auto at = static_cast<std::ptrdiff_t>(counted.at);
    kept.items.insert(kept.items.begin() + at, std::move(note));
    kept.inputs.insert(kept.inputs.begin() + at, std::nullopt);
  }
  found = std::move(kept);
}

}  // namespace scorevue
