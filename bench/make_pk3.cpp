// Writes a PK3 (ZIP) archive of many members for benchmarks: MEMBERS scores
// taken in turn from the given files, as music/D_00000.mus, music/D_00001.mus,
// ..., with the first file once more in the middle as music/D_BENCH.mus;
// deflated, or stored with --stored.
//   make_pk3 [--stored] MEMBERS FILE... > big.pk3
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/zip_writer.h"

namespace {

std::vector<std::uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool stored = argc > 1 && std::strcmp(argv[1], "--stored") == 0;
  if (stored) ++first;
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: make_pk3 [--stored] MEMBERS FILE... > out.pk3\n");
    return 2;
  }
  const long count = std::strtol(argv[first], nullptr, 10);
  std::vector<std::vector<std::uint8_t>> files;
  for (int i = first + 1; i < argc; ++i) files.push_back(readFile(argv[i]));
  std::vector<scorevue::testing::ZipEntry> entries;
  for (long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "music/D_%05ld.mus", i);
    entries.push_back({name, files[static_cast<std::size_t>(i) % files.size()], !stored});
    if (i == count / 2) entries.push_back({"music/D_BENCH.mus", files[0], !stored});
  }
  const std::vector<std::uint8_t> archive = scorevue::testing::makeZip(entries);
  return std::fwrite(archive.data(), 1, archive.size(), stdout) == archive.size() ? 0 : 1;
}
