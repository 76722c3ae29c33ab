// What each subject is converted to: a MIDI file, a mended or converted
// MUS score, or a lump of the WAD archive that -o names.
#include "cli/scoreconv/conv_plan.h"

#include <map>

#include "ascii/ascii_case.h"
#include "cli/scoreconv/conv_midi_lumps.h"
#include "cli/scoreconv/conv_pk3.h"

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

// Every score as a MUS lump of one archive: a WAD archive's lump, or a PK3's member.
ConvPlan planWad(Subjects found, const WadTarget& target, bool force) {
  ConvPlan plan;
  plan.format = OutputFormat::Mus;
  plan.wad = target;
  std::string refused;
  std::optional<ZipArchive> zip;
  if (target.zip) {
    ZipOpened opened = openZipFile(target.path);
    if (opened.archive)
      zip = std::move(opened.archive);
    else
      refused = target.path + ": " + opened.error;
  } else {
    const WadState state = wadState(target.path);
    plan.replaceWad = state != WadState::Pwad && state != WadState::Missing;
    refused = wadRefusal(target.path, state, force);
  }
  // Lump names, or member paths without case, and the subject that writes each.
  std::map<std::string, std::string> writers;
  for (PlannedItem& item : found.items) {
    if (!item.subject || !item.error.empty()) continue;
    const Subject& subject = *item.subject;
    if (subject.kind != FileKind::Midi && subject.kind != FileKind::Score) {
      item.error = "not a MUS score";
      continue;
    }
    item.format = OutputFormat::Mus;
    item.output = target.path;
    const std::string& name = target.lump.empty() ? subject.lumpName : target.lump;
    if (zip)
      item.lump =
          name.empty() || name.back() == '/' || name == "." || name == ".." ? std::string() : zipMemberPath(*zip, name);
    else if (!target.zip)
      item.lump = target.lump.empty() ? wadLumpName(name) : target.lump;
    if (!refused.empty()) {
      item.error = refused;
    } else if (item.lump.empty()) {
      item.error = "its name '" + subject.lumpName + "' cannot name a lump";
    } else if (const auto [writer, first] = writers.emplace(asciiLowerCased(item.lump), item.name); !first) {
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
  const std::string archive = "a " + std::string(kWadExtension) + " archive";
  const OutputPlace place = outputPlace(options.output, found, kConvFormats, options.to, archive);
  if (!place.usageError.empty()) {
    plan.usageError = place.usageError;
    return plan;
  }
  if (!place.refusal.empty()) refuseAll(found, place);
  // The format asked for: by -t, or by the extension of the one output.
  std::optional<OutputFormat> asked = options.to;
  if (!asked && place.toFile) asked = formatOfPath<OutputFormat>(kConvFormats, place.file);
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
