// Writes the score bytes of a case file to standard output, to make sample
// files and fuzzing seeds from the cases: case_score tests/cases/x.case > x.mus;
// with --wad, as the lump D_FUZZ of a WAD archive between two other lumps.
#include <cstdio>
#include <exception>

#include <string_view>
#include <vector>

#include "case_file.h"
#include "wad_writer.h"

int main(int argc, char** argv) {
  const bool wad = argc == 3 && std::string_view(argv[1]) == "--wad";
  if (argc != 2 && !wad) {
    std::fprintf(stderr, "usage: case_score [--wad] FILE.case\n");
    return 2;
  }
  try {
    const auto c = scorevue::testing::readCaseFile(argv[argc - 1]);
    if (!c.score) return 1;
    std::vector<std::uint8_t> bytes = *c.score;
    if (wad) {
      std::vector<scorevue::testing::LumpBytes> lumps(3);
      lumps[0].name = "D_BEFORE";
      lumps[0].bytes = {0x00, 0x3C, 0x80, 0x3C, 0x05};
      lumps[1].name = "D_FUZZ";
      lumps[1].bytes = *c.score;
      lumps[2].name = "S_END";
      bytes = scorevue::testing::makeWad(lumps);
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
}
