// A time on a command line (--from, --to): seconds with up to three
// decimals ("12", "12.5") or minutes and seconds ("1:02.300").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace scorevue {

// Milliseconds; none when the text is no such time.
std::optional<std::uint64_t> readTime(std::string_view text);

}  // namespace scorevue
