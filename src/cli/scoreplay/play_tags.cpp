// Titles, albums, track numbers, the encoder's line and the loop tags.
#include "cli/scoreplay/play_tags.h"

#include <sys/stat.h>

#include <map>

#include "cli/common/version.h"
#include "cli/scoreplay_base/play_formats.h"
#include "names/music_lumps.h"
#include "opl/driver_version.h"
#include "subjects/subjects.h"

namespace scorevue {
namespace {

// The archive a subject is a member of: the name before its last ':', for
// a subject that is no file of its own; empty for a file.
std::string archiveOf(const std::string& subjectName) {
  struct stat info {};
  if (::stat(subjectName.c_str(), &info) == 0) return {};
  const std::size_t colon = subjectName.rfind(':');
  if (colon == std::string::npos || colon == 0) return {};
  return subjectName.substr(0, colon);
}

// An archive's file name without its folder and extension ("DOOM2" for
// /games/DOOM2.WAD; "MUSIC" for a.pk3:MUSIC.WAD).
std::string albumOf(const std::string& archive) {
  std::string name = archive;
  if (const std::size_t cut = name.find_last_of("/:"); cut != std::string::npos) name.erase(0, cut + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// "scorevue 1.2.0, synth opl3, driver doom-1.9, bank DOOM2.WAD:GENMIDI";
// a SoundFont stands for the driver and bank.
std::string encoderOf(const PlayOptions& options, const std::string& bank) {
  const play::RenderOptions& render = options.render;
  std::string text = "scorevue " + std::string(kVersion) + ", synth " + std::string(synthName(render.synth));
  if (render.synth == play::SynthKind::SoundFont) return text + ", soundfont " + bank;
  return text + ", driver " + std::string(opl::driverVersionName(render.driverVersion)) + ", bank " + bank;
}

}  // namespace

std::vector<ScoreTags> tagsOfItems(const std::vector<PlayItem>& items, const PlayOptions& options,
                                   const std::vector<std::string>& banks) {
  std::vector<ScoreTags> all(items.size());
  // Each archive's scores by name, numbered from 1 in its order, whichever
  // of them are rendered.
  std::map<std::string, std::map<std::string, unsigned>> places;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PlayItem& item = items[i];
    if (!item.subject) continue;
    ScoreTags& tags = all[i];
    const std::string& lump = item.subject->lumpName;
    const std::string archive = archiveOf(item.name);
    if (!archive.empty()) {
      auto [found, added] = places.try_emplace(archive);
      if (added) {
        unsigned place = 0;
        for (const Subject& score : findSubjects({archive}, true).subjects) found->second.emplace(score.name, ++place);
      }
      tags.lump = lump;
      if (const auto place = found->second.find(item.name); place != found->second.end())
        tags.trackNumber = std::to_string(place->second);
      tags.album = albumOf(archive);
    }
    if (options.album) tags.album = *options.album;
    const std::optional<std::string> map = archive.empty() ? std::nullopt : mapOfMusicLump(lump);
    tags.title = options.title ? *options.title : map.value_or(lump);
    tags.encoder = encoderOf(options, banks[i]);
  }
  return all;
}

std::vector<audio::VorbisComment> vorbisComments(const ScoreTags& tags, const std::optional<play::LoopFrames>& loop) {
  std::vector<audio::VorbisComment> comments;
  const auto add = [&comments](const char* name, const std::string& value) {
    if (!value.empty()) comments.push_back({name, value});
  };
  add("TITLE", tags.title);
  add("ALBUM", tags.album);
  add("TRACKNUMBER", tags.trackNumber);
  add("LUMP", tags.lump);
  add("ENCODER", tags.encoder);
  if (loop) {
    // Every port's reader finds the same loop in these: the start under
    // both its names, then the length before the end (a reader that takes
    // a length adds the start to it, and the end after it overrides that).
    add("LOOP_START", std::to_string(loop->start));
    add("LOOPSTART", std::to_string(loop->start));
    add("LOOPLENGTH", std::to_string(loop->end - loop->start));
    add("LOOP_END", std::to_string(loop->end));
  }
  return comments;
}

audio::SoundFileExtras fileExtras(const ScoreTags& tags, const std::optional<play::LoopFrames>& loop,
                                  const PlayOptions& options) {
  audio::SoundFileExtras extras;
  const int quality = options.quality.value_or(kDefaultQuality);
  extras.vorbisQuality = quality;
  extras.opusBitRate = opusBitRate(quality);
  extras.title = tags.title;
  extras.album = tags.album;
  extras.trackNumber = tags.trackNumber;
  extras.software = tags.encoder;
  if (loop) extras.loop = audio::SoundFileExtras::Loop{loop->start, loop->end};
  return extras;
}

}  // namespace scorevue
