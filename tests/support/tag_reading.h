// Sound files read back by programs the project does not write with:
// their tags by Python's mutagen, their frames by oggdec, opusdec and sox.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/run_binary.h"

namespace scorevue::testing {

inline const std::filesystem::path kPython = "/usr/bin/python3";

inline bool have(const char* program) { return std::filesystem::exists(std::filesystem::path("/usr/bin") / program); }

// Whether every reader below is installed.
inline bool haveTagReaders() {
  return have("oggdec") && have("opusdec") && have("soxi") && std::filesystem::exists(kPython);
}

// mutagen's reading of a file: its kind and rate (none for Opus, which
// always decodes at 48000 Hz), then each comment as NAME=value, in the
// file's order.
inline std::string mutagenTags(const std::filesystem::path& file) {
  const RunResult run = runBinary(kPython, {"-c",
                                            "import sys, mutagen\n"
                                            "f = mutagen.File(sys.argv[1])\n"
                                            "print(type(f).__name__, getattr(f.info, 'sample_rate', '-'))\n"
                                            "for key, value in f.tags: print(key + '=' + value)\n",
                                            file.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// The frames a decoder the project does not use makes of the file, of
// the kind mutagen found.
inline std::uint64_t decodedFrames(const std::filesystem::path& file, const std::string& kind) {
  const std::string name = file.string();
  std::string wav = name;
  if (kind == "OggVorbis") {
    wav += ".wav";
    EXPECT_EQ(runBinary("/usr/bin/oggdec", {"-Q", "-o", wav, name}).status, 0);
  } else if (kind == "OggOpus") {
    wav += ".wav";
    EXPECT_EQ(runBinary("/usr/bin/opusdec", {"--quiet", name, wav}).status, 0);
  }
  const RunResult run = runBinary("/usr/bin/soxi", {"-s", wav});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? std::stoull(run.out) : 0;
}

}  // namespace scorevue::testing
