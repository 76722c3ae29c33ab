// libFuzzer harness over a whole run: the first bytes of the input choose
// the switches, the rest is the score file. The run is the same entry that
// main calls. It is made twice, and both listings must be the same: once
// read in blocks of one byte (from a copy in memory, which takes no system
// call a byte), so that the decoder takes its byte-wise way for every
// event, with every line made one by one; once from the file in whole blocks,
// through the decoder's in-block ways, with event lines kept and copied
// from the first line on (as long listings do). The input is also read as
// a WAD archive, asking for its lump D_FUZZ, which fuzzes the directory
// reader (and, for a whole file that is an archive, the hint that names its
// scores); the seeds hold each case's score as such a lump too.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/scorevue/run.h"

namespace {

// Control bytes: switches, channel, type, ticks per second (two bytes).
constexpr std::size_t kControlBytes = 5;

std::vector<std::string> chooseArguments(const std::uint8_t* control, const std::string& scorePath) {
  std::vector<std::string> arguments{scorePath};
  const std::uint8_t switches = control[0];
  const auto number = [](std::uint8_t byte) { return std::to_string(static_cast<std::int8_t>(byte)); };
  if (switches & 0x01) arguments.push_back("/S");
  if (switches & 0x02) arguments.push_back("/N");
  if (switches & 0x04) arguments.push_back("/C" + number(control[1]));
  if (switches & 0x08) arguments.push_back("/E" + number(control[2]));
  if (switches & 0x10) arguments.push_back("/T");
  if (switches & 0x20) arguments.push_back("/T" + std::to_string(control[3] | control[4] << 8));
  if (switches & 0x40) arguments.push_back("/C" + number(control[2]));  // a second channel
  if (switches & 0x80) arguments.push_back("/t-" + std::to_string(control[3]) + "99999999999");
  return arguments;
}

// Lists byte-wise and in blocks; the two must print the same.
void listTwiceAndCompare(const std::vector<std::string_view>& views) {
  // Kept from input to input, so that long listings do not grow new strings
  // each time.
  static std::string made;
  static std::string kept;
  made.clear();
  kept.clear();
  int madeStatus;
  int keptStatus;
  {
    scorevue::OutputBuffer out(made);
    madeStatus = scorevue::runScorevue(views, out, scorevue::kNoErrorStream, {1, ~std::uint64_t{0}, true});
  }
  {
    scorevue::OutputBuffer out(kept);
    keptStatus =
        scorevue::runScorevue(views, out, scorevue::kNoErrorStream, {scorevue::ScoreFile::kBlockSize, 0, false});
  }
  if (made != kept || madeStatus != keptStatus) {
    std::fprintf(stderr, "byte-wise listing differs from the in-block one (status %d, %d)\n", madeStatus, keptStatus);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int scoreFd = ::memfd_create("score", 0);
  static const std::string scorePath = "/proc/self/fd/" + std::to_string(scoreFd);
  if (size < kControlBytes || scoreFd < 0) return 0;

  const std::uint8_t* score = data + kControlBytes;
  const std::size_t scoreSize = size - kControlBytes;
  if (::ftruncate(scoreFd, 0) != 0) return 0;
  if (scoreSize > 0 && ::pwrite(scoreFd, score, scoreSize, 0) != static_cast<ssize_t>(scoreSize)) return 0;

  // The input as a score, then as an archive holding the score D_FUZZ.
  for (const std::string& path : {scorePath, scorePath + ":D_FUZZ"}) {
    const std::vector<std::string> arguments = chooseArguments(data, path);
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    listTwiceAndCompare(views);
  }
  return 0;
}
