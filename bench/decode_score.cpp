// Decodes a MUS score's events and does next to nothing with them, to time
// the event decoder alone: prints the number of events and a sum of their
// bytes and delays, so that no decoding can be left out.
//   decode_score FILE               to the end of the file
//   decode_score --to-the-end FILE  to the first end of score
#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "score/event_decoder.h"
#include "score/score_header.h"

namespace {

struct Sum : scorevue::EventConsumer {
  std::uint64_t events = 0;
  std::uint64_t sum = 0;
  void event(const scorevue::ScoreEvent& e) {
    ++events;
    sum += static_cast<std::uint64_t>(e.byte + e.first + e.second + e.instrument) +
           static_cast<std::uint32_t>(e.delay.value);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool toTheEnd = argc == 3 && std::string(argv[1]) == "--to-the-end";
  if (argc != 2 && !toTheEnd) {
    std::fprintf(stderr, "usage: decode_score [--to-the-end] FILE\n");
    return 2;
  }
  const int fd = ::open(argv[argc - 1], O_RDONLY);
  if (fd < 0) return 1;
  scorevue::ScoreFile file(fd);
  const auto header = scorevue::readScoreHeader(file);
  if (!header) return 1;
  scorevue::EventDecoder decoder(file, header->scoreStart,
                                 toTheEnd ? scorevue::DecodeUntil::EndOfScore : scorevue::DecodeUntil::EndOfFile);
  Sum consumer;
  decoder.decode(consumer);
  std::printf("%llu events, sum %llu\n", static_cast<unsigned long long>(consumer.events),
              static_cast<unsigned long long>(consumer.sum));
  return 0;
}
