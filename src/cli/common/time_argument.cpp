// Reading a time argument.
#include "cli/common/time_argument.h"

#include <string>

#include "cli/common/gnu_tool.h"

namespace scorevue {

// A colon splits off the minutes first, so the rest reads as seconds either way: "1:02.300" gives
// 1, 2 and 300, thus (1 * 60 + 2) * 1000 + 300 = 62300.
std::optional<std::uint64_t> readTime(std::string_view text) {
  std::uint64_t minutes = 0;
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    const auto m = readDigits(text.substr(0, colon), 0, 1000000);
    if (!m) return std::nullopt;
    minutes = *m;
    text.remove_prefix(colon + 1);
  }
  const std::size_t point = text.find('.');
  const auto seconds = readDigits(text.substr(0, point), 0, colon != std::string_view::npos ? 59 : 100000000);
  // After a colon the seconds take exactly two characters, so "1:2" is refused.
  if (!seconds || (colon != std::string_view::npos && text.substr(0, point).size() != 2)) return std::nullopt;
  std::uint64_t milliseconds = 0;
  if (point != std::string_view::npos) {
    std::string fraction(text.substr(point + 1));
    if (fraction.empty() || fraction.size() > 3) return std::nullopt;
    // Zeros on the right turn the digits into thousandths: "5" becomes "500", not 5 ms.
    fraction.resize(3, '0');
    const auto parsed = readDigits(fraction, 0, 999);
    if (!parsed) return std::nullopt;
    milliseconds = *parsed;
  }
  return (minutes * 60 + *seconds) * 1000 + milliseconds;
}

}  // namespace scorevue
