// Where the converting tools write: outputs named in a folder, and what
// keeps an output from being written (it is the input, or it exists).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "subjects/file_kind.h"

namespace scorevue {

// A file as the system knows it, whatever its names.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file at a path, when one is there.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// The file an argument reads: standard input, the file it names, or for
// ARCHIVE:MEMBER the outermost archive (the longest name before a ':' that
// is a file, as the subjects layer opens them).
std::optional<FileIdentity> inputIdentity(const std::string& argument);

// A lump name that cannot be a file's name in the folder.
bool unfitForFile(const std::string& name);
// NAME in FOLDER; the name alone for no folder.
std::string joined(const std::string& folder, const std::string& name);
bool isFolder(const std::string& path);

// The kind of archive a regular file that exists is, by its first bytes;
// none for anything else.
std::optional<FileKind> archiveAt(const std::string& path);
// Why a score is not written over the archive there.
std::string archiveRefusal(const std::string& path, FileKind kind);

// What keeps an output from being written: it is the input, or it exists
// (without `force`), or it is an archive (whatever `force` says). Empty when nothing does; a device is written in
// place.
std::string refusal(const std::string& output, const std::optional<FileIdentity>& input, bool force);

}  // namespace scorevue
