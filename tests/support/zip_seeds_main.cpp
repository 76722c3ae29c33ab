// Writes the ZIP fuzzer's seed archives into a folder: sound ones, stored
// and deflated, with folders and a comment, an empty one, and one of each
// kind of damage the tests know.
// Usage: zip_seeds OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/wad_writer.h"
#include "support/zip_writer.h"

namespace {

using scorevue::testing::ZipEntry;
using scorevue::testing::ZipLayout;

std::vector<std::uint8_t> text(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

ZipEntry member(bool deflate) {
  return {"music/D_SEED.mus", text("MUS\x1A seed score, seed score, seed score"), deflate};
}
template <typename Change>
ZipEntry damaged(bool deflate, Change change) {
  ZipEntry entry = member(deflate);
  change(entry);
  return entry;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zip_seeds OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  const ZipEntry folder{"music/", {}};
  const std::vector<std::pair<std::vector<ZipEntry>, ZipLayout>> seeds = {
      {{folder, member(true), member(false)}, {}},
      {{member(true)}, {.comment = "a comment"}},
      {{}, {}},
      {{member(true)}, {.cutCentralDirectory = true}},
      {{damaged(true, [](ZipEntry& e) { e.statedSize = 10; })}, {}},
      {{damaged(false, [](ZipEntry& e) { e.statedSize = e.statedCompressedSize = 1000; })}, {}},
      {{damaged(true, [](ZipEntry& e) { e.wrongCrc = true; })}, {}},
      {{damaged(true, [](ZipEntry& e) { e.encrypted = true; })}, {}},
      {{damaged(false, [](ZipEntry& e) { e.method = 6; })}, {}},
      {{damaged(true, [](ZipEntry& e) { e.localOffset = 0x7FFF0000; })}, {}},
      // A WAD archive inside, as add-ons ship maps, beside a MIDI file.
      {{{"MAPS.WAD", scorevue::testing::makeWad({{"D_SEED", member(false).bytes}, {"D_FUZZ", member(false).bytes}}),
         true},
        {"music/D_FUZZ.mid", text("MThd\0\0\0\6\0\0\0\1\0\x60"), false}},
       {}},
  };
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const auto bytes = scorevue::testing::makeZip(seeds[i].first, seeds[i].second);
    std::ofstream(out / ("zip-seed-" + std::to_string(i)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::printf("%zu seeds in %s\n", seeds.size(), out.c_str());
  return 0;
}
