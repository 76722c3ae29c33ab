// Writes the C library's test files into a folder:
//   music.wad      D_DEMO (the demo score), MAP01 (empty), D_MIDI (a MIDI
//                  lump), GENMIDI (a test bank)
//   music.pk3      D_DEMO (a score at the root) and music/D_DEMO.mus (the
//                  same name, so skipped), music/D_SONG.mid, and
//                  maps/e1.wad holding D_E1M1
//   truncated.wad  music.wad cut short in its directory
//   garbage.bin    bytes that are nothing the tools read
//   bank.op2       the test bank alone
// Usage: capi_fixtures DEMO.MUS OUTPUT_DIR
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/genmidi_writer.h"
#include "support/smf_writer.h"
#include "support/wad_writer.h"
#include "support/zip_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace scorevue::testing;
  if (argc != 3) {
    std::fprintf(stderr, "usage: capi_fixtures DEMO.MUS OUTPUT_DIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const Bytes demo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string dir = argv[2];
  // Two notes on channel 0 with a program change, then a pitch bend.
  const Bytes midi = smf("00 00 00 01 00 60", {"00 C0 05 00 90 3C 64 60 80 3C 40 00 90 40 64 "
                                               "30 E0 00 50 30 80 40 40 00 FF 2F 00"});
  const Bytes bank = makeTestGenmidi();
  const Bytes wad = makeWad({{"D_DEMO", demo}, {"MAP01", {}}, {"D_MIDI", midi}, {"GENMIDI", bank}});
  const Bytes inner = makeWad({{"D_E1M1", demo}});
  const Bytes pk3 = makeZip(
      {{"music/D_DEMO.mus", demo, true}, {"D_DEMO", demo}, {"music/D_SONG.mid", midi, true}, {"maps/e1.wad", inner}});
  const Bytes truncated(wad.begin(), wad.end() - 20);
  Bytes garbage;
  for (unsigned i = 0; i < 300; ++i) garbage.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  const bool written = writeFile(dir + "/music.wad", wad) && writeFile(dir + "/music.pk3", pk3) &&
                       writeFile(dir + "/truncated.wad", truncated) && writeFile(dir + "/garbage.bin", garbage) &&
                       writeFile(dir + "/bank.op2", bank);
  if (!written || demo.empty()) {
    std::fprintf(stderr, "capi_fixtures: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
