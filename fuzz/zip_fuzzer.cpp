// libFuzzer target for the ZIP archive reader: the input is opened as an
// archive from memory and from a file, and every member read within the
// limit; the two ways must list the same members and read the same bytes
// or the same errors, a member's first bytes must start its bytes, and a
// member is found again by its path.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "zip/zip_archive.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("archive", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

  scorevue::ZipOpened fromMemory =
      scorevue::ZipArchive::openBytes(std::make_shared<const std::vector<std::uint8_t>>(data, data + size));
  scorevue::ZipOpened fromFile = scorevue::ZipArchive::open(fd);
  if (fromMemory.error != fromFile.error) fail("the file and the memory open differently");
  if (!fromMemory.archive) return 0;
  const scorevue::ZipArchive& memory = *fromMemory.archive;
  const scorevue::ZipArchive& file = *fromFile.archive;
  if (memory.members().size() != file.members().size()) fail("the file and the memory list different members");
  for (std::size_t i = 0; i < memory.members().size(); ++i) {
    const scorevue::ZipMember& member = memory.members()[i];
    if (member.path != file.members()[i].path || member.size != file.members()[i].size)
      fail("the file and the memory list a member differently");
    const scorevue::ZipRead a = memory.read(member);
    const scorevue::ZipRead b = file.read(file.members()[i]);
    if (a.error != b.error || a.bytes != b.bytes) fail("the file and the memory read a member differently");
    if (a.ok() && a.bytes.size() != member.size) fail("a member read whole is not its stated size");
    const scorevue::ZipRead start = memory.readStart(member, 16);
    if (a.ok() && (!start.ok() || !std::equal(start.bytes.begin(), start.bytes.end(), a.bytes.begin()) ||
                   start.bytes.size() != std::min<std::size_t>(16, a.bytes.size())))
      fail("a member's first bytes are not the start of its bytes");
    const scorevue::ZipMember* found = scorevue::findZipMember(memory, member.path);
    if (found == nullptr || found->path.size() != member.path.size()) fail("a member is not found by its path");
    (void)scorevue::findZipMember(memory, scorevue::zipLumpName(member.path));
  }
  return 0;
}
