// libFuzzer target for scoreroll's drawing: the first four input bytes
// choose the channels drawn and the stretch of time, the rest is the score.
// Covers both passes (the notes followed, the extent, the layout), the
// notes' rectangles and titles, the rows, the percussion lane, the axis
// and the legend, with the score read from a file in small blocks, so that
// its events cross block ends; every input that is a score must give a
// picture that is well-formed XML (expat's parser, which checks all of
// well-formedness and builds no tree).
// Bounded: the time axis holds at most 16 labels, where a score's long
// delays would otherwise give thousands of the same text (a 100-byte input
// drew 600 KB of axis, 30 ms of writing and parsing); and the score is cut
// at 2 KiB, as many bytes as fuzz/run_all lets libFuzzer make. A picture
// grows with its notes, about 180 bytes of text each, and so do the
// drawing and the parsing: at 8 KiB, the inputs libFuzzer grew from the
// one long seed drew up to 700 KB each and took most of the time, and 20 s
// of fuzzing reached no more code than at 2 KiB, where 1 000 notes and
// every note, channel, length and delay still fit.
#include <sys/mman.h>
#include <unistd.h>

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "roll/draw_roll.h"

namespace {

constexpr std::size_t kControlBytes = 4;
constexpr std::size_t kLongestScore = 2048;
// The score is read in blocks of a quarter of the longest.
constexpr std::size_t kBlockSize = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("score", 0);
  static std::size_t fileSize = 0;
  if (fd < 0 || size < kControlBytes) return 0;
  const std::size_t scoreSize = std::min(size - kControlBytes, kLongestScore);
  // The file is cut only where the last score was longer.
  if (scoreSize < fileSize && ::ftruncate(fd, static_cast<off_t>(scoreSize)) != 0) return 0;
  fileSize = scoreSize;
  if (scoreSize > 0 && ::pwrite(fd, data + kControlBytes, scoreSize, 0) != static_cast<ssize_t>(scoreSize)) {
    fileSize = kLongestScore + 1;  // whatever it holds now, cut it next time
    return 0;
  }

  scorevue::RollOptions options;
  options.channels = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  if (options.channels == 0) options.channels = 0xFFFF;
  options.fromMilliseconds = data[2] * 100u;
  if (data[3] != 0) options.toMilliseconds = options.fromMilliseconds + data[3] * 100u;
  options.pixelsPerSecond = 5;
  options.mostAxisLabels = 16;
  const scorevue::ScoreOpener open = []() -> std::unique_ptr<scorevue::ScoreFile> {
    // Read by offset: the descriptor's position does not matter.
    return std::make_unique<scorevue::ScoreFile>(::dup(fd), kBlockSize);
  };
  // Both kept from input to input: big pictures grow no new string, and no
  // input takes a new buffer.
  static std::string svg;
  static scorevue::OutputBuffer out(svg);
  svg.clear();
  const bool drawn = scorevue::drawRoll(open, "fuzz & <name>", options, out);
  out.flush();
  if (!drawn) return 0;
  static XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_ParserReset(parser, "UTF-8");
  if (XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), XML_TRUE) != XML_STATUS_OK) {
    std::fprintf(stderr, "not XML: %s at line %lu\n", XML_ErrorString(XML_GetErrorCode(parser)),
                 static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)));
    std::abort();
  }
  return 0;
}
