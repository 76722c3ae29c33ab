// Writes a PWAD archive of many lumps for benchmarks: LUMPS lumps taken in
// turn from the given files, named D_00000, D_00001, ..., with the first
// file once more in the middle of the directory as D_BENCH, and the
// directory at the end of the archive, as most tools write it.
//   make_wad LUMPS FILE... > big.wad
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_wad LUMPS FILE... > out.wad\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  if (count < 1 || count > 1000000) {
    std::fprintf(stderr, "make_wad: LUMPS must be 1 to 1000000\n");
    return 2;
  }
  std::vector<std::vector<std::uint8_t>> files;
  for (int i = 2; i < argc; ++i) files.push_back(readFile(argv[i]));

  struct Entry {
    std::uint32_t offset, size;
    std::string name;
  };
  std::vector<Entry> directory;
  std::vector<std::uint8_t> data;
  const auto add = [&](const std::vector<std::uint8_t>& bytes, std::string name) {
    directory.push_back({static_cast<std::uint32_t>(12 + data.size()), static_cast<std::uint32_t>(bytes.size()), name});
    data.insert(data.end(), bytes.begin(), bytes.end());
  };
  for (long i = 0; i < count; ++i) {
    if (i == count / 2) add(files[0], "D_BENCH");
    char name[16];
    std::snprintf(name, sizeof name, "D_%05ld", i % 100000);
    add(files[static_cast<std::size_t>(i) % files.size()], name);
  }

  std::vector<std::uint8_t> out = {'P', 'W', 'A', 'D'};
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, static_cast<std::uint32_t>(12 + data.size()));
  out.insert(out.end(), data.begin(), data.end());
  for (const Entry& entry : directory) {
    put32(out, entry.offset);
    put32(out, entry.size);
    for (std::size_t c = 0; c < 8; ++c)
      out.push_back(c < entry.name.size() ? static_cast<std::uint8_t>(entry.name[c]) : 0);
  }
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
