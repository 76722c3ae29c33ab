// What FILE arguments name: a file, '-' for standard input, ARCHIVE:MEMBER
// (when the name does not open as a file; the last ':' splits, and the
// archive may itself be a member, as in MOD.PK3:MAPS.WAD:D_INTRO), or, for
// the tools that take them, whole archives and every score in them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "subjects/subject.h"

namespace scorevue {

// Opens a name as a file for reading: a descriptor, or -1 with errno set
// (EISDIR for a directory). scorevue brings its own, which looks the name
// up ignoring case.
using FileOpener = std::function<int(const std::string& name)>;
int openPlainFile(const std::string& name);

inline constexpr const char* kStandardInputName = "<stdin>";

// One argument as one subject, or why it names none.
struct NamedSubject {
  std::optional<Subject> subject;
  std::string error;
};
NamedSubject openSubject(const std::string& argument, const FileOpener& openFile = openPlainFile);
// Bytes already at hand as the subject a file of that name would be.
Subject subjectOfBytes(const std::string& name, ByteSource bytes);

// A run over whole archives: each argument that is an archive stands for
// each MUS score in it, WAD archives inside it included (ARCHIVE:PATH:LUMP).
struct SubjectMessage {
  std::string name;  // of the argument or member
  std::string message;
  // An argument or member that could not be read; else what an archive
  // argument held when it held no score at all.
  bool unreadable = true;
};
struct FoundSubjects {
  std::vector<Subject> subjects;
  std::vector<SubjectMessage> messages;  // in argument order
  bool unreadable = false;               // one of the messages is of what could not be read
};
// `withMidi`: an archive's MIDI lumps are subjects too.
FoundSubjects findSubjects(const std::vector<std::string>& arguments, bool withMidi = false);
// What one subject already opened stands for in such a run: itself, or, for
// an archive, its scores and the messages of what it holds.
FoundSubjects subjectsOf(Subject subject, bool withMidi = false);

// The MUS scores of an archive already opened, as a run over it finds them
// (those of the WAD archives inside a PK3 too), and what is wrong with it;
// none when it cannot be read at all.
std::optional<FoundSubjects> archiveScores(const Subject& archive);

}  // namespace scorevue
