// The playing-time text "%d:%02d.%03d".
#include "text/playing_time.h"

#include "score/wrapping.h"
#include "text/print_format.h"

namespace scorevue {

// Converts ticks to milliseconds, then splits those into the printed fields: 210 ticks at rate 140
// give 210000 / 140 = 1500 ms, shown as 0:01.500.
PlayingTimeText formatPlayingTime(std::int32_t ticks, TickRate rate) {
  const std::int32_t ms = asSigned32(rate.divide(wrappingMultiply32(ticks, 1000)));
  const std::int32_t seconds = ms / 1000;
  PlayingTimeText result;
  char* end = formatInto<"%d:%02d.%03d">(result.text_, seconds / 60, seconds % 60, ms % 1000);
  result.length_ = static_cast<std::uint8_t>(end - result.text_);
  return result;
}

}  // namespace scorevue
