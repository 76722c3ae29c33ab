// Putting members into a ZIP archive without libzip: the archive is
// written anew by the project's own directory reader, every member kept
// with its data as it was (compressed or not), a member of the same path
// (any case) replaced in its place and any other added at the end; the
// members put in are stored, uncompressed, since this build has no
// deflater. Replaced members keep their time stamps; added ones are dated
// 1980-01-01, the format's first day, so that the same input makes the
// same bytes.
#include <algorithm>
#include <optional>

#include "ascii/ascii_case.h"
#include "zip/zip_directory.h"
#include "zip/zip_layout.h"
#include "zip/zip_update.h"

namespace scorevue {

using namespace zip_layout;

namespace {

constexpr std::uint16_t kFirstDay = (0 << 9) | (1 << 5) | 1;  // 1980-01-01 as a DOS date
constexpr std::uint64_t kMost32 = 0xffffffffu;

bool asciiOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The archive being written: local headers and data, then the directory.
struct Writer {
  std::vector<std::uint8_t>& out;
  std::vector<std::uint8_t> directory;
  std::size_t count = 0;

  // A member whose header fields are given (the central record's layout,
  // its offset patched here); the name and the local extra field follow.
  std::string put(std::span<const std::uint8_t> central, std::span<const std::uint8_t> localExtra,
                  std::span<const std::uint8_t> data) {
    const std::uint64_t offset = out.size();
    if (offset > kMost32 || data.size() > kMost32) return "too large for a ZIP archive without ZIP64";
    const std::uint16_t nameLength = read16(central.data() + kCentralNameLength);
    std::uint8_t local[kLocalSize] = {};
    write32(local, kLocalSignature);
    write16(local + kLocalNeeded, read16(central.data() + kCentralNeeded));
    write16(local + kLocalFlags, read16(central.data() + kCentralFlags));
    write16(local + kLocalMethod, read16(central.data() + kCentralMethod));
    write16(local + kLocalTime, read16(central.data() + kCentralTime));
    write16(local + kLocalDate, read16(central.data() + kCentralDate));
    write32(local + kLocalCrc, read32(central.data() + kCentralCrc));
    write32(local + kLocalCompressed, read32(central.data() + kCentralCompressed));
    write32(local + kLocalSize32, read32(central.data() + kCentralSize32));
    write16(local + kLocalNameLength, nameLength);
    write16(local + kLocalExtraLength, static_cast<std::uint16_t>(localExtra.size()));
    out.insert(out.end(), local, local + kLocalSize);
    out.insert(out.end(), central.begin() + kCentralSize, central.begin() + kCentralSize + nameLength);
    out.insert(out.end(), localExtra.begin(), localExtra.end());
    out.insert(out.end(), data.begin(), data.end());
    const std::size_t at = directory.size();
    directory.insert(directory.end(), central.begin(), central.end());
    write32(directory.data() + at + kCentralLocalOffset, static_cast<std::uint32_t>(offset));
    ++count;
    return {};
  }
};

// The central record of a stored member, `old` (a replaced member's) giving
// its time stamp and attributes.
std::vector<std::uint8_t> storedRecord(const ZipMemberIn& member, const ZipEntry* old) {
  std::vector<std::uint8_t> record(kCentralSize);
  std::uint8_t* at = record.data();
  write32(at, kCentralSignature);
  write16(at + kCentralMadeBy, old != nullptr ? read16(old->record.data() + kCentralMadeBy) : kVersionMadeBy);
  write16(at + kCentralNeeded, kVersionStored);
  write16(at + kCentralFlags, asciiOnly(member.path) ? 0 : kFlagUtf8);
  write16(at + kCentralMethod, kStored);
  write16(at + kCentralTime, old != nullptr ? read16(old->record.data() + kCentralTime) : 0);
  write16(at + kCentralDate, old != nullptr ? read16(old->record.data() + kCentralDate) : kFirstDay);
  write32(at + kCentralCrc, zipCrc32(member.bytes));
  write32(at + kCentralCompressed, static_cast<std::uint32_t>(member.bytes.size()));
  write32(at + kCentralSize32, static_cast<std::uint32_t>(member.bytes.size()));
  write16(at + kCentralNameLength, static_cast<std::uint16_t>(member.path.size()));
  write32(at + kCentralExternal, old != nullptr ? read32(old->record.data() + kCentralExternal) : 0);
  record.insert(record.end(), member.path.begin(), member.path.end());
  return record;
}

// The old member's central record as it is, but for the data descriptor's
// flag: its sizes and CRC go into the local header written anew.
std::vector<std::uint8_t> keptRecord(const ZipEntry& entry) {
  std::vector<std::uint8_t> record(entry.record.begin(), entry.record.end());
  write16(record.data() + kCentralFlags, static_cast<std::uint16_t>(entry.flags & ~kFlagDataDescriptor));
  return record;
}

// The old local header's extra field.
std::span<const std::uint8_t> localExtra(std::span<const std::uint8_t> archive, const ZipEntry& entry) {
  const std::uint8_t* header = archive.data() + entry.localOffset;
  const std::size_t from = static_cast<std::size_t>(entry.localOffset) + kLocalSize + read16(header + kLocalNameLength);
  return archive.subspan(from, read16(header + kLocalExtraLength));
}

}  // namespace

std::string updateZip(std::span<const std::uint8_t> archive, const std::vector<ZipMemberIn>& members,
                      std::vector<std::uint8_t>& out) {
  out.clear();
  ZipDirectory old;
  std::span<const std::uint8_t> comment;
  if (!archive.empty()) {
    old = readZipDirectory(archive);
    if (!old.error.empty()) return "not a ZIP archive that can be written: " + old.error;
    // The end record is the directory's end; its comment is kept.
    const std::uint8_t* end = archive.data() + archive.size();
    for (std::size_t back = kEndSize; back <= archive.size() && back <= kEndSize + kMostComment; ++back)
      if (read32(end - back) == kEndSignature) {
        comment = std::span(end - back + kEndSize,
                            std::min<std::size_t>(read16(end - back + kEndCommentLength), back - kEndSize));
        break;
      }
  }
  for (const ZipMemberIn& member : members)
    if (member.path.size() > 0xffff || member.bytes.size() > kMost32)
      return member.path.substr(0, 64) + ": too large for a ZIP archive without ZIP64";
  // Which new member replaces each old entry: the first entry of its path.
  std::vector<std::optional<std::size_t>> replacing(old.entries.size());
  std::vector<const ZipEntry*> replaces(members.size(), nullptr);
  for (std::size_t m = 0; m < members.size(); ++m)
    for (std::size_t e = 0; e < old.entries.size(); ++e)
      if (equalIgnoringAsciiCase(old.entries[e].path, members[m].path)) {
        replacing[e] = m;  // a later member of the same path wins, as with libzip
        replaces[m] = &old.entries[e];
        break;
      }
  Writer writer{out, {}, 0};
  std::string error;
  for (std::size_t e = 0; e < old.entries.size() && error.empty(); ++e) {
    const ZipEntry& entry = old.entries[e];
    if (replacing[e]) {
      const ZipMemberIn& member = members[*replacing[e]];
      error = writer.put(storedRecord(member, &entry), {}, member.bytes);
      continue;
    }
    const ZipData data = zipEntryData(archive, entry);
    if (!data.error.empty())
      error = entry.path + ": " + data.error;
    else
      error = writer.put(keptRecord(entry), localExtra(archive, entry), data.bytes);
  }
  for (std::size_t m = 0; m < members.size() && error.empty(); ++m) {
    if (replaces[m] != nullptr) continue;
    // Two new members of one path: the later one is the one kept.
    bool later = false;
    for (std::size_t n = m + 1; n < members.size(); ++n)
      later = later || equalIgnoringAsciiCase(members[n].path, members[m].path);
    if (!later) error = writer.put(storedRecord(members[m], nullptr), {}, members[m].bytes);
  }
  if (error.empty() && (writer.count > kZip64Count || out.size() > kMost32 || writer.directory.size() > kMost32))
    error = "too large for a ZIP archive without ZIP64";
  if (!error.empty()) {
    out.clear();
    return error;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), writer.directory.begin(), writer.directory.end());
  std::uint8_t end[kEndSize] = {};
  write32(end, kEndSignature);
  write16(end + kEndDiskEntries, static_cast<std::uint16_t>(writer.count));
  write16(end + kEndEntries, static_cast<std::uint16_t>(writer.count));
  write32(end + kEndDirectorySize, static_cast<std::uint32_t>(writer.directory.size()));
  write32(end + kEndDirectoryOffset, directoryOffset);
  write16(end + kEndCommentLength, static_cast<std::uint16_t>(comment.size()));
  out.insert(out.end(), end, end + kEndSize);
  out.insert(out.end(), comment.begin(), comment.end());
  return {};
}

}  // namespace scorevue
