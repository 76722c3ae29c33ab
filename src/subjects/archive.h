// An archive's members, whatever the archive's kind: a WAD archive's lumps
// or a ZIP (PK3) archive's files. The members are read only when asked;
// a compressed member is read whole into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "subjects/byte_source.h"
#include "subjects/file_kind.h"

namespace scorevue {

struct ArchiveMember {
  std::size_t id = 0;    // what bytes() and firstBytes() take: its place in the archive's directory
  std::string path;      // as stored: a lump's name, a ZIP member's path
  std::string lumpName;  // the name it goes by as a lump: a ZIP member's file name without folder or extension
};

// A member's bytes, or what is wrong with it.
struct MemberBytes {
  std::optional<ByteSource> bytes;
  std::string error;
};

// The member that a name fits, or why none does.
struct MemberLookup {
  std::optional<ArchiveMember> member;
  std::string error;
};

class Archive {
 public:
  virtual ~Archive() = default;

  // The members a run over the whole archive visits, in the archive's
  // order: each name once, as a game loading the archive sees it. Listed
  // when first asked for: naming one member needs no list.
  const std::vector<ArchiveMember>& members() const {
    std::call_once(listed_, [this] { list(); });
    return members_;
  }
  // What reading the directory found wrong; what could be read is still
  // there. The faults of single members are known once they are listed.
  const std::vector<std::string>& damage() const {
    members();
    return damage_;
  }

  // The member `name` names (`archiveName` is for the message when none does).
  virtual MemberLookup find(std::string_view name, std::string_view archiveName) const = 0;
  virtual MemberBytes bytes(std::size_t member) const = 0;
  // Up to `count` first bytes of the member, to tell what it holds, or
  // what is wrong with it. A lump outside the file has no bytes and no
  // error of its own: the archive's damage names it.
  struct FirstBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  virtual FirstBytes firstBytes(std::size_t member, std::size_t count) const = 0;

 protected:
  // Fills members_, and damage_ with the faults of single members.
  virtual void list() const = 0;

  mutable std::vector<ArchiveMember> members_;
  mutable std::vector<std::string> damage_;

 private:
  mutable std::once_flag listed_;
};

// The archive, or why it cannot be read at all.
struct OpenedArchive {
  std::shared_ptr<const Archive> archive;
  std::string error;
};

OpenedArchive openWadArchive(const ByteSource& bytes);
OpenedArchive openZipArchive(const ByteSource& bytes);
inline OpenedArchive openArchive(const ByteSource& bytes, FileKind kind) {
  return kind == FileKind::Zip ? openZipArchive(bytes) : openWadArchive(bytes);
}

}  // namespace scorevue
