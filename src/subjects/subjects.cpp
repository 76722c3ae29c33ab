// Turning FILE arguments into subjects: files, standard input, members
// named as ARCHIVE:MEMBER, and every score of a whole archive.
#include "subjects/subjects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "ascii/ascii_case.h"
#include "subjects/archive.h"

namespace scorevue {
namespace {

// A file's base name without its extension: what an output is named after.
std::string baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const std::size_t dot = path.rfind('.');
  if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return std::string(path);
}

Subject subjectOf(std::string name, ByteSource bytes, std::string lumpName) {
  Subject subject;
  subject.name = std::move(name);
  subject.kind = fileKindOf(bytes.firstBytes(kKindBytes));
  subject.lumpName = std::move(lumpName);
  subject.load = [bytes = std::move(bytes)] { return LoadedBytes{bytes, {}}; };
  return subject;
}

Subject memberSubject(std::string name, const std::shared_ptr<const Archive>& archive, const ArchiveMember& member,
                      FileKind kind) {
  Subject subject;
  subject.name = std::move(name);
  subject.kind = kind;
  subject.lumpName = member.lumpName;
  subject.load = [archive, id = member.id] {
    MemberBytes bytes = archive->bytes(id);
    return LoadedBytes{std::move(bytes.bytes), std::move(bytes.error)};
  };
  return subject;
}

std::string systemError(int error) { return error == EISDIR ? "is a directory" : std::strerror(error); }

// The archive that a subject's bytes hold, or why it cannot be read.
OpenedArchive openSubjectArchive(const Subject& subject) {
  LoadedBytes loaded = subject.load();
  if (!loaded.bytes) return {nullptr, loaded.error};
  // An archive on a pipe is read whole first: its directory is read by offset.
  const std::optional<ByteSource> whole = loaded.bytes->keptWhole();
  if (!whole) return {nullptr, "cannot be read"};
  return openArchive(*whole, subject.kind);
}

// ARCHIVE:MEMBER: none when the text before the last ':' names no archive.
std::optional<NamedSubject> openMember(const std::string& argument, const FileOpener& openFile) {
  const std::size_t colon = argument.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string container = argument.substr(0, colon);
  const NamedSubject outer = openSubject(container, openFile);
  if (!outer.subject || !isArchive(outer.subject->kind)) return std::nullopt;
  const OpenedArchive opened = openSubjectArchive(*outer.subject);
  if (!opened.archive) return NamedSubject{std::nullopt, opened.error};
  const MemberLookup lookup = opened.archive->find(std::string_view(argument).substr(colon + 1), container);
  if (!lookup.member) return NamedSubject{std::nullopt, lookup.error};
  const Archive::FirstBytes first = opened.archive->firstBytes(lookup.member->id, kKindBytes);
  return NamedSubject{memberSubject(argument, opened.archive, *lookup.member, fileKindOf(first.bytes)), {}};
}

// How many scores an archive argument held, and of what else it held.
struct Tally {
  std::size_t scores = 0;
  std::size_t midi = 0;
};

// The music of an archive that goes by one lump name (any case: a root
// D_RUNNIN.lmp and a music/d_runnin.mid): only one of them is what
// ARCHIVE:D_RUNNIN names, as Archive::find takes it: the last whose path is
// the name, else the last of them. Each member's place says whether it is
// skipped, and, when it is, the member taken in its place. In one pass,
// however many members a hostile archive lists.
std::vector<std::optional<std::size_t>> takenInstead(const std::vector<ArchiveMember>& members,
                                                     const std::vector<FileKind>& kinds) {
  struct Taken {
    std::size_t last = 0;                   // the last member of the name
    std::optional<std::size_t> lastByPath;  // the last whose path is the name
    std::size_t count = 0;
  };
  std::map<std::string, Taken> byName;  // music members by folded lump name
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (kinds[i] != FileKind::Score && kinds[i] != FileKind::Midi) continue;
    const std::string name = asciiUpperCased(members[i].lumpName);
    Taken& taken = byName[name];
    taken.last = i;
    ++taken.count;
    if (asciiUpperCased(members[i].path) == name) taken.lastByPath = i;
  }
  std::vector<std::optional<std::size_t>> instead(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (kinds[i] != FileKind::Score && kinds[i] != FileKind::Midi) continue;
    const Taken& taken = byName.at(asciiUpperCased(members[i].lumpName));
    const std::size_t kept = taken.lastByPath.value_or(taken.last);
    if (taken.count > 1 && i != kept) instead[i] = kept;
  }
  return instead;
}

// False when the archive cannot be read at all. `nested`: it is a member of
// another archive.
bool addArchive(const Subject& archiveSubject, FoundSubjects& found, Tally& tally, bool nested, bool withMidi) {
  const OpenedArchive opened = openSubjectArchive(archiveSubject);
  if (!opened.archive) {
    found.messages.push_back({archiveSubject.name, opened.error});
    return false;
  }
  const Archive& archive = *opened.archive;
  for (const std::string& damage : archive.damage()) found.messages.push_back({archiveSubject.name, damage});
  const std::vector<ArchiveMember>& members = archive.members();
  std::vector<FileKind> kinds(members.size(), FileKind::Other);
  std::vector<std::string> errors(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    Archive::FirstBytes first = archive.firstBytes(members[i].id, kKindBytes);
    errors[i] = std::move(first.error);
    if (errors[i].empty()) kinds[i] = fileKindOf(first.bytes);
  }
  const std::vector<std::optional<std::size_t>> instead = takenInstead(members, kinds);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ArchiveMember& member = members[i];
    std::string name = archiveSubject.name + ":" + member.path;
    const FileKind kind = kinds[i];
    if (!errors[i].empty()) {
      found.messages.push_back({std::move(name), errors[i]});
    } else if (instead[i]) {
      // Said of what would have been a subject; a MIDI lump that would not is left out unsaid.
      if (kind == FileKind::Midi && !withMidi) continue;
      found.messages.push_back({std::move(name),
                                "skipped: " + archiveSubject.name + ":" + member.lumpName + " is " +
                                    archiveSubject.name + ":" + members[*instead[i]].path,
                                false});
    } else if (kind == FileKind::Score || (kind == FileKind::Midi && withMidi)) {
      found.subjects.push_back(memberSubject(std::move(name), opened.archive, member, kind));
      ++tally.scores;
    } else if (kind == FileKind::Midi) {
      ++tally.midi;
    } else if (kind == FileKind::Wad && archiveSubject.kind == FileKind::Zip && !nested) {
      // Add-ons put WAD archives inside their PK3 files; one level deep
      // only, so that a lump that is its own archive is not read forever.
      addArchive(memberSubject(std::move(name), opened.archive, member, kind), found, tally, true, withMidi);
    }
  }
  return true;
}

std::string emptyArchiveMessage(const Tally& tally) {
  if (tally.midi == 0) return "no MUS scores";
  return "no MUS scores; " + std::to_string(tally.midi) + (tally.midi == 1 ? " MIDI lump" : " MIDI lumps");
}

}  // namespace

int openPlainFile(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

NamedSubject openSubject(const std::string& argument, const FileOpener& openFile) {
  if (argument == "-") {
    const int fd = ::dup(STDIN_FILENO);
    if (fd < 0) return {std::nullopt, systemError(errno)};
    return {subjectOf(kStandardInputName, ByteSource::ofDescriptor(fd), "stdin"), {}};
  }
  const int fd = openFile(argument);
  if (fd >= 0) return {subjectOf(argument, ByteSource::ofDescriptor(fd), baseName(argument)), {}};
  const int error = errno;
  if (std::optional<NamedSubject> member = openMember(argument, openFile)) return std::move(*member);
  return {std::nullopt, systemError(error)};
}

Subject subjectOfBytes(const std::string& name, ByteSource bytes) {
  return subjectOf(name, std::move(bytes), baseName(name));
}

std::optional<FoundSubjects> archiveScores(const Subject& archive) {
  FoundSubjects found;
  Tally tally;
  if (!addArchive(archive, found, tally, false, false)) return std::nullopt;
  found.unreadable = !found.messages.empty();
  return found;
}

namespace {

void addSubject(Subject subject, FoundSubjects& found, bool withMidi) {
  if (!isArchive(subject.kind)) {
    found.subjects.push_back(std::move(subject));
    return;
  }
  Tally tally;
  if (addArchive(subject, found, tally, false, withMidi) && tally.scores == 0)
    found.messages.push_back({subject.name, emptyArchiveMessage(tally), false});
}

void noteUnreadable(FoundSubjects& found) {
  for (const SubjectMessage& message : found.messages) found.unreadable = found.unreadable || message.unreadable;
}

}  // namespace

FoundSubjects findSubjects(const std::vector<std::string>& arguments, bool withMidi) {
  FoundSubjects found;
  for (const std::string& argument : arguments) {
    NamedSubject named = openSubject(argument);
    if (!named.subject) {
      found.messages.push_back({argument, named.error});
      continue;
    }
    addSubject(std::move(*named.subject), found, withMidi);
  }
  noteUnreadable(found);
  return found;
}

FoundSubjects subjectsOf(Subject subject, bool withMidi) {
  FoundSubjects found;
  addSubject(std::move(subject), found, withMidi);
  noteUnreadable(found);
  return found;
}

}  // namespace scorevue
