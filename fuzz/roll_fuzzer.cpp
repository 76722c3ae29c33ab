// libFuzzer target for scoreroll's drawing: the first four input bytes
// choose the channels drawn and the stretch of time, the rest is the score.
// Covers both passes (the notes followed, the extent, the layout), the
// notes' rectangles and titles, the rows, the percussion lane, the axis
// and the legend; every input that is a score must give a picture that is
// well-formed XML (expat's parser, which checks all of well-formedness and
// builds no tree). Bounded: the time axis holds at most 16 labels, where a
// score's long delays would otherwise give thousands of the same text (a
// 100-byte input drew 600 KB of axis, 30 ms of writing and parsing).
#include <sys/mman.h>
#include <unistd.h>

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "roll/draw_roll.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("score", 0);
  constexpr std::size_t kControlBytes = 4;
  if (fd < 0 || size < kControlBytes || ::ftruncate(fd, 0) != 0) return 0;
  const std::size_t scoreSize = size - kControlBytes;
  if (scoreSize > 0 && ::pwrite(fd, data + kControlBytes, scoreSize, 0) != static_cast<ssize_t>(scoreSize)) return 0;

  scorevue::RollOptions options;
  options.channels = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  if (options.channels == 0) options.channels = 0xFFFF;
  options.fromMilliseconds = data[2] * 100u;
  if (data[3] != 0) options.toMilliseconds = options.fromMilliseconds + data[3] * 100u;
  options.pixelsPerSecond = 5;
  options.mostAxisLabels = 16;
  const scorevue::ScoreOpener open = []() -> std::unique_ptr<scorevue::ScoreFile> {
    const int own = ::dup(fd);
    ::lseek(own, 0, SEEK_SET);
    return std::make_unique<scorevue::ScoreFile>(own);
  };
  static std::string svg;  // kept from input to input, so that big pictures do not grow a new string each time
  svg.clear();
  bool drawn;
  {
    scorevue::OutputBuffer out(svg);
    drawn = scorevue::drawRoll(open, "fuzz & <name>", options, out);
  }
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
