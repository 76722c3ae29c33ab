// What each subject is converted to: a MIDI file, a mended or converted
// MUS score, or a lump of the WAD archive that -o names.
#include "cli/scoreconv/conv_plan.h"

#include <map>

#include "cli/scoreconv/conv_midi_lumps.h"

namespace scorevue {
namespace {

using Subjects = FoundItems<PlannedItem>;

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
  Subjects found = findItems<PlannedItem>(options.files, true);
  if (options.wad) return planWad(std::move(found), *options.wad, options.force);
  ConvPlan plan;
  const OutputPlace place = outputPlace(options.output, found.oneNamedScore);
  // The format asked for: by -t, or by the extension of the one output.
  std::optional<OutputFormat> asked = options.to;
  if (!asked && place.toFile) asked = formatOfExtension(place.file);
  plan.format = asked.value_or(OutputFormat::Midi);
  if (!asked) leaveArchiveMidiLumps(found, options.files);
  for (PlannedItem& item : found.items) {
    if (!item.subject || !item.error.empty()) continue;
    const Subject& subject = *item.subject;
    if (subject.kind == FileKind::Midi) {
      // -t mid writes a MIDI lump out as the file it is; else it is converted.
      item.format = asked.value_or(OutputFormat::Mus);
    } else if (subject.kind != FileKind::Score) {
      item.error = "not a MUS score";
      continue;
    } else if (plan.format == OutputFormat::Mus) {
      item.format = OutputFormat::Mus;  // a mended rewrite
    }
    nameOutput(item, place, std::string(extensionOf<OutputFormat>(kConvFormats, item.format)));
  }
  settleOutputs(found, place, options.force);
  plan.items = std::move(found.items);
  return plan;
}

}  // namespace scorevue
