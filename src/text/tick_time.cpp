// "m:ss.mmm" from 64-bit tick counts.
#include "text/tick_time.h"

#include <charconv>

namespace scorevue {

// Builds the time text in place, with no terminating zero, and returns its end: 83456 milliseconds
// split into 1, 23 and 456, giving "1:23.456". Both appendTickTime overloads turn ticks into
// milliseconds first, then write through it, one into space claimed from the buffer, the other by
// way of a local array.
char* writeMillisecondsTime(char* at, std::uint64_t milliseconds) {
  at = std::to_chars(at, at + 20, milliseconds / 60000).ptr;
  const auto seconds = static_cast<unsigned>(milliseconds / 1000 % 60);
  const auto thousandths = static_cast<unsigned>(milliseconds % 1000);
  at[0] = ':';
  at[1] = static_cast<char>('0' + seconds / 10);
  at[2] = static_cast<char>('0' + seconds % 10);
  at[3] = '.';
  at[4] = static_cast<char>('0' + thousandths / 100);
  at[5] = static_cast<char>('0' + thousandths / 10 % 10);
  at[6] = static_cast<char>('0' + thousandths % 10);
  return at + 7;
}

void appendTickTime(OutputBuffer& out, std::uint64_t ticks, std::uint64_t ticksPerSecond) {
  char* at = out.claim(kMaxTimeText);
  // Without room for the longest time nothing is written, not even a part.
  if (at == nullptr) return;
  out.commit(writeMillisecondsTime(at, tickMilliseconds(ticks, ticksPerSecond)));
}

void appendTickTime(std::string& out, std::uint64_t ticks, std::uint64_t ticksPerSecond) {
  char text[kMaxTimeText];
  out.append(text, writeMillisecondsTime(text, tickMilliseconds(ticks, ticksPerSecond)));
}

}  // namespace scorevue
