// The music pack: planned (subjects, digests, file names, banks and the
// refusals), rendered on worker threads, then each archive's cfg and PK3.
#include "cli/scoreplay/music_pack.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "ascii/ascii_case.h"
#include "cli/common/output_paths.h"
#include "cli/common/output_target.h"
#include "cli/common/progress_line.h"
#include "cli/common/version.h"
#include "cli/scoreplay/loop_render.h"
#include "cli/scoreplay/play_run.h"
#include "cli/scoreplay/play_tags.h"
#include "cli/scoreplay_base/play_bank.h"
#include "cli/scoreplay_base/play_formats.h"
#include "digest/sha1.h"
#include "jobs/job_count.h"
#include "jobs/ordered_jobs.h"
#include "opl/driver_version.h"
#include "subjects/subjects.h"
#include "zip/zip_update.h"

namespace scorevue {
namespace {

// The most of a lump that is read to be hashed: as much as is rendered.
constexpr std::uint64_t kLargestLump = 64 << 20;
// The folder of a PK3 whose files are music lumps.
constexpr const char* kPk3MusicFolder = "music/";

// One rendered file, shared by every entry whose lump has the same bytes. `archive` and `subject`
// are indexes into the plan, not pointers, so they hold while its vectors grow and move.
struct PackFile {
  std::string path;
  std::size_t archive = 0;  // where its first lump is
  std::size_t subject = 0;
  PlaySetup setup;
  std::string bank;  // as the ENCODER tag names it
};

// One lump, which becomes one line of the cfg. `subject` indexes its own archive's subjects, but
// `file` indexes the whole plan's files, and may be a file first planned for an earlier archive.
struct PackEntry {
  std::size_t subject = 0;
  std::string sha1;
  std::size_t file = 0;
};

struct PackArchive {
  std::string argument;
  std::vector<Subject> subjects;
  std::vector<PackEntry> entries;
  std::string cfg;
  std::string pk3;  // empty without --pack-pk3
};

struct PackPlan {
  std::vector<PackArchive> archives;
  std::vector<PackFile> files;
  // "NAME: error: ..." and "NAME: note: ..." lines, in argument order: what
  // held no score, the banks found, and what keeps the pack from being
  // written (when `failed`, nothing is).
  std::string lines;
  bool failed = false;
};

// The lump's bytes whole, or why they cannot be read.
std::optional<std::vector<std::uint8_t>> lumpBytes(const Subject& subject, std::string& error) {
  const LoadedBytes loaded = subject.load();
  if (!loaded.bytes) {
    error = loaded.error;
    return std::nullopt;
  }
  // The lump may be too large in either of two ways: it cannot be kept within the limit, or it is
  // kept but reports a larger size. Both are refused before the vector is allocated.
  const std::optional<ByteSource> whole = loaded.bytes->keptWhole(kLargestLump);
  if (!whole || whole->size() > kLargestLump) {
    error = "cannot be read whole (more than 64 MiB?)";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(whole->size()));
  if (!whole->readAt(0, bytes)) {
    error = "cannot be read";
    return std::nullopt;
  }
  return bytes;
}

// A file's name in the folder not yet taken by another: LUMP.EXT, else
// LUMP-2.EXT, LUMP-3.EXT, ... (names compared without case).
std::string freeName(const std::string& lump, const std::string& extension, std::set<std::string>& taken) {
  std::string name = lump + extension;
  // The insert both tests a name and takes it, so the loop ends with the name already reserved.
  // With "D_RUNNIN.wav" taken, a lump "d_runnin" fails the first insert and gets "d_runnin-2.wav".
  for (int n = 2; !taken.insert(asciiLowerCased(name)).second; ++n) name = lump + "-" + std::to_string(n) + extension;
  return name;
}

// Writes no output. A problem is recorded by `fail` and planning goes on, so one run reports as
// many problems as it can find; the caller must check `failed` before it uses the plan.
PackPlan planPack(const PlayOptions& options, const PlaySetup& shared, PlayFormat format) {
  PackPlan plan;
  const std::string& folder = *options.pack;
  const std::string extension(extensionOf<PlayFormat>(kPlayFormats, format));
  // Kept across all the archives, so equal lumps in two WADs are rendered once.
  std::map<std::string, std::size_t> fileOfDigest;
  std::set<std::string> takenNames;            // lower-cased
  std::map<std::string, std::string> outputs;  // path, and what writes it
  const auto fail = [&plan](const std::string& name, const std::string& message) {
    addMessageLine(plan.lines, name, "error", message);
    plan.failed = true;
  };
  // Records who writes each path. A second claim of a path fails and names both writers, as when
  // two archives lead to the same cfg.
  const auto claim = [&](const std::string& path, const std::string& writer) {
    const auto [it, first] = outputs.emplace(path, writer);
    if (!first) fail(writer, path + " is also the output of " + it->second);
  };
  BankFinder finder;
  std::set<std::string> banksSaid;
  // What the ENCODER tag names as the bank, when one serves every score.
  const std::string sharedBank = options.render.synth == play::SynthKind::SoundFont
                                     ? shared.soundfont.substr(shared.soundfont.rfind('/') + 1)
                                     : options.bank.value_or(std::string());
  for (const std::string& argument : options.files) {
    const NamedSubject named = openSubject(argument);
    if (!named.subject) {
      fail(argument, named.error);
      continue;
    }
    if (!isArchive(named.subject->kind)) {
      fail(argument, "not a WAD or PK3 archive: a music pack is made of archives");
      continue;
    }
    FoundSubjects found = findSubjects({argument}, true);
    bool unreadable = false;
    for (const SubjectMessage& message : found.messages) {
      if (message.unreadable)
        fail(message.name, message.message);
      else
        addMessageLine(plan.lines, message.name, "note", message.message);
      unreadable = unreadable || message.unreadable;
    }
    // An archive without scores is passed over and does not fail the pack; an unreadable one has
    // already failed it through the messages above.
    if (found.subjects.empty() || unreadable) continue;
    PackArchive archive;
    archive.argument = argument;
    archive.subjects = std::move(found.subjects);
    const std::string base = named.subject->lumpName;
    archive.cfg = joined(folder, base + ".cfg");
    claim(archive.cfg, argument);
    if (options.packPk3) {
      archive.pk3 = joined(folder, base + "-music.pk3");
      claim(archive.pk3, argument);
    }
    // The place this archive will have in the plan. It holds because nothing in the loop below
    // leaves before the archive is pushed.
    const std::size_t index = plan.archives.size();
    for (std::size_t s = 0; s < archive.subjects.size(); ++s) {
      const Subject& subject = archive.subjects[s];
      std::string error;
      const std::optional<std::vector<std::uint8_t>> bytes = lumpBytes(subject, error);
      if (!bytes) {
        fail(subject.name, error);
        continue;
      }
      PackEntry entry{s, sha1Hex(*bytes), 0};
      const auto known = fileOfDigest.find(entry.sha1);
      // A lump with known bytes takes the file already planned, before its own name or bank is
      // looked at. If file 0 was planned for these bytes, the entry gets file 0, and its own name
      // need not be fit for a file.
      if (known != fileOfDigest.end()) {
        entry.file = known->second;
        archive.entries.push_back(std::move(entry));
        continue;
      }
      if (unfitForFile(subject.lumpName)) {
        fail(subject.name, "its name '" + subject.lumpName + "' cannot name an output file");
        continue;
      }
      PackFile file;
      // freeName keeps the rendered files apart from one another; the claim further down also
      // catches a clash with a cfg or PK3 path.
      file.path = joined(folder, freeName(subject.lumpName, extension, takenNames));
      file.archive = index;
      file.subject = s;
      file.setup = shared;
      file.bank = sharedBank;
      // A bank is looked up for each score only when an FM synth is used and no bank was given for
      // the whole run. Otherwise the shared setup serves as it is.
      if (options.render.synth != play::SynthKind::SoundFont && !shared.bank) {
        BankFinder::Found bank = finder.forSubject(subject.name);
        if (!bank.choice.bank) {
          fail(subject.name, bank.choice.error);
          continue;
        }
        file.setup.bank = std::move(bank.choice.bank);
        file.bank = bank.choice.source;
        const std::string said = bank.archive.empty() ? std::string("scoreplay") : bank.archive;
        // The insert succeeds once for each source, so an archive with thirty scores gets one bank
        // note and not thirty.
        if (!options.quiet && banksSaid.insert(said).second)
          addMessageLine(plan.lines, said, "note", "instrument bank " + bank.choice.source);
      }
      claim(file.path, subject.name);
      entry.file = plan.files.size();
      // The digest is recorded only once the name and the bank are settled, so no entry can point
      // at a file that was never added. The index is taken before the push, when the size is still
      // the new file's place.
      fileOfDigest.emplace(entry.sha1, entry.file);
      plan.files.push_back(std::move(file));
      archive.entries.push_back(std::move(entry));
    }
    plan.archives.push_back(std::move(archive));
  }
  for (const auto& [path, writer] : outputs)
    if (const std::string refused = refusal(path, std::nullopt, options.force); !refused.empty()) fail(writer, refused);
  // Each file is tagged as the first lump it is the file of: its title,
  // album, place in its archive, and the bank it was rendered with.
  std::vector<PlayItem> items(plan.files.size());
  std::vector<std::string> banks;
  for (std::size_t f = 0; f < plan.files.size(); ++f) {
    const PackFile& file = plan.files[f];
    const Subject& subject = plan.archives[file.archive].subjects[file.subject];
    items[f].subject = subject;
    items[f].name = subject.name;
    items[f].output = file.path;
    items[f].type = format;
    banks.push_back(file.bank);
  }
  // Items, banks and tags run parallel to `plan.files`: index f means the same file in all of
  // them. Tags are made from the finished list in one call, which is why they are filled in after
  // the loop over archives.
  const std::vector<ScoreTags> tags = tagsOfItems(items, options, banks);
  for (std::size_t f = 0; f < plan.files.size(); ++f) plan.files[f].setup.tags = tags[f];
  return plan;
}

// The driver version is named only for the FM synths, as a SoundFont render is described by its
// synth alone.
std::string madeBy(const PlayOptions& options) {
  std::string text = "scoreplay " + std::string(kVersion) + ", ";
  if (options.render.synth != play::SynthKind::SoundFont)
    text.append(opl::driverVersionName(options.render.driverVersion)).append(" ");
  return text.append(synthName(options.render.synth));
}

// Writes an output whole; the system's words when it cannot.
std::string writeWhole(const std::string& path, std::span<const std::uint8_t> bytes, bool force) {
  OutputTarget target(path, force, nullptr);
  target.write(bytes);
  if (!target.commit()) return target.failure();
  return {};
}

// An empty file gives an empty vector; only a failed open or a failed read gives none.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The archive's PK3: each lump's file as music/LUMP.EXT; of two lumps of
// one name (any case), the last, as the game takes it.
std::string writePk3(const PackArchive& archive, const PackPlan& plan, bool force) {
  // Two passes: the first leaves each path's last entry in the map, the second skips the entries
  // that lost. If entries 0 and 2 are "D_A" and "d_a", both have the key "music/d_a.wav", which
  // ends as 2, so entry 0 is left out.
  std::map<std::string, std::size_t> memberOf;  // lower-cased path, and the entry
  std::vector<std::string> paths;
  for (std::size_t e = 0; e < archive.entries.size(); ++e) {
    const PackEntry& entry = archive.entries[e];
    const std::string& file = plan.files[entry.file].path;
    // The member is named after the lump, not after the rendered file. Two lumps sharing one file
    // therefore both appear, each under its own name, and a "-2" in the folder does not reach the
    // PK3.
    std::string path = kPk3MusicFolder + archive.subjects[entry.subject].lumpName + lowerExtension(file);
    memberOf[asciiLowerCased(path)] = e;
    paths.push_back(std::move(path));
  }
  // Each file is read once, however many members use it. Entries of a std::map do not move when
  // others are added, so bytes handed to earlier members stay where they are.
  std::map<std::size_t, std::vector<std::uint8_t>> bytesOf;  // by file
  std::vector<ZipMemberIn> members;
  for (std::size_t e = 0; e < archive.entries.size(); ++e) {
    if (memberOf[asciiLowerCased(paths[e])] != e) continue;
    const std::size_t file = archive.entries[e].file;
    if (!bytesOf.contains(file)) {
      std::optional<std::vector<std::uint8_t>> bytes = readFile(plan.files[file].path);
      if (!bytes) return "cannot read " + plan.files[file].path + ": " + std::strerror(errno);
      bytesOf.emplace(file, std::move(*bytes));
    }
    members.push_back({paths[e], bytesOf[file]});
  }
  std::vector<std::uint8_t> zip;
  if (std::string error = updateZip({}, members, zip); !error.empty())
    return "cannot make " + archive.pk3 + ": " + error;
  return writeWhole(archive.pk3, zip, force);
}

// Removes what the run wrote of a pack that could not be made whole.
void removeAll(const std::vector<std::string>& paths) {
  // A failed unlink is ignored, so one file that cannot be removed does not keep the rest from
  // being tried.
  for (const std::string& path : paths) ::unlink(path.c_str());
}

}  // namespace

std::string packConfigText(const std::string& archive, const std::string& madeBy, const std::vector<PackLine>& lines) {
  std::string text = "# Music pack for " + archive + ", made by " + madeBy + "\n# SHA1 hash = filename\n";
  for (const PackLine& line : lines) text.append(line.sha1 + " = " + line.file + "  # " + line.subject + "\n");
  return text;
}

// Runs in fixed stages: check the usage, make the folder, plan, render, then write each cfg and
// PK3. `options.pack` must be set, as it is read without a test. Up to the end of planning the
// folder is the only thing made; from then on `written` lists what has to go if a later stage
// fails.
int makeMusicPack(const PlayOptions& options, const PlaySetup& shared, ToolStreams streams) {
  const std::string& folder = *options.pack;
  const PlayFormat format = options.to.value_or(kPackFormat);
  if (const std::string refused = formatUsageError(format, options, 1); !refused.empty()) {
    usageError(streams.err, "scoreplay", refused);
    return kPlayBadUsage;
  }
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  // The folder's presence decides, not the error code. If something else stands at the path and no
  // error was reported, ENOTDIR supplies the words.
  if (!isFolder(folder)) {
    std::fprintf(streams.err, "scoreplay: error: cannot make the folder %s: %s\n", folder.c_str(),
                 made ? made.message().c_str() : std::strerror(ENOTDIR));
    return kToolCouldNotRead;
  }
  // Making a file in a folder needs both write and search permission, so both are asked for before
  // the work of planning.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(streams.err, "scoreplay: error: cannot write into %s: %s\n", folder.c_str(), std::strerror(errno));
    return kToolCouldNotRead;
  }

  const PackPlan plan = planPack(options, shared, format);
  // Printed whether or not the plan failed, since the same text holds the notes and the reasons
  // for a refusal.
  std::fwrite(plan.lines.data(), 1, plan.lines.size(), streams.err);
  if (plan.failed) {
    std::fprintf(streams.err, "scoreplay: error: no music pack was made: nothing was written\n");
    return kToolCouldNotRead;
  }
  if (plan.archives.empty()) return kNothingRendered;  // the notes said why

  const unsigned jobs = jobsOrEveryCore(options.jobs);
  // No more workers than files: 8 jobs and 3 files give 3. One job or one file gives 0.
  const std::size_t workers = jobs > 1 && plan.files.size() > 1 ? std::min<std::size_t>(jobs, plan.files.size()) : 0;
  std::vector<std::string> written;
  bool failed = false;
  // Counts the outcomes as they are handed over. It matches an outcome to its file only because
  // they arrive in the order of `plan.files`, not in the order the renders finish.
  std::size_t taken = 0;
  ProgressLine progress(streams.err, !options.quiet, plan.files.size());
  runOrderedJobs<PlayOutcome>(
      plan.files.size(), static_cast<unsigned>(workers),
      [&](std::size_t i, std::size_t) {
        const PackFile& file = plan.files[i];
        const Subject& subject = plan.archives[file.archive].subjects[file.subject];
        progress.started(subject.name);
        // Each file is rendered with its own setup, which carries the bank and tags that planning
        // gave it.
        PlayOutcome outcome = renderLoopingFile(subject, file.path, format, options, file.setup);
        progress.finished();
        return outcome;
      },
      [&](const PlayOutcome& outcome) {
        const std::size_t i = taken++;
        progress.print(outcome.lines);
        // A render that produced nothing counts as a failure too, because the cfg would name a
        // file that does not exist. Only a successful render is listed for removal.
        if (outcome.failed || outcome.nothing)
          failed = true;
        else
          written.push_back(plan.files[i].path);
      });
  progress.end();

  for (const PackArchive& archive : plan.archives) {
    // Stops before the first archive if a render failed, and before the next one if an archive's
    // cfg or PK3 failed.
    if (failed) break;
    std::vector<PackLine> lines;
    for (const PackEntry& entry : archive.entries) {
      // The cfg lies in the same folder as the files, so the part after the last slash is the path
      // relative to it.
      const std::string& path = plan.files[entry.file].path;
      lines.push_back({entry.sha1, path.substr(path.rfind('/') + 1), archive.subjects[entry.subject].name});
    }
    const std::string text = packConfigText(archive.argument, madeBy(options), lines);
    std::string error = writeWhole(
        archive.cfg, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), options.force);
    if (error.empty()) {
      // Listed at once, before the PK3 is tried, so that a failing PK3 takes its cfg with it.
      written.push_back(archive.cfg);
      if (!archive.pk3.empty()) {
        // Reads the rendered files back from the disk, so it can run only after every render is
        // done.
        error = writePk3(archive, plan, options.force);
        if (error.empty()) written.push_back(archive.pk3);
      }
    }
    if (!error.empty()) {
      std::fprintf(streams.err, "%s: error: %s\n", archive.argument.c_str(), error.c_str());
      failed = true;
    } else if (!options.quiet) {
      std::fprintf(streams.err, "%s: note: %zu scores in %s\n", archive.argument.c_str(), archive.entries.size(),
                   archive.cfg.c_str());
    }
  }
  if (failed) {
    // The pack succeeds or fails as one: outputs of archives already finished are removed along
    // with those of the archive that failed.
    removeAll(written);
    std::fprintf(streams.err, "scoreplay: error: no music pack was made: the files made for it are removed\n");
    return kToolCouldNotRead;
  }
  std::fflush(streams.err);
  return kToolDone;
}

}  // namespace scorevue
